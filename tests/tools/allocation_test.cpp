// The render loop allocates only before its first block: a render of 1000
// blocks makes exactly as many allocations as a render of 10.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/tools/test_files.h"
#include "tools/render/alignment.h"
#include "tools/render/host_objects.h"
#include "tools/render/plugin_instance.h"
#include "tools/render/plugin_module.h"
#include "tools/render/ramp.h"
#include "tools/render/sound_file.h"

namespace {
// Replaces the plain global new and delete so that each heap request bumps a counter, then renders
// a short and a long file and compares the counts. AllocationsForRender builds the input, module,
// instance, reader and writer first and reads the counter only around RenderAligned, so setup
// costs stay out of the result. The counter covers the whole process, so an allocation by another
// thread inside that window would count too.
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks for one byte, since malloc(0) may return null, which would look
    // like exhaustion here.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
// Memory comes from malloc, so each delete form has to hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace transpona::render {
namespace {

using render_test::Material;
using render_test::ScratchDir;
using render_test::WriteAudio;

long AllocationsForRender(const ScratchDir& dir, size_t blocks) {
    constexpr int32_t kBlock = 256;
    const size_t frames = blocks * kBlock;
    EXPECT_TRUE(WriteAudio(dir / "in.wav", Material(2, 48000, frames, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
    HostApplication host;
    ComponentHandler handler;
    auto module = PluginModule::Load(FAKE_PLUGIN);
    const auto classes = ListClasses(module->factory());
    PluginInstance instance(module->factory(), FirstAudioClass(classes), host, handler);
    instance.Start(48000, kBlock);
    const Ramp ramp(-5.0, 7.0, static_cast<int64_t>(frames), 64);
    PluginBlockProcessor processor(instance, 0, ramp, 48000, kBlock);
    SoundReader reader(dir / "in.wav", kBlock);
    SoundWriter writer(dir / "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, kBlock);
    const long before = gAllocations.load();
    const RenderCounts c = RenderAligned(reader, writer, processor, kBlock, instance.Latency());
    // Read before the expectations and Commit, whose own allocations must not count.
    const long used = gAllocations.load() - before;
    EXPECT_EQ(c.writtenFrames, static_cast<int64_t>(frames));
    writer.Commit();
    return used;
}

TEST(RenderAllocations, NoAllocationPerBlock) {
    ScratchDir dir;
    const long few = AllocationsForRender(dir, 10);
    const long many = AllocationsForRender(dir, 1000);
    EXPECT_EQ(many, few);
    EXPECT_LE(few, 2);  // the loop's buffers
}

}  // namespace
}  // namespace transpona::render
