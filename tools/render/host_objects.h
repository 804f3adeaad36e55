#pragma once

// The host's side of the interface: the objects the renderer hands to the
// plug-in. They live on the renderer's stack for the whole session, so
// their reference counts only track calls.

#include <cstddef>
#include <vector>

#include "tessel/vst3/interfaces.h"

namespace transpona::render {

class HostApplication {
public:
    HostApplication();
    tessel::vst3::FUnknown* unknown() { return reinterpret_cast<tessel::vst3::FUnknown*>(&face_); }

private:
    struct Face {
        const tessel::vst3::IHostApplicationVtbl* vtbl;
    } face_;
};

// Accepts edits and restart requests; the renderer reads the latency
// itself once the plug-in is started.
class ComponentHandler {
public:
    ComponentHandler();
    tessel::vst3::IComponentHandler* handler() { return reinterpret_cast<tessel::vst3::IComponentHandler*>(&face_); }

private:
    struct Face {
        const tessel::vst3::IComponentHandlerVtbl* vtbl;
    } face_;
};

// One parameter's points for one block, with a fixed capacity.
class ValueQueue {
public:
    ValueQueue();
    ValueQueue(const ValueQueue&) = delete;
    ValueQueue& operator=(const ValueQueue&) = delete;
    void Reset(tessel::vst3::ParamID id, size_t capacity);
    void Clear() { count_ = 0; }
    bool Add(tessel::vst3::int32 offset, tessel::vst3::ParamValue value);
    size_t count() const { return count_; }
    tessel::vst3::ParamID id() const { return id_; }
    tessel::vst3::IParamValueQueue* queue() { return reinterpret_cast<tessel::vst3::IParamValueQueue*>(&face_); }

private:
    friend struct QueueCalls;
    struct Point {
        tessel::vst3::int32 offset;
        tessel::vst3::ParamValue value;
    };
    struct Face {
        const tessel::vst3::IParamValueQueueVtbl* vtbl;
        ValueQueue* self;
    } face_;
    tessel::vst3::ParamID id_ = 0;
    std::vector<Point> points_;
    size_t count_ = 0;
};

// A block's parameter changes: up to `queues` parameters with up to
// `points` points each; storage is fixed at construction.
class ParameterChanges {
public:
    ParameterChanges(size_t queues, size_t points);
    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;

    void Clear() { used_ = 0; }
    // The queue for id, added if there is room; null when full.
    ValueQueue* QueueFor(tessel::vst3::ParamID id);
    size_t used() const { return used_; }
    tessel::vst3::IParameterChanges* changes() {
        return reinterpret_cast<tessel::vst3::IParameterChanges*>(&face_);
    }

private:
    friend struct ChangesCalls;
    struct Face {
        const tessel::vst3::IParameterChangesVtbl* vtbl;
        ParameterChanges* self;
    } face_;
    std::vector<ValueQueue> queues_;
    size_t points_;
    size_t used_ = 0;
};

// An event list that holds nothing: the renderer sends no notes and
// ignores the ones it gets back.
class EmptyEventList {
public:
    EmptyEventList();
    tessel::vst3::IEventList* list() { return reinterpret_cast<tessel::vst3::IEventList*>(&face_); }

private:
    struct Face {
        const tessel::vst3::IEventListVtbl* vtbl;
    } face_;
};

}  // namespace transpona::render
