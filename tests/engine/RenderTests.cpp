#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using kestavon::BiquadLanes;
using kestavon::SynthEngine;
namespace param = kestavon::param;

namespace
{
// An engine with a plain sustained saw on oscillator 1 at full volume, no aftertouch gating.
std::unique_ptr<SynthEngine> makeRenderEngine()
{
    auto engine = std::make_unique<SynthEngine>();
    engine->seedRandom(7);
    const std::pair<param::Index, float> patch[] = {
        { param::OSC1_1, 50 },     { param::MIX_1, 5 },        { param::ENV1_1, 0.001f }, { param::ENV1_5, 0.001f },
        { param::ENV1_2, 1 },      { param::ENV1_3, 100 },     { param::ENV1_4, 0.01f },  { param::ENV2_1, 0.001f },
        { param::ENV2_5, 0.001f }, { param::ENV2_2, 1 },       { param::ENV2_3, 100 },    { param::ENV2_4, 0.01f },
        { param::FILTER_1, 12000 }, { param::FILTER_2, 20 },   { param::AFTERTOUCH_1, 4 }, { param::OUTPUT_2, 20 },
        { param::DELAY_1, 0.05f }, { param::DELAY_4, 50 },     { param::TRACKING, 2 },    { param::H_SCALE, 1 },
        { param::V_SCALE, 1 },
    };
    for (const auto& [index, value] : patch)
        engine->setParameter(index, value);
    engine->renderSample(); // no voice yet: every smoothed value jumps to its target
    return engine;
}

bool anyVoiceSounding(const SynthEngine& engine)
{
    for (const auto& voice : engine.voices)
        if (voice.isSounding())
            return true;
    return false;
}
} // namespace

TEST(Render, CutoffGlidesWhileAVoiceSoundsAndJumpsWhenSilent)
{
    auto engine = makeRenderEngine();
    engine->noteOnPoly(60, 100);
    engine->setParameter(param::FILTER_1, 20);
    int samples = 0;
    while (engine->smoothedLowPassCutoff != 20.0f && samples < 10000)
    {
        engine->renderSample();
        ++samples;
    }
    EXPECT_EQ(samples, 3994) << "(12000 - 20) / 3 per sample";

    auto silent = makeRenderEngine();
    silent->setParameter(param::FILTER_1, 20);
    silent->setParameter(param::FILTER_2, 5000);
    silent->renderSample();
    EXPECT_EQ(silent->smoothedLowPassCutoff, 20.0f);
    EXPECT_EQ(silent->smoothedHighPassCutoff, 5000.0f);
}

TEST(Render, PitchBendGlidesOverAboutTenThousandSamples)
{
    auto engine = makeRenderEngine();
    engine->noteOnPoly(60, 100);
    engine->pitchBend = 1.0f;
    int samples = 0;
    while (engine->smoothedPitchBend != 1.0f && samples < 20000)
    {
        engine->renderSample();
        ++samples;
    }
    EXPECT_NEAR(samples, 10000, 5);
}

TEST(Render, VolumeSetsTheOutputGain)
{
    struct Case
    {
        float volume, gain;
    };
    for (const auto& c : { Case { 20, 1.0f }, Case { 10, 0.001f }, Case { 0, 0.0f } })
    {
        auto engine = makeRenderEngine();
        engine->setParameter(param::OUTPUT_2, c.volume);
        engine->renderSample(); // silent: the smoothed Volume jumps, the gain waits for a voice
        engine->noteOnPoly(60, 100);
        engine->renderSample();
        EXPECT_FLOAT_EQ(engine->outputGain, c.gain) << c.volume;
    }

    // Moving the Volume while a note sounds ramps the gain by 0.01 of Volume per sample.
    auto engine = makeRenderEngine();
    engine->noteOnPoly(60, 100);
    engine->renderSample();
    engine->setParameter(param::OUTPUT_2, 10);
    for (int i = 0; i < 500; ++i)
        engine->renderSample();
    EXPECT_NEAR(engine->smoothedVolume, 15.0f, 1e-3f);
    EXPECT_EQ(engine->outputGain, std::pow(10.0f, engine->smoothedVolume * 0.3f - 6.0f));
}

