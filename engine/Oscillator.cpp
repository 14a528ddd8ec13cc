#include "Oscillator.h"

#include "SampleInputs.h"
#include "SynthEngine.h"

#include <cmath>

namespace kestavon
{

float oscillator::wrapPhase(float phase, float period) noexcept
{
    float wrapped = std::fmod(phase, period);
    if (wrapped < 0.0f)
        wrapped += period;
    // NaN, infinity, or a negative remainder that rounded up to the period itself.
    if (!(wrapped >= 0.0f && wrapped < period))
        wrapped = 0.0f;
    return wrapped;
}

namespace
{
using namespace oscillator;

// The three oscillators share one algorithm; this binds it to one oscillator's fields and
// to what sets the oscillators apart. Built where it is used, so that the references fold
// into fixed offsets into the voice.
struct OscillatorSlot
{
    float& frequency;
    float& phase;
    float& pulsePhase;
    float& unisonPhaseA;
    float& unisonPulsePhaseA;
    float& unisonPhaseB;
    float& unisonPulsePhaseB;
    int32_t& glideCounter;
    int32_t& noteIndex;
    int32_t& baseNote;
    DriftGenerator& driftMain;
    DriftGenerator& driftA;
    DriftGenerator& driftB;
    const float& mix;
    float unisonDown, unisonUp;
};

// Selector values 0..6 select {1,2,3}, {1}, {2}, {3}, {1,2}, {2,3}, {1,3}.
constexpr unsigned oscillatorSelectors[3] = { 0b1010011, 0b0110101, 0b1101001 };

KESTAVON_ALWAYS_INLINE OscillatorSlot slot1(SynthVoice& v) noexcept
{
    return { v.osc1Frequency, v.osc1Phase, v.osc1PulsePhase, v.osc1UnisonPhaseA, v.osc1UnisonPulsePhaseA,
             v.osc1UnisonPhaseB, v.osc1UnisonPulsePhaseB, v.osc1GlideCounter, v.osc1NoteIndex, v.osc1BaseNote,
             v.osc1DriftMain, v.osc1DriftA, v.osc1DriftB, v.parentEngine->workingMix1, 0.11002313f, 0.10745242f };
}

KESTAVON_ALWAYS_INLINE OscillatorSlot slot2(SynthVoice& v) noexcept
{
    return { v.osc2Frequency, v.osc2Phase, v.osc2PulsePhase, v.osc2UnisonPhaseA, v.osc2UnisonPulsePhaseA,
             v.osc2UnisonPhaseB, v.osc2UnisonPulsePhaseB, v.osc2GlideCounter, v.osc2NoteIndex, v.osc2BaseNote,
             v.osc2DriftMain, v.osc2DriftA, v.osc2DriftB, v.parentEngine->workingMix2, 0.06288439f, 0.06216538f };
}

KESTAVON_ALWAYS_INLINE OscillatorSlot slot3(SynthVoice& v) noexcept
{
    return { v.osc3Frequency, v.osc3Phase, v.osc3PulsePhase, v.osc3UnisonPhaseA, v.osc3UnisonPulsePhaseA,
             v.osc3UnisonPhaseB, v.osc3UnisonPulsePhaseB, v.osc3GlideCounter, v.osc3NoteIndex, v.osc3BaseNote,
             v.osc3DriftMain, v.osc3DriftA, v.osc3DriftB, v.parentEngine->workingMix3, 0.019523559f, 0.019912209f };
}

inline int truncated(float value) noexcept
{
    return static_cast<int>(value);
}

inline int clampNote(int note) noexcept
{
    return note < 0 ? 0 : (note > highestNote ? highestNote : note);
}

inline float noteFrequency(const SynthEngine& e, int note) noexcept
{
    return e.noteFrequencies[clampNote(note)];
}

inline float semitoneWidth(const SynthEngine& e, int note) noexcept
{
    return noteFrequency(e, note + 1) - noteFrequency(e, note);
}

inline bool selects(float storedSelector, unsigned mask) noexcept
{
    const int selector = truncated(storedSelector);
    return selector >= 0 && selector <= 6 && ((mask >> selector) & 1u) != 0;
}

// The playing frequency before drift: the (glided) note frequency plus fine tune and bend.
inline float tunedFrequency(const SynthEngine& e, const SampleInputs::Oscillators& in, int note, float frequency,
                            float fineTune) noexcept
{
    const float bend = in.bend;
    const float here = noteFrequency(e, note);
    const float bendHz = bend > 0.0f ? bend * (noteFrequency(e, note + in.bendRange) - here)
                                     : bend * (here - noteFrequency(e, note - in.bendRange));
    const float fine = (noteFrequency(e, note + 1) - here) * fineTune * 0.01f;
    return frequency + fine + bendHz;
}

// The reach is the distance in Hz to the next note, added straight to the increment in table
// samples per sample (scaled to 44.1 kHz): deep near the bottom of the range, a few semitones
// higher up. That uneven depth is part of the instrument's sound. Callers check that the LFO
// pitch selector includes the oscillator.
inline float lfoPitchTerm(const SynthEngine& e, const SampleInputs::Oscillators& in, float lfo, int note,
                          float frequency) noexcept
{
    const float toNextNote = noteFrequency(e, note + 1) - frequency;
    return toNextNote * in.depth * in.lfoPitchRate * lfo * in.lfoPitchAmount * 0.01f;
}

// One step of a drift generator toward its bound (in Hz); a turn draws a fresh rate.
inline float stepDrift(DriftGenerator& g, SynthEngine& e, float bound) noexcept
{
    if (g.direction == 1)
    {
        g.value += g.rate / e.sampleRate;
        if (g.value >= bound)
        {
            g.value = bound;
            g.direction = 0;
            g.rate = e.nextDriftRate();
        }
    }
    else
    {
        g.value -= g.rate / e.sampleRate;
        if (g.value <= -bound)
        {
            g.value = -bound;
            g.direction = 1;
            g.rate = e.nextDriftRate();
        }
    }
    return g.value;
}

// The drift bound of an oscillator playing at a note: a share of the semitone set by Vintage.
inline float driftBound(float semitone, float vintage) noexcept
{
    return semitone * 0.01f * vintage;
}

float stepDriftAtNote(DriftGenerator& g, SynthEngine& e, int note) noexcept
{
    return stepDrift(g, e, driftBound(semitoneWidth(e, note), e.stored(param::OUTPUT_3)));
}

// Moves the note index and frequency toward the coarse-tuned base note: in semitone steps
// of a fixed number of samples when gliding, at once otherwise.
KESTAVON_ALWAYS_INLINE void followNote(SynthVoice& v, const OscillatorSlot& o, const SampleInputs::Oscillators& in,
                                       int coarse) noexcept
{
    auto& e = *v.parentEngine;
    int target = coarse + o.baseNote;
    target = target < 0 ? 0 : (target > 120 ? 120 : target);

    const bool glideFromHeld = e.monoNoteStackTop > 0 || (e.monoNoteStackTop == 0 && e.returningToHeldNote == 1);
    const bool gliding = in.glideAllowed && (in.glideMode == 0 || (in.glideMode == 1 && glideFromHeld));

    if (!gliding)
    {
        // A mono voice fading out for a new note keeps its old pitch until the fade ends.
        if (e.activeVoiceLimit > 1 || v.ampState != StealFade)
        {
            o.noteIndex = target;
            o.frequency = e.noteFrequencies[target];
        }
        return;
    }

    const float glide = in.glide;
    const float targetFrequency = noteFrequency(e, target);
    const float samplesPerSemitone = glide * 100.0f;
    int& note = o.noteIndex;
    bool ended = false;

    if (o.frequency < targetFrequency)
    {
        o.frequency += semitoneWidth(e, note) * 0.01f / glide;
        if (static_cast<float>(++o.glideCounter) >= samplesPerSemitone)
        {
            o.glideCounter = 0;
            ended = ++note >= target;
        }
    }
    else if (o.frequency > targetFrequency)
    {
        o.frequency -= (noteFrequency(e, note) - noteFrequency(e, note - 1)) * 0.01f / glide;
        if (static_cast<float>(++o.glideCounter) >= samplesPerSemitone)
        {
            o.glideCounter = 0;
            ended = --note <= target;
        }
    }

    if (ended)
    {
        note = target;
        o.frequency = targetFrequency;
        e.returningToHeldNote = 0;
    }
}

// Interpolated read of a table at a phase; the index pair is wrapped into one cycle. The
// second index comes from phase + 1, not from the first index + 1: near the top of a float
// octave the sum rounds, and the read follows that rounding.
struct ReadPoint
{
    int i0, i1;
    float fraction;
};

KESTAVON_ALWAYS_INLINE ReadPoint readPoint(float phase, int offset) noexcept
{
    const int whole = static_cast<int>(phase);
    return { (whole + offset) & tableMask, (static_cast<int>(phase + 1.0f) + offset) & tableMask,
             phase - static_cast<float>(whole) };
}

KESTAVON_ALWAYS_INLINE float forward(const float* table, ReadPoint r) noexcept
{
    return table[r.i0] + (table[r.i1] - table[r.i0]) * r.fraction;
}

// The cycle read backwards: a falling saw read this way rises.
KESTAVON_ALWAYS_INLINE float reversed(const float* table, ReadPoint r) noexcept
{
    return table[tableLength - r.i0] + (table[tableLength - r.i1] - table[tableLength - r.i0]) * r.fraction;
}

// A pulse read position: the phase moved by the pulse offset, back into the cycle once.
KESTAVON_ALWAYS_INLINE float pulsePosition(float phase, float pulseOffset) noexcept
{
    const float position = phase + pulseOffset;
    return position >= static_cast<float>(tableLength) ? position - static_cast<float>(tableLength) : position;
}

enum class Role
{
    modulated, // oscillator 1: sync and FM
    plain,     // oscillator 2
    fmSource,  // oscillator 3
};

template <Role role>
KESTAVON_ALWAYS_INLINE float renderOscillator(SynthVoice& v, const OscillatorSlot& o, const SampleInputs::Oscillators& in,
                                              const SampleInputs::Oscillator& own) noexcept
{
    auto& e = *v.parentEngine;
    const float lfo = v.lfoOutput;

    // Oscillators 2 and 3 take their LFO pitch from before this sample's glide step.
    float lfoPitch = 0.0f;
    if (role != Role::modulated && own.pitchSelected)
        lfoPitch = lfoPitchTerm(e, in, lfo, o.noteIndex, o.frequency);

    // Shape: five segments, sine .. triangle .. reversed saw .. square .. narrow pulse.
    float shapeAmount = own.shape + lfo * own.shaperDepth * in.lfoShapeAmount;
    shapeAmount = shapeAmount < 0.0f ? 0.0f : (shapeAmount > 100.0f ? 100.0f : shapeAmount);
    const float u = shapeAmount * 0.04f;
    const int segment = truncated(u);
    float pulseOffset = 0.0f;
    if (segment == 2)
        pulseOffset = (4.0f - u) * 2048.0f;
    else if (segment == 3)
        pulseOffset = (4.0f - u) * 1740.8f + 307.2f;
    else if (segment == 4)
        pulseOffset = 307.2f;

    // The LFO's third destination is either amplitude or read phase.
    const float ampMod = in.lfoSelect == 0 ? lfo * own.ampDepth * in.lfoDest4 * 0.01f : 0.0f;
    const float phaseMod = in.lfoSelect == 1 ? lfo * own.ampDepth : 0.0f;
    const int readOffset = truncated(in.lfoDest4Phase * phaseMod + own.phaseOffset);

    followNote(v, o, in, own.coarse);
    const int note = o.noteIndex;
    const float semitone = semitoneWidth(e, note);
    const float frequency = tunedFrequency(e, in, note, o.frequency, own.fineTune);
    const float bound = driftBound(semitone, in.vintage);

    if (role == Role::modulated && (in.sync < 0.5f || in.lfoPitchOnlyFirst) && own.pitchSelected)
        lfoPitch = lfoPitchTerm(e, in, lfo, note, o.frequency);

    const float tableStep = in.tableStep;
    float inc = tableStep * (frequency + stepDrift(o.driftMain, e, bound)) + lfoPitch;
    if (role == Role::modulated && in.linearFm)
        inc += v.osc3Output * 50.0f;

    // Hard sync: oscillator 1 wraps after one cycle of oscillator 2, measured in its own
    // phase units. Oscillator 2's increment can stop or reverse under deep LFO pitch or a
    // large downward bend, and oscillator 1's under FM; then it runs unsynced.
    float period = static_cast<float>(tableLength);
    if (role == Role::modulated && in.sync > 0.5f)
    {
        const int masterNote = v.osc2NoteIndex;
        const float masterTuned = tunedFrequency(e, in, masterNote, v.osc2Frequency, in.osc[1].fineTune);
        const float master = masterTuned + stepDrift(v.osc2DriftMain, e, driftBound(semitoneWidth(e, masterNote), in.vintage));
        if (master > 0.0f)
        {
            const float masterPitch = in.osc[1].pitchSelected ? lfoPitchTerm(e, in, lfo, masterNote, v.osc2Frequency) : 0.0f;
            const float masterInc = masterPitch + tableStep * master;
            if (masterInc > minimumSyncIncrement)
            {
                const float synced = inc / masterInc * static_cast<float>(tableLength);
                if (synced > 0.0f && synced <= maximumSyncPeriod)
                    period = synced;
            }
        }
    }

    // Reads below use the phases from before this update.
    const float phase = o.phase;
    const float pulsePhase = o.pulsePhase;
    o.phase = advancePhase(phase, inc, period);
    o.pulsePhase = pulsePosition(o.phase, pulseOffset);

    const float unison = own.unison;
    const float phaseA = o.unisonPhaseA, pulsePhaseA = o.unisonPulsePhaseA;
    const float phaseB = o.unisonPhaseB, pulsePhaseB = o.unisonPulsePhaseB;
    if (unison > 0.0f)
    {
        const float incA = tableStep * (stepDrift(o.driftA, e, bound) + frequency - semitone * o.unisonDown * unison) + lfoPitch;
        const float incB = tableStep * (stepDrift(o.driftB, e, bound) + frequency + semitone * o.unisonUp * unison) + lfoPitch;
        o.unisonPhaseA = advancePhase(phaseA, incA, period);
        o.unisonPhaseB = advancePhase(phaseB, incB, period);
        o.unisonPulsePhaseA = pulsePosition(o.unisonPhaseA, pulseOffset);
        o.unisonPulsePhaseB = pulsePosition(o.unisonPhaseB, pulseOffset);
    }

    // An upward bend reads the tables of the note it bends toward, so it stays band-limited.
    const int tableNote = clampNote(note + in.tableBend);
    const float* sine = e.waveTable + sineTable * SynthEngine::waveTableStride;
    const float* triangle = e.waveTable + (triangleTables + tableNote) * SynthEngine::waveTableStride;
    const float* saw = e.waveTable + (sawTables + tableNote) * SynthEngine::waveTableStride;

    const ReadPoint p = readPoint(phase, readOffset);
    const ReadPoint q = readPoint(pulsePhase, readOffset);
    float sample = 0.0f;
    switch (segment)
    {
        case 0: sample = 1.6634127f * (1.0f - u) * forward(sine, p) + u * forward(triangle, q); break;
        case 1: sample = (2.0f - u) * forward(triangle, p) + (u - 1.0f) * reversed(saw, q); break;
        case 2: sample = (u - 2.0f) * forward(saw, p) + reversed(saw, q); break;
        case 3: sample = forward(saw, p) + reversed(saw, q) + (u - 3.0f) * 0.85f; break;
        default: sample = forward(saw, p) + reversed(saw, q) + 0.85f; break;
    }
    if (segment <= 1)
        o.pulsePhase = o.phase;

    if (unison > 0.0f)
    {
        const ReadPoint a = readPoint(phaseA, 0), a2 = readPoint(pulsePhaseA, 0);
        const ReadPoint b = readPoint(phaseB, 0), b2 = readPoint(pulsePhaseB, 0);
        float pair = 0.0f;
        switch (segment)
        {
            case 0:
                pair = u * (forward(triangle, a2) + forward(triangle, b2)) + (1.0f - u) * (forward(sine, a) + forward(sine, b));
                break;
            case 1:
                pair = (u - 1.0f) * (reversed(saw, a2) + reversed(saw, b2)) + (2.0f - u) * (forward(triangle, a) + forward(triangle, b));
                break;
            case 2:
                pair = (u - 2.0f) * (forward(saw, a) + forward(saw, b)) + reversed(saw, a2) + reversed(saw, b2);
                break;
            default:
                pair = forward(saw, a) + forward(saw, b) + reversed(saw, a2) + reversed(saw, b2);
                break;
        }
        if (segment <= 1)
        {
            o.unisonPulsePhaseA = o.unisonPhaseA;
            o.unisonPulsePhaseB = o.unisonPhaseB;
        }
        sample += unison * pair;
    }

    return (sample - ampMod * sample) * o.mix * 0.1f;
}

// The inputs an oscillator called on its own works from: the stored values as they are now
// and the engine's own modulation amount.
SampleInputs::Oscillators currentOscillatorInputs(SynthEngine& e) noexcept
{
    e.refreshSnapshot();
    SampleInputs::Oscillators in;
    prepareOscillatorInputs(in, e, e.effectiveModAmount);
    return in;
}
} // namespace

void prepareOscillatorInputs(SampleInputs::Oscillators& in, const SynthEngine& e, float effectiveModAmount) noexcept
{
    const float* stored = e.snapshot;
    float depth = effectiveModAmount * 0.01f;
    if (truncated(stored[param::AFTERTOUCH_1]) == 4)
        depth += e.smoothedChannelPressure * 0.0001f * stored[param::AFTERTOUCH_2];
    in.depth = depth;

    const param::Index first[3] = { param::OSC1_1, param::OSC2_1, param::OSC3_1 };
    for (int n = 0; n < 3; ++n)
    {
        auto& osc = in.osc[n];
        const auto& smoothed = e.smoothedOsc[n];
        osc.shape = smoothed.shape;
        osc.unison = smoothed.unison * 0.01f;
        osc.phaseOffset = smoothed.phase * 11.377778f;
        osc.coarse = truncated(stored[first[n] + 2]);
        osc.fineTune = stored[first[n] + 3];
        osc.pitchSelected = selects(stored[param::LFO_PITCH], oscillatorSelectors[n]);
        osc.shaperDepth = selects(stored[param::LFO_SHAPER], oscillatorSelectors[n]) ? depth : 0.0f;
        osc.ampDepth = selects(stored[param::LFO_AMP], oscillatorSelectors[n]) ? depth : 0.0f;
    }

    in.tableStep = static_cast<float>(tableLength) / e.sampleRate;
    in.lfoPitchRate = 44100.0f / e.sampleRate;
    in.lfoPitchAmount = stored[param::LFODEST_1];
    in.lfoShapeAmount = e.smoothedLfoDestShape;
    in.lfoDest4 = stored[param::LFODEST_4];
    in.lfoDest4Phase = in.lfoDest4 * 40.96f;
    in.lfoSelect = truncated(stored[param::LFO_SELECT]);
    in.bend = e.smoothedPitchBend;
    in.bendRange = pitchBendRangeFor(stored[param::PITCH_BEND]);
    in.tableBend = in.bend > 0.0f ? in.bendRange : 0;
    in.vintage = stored[param::OUTPUT_3];
    in.sync = stored[param::SYNC];
    in.lfoPitchOnlyFirst = truncated(stored[param::LFO_PITCH]) == 1;
    in.linearFm = truncated(stored[param::LINEAR_FM]) == 1;
    in.glide = stored[param::OUTPUT_1] * e.sampleRate / 96000.0f;
    in.glideAllowed = e.glideNoteCount == 2 && in.glide > 0.0f && e.activeVoiceLimit == 1;
    in.glideMode = truncated(stored[param::GLIDE_MODE]);
}

void SynthVoice::renderOscillators(const SampleInputs& inputs, float& o3, float& o2, float& o1) noexcept
{
    const auto& in = inputs.oscillators;
    osc3Output = renderOscillator<Role::fmSource>(*this, slot3(*this), in, in.osc[2]);
    o3 = in.linearFm ? 0.0f : osc3Output;
    o2 = renderOscillator<Role::plain>(*this, slot2(*this), in, in.osc[1]);
    o1 = renderOscillator<Role::modulated>(*this, slot1(*this), in, in.osc[0]);
}

float SynthVoice::renderOscillator1() noexcept
{
    const auto in = currentOscillatorInputs(*parentEngine);
    return renderOscillator<Role::modulated>(*this, slot1(*this), in, in.osc[0]);
}

float SynthVoice::renderOscillator2() noexcept
{
    const auto in = currentOscillatorInputs(*parentEngine);
    return renderOscillator<Role::plain>(*this, slot2(*this), in, in.osc[1]);
}

float SynthVoice::renderOscillator3() noexcept
{
    const auto in = currentOscillatorInputs(*parentEngine);
    osc3Output = renderOscillator<Role::fmSource>(*this, slot3(*this), in, in.osc[2]);
    return in.linearFm ? 0.0f : osc3Output;
}

namespace
{
float lfoPitchModulation(const SynthEngine& e, float lfo, int note, float frequency, unsigned mask) noexcept
{
    if (!selects(e.stored(param::LFO_PITCH), mask))
        return 0.0f;
    float depth = e.effectiveModAmount * 0.01f;
    if (truncated(e.stored(param::AFTERTOUCH_1)) == 4)
        depth += e.smoothedChannelPressure * 0.0001f * e.stored(param::AFTERTOUCH_2);
    const float toNextNote = noteFrequency(e, note + 1) - frequency;
    return toNextNote * depth * (44100.0f / e.sampleRate) * lfo * e.stored(param::LFODEST_1) * 0.01f;
}
} // namespace

float SynthVoice::lfoPitchModulation1() const noexcept
{
    return lfoPitchModulation(*parentEngine, lfoOutput, osc1NoteIndex, osc1Frequency, oscillatorSelectors[0]);
}

float SynthVoice::lfoPitchModulation2() const noexcept
{
    return lfoPitchModulation(*parentEngine, lfoOutput, osc2NoteIndex, osc2Frequency, oscillatorSelectors[1]);
}

float SynthVoice::driftOsc1A() noexcept { return stepDriftAtNote(osc1DriftA, *parentEngine, osc1NoteIndex); }
float SynthVoice::driftOsc1B() noexcept { return stepDriftAtNote(osc1DriftB, *parentEngine, osc1NoteIndex); }
float SynthVoice::driftOsc1C() noexcept { return stepDriftAtNote(osc1DriftMain, *parentEngine, osc1NoteIndex); }
float SynthVoice::driftOsc2A() noexcept { return stepDriftAtNote(osc2DriftA, *parentEngine, osc2NoteIndex); }
float SynthVoice::driftOsc2B() noexcept { return stepDriftAtNote(osc2DriftB, *parentEngine, osc2NoteIndex); }
float SynthVoice::driftOsc2C() noexcept { return stepDriftAtNote(osc2DriftMain, *parentEngine, osc2NoteIndex); }
float SynthVoice::driftOsc3A() noexcept { return stepDriftAtNote(osc3DriftA, *parentEngine, osc3NoteIndex); }
float SynthVoice::driftOsc3B() noexcept { return stepDriftAtNote(osc3DriftB, *parentEngine, osc3NoteIndex); }
float SynthVoice::driftOsc3C() noexcept { return stepDriftAtNote(osc3DriftMain, *parentEngine, osc3NoteIndex); }

void SynthVoice::startOscillators(int note, bool resetPhases) noexcept
{
    osc1NoteIndex = osc1BaseNote = note;
    osc2NoteIndex = osc2BaseNote = note;
    osc3NoteIndex = osc3BaseNote = note;
    osc1Frequency = osc2Frequency = osc3Frequency = noteFrequency(*parentEngine, note);
    if (resetPhases)
        osc1Phase = osc2Phase = osc3Phase = 0.0f;
    restartOscillatorDrift();
}

void SynthVoice::setOscillatorBaseNotes(int note) noexcept
{
    osc1BaseNote = osc2BaseNote = osc3BaseNote = note;
    if (parentEngine->stored(param::OUTPUT_1) > 0.0f)
        osc1GlideCounter = osc2GlideCounter = osc3GlideCounter = 0;
}

void SynthVoice::restartOscillatorDrift() noexcept
{
    osc1DriftMain.rate = osc2DriftMain.rate = osc3DriftMain.rate = 1.0f;
}

} // namespace kestavon
