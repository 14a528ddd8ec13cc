#pragma once

// The three oscillators of every voice: wave-table reads that morph from sine through triangle,
// saw and square to a narrow pulse, with unison, drift, LFO modulation, glide, hard sync and
// linear FM. One voice's formula is written out in VoiceReference.h.

#include "Lanes.h"
#include "WaveTableSets.h"

#include <cstdint>
#include <initializer_list>

namespace kestavon
{
class SynthEngine;
struct SynthVoice;

namespace oscillator
{
// Wave-table layout: 257 tables of 4097 floats; sample 4096 repeats sample 0.
constexpr int tableLength = 4096;
constexpr int tableMask = tableLength - 1;
constexpr int triangleTables = 0; // + note
constexpr int sawTables = 128;    // + note
constexpr int sineTable = 256;
constexpr int highestNote = 126;  // note look-ups and table choice stop here

// The shape knob's five segments (sine, triangle, reversed saw, square, narrow pulse) and what
// each one mixes. Positions and widths are in table samples.
constexpr float shapeKnobToSegments = 0.04f;     // 0 .. 100 onto 0 .. 4
constexpr float sineLevel = 1.6634127f;          // the sine's level where the first segment starts
constexpr float halfCycle = 2048.0f;             // the square's pulse width
constexpr float narrowPulseWidth = 307.2f;       // the narrowest pulse, 7.5 % of the cycle
constexpr float squareToNarrowPulse = 1740.8f;   // halfCycle - narrowPulseWidth, crossed by the fourth segment
constexpr float pulseLevelStep = 0.85f;          // keeps the pulse's upper level where the square's is

// The phase knob (OSCn_5, degrees) and the LFO's phase destination (LFODEST_4, percent of a
// cycle) in table samples.
constexpr float tableSamplesPerDegree = 11.377778f; // 4096 / 360
constexpr float tableSamplesPerPercent = 40.96f;    // 4096 / 100

constexpr float fmDepth = 50.0f;    // table samples per sample for a unit of oscillator 3's output
constexpr float outputScale = 0.1f; // with the mix level (0 .. 10): full mix passes the sample as it is

// The unison partners' detune as shares of the semitone: partner A down, partner B up.
struct UnisonDetune
{
    float down, up;
};
constexpr UnisonDetune unisonDetune[3] = {
    { 0.11002313f, 0.10745242f },   // oscillator 1
    { 0.06288439f, 0.06216538f },   // oscillator 2
    { 0.019523559f, 0.019912209f }, // oscillator 3
};

// Hard sync wraps oscillator 1 at the length of oscillator 2's cycle only while oscillator 2
// moves forward by more than this (table samples per sample), and only while that length
// stays positive and below the point where a float phase no longer resolves whole table
// samples. Outside those bounds (deep LFO or downward bend stopping or reversing oscillator 2,
// oscillator 1 running backwards under FM) the oscillator runs unsynced rather than stall.
constexpr float minimumSyncIncrement = 1.0e-3f;
constexpr float maximumSyncPeriod = 16777216.0f;

// Brings any phase (also NaN or infinite) back into [0, period): the slow path of a phase step,
// for a period that shrank under the phase or a phase that ran backwards.
float wrapPhase(float phase, float period) noexcept;
} // namespace oscillator

// One slow random walk of an oscillator's pitch ("Vintage"). It ramps between plus and minus
// a bound at a rate it draws afresh at each turn; the bound follows the Vintage amount and the
// oscillator's semitone width, so it is re-read at every step.
struct DriftGenerator
{
    float rate = 0;        // Hz per second
    float value = 0;       // current pitch offset in Hz
    int32_t direction = 0; // 1 rising, 0 falling
};

// One oscillator's part of a voice record: the note it plays and how it gets there, and its
// drift. Its phases live in the voice's lane (OscillatorLanes).
struct OscillatorVoice
{
    float frequency = 0;      // the glided note frequency, Hz
    int32_t noteIndex = 0;    // the note it plays: the base note, coarse-tuned, reached by glide
    int32_t baseNote = 0;     // the key the voice plays
    int32_t glideCounter = 0; // samples spent in the current glide semitone
    DriftGenerator driftMain, driftA, driftB; // for the main cycle and the unison partners
};

// What the oscillators of every voice read in one sample, worked out once before the voices
// render.
struct OscillatorInputs
{
    struct Own
    {
        float shape = 0;       // smoothed OSCn_1
        float unison = 0;      // smoothed OSCn_2 x 0.01
        float phaseOffset = 0; // smoothed OSCn_5 in table samples
        float fineTune = 0;    // OSCn_4
        int32_t coarse = 0;    // OSCn_3 truncated
        bool pitchSelected = false;
        float shaperDepth = 0, ampDepth = 0; // the modulation depth where the selector includes it, else 0
    };
    Own osc[3];
    float depth = 0;           // modulation depth
    float tableStep = 0;       // 4096 / sampleRate
    float lfoPitchRate = 0;    // 44100 / sampleRate
    float lfoPitchAmount = 0;  // LFODEST_1
    float lfoShapeAmount = 0;  // smoothed LFODEST_3
    float lfoDest4 = 0;        // LFODEST_4
    float lfoDest4Phase = 0;   // LFODEST_4 in table samples
    int32_t lfoSelect = 0;     // LFO_SELECT truncated
    float bend = 0;            // smoothed pitch bend
    int32_t bendRange = 1;     // semitones
    int32_t bendOffset = -1;   // the note the bend reaches: +bendRange while bending up, else -bendRange
    int32_t tableBend = 0;     // bendRange while bending up, else 0
    float vintage = 0;         // OUTPUT_3
    float sync = 0;            // SYNC as stored
    bool lfoPitchOnlyFirst = false; // LFO_PITCH truncated is 1
    bool linearFm = false;
    float glide = 0;           // OUTPUT_1 x sampleRate / 96000
    bool glideAllowed = false; // everything the glide needs except the held-key test
    int32_t glideMode = 0;
};

// One oscillator of every voice: its state, what its voice step hands over for this sample, and
// the tuning the lane loops work out from that, each voice in its lane (VoiceLanes).
struct OscillatorLanes
{
    // The oscillator's state: the phases (main, pulse, and the unison pair's) and its last
    // sample, already scaled by its mix level (oscillator 3's is oscillator 1's FM source).
    alignas(32) float phase[maxVoiceLanes] = {};
    alignas(32) float pulsePhase[maxVoiceLanes] = {};
    alignas(32) float phaseA[maxVoiceLanes] = {};
    alignas(32) float pulsePhaseA[maxVoiceLanes] = {};
    alignas(32) float phaseB[maxVoiceLanes] = {};
    alignas(32) float pulsePhaseB[maxVoiceLanes] = {};
    alignas(32) float out[maxVoiceLanes] = {};

