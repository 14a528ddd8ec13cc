// The oscillator and filter lane loops against the plain one-voice reference (VoiceReference.h):
// every sounding voice's samples, phases and filter state, bit for bit, with different notes,
// phases, drift, LFO and filter states per voice, over a range of patches. The voices sound in
// sets of 1 to 16, from voice 0 up and spread over the voices, which fill, split and overrun
// the loops' widths (1, 4, 8 and 16 lanes); in sets that change from sample to sample, as
// voices start and end; and each both in the voices' own lanes and placed in the first lanes,
// as the engine renders them, where their state stays until the set changes.

#include "SynthEngine.h"
#include "VoiceReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

using namespace kestavon;
namespace ref = kestavon::reference;

namespace
{
struct LanePatch
{
    const char* what;
    float sampleRate;
    std::vector<std::pair<param::Index, float>> values;
    float shape[3], unison[3], phase[3];
    float pitchBend = 0;
    bool glide = false; // the voices glide toward their base notes, as a mono voice would
    float mix[3] = { 7, 5, 9 }; // the working mix levels
};

std::ostream& operator<<(std::ostream& out, const LanePatch& patch)
{
    return out << patch.what;
}

// Which voices sound: one set for all 48 samples, or sets that take turns, each for an equal
// share of them. Each count both from voice 0 up and spread over the voices.
using VoiceSchedule = std::vector<std::vector<int>>;
const std::vector<VoiceSchedule> voiceSchedules = {
    { { 0 } },
    { { 13 } },
    { { 4 } },
    { { 0, 1 } },
    { { 2, 9 } },
    { { 1, 6, 14 } },
    { { 0, 1, 2, 3 } },
    { { 0, 3, 7, 10, 13 } },
    { { 0, 1, 2, 3, 4, 5, 6 } },
    { { 1, 3, 5, 8, 10, 12, 15 } },
    { { 0, 1, 2, 3, 4, 5, 6, 7 } },
    { { 8, 9, 10, 11, 12, 13, 14, 15 } },
    { { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
    { { 0, 2, 4, 6, 8, 10, 12, 14, 15 } },
    { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
    // Voices starting and ending, the widths changing with them.
    { { 0, 5 }, { 5 }, { 2, 5, 11, 15 }, { 0, 11 } },
    { { 7 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 3, 12 }, { 12 }, { 1, 2, 3, 12, 13, 14 }, { 0 } },
};

// Where the voices render: each in its own lane, or placed in the first lanes.
enum class Lanes
{
    own,
    first,
};

::testing::AssertionResult sameBits(float expected, float actual)
{
    uint32_t a, b;
    std::memcpy(&a, &expected, sizeof a);
    std::memcpy(&b, &actual, sizeof b);
    if (a == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", lanes give " << actual;
}

// An oscillator's sample: the same bits, or, for an oscillator mixed at 0, a zero of either sign
// (the lanes skip its reads when every sounding voice has it at 0).
::testing::AssertionResult sameSample(float expected, float actual)
{
    if (expected == 0.0f && actual == 0.0f)
        return ::testing::AssertionSuccess();
    return sameBits(expected, actual);
}

// The phases of oscillator n of the voice in lane v.
float& phaseOf(OscillatorLanes& L, int v, int which)
{
    float* const arrays[6] = { L.phase, L.pulsePhase, L.phaseA, L.pulsePhaseA, L.phaseB, L.pulsePhaseB };
    return arrays[which][v];
}

ref::OscillatorPhases phasesOf(OscillatorLanes& L, int v)
{
    return { phaseOf(L, v, 0), phaseOf(L, v, 1), phaseOf(L, v, 2), phaseOf(L, v, 3), phaseOf(L, v, 4), phaseOf(L, v, 5) };
}

ref::StageState stateOf(const StageLanes& h, int lane)
{
    return { h.band[lane], h.low[lane] };
}

void setState(StageLanes& h, int lane, const ref::StageState& value)
{
    h.band[lane] = value.band;
    h.low[lane] = value.low;
}

bool sameState(const ref::StageState& expected, const ref::StageState& actual)
{
    return sameBits(expected.band, actual.band) && sameBits(expected.low, actual.low);
}

struct ReferenceVoice
{
    ref::OscillatorPhases phases[3];
    float out[3];
    ref::StageState lowPass, lowPassStage2, highPass;
};

class LaneReference : public ::testing::TestWithParam<LanePatch>
{
protected:
    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
    std::mt19937 random { 16 };

    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void setUp(const LanePatch& patch)
    {
        engine->setSampleRate(patch.sampleRate);
        engine->seedRandom(3);
        for (const auto& [index, value] : patch.values)
            engine->setParameter(index, value);
        engine->applyPendingRequests();
        for (int n = 0; n < 3; ++n)
            engine->smoothedOsc[n] = { patch.shape[n], patch.unison[n], patch.phase[n] };
        engine->smoothedLfoDestShape = engine->stored(param::LFODEST_3);
        engine->smoothedPitchBend = patch.pitchBend;
        engine->smoothedChannelPressure = 60;
        engine->smoothedLowPassCutoff = engine->stored(param::FILTER_1);
        engine->smoothedHighPassCutoff = engine->stored(param::FILTER_2);
        engine->lastVelocity = 90;
        engine->modWheel = 40;
        for (int n = 0; n < 3; ++n)
            engine->workingMix[n] = patch.mix[n];
        engine->activeVoiceLimit = patch.glide ? 1 : SynthEngine::numVoices;
        engine->glideNoteCount = 2;
    }

    // Every voice, sounding or not, gets a state of its own.
    void scramble(SynthVoice& v)
    {
        VoiceLanes& lanes = engine->voiceLanes;
        const int lane = v.lane();
        const int note = between(0, 7) == 0 ? (between(0, 1) == 0 ? 0 : 126) : between(12, 115);
        for (int n = 0; n < 3; ++n)
        {
            v.oscillators[n].noteIndex = note;
            v.oscillators[n].frequency = engine->noteFrequencies[note] * uniform(0.97f, 1.03f);
            for (int which = 0; which < 6; ++which)
                phaseOf(lanes.oscillators[n], lane, which) = uniform(0.0f, 4095.9f);
            lanes.oscillators[n].out[lane] = uniform(-1.0f, 1.0f);
        }
        const int baseNote = std::clamp(note + between(-3, 3), 0, 120);
        for (auto& o : v.oscillators)
        {
            o.baseNote = baseNote;
            for (auto* g : { &o.driftMain, &o.driftA, &o.driftB })
                *g = { uniform(0.0f, 10.0f), uniform(-0.3f, 0.3f), between(0, 1) };
        }
        v.lfo.output = uniform(-1.0f, 1.0f);
        v.filterEnvelope.value = uniform(0.0f, 1.0f);
        // Each stage holds a state of its own, now and then near the bound where it is cleared.
        auto& F = lanes.filters;
        for (StageLanes* h : { &F.lowPassState, &F.lowPassStage2, &F.highPassState })
        {
            const float scale = between(0, 3) == 0 ? filterStageLimit : 2.0f;
            setState(*h, lane, { uniform(-1.0f, 1.0f) * scale, uniform(-1.0f, 1.0f) * scale });
        }
    }

    // The lane state of voice v, wherever it lies now, as the reference keeps it.
    ReferenceVoice laneStateOf(int v)
    {
        VoiceLanes& lanes = engine->voiceLanes;
        const int lane = lanes.laneOf[v];
        ReferenceVoice r;
        for (int n = 0; n < 3; ++n)
        {
            r.phases[n] = phasesOf(lanes.oscillators[n], lane);
            r.out[n] = lanes.oscillators[n].out[lane];
        }
        r.lowPass = stateOf(lanes.filters.lowPassState, lane);
        r.lowPassStage2 = stateOf(lanes.filters.lowPassStage2, lane);
        r.highPass = stateOf(lanes.filters.highPassState, lane);
        return r;
    }

    // A filter input, now and then far beyond what a stage holds.
    float filterInput() { return between(0, 15) == 0 ? uniform(-2e5f, 2e5f) : uniform(-3.0f, 3.0f); }

    void run(const LanePatch& patch, const VoiceSchedule& schedule, Lanes where, int samples);
};

void LaneReference::run(const LanePatch& patch, const VoiceSchedule& schedule, Lanes where, int samples)
{
    setUp(patch);
    for (auto& v : engine->voices)
        scramble(v);
    std::vector<ReferenceVoice> expected;
    for (int v = 0; v < SynthEngine::numVoices; ++v)
        expected.push_back(laneStateOf(v));
    std::vector<bool> sounded(SynthEngine::numVoices, false);

    VoiceLanes& lanes = engine->voiceLanes;
    auto& F = lanes.filters;

    for (int sample = 0; sample < samples; ++sample)
    {
        const std::vector<int>& sounding = schedule[static_cast<size_t>(sample) * schedule.size() / static_cast<size_t>(samples)];
        lanes.sounding.clear();
        for (const int v : sounding)
            lanes.sounding.add(v);
        // The lanes the loops run for, and the lane each voice renders in.
        SoundingVoices& inLanes = where == Lanes::first ? lanes.firstLanes : lanes.sounding;
        if (where == Lanes::first)
        {
            inLanes.setFirstLanes(static_cast<int>(sounding.size()));
            placeInFirstLanes(lanes, lanes.sounding);
        }
        int laneOf[SynthEngine::numVoices] = {};
        for (const int voice : sounding)
        {
            laneOf[voice] = lanes.laneOf[voice];
            sounded[static_cast<size_t>(voice)] = true;
        }

        engine->refreshSnapshot();
        engine->prepareSampleInputs();
        const SampleInputs& in = engine->sampleInputs;

        // The voice steps, in voice order, and what the voices were before them.
        float distanceBeforeGlide[SynthEngine::numVoices][3] = {};
        float lowPassIn[SynthEngine::numVoices] = {}, highPassIn[SynthEngine::numVoices] = {};
        for (const int voice : sounding)
        {
            SynthVoice& v = engine->voices[voice];
            const int lane = laneOf[voice];
            for (int n = 0; n < 3; ++n)
                distanceBeforeGlide[voice][n] =
                    ref::noteHz(engine->noteFrequencies, v.oscillators[n].noteIndex + 1) - v.oscillators[n].frequency;
            prepareOscillators(v, lane, in.oscillators, lanes.oscillators);
            prepareFilters(v, lane, F);
            // The working LFO rate as each voice's LFO step left it: stopped for some.
            F.lfoRate[lane] = between(0, 3) == 0 ? 0.0f : 4.0f;
            lowPassIn[voice] = filterInput();
            highPassIn[voice] = filterInput();
        }

        renderOscillatorLanes(lanes.oscillators, in.oscillators, engine->waveTable, inLanes);
        for (const int voice : sounding)
            F.signal[laneOf[voice]] = lowPassIn[voice];
        trackingLanes(F, in.filters, inLanes);
        lowPassLanes(F, in.filters, inLanes);
        float lowPassOut[SynthEngine::numVoices] = {};
        std::copy(std::begin(F.signal), std::end(F.signal), lowPassOut);
        if (in.filters.highPassOn)
        {
            for (const int voice : sounding)
                F.signal[laneOf[voice]] = highPassIn[voice];
            highPassLanes(F, in.filters, inLanes);
        }
        // The lane loops' results, what the voices handed them and their state are in the
        // voices' render lanes.
        for (const int voice : sounding)
        {
            SynthVoice& v = engine->voices[voice];
            const int lane = laneOf[voice];
            ReferenceVoice& r = expected[static_cast<size_t>(voice)];
            SCOPED_TRACE(::testing::Message() << "sample " << sample << ", voice " << voice << " in lane " << lane);

            // Oscillators 3, 2, 1, each from what its voice step handed over.
            const ref::SyncSource master { v.oscillators[1].noteIndex, v.oscillators[1].frequency,
                                           lanes.oscillators[0].masterDrift[lane] };
            float fm = 0;
            for (int n = 2; n >= 0; --n)
            {
                OscillatorLanes& L = lanes.oscillators[n];
                const ref::OscillatorStep step { v.oscillators[n].noteIndex, v.oscillators[n].frequency,
                                                 distanceBeforeGlide[voice][n], L.driftMain[lane], L.driftA[lane],
                                                 L.driftB[lane], v.lfo.output, engine->workingMix[n] };
                r.out[n] = ref::renderOscillator(n, step, r.phases[n], in.oscillators, engine->noteFrequencies,
                                                 engine->waveTable, fm, master);
                if (n == 2)
                    fm = r.out[n];
                ASSERT_TRUE(sameSample(r.out[n], L.out[lane])) << "oscillator " << n + 1;
                const ref::OscillatorPhases phases = phasesOf(L, lane);
                const float lanePhases[6] = { phases.phase, phases.pulse, phases.phaseA, phases.pulseA, phases.phaseB, phases.pulseB };
                const float refPhases[6] = { r.phases[n].phase, r.phases[n].pulse, r.phases[n].phaseA,
                                             r.phases[n].pulseA, r.phases[n].phaseB, r.phases[n].pulseB };
                for (int which = 0; which < 6; ++which)
                    ASSERT_TRUE(sameBits(refPhases[which], lanePhases[which])) << "oscillator " << n + 1 << ", phase " << which;
            }

            const ref::FilterStep step { v.filterEnvelope.value, v.lfo.output, F.lfoRate[lane], v.oscillators[0].frequency };
            ASSERT_TRUE(sameBits(ref::lowPass(lowPassIn[voice], in.filters, step, r.lowPass, r.lowPassStage2), lowPassOut[lane]))
                << "low-pass";
            if (in.filters.highPassOn)
                ASSERT_TRUE(sameBits(ref::highPass(highPassIn[voice], in.filters, step, r.highPass), F.signal[lane]))
                    << "high-pass";
            const ReferenceVoice now = laneStateOf(voice);
            for (const auto& [laneState, refState] : { std::pair { now.lowPass, r.lowPass }, { now.lowPassStage2, r.lowPassStage2 },
                                                       { now.highPass, r.highPass } })
                ASSERT_TRUE(sameState(refState, laneState));
        }
    }

    // The voices that never sounded kept their state, wherever it was moved; those that did hold
    // what the reference left (their outputs checked above, sample by sample).
    for (int voice = 0; voice < SynthEngine::numVoices; ++voice)
    {
        ReferenceVoice now = laneStateOf(voice);
        ReferenceVoice want = expected[static_cast<size_t>(voice)];
        if (sounded[static_cast<size_t>(voice)])
            for (int n = 0; n < 3; ++n)
                now.out[n] = want.out[n] = 0;
        ASSERT_EQ(std::memcmp(&now, &want, sizeof now), 0) << "voice " << voice;
    }
}
} // namespace

TEST_P(LaneReference, LaneLoopsMatchTheOneVoiceReferenceBitForBit)
{
    for (const auto& schedule : voiceSchedules)
        for (const Lanes where : { Lanes::own, Lanes::first })
        {
            SCOPED_TRACE(::testing::Message() << schedule.size() << " voice sets, the first " << schedule.front().size()
                                              << " voices from voice " << schedule.front().front()
                                              << (where == Lanes::first ? ", in the first lanes" : ", in their own lanes"));
            engine = std::make_unique<SynthEngine>();
            run(GetParam(), schedule, where, 48);
            if (HasFatalFailure())
                return;
        }
}

using P = param::Index;

INSTANTIATE_TEST_SUITE_P(
    Patches, LaneReference,
    ::testing::Values(
        LanePatch { "detuned saws", 44100, { { P::OSC2_4, 7 }, { P::OSC3_3, -12 } },
                    { 50, 62, 70 }, { 25, 15, 40 }, { 0, 0, 0 } },
        LanePatch { "the segments' ends and a full unison", 48000, { { P::OSC1_3, 12 }, { P::OSC3_4, -100 } },
                    { 0, 25, 100 }, { 100, 100, 100 }, { 0, 0, 0 } },
        LanePatch { "inner segments at a high rate", 96000, { { P::OSC2_3, -24 }, { P::OUTPUT_3, 10 } },
                    { 12.5f, 37.5f, 87.5f }, { 60, 0, 5 }, { 0, 0, 0 } },
        LanePatch { "LFO on pitch, shape and amplitude, bent up", 44100,
                    { { P::MOD_AMOUNT, 100 }, { P::LFODEST_1, 60 }, { P::LFODEST_3, -80 }, { P::LFODEST_4, 70 },
                      { P::LFO_PITCH, 0 }, { P::LFO_SHAPER, 0 }, { P::LFO_AMP, 0 }, { P::PITCH_BEND, 5 } },
                    { 30, 55, 80 }, { 20, 30, 40 }, { 0, 0, 0 }, 0.7f },
        LanePatch { "LFO on read phase, bent down, phase offsets", 192000,
                    { { P::MOD_AMOUNT, 100 }, { P::LFO_SELECT, 1 }, { P::LFODEST_4, -60 }, { P::LFO_AMP, 6 },
                      { P::LFO_SHAPER, 4 }, { P::LFODEST_3, 50 }, { P::PITCH_BEND, 3 } },
                    { 40, 60, 90 }, { 0, 50, 0 }, { 90, -45, 180 }, -0.4f },
        LanePatch { "hard sync and linear FM", 44100,
                    { { P::SYNC, 1 }, { P::LINEAR_FM, 1 }, { P::OSC1_3, 7 }, { P::OSC2_4, -30 }, { P::MOD_AMOUNT, 50 },
                      { P::LFODEST_1, 40 }, { P::LFO_PITCH, 0 } },
                    { 70, 85, 60 }, { 60, 60, 60 }, { 0, 0, 0 }, 0.3f },
        LanePatch { "sync letting go under deep LFO pitch on oscillator 2", 48000,
                    { { P::SYNC, 1 }, { P::LFO_PITCH, 2 }, { P::LFODEST_1, -100 }, { P::MOD_AMOUNT, 100 },
                      { P::AFTERTOUCH_1, 4 }, { P::AFTERTOUCH_2, 100 }, { P::OSC2_3, -24 }, { P::PITCH_BEND, 5 } },
                    { 45, 50, 55 }, { 30, 0, 0 }, { 0, 0, 0 }, -1.0f },
        LanePatch { "sync with the LFO on oscillator 1's pitch alone", 44100,
                    { { P::SYNC, 1 }, { P::LFO_PITCH, 1 }, { P::LFODEST_1, 100 }, { P::MOD_AMOUNT, 100 }, { P::OSC1_3, 19 } },
                    { 80, 20, 50 }, { 0, 10, 0 }, { 0, 0, 0 } },
        LanePatch { "24 dB low-pass and high-pass with every modulation", 44100,
                    { { P::FILTER_TYPE, 1 }, { P::HP_SWITCH, 1 }, { P::FILTER_1, 900 }, { P::FILTER_2, 300 },
                      { P::FILTER_3, 100 }, { P::FILTER_5, 60 }, { P::FILTER_4, 3 }, { P::FILTER_6, -2 },
                      { P::LFO_FILTER, 0 }, { P::LFODEST_2, 50 }, { P::MOD_AMOUNT, 100 }, { P::VELOCITY_1, 3 },
                      { P::VELOCITY_2, 40 }, { P::AFTERTOUCH_1, 3 }, { P::AFTERTOUCH_2, 80 }, { P::TRACKING, 0 } },
                    { 50, 50, 50 }, { 0, 0, 0 }, { 0, 0, 0 } },
        LanePatch { "half tracking, 12 dB, the LFO on the high-pass alone", 96000,
                    { { P::FILTER_TYPE, 0 }, { P::HP_SWITCH, 1 }, { P::FILTER_1, 12000 }, { P::FILTER_2, 20 },
                      { P::FILTER_3, 30 }, { P::FILTER_5, 100 }, { P::LFO_FILTER, 2 }, { P::LFODEST_2, -100 },
                      { P::MOD_AMOUNT, 80 }, { P::VELOCITY_1, 1 }, { P::VELOCITY_2, 100 }, { P::TRACKING, 1 } },
                    { 50, 50, 50 }, { 10, 0, 0 }, { 0, 0, 0 } },
        LanePatch { "gliding, fixed tracking, the high-pass off", 44100,
                    { { P::OUTPUT_1, 3 }, { P::TRACKING, 2 }, { P::FILTER_1, 20 }, { P::FILTER_4, 4 } },
                    { 60, 60, 60 }, { 50, 50, 50 }, { 0, 0, 0 }, 0.0f, true },
        LanePatch { "oscillators 2 and 3 mixed at 0, one of them in sync and FM", 48000,
                    { { P::SYNC, 1 }, { P::LINEAR_FM, 1 }, { P::RING_MOD, 30 }, { P::MOD_AMOUNT, 60 },
                      { P::LFODEST_1, 30 }, { P::LFO_PITCH, 0 } },
                    { 50, 70, 30 }, { 40, 20, 0 }, { 0, 0, 0 }, 0.2f, false, { 7, 0, 0 } }));
