// ReadAll, Read and Write of the host-stream adapter on a scripted host
// stream: whatever the host answers, no count leaves the buffer it was
// asked for, a result never exceeds the format limit, and an honest
// stream's bytes from its position to its end come back exactly.
//
// Input: the start position, a content length and the content, a write
// length, then the stream's script.

#include <algorithm>
#include <vector>

#include "tessel/vst3/stream.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/scripted_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    fuzz::Input in(data, size);
    const auto start = in.range<int64_t>(0, 12000);
    const auto length = in.range<size_t>(0, 12000);
    const auto content = in.bytes(length);
    const std::vector<uint8_t> blob(content.begin(), content.end());
    const auto writeLength = in.range<size_t>(0, 5000);
    fuzz::ScriptedStream stream(blob, in, start);
    vst3::StreamWrapper wrapper(stream.iface());

    Result<std::vector<uint8_t>> all = wrapper.ReadAll();
    if (all.ok()) {
        FUZZ_CHECK(all->size() <= size_t(vst3::kReadAllLimit));
        if (stream.honest()) {
            const std::vector<uint8_t> expected =
                start < int64_t(blob.size()) ? std::vector<uint8_t>(blob.begin() + start, blob.end())
                                             : std::vector<uint8_t>();
            // Reading in chunks ends at a short read; otherwise all of it.
            if (stream.shortened()) {
                FUZZ_CHECK(all->size() <= expected.size() && std::equal(all->begin(), all->end(), expected.begin()));
            } else {
                FUZZ_CHECK(*all == expected);
            }
        }
    } else {
        FUZZ_CHECK(!stream.honest() || stream.failedAny());
        FUZZ_CHECK(is(all.error(), vst3::ErrStreamFailure) || is(all.error(), vst3::ErrInvalidLength));
    }

    // The plain transfers on the same stream, wherever ReadAll left it.
    std::vector<uint8_t> buf(in.range<size_t>(0, 5000));
    const IOResult r = wrapper.Read(buf);
    FUZZ_CHECK(r.n <= buf.size());
    FUZZ_CHECK(r.err.ok() || r.n == 0);

    const std::vector<uint8_t> out(writeLength, 0xA5);
    const IOResult w = wrapper.Write(out);
    FUZZ_CHECK(w.n <= out.size());
    FUZZ_CHECK(!w.err.ok() || w.n == out.size());
    if (stream.honest() && !stream.failedAny() && w.n == out.size()) FUZZ_CHECK(w.err.ok());

    FUZZ_CHECK(!stream.overReleased() && stream.refCount() == 1);
    return 0;
}
