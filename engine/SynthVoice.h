#pragma once

#include "Filter.h"
#include "Oscillator.h"

#include <cstdint>

namespace kestavon
{
class SynthEngine;
struct SampleInputs;
struct VoiceLanes;

// Amplitude and filter envelope stages; a voice sounds while its amplitude stage is above Off.
enum EnvelopeState : int32_t
{
    Off = 0,
    Attack = 1,
    Hold = 2,
    Decay = 3,
    Sustain = 4,
    Release = 5,
    StealFade = 6,
    KillFade = 7,
};

// One voice record. Every field starts at zero except the pan gains; the engine sets
// parentEngine when it builds its voices. Rendering walks all voices every sample, so the
// record stays plain, fixed-size data with the hot fields kept together. The oscillators'
// phases and the filters' histories live in the voice's lane of the engine's VoiceLanes.
struct SynthVoice
{
    // --- noise state ---
    float pinkState[7] = {}; // pink filter b0..b6
    float noisePhase = 0;    // sample-and-hold accumulator, in draws
    float noiseHeld = 0;     // the value held since the last draw

    SynthEngine* parentEngine = nullptr;

    // --- oscillators ---
    float osc1Frequency = 0, osc2Frequency = 0, osc3Frequency = 0;

    // --- velocity ---
    float velocityGainTarget = 0, velocityGain = 0;

    // --- glide ---
    int32_t osc1GlideCounter = 0, osc2GlideCounter = 0, osc3GlideCounter = 0;

    // --- LFO ---
    float lfoDelayCounter = 0, lfoPhase = 0, lfoOutput = 0, lfoValue = 0, lfoPreviousOutput = 0;
    int32_t lfoTriangleRising = 0, lfoOneShotDone = 0;

    // --- vintage drift ---
    DriftGenerator osc1DriftMain, osc1DriftA, osc1DriftB;
    DriftGenerator osc2DriftMain, osc2DriftA, osc2DriftB;
    DriftGenerator osc3DriftMain, osc3DriftA, osc3DriftB;

    // --- LFO drift ---
    float lfoDriftSpeed = 0, lfoDriftOffset = 0;
    int32_t lfoDriftRising = 0;

    // --- scatter ---
    int32_t scatterPosition = 0;
    float rightGain = 0.5f, leftGain = 0.5f, rightGainTarget = 0.5f, leftGainTarget = 0.5f;
    float centreGain = 0.70710677f;

    // --- notes ---
    int32_t key = 0;
    int32_t osc1NoteIndex = 0, osc1BaseNote = 0, osc2NoteIndex = 0, osc2BaseNote = 0, osc3NoteIndex = 0, osc3BaseNote = 0;

    // --- envelopes ---
    int32_t ampState = Off, filterState = Off;
    float decayCoefficient = 0, releaseCoefficient = 0, decayBase = 0, releaseBase = 0;
    float ampLevel = 0, ampHoldCounter = 0, filterLevel = 0, filterHoldCounter = 0, filterReleaseStart = 0;
    float filterEnvelopeValue = 0;

    bool isSounding() const noexcept { return ampState > Off; }

    // The voice's lane in the engine's VoiceLanes: its number among the engine's voices.
    int lane() const noexcept;

    // The voice filters: coefficients follow the cutoff, tracking and modulation every sample.
    float lowPassFilter(float x) noexcept;
    float highPassFilter(float x) noexcept;
    // Cutoff in Hz from a knob value (the smoothed FILTER_1 or FILTER_2) and this sample's
    // tracking, envelope, LFO, velocity and aftertouch terms.
    float filterCutoff(float knob, bool lowPass) noexcept;

    // ---- note handling (Voices.cpp) ----

    // Clears the one-shot mark; for the ramp shapes also restarts the LFO cycle.
    void resetVoiceLfo() noexcept;

    // ---- oscillators (Oscillator.cpp) ----
    // Per-sample, audio thread, called in the order 3, 2, 1 for a sounding voice. Each returns
    // its sample already scaled by its mix level and LFO amplitude modulation. They read from
    // the engine: sampleRate, noteFrequencies, waveTable, the stored OSCn_3/OSCn_4, SYNC,
    // LINEAR_FM, PITCH_BEND, OUTPUT_1, OUTPUT_3, GLIDE_MODE, LFODEST_1, LFODEST_4, LFO_PITCH,
    // LFO_SHAPER, LFO_AMP, LFO_SELECT, AFTERTOUCH_1/2; smoothedOsc[n] (shape, unison, phase),
    // smoothedLfoDestShape, smoothedPitchBend, smoothedChannelPressure; workingMix1/2/3;
    // effectiveModAmount; glideNoteCount, returningToHeldNote (cleared when a glide ends),
    // monoNoteStackTop, activeVoiceLimit. From the voice: lfoOutput (this sample's, so the LFO
    // renders first) and ampState. Oscillator 3's result, kept in its lane, is oscillator 1's
    // linear FM source; it returns 0 while LINEAR_FM is on.
    float renderOscillator1() noexcept;
    float renderOscillator2() noexcept;
    float renderOscillator3() noexcept;