TEST(Render, ANoteSoundsAndDiesAway)
{
    auto engine = makeRenderEngine();
    engine->noteOnPoly(69, 127);
    float peak = 0;
    for (int i = 0; i < 4410; ++i)
    {
        engine->renderSample();
        peak = std::max(peak, std::abs(engine->outputLeft));
        ASSERT_EQ(engine->outputLeft, engine->outputRight) << "centred, no delay";
    }
    EXPECT_GT(peak, 0.1f);
    engine->noteOnPoly(69, 0);
    for (int i = 0; i < 4410; ++i)
        engine->renderSample();
    EXPECT_FALSE(anyVoiceSounding(*engine));
    EXPECT_EQ(engine->outputLeft, 0.0f);
}

TEST(Render, AmplitudeAftertouchSilencesANoteWithoutPressure)
{
    auto engine = makeRenderEngine();
    engine->setParameter(param::AFTERTOUCH_1, 0);
    engine->setParameter(param::AFTERTOUCH_2, 100);
    engine->noteOnPoly(60, 100);
    for (int i = 0; i < 2000; ++i)
    {
        engine->renderSample();
        ASSERT_EQ(engine->outputLeft, 0.0f);
    }
    engine->channelPressure = 100;
    for (int i = 0; i < 2000; ++i)
        engine->renderSample();
    EXPECT_NE(engine->outputLeft, 0.0f);
}

TEST(Render, ZeroWidthPutsTheMidSignalOnBothChannels)
{
    auto engine = makeRenderEngine();
    engine->setParameter(param::PAN, 1);
    engine->setParameter(param::DELAY_4, 0);
    engine->setParameter(param::DELAY_3, 40);
    engine->setParameter(param::DELAY_2, 60);
    for (int note = 0; note < 6; ++note)
        engine->noteOnPoly(static_cast<float>(48 + 5 * note), 100);
    for (int i = 0; i < 20000; ++i)
    {
        engine->renderSample();
        ASSERT_EQ(engine->outputLeft, engine->outputRight);
    }
}

// Past the output limit a sample is held at the limit; a runaway one (1e15 or more) and one
// that is not a number are silenced.
TEST(Render, OutputGuardHoldsTheLimitAndSilencesRunawaySamples)
{
    const auto renderWithGain = [](float gain) {
        auto engine = makeRenderEngine();
        engine->noteOnPoly(60, 100);
        for (int i = 0; i < 500; ++i)
            engine->renderSample();
        std::vector<float> out;
        for (int i = 0; i < 200; ++i)
        {
            engine->outputGain = gain;
            engine->renderSample();
            out.push_back(engine->outputLeft);
            out.push_back(engine->outputRight);
        }
        return out;
    };
    const auto loud = renderWithGain(1e6f);
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), SynthEngine::outputLimit);
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -SynthEngine::outputLimit);
    for (const float gain : { 1e30f, std::numeric_limits<float>::quiet_NaN() })
        for (const float x : renderWithGain(gain))
            ASSERT_EQ(x, 0.0f) << gain;
}

