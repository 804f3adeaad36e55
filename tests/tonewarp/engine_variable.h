#pragma once

// TESSEL_PITCH_LIBRARY set or cleared for one scope, the old value put back
// after it.

#include <cstdlib>
#include <optional>
#include <string>

namespace tonewarptest {

class ScopedEngineVariable {
public:
    // nullptr clears the variable.
    explicit ScopedEngineVariable(const char* value) {
        if (const char* old = std::getenv("TESSEL_PITCH_LIBRARY")) saved = old;
        if (value != nullptr) {
            setenv("TESSEL_PITCH_LIBRARY", value, 1);
        } else {
            unsetenv("TESSEL_PITCH_LIBRARY");
        }
    }
    ~ScopedEngineVariable() {
        if (saved) {
            setenv("TESSEL_PITCH_LIBRARY", saved->c_str(), 1);
        } else {
            unsetenv("TESSEL_PITCH_LIBRARY");
        }
    }
    ScopedEngineVariable(const ScopedEngineVariable&) = delete;
    ScopedEngineVariable& operator=(const ScopedEngineVariable&) = delete;

private:
    std::optional<std::string> saved;
};

}  // namespace tonewarptest
