#pragma once

// An editor for driving the view bridge: it records every call (with the
// thread it came on), answers as the test sets it up, and takes its
// optional capabilities as mixins:
//
//   auto rec = std::make_shared<testhost::EditorRecord>();
//   processor.make = testhost::editorOf<testhost::ecaps::Input>(rec);
//
// The record outlives the editor, so a test reads it after the view is gone.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bridge/editor.h"
#include "tests/support/recording_processor.h"

namespace testhost {

struct EditorCall {
    EditorCall(std::string m = {}, std::string p = {}) : method(std::move(m)), platform(std::move(p)) {}  // NOLINT
    std::string method;
    std::string platform;  // Attach, SupportsPlatform
    uintptr_t parent = 0;  // Attach
    tessel::bridge::EditorSize size{};  // Resize, ConstrainSize
    tessel::bridge::EditorKey key{};    // OnKey
    bool flag = false;     // OnFocus state, OnKey down
    float value = 0;       // OnWheel distance, SetScaleFactor factor
    std::thread::id thread;
};

struct EditorRecord {
    // How the editor answers.
    tessel::bridge::EditorSize initial{200, 100};
    std::set<std::string> platforms{"NSView", "X11EmbedWindowID"};
    std::optional<tessel::Error> attachError;
    std::optional<tessel::Error> resizeError;
    std::optional<tessel::Error> scaleError;
    std::function<tessel::bridge::EditorSize(tessel::bridge::EditorSize)> constrain = [](auto s) { return s; };
    bool handles = true;  // OnKey and OnWheel
    // Run inside Attach (before it answers) and Remove, with the editor's
    // context.
    std::function<void(const tessel::bridge::EditorContext&)> onAttach;
    std::function<void(const tessel::bridge::EditorContext&)> onRemove;

    // What happened.
    std::vector<EditorCall> calls;
    int made = 0;
    int alive = 0;
    std::thread::id mainThread = std::this_thread::get_id();

    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    // Calls that did not come on the thread that made the record.
    int offMainCalls() const {
        int n = 0;
        for (const auto& c : calls) n += c.thread != mainThread;
        return n;
    }
    void log(EditorCall c) {
        c.thread = std::this_thread::get_id();
        calls.push_back(std::move(c));
    }
};

class RecordingEditor : public tessel::bridge::EditorView {
public:
    RecordingEditor(std::shared_ptr<EditorRecord> r, const tessel::bridge::EditorContext& c)
        : rec(std::move(r)), context(c) {
        ++rec->made;
        ++rec->alive;
    }
    ~RecordingEditor() override {
        rec->log({"~"});
        --rec->alive;
    }

    tessel::Status Attach(tessel::bridge::EditorPlatform platform, uintptr_t parent) override {
        EditorCall c{"Attach", std::string(platform)};
        c.parent = parent;
        rec->log(c);
        if (rec->onAttach) rec->onAttach(context);
        if (rec->attachError) return *rec->attachError;
        return tessel::OK();
    }
    tessel::bridge::EditorSize InitialSize() override {
        rec->log({"InitialSize"});
        return rec->initial;
    }
    void Remove() override {
        rec->log({"Remove"});
        if (rec->onRemove) rec->onRemove(context);
    }
    tessel::Status Resize(tessel::bridge::EditorSize size) override {
        EditorCall c{"Resize"};
        c.size = size;
        rec->log(c);
        if (rec->resizeError) return *rec->resizeError;
        return tessel::OK();
    }
    bool SupportsPlatform(tessel::bridge::EditorPlatform platform) override {
        rec->log({"SupportsPlatform", std::string(platform)});
        return rec->platforms.count(std::string(platform)) != 0;
    }

    std::shared_ptr<EditorRecord> rec;
    tessel::bridge::EditorContext context;
};

namespace ecaps {

class Input : public tessel::bridge::EditorInput {
public:
    explicit Input(EditorRecord& r) : r(r) {}
    void OnFocus(bool focused) override {
        EditorCall c{"OnFocus"};
        c.flag = focused;
        r.log(c);
    }
    bool OnKey(tessel::bridge::EditorKey key, bool down) override {
        EditorCall c{"OnKey"};
        c.key = key;
        c.flag = down;
        r.log(c);
        return r.handles;
    }
    bool OnWheel(float distance) override {
        EditorCall c{"OnWheel"};
        c.value = distance;
        r.log(c);
        return r.handles;
    }

private:
    EditorRecord& r;
};

class Resizable : public tessel::bridge::ResizableEditor {
public:
    explicit Resizable(EditorRecord& r) : r(r) {}
    tessel::bridge::EditorSize ConstrainSize(tessel::bridge::EditorSize size) override {
        EditorCall c{"ConstrainSize"};
        c.size = size;
        r.log(c);
        return r.constrain(size);
    }

private:
    EditorRecord& r;
};

class Scalable : public tessel::bridge::ScalableEditor {
public:
    explicit Scalable(EditorRecord& r) : r(r) {}
    tessel::Status SetScaleFactor(float factor) override {
        EditorCall c{"SetScaleFactor"};
        c.value = factor;
        r.log(c);
        if (r.scaleError) return *r.scaleError;
        return tessel::OK();
    }

private:
    EditorRecord& r;
};

}  // namespace ecaps

template <class... Caps>
class TestEditor final : public RecordingEditor, public Caps... {
public:
    TestEditor(std::shared_ptr<EditorRecord> r, const tessel::bridge::EditorContext& c)
        : RecordingEditor(r, c), Caps(*r)... {}
};

using EditorFactory = std::function<std::unique_ptr<tessel::bridge::EditorView>(const tessel::bridge::EditorContext&)>;

// Makes TestEditor<Caps...> editors that record into rec.
template <class... Caps>
EditorFactory editorOf(std::shared_ptr<EditorRecord> rec) {
    return [rec](const tessel::bridge::EditorContext& c) { return std::make_unique<TestEditor<Caps...>>(rec, c); };
}

namespace caps {

// The processor's editor: whatever `make` makes (none when empty).
class Editor : public tessel::bridge::EditorProvider, public virtual Base {
public:
    std::unique_ptr<tessel::bridge::EditorView> CreateEditor(const tessel::bridge::EditorContext& context) override {
        ++created;
        return make ? make(context) : nullptr;
    }
    EditorFactory make;
    int created = 0;
};

}  // namespace caps

}  // namespace testhost