namespace
{
// The plain saw of makeRenderEngine through a full-resonance 24 dB low-pass whose cutoff an LFO
// (a triangle at the given rate) sweeps over its whole range, at a volume that keeps the
// resonance below the output limit.
std::unique_ptr<SynthEngine> makeSweptEngine(float lfoRate)
{
    auto engine = makeRenderEngine();
    const std::pair<param::Index, float> sweep[] = {
        { param::FILTER_1, 1000 }, { param::FILTER_3, 100 },    { param::FILTER_TYPE, 1 }, { param::MIX_1, 10 },
        { param::LFO_1, 0 },       { param::LFO_3, lfoRate },   { param::LFODEST_2, 100 }, { param::MOD_AMOUNT, 100 },
        { param::OUTPUT_2, 12 },
    };
    for (const auto& [index, value] : sweep)
        engine->setParameter(index, value);
    engine->renderSample();
    return engine;
}

// The largest history value of voice 0's filter stages.
float filterHistoryPeak(const SynthEngine& engine)
{
    const auto& F = engine.voiceLanes.filters; // voice 0 is lane 0
    float peak = 0;
    for (const BiquadLanes* stage : { &F.lowPassState, &F.lowPassStage2, &F.highPassState })
        peak = std::max({ peak, std::abs(stage->y1[0]), std::abs(stage->y2[0]) });
    return peak;
}

struct Level
{
    double rmsDb = 0;
    float peak = 0;
};

Level renderLevel(SynthEngine& engine, int samples, float* historyPeak = nullptr)
{
    double sum = 0;
    Level level;
    for (int i = 0; i < samples; ++i)
    {
        engine.renderSample();
        sum += static_cast<double>(engine.outputLeft) * engine.outputLeft;
        level.peak = std::max(level.peak, std::abs(engine.outputLeft));
        if (historyPeak != nullptr)
            *historyPeak = std::max(*historyPeak, filterHistoryPeak(engine));
    }
    level.rmsDb = 10.0 * std::log10(sum / samples);
    return level;
}
} // namespace

// A sweep over the cutoff's whole range at an audio rate changes the coefficients far in every
// sample, which would feed the resonance faster than it dies away: the stage ran away, was
// cleared and ran away again. It now stays near the level of a slower sweep, and the next
// ordinary note on the voice starts as on a fresh engine.
TEST(Render, AnAudioRateFilterSweepStaysNearTheLevelOfASlowerOne)
{
    std::map<int, Level> level;
    for (const int rate : { 20, 400, 880 })
    {
        auto engine = makeSweptEngine(static_cast<float>(rate));
        engine->noteOnPoly(48, 127);
        float historyPeak = 0;
        level[rate] = renderLevel(*engine, 44100, &historyPeak);
        EXPECT_LT(historyPeak, 1000.0f) << rate << " Hz: far below the stage limit, near a static resonance";
        EXPECT_LT(level[rate].peak, SynthEngine::outputLimit) << rate << " Hz";
    }
    EXPECT_NEAR(level[880].rmsDb, level[400].rmsDb, 12.0);
    for (const int rate : { 400, 880 })
        EXPECT_LT(level[rate].rmsDb, level[20].rmsDb + 12.0) << rate << " Hz";

    // Once the sweep stops, the voice is back at its ordinary level within a tenth of a second.
    auto stopped = makeSweptEngine(880);
    stopped->noteOnPoly(48, 127);
    renderLevel(*stopped, 44100);
    stopped->setParameter(param::LFODEST_2, 0);
    renderLevel(*stopped, 4410);
    float settled = 0;
    renderLevel(*stopped, 4410, &settled);
    EXPECT_LT(settled, 100.0f);

    // The note released during the sweep and the settings put back, the next ordinary note on
    // the voice sounds as the same note does on a fresh engine.
    const auto ordinaryNote = [](SynthEngine& engine) {
        engine.setParameter(param::LFODEST_2, 0);
        engine.setParameter(param::FILTER_3, 0);
        engine.noteOnPoly(60, 100);
        return renderLevel(engine, 4410).peak;
    };
    auto swept = makeSweptEngine(880);
    swept->noteOnPoly(48, 127);
    renderLevel(*swept, 44100);
    swept->noteOnPoly(48, 0);
    renderLevel(*swept, 4410);
    ASSERT_FALSE(anyVoiceSounding(*swept));
    auto fresh = makeSweptEngine(880);
    const float usual = ordinaryNote(*fresh);
    EXPECT_NEAR(ordinaryNote(*swept), usual, usual * 0.1f);
}