    // From the voice step: the voice's LFO output, the (glided) note and its frequency, the
    // table frequencies of the note, the one above it and the one the pitch wheel reaches, the
    // drift, and the working mix level as the voice found it.
    alignas(32) float lfo[maxVoiceLanes] = {};
    alignas(32) int32_t note[maxVoiceLanes] = {};
    alignas(32) float noteHz[maxVoiceLanes] = {};
    alignas(32) float here[maxVoiceLanes] = {};
    alignas(32) float next[maxVoiceLanes] = {};
    alignas(32) float bendEnd[maxVoiceLanes] = {};
    alignas(32) float driftMain[maxVoiceLanes] = {};
    alignas(32) float driftA[maxVoiceLanes] = {};
    alignas(32) float driftB[maxVoiceLanes] = {};
    alignas(32) float mix[maxVoiceLanes] = {};
    // Oscillators 2 and 3: next note's Hz minus the frequency before this sample's glide
    // step, for the LFO pitch term (oscillator 1 takes toNextNoteAfterGlide).
    alignas(32) float toNextNote[maxVoiceLanes] = {};
    // Oscillator 1 with sync: oscillator 2's main drift as its second step of the sample left it.
    alignas(32) float masterDrift[maxVoiceLanes] = {};

    // Worked out in the lane loops from the above.
    alignas(32) float toNextNoteAfterGlide[maxVoiceLanes] = {}; // next note's Hz minus the glided frequency
    alignas(32) float frequency[maxVoiceLanes] = {};    // tuned frequency before drift
    alignas(32) float semitone[maxVoiceLanes] = {};     // width of the playing note's semitone in Hz
    alignas(32) int32_t tableNote[maxVoiceLanes] = {};  // note of the triangle and saw tables read
    alignas(32) float master[maxVoiceLanes] = {};       // oscillator 1 with sync: oscillator 2's frequency with its drift

