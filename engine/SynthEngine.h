#pragma once

#include "Delay.h"
#include "EngineParameters.h"
#include "Scope.h"
#include "SynthVoice.h"
#include "WaveTableSets.h"

#include <atomic>
#include <cstdint>

namespace kestavon
{

// The synthesis engine: every piece of synthesis state in one fixed-size object that
// allocates nothing after construction. It is large (it holds a copy of a wave-table set),
// so its owner keeps it on the heap. Its parts: the parameter block (stored, smoothed and
// working values), the note handling (Voices.cpp), the voices and their lanes (SynthVoice.h,
// one header per stage), the sample (Render.cpp), the stereo delay (Delay.h) and the
// oscilloscope capture (Scope.h).
//
// Threads: rendering, the note operations and the block-start writes run on the audio
// thread. setParameter may run on any thread: it stores single values atomically and turns
// its structural side effects (voice reset, note-table rebuild, glide-count reset) into
// requests that the audio thread carries out: the voice reset at the next block start only
// (it would otherwise undo the notes that block has just started), the others before the next
// sample.
class SynthEngine
{
public:
    static constexpr int numVoices = 16;
    static constexpr int monoNoteStackSize = 20;
    // No output sample goes beyond this (+24 dBFS). Ordinary patches stay far below it; full
    // resonance on both filters, or many voices on it, can ring far above it.
    static constexpr float outputLimit = 16.0f;

    struct HeldNote
    {
        int32_t note = 0, velocity = 0;
    };

    SynthEngine();

    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // The rate the engine renders at, with what follows from it: the wave-table set of its rate
    // band (from 44.1 kHz up; below that the set in use stays). A rate that is not a positive
    // number would poison every increment: it is refused, and the rate and the set in use stay.
    // Returns whether the rate was taken. Not while the audio thread renders.
    bool setSampleRate(float rate) noexcept;
    float sampleRate() const noexcept { return currentSampleRate; }

    // Clamps value into the parameter's engine range and stores it; indices outside 0..81
    // and non-finite values are ignored (NaN never reaches the parameter block).
    void setParameter(int index, float value) noexcept;

    // The stored value of a parameter, safe to read from any thread.
    float stored(int index) const noexcept { return storedValues[index].load(std::memory_order_relaxed); }

    // Brings the audio thread's plain copy of the stored values (snapshot) up to date when a
    // value has been set since the last refresh. Audio thread only; renderSample calls it.
    void refreshSnapshot() noexcept
    {
        if (snapshotStale.load(std::memory_order_relaxed))
            copyStoredValues();
    }

    // Carries out every side effect that setParameter requested. Audio thread only, at the
    // start of each block, before its notes; renderSample carries out all but the voice reset.
    void applyPendingRequests() noexcept { applyRequests(~0u); }
    bool hasPendingRequests() const noexcept { return pendingRequests.load(std::memory_order_relaxed) != 0; }

    // Rebuilds noteFrequencies from the stored tuning. Prints nothing: the audio thread may call it.
    void midiTableInit() noexcept;
    int pitchBendRange() const noexcept;

    // Sends every voice into its kill fade, empties the held keys and clears the delay.
    void resetAllVoices() noexcept;
    // resetVoiceLfo on every voice.
    void resetVoiceModulation() noexcept;

    // ---- a block of audio: its notes, then its samples (Voices.cpp), audio thread ----
    // Every note event of a block acts at the block start, before its first sample.

    // What waits for a block start, before the block's notes: the releases of the previous
    // block's short notes, then the structural changes requested since (a voice reset among
    // them), which rendering never carries out, so that they cannot undo the notes a block starts.
    void beginBlock() noexcept;

    // A key pressed (velocity 1 to 127) or released. Keys outside lowestKey .. highestKey start
    // nothing, but their releases count. In the mono and legato modes the held keys stack up,
    // newest on top, and releasing the sounding key returns to the one below it. A key released
    // in the block it was pressed in would end before its first sample: its release waits for
    // the next block start, unless a later key of the block takes its voice over first (in the
    // mono modes every key does; in poly the same key again), which ends it where the events
    // put it.
    void noteOn(int note, int velocity) noexcept;
    void noteOff(int note) noexcept;

