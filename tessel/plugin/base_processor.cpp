#include "tessel/plugin/base_processor.h"

namespace tessel::plugin {

BaseProcessor::BaseProcessor(std::shared_ptr<bus::Configuration> config)
    : params(std::make_shared<param::Registry>()),
      buses(config ? std::move(config) : std::make_shared<bus::Configuration>(bus::Stereo())) {}

Status BaseProcessor::Initialize(double rate, int32_t maxBlockSize) {
    // Stored first, so the rate stays even when the hook fails.
    sampleRate = rate;
    if (onInitialize) return onInitialize(rate, maxBlockSize);
    return OK();
}

Status BaseProcessor::SetActive(bool active) {
    if (!active && onReset) onReset();
    if (onSetActive) return onSetActive(active);
    return OK();
}

}  // namespace tessel::plugin
