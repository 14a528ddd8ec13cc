#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using kestavon::SynthEngine;
using kestavon::SynthVoice;
namespace param = kestavon::param;

namespace
{
constexpr double twoPi = 6.283185307179586;

double equalTempered(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Frequency of a signal from its rising zero crossings, interpolated between samples.
double measureFrequency(const std::vector<float>& signal, double sampleRate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            const double t = (i - 1) + signal[i - 1] / double(signal[i - 1] - signal[i]);
            if (crossings++ == 0)
                first = t;
            last = t;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// One voice of a full engine, its three oscillators rendered in the order the voice uses.
// Mix levels 10 leave each oscillator's sample unscaled. The smoothed and working values
// that sample rendering keeps are set here directly.
struct OscillatorFixture : ::testing::Test
{
    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
    SynthVoice& voice = engine->voices[0];
    float out1 = 0, out2 = 0, out3 = 0;

    OscillatorFixture()
    {
        engine->workingMix[0] = engine->workingMix[1] = engine->workingMix[2] = 10.0f;
        for (auto& s : engine->smoothedOsc)
            s = { 0.0f, 0.0f, 0.0f };
    }

    void setSampleRate(float rate) { engine->setSampleRate(rate); }

    void set(int index, float value) { engine->setParameter(index, value); }

    // Oscillator n's phases and last sample live in the engine's lanes: voice 0's in lane 0.
    kestavon::OscillatorLanes& osc(int n) { return engine->voiceLanes.oscillators[n]; }

    void start(int note)
    {
        startOscillators(voice, note, true);
        voice.amp.state = kestavon::Attack;
    }

    void renderAll()
    {
        out3 = renderOscillator3(voice);
        out2 = renderOscillator2(voice);
        out1 = renderOscillator1(voice);
    }

    // Oscillator 1 alone for a number of samples.
    std::vector<float> oscillator1Samples(int samples)
    {
        std::vector<float> out(samples);
        for (auto& s : out)
            s = renderOscillator1(voice);
        return out;
    }
};
} // namespace

// ---- pitch ----

struct PitchCase
{
    const char* what;
    float sampleRate;
    int note;
    float coarse, fine, bend, bendRange;
    double expectedHz;
};

class OscillatorPitch : public OscillatorFixture, public ::testing::WithParamInterface<PitchCase>
{
};

TEST_P(OscillatorPitch, PlaysTheTunedFrequency)
{
    const auto c = GetParam();
    setSampleRate(c.sampleRate);
    set(param::OSC1_3, c.coarse);
    set(param::OSC1_4, c.fine);
    set(param::PITCH_BEND, c.bendRange);
    engine->smoothedPitchBend = c.bend;
    start(c.note);
    const auto out = oscillator1Samples(static_cast<int>(c.sampleRate));
    EXPECT_NEAR(measureFrequency(out, c.sampleRate), c.expectedHz, c.expectedHz * 2e-4) << c.what;
}

// The fine tune is a share of the width of the semitone above; the bend reaches the note
// the bend range away, read from the note table.
INSTANTIATE_TEST_SUITE_P(
    Cases, OscillatorPitch,
    ::testing::Values(
        PitchCase { "A4 at 44.1 kHz", 44100, 69, 0, 0, 0, 1, 440.0 },
        PitchCase { "A4 at 48 kHz", 48000, 69, 0, 0, 0, 1, 440.0 },
        PitchCase { "coarse +12", 48000, 69, 12, 0, 0, 1, 880.0 },
        PitchCase { "coarse -24", 44100, 69, -24, 0, 0, 1, 110.0 },
        PitchCase { "fine +50", 44100, 69, 0, 50, 0, 1, 440.0 + 0.5 * (equalTempered(70) - 440.0) },
        PitchCase { "fine -50", 48000, 69, 0, -50, 0, 1, 440.0 - 0.5 * (equalTempered(70) - 440.0) },
        PitchCase { "bend up, 2 semitones", 44100, 69, 0, 0, 1, 1, equalTempered(71) },
        PitchCase { "bend down, 2 semitones", 44100, 69, 0, 0, -1, 1, equalTempered(67) },
        PitchCase { "bend up, 24 semitones", 48000, 69, 0, 0, 1, 5, equalTempered(93) },
        PitchCase { "bend down, 24 semitones", 48000, 69, 0, 0, -1, 5, equalTempered(45) },
        PitchCase { "bend up from note 120 stops at 126", 44100, 120, 0, 0, 1, 5, equalTempered(126) }));

// ---- shape ----

TEST_F(OscillatorFixture, ShapeZeroIsTheScaledCosine)
{
    start(57);
    for (int i = 0; i < 2000; ++i)
    {
        const double phase = osc(0).phase[0];
        const float out = renderOscillator1(voice);
        ASSERT_NEAR(out, 1.6634127 * std::cos(twoPi * phase / 4096.0), 1e-4) << "sample " << i;
    }
}

struct PulseCase
{
    float shape;
    double lowFraction; // share of the cycle at the lower level: pulse offset / 4096
    double mean;        // the level offset; the saws themselves have no DC
};

class OscillatorPulse : public OscillatorFixture, public ::testing::WithParamInterface<PulseCase>
{
};

// Note 33 (55 Hz) at 44.1 kHz: 55 whole cycles in a second, with steep band-limited edges.
TEST_P(OscillatorPulse, PulseWidthAndLevelFollowTheShape)
{
    const auto c = GetParam();
    engine->smoothedOsc[0].shape = c.shape;
    start(33);
    oscillator1Samples(100); // let the pulse read position settle
    const auto out = oscillator1Samples(44100);

    float lowest = out[0], highest = out[0];
    double sum = 0;
    for (float s : out)
    {
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
        sum += s;
    }
    const float middle = 0.5f * (lowest + highest);
    int low = 0;
    for (float s : out)
        low += s < middle;

    EXPECT_NEAR(double(low) / out.size(), c.lowFraction, 0.004);
    EXPECT_NEAR(sum / out.size(), c.mean, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Shapes, OscillatorPulse,
                         ::testing::Values(PulseCase { 75.0f, 0.5, 0.0 },
                                           PulseCase { 87.5f, (0.5 * 1740.8 + 307.2) / 4096.0, 0.425 },
                                           PulseCase { 100.0f, 307.2 / 4096.0, 0.85 }));

// At m = 1, 2, 3 and 4 the neighbouring segment formulas meet: two voices with shapes a hair
// either side of a boundary play the same samples, unison pair included.
TEST_F(OscillatorFixture, ShapeIsContinuousAcrossSegmentBoundaries)
{
    SynthVoice& other = engine->voices[1];
    engine->smoothedOsc[0].unison = 60.0f;
    for (const float boundary : { 25.0f, 50.0f, 75.0f, 100.0f })
    {
        start(69);
        startOscillators(other, 69, true);
        osc(0).phaseA[0] = osc(0).phaseA[1] = 0;
        osc(0).phaseB[0] = osc(0).phaseB[1] = 0;
        const float below = boundary - 1e-4f;
        const float above = boundary == 100.0f ? boundary : boundary + 1e-4f;
        float largest = 0;
        for (int i = 0; i < 3000; ++i)
        {
            engine->smoothedOsc[0].shape = below;
            const float a = renderOscillator1(voice);
            engine->smoothedOsc[0].shape = above;
            const float b = renderOscillator1(other);
            largest = std::max(largest, std::abs(a - b));
        }
        EXPECT_LT(largest, 2e-3f) << "shape " << boundary;
    }
}

// ---- LFO destinations ----

// With the LFO at +1, full depth and LFODEST_4 at 100, amplitude modulation cancels exactly
// the oscillators the selector includes.
TEST_F(OscillatorFixture, AmplitudeSelectorPicksItsOscillators)
{
    const bool includes[7][3] = { { 1, 1, 1 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 0 }, { 0, 1, 1 }, { 1, 0, 1 } };
    engine->effectiveModAmount = 100.0f;
    set(param::LFODEST_4, 100.0f);
    voice.lfo.output = 1.0f;
    for (int selector = 0; selector < 7; ++selector)
    {
        set(param::LFO_AMP, static_cast<float>(selector));
        start(60);
        float peak[3] = {};
        for (int i = 0; i < 500; ++i)
        {
            renderAll();
            peak[0] = std::max(peak[0], std::abs(out1));
            peak[1] = std::max(peak[1], std::abs(out2));
            peak[2] = std::max(peak[2], std::abs(out3));
        }
        for (int osc = 0; osc < 3; ++osc)
        {
            if (includes[selector][osc])
                EXPECT_EQ(peak[osc], 0.0f) << "selector " << selector << ", oscillator " << osc + 1;
            else
                EXPECT_GT(peak[osc], 1.0f) << "selector " << selector << ", oscillator " << osc + 1;
        }
    }
}

// ---- glide ----

struct GlideCase
{
    float glide;
    int from, to;
    int samplesPerSemitone; // glide x 48000 / 960
};

class OscillatorGlide : public OscillatorFixture, public ::testing::WithParamInterface<GlideCase>
{
};

TEST_P(OscillatorGlide, StepsOneSemitonePerGlideTime)
{
    const auto c = GetParam();
    setSampleRate(48000.0f);
    set(param::OUTPUT_1, c.glide);
    engine->activeVoiceLimit = 1;
    engine->glideNoteCount = 2;
    start(c.from);
    setOscillatorBaseNotes(voice, c.to);

    const int step = c.to > c.from ? 1 : -1;
    const int semitones = std::abs(c.to - c.from);
    for (int s = 0; s < semitones; ++s)
    {
        const int note = c.from + s * step;
        const float startHz = voice.oscillators[0].frequency;
        for (int i = 1; i < c.samplesPerSemitone; ++i)
        {
            renderOscillator1(voice);
            ASSERT_EQ(voice.oscillators[0].noteIndex, note) << "sample " << i << " of semitone " << s;
            if (i == c.samplesPerSemitone / 2)
                EXPECT_NEAR(voice.oscillators[0].frequency, 0.5 * (startHz + engine->noteFrequencies[note + step]), 0.02);
        }
        renderOscillator1(voice);
        ASSERT_EQ(voice.oscillators[0].noteIndex, note + step);
    }
    EXPECT_EQ(voice.oscillators[0].frequency, engine->noteFrequencies[c.to]);
    renderOscillator1(voice);
    EXPECT_EQ(voice.oscillators[0].noteIndex, c.to);
    EXPECT_EQ(voice.oscillators[0].frequency, engine->noteFrequencies[c.to]);
}

INSTANTIATE_TEST_SUITE_P(Times, OscillatorGlide,
                         ::testing::Values(GlideCase { 10.0f, 60, 62, 500 }, GlideCase { 1.0f, 64, 61, 50 },
                                           GlideCase { 96.0f, 40, 41, 4800 }));

struct GlideGateCase
{
    const char* what;
    int glideMode, stackTop, returning, voiceLimit, noteCount, ampState;
    enum { glides, jumps, holds } expected;
};

class OscillatorGlideGate : public OscillatorFixture, public ::testing::WithParamInterface<GlideGateCase>
{
};

TEST_P(OscillatorGlideGate, GlidesOnlyWhenTheModeAllows)
{
    const auto c = GetParam();
    set(param::OUTPUT_1, 10.0f);
    set(param::GLIDE_MODE, static_cast<float>(c.glideMode));
    start(60);
    engine->monoNoteStackTop = c.stackTop;
    engine->returningToHeldNote = c.returning;
    engine->activeVoiceLimit = c.voiceLimit;
    engine->glideNoteCount = c.noteCount;
    voice.amp.state = c.ampState;
    setOscillatorBaseNotes(voice, 67);
    renderOscillator1(voice);

    switch (c.expected)
    {
        case GlideGateCase::glides:
            EXPECT_EQ(voice.oscillators[0].noteIndex, 60) << c.what;
            EXPECT_GT(voice.oscillators[0].frequency, engine->noteFrequencies[60]) << c.what;
            EXPECT_LT(voice.oscillators[0].frequency, engine->noteFrequencies[61]) << c.what;
            break;
        case GlideGateCase::jumps:
            EXPECT_EQ(voice.oscillators[0].noteIndex, 67) << c.what;
            EXPECT_EQ(voice.oscillators[0].frequency, engine->noteFrequencies[67]) << c.what;
            break;
        case GlideGateCase::holds:
            EXPECT_EQ(voice.oscillators[0].noteIndex, 60) << c.what;
            EXPECT_EQ(voice.oscillators[0].frequency, engine->noteFrequencies[60]) << c.what;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gates, OscillatorGlideGate,
    ::testing::Values(
        GlideGateCase { "always mode", 0, 0, 0, 1, 2, kestavon::Attack, GlideGateCase::glides },
        GlideGateCase { "legato mode, one key", 1, 0, 0, 1, 2, kestavon::Attack, GlideGateCase::jumps },
        GlideGateCase { "legato mode, back to the held key", 1, 0, 1, 1, 2, kestavon::Attack, GlideGateCase::glides },
        GlideGateCase { "legato mode, two keys", 1, 1, 0, 1, 2, kestavon::Attack, GlideGateCase::glides },
        GlideGateCase { "first note", 0, 0, 0, 1, 1, kestavon::Attack, GlideGateCase::jumps },
        GlideGateCase { "poly", 0, 0, 0, 16, 2, kestavon::Attack, GlideGateCase::jumps },
        GlideGateCase { "mono steal fade", 0, 0, 0, 1, 1, kestavon::StealFade, GlideGateCase::holds }));

TEST_F(OscillatorFixture, GlideEndClearsTheReturnMark)
{
    set(param::OUTPUT_1, 1.0f);
    set(param::GLIDE_MODE, 1.0f);
    engine->activeVoiceLimit = 1;
    engine->glideNoteCount = 2;
    engine->monoNoteStackTop = 0;
    engine->returningToHeldNote = 1;
    start(60);
    setOscillatorBaseNotes(voice, 61);
    int samples = 0;
    while (engine->returningToHeldNote == 1 && samples < 10000)
    {
        renderOscillator1(voice);
        ++samples;
    }
    EXPECT_EQ(samples, 46); // 1 x 44100 / 960 = 45.9 samples, counted in whole samples
    EXPECT_EQ(voice.oscillators[0].noteIndex, 61);
}

// ---- vintage drift ----

TEST_F(OscillatorFixture, VintageDriftWandersWithinATenthOfASemitone)
{
    set(param::OUTPUT_3, 10.0f);
    start(69);
    const float bound = (engine->noteFrequencies[70] - engine->noteFrequencies[69]) * 0.1f;
    // The first turn comes after 2.6 s at rate 1; the slowest drawn rate (0.1) then needs 52 s.
    float lowest = 0, highest = 0;
    for (int i = 0; i < 44100 * 120 && (lowest > -bound || highest < bound); ++i)
    {
        const float drift = driftOsc1C(voice);
        lowest = std::min(lowest, drift);
        highest = std::max(highest, drift);
    }
    EXPECT_FLOAT_EQ(lowest, -bound);
    EXPECT_FLOAT_EQ(highest, bound);
    // The unison generators start with rate 0 and only move after their first turn.
    EXPECT_EQ(driftOsc1A(voice), 0.0f);
    EXPECT_EQ(driftOsc1B(voice), 0.0f);
}

// ---- hard sync and linear FM ----

// A4 tuned to 441 Hz gives oscillator 2 a period of exactly 100 samples at 44.1 kHz; synced,
// oscillator 1 (a fourth higher) repeats with that period.
TEST_F(OscillatorFixture, HardSyncRepeatsAtOscillator2sPeriod)
{
    set(param::GLOBAL_TUNE, 11.0f);
    engine->applyPendingRequests();
    set(param::OSC1_3, 5.0f);
    for (const float sync : { 0.0f, 1.0f })
    {
        set(param::SYNC, sync);
        start(69);
        std::vector<float> out(5000);
        for (auto& s : out)
        {
            renderAll();
            s = out1;
        }
        float largest = 0;
        for (size_t i = 1000; i + 100 < out.size(); ++i)
            largest = std::max(largest, std::abs(out[i + 100] - out[i]));
        if (sync > 0)
            EXPECT_LT(largest, 0.01f);
        else
            EXPECT_GT(largest, 1.0f);
    }
}

// Hard sync holds only while oscillator 2 moves forward and the synced cycle stays a positive
// length that a float phase resolves; outside that, oscillator 1 runs exactly as it would
// unsynced. The note table is bent here to reach each bound: oscillator 1 plays note 69,
// oscillator 2 two octaves down on note 45.
TEST_F(OscillatorFixture, HardSyncLetsGoOutsideItsBounds)
{
    struct Case
    {
        const char* what;
        float osc1Hz, osc2Hz;
        bool synced;
    };
    const Case cases[] = {
        { "oscillator 2 at 100 Hz: synced", 440.0f, 100.0f, true },
        { "oscillator 2 nearly stopped", 30.0f, 0.0095f, false },
        { "oscillator 2 running backwards", 440.0f, -100.0f, false },
        { "a synced cycle beyond 2^24 table samples", 440.0f, 0.05f, false },
        { "oscillator 1 running backwards", -440.0f, 100.0f, false },
    };
    set(param::OSC2_3, -24.0f);
    engine->smoothedOsc[0] = { 40.0f, 0.0f, 0.0f };
    for (const auto& c : cases)
    {
        engine->noteFrequencies[69] = c.osc1Hz;
        engine->noteFrequencies[45] = c.osc2Hz;
        std::vector<float> out[2];
        for (const float sync : { 1.0f, 0.0f })
        {
            set(param::SYNC, sync);
            voice = SynthVoice {};
            voice.parentEngine = engine.get();
            for (auto& lanes : engine->voiceLanes.oscillators)
                lanes = {};
            start(69);
            for (int i = 0; i < 4410; ++i)
            {
                renderAll();
                out[sync > 0.0f ? 0 : 1].push_back(out1);
                const float phase = osc(0).phase[0];
                ASSERT_TRUE(phase >= 0.0f && phase < (c.synced ? 16777216.0f : 4096.0f))
                    << c.what << ", sample " << i << ": " << phase;
            }
        }
        float largest = 0;
        for (size_t i = 0; i < out[0].size(); ++i)
            largest = std::max(largest, std::abs(out[0][i] - out[1][i]));
        if (c.synced)
            EXPECT_GT(largest, 0.5f) << c.what;
        else
            EXPECT_EQ(largest, 0.0f) << c.what << ": runs as it would unsynced";
    }
}

TEST_F(OscillatorFixture, LinearFmSilencesOscillator3AndDrivesOscillator1)
{
    set(param::LINEAR_FM, 1.0f);
    engine->workingMix[2] = 4.0f; // the FM depth
    start(60);
    const float tableStep = 4096.0f / engine->sampleRate();
    float peak = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float before = osc(0).phase[0];
        EXPECT_EQ(renderOscillator3(voice), 0.0f);
        const float osc3Output = osc(2).out[0];
        peak = std::max(peak, std::abs(osc3Output));
        renderOscillator1(voice);
        // The increment can be negative here; compare it modulo the cycle.
        float error = osc(0).phase[0] - before - (tableStep * engine->noteFrequencies[60] + osc3Output * 50.0f);
        error -= 4096.0f * std::round(error / 4096.0f);
        ASSERT_NEAR(error, 0.0f, 1e-2) << "sample " << i;
    }
    EXPECT_NEAR(peak, 1.6634127f * 0.4f, 1e-3);
}

// ---- sync and FM under extreme settings ----

struct ExtremeCase
{
    const char* what;
    float sampleRate;
    int note;
    float coarse1, coarse2, fine2;
    float lfoPitchSelector, lfoDepth; // LFODEST_1
    float lfoRate;                    // Hz of a full-scale square LFO; 0 holds it at +1
    float bend, bendRange;
    float sync, fm;
};

class OscillatorExtremes : public OscillatorFixture, public ::testing::WithParamInterface<ExtremeCase>
{
};

// Whatever the LFO, bend and tuning do to the increments, every phase stays inside its
// period and every sample stays finite and bounded; and once the settings come back,
// oscillator 1 plays its pitch again instead of sticking at DC.
TEST_P(OscillatorExtremes, SyncAndFmStayFiniteAndRecover)
{
    const auto c = GetParam();
    setSampleRate(c.sampleRate);
    engine->effectiveModAmount = 100.0f;
    set(param::AFTERTOUCH_1, 4.0f); // pressure adds a second full depth
    set(param::AFTERTOUCH_2, 100.0f);
    engine->smoothedChannelPressure = 100.0f;
    set(param::LFO_PITCH, c.lfoPitchSelector);
    set(param::LFODEST_1, c.lfoDepth);
    set(param::LFO_SHAPER, 0.0f);
    set(param::LFODEST_3, 100.0f);
    engine->smoothedLfoDestShape = 100.0f;
    set(param::OSC1_3, c.coarse1);
    set(param::OSC2_3, c.coarse2);
    set(param::OSC2_4, c.fine2);
    set(param::PITCH_BEND, c.bendRange);
    engine->smoothedPitchBend = c.bend;
    set(param::SYNC, c.sync);
    set(param::LINEAR_FM, c.fm);
    set(param::OUTPUT_3, 10.0f);
    engine->smoothedOsc[0] = { 40.0f, 100.0f, 90.0f };
    engine->smoothedOsc[1] = { 60.0f, 100.0f, 0.0f };
    engine->smoothedOsc[2] = { 100.0f, 100.0f, 0.0f }; // the pulse's DC pushes FM one way
    start(c.note);

    const int samples = static_cast<int>(c.sampleRate * 3);
    const int halfPeriod = c.lfoRate > 0 ? static_cast<int>(c.sampleRate / (2 * c.lfoRate)) : samples;
    const float top = 16777216.0f + 4096.0f;
    float lowest = 1e9f, highest = -1e9f; // oscillator 1 over the last second
    for (int i = 0; i < samples; ++i)
    {
        voice.lfo.output = (i / halfPeriod) % 2 == 0 ? 1.0f : -1.0f;
        renderAll();
        if (i >= samples - static_cast<int>(c.sampleRate))
        {
            lowest = std::min(lowest, out1);
            highest = std::max(highest, out1);
        }
        ASSERT_TRUE(std::isfinite(out1) && std::abs(out1) < 20.0f) << c.what << ", sample " << i << ": " << out1;
        ASSERT_TRUE(std::isfinite(out2) && std::abs(out2) < 20.0f) << c.what << ", sample " << i;
        ASSERT_TRUE(std::isfinite(osc(2).out[0]) && std::abs(osc(2).out[0]) < 20.0f) << c.what << ", sample " << i;
        for (const float phase : { osc(0).phase[0], osc(0).phaseA[0], osc(0).phaseB[0], osc(0).pulsePhase[0] })
            ASSERT_TRUE(phase >= 0.0f && phase < top) << c.what << ", sample " << i << ": " << phase;
        for (const float phase : { osc(1).phase[0], osc(2).phase[0], osc(1).phaseA[0], osc(2).phaseB[0] })
            ASSERT_TRUE(phase >= 0.0f && phase < 4096.0f) << c.what << ", sample " << i << ": " << phase;
    }

    EXPECT_GT(highest - lowest, 0.5f) << c.what << ": oscillator 1 stalled";

    // Back to plain settings: oscillator 1 synced to oscillator 2 on the same note.
    voice.lfo.output = 0.0f;
    engine->smoothedPitchBend = 0.0f;
    set(param::LINEAR_FM, 0.0f);
    set(param::OSC1_3, 0.0f);
    set(param::OSC2_3, 0.0f);
    set(param::OSC2_4, 0.0f);
    engine->smoothedOsc[0] = { 0.0f, 0.0f, 0.0f };
    std::vector<float> out(static_cast<size_t>(c.sampleRate));
    for (auto& s : out)
    {
        renderAll();
        s = out1;
    }
    // Within the vintage drift (a tenth of a semitone) that keeps running.
    EXPECT_NEAR(measureFrequency(out, c.sampleRate), equalTempered(c.note), equalTempered(c.note) * 0.01) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OscillatorExtremes,
    ::testing::Values(
        ExtremeCase { "LFO down on oscillator 2 with a full downward bend", 44100, 69, 0, 0, 0, 2, -100, 0, -1, 5, 1, 0 },
        ExtremeCase { "square LFO on all, fine tune at its end", 44100, 45, 0, 0, -100, 0, 100, 3, -1, 5, 1, 0 },
        ExtremeCase { "LFO on oscillator 1 with FM", 48000, 57, 0, 0, 0, 1, -100, 0, -1, 5, 1, 1 },
        ExtremeCase { "coarse tunes apart, square LFO", 44100, 84, 24, -24, 0, 0, -100, 7, 0, 5, 1, 1 },
        ExtremeCase { "high notes bent up with FM", 96000, 100, 24, 24, 100, 0, 100, 11, 1, 5, 1, 1 },
        ExtremeCase { "low notes at 192 kHz", 192000, 24, -24, -24, -100, 5, -100, 0, -1, 5, 1, 1 },
        ExtremeCase { "FM without sync", 44100, 69, 0, 12, 0, 1, -100, 2, -1, 5, 0, 1 }));
