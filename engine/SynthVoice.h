#pragma once

// A voice: its record, what all voices read in one sample, and the lanes they render in, each
// made of one part per stage. Each stage's header holds its whole interface: Oscillator.h,
// Noise.h, Lfo.h, Envelope.h and Filter.h. What a voice does in one sample reads top-down in
// SynthEngine::renderVoices (Render.cpp).

#include "Envelope.h"
#include "Filter.h"
#include "Lanes.h"
#include "Lfo.h"
#include "Noise.h"
#include "Oscillator.h"

#include <cstdint>

namespace kestavon
{
class SynthEngine;

// One voice record. Every field starts at zero except the pan gains; the engine sets
// parentEngine when it builds its voices. The oscillators' phases and the filters' state live in
// the voice's lane of the engine's VoiceLanes.
struct SynthVoice
{
    SynthEngine* parentEngine = nullptr;
    int32_t key = 0; // the MIDI note the voice plays; a release finds its voice by it

    OscillatorVoice oscillators[3];
    NoiseVoice noise;
    LfoVoice lfo;
    AmpEnvelope amp;
    FilterEnvelope filterEnvelope;

    // The voice's own last step: the gain its velocity gives, ramped toward the target set at
    // the note start, and its stereo position (scatter) with the pan gains ramped toward it.
    float velocityGainTarget = 0, velocityGain = 0;
    int32_t scatterPosition = 0; // -10 (left) .. 10 (right)
    float rightGain = 0.5f, leftGain = 0.5f, rightGainTarget = 0.5f, leftGainTarget = 0.5f;
    float centreGain = 0.70710677f;

    bool isSounding() const noexcept { return amp.state > Off; }

    // The lane of the engine's VoiceLanes that holds the voice's state now.
    int lane() const noexcept;
};

// Draws a new stereo position (never the previous one) from the engine's generator when scatter
// is on; centres the voice when it is off. Only the pan targets move.
void randomizeScatterPan(SynthVoice& voice) noexcept;

// Sets the pan targets for a scatter position from -10 (left) to 10 (right).
void applyScatterPosition(SynthVoice& voice, int32_t position) noexcept;

// Velocity gain of a mono or legato note when velocity drives the amplitude: a curve from
// 1 - 0.0095 x storedVelocityCurve at velocity 1 to about 1 at 127 (Voices.cpp).
float monoVelocityGain(float storedVelocityCurve, float velocity) noexcept;

// What the voice's own steps read in one sample: the mixer, velocity and pan.
struct VoiceInputs
{
    float aftertouchGain = 0; // amplitude from channel pressure, or 1
    float ring = 0;           // RING_MOD x 0.01
    float ringCarrier = 1;    // 1 - ring
    float gainStep = 0;       // velocity and pan gain step, 1440 / sampleRate
    float mix[3] = {};        // MIX_1, MIX_2, MIX_4: what the working mix levels follow
    bool scatterOn = false;
};

// What every voice reads during one sample, worked out once before the voices render: terms
// built from the stored parameters (through the engine's plain copy of them) and from the
// smoothed and controller values, none of which moves while the voices of one sample render.
// Engine fields that one voice may change for the voices after it (the working LFO rate and
// its setting, the working mix and noise levels, the glide-return mark, the random generator)
// are not here: voices read those from the engine itself. Every term is computed with the same
// operations, in the same order, as the voice would compute it for itself.
struct SampleInputs
{
    float effectiveModAmount = 0; // mod wheel plus MOD_AMOUNT, at most 100
    VoiceInputs voice;
    LfoInputs lfo;
    OscillatorInputs oscillators;
    NoiseInputs noise;
    EnvelopeInputs envelopes;
    FilterInputs filters;
};

// Where the voices of one sample render side by side (Lanes.h): the k-th sounding voice
// renders in lane k, and every voice's state stays in the lane it last rendered in until the
// sounding voices change.
struct VoiceLanes
{
    SoundingVoices sounding;   // the sounding voices, by voice number
    SoundingVoices firstLanes; // the lanes they render in, the first ones
    OscillatorLanes oscillators[3];
    alignas(32) float noise[maxVoiceLanes] = {};    // this sample's noise
    alignas(32) float envelope[maxVoiceLanes] = {}; // this sample's amplitude envelope
    FilterLanes filters;

    // The lane that holds each voice's state, and the voice whose state each lane holds: one
    // voice to a lane, voice v in lane v until placeInFirstLanes moves them.
    int32_t laneOf[maxVoiceLanes] = {};
    int32_t voiceIn[maxVoiceLanes] = {};

    VoiceLanes() noexcept
    {
        for (int v = 0; v < maxVoiceLanes; ++v)
            laneOf[v] = voiceIn[v] = v;
    }
};

// Brings the state of the voices (by voice number, in voice order) into the first lanes, lane
// k for the k-th, exchanging it with whatever those lanes hold. It moves nothing while they are
// there already, as they are from the second sample of a set of sounding voices on.
void placeInFirstLanes(VoiceLanes& lanes, const SoundingVoices& voices) noexcept;

} // namespace kestavon