    // The block's samples into left and right (which may be the same channel, left written
    // first). Before them, the sounding voices' amplitude coefficients follow the decay,
    // sustain and release settings, so that knob moves reach held notes.
    void renderBlock(float* left, float* right, int samples) noexcept;

    static constexpr int lowestKey = 21, highestKey = 108;

    // Note start, or release when velocity is 0. Poly notes go to the voice already playing the
    // key, a free voice or a stolen one; the mono and legato modes play on voice 0, and notesHeld
    // says whether other keys stay held. noteOn and noteOff call these.
    void noteOnPoly(float note, float velocity) noexcept;
    void noteOnMono(float note, float velocity, int notesHeld) noexcept;

    uint32_t nextRandom() noexcept;
    float whiteNoiseSample() noexcept;
    // A fresh drift speed for the random wanderers, 0.1 to 10.0 in steps of 0.1.
    float nextDriftRate() noexcept;
    // Restarts the generator from a fixed seed, for repeatable renders (tests, offline renders).
    void seedRandom(uint64_t seed) noexcept;

    // ---- one sample (Render.cpp), audio thread ----

    // One stereo sample into outputLeft / outputRight: voices, smoothing, oscilloscope, delay,
    // width, volume and the output guard.
    void renderSample() noexcept;

    // Off, every sample works its voices' inputs out afresh and runs the smoothing, even when
    // nothing they are built from has changed: the reference that the reuse is checked against.
    bool reuseSampleInputs = true;

    // Works out sampleInputs for the voices of this sample from the snapshot, the rate and the
    // smoothed and controller values; afresh only when one of them has changed since it last
    // did, which while notes hold and no knob moves is seldom.
    void prepareSampleInputs() noexcept;

    // Renders the sounding voices of this sample (voiceLanes.sounding) from sampleInputs, adding
    // each to left, right and sum in voice order: the path of a note through every stage.
    void renderVoices(float& left, float& right, float& sum) noexcept;

    // Feeds the oscilloscope (scope) one sample of the voices' sum, with the scales and trigger
    // level of the stored settings. Audio thread.
    void captureScopeSample(float x) noexcept;

    // ---- synthesis state ----
    StereoDelay delay;

    float noteFrequencies[128] = {};

    SynthVoice voices[numVoices];

    // Written on the audio thread; its frames are read on the editor's (Scope.h).
    ScopeCapture scope;

    alignas(64) float waveTable[waveTableSetFloats];

    // The keys held in the mono modes, oldest first; entries above the top are {0, 0}.
    HeldNote monoNoteStack[monoNoteStackSize] = {};
    int32_t monoNoteStackTop = -1;

    float outputLeft = 0, outputRight = 0;
    float voiceSum = 0;

    uint32_t rngState[4] = {};

    // The stored values as the audio thread renders with them, what the voices of the current
    // sample read, and the lanes they render in (SynthVoice.h).
    float snapshot[numEngineParameters] = {};
    SampleInputs sampleInputs;
    VoiceLanes voiceLanes;

    // ---- parameter block: working, smoothed and controller values (audio thread) ----
    float lfoRate = 0;          // working LFO rate in Hz, free or tempo-locked
    // The rate lfoRate follows: the user's LFO_3 (taken over whenever it is set), else the
    // tempo-locked rate, or 0 once the LFO has stopped. Only the audio thread writes it, so
    // the stored LFO_3 keeps a single writer and a user's change is never overwritten.
    float lfoRateSetting = 0;
    float beatsPerSecond = 120; // host tempo / 60, written by the processor at each block

    float smoothedLfoDestShape = 0;

    struct OscillatorSmoothing
    {
        float shape = 0, unison = 0, phase = 0;
    };
    OscillatorSmoothing smoothedOsc[3] = { { 1.0f, 0, 0 }, { 1.0f, 0, 0 }, { 1.0f, 0, 0 } };

