#pragma once

// One voice's oscillators and filters for one sample, written out plainly: the formula in the
// order it runs, for one voice, with its constants named. The lane loops (Oscillator.cpp and
// Filter.cpp) compute the same for every sounding voice at once, in vector code; they are the
// path that plays, and this is where the formula is read and changed first. A test
// (tests/engine/LaneReferenceTests.cpp) holds the lane loops to it bit for bit, so every
// operation here stands in the same order and precision as there. Whatever includes this must be
// compiled with the engine's floating-point options (no fused multiply-adds).
//
// What comes before the lanes stays with the voice: the glide and drift steps draw random
// numbers and change engine-wide marks in voice order, so the voice hands this its note, its
// glided frequency and its stepped drift values (OscillatorStep).

#include "FastMath.h"
#include "Filter.h"
#include "Oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestavon::reference
{
using namespace oscillator;

// ---- oscillators ----

// The two read positions of the main cycle and of each unison partner: the phase, and the
// pulse phase that a second read takes for the pulse shapes. In table samples.
struct OscillatorPhases
{
    float phase = 0, pulse = 0;
    float phaseA = 0, pulseA = 0; // unison partner A, detuned down
    float phaseB = 0, pulseB = 0; // unison partner B, detuned up
};

// What the voice step hands one oscillator for this sample.
struct OscillatorStep
{
    int note = 0;                   // the note index after this sample's glide step
    float frequency = 0;            // the glided frequency, Hz
    float distanceBeforeGlide = 0;  // oscillators 2 and 3: the next note's Hz minus the
                                    // frequency as they stood before the glide step
    float drift = 0, driftA = 0, driftB = 0; // the stepped drift generators, Hz
    float lfo = 0;                  // the voice's LFO output
    float mix = 0;                  // the working mix level as the voice found it
};

// Oscillator 2 as oscillator 1's hard sync sees it: its note and glided frequency after its own
// step, and its main drift generator stepped a second time.
struct SyncSource
{
    int note = 0;
    float frequency = 0;
    float drift = 0;
};

inline float noteHz(const float* notes, int note)
{
    return notes[std::clamp(note, 0, highestNote)];
}

// The tuning of an oscillator from its note index and glided frequency: fine tune as a share of
// the semitone above, the pitch wheel toward the note bendRange away.
struct Tuning
{
    float frequency;      // Hz, before drift
    float semitone;       // width of the playing note's semitone, Hz
    float toNextNote;     // the next note's Hz minus the glided frequency
    int tableNote;        // the note whose tables are read: an upward bend reads the note it bends toward
};

inline Tuning tune(const float* notes, int note, float glided, float fineTune, const OscillatorInputs& in)
{
    const float here = noteHz(notes, note), next = noteHz(notes, note + 1);
    const float bendEnd = noteHz(notes, note + in.bendOffset);
    const float bend = in.bend > 0.0f ? in.bend * (bendEnd - here) : in.bend * (here - bendEnd);
    const float semitone = next - here;
    return { glided + semitone * fineTune * 0.01f + bend, semitone, next - glided,
             std::clamp(note + in.tableBend, 0, highestNote) };
}

// The LFO's pitch term, in table samples per sample.
inline float lfoPitch(float toNextNote, float lfo, const OscillatorInputs& in)
{
    return toNextNote * in.depth * in.lfoPitchRate * lfo * in.lfoPitchAmount * 0.01f;
}

// One cycle read at a position, interpolated between trunc(p) and trunc(p + 1) (each moved by
// the offset, wrapped into the cycle); a reversed read takes the cycle backwards.
inline float readTable(const float* table, float position, int offset, bool reversed)
{
    const int whole = static_cast<int>(position);
    int first = (whole + offset) & tableMask;
    int second = (static_cast<int>(position + 1.0f) + offset) & tableMask;
    if (reversed)
    {
        first = tableLength - first;
        second = tableLength - second;
    }
    const float t0 = table[first];
    return t0 + (table[second] - t0) * (position - static_cast<float>(whole));
}

// A phase moved by inc inside [0, period): one conditional step, and the full wrap for the rare
// phase that a shrinking period or a backward increment leaves outside.
inline float advancePhase(float phase, float inc, float period)
{
    phase += inc;
    if (phase >= period)
        phase -= period;
    else if (phase < 0.0f)
        phase += period;
    if (phase >= 0.0f && phase < period)
        return phase;
    return wrapPhase(phase, period);
}

// The pulse read position: the phase moved by the pulse offset, back into the cycle once; the
// first two segments read the pulse at the phase itself.
inline float pulsePhase(float phase, float pulseOffset, int segment)
{
    if (segment <= 1)
        return phase;
    const float moved = phase + pulseOffset;
    return moved >= static_cast<float>(tableLength) ? moved - static_cast<float>(tableLength) : moved;
}

// Oscillator n (0, 1, 2 for oscillators 1, 2, 3) of one voice: its sample, scaled by its mix
// level and the LFO's amplitude modulation, with its phases moved on. fm is oscillator 3's
// sample of this sample (oscillator 1's linear FM), master oscillator 2 for hard sync.
inline float renderOscillator(int n, const OscillatorStep& step, OscillatorPhases& phases,
                              const OscillatorInputs& in, const float* notes, const float* waveTable,
                              float fm, const SyncSource& master)
{
    const OscillatorInputs::Own& own = in.osc[n];
    const bool first = n == 0;
    const float lfo = step.lfo;

    // Tuning.
    const Tuning tuning = tune(notes, step.note, step.frequency, own.fineTune, in);

    // Shape: m runs 0 .. 4 over five segments, sine .. triangle .. reversed saw .. square ..
    // narrow pulse. The pulse read sits pulseOffset behind the main one.
    const float shaped = own.shape + lfo * own.shaperDepth * in.lfoShapeAmount;
    const float m = std::clamp(shaped, 0.0f, 100.0f) * shapeKnobToSegments;
    const int segment = static_cast<int>(m);
    float pulseOffset = 0.0f;
    if (segment == 2)
        pulseOffset = (4.0f - m) * halfCycle;
    else if (segment == 3)
        pulseOffset = (4.0f - m) * squareToNarrowPulse + narrowPulseWidth;
    else if (segment == 4)
        pulseOffset = narrowPulseWidth;

    // The LFO's fourth destination (LFODEST_4): amplitude (LFO_SELECT 0) or read phase (1).
    const float amplitudeDip = in.lfoSelect == 0 ? lfo * own.ampDepth * in.lfoDest4 * 0.01f : 0.0f;
    const float phaseShift = in.lfoSelect == 1 ? lfo * own.ampDepth : 0.0f;
    const int readOffset = static_cast<int>(in.lfoDest4Phase * phaseShift + own.phaseOffset);

    // Increment: oscillator 1 takes its LFO pitch term from after its glide step, and only
    // without sync or with the first oscillator alone selected; 2 and 3 from before theirs.
    const bool pitchModulated = first ? (in.sync < 0.5f || in.lfoPitchOnlyFirst) && own.pitchSelected
                                      : own.pitchSelected;
    const float pitchTerm = pitchModulated ? lfoPitch(first ? tuning.toNextNote : step.distanceBeforeGlide, lfo, in)
                                           : 0.0f;
    float inc = in.tableStep * (tuning.frequency + step.drift) + pitchTerm;
    if (first && in.linearFm)
        inc += fm * fmDepth;

    // Hard sync: oscillator 1 wraps after one cycle of oscillator 2, measured in its own phase
    // units, while that cycle is a length a float phase resolves.
    float period = static_cast<float>(tableLength);
    if (first && in.sync > 0.5f)
    {
        const Tuning masterTuning = tune(notes, master.note, master.frequency, in.osc[1].fineTune, in);
        const float masterHz = masterTuning.frequency + master.drift;
        const float masterPitchTerm = in.osc[1].pitchSelected ? lfoPitch(masterTuning.toNextNote, lfo, in) : 0.0f;
        const float masterInc = masterPitchTerm + in.tableStep * masterHz;
        const float synced = inc / masterInc * static_cast<float>(tableLength);
        if (masterHz > 0.0f && masterInc > minimumSyncIncrement && synced > 0.0f && synced <= maximumSyncPeriod)
            period = synced;
    }

    // The tables: segment 0 reads the sine and, for its pulse, the triangle; segment 1 the
    // triangle and the reversed saw; the others the saw and the reversed saw.
    const float* const triangle = waveTable + (triangleTables + tuning.tableNote) * waveTableStride;
    const float* const saw = waveTable + (sawTables + tuning.tableNote) * waveTableStride;
    const float* const sine = waveTable + sineTable * waveTableStride;
    const float* const phaseTable = segment == 0 ? sine : (segment == 1 ? triangle : saw);
    const float* const pulseTable = segment == 0 ? triangle : saw;
    const bool pulseReversed = segment != 0;

    // The main sample, read at the phases from before this sample's step.
    const float p = readTable(phaseTable, phases.phase, readOffset, false);
    const float q = readTable(pulseTable, phases.pulse, readOffset, pulseReversed);
    float sample = 0.0f;
    switch (segment)
    {
        case 0: sample = sineLevel * (1.0f - m) * p + m * q; break;
        case 1: sample = (2.0f - m) * p + (m - 1.0f) * q; break;
        case 2: sample = (m - 2.0f) * p + q; break;
        case 3: sample = p + q + (m - 3.0f) * pulseLevelStep; break;
        default: sample = p + q + pulseLevelStep; break;
    }
    phases.phase = advancePhase(phases.phase, inc, period);
    phases.pulse = pulsePhase(phases.phase, pulseOffset, segment);

    // The unison pair: two more cycles detuned down and up by shares of the semitone, with their
    // own drift, no FM and no read offset; the sine carries no extra level and the pulses no
    // level step.
    const float unison = own.unison;
    if (unison > 0.0f)
    {
        const float a = readTable(phaseTable, phases.phaseA, 0, false);
        const float a2 = readTable(pulseTable, phases.pulseA, 0, pulseReversed);
        const float b = readTable(phaseTable, phases.phaseB, 0, false);
        const float b2 = readTable(pulseTable, phases.pulseB, 0, pulseReversed);
        float pair = 0.0f;
        switch (segment)
        {
            case 0: pair = m * (a2 + b2) + (1.0f - m) * (a + b); break;
            case 1: pair = (m - 1.0f) * (a2 + b2) + (2.0f - m) * (a + b); break;
            case 2: pair = (m - 2.0f) * (a + b) + a2 + b2; break;
            default: pair = (a + b) + a2 + b2; break;
        }
        sample += unison * pair;

        const UnisonDetune detune = unisonDetune[n];
        const float incA = in.tableStep * (step.driftA + tuning.frequency - tuning.semitone * detune.down * unison) + pitchTerm;
        const float incB = in.tableStep * (step.driftB + tuning.frequency + tuning.semitone * detune.up * unison) + pitchTerm;
        phases.phaseA = advancePhase(phases.phaseA, incA, period);
        phases.phaseB = advancePhase(phases.phaseB, incB, period);
        phases.pulseA = pulsePhase(phases.phaseA, pulseOffset, segment);
        phases.pulseB = pulsePhase(phases.phaseB, pulseOffset, segment);
    }

    return (sample - amplitudeDip * sample) * step.mix * outputScale;
}

// ---- filters ----

// The state of one filter stage: the memories of its two integrators (Filter.h).
struct StageState
{
    float band = 0, low = 0;
};

// What the voice hands its filters for this sample.
struct FilterStep
{
    float envelope = 0;      // the filter envelope's level
    float lfo = 0;           // the voice's LFO output
    float lfoRate = 0;       // the working LFO rate as the voice's LFO step left it
    float osc1Frequency = 0; // oscillator 1's glided frequency, for key tracking
};

// The key tracking term in octaves, on the filters' octave scale.
inline float trackingOctaves(float osc1Frequency, int tracking)
{
    const float tracked = filterLog2(osc1Frequency * 0.33333334f) - filterLog2Offset;
    return tracking == 0 ? tracked : (tracking == 1 ? tracked * 0.5f : 4.3333335f);
}

// A filter's cutoff in Hz: its knob, the key tracking and the modulation in octaves, through
// powf, held between 20 Hz and the filter's ceiling. Once the working LFO rate has stopped, the
// filter sees neither LFO nor depth.
inline float cutoff(const FilterInputs& in, const FilterInputs::Filter& f, const FilterStep& step)
{
    const bool stopped = step.lfoRate <= 0.0f;
    const float depth = stopped ? 0.0f : in.depth;
    const float lfo = stopped ? 0.0f : step.lfo;
    float octaves = f.envelopeAmount * step.envelope;
    if (f.lfoRouted)
        octaves += depth * lfo * in.lfoAmount * 0.1f;
    if (f.velocityRouted)
        octaves += in.velocityOctaves;
    if (f.aftertouchRouted)
        octaves += in.aftertouchOctaves;
    const float exponent = f.knobOctaves + trackingOctaves(step.osc1Frequency, in.tracking) + octaves - filterLog2Offset;
    return std::max(std::min(std::pow(2.0f, exponent), f.maximum), 20.0f);
}

// One stage on x. A stage that leaves filterStageLimit (or is fed something that is not a
// number) is cleared and gives silence for this sample.
template <bool highPass>
inline float runStage(const StageCoefficients& c, float x, StageState& state)
{
    const StageStep step = stepStage<highPass>(c, x, state.band, state.low);
    if (!step.held)
    {
        state = {};
        return 0.0f;
    }
    state = { step.band, step.low };
    return step.out;
}

// The stage coefficients of a filter at a cutoff: the cookbook biquad, with the filters'
// polynomial sine and cosine, rounded to single precision, and the stage that realises it.
inline StageCoefficients coefficients(const FilterInputs& in, const FilterInputs::Filter& f, float cutoffHz, bool lowPass)
{
    const double angle = filterAngle(cutoffHz, in.sampleRate);
    const double alpha = filterSine(angle) * static_cast<double>(f.inverseQ) * 0.5;
    Biquad k;
    if (lowPass)
        k.setLowPass(angle, alpha);
    else
        k.setHighPass(angle, alpha);
    return stageCoefficients(k.a0, k.a1, k.b1, k.b2, !lowPass);
}

// The low-pass on x: one stage, or two on the same coefficients in 24 dB mode.
inline float lowPass(float x, const FilterInputs& in, const FilterStep& step, StageState& stage1, StageState& stage2)
{
    const StageCoefficients c = coefficients(in, in.lowPass, cutoff(in, in.lowPass, step), true);
    const float y = runStage<false>(c, x, stage1);
    return in.twoStageLowPass ? runStage<false>(c, y, stage2) : y;
}

inline float highPass(float x, const FilterInputs& in, const FilterStep& step, StageState& stage)
{
    return runStage<true>(coefficients(in, in.highPass, cutoff(in, in.highPass, step), false), x, stage);
}

} // namespace kestavon::reference
