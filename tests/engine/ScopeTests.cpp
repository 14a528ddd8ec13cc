#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using kestavon::SynthEngine;
using kestavon::scopeRingSize;
namespace param = kestavon::param;

namespace
{
std::unique_ptr<SynthEngine> makeScopeEngine(float horizontal, float vertical, float trigger, bool voiceSounding)
{
    auto engine = std::make_unique<SynthEngine>();
    engine->setParameter(param::H_SCALE, horizontal);
    engine->setParameter(param::V_SCALE, vertical);
    engine->setParameter(param::TRIGGER_LEVEL, trigger);
    if (voiceSounding)
        engine->voices[3].amp.state = kestavon::Sustain;
    return engine;
}

std::vector<float> sine(int samples, double period, double phase)
{
    std::vector<float> s(samples);
    for (int n = 0; n < samples; ++n)
        s[n] = static_cast<float>(std::sin(6.283185307179586 * n / period + phase));
    return s;
}

void feed(SynthEngine& engine, const std::vector<float>& signal)
{
    for (float x : signal)
        engine.captureScopeSample(x);
}

void expectFrameStartsAt(SynthEngine& engine, const std::vector<float>& ring, int start)
{
    for (int i = 0; i < scopeRingSize; ++i)
        ASSERT_EQ(engine.scope.sample(i), ring[(start + i) % scopeRingSize]) << i;
}
} // namespace

TEST(Scope, ASineFrameStartsAtTheFirstRisingCrossingAfter512)
{
    auto engine = makeScopeEngine(1, 1, 0, true);
    const auto ring = sine(scopeRingSize, 100, 0.3);
    feed(*engine, ring);
    engine->scope.acquireFrame();

    // The search arms on a negative value at or after 512 and fires on the next positive one.
    int start = 512;
    while (ring[start] >= 0)
        ++start;
    while (ring[start] <= 0)
        ++start;
    EXPECT_GT(ring[start], 0.0f);
    EXPECT_LE(ring[start - 1], 0.0f);
    expectFrameStartsAt(*engine, ring, start);
}

TEST(Scope, DecimationAveragesHorizontalScaleSamples)
{
    auto engine = makeScopeEngine(4, 1, 0, false);
    std::vector<float> input(4 * scopeRingSize - 1);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = static_cast<float>(n / 4) + (n % 4 == 0 ? 1.0f : 0.0f);
    feed(*engine, input);
    engine->scope.acquireFrame();
    EXPECT_EQ(engine->scope.sample(0), 0.0f) << "no frame until the ring is full";
    engine->captureScopeSample(2047.0f);
    engine->scope.acquireFrame();
    // No voice sounding: the frame is the ring from position 512 on, each point a mean of four.
    EXPECT_EQ(engine->scope.sample(0), 512.25f);
    EXPECT_EQ(engine->scope.sample(scopeRingSize - 512), 0.25f);
}

TEST(Scope, FramesPublishedOnlyOnTriggerOrRawRefresh)
{
    // With a voice sounding, a signal that stays above the level never publishes.
    auto engine = makeScopeEngine(1, 1, 0, true);
    feed(*engine, std::vector<float>(3 * scopeRingSize, 0.5f));
    engine->scope.acquireFrame();
    EXPECT_EQ(engine->scope.sample(100), 0.0f);

    // A signal between zero and the level never triggers, but refreshes the frame raw (in
    // ring order) so the view still moves.
    auto raw = makeScopeEngine(1, 1, 10, true);
    std::vector<float> ramp(scopeRingSize);
    for (int n = 0; n < scopeRingSize; ++n)
        ramp[n] = 0.1f + n * 1e-4f;
    feed(*raw, ramp);
    raw->scope.acquireFrame();
    expectFrameStartsAt(*raw, ramp, 0);
}

TEST(Scope, ReaderIndexWrapsAndStartsAtZero)
{
    auto engine = makeScopeEngine(1, 1, 0, false);
    for (int index : { 0, 2047, -1, 5000 })
        EXPECT_EQ(engine->scope.sample(index), 0.0f);
    const auto ring = sine(scopeRingSize, 64, 0);
    feed(*engine, ring);
    engine->scope.acquireFrame();
    EXPECT_EQ(engine->scope.sample(-1), engine->scope.sample(2047));
    EXPECT_EQ(engine->scope.sample(2048 + 7), engine->scope.sample(7));
}

// The reader takes frames while the audio thread keeps publishing; every frame it holds must be
// one whole frame (each frame here is one constant value). Run under ThreadSanitizer as well.
TEST(Scope, ReaderNeverSeesATornFrame)
{
    auto engine = makeScopeEngine(1, 1, 0, false);
    constexpr int frames = 400;
    std::atomic<bool> done { false };
    std::atomic<int> takenSoFar { 0 };

    // Halfway through, the writer waits until the reader has taken a frame: on a busy machine
    // it could otherwise publish every frame before the reader first runs.
    std::thread writer([&] {
        for (int frame = 1; frame <= frames; ++frame)
        {
            for (int n = 0; n < scopeRingSize; ++n)
                engine->captureScopeSample(static_cast<float>(frame));
            while (frame == frames / 2 && takenSoFar.load() == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });

    float newest = 0;
    int taken = 0;
    while (!done.load())
    {
        engine->scope.acquireFrame();
        const float first = engine->scope.sample(0);
        for (int i = 1; i < scopeRingSize; ++i)
            ASSERT_EQ(engine->scope.sample(i), first) << "torn frame at " << i;
        ASSERT_GE(first, newest) << "an older frame came back";
        taken += first != newest ? 1 : 0;
        newest = first;
        takenSoFar.store(taken);
        std::this_thread::yield();
    }
    writer.join();
    engine->scope.acquireFrame();
    EXPECT_EQ(engine->scope.sample(0), static_cast<float>(frames));
    EXPECT_GT(taken, 0);
}