    // The working levels the oscillators (MIX_1, MIX_2, MIX_4) and the noise (NOISE,
    // NOISE_FREQ) read; each voice sets them from the stored values after its own step.
    float workingMix[3] = {};
    float workingNoise = 0, workingNoiseFreq = 0;

    float smoothedLowPassCutoff = 0, smoothedHighPassCutoff = 0;

    int32_t glideNoteCount = 0; // note starts counted up to 2: the oscillators glide from the second
    float smoothedVolume = 0;
    float outputGainVolume = 0;
    float outputGain = 0;
    int32_t returningToHeldNote = 0; // 1 after a mono release, until a new key or a glide's end

    float smoothedDelayTime = 0;

    float lastVelocity = 0;
    float smoothedChannelPressure = 0;
    float channelPressure = 0;
    int32_t activeVoiceLimit = numVoices;
    float effectiveModAmount = 0;
    float modWheel = 0;
    float smoothedPitchBend = 0;
    float pitchBend = 0;

private:
    float currentSampleRate = 44100.0f;

    // Every engine value beside the snapshot and the rate that the stages' prepare functions
    // (prepareOscillatorInputs and the others prepareSampleInputs calls) read, and every smoothed
    // value with the volume the gain was made for. A prepare function that comes to read another
    // one must add it here, or its inputs would not follow it.
    struct SampleInputSources
    {
        float modWheel = 0, smoothedChannelPressure = 0, smoothedLfoDestShape = 0, smoothedPitchBend = 0;
        float smoothedLowPassCutoff = 0, smoothedHighPassCutoff = 0, lastVelocity = 0, beatsPerSecond = 0;
        OscillatorSmoothing smoothedOsc[3];
        float smoothedVolume = 0, outputGainVolume = 0, smoothedDelayTime = 0;
        int32_t glideNoteCount = 0, activeVoiceLimit = 0;
    };
    SampleInputSources sampleInputSources;
    // sampleInputs hold for sampleInputSources, the snapshot and the rate.
    bool sampleInputsCurrent = false;
    // This sample's prepareSampleInputs found none of them changed since the last one.
    bool sampleInputsReused = false;
    // The last smoothing pass moved nothing: every smoothed value stood at its target.
    bool smoothingSettled = false;
    // The last sample reused its inputs and had nothing to smooth: it changed none of what the
    // inputs are built from.
    bool sampleSteady = false;

    // One sample; continuing: the sample before it, in the same block, has just been rendered
    // and nothing outside the engine has touched it since.
    void renderSample(bool continuing) noexcept;

    enum Request : uint32_t
    {
        requestVoiceReset = 1u << 0,
        requestNoteTable = 1u << 1,
        requestGlideReset = 1u << 2,
        requestLfoRate = 1u << 3,
    };

    // Carries out the pending requests among `which`; returns those it carried out.
    uint32_t applyRequests(uint32_t which) noexcept;
    void releaseKey(int note) noexcept;
    void pushHeldNote(int note, int velocity) noexcept;
    void releaseWaitingNoteOffs() noexcept;
    void releaseDeferredNoteOffs() noexcept;
    void copyStoredValues() noexcept;

    void request(uint32_t what) noexcept { pendingRequests.fetch_or(what, std::memory_order_release); }

    // A note-off whose note-on came in the same block waits, in arrival order, for the start of
    // the next block or for a later note-on of the block that takes its voice over.
    struct DeferredNoteOffs
    {
        bool startedThisBlock[128] = {};
        bool waiting[128] = {};
        int32_t keys[128] = {};
        int32_t count = 0;
    };
    DeferredNoteOffs deferredNoteOffs;

    std::atomic<float> storedValues[numEngineParameters];
    std::atomic<uint32_t> pendingRequests { 0 };
    std::atomic<bool> snapshotStale { true };
};

// Pitch-wheel range in semitones for a stored PITCH_BEND value.
int pitchBendRangeFor(float storedPitchBend) noexcept;

inline int SynthVoice::lane() const noexcept
{
    return parentEngine->voiceLanes.laneOf[this - parentEngine->voices];
}

} // namespace kestavon
