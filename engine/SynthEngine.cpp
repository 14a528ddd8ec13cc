/*
 * The engine's setup, its rate and parameter entry points, and its random generator. setParameter
 * may run on any thread: it clamps and stores one value atomically, marks the snapshot stale and
 * raises request bits. The audio thread later copies the stored values into snapshot
 * (copyStoredValues) and carries out the requests (applyRequests). The generator is xorshift128,
 * and seedRandomState fills its state.
 */
#include "SynthEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kestavon
{

namespace
{
// Seeds the generator from the clock, as the engine wants a different noise stream per
// instance. SplitMix64 spreads the seed over the four state words; xorshift128 must not
// start from all zeros.
void seedRandomState(uint32_t (&state)[4], uint64_t seed) noexcept
{
    for (auto& word : state)
    {
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // Each state word keeps bits 16 to 47 of the mixed 64-bit value.
        word = static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    if ((state[0] | state[1] | state[2] | state[3]) == 0)
        state[0] = 1;
}
} // namespace

SynthEngine::SynthEngine()
{
    for (auto& voice : voices)
    {
        voice = SynthVoice {};
        // lane() follows this pointer back to the engine's voiceLanes.
        voice.parentEngine = this;
    }

    for (auto& value : storedValues)
        value.store(0.0f, std::memory_order_relaxed);
    // GLOBAL_TUNE 10 gives midiTableInit a tuning of 440 Hz (10 + 430), and PITCH_BEND 1 gives a
    // 2-semitone bend range.
    storedValues[param::GLOBAL_TUNE].store(10.0f, std::memory_order_relaxed);
    storedValues[param::PITCH_BEND].store(1.0f, std::memory_order_relaxed);

    for (auto& held : monoNoteStack)
        held = {};
    monoNoteStackTop = -1;

    midiTableInit();
    std::printf("midiTableInit - Tune:%f\n", static_cast<double>(stored(param::GLOBAL_TUNE) + 430.0f));

    // 44.1 kHz and its wave-table set until the host's rate is known.
    setSampleRate(44100.0f);

    // The address is mixed into the clock seed, so two engines built in the same second still get
    // different streams.
    seedRandomState(rngState, static_cast<uint64_t>(std::time(nullptr)) ^ reinterpret_cast<uintptr_t>(this));
}

bool SynthEngine::setSampleRate(float rate) noexcept
{
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(std::isfinite(rate) && rate > 0.0f))
        return false;
    currentSampleRate = rate;
    // Several sample inputs are scaled by the rate, so the next sample must work them out again.
    sampleInputsCurrent = false;
    // With no set for this rate the copied table stays as it was.
    if (const float* set = waveTableSetForRate(rate))
        std::memcpy(waveTable, set, sizeof(waveTable));
    return true;
}

void SynthEngine::setParameter(int index, float value) noexcept
{
    if (index < 0 || index >= numEngineParameters || !std::isfinite(value))
        return;

    const auto range = engineRanges[index];
    // For a range of 0..100, a value of 150 is stored as 100.
    const float clamped = value < range.minimum ? range.minimum : (value > range.maximum ? range.maximum : value);
    auto& slot = storedValues[index];

    switch (index)
    {
        case param::MODE:
        case param::VOICE_COUNT:
            // Compared with the value as given, before clamping: 2.5 differs from a stored 2.
            if (slot.exchange(clamped, std::memory_order_relaxed) != value)
                request(requestVoiceReset);
            break;

        case param::GLOBAL_TUNE:
            // exchange returns the previous stored value; only a changed tuning asks the audio
            // thread to rebuild noteFrequencies.
            if (slot.exchange(clamped, std::memory_order_relaxed) != value)
                request(requestNoteTable);
            break;

        case param::LFO_3:
            slot.store(clamped, std::memory_order_relaxed);
            // Requested even when the value is unchanged, so the user's setting takes over from a
            // tempo-locked or stopped rate.
            request(requestLfoRate);
            break;

        case param::OUTPUT_1:
            slot.store(clamped, std::memory_order_relaxed);
            if (clamped == 0.0f)
                request(requestGlideReset);
            break;

        default:
            slot.store(clamped, std::memory_order_relaxed);
            break;
    }
    // The release orders the value store before the flag that tells the audio thread to copy it.
    snapshotStale.store(true, std::memory_order_release);
}

void SynthEngine::copyStoredValues() noexcept
{
    // Cleared before the copy: a value set during the copy marks the snapshot stale again.
    snapshotStale.exchange(false, std::memory_order_acquire);
    for (int i = 0; i < numEngineParameters; ++i)
        snapshot[i] = stored(i);
    sampleInputsCurrent = false;
}

uint32_t SynthEngine::applyRequests(uint32_t which) noexcept
{
    // This relaxed read skips the atomic read-modify-write on the usual sample, when nothing is
    // pending.
    if ((pendingRequests.load(std::memory_order_relaxed) & which) == 0)
        return 0;

    // Only the bits in `which` are cleared, so a voice reset left out of `which` stays pending
    // until the next block start.
    const uint32_t requests = pendingRequests.fetch_and(~which, std::memory_order_acquire) & which;
    if (requests & requestVoiceReset)
        resetAllVoices();
    if (requests & requestNoteTable)
        midiTableInit();
    if (requests & requestGlideReset)
        glideNoteCount = 0;
    if (requests & requestLfoRate)
        lfoRateSetting = stored(param::LFO_3);
    return requests;
}

void SynthEngine::midiTableInit() noexcept
{
    const float tune = stored(param::GLOBAL_TUNE) + 430.0f;
    for (int i = 0; i < 128; ++i)
        noteFrequencies[i] = tune * 0.03125f * std::pow(2.0f, static_cast<float>(i - 9) * 0.083333336f);
}

int SynthEngine::pitchBendRange() const noexcept
{
    return pitchBendRangeFor(stored(param::PITCH_BEND));
}

int pitchBendRangeFor(float storedPitchBend) noexcept
{
    // Truncated, so 2.7 gives 5 semitones; any value outside 1..5 gives 1.
    switch (static_cast<int>(storedPitchBend))
    {
        case 1: return 2;
        case 2: return 5;
        case 3: return 7;
        case 4: return 12;
        case 5: return 24;
        default: return 1;
    }
}

void SynthEngine::resetVoiceModulation() noexcept
{
    for (auto& voice : voices)
        resetVoiceLfo(voice);
}

void SynthEngine::resetAllVoices() noexcept
{
    resetVoiceModulation();

    for (auto& held : monoNoteStack)
        held = {};
    monoNoteStackTop = -1;

    delay.clear();

    for (auto& voice : voices)
    {
        voice.amp.state = KillFade;
        voice.filterEnvelope.state = KillFade;
        resetVoiceLfo(voice);
    }
}

uint32_t SynthEngine::nextRandom() noexcept
{
    uint32_t x = rngState[0];
    const uint32_t t = x ^ (x << 11);
    rngState[0] = rngState[1];
    rngState[1] = rngState[2];
    rngState[2] = rngState[3];
    uint32_t s3 = rngState[3];
    s3 = s3 ^ (s3 >> 19) ^ t ^ (t >> 8);
    rngState[3] = s3;
    return s3;
}

float SynthEngine::whiteNoiseSample() noexcept
{
    const uint32_t r = nextRandom();
    // The low 15 bits, 0..32767, map onto -1.0..+1.0.
    return static_cast<float>((static_cast<double>(r & 0x7FFFu) - 16383.5) * (1.0 / 16383.5));
}

void SynthEngine::seedRandom(uint64_t seed) noexcept
{
    seedRandomState(rngState, seed);
}

float SynthEngine::nextDriftRate() noexcept
{
    // (r mod 100) + 1 lies in 1..100, so the rate lies in 0.1..10.0.
    return static_cast<float>((nextRandom() & 0x7FFFu) % 100u + 1u) * 0.1f;
}

} // namespace kestavon
