#pragma once

// The process locale of a host that takes the user's locale (GTK-based
// hosts call setlocale(LC_ALL, "")): one whose decimal separator is a
// comma. For the life of the object both the C locale and the C++ global
// locale are switched, then put back. The test set-up generates
// de_DE.UTF-8 (scripts/setup.sh); where no comma locale can be had,
// active() is false and a test skips with kNoCommaLocale.
//
//   testhost::CommaLocale comma;
//   if (!comma.active()) GTEST_SKIP() << testhost::kNoCommaLocale;

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>

namespace testhost {

inline constexpr const char* kNoCommaLocale =
    "no locale with a decimal comma on this machine (scripts/setup.sh generates de_DE.UTF-8)";

class CommaLocale {
public:
    CommaLocale() : savedC(std::setlocale(LC_ALL, nullptr)), savedCxx(std::locale()) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) == nullptr) continue;
            if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) continue;
            try {
                std::locale::global(std::locale(name));
            } catch (const std::runtime_error&) {
                continue;
            }
            name_ = name;
            return;
        }
        std::setlocale(LC_ALL, savedC.c_str());
    }
    ~CommaLocale() {
        std::locale::global(savedCxx);
        std::setlocale(LC_ALL, savedC.c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // What printf makes of 1.5 here: "1,5" while the comma locale is on.
    static std::string printfOneAndAHalf() {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        return buf;
    }

private:
    std::string savedC;
    std::locale savedCxx;
    std::string name_;
};

}  // namespace testhost
