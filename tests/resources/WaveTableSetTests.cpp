/*
 * Analyses the three embedded wave-table sets, one per base sample rate, by reading each as floats
 * in place. A set's size must equal 257 tables of 4097 floats. The tests look at triangle tables 0
 * to 127, saw tables 128 to 255 and a last cosine table, and each table's final sample repeats its
 * first. Tests compute single DFT bins of a stored 4096-sample cycle from a shared cosine table
 * and compare each harmonic with the value its band limit and taper predict. Other tests check
 * that the rate lookup chooses the right set and that a new engine starts with the base set.
 */
#include "BinaryData.h"
#include "SynthEngine.h"
#include "WaveTableSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Samples in one cycle. Because it is a power of two, masking with cycle - 1 reduces any index
// modulo the cycle.
constexpr int cycle = 4096;
constexpr double pi = 3.14159265358979323846;

struct WaveTableSet
{
    const char* name;
    const char* data;
    int size;
    double baseRate;

    // Address of table t at the stride given in WaveTableSets.h. This reads the embedded bytes in
    // place as floats, which relies on the 16-byte alignment the catalogue tests check.
    const float* table (int t) const { return reinterpret_cast<const float*> (data) + (size_t) t * kestavon::waveTableStride; }
};

// Later tests index this array directly: 0 is the base set, 1 the doubled rate, 2 the quadrupled
// rate.
const WaveTableSet sets[] = {
    { "44.1 kHz", BinaryData::com_quellhaven_waveData_dat, BinaryData::com_quellhaven_waveData_datSize, 44100.0 },
    { "88.2 kHz", BinaryData::com_quellhaven_waveData_88_dat, BinaryData::com_quellhaven_waveData_88_datSize, 88200.0 },
    { "176.4 kHz", BinaryData::com_quellhaven_waveData_176_dat, BinaryData::com_quellhaven_waveData_176_datSize, 176400.0 },
};

// Highest harmonic below half the base rate for a MIDI note.
int harmonicLimit (int note, double baseRate)
{
    // Note 69 is 440 Hz and each semitone multiplies the frequency by 2^(1/12). For example, note
    // 69 at 44100 gives floor(22050 / 440) = 50, and at 88200 it gives 100.
    return (int) std::floor ((baseRate / 2.0) / (440.0 * std::pow (2.0, (note - 69) / 12.0)));
}

// Cosine and sine amplitudes of one stored cycle, bins 0..2048.
struct Spectrum
{
    std::vector<double> cosine, sine;

    double amplitude (int bin) const { return std::hypot (cosine[(size_t) bin], sine[(size_t) bin]); }
    // Largest magnitude strictly above bin, up to the Nyquist bin 2048; the tests use it to show
    // that nothing leaks past the band limit.
    double largestAbove (int bin) const
    {
        double largest = 0.0;
        for (int m = bin + 1; m <= cycle / 2; ++m)
            largest = std::max (largest, amplitude (m));
        return largest;
    }
};

// The cosine of 2πi/4096 for each i, built once and shared by every bin, so each sample costs a
// lookup instead of a call to cos.
const std::vector<double>& cosineTable()
{
    static const std::vector<double> table = []
    {
        std::vector<double> t ((size_t) cycle);
        for (int i = 0; i < cycle; ++i)
            t[(size_t) i] = std::cos (2.0 * pi * i / cycle);
        return t;
    }();
    return table;
}

// A single bin of the discrete Fourier transform; the index product wraps exactly.
void analyseBin (const float* table, int bin, double& cosine, double& sine)
{
    const auto& cosines = cosineTable();
    double c = 0.0, s = 0.0;
    for (int i = 0; i < cycle; ++i)
    {
        // bin * i is at most 2048 * 4095, which fits in an int. The mask takes it modulo the
        // cycle, so the phase index is exact and no floating-point phase error builds up.
        const int phase = (bin * i) & (cycle - 1);
        c += table[i] * cosines[(size_t) phase];
        // Adding three quarters of a cycle gives the shifted index modulo 4096; for example phase
        // 0 reads index 3072, where the cosine is 0, which is sin 0.
        s += table[i] * cosines[(size_t) ((phase + 3 * cycle / 4) & (cycle - 1))]; // sin x = cos (x - pi/2)
    }
    // DC and Nyquist have no mirrored partner bin, so they are scaled by 1/N and all other bins by
    // 2/N. With this scaling, a unit cosine cycle measures exactly 1 in bin 1.
    const double scale = (bin == 0 || bin == cycle / 2) ? 1.0 / cycle : 2.0 / cycle;
    cosine = c * scale;
    sine = s * scale;
}

