// Note handling: the note events of a block, voice choice and note starts, the held keys of
// the mono modes, and the scatter pan.

#include "FastMath.h"
#include "SynthEngine.h"

#include <algorithm>
#include <iterator>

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
    randomizeScatterPan(voice);
    voice.lfo.delayCounter = voice.parentEngine->stored(param::LFO_2) * voice.parentEngine->sampleRate();
}

void clearLfoCycle(SynthVoice& voice) noexcept
{
    voice.lfo.value = voice.lfo.previousOutput = voice.lfo.output = voice.lfo.phase = 0.0f;
}

void setEnvelopeStates(SynthVoice& voice, int32_t state) noexcept
{
    voice.amp.state = voice.filterEnvelope.state = state;
}

// Poly notes never glide: every oscillator jumps straight to the note. A free voice starts
// its phases afresh; a stolen one keeps them for its fade.
void assignPolyNote(SynthVoice& voice, float note, bool freshVoice) noexcept
{
    voice.key = static_cast<int32_t>(note);
    startOscillators(voice, voice.key, freshVoice);
}

void releaseVoice(SynthVoice& voice, int32_t state) noexcept
{
    setEnvelopeStates(voice, state);
    voice.filterEnvelope.releaseStart = voice.filterEnvelope.level;
    resetVoiceLfo(voice);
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
        resetVoiceLfo(*playing);
        clearLfoCycle(*playing);
        startNoteTail(*playing);
        return;
    }

    SynthVoice* const free = std::find_if(first, last, [](const SynthVoice& v) { return v.amp.state == Off; });
    if (free != last)
    {
        SynthVoice& voice = *free;
        assignPolyNote(voice, note, true);
        voice.velocityGainTarget = gain;
        setupEnvelopeCoefficients(voice, envelopeTargetRatio);
        setEnvelopeStates(voice, Attack);
        resetVoiceLfo(voice);
        voice.amp.level = voice.filterEnvelope.level = 0.0f;
        clearLfoCycle(voice);
        startNoteTail(voice);
        return;
    }

    if (count <= 1)
        return;

    // Steal: a releasing voice first, else the first one not already fading out for a
    // steal. When all of them are, the note is dropped.
    SynthVoice* stolen = std::find_if(first, last, [](const SynthVoice& v) { return v.amp.state == Release; });
    if (stolen == last)
        stolen = std::find_if(first, last, [](const SynthVoice& v) { return v.amp.state != StealFade; });
    if (stolen == last)
        return;

    SynthVoice& voice = *stolen;
    assignPolyNote(voice, note, false);
    voice.velocityGainTarget = gain;
    setEnvelopeStates(voice, StealFade);
    resetVoiceLfo(voice);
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
        voice.filterEnvelope.releaseStart = voice.filterEnvelope.level;
        resetVoiceLfo(voice);
        return;
    }

    if (playsKey(voice, note))
    {
        resetVoiceLfo(voice);
        if (mono)
        {
            setEnvelopeStates(voice, Attack);
            voice.velocityGainTarget = gain;
            restartOscillatorDrift(voice);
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
    resetVoiceLfo(voice);
    setOscillatorBaseNotes(voice, key);

    if (mono || legatoRestart)
    {
        voice.velocityGainTarget = gain;
        setupEnvelopeCoefficients(voice, envelopeTargetRatio);
        setEnvelopeStates(voice, Attack);
        resetVoiceLfo(voice);
        startNoteTail(voice);
    }
}

void SynthEngine::beginBlock() noexcept
{
    releaseDeferredNoteOffs();
    applyPendingRequests();
}

void SynthEngine::noteOn(int note, int velocity) noexcept
{
    if (note < lowestKey || note > highestKey)
        return;

    auto& deferred = deferredNoteOffs;
    const bool poly = stored(param::MODE) < 1.0f;
    if (!poly)
    {
        // Every key of the mono modes takes over voice 0, so a short note earlier in this block
        // has sounded as long as it can: its release acts now, in order, and the new key finds
        // the held keys and the voice as the events left them.
        releaseWaitingNoteOffs();
    }
    else if (deferred.waiting[note])
    {
        // The key was pressed and released earlier in this block: that note ends here, before
        // the key starts again, as the events came.
        int32_t* const last = deferred.keys + deferred.count;
        int32_t* const at = std::find(deferred.keys, last, note);
        std::copy(at + 1, last, at);
        --deferred.count;
        deferred.waiting[note] = false;
        releaseKey(note);
    }
    deferred.startedThisBlock[note] = true;

    if (poly)
    {
        noteOnPoly(static_cast<float>(note), static_cast<float>(velocity));
    }
    else
    {
        pushHeldNote(note, velocity);
        noteOnMono(static_cast<float>(note), static_cast<float>(velocity), 0);
        returningToHeldNote = 0;
    }

    if (glideNoteCount < 2)
        ++glideNoteCount;
}

void SynthEngine::noteOff(int note) noexcept
{
    if (note < 0 || note > 127)
        return;
    auto& deferred = deferredNoteOffs;
    if (!deferred.startedThisBlock[note])
    {
        releaseKey(note);
        return;
    }
    if (!deferred.waiting[note])
    {
        deferred.waiting[note] = true;
        deferred.keys[deferred.count++] = note;
    }
}

void SynthEngine::releaseWaitingNoteOffs() noexcept
{
    auto& deferred = deferredNoteOffs;
    for (int i = 0; i < deferred.count; ++i)
    {
        deferred.waiting[deferred.keys[i]] = false;
        releaseKey(deferred.keys[i]);
    }
    deferred.count = 0;
}

void SynthEngine::releaseDeferredNoteOffs() noexcept
{
    releaseWaitingNoteOffs();
    auto& deferred = deferredNoteOffs;
    std::fill(std::begin(deferred.startedThisBlock), std::end(deferred.startedThisBlock), false);
}

void SynthEngine::releaseKey(int note) noexcept
{
    if (stored(param::MODE) < 1.0f)
    {
        noteOnPoly(static_cast<float>(note), 0.0f);
        return;
    }

    auto& stack = monoNoteStack;
    int32_t& top = monoNoteStackTop;
    // The newest held key is the one sounding; releasing another one only takes it off the
    // stack, and the sounding note carries on untouched.
    const bool releasesSoundingKey = top >= 0 && stack[top].note == note;
    noteOnMono(static_cast<float>(note), 0.0f, top > 0 ? 1 : 0);

    int slot = 0;
    while (slot <= top && stack[slot].note != note)
        ++slot;

    if (slot > top)
    {
        // Not a held key: the stack stays, and no key sounds again.
    }
    else if (top > 0)
    {
        for (int j = slot; j < top; ++j)
            stack[j] = stack[j + 1];
        stack[top] = {};
        --top;
        if (releasesSoundingKey)
            noteOnMono(static_cast<float>(stack[top].note), static_cast<float>(stack[top].velocity), 1);
    }
    else
    {
        stack[0] = {};
        top = -1;
    }
    returningToHeldNote = 1;
}

// The stack keeps the newest monoNoteStackSize keys; the oldest falls off.
void SynthEngine::pushHeldNote(int note, int velocity) noexcept
{
    auto& stack = monoNoteStack;
    int32_t& top = monoNoteStackTop;
    if (++top == monoNoteStackSize)
    {
        for (int j = 0; j < monoNoteStackSize - 1; ++j)
            stack[j] = stack[j + 1];
        top = monoNoteStackSize - 1;
    }
    stack[top] = { note, velocity };
}

void SynthEngine::renderBlock(float* left, float* right, int samples) noexcept
{
    for (int i = 0; i < activeVoiceLimit; ++i)
        if (voices[i].isSounding())
            setupEnvelopeCoefficients(voices[i], envelopeTargetRatio);

    for (int i = 0; i < samples; ++i)
    {
        renderSample(i > 0);
        left[i] = outputLeft;
        right[i] = outputRight;
    }
}

void randomizeScatterPan(SynthVoice& voice) noexcept
{
    if (voice.parentEngine->stored(param::PAN) <= 0.5f)
    {
        voice.leftGain = voice.rightGain = voice.leftGainTarget = voice.rightGainTarget = voice.centreGain;
        return;
    }

    auto position = static_cast<int32_t>(voice.parentEngine->nextRandom() % 21u) - 10;
    if (position == voice.scatterPosition)
        position = position == -10 ? position + 1 : position - 1;
    applyScatterPosition(voice, position);
}

void applyScatterPosition(SynthVoice& voice, int32_t position) noexcept
{
    // Equal-power law through the fast square root: the centre sits at 0.75 on both sides.
    voice.scatterPosition = position;
    const float x = static_cast<float>(position) * 0.1f;
    voice.leftGainTarget = fastSqrt((1.0f - x) * 0.5f);
    voice.rightGainTarget = fastSqrt((x + 1.0f) * 0.5f);
}

} // namespace kestavon
