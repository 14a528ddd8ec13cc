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

// Selector values 0..6 select {1,2,3}, {1}, {2}, {3}, {1,2}, {2,3}, {1,3}.
constexpr unsigned oscillatorSelectors[3] = { 0b1010011, 0b0110101, 0b1101001 };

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

// One step of a drift generator toward its bound (in Hz); a turn draws a fresh rate.
inline float stepDrift(DriftGenerator& g, SynthEngine& e, float sampleRate, float bound) noexcept
{
    const float step = g.rate / sampleRate;
    float value = g.value;
    if (g.direction == 1)
    {
        value += step;
        if (value >= bound)
        {
            value = bound;
            g.direction = 0;
            g.rate = e.nextDriftRate();
        }
    }
    else
    {
        value -= step;
        if (value <= -bound)
        {
            value = -bound;
            g.direction = 1;
            g.rate = e.nextDriftRate();
        }
    }
    g.value = value;
    return value;
}

// The drift bound of an oscillator playing at a note: a share of the semitone set by Vintage.
inline float driftBound(float semitone, float vintage) noexcept
{
    return semitone * 0.01f * vintage;
}

float stepDriftAtNote(DriftGenerator& g, SynthEngine& e, int note) noexcept
{
    return stepDrift(g, e, e.sampleRate(), driftBound(semitoneWidth(e, note), e.stored(param::OUTPUT_3)));
}

