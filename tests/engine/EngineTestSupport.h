#pragma once

#include "SynthEngine.h"

#include <initializer_list>
#include <memory>
#include <utility>

namespace kestavon::test
{

// The engine holds a wave-table copy of several megabytes: keep it off the stack.
inline std::unique_ptr<SynthEngine> makeEngine(float sampleRate = 44100.0f)
{
    auto engine = std::make_unique<SynthEngine>();
    engine->setSampleRate(sampleRate);
    return engine;
}

// Stores the values and lets the audio side pick up what they request, as the next block would.
inline void setParameters(SynthEngine& engine, std::initializer_list<std::pair<int, float>> values)
{
    for (const auto& [index, value] : values)
        engine.setParameter(index, value);
    engine.applyPendingRequests();
}

// One sample of a voice's modulation, in the order the voice renderer runs it.
inline void stepModulation(SynthVoice& voice)
{
    renderLfo(voice);
    voice.filterEnvelope.value = filterEnvelope(voice);
    ampEnvelope(voice);
}

// A change of mode or voice count sends every voice into its kill fade; a silent one leaves
// it at its next sample. Runs those samples so that a test starts with every voice free.
inline void settleVoices(SynthEngine& engine)
{
    for (auto& voice : engine.voices)
        for (int n = 0; n < 100'000 && (voice.isSounding() || voice.filterEnvelope.state != Off); ++n)
        {
            filterEnvelope(voice);
            ampEnvelope(voice);
        }
}

// Steps the voice until its amplitude stage leaves `stage`; returns the samples taken, or
// -1 when it is still there after `limit` samples.
inline int samplesInAmpStage(SynthVoice& voice, int stage, int limit = 10'000'000)
{
    for (int n = 1; n <= limit; ++n)
    {
        stepModulation(voice);
        if (voice.amp.state != stage)
            return n;
    }
    return -1;
}

} // namespace kestavon::test
