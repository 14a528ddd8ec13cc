// The audio thread must never allocate. This binary replaces the C allocator (which operator
// new also goes through) with counting wrappers around glibc's own functions, and counts what
// processBlock allocates on the calling thread.

#include "OfflineRender.h"
#include "WorstCasePatch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// Counts heap allocations per thread by defining the C allocation functions as wrappers that bump
// a thread-local counter and then forward to glibc's `__libc_` entry points. An AllocationCounter
// zeroes that counter and switches counting on for its lifetime, and tests read `count()` before
// it is destroyed. The first test proves that a `new[]` is seen, so a zero in the second means
// nothing was allocated. The second test loads the worst-case patch, warms the processor up once,
// then requires three rounds of `processBlock` over stereo, mono and channel-less buffers to
// allocate nothing.
extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace
{
// Thread-local, so allocations made by other threads never reach this count; the flag starts off,
// so counting happens only inside a counter's scope.
thread_local bool countingOnThisThread = false;
thread_local long allocationsOnThisThread = 0;

inline void noteAllocation() noexcept
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}

// Counts the allocations made on this thread while it lives.
struct AllocationCounter
{
    AllocationCounter()
    {
        // The count is zeroed before counting starts. A second counter alive at the same time
        // resets the shared count, and the first one destroyed turns counting off for both.
        allocationsOnThisThread = 0;
        countingOnThisThread = true;
    }
    ~AllocationCounter() { countingOnThisThread = false; }
    long count() const { return allocationsOnThisThread; }
};
} // namespace

extern "C"
{
void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
// Every call counts, whether it grows, shrinks or frees.
void* realloc(void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
// On failure this returns ENOMEM and leaves `*result` untouched.
int posix_memalign(void** result, size_t alignment, size_t size)
{
    noteAllocation();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}
// Releases are not counted; only acquisitions are.
void free(void* pointer)
{
    __libc_free(pointer);
}
}

using namespace kestavon;

TEST(Allocation, CountingSeesAnAllocation)
{
    AllocationCounter counter;
    auto* p = new int[100];
    delete[] p;
    // Guards the second test: if the wrappers were not in use, its zero would prove nothing.
    EXPECT_GT(counter.count(), 0);
}

TEST(Allocation, ProcessBlockAllocatesNothing)
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    render::resetToDefaults(*processor);
    juce::String error;
    for (const auto& [index, value] : worstCasePatch)
        ASSERT_TRUE(render::setParameterValue(*processor, parameterTable[findParameterByEngineIndex(index)].id, value, error));
    processor->setRateAndBufferSizeDetails(48000, 256);
    processor->prepareToPlay(48000, 256);

    juce::AudioBuffer<float> stereo(2, 256), mono(1, 256), none(0, 256);
    juce::MidiBuffer blocks[4];
    for (const int key : worstCaseKeys)
        blocks[0].addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), 0);
    blocks[1].addEvent(juce::MidiMessage::pitchWheel(1, 12000), 3);
    blocks[1].addEvent(juce::MidiMessage::channelPressureChange(1, 90), 4);
    blocks[1].addEvent(juce::MidiMessage::controllerEvent(1, 1, 100), 5);
    blocks[1].addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 6);
    blocks[2].addEvent(juce::MidiMessage::noteOff(1, 40), 0);
    blocks[2].addEvent(juce::MidiMessage::noteOn(1, 41, static_cast<juce::uint8>(90)), 10);
    for (const int key : worstCaseKeys)
        blocks[3].addEvent(juce::MidiMessage::noteOff(1, key), 0);

    // Warm up once, so lazily built host-side state is not counted against the audio path.
    processor->processBlock(stereo, blocks[0]);

    // MODE is 1 only in round 1, so it changes every round. GLOBAL_TUNE also takes a new value
    // each round, so every round carries fresh changes into processBlock.
    for (int round = 0; round < 3; ++round)
    {
        // Structural changes (voice reset, note table) are carried out inside processBlock.
        ASSERT_TRUE(render::setParameterValue(*processor, "MODE", round == 1 ? 1.0f : 0.0f, error));
        ASSERT_TRUE(render::setParameterValue(*processor, "GLOBAL_TUNE", 9.0f + round, error));
        for (auto& midi : blocks)
        {
            // The copy is made before the counter starts, so its own allocation is not charged to
            // processBlock.
            juce::MidiBuffer events(midi);
            AllocationCounter counter;
            processor->processBlock(stereo, events);
            // The same events are replayed through the mono and channel-less buffers.
            processor->processBlock(mono, events);
            processor->processBlock(none, events);
            processor->acquireScopeFrame();
            EXPECT_EQ(counter.count(), 0) << "round " << round;
        }
    }
}