// Moves the note index and frequency toward the coarse-tuned base note: in semitone steps
// of a fixed number of samples when gliding, at once otherwise.
KESTAVON_ALWAYS_INLINE void followNote(SynthVoice& v, OscillatorVoice& o, const OscillatorInputs& in, int coarse) noexcept
{
    auto& e = *v.parentEngine;
    int target = coarse + o.baseNote;
    target = target < 0 ? 0 : (target > 120 ? 120 : target);

    const auto glideFromHeld = [&e] {
        return e.monoNoteStackTop > 0 || (e.monoNoteStackTop == 0 && e.returningToHeldNote == 1);
    };
    const bool gliding = in.glideAllowed && (in.glideMode == 0 || (in.glideMode == 1 && glideFromHeld()));

    if (!gliding)
    {
        // A mono voice fading out for a new note keeps its old pitch until the fade ends.
        if (e.activeVoiceLimit > 1 || v.amp.state != StealFade)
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

// What sets the three oscillators apart; the value is the oscillator's index.
enum class Role
{
    modulated = 0, // oscillator 1: sync and FM
    plain = 1,     // oscillator 2
    fmSource = 2,  // oscillator 3
};

// The per-voice part of one oscillator's sample, run voice by voice in voice order because it
// glides (and may clear the engine's glide-return flag) and steps the drift generators, whose
// turns draw from the engine's random generator. Leaves in lane `lane` of L what the lane
// loops need; the tuning that follows from the note (bend, fine tune, the table note) is
// worked out there (tuneLanes). The drift generators step in the order main, (oscillator 2's
// main again for sync), A, B, as the increments use them.
template <Role role>
KESTAVON_ALWAYS_INLINE void prepareOscillator(SynthVoice& v, const OscillatorInputs& in, OscillatorLanes& L, int lane,
                                              const OscillatorLanes& masterLanes) noexcept
{
    constexpr int index = static_cast<int>(role);
    OscillatorVoice& o = v.oscillators[index];
    const OscillatorInputs::Own& own = in.osc[index];
    auto& e = *v.parentEngine;
    const float* const notes = e.noteFrequencies;
    const float sampleRate = e.sampleRate();

    // Oscillators 2 and 3 take their LFO pitch from before this sample's glide step.
    if (role != Role::modulated)
        L.toNextNote[lane] = notes[clampNote(o.noteIndex + 1)] - o.frequency;

    followNote(v, o, in, own.coarse);
    const int note = o.noteIndex;
    const float here = notes[clampNote(note)];
    const float next = notes[clampNote(note + 1)];
    const float bound = driftBound(next - here, in.vintage);

    L.lfo[lane] = v.lfo.output;
    L.note[lane] = note;
    L.noteHz[lane] = o.frequency;
    L.here[lane] = here;
    L.next[lane] = next;
    L.bendEnd[lane] = notes[clampNote(note + in.bendOffset)];
    L.driftMain[lane] = stepDrift(o.driftMain, e, sampleRate, bound);

    // Oscillator 2 as its own step left it in masterLanes; its main generator steps a second
    // time.
    if (role == Role::modulated && in.sync > 0.5f)
    {
        const float masterSemitone = masterLanes.next[lane] - masterLanes.here[lane];
        L.masterDrift[lane] = stepDrift(v.oscillators[1].driftMain, e, sampleRate, driftBound(masterSemitone, in.vintage));
    }

    if (own.unison > 0.0f)
    {
        L.driftA[lane] = stepDrift(o.driftA, e, sampleRate, bound);
        L.driftB[lane] = stepDrift(o.driftB, e, sampleRate, bound);
    }

    L.mix[lane] = e.workingMix[index];
}

// For oscillator 1 rendered on its own with sync, what oscillator 2's voice step would leave
// in its lanes, from its note and frequency as they stand (it neither glides nor drifts here).
void prepareMasterOnItsOwn(const SynthVoice& v, OscillatorLanes& L, int lane, int bendOffset) noexcept
{
    const float* const notes = v.parentEngine->noteFrequencies;
    const int m = v.oscillators[1].noteIndex;
    L.note[lane] = m;
    L.noteHz[lane] = v.oscillators[1].frequency;
    L.here[lane] = notes[clampNote(m)];
    L.next[lane] = notes[clampNote(m + 1)];
    L.bendEnd[lane] = notes[clampNote(m + bendOffset)];
}

// Moves the phases of the sounding lanes by their increments inside their periods: the single
// conditional step in the loop, and the slow wrap (a period that shrank under the phase, a
// phase running backwards) afterwards for the rare lane that needs it.
template <typename Shape>
inline void advanceLanes(float* phase, const float* inc, const float* period, const int32_t* live) noexcept
{
    alignas(32) int32_t outside[maxVoiceLanes];
    int anyOutside = 0;
    for (int l = 0; l < Shape::lanes; ++l)
    {
        const float p = phase[l] + inc[l];
        const float down = p - period[l], up = p + period[l];
        const float wrapped = p >= period[l] ? down : (p < 0.0f ? up : p);
        phase[l] = laneState<Shape>(wrapped, phase[l], live[l]);
        outside[l] = (Shape::full || live[l] != 0) & !((wrapped >= 0.0f) & (wrapped < period[l]));
        anyOutside |= outside[l];
    }
    if (anyOutside != 0)
        for (int l = 0; l < Shape::lanes; ++l)
            if (outside[l] != 0)
                phase[l] = wrapPhase(phase[l], period[l]);
}

// A pulse read position: the phase moved by the pulse offset, back into the cycle once.
// Segments 0 and 1 read the pulse at the phase itself.
template <typename Shape>
inline void pulseLanes(float* pulse, const float* phase, const float* pulseOffset, const int32_t* segment,
                       const int32_t* live) noexcept
{
    for (int l = 0; l < Shape::lanes; ++l)
    {
        const float position = phase[l] + pulseOffset[l];
        const float back = position - static_cast<float>(tableLength);
        const float moved = position >= static_cast<float>(tableLength) ? back : position;
        const float next = segment[l] <= 1 ? phase[l] : moved;
        pulse[l] = laneState<Shape>(next, pulse[l], live[l]);
    }
}

// Interpolated reads of one table per lane at a phase: indices trunc(p) and trunc(p + 1) (the
// second from p + 1, not from the first index + 1: near the top of a float octave the sum
// rounds, and the read follows that rounding), moved by the offset and wrapped into one cycle;
// a reversed read takes the cycle backwards (index 4096 - i). table[l] is the start of the
// lane's table in the wave-table set.
template <bool withOffset, bool mayReverse>
KESTAVON_ALWAYS_INLINE void readLanes(const float* waveTable, const int32_t* table, const int32_t* reverse,
                                      const float* position, const int32_t* offset, float* value, int count) noexcept
{
    alignas(32) int32_t first[maxVoiceLanes], second[maxVoiceLanes];
    alignas(32) float fraction[maxVoiceLanes];
    for (int l = 0; l < count; ++l)
    {
        const int whole = static_cast<int>(position[l]);
        const int next = static_cast<int>(position[l] + 1.0f);
        int i0 = (withOffset ? whole + offset[l] : whole) & tableMask;
        int i1 = (withOffset ? next + offset[l] : next) & tableMask;
        if (mayReverse)
        {
            i0 = reverse[l] != 0 ? tableLength - i0 : i0;
            i1 = reverse[l] != 0 ? tableLength - i1 : i1;
        }
        first[l] = table[l] + i0;
        second[l] = table[l] + i1;
        fraction[l] = position[l] - static_cast<float>(whole);
    }
    for (int l = 0; l < count; ++l)
    {
        const float t0 = waveTable[first[l]];
        value[l] = t0 + (waveTable[second[l]] - t0) * fraction[l];
    }
}

// A hint to the cache: the line at each sounding lane's read position (the reversed reads
// mirror it).
inline void prefetchLanes(const float* waveTable, const int32_t* table, const float* position, const int32_t* offset,
                          const int32_t* reverse, const SoundingVoices& sounding) noexcept
{
#if defined(__GNUC__)
    for (int k = 0; k < sounding.count; ++k)
    {
        const int l = sounding.voice[k];
        const int i = (static_cast<int>(position[l]) + offset[l]) & tableMask;
        __builtin_prefetch(waveTable + table[l] + (reverse[l] != 0 ? tableLength - i : i));
    }
#endif
}

// The tuning of every lane from the note its voice step left: the bend toward the note the
// wheel reaches, fine tune, the distance to the next note for the LFO pitch term, and the
// note of the tables read. Oscillator 1 adds oscillator 2's frequency (tuned before it) for
// sync.
template <Role role, int lanes>
KESTAVON_ALWAYS_INLINE void tuneLanes(OscillatorLanes& L, const OscillatorInputs& in, float fineTune,
                                      const OscillatorLanes& masterLanes) noexcept
{
    const float bend = in.bend;
    const int tableBend = in.tableBend;
    for (int l = 0; l < lanes; ++l)
    {
        const float noteHz = L.noteHz[l], here = L.here[l], next = L.next[l], bendEnd = L.bendEnd[l];
        const float bendHz = bend > 0.0f ? bend * (bendEnd - here) : bend * (here - bendEnd);
        const float semitone = next - here;
        L.semitone[l] = semitone;
        L.frequency[l] = noteHz + semitone * fineTune * 0.01f + bendHz;
        L.toNextNoteAfterGlide[l] = next - noteHz;
        // An upward bend reads the tables of the note it bends toward, so it stays band-limited.
        L.tableNote[l] = clampNote(L.note[l] + tableBend);
    }
    if (role == Role::modulated && in.sync > 0.5f)
        for (int l = 0; l < lanes; ++l)
            L.master[l] = masterLanes.frequency[l] + L.masterDrift[l];
}

// What the steps of one oscillator's sample work out in every lane, in the order they do.
struct OscillatorWork
{
    alignas(32) LaneFloats m;           // the shape's position, 0 .. 4
    alignas(32) LaneInts segment;       // trunc(m): sine, triangle, reversed saw, square, narrow pulse
    alignas(32) LaneFloats pulseOffset; // how far the pulse read runs ahead of the main one
    alignas(32) LaneInts phaseTable, pulseTable, pulseReversed; // the tables the two reads take
    alignas(32) LaneFloats lfoPitch;    // the LFO's pitch term, table samples per sample
    alignas(32) LaneFloats inc;         // the main increment
    alignas(32) LaneFloats period;      // where the phases wrap: a table's length, or the synced cycle
    alignas(32) LaneFloats ampMod;      // the LFO's amplitude dip
    alignas(32) LaneInts readOffset;    // the phase knob and the LFO's phase shift, in table samples
    alignas(32) LaneFloats sample;      // the main cycle, then with the unison pair
};

// The steps compute every alternative and then pick one, so that the compiler can keep each
// loop one straight run of arithmetic and picks (it never runs an arithmetic operation the
// source does not run). Choices that hold for the whole sample stay outside the loops.

// The shape: m = clamp(knob + LFO, 0, 100) x 0.04 across the five segments, and the pulse
// read's offset: half a cycle in the third segment (reversed saw to square), narrowing to
// the narrowest pulse across the fourth.
template <int lanes>
KESTAVON_ALWAYS_INLINE void shapeLanes(OscillatorWork& w, const OscillatorLanes& L, const OscillatorInputs& in,
                                       const OscillatorInputs::Own& own) noexcept
{
    const float shape = own.shape, shaperDepth = own.shaperDepth, lfoShapeAmount = in.lfoShapeAmount;
    for (int l = 0; l < lanes; ++l)
    {
        const float shaped = shape + L.lfo[l] * shaperDepth * lfoShapeAmount;
        const float high = shaped > 100.0f ? 100.0f : shaped;
        const float m = (shaped < 0.0f ? 0.0f : high) * shapeKnobToSegments;
        w.m[l] = m;
        w.segment[l] = static_cast<int>(m);
    }
    for (int l = 0; l < lanes; ++l)
    {
        const float m = w.m[l];
        const int s = w.segment[l];
        const float squareOffset = (4.0f - m) * halfCycle;
        const float pulseWidthOffset = (4.0f - m) * squareToNarrowPulse + narrowPulseWidth;
        const float narrowOffset = s == 4 ? narrowPulseWidth : 0.0f;
        const float wideOffset = s == 3 ? pulseWidthOffset : narrowOffset;
        w.pulseOffset[l] = s == 2 ? squareOffset : wideOffset;
    }
}

// The tables the two reads take: segment 0 reads the sine, 1 the triangle, the others the
// saw; the pulse read is the triangle in segment 0 and the reversed saw beyond.
template <int lanes>
KESTAVON_ALWAYS_INLINE void tableLanes(OscillatorWork& w, const OscillatorLanes& L) noexcept
{
    constexpr int stride = waveTableStride;
    for (int l = 0; l < lanes; ++l)
    {
        const int s = w.segment[l];
        const int triangle = (triangleTables + L.tableNote[l]) * stride;
        const int saw = (sawTables + L.tableNote[l]) * stride;
        w.phaseTable[l] = s == 0 ? sineTable * stride : (s == 1 ? triangle : saw);
        w.pulseTable[l] = s == 0 ? triangle : saw;
        w.pulseReversed[l] = s == 0 ? 0 : 1;
    }
}

// The LFO's pitch term and the main increment: the tuned frequency with the drift, in table
// samples per sample. Oscillator 1 takes its pitch term from after its glide step, and only
// without sync or with the first oscillator alone selected; it adds oscillator 3's sample of
// this sample for linear FM.
template <Role role, int lanes>
KESTAVON_ALWAYS_INLINE void incrementLanes(OscillatorWork& w, const OscillatorLanes& L, const OscillatorInputs& in,
                                           const OscillatorInputs::Own& own, const float* fmSource) noexcept
{
    const float* const toNextNote = role == Role::modulated ? L.toNextNoteAfterGlide : L.toNextNote;
    const bool pitchModulated = role == Role::modulated
                                    ? (in.sync < 0.5f || in.lfoPitchOnlyFirst) && own.pitchSelected
                                    : own.pitchSelected;
    const float depth = in.depth, lfoPitchRate = in.lfoPitchRate, lfoPitchAmount = in.lfoPitchAmount;
    const float tableStep = in.tableStep;
    if (pitchModulated)
        for (int l = 0; l < lanes; ++l)
            w.lfoPitch[l] = toNextNote[l] * depth * lfoPitchRate * L.lfo[l] * lfoPitchAmount * 0.01f;
    else
        for (int l = 0; l < lanes; ++l)
            w.lfoPitch[l] = 0.0f;
    for (int l = 0; l < lanes; ++l)
        w.inc[l] = tableStep * (L.frequency[l] + L.driftMain[l]) + w.lfoPitch[l];
    if (role == Role::modulated && in.linearFm)
        for (int l = 0; l < lanes; ++l)
            w.inc[l] += fmSource[l] * fmDepth;
}

// The LFO's fourth destination: the amplitude (LFO_SELECT 0) or the read phase (1), on top
// of the phase knob's offset.
template <int lanes>
KESTAVON_ALWAYS_INLINE void lfoDestinationLanes(OscillatorWork& w, const OscillatorLanes& L,
                                                const OscillatorInputs& in, const OscillatorInputs::Own& own) noexcept
{
    const float ampDepth = own.ampDepth, lfoDest4 = in.lfoDest4, lfoDest4Phase = in.lfoDest4Phase;
    const float phaseOffset = own.phaseOffset;
    if (in.lfoSelect == 0)
        for (int l = 0; l < lanes; ++l)
            w.ampMod[l] = L.lfo[l] * ampDepth * lfoDest4 * 0.01f;
    else
        for (int l = 0; l < lanes; ++l)
            w.ampMod[l] = 0.0f;
    if (in.lfoSelect == 1)
    {
        for (int l = 0; l < lanes; ++l)
            w.readOffset[l] = static_cast<int>(lfoDest4Phase * (L.lfo[l] * ampDepth) + phaseOffset);
    }
    else
    {
        const int fixedOffset = static_cast<int>(lfoDest4Phase * 0.0f + phaseOffset);
        for (int l = 0; l < lanes; ++l)
            w.readOffset[l] = fixedOffset;
    }
}

// Where the phases wrap: after one table, or with hard sync (oscillator 1) after one cycle of
// oscillator 2, measured in oscillator 1's phase units. Oscillator 2's increment can stop or
// reverse under deep LFO pitch or a large downward bend, and oscillator 1's under FM; then it
// runs unsynced.
template <Role role, int lanes>
KESTAVON_ALWAYS_INLINE void periodLanes(OscillatorWork& w, const OscillatorLanes& L, const OscillatorInputs& in,
                                        const OscillatorLanes& masterLanes) noexcept
{
    if (!(role == Role::modulated && in.sync > 0.5f))
    {
        for (int l = 0; l < lanes; ++l)
            w.period[l] = static_cast<float>(tableLength);
        return;
    }
    const float depth = in.depth, lfoPitchRate = in.lfoPitchRate, lfoPitchAmount = in.lfoPitchAmount;
    const float tableStep = in.tableStep;
    alignas(32) LaneFloats masterInc;
    if (in.osc[1].pitchSelected)
        for (int l = 0; l < lanes; ++l)
            masterInc[l] = masterLanes.toNextNoteAfterGlide[l] * depth * lfoPitchRate * L.lfo[l] * lfoPitchAmount * 0.01f
                           + tableStep * L.master[l];
    else
        for (int l = 0; l < lanes; ++l)
            masterInc[l] = 0.0f + tableStep * L.master[l];
    for (int l = 0; l < lanes; ++l)
    {
        const float synced = w.inc[l] / masterInc[l] * static_cast<float>(tableLength);
        const bool locks = (L.master[l] > 0.0f) & (masterInc[l] > minimumSyncIncrement) & (synced > 0.0f)
                           & (synced <= maximumSyncPeriod);
        w.period[l] = locks ? synced : static_cast<float>(tableLength);
    }
}

// The main cycle's sample, read at the phases from before this sample's step: per segment a
// blend of the phase read and the pulse read, sine into triangle, triangle into reversed saw,
// reversed saw into square; then the square narrowing to a pulse, its level held up by steps.
template <int lanes>
KESTAVON_ALWAYS_INLINE void mainSampleLanes(OscillatorWork& w, const OscillatorLanes& L, const float* waveTable) noexcept
{
    alignas(32) LaneFloats p, q;
    readLanes<true, false>(waveTable, w.phaseTable, nullptr, L.phase, w.readOffset, p, lanes);
    readLanes<true, true>(waveTable, w.pulseTable, w.pulseReversed, L.pulsePhase, w.readOffset, q, lanes);
    for (int l = 0; l < lanes; ++l)
    {
        const float m = w.m[l];
        const int s = w.segment[l];
        const float sineWeight = sineLevel * (1.0f - m), triangleWeight = 2.0f - m, sawWeight = m - 2.0f;
        const float a = s == 0 ? sineWeight : (s == 1 ? triangleWeight : sawWeight);
        const float pulseWeight = m - 1.0f;
        const float b = s == 0 ? m : (s == 1 ? pulseWeight : 1.0f);
        const float weighted = a * p[l] + b * q[l];
        const float narrowing = (m - 3.0f) * pulseLevelStep;
        const float summed = p[l] + q[l] + (s == 3 ? narrowing : pulseLevelStep);
        w.sample[l] = ((s == 0) | (s == 1) | (s == 2)) ? weighted : summed;
    }
}

// The unison pair: two more cycles detuned down (A) and up (B) by shares of the semitone, with
// their own drift and the same pitch term, no FM and no read offset; the sine carries no extra
// level and the pulses no level step. Added at the unison amount.
template <int lanes>
KESTAVON_ALWAYS_INLINE void unisonSampleLanes(OscillatorWork& w, const OscillatorLanes& L, float unison,
                                              const float* waveTable) noexcept
{
    alignas(32) LaneFloats a, a2, b, b2;
    readLanes<false, false>(waveTable, w.phaseTable, nullptr, L.phaseA, nullptr, a, lanes);
    readLanes<false, true>(waveTable, w.pulseTable, w.pulseReversed, L.pulsePhaseA, nullptr, a2, lanes);
    readLanes<false, false>(waveTable, w.phaseTable, nullptr, L.phaseB, nullptr, b, lanes);
    readLanes<false, true>(waveTable, w.pulseTable, w.pulseReversed, L.pulsePhaseB, nullptr, b2, lanes);
    for (int l = 0; l < lanes; ++l)
    {
        const float m = w.m[l];
        const int s = w.segment[l];
        const float pairs = a[l] + b[l];
        const float pulses = a2[l] + b2[l];
        const float pulseWeight = m - 1.0f, sineWeight = 1.0f - m, triangleWeight = 2.0f - m, sawWeight = m - 2.0f;
        const float low = (s == 0 ? m : pulseWeight) * pulses + (s == 0 ? sineWeight : triangleWeight) * pairs;
        const float high = (s == 2 ? sawWeight : 1.0f) * pairs + a2[l] + b2[l];
        w.sample[l] += unison * (((s == 0) | (s == 1)) ? low : high);
    }
}

// Then the unison pair's phases step.
template <Role role, typename Shape>
KESTAVON_ALWAYS_INLINE void unisonPhaseLanes(const OscillatorWork& w, OscillatorLanes& L, const OscillatorInputs& in,
                                             float unison, const int32_t* live) noexcept
{
    constexpr int lanes = Shape::lanes;
    const UnisonDetune detune = unisonDetune[static_cast<int>(role)];
    const float tableStep = in.tableStep;
    alignas(32) LaneFloats incA, incB;
    for (int l = 0; l < lanes; ++l)
    {
        const float frequency = L.frequency[l], semitone = L.semitone[l];
        incA[l] = tableStep * (L.driftA[l] + frequency - semitone * detune.down * unison) + w.lfoPitch[l];
        incB[l] = tableStep * (L.driftB[l] + frequency + semitone * detune.up * unison) + w.lfoPitch[l];
    }

    advanceLanes<Shape>(L.phaseA, incA, w.period, live);
    advanceLanes<Shape>(L.phaseB, incB, w.period, live);
    pulseLanes<Shape>(L.pulsePhaseA, L.phaseA, w.pulseOffset, w.segment, live);
    pulseLanes<Shape>(L.pulsePhaseB, L.phaseB, w.pulseOffset, w.segment, live);
}

// The tables are larger than the nearer caches and every read point moves on by a cache line or
// more per sample; ask for the lines of the next sample's reads now.
KESTAVON_ALWAYS_INLINE void prefetchNextReads(const OscillatorWork& w, const OscillatorLanes& L, const float* waveTable,
                                              bool unison, const SoundingVoices& sounding) noexcept
{
    alignas(32) LaneInts none = {};
    prefetchLanes(waveTable, w.phaseTable, L.phase, w.readOffset, none, sounding);
    prefetchLanes(waveTable, w.pulseTable, L.pulsePhase, w.readOffset, w.pulseReversed, sounding);
    if (unison)
    {
        prefetchLanes(waveTable, w.phaseTable, L.phaseA, none, none, sounding);
        prefetchLanes(waveTable, w.pulseTable, L.pulsePhaseA, none, w.pulseReversed, sounding);
        prefetchLanes(waveTable, w.phaseTable, L.phaseB, none, none, sounding);
        prefetchLanes(waveTable, w.pulseTable, L.pulsePhaseB, none, w.pulseReversed, sounding);
    }
}

// One oscillator's sample in every lane, from what its voice step left there, step by step in
// the order of the formula (VoiceReference.h writes it out for one voice). Oscillator 1 reads
// oscillator 2's lanes for sync and oscillator 3's samples (fmSource) for linear FM.
template <Role role, typename Shape>
KESTAVON_ALWAYS_INLINE void runOscillatorLanes(OscillatorLanes& L, const OscillatorInputs& in,
                                               const OscillatorInputs::Own& own, const float* waveTable,
                                               const OscillatorLanes& masterLanes, const float* fmSource,
                                               const SoundingVoices& sounding) noexcept
{
    constexpr int lanes = Shape::lanes;
    const int32_t* const live = sounding.live;
    const float unison = own.unison;
    // Mixed at 0 in every sounding voice, the oscillator's sample is a zero whichever sign it
    // takes, and a zero's sign reaches no output: the pair, ring modulation and FM add it to or
    // multiply it into other values, and the output guard passes no zero of either sign. Its
    // phases still move, as they must for the moment its level rises.
    int32_t heard = 0;
    for (int l = 0; l < lanes; ++l)
        heard |= (L.mix[l] != 0.0f ? -1 : 0) & live[l];
    const bool silent = heard == 0;

    OscillatorWork w;
    tuneLanes<role, lanes>(L, in, own.fineTune, masterLanes);
    shapeLanes<lanes>(w, L, in, own);
    incrementLanes<role, lanes>(w, L, in, own, fmSource);
    periodLanes<role, lanes>(w, L, in, masterLanes);
    if (!silent)
    {
        tableLanes<lanes>(w, L);
        lfoDestinationLanes<lanes>(w, L, in, own);
        mainSampleLanes<lanes>(w, L, waveTable);
        if (unison > 0.0f)
            unisonSampleLanes<lanes>(w, L, unison, waveTable);
        for (int l = 0; l < lanes; ++l)
        {
            const float out = (w.sample[l] - w.ampMod[l] * w.sample[l]) * L.mix[l] * outputScale;
            L.out[l] = laneState<Shape>(out, L.out[l], live[l]);
        }
    }
    else
    {
        for (int l = 0; l < lanes; ++l)
            L.out[l] = laneState<Shape>(0.0f, L.out[l], live[l]);
    }
    advanceLanes<Shape>(L.phase, w.inc, w.period, live);
    pulseLanes<Shape>(L.pulsePhase, L.phase, w.pulseOffset, w.segment, live);
    if (unison > 0.0f)
        unisonPhaseLanes<role, Shape>(w, L, in, unison, live);
    if (!silent)
        prefetchNextReads(w, L, waveTable, unison > 0.0f, sounding);
}

// The inputs an oscillator called on its own works from: the stored values as they are now
// and the engine's own modulation amount.
OscillatorInputs currentOscillatorInputs(SynthEngine& e) noexcept
{
    e.refreshSnapshot();
    OscillatorInputs in;
    prepareOscillatorInputs(in, e, e.effectiveModAmount);
    return in;
}

// One oscillator of one voice, on its own (the single-oscillator operations), in the voice's lane.
template <Role role, typename Shape>
float renderOneOscillator(SynthVoice& v, const SoundingVoices& one) noexcept
{
    constexpr int lanes = Shape::lanes;
    auto& e = *v.parentEngine;
    const int lane = one.voice[0];
    constexpr int index = static_cast<int>(role);
    const auto in = currentOscillatorInputs(e);
    auto& L = e.voiceLanes.oscillators[index];
    auto& master = e.voiceLanes.oscillators[1];
    if (role == Role::modulated && in.sync > 0.5f)
    {
        prepareMasterOnItsOwn(v, master, lane, in.bendOffset);
        tuneLanes<Role::plain, lanes>(master, in, in.osc[1].fineTune, master);
    }
    prepareOscillator<role>(v, in, L, lane, master);
    runOscillatorLanes<role, Shape>(L, in, in.osc[index], e.waveTable, master, e.voiceLanes.oscillators[2].out, one);
    return L.out[lane];
}

template <Role role>
float renderOneOscillator(SynthVoice& v) noexcept
{
    SoundingVoices one;
    one.add(v.lane());
    float out = 0;
    withLaneShape(one, [&](auto shape) { out = renderOneOscillator<role, decltype(shape)>(v, one); });
    return out;
}
} // namespace

void prepareOscillatorInputs(OscillatorInputs& in, const SynthEngine& e, float effectiveModAmount) noexcept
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
        osc.phaseOffset = smoothed.phase * tableSamplesPerDegree;
        osc.coarse = truncated(stored[first[n] + 2]);
        osc.fineTune = stored[first[n] + 3];
        osc.pitchSelected = selects(stored[param::LFO_PITCH], oscillatorSelectors[n]);
        osc.shaperDepth = selects(stored[param::LFO_SHAPER], oscillatorSelectors[n]) ? depth : 0.0f;
        osc.ampDepth = selects(stored[param::LFO_AMP], oscillatorSelectors[n]) ? depth : 0.0f;
    }

    in.tableStep = static_cast<float>(tableLength) / e.sampleRate();
    in.lfoPitchRate = 44100.0f / e.sampleRate();
    in.lfoPitchAmount = stored[param::LFODEST_1];
    in.lfoShapeAmount = e.smoothedLfoDestShape;
    in.lfoDest4 = stored[param::LFODEST_4];
    in.lfoDest4Phase = in.lfoDest4 * tableSamplesPerPercent;
    in.lfoSelect = truncated(stored[param::LFO_SELECT]);
    in.bend = e.smoothedPitchBend;
    in.bendRange = pitchBendRangeFor(stored[param::PITCH_BEND]);
    in.tableBend = in.bend > 0.0f ? in.bendRange : 0;
    in.bendOffset = in.bend > 0.0f ? in.bendRange : -in.bendRange;
    in.vintage = stored[param::OUTPUT_3];
    in.sync = stored[param::SYNC];
    in.lfoPitchOnlyFirst = truncated(stored[param::LFO_PITCH]) == 1;
    in.linearFm = truncated(stored[param::LINEAR_FM]) == 1;
    in.glide = stored[param::OUTPUT_1] * e.sampleRate() / 96000.0f;
    in.glideAllowed = e.glideNoteCount == 2 && in.glide > 0.0f && e.activeVoiceLimit == 1;
    in.glideMode = truncated(stored[param::GLIDE_MODE]);
}

