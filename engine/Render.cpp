// The engine's sample: the sounding voices, then smoothing, oscilloscope, delay, width and
// volume.

#include "SynthEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestavon
{

namespace
{
// Moves value toward target by at most step, never past it; whether it moved.
inline bool moveToward(float& value, float target, float step) noexcept
{
    if (value < target)
    {
        value = std::min(value + step, target);
        return true;
    }
    if (value > target)
    {
        value = std::max(value - step, target);
        return true;
    }
    return false;
}

// Silences denormal-small values and runaway ones (feedback gone wild) as well as NaN, and
// holds the rest within outputLimit.
inline float guardOutput(float x) noexcept
{
    const double magnitude = std::abs(static_cast<double>(x));
    if (!(magnitude > 1e-15 && magnitude < 999999986991104.0))
        return 0.0f;
    return std::min(std::max(x, -SynthEngine::outputLimit), SynthEngine::outputLimit);
}
} // namespace

void prepareVoiceInputs(VoiceInputs& in, const SynthEngine& engine) noexcept
{
    const float* stored = engine.snapshot;
    in.aftertouchGain = stored[param::AFTERTOUCH_1] != 0.0f
                            ? 1.0f
                            : engine.smoothedChannelPressure * 0.0001f * stored[param::AFTERTOUCH_2];
    in.ring = stored[param::RING_MOD] * 0.01f;
    in.ringCarrier = 1.0f - in.ring;
    in.gainStep = 1440.0f / engine.sampleRate();
    in.mix[0] = stored[param::MIX_1];
    in.mix[1] = stored[param::MIX_2];
    in.mix[2] = stored[param::MIX_4];
    in.scatterOn = !(stored[param::PAN] <= 0.5f);
}

void SynthEngine::prepareSampleInputs() noexcept
{
    SampleInputs& in = sampleInputs;
    SampleInputSources sources;
    sources.modWheel = modWheel;
    sources.smoothedChannelPressure = smoothedChannelPressure;
    sources.smoothedLfoDestShape = smoothedLfoDestShape;
    sources.smoothedPitchBend = smoothedPitchBend;
    sources.smoothedLowPassCutoff = smoothedLowPassCutoff;
    sources.smoothedHighPassCutoff = smoothedHighPassCutoff;
    sources.lastVelocity = lastVelocity;
    sources.beatsPerSecond = beatsPerSecond;
    for (int k = 0; k < 3; ++k)
        sources.smoothedOsc[k] = smoothedOsc[k];
    sources.smoothedVolume = smoothedVolume;
    sources.outputGainVolume = outputGainVolume;
    sources.smoothedDelayTime = smoothedDelayTime;
    sources.glideNoteCount = glideNoteCount;
    sources.activeVoiceLimit = activeVoiceLimit;
    // The same bits give the same inputs.
    sampleInputsReused = reuseSampleInputs && sampleInputsCurrent && std::memcmp(&sources, &sampleInputSources, sizeof sources) == 0;
    if (sampleInputsReused)
    {
        effectiveModAmount = in.effectiveModAmount;
        return;
    }
    sampleInputSources = sources;
    sampleInputsCurrent = true;

    effectiveModAmount = in.effectiveModAmount = std::min(modWheel + snapshot[param::MOD_AMOUNT], 100.0f);
    prepareVoiceInputs(in.voice, *this);
    prepareLfoInputs(in.lfo, *this);
    prepareOscillatorInputs(in.oscillators, *this, in.effectiveModAmount);
    prepareNoiseInputs(in.noise, *this);
    prepareEnvelopeInputs(in.envelopes, *this);
    prepareFilterInputs(in.filters, *this, in.effectiveModAmount);
}

void SynthEngine::renderSample() noexcept
{
    renderSample(false);
}

void SynthEngine::renderSample(bool continuing) noexcept
{
    // A voice reset waits for the next block start, so that it never undoes the notes this
    // block has started.
    const bool requested = applyRequests(~static_cast<uint32_t>(requestVoiceReset)) != 0;
    refreshSnapshot();
    const float* const values = snapshot;

    // This sample uses the gain of the previous one; a Volume change reaches the next sample.
    const float gain = outputGain;
    outputLeft = outputRight = voiceSum = 0;

    // Within a block no voice starts: the voices that sound are those of the sample before that
    // still do.
    SoundingVoices& sounding = voiceLanes.sounding;
    if (continuing)
    {
        int32_t still[maxVoiceLanes];
        int count = 0;
        for (int k = 0; k < sounding.count; ++k)
            if (voices[sounding.voice[k]].isSounding())
                still[count++] = sounding.voice[k];
        sounding.clear();
        for (int k = 0; k < count; ++k)
            sounding.add(still[k]);
    }
    else
    {
        sounding.clear();
        for (int i = 0; i < activeVoiceLimit; ++i)
            if (voices[i].isSounding())
                sounding.add(i);
    }
    const bool sounded = sounding.count > 0;
    if (sounded)
    {
        // Within a block, after a sample that changed none of them, nothing but a request carried
        // out or a new snapshot changes what the inputs are built from.
        if (continuing && sampleSteady && !requested && sampleInputsCurrent)
            sampleInputsReused = true;
        else
            prepareSampleInputs();
        effectiveModAmount = sampleInputs.effectiveModAmount;
        renderVoices(outputLeft, outputRight, voiceSum);
    }

    const param::Index oscShape[3] = { param::OSC1_1, param::OSC2_1, param::OSC3_1 };
    const param::Index oscUnison[3] = { param::OSC1_2, param::OSC2_2, param::OSC3_2 };
    const param::Index oscPhase[3] = { param::OSC1_5, param::OSC2_5, param::OSC3_5 };

    // The pass moves nothing when the last one moved nothing, and since then neither a smoothed
    // value (the sample's inputs were reused, so they are bit for bit what that pass left) nor a
    // target (the snapshot, pitch bend, channel pressure) has changed.
    const bool settled = sampleInputsReused && smoothingSettled && pitchBend == smoothedPitchBend
                         && channelPressure == smoothedChannelPressure;
    sampleSteady = sounded && settled;
    if (sounded && !settled)
    {
        bool moved = moveToward(smoothedPitchBend, pitchBend, 0.0001f);
        moved |= moveToward(smoothedChannelPressure, channelPressure, 0.01f);
        moved |= moveToward(smoothedVolume, values[param::OUTPUT_2], 0.01f);
        if (smoothedVolume != outputGainVolume)
        {
            const float newGain = std::pow(10.0f, smoothedVolume * 0.3f - 6.0f);
            outputGain = newGain > 1e-6f ? newGain : 0.0f;
            outputGainVolume = smoothedVolume;
            moved = true;
        }
        moved |= moveToward(smoothedLfoDestShape, values[param::LFODEST_3], 0.05f);
        for (int k = 0; k < 3; ++k)
        {
            moved |= moveToward(smoothedOsc[k].unison, values[oscUnison[k]], 0.01f);
            moved |= moveToward(smoothedOsc[k].shape, values[oscShape[k]], 0.01f);
            moved |= moveToward(smoothedOsc[k].phase, values[oscPhase[k]], 0.01f);
        }
        moved |= moveToward(smoothedDelayTime, values[param::DELAY_1], 0.1f);
        moved |= moveToward(smoothedLowPassCutoff, values[param::FILTER_1], 3.0f);
        moved |= moveToward(smoothedHighPassCutoff, values[param::FILTER_2], 3.0f);
        smoothingSettled = !moved;
    }
    else if (!sounded)
    {
        smoothingSettled = false;
        // Nothing to click: jump. The phases keep their values, and the gain follows the
        // jumped Volume when a voice sounds again.
        smoothedChannelPressure = channelPressure;
        smoothedVolume = values[param::OUTPUT_2];
        smoothedLfoDestShape = values[param::LFODEST_3];
        for (int k = 0; k < 3; ++k)
        {
            smoothedOsc[k].shape = values[oscShape[k]];
            smoothedOsc[k].unison = values[oscUnison[k]];
        }
        smoothedDelayTime = values[param::DELAY_1];
        smoothedLowPassCutoff = values[param::FILTER_1];
        smoothedHighPassCutoff = values[param::FILTER_2];
        smoothedPitchBend = pitchBend;
    }

    captureScopeSample(voiceSum);
    delay.process(outputLeft, outputRight, smoothedDelayTime, values[param::DELAY_2], values[param::DELAY_3],
                  currentSampleRate, stored(param::PAN) <= 0.0f);

    const float mid = (outputLeft + outputRight) * 0.5f;
    const float side = (outputLeft - outputRight) * values[param::DELAY_4] * 0.01f;
    outputRight = guardOutput((mid - side) * gain);
    outputLeft = guardOutput((mid + side) * gain);
}

void SynthEngine::captureScopeSample(float x) noexcept
{
    // Before the first parameter push the stored scale is 0; one sample per point then.
    if (!scope.add(x, std::max(static_cast<int>(stored(param::H_SCALE)), 1)))
        return;
    bool sounding = false;
    for (int i = 0; i < activeVoiceLimit; ++i)
        sounding = sounding || voices[i].isSounding();
    scope.showFrame(scopeTriggerLevel(stored(param::V_SCALE), stored(param::TRIGGER_LEVEL)), sounding);
}

namespace
{
// Exchanges the state of two lanes in every stage that keeps state in lanes.
void swapLaneState(VoiceLanes& lanes, int a, int b) noexcept
{
    for (auto& oscillator : lanes.oscillators)
        oscillator.swapState(a, b);
    lanes.filters.swapState(a, b);
}
} // namespace

void placeInFirstLanes(VoiceLanes& lanes, const SoundingVoices& voices) noexcept
{
    // Whether any of them is elsewhere, over all lanes at once: this runs every sample.
    int32_t elsewhere = 0;
    for (int k = 0; k < maxVoiceLanes; ++k)
        elsewhere |= (lanes.voiceIn[k] ^ voices.voice[k]) & -static_cast<int32_t>(k < voices.count);
    if (elsewhere == 0)
        return;
    // The lanes before k hold the voices before the k-th already, so the k-th voice's state
    // lies in lane k or to its right.
    for (int k = 0; k < voices.count; ++k)
    {
        const int voice = voices.voice[k];
        const int from = lanes.laneOf[voice];
        if (from == k)
            continue;
        swapLaneState(lanes, k, from);
        const int displaced = lanes.voiceIn[k];
        lanes.voiceIn[k] = voice;
        lanes.voiceIn[from] = displaced;
        lanes.laneOf[voice] = k;
        lanes.laneOf[displaced] = from;
    }
}

void SynthEngine::renderVoices(float& left, float& right, float& sum) noexcept
{
    const SampleInputs& in = sampleInputs;
    VoiceLanes& lanes = voiceLanes;
    FilterLanes& F = lanes.filters;
    const SoundingVoices& playing = lanes.sounding; // the sounding voices by number, in voice order

    // The k-th sounding voice renders in lane k, so that the lane loops run as narrow as the
    // number of sounding voices allows.
    SoundingVoices& sounding = lanes.firstLanes;
    if (sounding.count != playing.count)
        sounding.setFirstLanes(playing.count);
    placeInFirstLanes(lanes, playing);

    // Voice by voice, in voice order: the steps that draw random numbers or change what the
    // voices after them see. Each hands its results to the voice's lane.
    for (int k = 0; k < playing.count; ++k)
    {
        SynthVoice& voice = voices[playing.voice[k]];
        renderLfo(voice, in.lfo);
        prepareOscillators(voice, k, in.oscillators, lanes.oscillators);
        lanes.noise[k] = renderNoise(voice, in.noise);
        voice.filterEnvelope.value = filterEnvelope(voice, in.envelopes);
        lanes.envelope[k] = ampEnvelope(voice, in.envelopes);
        moveToward(voice.velocityGain, voice.velocityGainTarget, in.voice.gainStep);
        // The working levels take this sample's settings: a change reaches the oscillators and
        // the noise from the next voice on.
        for (int n = 0; n < 3; ++n)
            workingMix[n] = in.voice.mix[n];
        workingNoise = in.noise.level;
        workingNoiseFreq = in.noise.frequency;
        prepareFilters(voice, k, F);
    }

    // Lane by lane: the oscillators; ring modulation pairs oscillators 2 and 1, and oscillator
    // 3 and the noise join them ahead of the filters.
    renderOscillatorLanes(lanes.oscillators, in.oscillators, waveTable, sounding);
    const float ring = in.voice.ring, ringCarrier = in.voice.ringCarrier;
    const bool linearFm = in.oscillators.linearFm;
    const float* const o1 = lanes.oscillators[0].out;
    const float* const o2 = lanes.oscillators[1].out;
    const float* const o3 = lanes.oscillators[2].out;
    withLaneShape(sounding, [&](auto shape) {
        for (int l = 0; l < decltype(shape)::lanes; ++l)
        {
            const float pair = ring > 0.0f ? (o2[l] * ring + ringCarrier) * o1[l] : o2[l] + o1[l];
            F.signal[l] = (lanes.noise[l] + pair) + (linearFm ? 0.0f : o3[l]);
        }
    });

    // The filters, each followed by the amplitude envelope: with the high-pass on, the envelope
    // scales the voice twice, part of its sound.
    const auto applyEnvelope = [&](auto shape) {
        for (int l = 0; l < decltype(shape)::lanes; ++l)
            F.signal[l] = F.signal[l] * lanes.envelope[l];
    };
    trackingLanes(F, in.filters, sounding);
    lowPassLanes(F, in.filters, sounding);
    withLaneShape(sounding, applyEnvelope);
    if (in.filters.highPassOn)
    {
        highPassLanes(F, in.filters, sounding);
        withLaneShape(sounding, applyEnvelope);
    }

    // Voice by voice: aftertouch and velocity gain, the pan, and the sums.
    for (int k = 0; k < playing.count; ++k)
    {
        SynthVoice& voice = voices[playing.voice[k]];
        if (!in.voice.scatterOn)
        {
            voice.leftGain = voice.rightGain = voice.leftGainTarget = voice.rightGainTarget = voice.centreGain;
        }
        else
        {
            moveToward(voice.leftGain, voice.leftGainTarget, in.voice.gainStep);
            moveToward(voice.rightGain, voice.rightGainTarget, in.voice.gainStep);
        }

        const float s = in.voice.aftertouchGain * voice.velocityGain * F.signal[k];
        left += s * voice.leftGain;
        right += s * voice.rightGain;
        sum += s;
    }
}

} // namespace kestavon
