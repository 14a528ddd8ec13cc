#include "Oscillator.h"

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
// to what sets the oscillators apart.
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
    const SynthEngine::OscillatorSmoothing& smoothed;
    const float& mix;
    int firstParameter;     // OSCn_1; OSCn_2 .. OSCn_5 follow it
    unsigned selectorMask;  // bit s set: LFO destination selector value s includes this oscillator
    float unisonDown, unisonUp;
};

// Selector values 0..6 select {1,2,3}, {1}, {2}, {3}, {1,2}, {2,3}, {1,3}.
constexpr unsigned oscillator1Selectors = 0b1010011;
constexpr unsigned oscillator2Selectors = 0b0110101;
constexpr unsigned oscillator3Selectors = 0b1101001;

OscillatorSlot slot1(SynthVoice& v) noexcept
{
    auto& e = *v.parentEngine;
    return { v.osc1Frequency, v.osc1Phase, v.osc1PulsePhase, v.osc1UnisonPhaseA, v.osc1UnisonPulsePhaseA,
             v.osc1UnisonPhaseB, v.osc1UnisonPulsePhaseB, v.osc1GlideCounter, v.osc1NoteIndex, v.osc1BaseNote,
             v.osc1DriftMain, v.osc1DriftA, v.osc1DriftB, e.smoothedOsc[0], e.workingMix1,
             param::OSC1_1, oscillator1Selectors, 0.11002313f, 0.10745242f };
}

OscillatorSlot slot2(SynthVoice& v) noexcept
{
    auto& e = *v.parentEngine;
    return { v.osc2Frequency, v.osc2Phase, v.osc2PulsePhase, v.osc2UnisonPhaseA, v.osc2UnisonPulsePhaseA,
             v.osc2UnisonPhaseB, v.osc2UnisonPulsePhaseB, v.osc2GlideCounter, v.osc2NoteIndex, v.osc2BaseNote,
             v.osc2DriftMain, v.osc2DriftA, v.osc2DriftB, e.smoothedOsc[1], e.workingMix2,
             param::OSC2_1, oscillator2Selectors, 0.06288439f, 0.06216538f };
}

OscillatorSlot slot3(SynthVoice& v) noexcept
{
    auto& e = *v.parentEngine;
    return { v.osc3Frequency, v.osc3Phase, v.osc3PulsePhase, v.osc3UnisonPhaseA, v.osc3UnisonPulsePhaseA,
             v.osc3UnisonPhaseB, v.osc3UnisonPulsePhaseB, v.osc3GlideCounter, v.osc3NoteIndex, v.osc3BaseNote,
             v.osc3DriftMain, v.osc3DriftA, v.osc3DriftB, e.smoothedOsc[2], e.workingMix3,
             param::OSC3_1, oscillator3Selectors, 0.019523559f, 0.019912209f };
}

int truncated(float value) noexcept
{
    return static_cast<int>(value);
}

int clampNote(int note) noexcept
{
    return note < 0 ? 0 : (note > highestNote ? highestNote : note);
}

float noteFrequency(const SynthEngine& e, int note) noexcept
{
    return e.noteFrequencies[clampNote(note)];
}

float semitoneWidth(const SynthEngine& e, int note) noexcept
{
    return noteFrequency(e, note + 1) - noteFrequency(e, note);
}

bool selects(const SynthEngine& e, int selectorParameter, unsigned mask) noexcept
{
    const int selector = truncated(e.stored(selectorParameter));
    return selector >= 0 && selector <= 6 && ((mask >> selector) & 1u) != 0;
}

float modulationDepth(const SynthEngine& e) noexcept
{
    float depth = e.effectiveModAmount * 0.01f;
    if (truncated(e.stored(param::AFTERTOUCH_1)) == 4)
        depth += e.smoothedChannelPressure * 0.0001f * e.stored(param::AFTERTOUCH_2);
    return depth;
}

// The playing frequency before drift: the (glided) note frequency plus fine tune and bend.
float tunedFrequency(const SynthEngine& e, int note, float frequency, float fineTune) noexcept
{
    const int range = e.pitchBendRange();
    const float bend = e.smoothedPitchBend;
    const float bendHz = bend > 0.0f ? bend * (noteFrequency(e, note + range) - noteFrequency(e, note))
                                     : bend * (noteFrequency(e, note) - noteFrequency(e, note - range));
    const float fine = semitoneWidth(e, note) * fineTune * 0.01f;
    return frequency + fine + bendHz;
}

// The reach is the distance in Hz to the next note, added straight to the increment in table
// samples per sample (scaled to 44.1 kHz): deep near the bottom of the range, a few semitones
// higher up. That uneven depth is part of the instrument's sound.
float lfoPitchTerm(const SynthEngine& e, float lfo, int note, float frequency, unsigned mask) noexcept
{
    if (!selects(e, param::LFO_PITCH, mask))
        return 0.0f;
    const float toNextNote = noteFrequency(e, note + 1) - frequency;
    return toNextNote * modulationDepth(e) * (44100.0f / e.sampleRate) * lfo * e.stored(param::LFODEST_1) * 0.01f;
}