    // Exchanges the state of two lanes (placeInFirstLanes).
    void swapState(int a, int b) noexcept
    {
        for (auto* state : { &phase, &pulsePhase, &phaseA, &pulsePhaseA, &phaseB, &pulsePhaseB, &out })
            swapLanes(*state, a, b);
    }
};

// ---- each sample (audio thread) ----

// The inputs of the sample from the engine's plain copy of the stored values, its smoothed and
// controller values, and the modulation amount the voices use.
void prepareOscillatorInputs(OscillatorInputs& in, const SynthEngine& engine, float effectiveModAmount) noexcept;

// The voice step, run for each sounding voice in voice order, oscillators 3, 2, 1: each glides
// (a glide's end clears the engine's glide-return mark) and steps its drift generators, whose
// turns draw from the engine's random generator, then hands its lane what the lane loops need.
// Reads the voice's LFO output of this sample, so the LFO steps first.
void prepareOscillators(SynthVoice& voice, int lane, const OscillatorInputs& in, OscillatorLanes (&lanes)[3]) noexcept;

// Oscillators 3, 2 and 1 of the sounding voices: tuning, shape, modulation, increments (hard
// sync and linear FM for oscillator 1), table reads and phase steps.
void renderOscillatorLanes(OscillatorLanes (&lanes)[3], const OscillatorInputs& in, const float* waveTable,
                           const SoundingVoices& sounding) noexcept;

// ---- note starts (audio thread, at block start) ----

// What a note start sets: all three note indices and base notes to note, their frequencies to
// the note's (clamped to 0..126), and the main drift generators restarted at rate 1. A free
// voice also starts its main phases at 0 (resetPhases); a stolen voice keeps them for its fade.
void startOscillators(SynthVoice& voice, int note, bool resetPhases) noexcept;
// Mono note starts: the oscillators move from their current note to the new base note
// themselves (gliding or not). With glide (OUTPUT_1) above 0 the glide counters restart.
void setOscillatorBaseNotes(SynthVoice& voice, int note) noexcept;
// A retriggered mono note restarts the main drift generators at rate 1.
void restartOscillatorDrift(SynthVoice& voice) noexcept;

// ---- one oscillator of one voice on its own ----
// Each works out its inputs from the stored values as they are now and the engine's own
// modulation amount, and runs the same steps in the voice's lane. Oscillator 1's FM source is
// oscillator 3's last sample; oscillator 3 returns 0 while LINEAR_FM is on.
float renderOscillator1(SynthVoice& voice) noexcept;
float renderOscillator2(SynthVoice& voice) noexcept;
float renderOscillator3(SynthVoice& voice) noexcept;
// Steps one of oscillator 1's drift generators and returns its pitch offset in Hz (C is the
// main generator).
float driftOsc1A(SynthVoice& voice) noexcept;
float driftOsc1B(SynthVoice& voice) noexcept;
float driftOsc1C(SynthVoice& voice) noexcept;

} // namespace kestavon
