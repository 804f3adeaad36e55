/*
 * Finds a data file for the plug-in: a non-empty environment variable names it outright, otherwise
 * it must be a regular file under Contents/Resources of the .vst3 bundle around the running
 * module. File reads the variable and, if that does not settle it, hands the cached modulePath to
 * fileBesideModule, which works out the bundle from the path's text before asking the file system
 * about the one candidate.
 */
#include "plugins/tonewarp/bundle_data.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "tessel/base/format.h"
#include "tessel/base/immortal.h"

namespace tonewarp {

namespace {

constexpr std::string_view kContents = "Contents";
constexpr std::string_view kResources = "Resources";
constexpr std::string_view kBundleSuffix = ".vst3";

bool equalFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Not empty, not absolute, and not climbing above its start once cleaned.
bool isLocalPath(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::string clean = cleanPath(name);
    // In a cleaned relative path any remaining .. stands at the front: a/../../b becomes ../b and
    // is refused, while a/../b becomes b and passes. Testing for the slash as well keeps a name
    // such as ..data allowed.
    return !(clean == ".." || clean.rfind("../", 0) == 0);
}

tessel::Error systemError(int err) { return tessel::Error(std::strerror(err)); }

// A function of this module, for the address-to-image lookup.
void moduleAnchor() {}

tessel::Result<std::string> lookUpModulePath() {
    using dladdrFn = int (*)(const void*, Dl_info*);
    dlerror();
    void* sym = dlsym(RTLD_DEFAULT, "dladdr");
    if (sym == nullptr) {
        const char* why = dlerror();
        return tessel::Error(why != nullptr ? why : "dladdr: symbol not found");
    }
    auto lookup = reinterpret_cast<dladdrFn>(sym);
    Dl_info info{};
    if (lookup(reinterpret_cast<const void*>(&moduleAnchor), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return tessel::Error("dladdr did not find the image of the running module");
    std::string path = info.dli_fname;
    // A relative name is joined to the working directory of this moment, so the cached result
    // stays valid if the directory changes later.
    if (path.front() != '/') {
        std::vector<char> cwd(4096);
        if (getcwd(cwd.data(), cwd.size()) == nullptr) return systemError(errno);
        path = std::string(cwd.data()) + "/" + path;
    }
    return cleanPath(path);
}

}  // namespace

// Resolves . and .. by text alone, without looking at symbolic links. For example, /a/./b//../c
// becomes /a/c, and a path that cancels out, such as a/.., becomes a single dot.
std::string cleanPath(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = path.front() == '/';
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A .. removes the element before it unless that is itself a kept .. element. With
            // nothing to remove it stays in a relative path and is dropped at the root, so /../a
            // becomes /a.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    if (out.empty()) return ".";
    return out;
}

const tessel::Error& fileDoesNotExist() {
    static const tessel::Error& err = tessel::Error::Sentinel("file does not exist");
    return err;
}

tessel::Result<std::string> modulePath() {
    // Never destroyed: a host may initialise an instance late.
    static std::once_flag once;
    static tessel::Immortal<std::optional<tessel::Result<std::string>>> result;
    // Concurrent first callers wait for a single lookup. A returned error is kept like a path, so
    // a failed lookup is not repeated.
    std::call_once(once, [] { result->emplace(lookUpModulePath()); });
    return **result;
}

tessel::Result<std::string> fileBesideModule(const char* variableValue, std::string_view variable,
                                             std::string_view name, const tessel::Result<std::string>& module) {
    if (variableValue != nullptr && variableValue[0] != '\0') return std::string(variableValue);
    std::string reason =
        variable.empty() ? std::string("no environment variable names it") : std::string(variable) + " is not set";
    const std::string prefix = fmt::format("bundledata: {} {} not found: {}", "file", tessel::Quote(name), reason);

    if (!isLocalPath(name))
        return tessel::Errorf("{} and the name is not a path below {}/{}", prefix, kContents, kResources);
    if (!module.ok())
        return tessel::Errorf("{} and the running module could not be located: {}", prefix, module.error());

    // .../<bundle>.vst3/Contents/<platform folder>/<module file>
    const std::string& path = module.value();
    std::string_view rest = path;
    // Each call cuts the last element off rest, so the order of the calls matters:
    // /p/T.vst3/Contents/linux/T.so yields T.so, linux, Contents and T.vst3 in turn.
    auto lastElement = [&rest]() {
        size_t cut = rest.rfind('/');
        std::string_view element = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
        return element;
    };
    std::string_view file = lastElement();
    std::string_view folder = lastElement();
    // Taken while rest still ends with the Contents element, so the path built from it below keeps
    // that folder's own spelling, whatever its case.
    const size_t contentsEnd = rest.size();
    std::string_view contents = lastElement();
    std::string_view bundle = lastElement();
    // The bundle name must be longer than the suffix: a folder called just .vst3 fails, and the
    // substr offset cannot wrap below zero.
    const bool inBundle = !file.empty() && !folder.empty() && equalFold(contents, kContents) &&
                          bundle.size() > kBundleSuffix.size() &&
                          equalFold(bundle.substr(bundle.size() - kBundleSuffix.size()), kBundleSuffix);
    if (!inBundle)
        return tessel::Errorf("{} and the module {} is not inside a {} bundle, which would hold it at {}/{}/{}: {}",
                              prefix, path, kBundleSuffix, kContents, kResources, name, fileDoesNotExist());

    const std::string resources = path.substr(0, contentsEnd) + "/" + std::string(kResources);
    const std::string candidate = cleanPath(resources + "/" + std::string(name));
    struct stat st {};
    if (stat(candidate.c_str(), &st) != 0) {
        // Saved at once, because building the messages below may change errno.
        const int err = errno;
        // ENOENT alone is reported as a missing file; other causes, such as denied permission,
        // carry the system's own text.
        if (err == ENOENT)
            return tessel::Errorf("{} and the bundle does not hold {}: {}", prefix, candidate, fileDoesNotExist());
        return tessel::Errorf("{} and the bundle path cannot be read: {}", prefix, systemError(err));
    }
    if (!S_ISREG(st.st_mode)) return tessel::Errorf("{} and {} in the bundle is not a regular file", prefix, candidate);
    return candidate;
}

tessel::Result<std::string> File(std::string_view variable, std::string_view name) {
    const char* value = variable.empty() ? nullptr : std::getenv(std::string(variable).c_str());
    // Returning here spares the module lookup when the variable already decides.
    if (value != nullptr && value[0] != '\0') return std::string(value);
    return fileBesideModule(value, variable, name, modulePath());
}

}  // namespace tonewarp