float stepDrift(DriftGenerator& g, SynthEngine& e, int note) noexcept
{
    const float bound = semitoneWidth(e, note) * 0.01f * e.stored(param::OUTPUT_3);
    bool turned = false;
    if (g.direction == 1)
    {
        g.value += g.rate / e.sampleRate;
        if (g.value >= bound)
        {
            g.value = bound;
            g.direction = 0;
            turned = true;
        }
    }
    else
    {
        g.value -= g.rate / e.sampleRate;
        if (g.value <= -bound)
        {
            g.value = -bound;
            g.direction = 1;
            turned = true;
        }
    }
    if (turned)
        g.rate = e.nextDriftRate();
    return g.value;
}

// Moves the note index and frequency toward the coarse-tuned base note: in semitone steps
// of a fixed number of samples when gliding, at once otherwise.
void followNote(SynthVoice& v, OscillatorSlot& o) noexcept
{
    auto& e = *v.parentEngine;
    int target = truncated(e.stored(o.firstParameter + 2)) + o.baseNote;
    target = target < 0 ? 0 : (target > 120 ? 120 : target);

    const float glide = e.stored(param::OUTPUT_1) * e.sampleRate / 96000.0f;
    const int glideMode = truncated(e.stored(param::GLIDE_MODE));
    const bool glideFromHeld = e.monoNoteStackTop > 0 || (e.monoNoteStackTop == 0 && e.returningToHeldNote == 1);
    const bool gliding = e.glideNoteCount == 2 && glide > 0.0f && e.activeVoiceLimit == 1
                         && (glideMode == 0 || (glideMode == 1 && glideFromHeld));

    if (!gliding)
    {
        // A mono voice fading out for a new note keeps its old pitch until the fade ends.
        if (e.activeVoiceLimit > 1 || v.ampState != StealFade)
        {
            o.noteIndex = target;
            o.frequency = noteFrequency(e, target);
        }
        return;
    }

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

// Interpolated read position in a table; the index pair is wrapped into one cycle.
struct ReadPoint
{
    int i0, i1;
    float fraction;
};

ReadPoint readPoint(float phase, int offset) noexcept
{
    const int whole = static_cast<int>(phase);
    return { (whole + offset) & tableMask, (static_cast<int>(phase + 1.0f) + offset) & tableMask,
             phase - static_cast<float>(whole) };
}

float forward(const float* table, ReadPoint r) noexcept
{
    return table[r.i0] + (table[r.i1] - table[r.i0]) * r.fraction;
}

// The cycle read backwards: a falling saw read this way rises.
float reversed(const float* table, ReadPoint r) noexcept
{
    return table[tableLength - r.i0] + (table[tableLength - r.i1] - table[tableLength - r.i0]) * r.fraction;
}

enum class Role
{
    modulated, // oscillator 1: sync and FM
    plain,     // oscillator 2
    fmSource,  // oscillator 3
};

float renderOscillator(SynthVoice& v, OscillatorSlot o, Role role) noexcept
{
    auto& e = *v.parentEngine;
    const float lfo = v.lfoOutput;
    const float depth = modulationDepth(e);

    // Oscillators 2 and 3 take their LFO pitch from before this sample's glide step.
    float lfoPitch = role == Role::modulated ? 0.0f : lfoPitchTerm(e, lfo, o.noteIndex, o.frequency, o.selectorMask);

    // Shape: five segments, sine .. triangle .. reversed saw .. square .. narrow pulse.
    const float shaperDepth = selects(e, param::LFO_SHAPER, o.selectorMask) ? depth : 0.0f;
    float shapeAmount = o.smoothed.shape + lfo * shaperDepth * e.smoothedLfoDestShape;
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
    const float ampDepth = selects(e, param::LFO_AMP, o.selectorMask) ? depth : 0.0f;
    const int lfoSelect = truncated(e.stored(param::LFO_SELECT));
    const float lfoDest4 = e.stored(param::LFODEST_4);
    const float ampMod = lfoSelect == 0 ? lfo * ampDepth * lfoDest4 * 0.01f : 0.0f;
    const float phaseMod = lfoSelect == 1 ? lfo * ampDepth : 0.0f;
    const int readOffset = truncated(lfoDest4 * 40.96f * phaseMod + o.smoothed.phase * 11.377778f);

    followNote(v, o);
    const int note = o.noteIndex;
    const float frequency = tunedFrequency(e, note, o.frequency, e.stored(o.firstParameter + 3));

    const float sync = e.stored(param::SYNC);
    if (role == Role::modulated && (sync < 0.5f || truncated(e.stored(param::LFO_PITCH)) == 1))
        lfoPitch = lfoPitchTerm(e, lfo, note, o.frequency, o.selectorMask);

    const float tableStep = static_cast<float>(tableLength) / e.sampleRate;
    float inc = tableStep * (frequency + stepDrift(o.driftMain, e, note)) + lfoPitch;
    const bool linearFm = truncated(e.stored(param::LINEAR_FM)) == 1;
    if (role == Role::modulated && linearFm)
        inc += v.osc3Output * 50.0f;

    // Hard sync: oscillator 1 wraps after one cycle of oscillator 2, measured in its own
    // phase units. Oscillator 2's increment can stop or reverse under deep LFO pitch or a
    // large downward bend, and oscillator 1's under FM; then it runs unsynced.
    float period = static_cast<float>(tableLength);
    if (role == Role::modulated && sync > 0.5f)
    {
        const float master = tunedFrequency(e, v.osc2NoteIndex, v.osc2Frequency, e.stored(param::OSC2_4)) + v.driftOsc2C();
        if (master > 0.0f)
        {
            const float masterInc = v.lfoPitchModulation2() + tableStep * master;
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
    o.pulsePhase = o.phase + pulseOffset;
    if (o.pulsePhase >= static_cast<float>(tableLength))
        o.pulsePhase -= static_cast<float>(tableLength);

    const float unison = o.smoothed.unison * 0.01f;
    const float phaseA = o.unisonPhaseA, pulsePhaseA = o.unisonPulsePhaseA;
    const float phaseB = o.unisonPhaseB, pulsePhaseB = o.unisonPulsePhaseB;
    if (unison > 0.0f)
    {
        const float width = semitoneWidth(e, note);
        const float incA = tableStep * (stepDrift(o.driftA, e, note) + frequency - width * o.unisonDown * unison) + lfoPitch;
        const float incB = tableStep * (stepDrift(o.driftB, e, note) + frequency + width * o.unisonUp * unison) + lfoPitch;
        o.unisonPhaseA = advancePhase(phaseA, incA, period);
        o.unisonPhaseB = advancePhase(phaseB, incB, period);
        o.unisonPulsePhaseA = o.unisonPhaseA + pulseOffset;
        if (o.unisonPulsePhaseA >= static_cast<float>(tableLength))
            o.unisonPulsePhaseA -= static_cast<float>(tableLength);
        o.unisonPulsePhaseB = o.unisonPhaseB + pulseOffset;
        if (o.unisonPulsePhaseB >= static_cast<float>(tableLength))
            o.unisonPulsePhaseB -= static_cast<float>(tableLength);
    }

    // An upward bend reads the tables of the note it bends toward, so it stays band-limited.
    const int tableNote = clampNote(note + (e.smoothedPitchBend > 0.0f ? e.pitchBendRange() : 0));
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
} // namespace

float SynthVoice::renderOscillator1() noexcept
{
    return renderOscillator(*this, slot1(*this), Role::modulated);
}

float SynthVoice::renderOscillator2() noexcept
{
    return renderOscillator(*this, slot2(*this), Role::plain);
}

float SynthVoice::renderOscillator3() noexcept
{
    osc3Output = renderOscillator(*this, slot3(*this), Role::fmSource);
    return truncated(parentEngine->stored(param::LINEAR_FM)) == 1 ? 0.0f : osc3Output;
}

float SynthVoice::lfoPitchModulation1() const noexcept
{
    return lfoPitchTerm(*parentEngine, lfoOutput, osc1NoteIndex, osc1Frequency, oscillator1Selectors);
}

float SynthVoice::lfoPitchModulation2() const noexcept
{
    return lfoPitchTerm(*parentEngine, lfoOutput, osc2NoteIndex, osc2Frequency, oscillator2Selectors);
}

float SynthVoice::driftOsc1A() noexcept { return stepDrift(osc1DriftA, *parentEngine, osc1NoteIndex); }
float SynthVoice::driftOsc1B() noexcept { return stepDrift(osc1DriftB, *parentEngine, osc1NoteIndex); }
float SynthVoice::driftOsc1C() noexcept { return stepDrift(osc1DriftMain, *parentEngine, osc1NoteIndex); }
float SynthVoice::driftOsc2A() noexcept { return stepDrift(osc2DriftA, *parentEngine, osc2NoteIndex); }
float SynthVoice::driftOsc2B() noexcept { return stepDrift(osc2DriftB, *parentEngine, osc2NoteIndex); }
float SynthVoice::driftOsc2C() noexcept { return stepDrift(osc2DriftMain, *parentEngine, osc2NoteIndex); }
float SynthVoice::driftOsc3A() noexcept { return stepDrift(osc3DriftA, *parentEngine, osc3NoteIndex); }
float SynthVoice::driftOsc3B() noexcept { return stepDrift(osc3DriftB, *parentEngine, osc3NoteIndex); }
float SynthVoice::driftOsc3C() noexcept { return stepDrift(osc3DriftMain, *parentEngine, osc3NoteIndex); }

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
