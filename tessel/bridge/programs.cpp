/*
 * Offers a provider's factory programs as one program-change parameter and passes selections from
 * the controller to the audio thread. newFactoryPrograms checks the list and registers the
 * parameter. A controller selection is applied at once while processing is stopped; otherwise it
 * waits in the atomic selection word until applyPending takes it or finds the host already sending
 * the same program. A newer selection replaces a waiting one.
 */
#include "tessel/bridge/programs.h"

#include <cmath>
#include <string>
#include <vector>

#include "tessel/param/builder.h"
#include "tessel/vst3/stream.h"

namespace tessel::bridge {

std::optional<int32_t> factoryPrograms::programIndex(double normalized) const {
    if (!std::isfinite(normalized)) return std::nullopt;
    // Denormalize clamps to the program range, so the conversion is exact.
    return static_cast<int32_t>(std::trunc(parameter->Denormalize(normalized)));
}

void factoryPrograms::applyIndex(int32_t n) {
    if (programIndex(parameter->Normalized()) == n) return;
    // The provider goes first: if it throws, the parameter keeps the old program and a retry is
    // not skipped as already current.
    apply(n);
    parameter->SetPlain(static_cast<double>(n));
}

Status factoryPrograms::selectFromController(double normalized) {
    const std::optional<int32_t> n = programIndex(normalized);
    if (!n) return vst3::ErrInvalidArgument;
    int32_t w = selection.load();
    for (;;) {
        // Program 2 waits as 3 with bit 31 set, so program 0 differs from nothing pending. A
        // failed exchange reloads w, and the processing bit is tested again.
        if ((w & kSelectionProcessing) != 0) {
            if (selection.compare_exchange_weak(w, (*n + 1) | kSelectionProcessing)) return Status();
        } else if (selection.compare_exchange_weak(w, 0)) {
            // The exchange to 0 proves processing was still stopped and drops a selection left
            // from an earlier run.
            applyIndex(*n);
            return Status();
        }
    }
}

void factoryPrograms::applyPending(std::span<const process::ParameterChange> changes) {
    int32_t w = selection.load();
    const int32_t pending = w & kSelectionPendingMask;
    if (pending == 0) return;
    bool otherChange = false;
    for (const process::ParameterChange& c : changes) {
        if (c.ParamID != list.ParameterID || !std::isfinite(c.Value)) continue;
        const std::optional<int32_t> index = programIndex(c.Value);
        if (*index + 1 == pending) {
            // The host's own change carries the selection at its offset.
            selection.compare_exchange_strong(w, w & kSelectionProcessing);
            return;
        }
        otherChange = true;
    }
    if (otherChange) return;  // left pending for a later block
    // If the controller stored a newer selection since the load, the exchange fails and that one
    // waits for the next call.
    if (selection.compare_exchange_strong(w, w & kSelectionProcessing)) applyIndex(pending - 1);
}

void factoryPrograms::setProcessing(bool processing) {
    if (processing) {
        selection.fetch_or(kSelectionProcessing);
    } else {
        selection.fetch_and(kSelectionPendingMask);
    }
}

void factoryPrograms::clearPending() { selection.fetch_and(kSelectionProcessing); }

Result<std::shared_ptr<factoryPrograms>> newFactoryPrograms(FactoryProgramProvider& provider,
                                                            const std::shared_ptr<param::Registry>& registry) {
    FactoryProgramList list = provider.FactoryPrograms();
    const size_t count = list.Names.size();
    // An empty list fails too, as DefaultIndex 0 is not below a count of 0. The upper limit keeps
    // index + 1 within the 31 pending bits.
    if (!registry || list.ID < 0 || list.Name.empty() || count > static_cast<size_t>(INT32_MAX) ||
        list.DefaultIndex < 0 || static_cast<size_t>(list.DefaultIndex) >= count) {
        return Errorf("invalid factory program list: {}", vst3::ErrInvalidArgument);
    }
    std::vector<param::ChoiceOption> options;
    options.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (list.Names[i].empty()) return Errorf("empty name for factory program {}: {}", i, vst3::ErrInvalidArgument);
        options.push_back({static_cast<double>(i), list.Names[i], {}});
    }

    param::Builder b = param::Choice(list.ParameterID, "Program", std::move(options));
    b.Default(static_cast<double>(list.DefaultIndex)).AddFlags(param::kIsProgramChange);
    // A list of one program fails the range check; it is used as built.
    std::shared_ptr<param::Parameter> parameter = b.TryBuild().param;
    if (Status st = registry->Add(parameter); !st) return Errorf("register factory program parameter: {}", st);

    auto programs = std::make_shared<factoryPrograms>();
    programs->list = std::move(list);
    programs->parameter = std::move(parameter);
    // Captures the provider by reference, so it must outlive the returned object.
    programs->apply = [&provider](int32_t index) { provider.ApplyFactoryProgram(index); };
    return programs;
}

}  // namespace tessel::bridge
