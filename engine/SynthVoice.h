#pragma once

#include "Filter.h"

#include <cstdint>

namespace kestavon
{
class SynthEngine;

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
// record stays plain, fixed-size data with the hot fields kept together.
struct SynthVoice
{
    // --- high-pass filter state ---
    Biquad highPass;
    // --- low-pass filter state ---
    Biquad lowPass;
    BiquadHistory lowPassStage2; // runs on lowPass's coefficients in 24 dB mode
    // --- noise state ---

    SynthEngine* parentEngine = nullptr;

    // --- oscillators ---
    float osc1Frequency = 0, osc1Phase = 0, osc1PulsePhase = 0;
    float osc1UnisonPhaseA = 0, osc1UnisonPulsePhaseA = 0, osc1UnisonPhaseB = 0, osc1UnisonPulsePhaseB = 0;
    float osc2Frequency = 0, osc2Phase = 0, osc2PulsePhase = 0;
    float osc2UnisonPhaseA = 0, osc2UnisonPulsePhaseA = 0, osc2UnisonPhaseB = 0, osc2UnisonPulsePhaseB = 0;
    float osc3Frequency = 0, osc3Phase = 0, osc3PulsePhase = 0;
    float osc3UnisonPhaseA = 0, osc3UnisonPulsePhaseA = 0, osc3UnisonPhaseB = 0, osc3UnisonPulsePhaseB = 0;
    float osc3Output = 0;

    // --- velocity ---
    float velocityGainTarget = 0, velocityGain = 0;

    // --- glide ---
    int32_t osc1GlideCounter = 0, osc2GlideCounter = 0, osc3GlideCounter = 0;

    // --- LFO ---
    float lfoDelayCounter = 0, lfoPhase = 0, lfoOutput = 0, lfoValue = 0, lfoPreviousOutput = 0;
    int32_t lfoTriangleRising = 0, lfoOneShotDone = 0;

    // --- vintage drift ---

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

    // The voice filters: coefficients follow the cutoff, tracking and modulation every sample.
    float lowPassFilter(float x) noexcept;
    float highPassFilter(float x) noexcept;
    // Cutoff in Hz from a knob value (the smoothed FILTER_1 or FILTER_2) and this sample's
    // tracking, envelope, LFO, velocity and aftertouch terms.
    float filterCutoff(float knob, bool lowPass) noexcept;

    // Clears the one-shot mark; for the ramp shapes also restarts the LFO cycle.
    void resetVoiceLfo() noexcept;
};

} // namespace kestavon