void prepareOscillators(SynthVoice& voice, int lane, const OscillatorInputs& in, OscillatorLanes (&lanes)[3]) noexcept
{
    auto& master = lanes[1];
    prepareOscillator<Role::fmSource>(voice, in, lanes[2], lane, master);
    prepareOscillator<Role::plain>(voice, in, master, lane, master);
    prepareOscillator<Role::modulated>(voice, in, lanes[0], lane, master);
}

namespace
{
template <typename Shape>
KESTAVON_ALWAYS_INLINE void renderOscillators(OscillatorLanes (&oscillators)[3], const OscillatorInputs& in,
                                              const float* waveTable, const SoundingVoices& sounding) noexcept
{
    auto& osc1 = oscillators[0];
    auto& osc2 = oscillators[1];
    auto& osc3 = oscillators[2];
    runOscillatorLanes<Role::fmSource, Shape>(osc3, in, in.osc[2], waveTable, osc2, nullptr, sounding);
    runOscillatorLanes<Role::plain, Shape>(osc2, in, in.osc[1], waveTable, osc2, nullptr, sounding);
    runOscillatorLanes<Role::modulated, Shape>(osc1, in, in.osc[0], waveTable, osc2, osc3.out, sounding);
}
} // namespace

KESTAVON_LANE_LOOPS void renderOscillatorLanes(OscillatorLanes (&lanes)[3], const OscillatorInputs& in,
                                               const float* waveTable, const SoundingVoices& sounding) noexcept
{
    withLaneShape(sounding, [&](auto shape) KESTAVON_ALWAYS_INLINE_LAMBDA {
        renderOscillators<decltype(shape)>(lanes, in, waveTable, sounding);
    });
}