    // Step one of oscillator 1's drift generators and return its pitch offset in Hz (C is the
    // main generator).
    float driftOsc1A() noexcept;
    float driftOsc1B() noexcept;
    float driftOsc1C() noexcept;

    // What a note start sets in the oscillators: all three note indices and base notes to
    // note, their frequencies to the note's (clamped to 0..126), and the main drift generators
    // restarted at rate 1. A free voice also starts its main phases at 0 (resetPhases); a
    // stolen voice keeps them for its fade.
    void startOscillators(int note, bool resetPhases) noexcept;
    // Mono note starts: the oscillators move from their current note to the new base note
    // themselves (gliding or not). With glide (OUTPUT_1) above 0 the glide counters restart.
    void setOscillatorBaseNotes(int note) noexcept;
    // A retriggered mono note restarts the main drift generators at rate 1.
    void restartOscillatorDrift() noexcept;

    // ---- noise (Noise.cpp) ----
    // Per-sample, audio thread, after the oscillators. Reads workingNoise, workingNoiseFreq,
    // the stored NOISE_TYPE and sampleRate; draws from the engine's generator at the hold rate.
    float renderNoise() noexcept;

    // Draws a new stereo position (never the previous one) from the engine's generator when
    // scatter is on; centres the voice when it is off. Only the pan targets move.
    void randomizeScatterPan() noexcept;

    // Sets the pan targets for a scatter position from -10 (left) to 10 (right).
    void applyScatterPosition(int32_t position) noexcept;

    // ---- per-sample modulation ----
    // The voice renderer runs renderLfo first; after the oscillators and the noise,
    // filterEnvelopeValue = filterEnvelope(), then ampEnvelope(). Audio thread only; none of
    // them allocates.

    // Advances this voice's LFO by one sample and sets lfoOutput. May release the voice (the
    // one-shot ramps), draw a new pan position (random shape) and change the engine's
    // working LFO rate (Lfo.cpp).
    void renderLfo() noexcept;

    // Advances the random wander of the LFO rate; returns the offset in Hz (Lfo.cpp).
    float lfoDriftStep() noexcept;

    // Advance the filter / amplitude envelope by one sample and return its level 0..1. The
    // amplitude envelope ends the voice (ampState Off) when it finishes (Envelope.cpp).
    float filterEnvelope() noexcept;
    float ampEnvelope() noexcept;

    // Computes the amplitude decay and release coefficients from the stored decay, sustain
    // and release and the sample rate. Called at note starts and once per block for every
    // sounding voice, so knob moves reach held notes (Envelope.cpp).
    void setupEnvelopeCoefficients(float ratio) noexcept;

    // ---- the same steps as renderSample runs them, reading the sample's SampleInputs ----
    // The operations above work out the inputs they need from the stored values and call these.
    // A sample of a voice runs in three steps around the lane loops of VoiceLanes.h:
    // startSample (LFO, the oscillators' glide, tuning and drift, noise, envelopes, velocity
    // gain and the working copies, in voice order), the lane loops, and finishSample (pan, and
    // the sample added to left, right and sum, in voice order). lane is the voice's lane.
    void startSample(const SampleInputs& in, VoiceLanes& lanes, int lane) noexcept;
    void finishSample(const SampleInputs& in, const VoiceLanes& lanes, int lane, float& left, float& right,
                      float& sum) noexcept;
    void renderLfo(const SampleInputs& in) noexcept;
    float renderNoise(const SampleInputs& in) noexcept;
    float filterEnvelope(const SampleInputs& in) noexcept;
    float ampEnvelope(const SampleInputs& in) noexcept;
    void prepareOscillators(const SampleInputs& in, VoiceLanes& lanes, int lane) noexcept;
    void prepareFilters(VoiceLanes& lanes, int lane) noexcept;
};

// Velocity gain of a mono or legato note when velocity drives the amplitude: a curve from
// 1 - 0.0095 x storedVelocityCurve at velocity 1 to about 1 at 127 (Voices.cpp).
float monoVelocityGain(float storedVelocityCurve, float velocity) noexcept;

} // namespace kestavon
