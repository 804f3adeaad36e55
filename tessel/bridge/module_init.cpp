#include "tessel/bridge/module_init.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tessel/base/immortal.h"

namespace tessel::bridge {

namespace {

// Constant-initialised: usable from any static initialiser.
std::atomic<bool> initialized{false};

// Never destroyed: an export may still be called after our static
// destructors have run.
std::mutex& waitMutex() {
    static Immortal<std::mutex> mu;
    return *mu;
}
std::condition_variable& waitCondition() {
    static Immortal<std::condition_variable> cv;
    return *cv;
}

}  // namespace

void MarkModuleInitialized() {
    {
        std::lock_guard<std::mutex> lock(waitMutex());
        initialized.store(true, std::memory_order_release);
    }
    waitCondition().notify_all();
}

void WaitForModuleInitialization() {
    if (initialized.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(waitMutex());
    waitCondition().wait(lock, [] { return initialized.load(std::memory_order_acquire); });
}

bool ModuleInitialized() { return initialized.load(std::memory_order_acquire); }

}  // namespace tessel::bridge