// A cutoff that glides down and jumps back up in every cycle: the history of the resonance
// gains energy on the way down (about the ratio of the cutoffs) and keeps most of it on the
// jump. Where the cycles come faster than the resonance dies away, the stage grew from cycle
// to cycle until it ran away: a ramp-down LFO into a full-resonance high-pass, a looping
// filter envelope with a negative amount. Once the stage is seen to be pumped (far above any
// ordinary level, well below the stage limit) it stays near the level of the same patch with
// slower cycles, and the slower patch sounds as it always has.
TEST(Render, ACutoffPumpedDownAgainAndAgainStaysNearTheLevelOfSlowerCycles)
{
    using Settings = std::vector<std::pair<param::Index, float>>;
    struct Case
    {
        const char* what;
        Settings patch, slow, fast;
    };
    const Settings looping = { { param::LFODEST_2, 0 },  { param::FILTER_1, 300 }, { param::FILTER_3, 80 },
                               { param::FILTER_4, -10 }, { param::ENV2LOOP, 1 },   { param::ENV2_3, 0 } };
    const auto segments = [](float seconds) {
        return Settings { { param::ENV2_1, seconds }, { param::ENV2_2, seconds }, { param::ENV2_4, seconds } };
    };
    const Case cases[] = {
        { "a ramp-down LFO into a full-resonance high-pass",
          { { param::FILTER_TYPE, 0 }, { param::FILTER_3, 0 }, { param::FILTER_1, 12000 }, { param::HP_SWITCH, 1 },
            { param::FILTER_5, 100 }, { param::FILTER_2, 1000 }, { param::LFO_1, 3 } },
          { { param::LFO_3, 5 } }, { { param::LFO_3, 20 } } },
        { "a looping filter envelope with a negative amount", looping, segments(0.1f), segments(0.005f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Level level[2];
        for (const bool fast : { false, true })
        {
            auto engine = makeSweptEngine(20);
            for (const auto& settings : { c.patch, fast ? c.fast : c.slow })
                for (const auto& [index, value] : settings)
                    engine->setParameter(index, value);
            engine->noteOnPoly(48, 127);
            float historyPeak = 0;
            renderLevel(*engine, 2 * 44100, &historyPeak); // the fast patch is seen to be pumped within this
            level[fast] = renderLevel(*engine, 44100, &historyPeak);
            EXPECT_LT(historyPeak, 2 * kestavon::filterNoteStartLimit) << (fast ? "fast" : "slow") << ": no stage clear";
        }
        EXPECT_LT(level[1].rmsDb, level[0].rmsDb + 12.0);
    }
}

// Whatever state a voice's filters were left in, beyond any ordinary level (a stage that ran
// away) or not a number, the next note on the voice starts from a clean filter: it sounds
// exactly as on an engine whose filters never ran.
TEST(Render, ANoteAfterABlownUpFilterStateStartsClean)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float blownUp : { 60000.0f, -30000.0f, nan, inf })
    {
        auto blown = makeRenderEngine();
        auto fresh = makeRenderEngine();
        auto& F = blown->voiceLanes.filters; // voice 0, the voice the next note takes, is lane 0
        for (BiquadLanes* stage : { &F.lowPassState, &F.lowPassStage2, &F.highPassState })
        {
            stage->y1[0] = blownUp;
            stage->y2[0] = -blownUp;
            stage->x1[0] = 0.5f;
        }
        blown->noteOnPoly(60, 100);
        fresh->noteOnPoly(60, 100);
        for (int i = 0; i < 4410; ++i)
        {
            blown->renderSample();
            fresh->renderSample();
            ASSERT_EQ(blown->outputLeft, fresh->outputLeft) << blownUp << ", sample " << i;
        }
    }
}

TEST(Render, TheDelayTailOutlivesTheVoices)
{
    auto engine = makeRenderEngine();
    engine->setParameter(param::DELAY_1, 0.2f);
    engine->setParameter(param::DELAY_2, 50);
    engine->setParameter(param::DELAY_3, 50);
    engine->noteOnPoly(60, 100);
    for (int i = 0; i < 2000; ++i)
        engine->renderSample();
    engine->noteOnPoly(60, 0);
    for (int i = 0; i < 2000; ++i)
        engine->renderSample();
    ASSERT_FALSE(anyVoiceSounding(*engine));

    float tail = 0;
    for (int i = 0; i < 8820; ++i)
    {
        engine->renderSample();
        tail = std::max(tail, std::abs(engine->outputLeft));
    }
    EXPECT_GT(tail, 0.01f);
}

