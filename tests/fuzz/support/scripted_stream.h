#pragma once

#include <cstdint>
#include <vector>

#include "tests/fuzz/support/fuzz_input.h"
#include "tests/support/com.h"

namespace fuzz {

namespace vst3 = tessel::vst3;

// The host's IBStream over a byte vector, whose every answer is picked by
// the fuzzer: each read, write, seek and tell first takes one choice from
// the script. Honest answers behave like a memory stream; the others fail
// with a random result code, move a short count (at least one byte), report a negative or
// oversized count, or report a position that is not the stream's. The
// stream never writes more than the plug-in asked for into its buffer, so
// an overrun ASan sees is the plug-in's. An exhausted script answers
// honestly.
class ScriptedStream {
public:
    ScriptedStream(std::vector<uint8_t> data, Input& script, int64_t position = 0);
    ScriptedStream(const ScriptedStream&) = delete;
    ScriptedStream& operator=(const ScriptedStream&) = delete;

    vst3::IBStream* iface() { return &face.iface; }
    const std::vector<uint8_t>& bytes() const { return data; }
    int64_t position() const { return pos; }
    bool overReleased() const { return refs.overReleased(); }
    uint32_t refCount() const { return refs.value(); }

    // No answer so far misreported a count or a position (failed calls are
    // not lies: they say what they are).
    bool honest() const { return !lied; }
    // Some call failed with a non-zero result.
    bool failedAny() const { return failed; }
    // Some read moved fewer bytes than it could have (but at least one).
    bool shortened() const { return shortReads; }
    // The largest count the plug-in asked one read for.
    int32_t largestRead() const { return largestRequest; }
    int calls() const { return callCount; }

private:
    static const vst3::IBStreamVtbl kTable;
    vst3::tresult read(void* buffer, int32_t n, int32_t* got);
    vst3::tresult write(const void* buffer, int32_t n, int32_t* wrote);
    vst3::tresult seek(int64_t offset, int32_t mode, int64_t* result);
    vst3::tresult tell(int64_t* result);
    vst3::tresult failure();
    bool exhausted();
    int32_t hostileCount(int32_t asked, int32_t honestCount);
    int64_t hostilePosition();

    testhost::Face<vst3::IBStream, ScriptedStream> face;
    testhost::RefCount refs;
    std::vector<uint8_t> data;
    Input& script;
    int64_t pos;
    bool lied = false;
    bool failed = false;
    bool shortReads = false;
    int32_t largestRequest = 0;
    int callCount = 0;
};

}  // namespace fuzz
