#pragma once

#include <memory>

#include "tessel/bridge/processor.h"
#include "tessel/plugin/info.h"

namespace tessel::bridge {

// One plug-in class as the product offers it to the factory.
class Plugin {
public:
    virtual ~Plugin() = default;

    // A new processor for one createInstance, or none.
    virtual std::unique_ptr<Processor> CreateProcessor() = 0;
    // Asked once, at registration.
    virtual plugin::Info GetInfo() = 0;
};

}  // namespace tessel::bridge
