#include "Envelope.h"
#include "FastMath.h"
#include "Lfo.h"
#include "SynthEngine.h"

#include <algorithm>

namespace kestavon
{

namespace
{
int usableVoiceCount(float storedVoiceCount) noexcept
{
    switch (static_cast<int>(storedVoiceCount))
    {
        case 1: return 8;
        case 2: return 6;
        case 3: return 4;
        default: return SynthEngine::numVoices;
    }
}

bool playsKey(const SynthVoice& voice, float note) noexcept
{
    return voice.isSounding() && static_cast<float>(voice.key) == note;
}

// What every note start ends with: a new stereo position and the LFO start delay.
void startNoteTail(SynthVoice& voice) noexcept
{
    voice.randomizeScatterPan();
    voice.lfoDelayCounter = voice.parentEngine->stored(param::LFO_2) * voice.parentEngine->sampleRate();
}

void clearLfoCycle(SynthVoice& voice) noexcept
{
    voice.lfoValue = voice.lfoPreviousOutput = voice.lfoOutput = voice.lfoPhase = 0.0f;
}

void setEnvelopeStates(SynthVoice& voice, int32_t state) noexcept
{
    voice.ampState = voice.filterState = state;
}

// Poly notes never glide: every oscillator jumps straight to the note. A free voice starts
// its phases afresh; a stolen one keeps them for its fade.
void assignPolyNote(SynthVoice& voice, float note, bool freshVoice) noexcept
{
    voice.key = static_cast<int32_t>(note);
    voice.startOscillators(voice.key, freshVoice);
}

void releaseVoice(SynthVoice& voice, int32_t state) noexcept
{
    setEnvelopeStates(voice, state);
    voice.filterReleaseStart = voice.filterLevel;
    voice.resetVoiceLfo();
}
} // namespace

float monoVelocityGain(float storedVelocityCurve, float velocity) noexcept
{
    // f^(1 - ((v - 1) / 126)^0.8) through the fast power, logarithm and exponential, whose
    // errors shape the curve (velocity 127 lands a little above 1).
    const float floor = 1.0f - storedVelocityCurve * 0.0095f;
    const double y = static_cast<double>(static_cast<float>(static_cast<int>(velocity) - 1) * 0.007936508f);
    const auto p = static_cast<float>(fastPow(y, static_cast<double>(0.8f)));
    const float l = fastLn(1.0f / floor);
    const auto c = static_cast<double>(l * p);
    return static_cast<float>(cubicExp(c) * static_cast<double>(floor));
}

void SynthEngine::noteOnPoly(float note, float velocity) noexcept
{
    lastVelocity = velocity;
    const float gain = stored(param::VELOCITY_1) == 0.0f ? velocity * 0.007874016f : 1.0f;
    const int count = usableVoiceCount(stored(param::VOICE_COUNT));
    activeVoiceLimit = count;

    SynthVoice* const first = voices;
    SynthVoice* const last = voices + count;

    SynthVoice* const playing = std::find_if(first, last, [note](const SynthVoice& v) { return playsKey(v, note); });

    if (velocity == 0.0f)
    {
        if (playing != last)
            releaseVoice(*playing, Release);
        return;
    }

    if (playing != last)
    {
        // Retrigger from the current levels, whatever stage the voice is in.
        playing->velocityGainTarget = gain;
        setEnvelopeStates(*playing, Attack);
        playing->resetVoiceLfo();
        clearLfoCycle(*playing);
        startNoteTail(*playing);
        return;
    }

    SynthVoice* const free = std::find_if(first, last, [](const SynthVoice& v) { return v.ampState == Off; });
    if (free != last)
    {
        SynthVoice& voice = *free;
        assignPolyNote(voice, note, true);
        voice.velocityGainTarget = gain;
        voice.setupEnvelopeCoefficients(envelopeTargetRatio);
        setEnvelopeStates(voice, Attack);
        voice.resetVoiceLfo();
        voice.ampLevel = voice.filterLevel = 0.0f;
        clearLfoCycle(voice);
        startNoteTail(voice);
        return;
    }

    if (count <= 1)
        return;

    // Steal: a releasing voice first, else the first one not already fading out for a
    // steal. When all of them are, the note is dropped.
    SynthVoice* stolen = std::find_if(first, last, [](const SynthVoice& v) { return v.ampState == Release; });
    if (stolen == last)
        stolen = std::find_if(first, last, [](const SynthVoice& v) { return v.ampState != StealFade; });
    if (stolen == last)
        return;

    SynthVoice& voice = *stolen;
    assignPolyNote(voice, note, false);
    voice.velocityGainTarget = gain;
    setEnvelopeStates(voice, StealFade);
    voice.resetVoiceLfo();
    clearLfoCycle(voice);
    startNoteTail(voice);
}

void SynthEngine::noteOnMono(float note, float velocity, int notesHeld) noexcept
{
    note = std::clamp(note, 12.0f, 127.0f);
    const float v = std::clamp(velocity, 0.0f, 127.0f);
    lastVelocity = v;
    const float gain = stored(param::VELOCITY_1) != 0.0f ? 1.0f : monoVelocityGain(stored(param::VELOCITY_2), v);
    activeVoiceLimit = 1;

    SynthVoice& voice = voices[0];
    const bool mono = static_cast<int>(stored(param::MODE)) == 1;
    // Legato restarts the envelopes only for a key pressed with no other key held.
    const bool legatoRestart = notesHeld == 0 && monoNoteStackTop == 0;

    if (v == 0.0f)
    {
        if (!playsKey(voice, note))
            return;
        if (mono || notesHeld == 0)
            setEnvelopeStates(voice, Release);
        else if (notesHeld == 1)
            setEnvelopeStates(voice, Sustain); // legato: the return to the held key carries on
        voice.filterReleaseStart = voice.filterLevel;
        voice.resetVoiceLfo();
        return;
    }

    if (playsKey(voice, note))
    {
        voice.resetVoiceLfo();
        if (mono)
        {
            setEnvelopeStates(voice, Attack);
            voice.velocityGainTarget = gain;
            voice.restartOscillatorDrift();
            startNoteTail(voice);
        }
        else if (legatoRestart)
        {
            voice.velocityGainTarget = gain;
            setEnvelopeStates(voice, Attack);
            startNoteTail(voice);
        }
        return;
    }

    // A new key moves the base notes only; the oscillators glide or jump there themselves.
    const auto key = static_cast<int32_t>(note);
    voice.key = key;
    voice.resetVoiceLfo();
    voice.setOscillatorBaseNotes(key);

    if (mono || legatoRestart)
    {
        voice.velocityGainTarget = gain;
        voice.setupEnvelopeCoefficients(envelopeTargetRatio);
        setEnvelopeStates(voice, Attack);
        voice.resetVoiceLfo();
        startNoteTail(voice);
    }
}

void SynthVoice::resetVoiceLfo() noexcept
{
    lfoOneShotDone = 0;
    if (parentEngine != nullptr && isOneShotLfoShape(parentEngine->stored(param::LFO_1)))
        lfoPhase = lfoOutput = lfoValue = 0.0f;
}

void SynthVoice::randomizeScatterPan() noexcept
{
    if (parentEngine->stored(param::PAN) <= 0.5f)
    {
        leftGain = rightGain = leftGainTarget = rightGainTarget = centreGain;
        return;
    }

    auto position = static_cast<int32_t>(parentEngine->nextRandom() % 21u) - 10;
    if (position == scatterPosition)
        position = position == -10 ? position + 1 : position - 1;
    applyScatterPosition(position);
}

void SynthVoice::applyScatterPosition(int32_t position) noexcept
{
    // Equal-power law through the fast square root: the centre sits at 0.75 on both sides.
    scatterPosition = position;
    const float x = static_cast<float>(position) * 0.1f;
    leftGainTarget = fastSqrt((1.0f - x) * 0.5f);
    rightGainTarget = fastSqrt((x + 1.0f) * 0.5f);
}

} // namespace kestavon