float renderOscillator1(SynthVoice& voice) noexcept
{
    return renderOneOscillator<Role::modulated>(voice);
}

float renderOscillator2(SynthVoice& voice) noexcept
{
    return renderOneOscillator<Role::plain>(voice);
}

float renderOscillator3(SynthVoice& voice) noexcept
{
    const float out = renderOneOscillator<Role::fmSource>(voice);
    return truncated(voice.parentEngine->snapshot[param::LINEAR_FM]) == 1 ? 0.0f : out;
}

float driftOsc1A(SynthVoice& voice) noexcept
{
    auto& o = voice.oscillators[0];
    return stepDriftAtNote(o.driftA, *voice.parentEngine, o.noteIndex);
}

float driftOsc1B(SynthVoice& voice) noexcept
{
    auto& o = voice.oscillators[0];
    return stepDriftAtNote(o.driftB, *voice.parentEngine, o.noteIndex);
}

float driftOsc1C(SynthVoice& voice) noexcept
{
    auto& o = voice.oscillators[0];
    return stepDriftAtNote(o.driftMain, *voice.parentEngine, o.noteIndex);
}

void startOscillators(SynthVoice& voice, int note, bool resetPhases) noexcept
{
    SynthEngine& engine = *voice.parentEngine;
    for (auto& o : voice.oscillators)
    {
        o.noteIndex = o.baseNote = note;
        o.frequency = noteFrequency(engine, note);
    }
    if (resetPhases)
        for (auto& lanes : engine.voiceLanes.oscillators)
            lanes.phase[voice.lane()] = 0.0f;
    restartOscillatorDrift(voice);
}

void setOscillatorBaseNotes(SynthVoice& voice, int note) noexcept
{
    const bool glides = voice.parentEngine->stored(param::OUTPUT_1) > 0.0f;
    for (auto& o : voice.oscillators)
    {
        o.baseNote = note;
        if (glides)
            o.glideCounter = 0;
    }
}

void restartOscillatorDrift(SynthVoice& voice) noexcept
{
    for (auto& o : voice.oscillators)
        o.driftMain.rate = 1.0f;
}

} // namespace kestavon