Spectrum analyse (const float* table)
{
    // 2049 bins, from DC through Nyquist at 2048.
    Spectrum spectrum { std::vector<double> (cycle / 2 + 1), std::vector<double> (cycle / 2 + 1) };
    for (int m = 0; m <= cycle / 2; ++m)
        analyseBin (table, m, spectrum.cosine[(size_t) m], spectrum.sine[(size_t) m]);
    return spectrum;
}

// Computes only bin 1, which is much cheaper than a full analysis when just the fundamental is
// needed.
double fundamentalOf (const float* table)
{
    double c = 0.0, s = 0.0;
    analyseBin (table, 1, c, s);
    return std::hypot (c, s);
}

// Quantising to 32-bit floats leaves bins around 1e-9; a real harmonic is above 1e-5.
constexpr double silentBin = 1.0e-6;

// GoogleTest calls this to print the parameter by its name in failure messages, instead of dumping
// its bytes.
void PrintTo (const WaveTableSet& set, std::ostream* out)
{
    *out << set.name;
}

class WaveTableSetTest : public ::testing::TestWithParam<WaveTableSet>
{
};

TEST_P (WaveTableSetTest, HasTheSetSizeAndEveryTableRepeatsItsFirstSample)
{
    const auto& set = GetParam();
    // 257 tables times 4097 floats times 4 bytes per float.
    EXPECT_EQ (set.size, 257 * 4097 * 4);

    for (int t = 0; t < kestavon::waveTableCount; ++t)
        EXPECT_EQ (std::memcmp (&set.table (t)[cycle], &set.table (t)[0], sizeof (float)), 0) << "table " << t;
}

TEST_P (WaveTableSetTest, LastTableIsOneCosineCycle)
{
    const float* table = GetParam().table (256);
    for (int i = 0; i <= cycle; ++i)
        ASSERT_NEAR (table[i], std::cos (2.0 * pi * i / cycle), 1.0e-7) << "sample " << i;
}

TEST_P (WaveTableSetTest, TrianglesStandInCosinePhaseWithUnitPeak)
{
    for (int note = 0; note < 128; ++note)
    {
        const float* table = GetParam().table (note);
        SCOPED_TRACE (note);
        // Cosine phase: the peak of 1 at the start, zero at each quarter and -1 at the half.
        EXPECT_NEAR (table[0], 1.0, 1.0e-6);
        EXPECT_NEAR (table[1024], 0.0, 1.0e-6);
        EXPECT_NEAR (table[2048], -1.0, 1.0e-6);
        EXPECT_NEAR (table[3072], 0.0, 1.0e-6);
    }
}

TEST_P (WaveTableSetTest, TrianglesHoldOddCosineHarmonicsUpToTheBandLimit)
{
    const auto& set = GetParam();
    for (int note : { 30, 69, 100, 127 })
    {
        SCOPED_TRACE (note);
        const int limit = harmonicLimit (note, set.baseRate);
        // The limit must stay below Nyquist, or the silence check above it would have no bins to
        // examine.
        ASSERT_LT (limit, cycle / 2);

        // A triangle's odd cosine harmonics fall as 1/k². Dividing by the sum of 1/k² sets a1 so
        // that all amplitudes add up to the unit peak at sample 0; for example, a limit of 3 gives
        // weights 1 + 1/9 and a1 = 0.9.
        double weights = 0.0;
        for (int k = 1; k <= limit; k += 2)
            weights += 1.0 / (k * k);
        const double a1 = 1.0 / weights;

        const auto spectrum = analyse (set.table (note));
        for (int k = 1; k <= limit; ++k)
        {
            const double expected = (k % 2 == 1) ? a1 / (k * k) : 0.0;
            ASSERT_NEAR (spectrum.cosine[(size_t) k], expected, silentBin) << "harmonic " << k;
            ASSERT_NEAR (spectrum.sine[(size_t) k], 0.0, silentBin) << "harmonic " << k;
        }
        EXPECT_LT (spectrum.largestAbove (limit), silentBin);
        // Bin 0 is the mean, so this checks that the triangle has no DC offset.
        EXPECT_LT (spectrum.amplitude (0), silentBin);
    }
}