// While notes hold and nothing moves, a sample reuses the inputs its voices were given last and
// skips the smoothing, and within a block it takes the voices of the sample before that still
// sound. Whatever a sample is built from changes, alone, between blocks, with everything else
// settled: the sound follows it exactly as from an engine that works everything out afresh
// every sample, in blocks of one, with the reuse switched off.
TEST(Render, HeldNotesFollowEachChangeOfWhatTheirSamplesAreBuiltFrom)
{
    using Step = void (*)(SynthEngine&);
    const Step twoKeys = [](SynthEngine& e) {
        e.noteOn(48, 100);
        e.noteOn(55, 100);
    };
    struct Case
    {
        const char* what;
        Step start, change;
    };
    const Case cases[] = {
        { "the mod wheel", twoKeys, [](SynthEngine& e) { e.modWheel = 40; } },
        { "channel pressure", twoKeys, [](SynthEngine& e) { e.channelPressure = 30; } },
        { "the pitch wheel", twoKeys, [](SynthEngine& e) { e.pitchBend = 0.02f; } },
        { "the tempo", twoKeys, [](SynthEngine& e) { e.beatsPerSecond = 2.5f; } },
        { "a softer third key", twoKeys, [](SynthEngine& e) { e.noteOn(67, 30); } },
        { "a knob", twoKeys, [](SynthEngine& e) { e.setParameter(param::FILTER_1, 900); } },
        { "the sample rate", twoKeys, [](SynthEngine& e) { e.setSampleRate(48000); } },
        { "a key released, its voice ending within a block", twoKeys, [](SynthEngine& e) { e.noteOff(55); } },
        { "a second key to glide to",
          [](SynthEngine& e) {
              e.setParameter(param::MODE, 1);
              e.applyPendingRequests();
              e.noteOn(48, 100);
          },
          [](SynthEngine& e) { e.noteOn(60, 100); } },
        { "a first key to glide from, mono at last",
          [](SynthEngine& e) {
              e.noteOn(48, 100);
              e.noteOn(55, 100);
              for (int i = 0; i < 2000; ++i)
                  e.renderSample();
              e.setParameter(param::MODE, 1);
              e.applyPendingRequests();
          },
          [](SynthEngine& e) { e.noteOn(60, 100); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SynthEngine> engines[2] = { makeRenderEngine(), makeRenderEngine() };
        for (auto& e : engines)
        {
            // The LFO (tempo-locked) on pitch and both filters; velocity and pressure on both
            // filters, each cutoff well inside its range; glide for the mono cases.
            const std::pair<param::Index, float> modulation[] = {
                { param::LFO_1, 6 },      { param::LFO_BPM, 1 },    { param::LFO_3b, 9 },     { param::MOD_AMOUNT, 30 },
                { param::LFODEST_1, 30 }, { param::LFODEST_2, 40 }, { param::VELOCITY_1, 3 }, { param::VELOCITY_2, 10 },
                { param::AFTERTOUCH_1, 3 }, { param::AFTERTOUCH_2, 100 }, { param::HP_SWITCH, 1 }, { param::TRACKING, 1 },
                { param::FILTER_1, 1500 }, { param::FILTER_2, 200 }, { param::OUTPUT_1, 20 },
            };
            for (const auto& [index, value] : modulation)
                e->setParameter(index, value);
            e->applyPendingRequests();
            e->renderSample();
            c.start(*e);
        }
        SynthEngine& reusing = *engines[0];
        SynthEngine& afresh = *engines[1];
        afresh.reuseSampleInputs = false;
        constexpr int block = 100;
        float left[block], right[block];
        for (int b = 0; b < 120; ++b)
        {
            if (b == 60)
                for (auto& e : engines)
                    c.change(*e);
            reusing.renderBlock(left, right, block);
            for (int i = 0; i < block; ++i)
            {
                float l, r;
                afresh.renderBlock(&l, &r, 1);
                ASSERT_EQ(left[i], l) << "sample " << b * block + i;
                ASSERT_EQ(right[i], r) << "sample " << b * block + i;
            }
        }
    }
}
