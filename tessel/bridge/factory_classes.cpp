#include "tessel/bridge/factory_classes.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "tessel/base/format.h"
#include "tessel/base/immortal.h"
#include "tessel/bridge/build_component.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/text.h"

namespace tessel::bridge {

namespace {

// Zero-initialised, so readable before any static initialiser has run.
std::atomic<const factoryClassList*> publishedClasses{nullptr};

// Replaced lists stay here: a reader may still hold one. Never destroyed,
// like everything a host call can reach.
std::mutex& retiredMutex() {
    static Immortal<std::mutex> mu;
    return *mu;
}
std::vector<std::unique_ptr<const factoryClassList>>& retiredLists() {
    static Immortal<std::vector<std::unique_ptr<const factoryClassList>>> lists;
    return *lists;
}

void publish(std::unique_ptr<const factoryClassList> list) {
    std::lock_guard<std::mutex> lock(retiredMutex());
    retiredLists().push_back(std::move(list));
    publishedClasses.store(retiredLists().back().get(), std::memory_order_release);
}

}  // namespace

FactoryInfo& globalFactoryInfo() {
    static Immortal<FactoryInfo> info(FactoryInfo{"Tessel", "https://tessel.example", "info@tessel.example"});
    return *info;
}

Status RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins) {
    if (plugins.empty()) return Error("register classes: at least one plugin is required");
    auto list = std::make_unique<factoryClassList>();
    list->reserve(plugins.size());
    for (size_t i = 0; i < plugins.size(); ++i) {
        const std::shared_ptr<Plugin>& p = plugins[i];
        if (!p) return Errorf("register class {}: plugin is nil", i);
        const plugin::Info info = p->GetInfo();
        if (Status st = plugin::ValidateUID(info); !st.ok()) return Errorf("register class {}: {}", i, st.error());
        const plugin::ClassID cid = plugin::generateDeterministicUID(info);
        for (const factoryClass& earlier : *list) {
            if (earlier.cid == cid) return Errorf("register class {}: duplicate class ID for {}", i, Quote(info.ID));
        }
        list->push_back(factoryClass{p, cid, info.Name, info.Category, info.Version, info.Vendor});
    }
    publish(std::move(list));
    return Status();
}

const factoryClassList* currentFactoryClasses() { return publishedClasses.load(std::memory_order_acquire); }

int32_t factoryClassCount() {
    const factoryClassList* list = currentFactoryClasses();
    return list == nullptr ? 0 : static_cast<int32_t>(list->size());
}

void fillFactoryInfo(vst3::PFactoryInfo& info) {
    const FactoryInfo& fi = globalFactoryInfo();
    vst3::CopyToCharField(fi.Vendor, info.vendor);
    vst3::CopyToCharField(fi.URL, info.url);
    vst3::CopyToCharField(fi.Email, info.email);
    info.flags = vst3::kUnicode;
}

namespace {

const factoryClass* classAt(int32_t index) {
    const factoryClassList* list = currentFactoryClasses();
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
    return &(*list)[static_cast<size_t>(index)];
}

// The fields every class description starts with. The category stays the
// one hosts instantiate effects by; the product's own goes into the
// sub-categories of the richer descriptions.
template <typename Record>
void fillCommon(const factoryClass& c, Record& info) {
    std::memcpy(info.cid, c.cid.data(), c.cid.size());
    info.cardinality = vst3::kManyInstances;
    vst3::CopyToCharField(vst3::kVstAudioEffectClass, info.category);
}

template <size_t N>
void copyToUTF16(std::string_view text, vst3::char16 (&field)[N]) {
    vst3::CopyToUTF16Field(text, field, N);
}

}  // namespace

bool fillClassInfo(int32_t index, vst3::PClassInfo& info) {
    const factoryClass* c = classAt(index);
    if (c == nullptr) return false;
    fillCommon(*c, info);
    vst3::CopyToCharField(c->name, info.name);
    return true;
}

bool fillClassInfo2(int32_t index, vst3::PClassInfo2& info) {
    const factoryClass* c = classAt(index);
    if (c == nullptr) return false;
    fillCommon(*c, info);
    vst3::CopyToCharField(c->name, info.name);
    info.classFlags = 0;
    vst3::CopyToCharField(c->subCategories, info.subCategories);
    vst3::CopyToCharField(c->vendor, info.vendor);
    vst3::CopyToCharField(c->version, info.version);
    vst3::CopyToCharField(kSdkVersion, info.sdkVersion);
    return true;
}

bool fillClassInfoW(int32_t index, vst3::PClassInfoW& info) {
    const factoryClass* c = classAt(index);
    if (c == nullptr) return false;
    fillCommon(*c, info);
    copyToUTF16(c->name, info.name);
    info.classFlags = 0;
    vst3::CopyToCharField(c->subCategories, info.subCategories);
    copyToUTF16(c->vendor, info.vendor);
    copyToUTF16(c->version, info.version);
    copyToUTF16(kSdkVersion, info.sdkVersion);
    return true;
}

vst3::FUnknown* createInstanceByClassID(const plugin::ClassID& cid) {
    const factoryClassList* list = currentFactoryClasses();
    if (list == nullptr) return nullptr;
    for (const factoryClass& c : *list) {
        if (c.cid != cid) continue;
        std::unique_ptr<Processor> processor = c.plugin->CreateProcessor();
        if (!processor) return nullptr;
        return buildComponentObject(std::move(processor));
    }
    return nullptr;
}

}  // namespace tessel::bridge