TEST_P (WaveTableSetTest, SawsFallThroughZeroWithTaperedHarmonicsUpToTheBandLimit)
{
    const auto& set = GetParam();
    for (int note : { 30, 69, 100, 127 })
    {
        SCOPED_TRACE (note);
        const int limit = harmonicLimit (note, set.baseRate);
        const float* table = set.table (128 + note);
        // The saw starts at zero, is positive through the first half, crosses zero again at the
        // half and is negative afterwards.
        EXPECT_NEAR (table[0], 0.0, 1.0e-6);
        EXPECT_NEAR (table[2048], 0.0, 1.0e-6);
        EXPECT_GT (table[512], 0.0f);
        EXPECT_LT (table[3584], 0.0f);

        const auto spectrum = analyse (table);
        // The measured fundamental is used as the reference, so this test checks only the harmonic
        // shape; the next test checks the scale itself.
        const double fundamental = spectrum.sine[1];
        for (int k = 1; k <= limit; ++k)
        {
            // A raised-cosine taper that is 1 at k = 1 and would reach 0 at k = limit + 1; for
            // example, a limit of 50 and k = 26 gives 0.5 × (1 + cos(π/2)) = 0.5.
            const double taper = 0.5 * (1.0 + std::cos (pi * (k - 1) / limit));
            ASSERT_NEAR (spectrum.sine[(size_t) k], fundamental * taper / k, silentBin) << "harmonic " << k;
            ASSERT_NEAR (spectrum.cosine[(size_t) k], 0.0, silentBin) << "harmonic " << k;
        }
        EXPECT_LT (spectrum.largestAbove (limit), silentBin);
    }
}

TEST_P (WaveTableSetTest, SawFundamentalFollowsTheScaleCurve)
{
    // Expected saw fundamental for particular harmonic counts K. It falls as K grows, toward the
    // full-band value of 0.5384 checked below.
    const std::map<int, double> scaleAt { { 1, 1.0 },        { 2, 0.908330 },   { 5, 0.756515 },   { 8, 0.701773 },
                                          { 16, 0.642899 },  { 26, 0.614095 },  { 50, 0.586809 },  { 100, 0.567861 },
                                          { 200, 0.555730 }, { 267, 0.552067 }, { 535, 0.545651 }, { 1059, 0.541591 } };
    const auto& set = GetParam();

    double previous = 0.0;
    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE (note);
        const int limit = harmonicLimit (note, set.baseRate);
        const double fundamental = fundamentalOf (set.table (128 + note));

        // Higher notes have fewer harmonics and a scale that never falls.
        EXPECT_GE (fundamental, previous - 1.0e-7);
        EXPECT_GE (fundamental, 0.5384 - 1.0e-6);
        EXPECT_LE (fundamental, 1.0 + 1.0e-6);
        previous = fundamental;

        // Only notes whose limit is one of the listed counts get an exact value check; all notes
        // get the bounds above.
        if (const auto point = scaleAt.find (limit); point != scaleAt.end())
        {
            EXPECT_NEAR (fundamental, point->second, 1.0e-6) << "K = " << limit;
        }
        // Once the limit reaches the table's Nyquist bin, the fundamental must sit at the curve's
        // floor.
        if (limit >= 2047)
        {
            EXPECT_NEAR (fundamental, 0.5384, 1.0e-6) << "K = " << limit;
        }
    }
}

