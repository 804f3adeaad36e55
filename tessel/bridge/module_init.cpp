#include "tessel/bridge/module_init.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tessel::bridge {

namespace {

// Constant-initialised: usable from any static initialiser.
std::atomic<bool> initialized{false};

std::mutex& waitMutex() {
    static std::mutex mu;
    return mu;
}
std::condition_variable& waitCondition() {
    static std::condition_variable cv;
    return cv;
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