TEST_P (WaveTableSetTest, FullBandSawPeaksNearPointEightFive)
{
    const auto& set = GetParam();
    float peak = 0.0f;
    for (int i = 0; i < cycle; ++i)
        peak = std::max (peak, set.table (128)[i]);
    EXPECT_NEAR (peak, 0.85, 0.01);
}

INSTANTIATE_TEST_SUITE_P (RateBands, WaveTableSetTest, ::testing::ValuesIn (sets),
                          [] (const auto& info) { return std::to_string ((int) info.param.baseRate); });

TEST (WaveTableSets, BandLimitDoublesWithTheBaseRate)
{
    // Note 69 carries 50, 100 and 200 harmonics; note 127 carries 1, 3 and 7. The taper
    // reaches one half at harmonic K/2 + 1, which pins K down; nothing lies above K.
    const struct
    {
        int note;
        int limits[3];
    } cases[] = { { 69, { 50, 100, 200 } }, { 127, { 1, 3, 7 } } };

    for (const auto& c : cases)
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE (std::string (sets[s].name) + ", note " + std::to_string (c.note));
            const int limit = c.limits[s];
            // For an even limit such as 50, half is 26 and the taper there is exactly 0.5, so
            // matching this bin pins down the limit the table was built with.
            const int half = limit / 2 + 1;
            const auto spectrum = analyse (sets[s].table (128 + c.note));
            const double taper = 0.5 * (1.0 + std::cos (pi * (half - 1) / limit));
            EXPECT_NEAR (spectrum.sine[(size_t) half], spectrum.sine[1] * taper / half, 1.0e-7);
            EXPECT_LT (spectrum.largestAbove (limit), silentBin);
        }
}

TEST (WaveTableSets, TopNoteOfTheBaseSetIsAUnitSine)
{
    // Table 255 is note 127's saw. In the base set its limit is 1, so only the fundamental
    // remains, with unit amplitude.
    const float* table = sets[0].table (255);
    for (int i = 0; i <= cycle; ++i)
        ASSERT_NEAR (table[i], std::sin (2.0 * pi * i / cycle), 1.0e-6) << "sample " << i;
}

TEST (WaveTableSets, TheThreeSetsDiffer)
{
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            EXPECT_NE (std::memcmp (sets[a].data, sets[b].data, (size_t) sets[a].size), 0) << sets[a].name << " / " << sets[b].name;
}

TEST (WaveTableSets, RateBandPicksTheSet)
{
    const auto* base = reinterpret_cast<const float*> (BinaryData::com_quellhaven_waveData_dat);
    const auto* double_ = reinterpret_cast<const float*> (BinaryData::com_quellhaven_waveData_88_dat);
    const auto* quadruple = reinterpret_cast<const float*> (BinaryData::com_quellhaven_waveData_176_dat);

    const struct
    {
        double rate;
        const float* set;
    } cases[] = {
        { 0.0, nullptr },          { 22050.0, nullptr },   { 44099.99, nullptr },  { -48000.0, nullptr },
        { std::numeric_limits<double>::quiet_NaN(), nullptr },
        { 44100.0, base },         { 48000.0, base },      { 88199.99, base },
        { 88200.0, double_ },      { 96000.0, double_ },   { 176399.0, double_ },
        { 176400.0, quadruple },   { 192000.0, quadruple }, { 768000.0, quadruple },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kestavon::waveTableSetForRate (c.rate), c.set) << "rate " << c.rate;
}
TEST (WaveTableSets, NewEngineHoldsTheBaseSet)
{
    const auto engine = std::make_unique<kestavon::SynthEngine>();
    // The first sizeof(waveTable) bytes of a newly constructed engine's waveTable must match the
    // start of the base set.
    EXPECT_EQ (std::memcmp (engine->waveTable, BinaryData::com_quellhaven_waveData_dat, sizeof (engine->waveTable)), 0);
}
} // namespace
