// Writes the three oscillator wave-table sets that the build embeds:
//
//     GenerateWaveTables <output-folder>
//
// creates com.quellhaven.waveData.dat (44.1 kHz band), com.quellhaven.waveData_88.dat
// (88.2 kHz) and com.quellhaven.waveData_176.dat (176.4 kHz) in <output-folder>.
//
// A set is 257 tables of 4097 little-endian 32-bit floats with no header; each table holds
// one cycle in samples 0..4095 and repeats sample 0 at 4096 so that an interpolating read
// of i and i + 1 never wraps.
//   tables   0..127  band-limited triangle for MIDI note t (cosine phase, +1 at index 0)
//   tables 128..255  band-limited falling saw for MIDI note t - 128
//   table  256       one cycle of cos(2 pi i / 4096)
// Harmonics run up to K(n) = floor((baseRate / 2) / f(n)). Every harmonic k is summed at the
// 4096 sample positions, so harmonics above 2048 (only the lowest notes of the higher rate
// bands have them) fold back exactly as the direct sum would fold them. The sum is formed
// as a folded spectrum followed by one inverse FFT in double precision, which keeps the
// whole run well under a second.

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int cycleLength = 4096;
constexpr int storedLength = cycleLength + 1;
constexpr int noteCount = 128;
constexpr int tableCount = 2 * noteCount + 1;
constexpr double pi = 3.14159265358979323846;

double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

int harmonicLimit (int note, double baseRate)
{
    return static_cast<int> (std::floor ((baseRate * 0.5) / noteFrequency (note)));
}

// Amplitude of the saw's fundamental for K harmonics. It falls from 1 (a pure sine) towards
// 0.5384 for a full-band table, keeping the tapered saw's peak near 0.85. Between the fixed
// points the scale follows a monotone cubic in log K, so neighbouring notes never jump in
// level and the curve never overshoots its neighbours.
double sawScale (int harmonics)
{
    static constexpr std::array<double, 13> points { 1, 2, 5, 8, 16, 26, 50, 100, 200, 267, 535, 1059, 2047 };
    static constexpr std::array<double, 13> scales { 1.0,      0.908330, 0.756515, 0.701773, 0.642899,
                                                     0.614095, 0.586809, 0.567861, 0.555730, 0.552067,
                                                     0.545651, 0.541591, 0.5384 };
    constexpr int n = static_cast<int> (points.size());

    if (harmonics <= 1)
        return scales.front();
    if (harmonics >= points.back())
        return scales.back();

    std::array<double, n> u {}, h {}, delta {}, slope {};
    for (int i = 0; i < n; ++i)
        u[(size_t) i] = std::log (points[(size_t) i]);
    for (int i = 0; i + 1 < n; ++i)
    {
        h[(size_t) i] = u[(size_t) i + 1] - u[(size_t) i];
        delta[(size_t) i] = (scales[(size_t) i + 1] - scales[(size_t) i]) / h[(size_t) i];
    }

    // Fritsch-Butland slopes: a weighted harmonic mean of the neighbouring secants.
    for (int i = 1; i + 1 < n; ++i)
    {
        const double d0 = delta[(size_t) i - 1], d1 = delta[(size_t) i];
        if (d0 * d1 <= 0.0)
            continue;
        const double w1 = 2.0 * h[(size_t) i] + h[(size_t) i - 1];
        const double w2 = h[(size_t) i] + 2.0 * h[(size_t) i - 1];
        slope[(size_t) i] = (w1 + w2) / (w1 / d0 + w2 / d1);
    }

    // The first slope comes from a one-sided three-point estimate kept within the monotone
    // bound; the last one is flat, joining the constant full-band scale smoothly.
    double first = ((2.0 * h[0] + h[1]) * delta[0] - h[0] * delta[1]) / (h[0] + h[1]);
    if (first * delta[0] <= 0.0)
        first = 0.0;
    else if (delta[0] * delta[1] <= 0.0 && std::abs (first) > std::abs (3.0 * delta[0]))
        first = 3.0 * delta[0];
    slope[0] = first;
    slope[(size_t) n - 1] = 0.0;

    const double x = std::log (static_cast<double> (harmonics));
    int i = 0;
    while (i + 2 < n && x > u[(size_t) i + 1])
        ++i;

    const double t = (x - u[(size_t) i]) / h[(size_t) i];
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * scales[(size_t) i] + (t3 - 2 * t2 + t) * h[(size_t) i] * slope[(size_t) i]
         + (-2 * t3 + 3 * t2) * scales[(size_t) i + 1] + (t3 - t2) * h[(size_t) i] * slope[(size_t) i + 1];
}

// Cosine and sine amplitudes of one cycle, already folded onto the bins 0..2048 that 4096
// samples can tell apart.
struct FoldedSpectrum
{
    std::vector<double> cosine = std::vector<double> (cycleLength / 2 + 1, 0.0);
    std::vector<double> sine = std::vector<double> (cycleLength / 2 + 1, 0.0);

    void addHarmonic (long harmonic, double cosineAmplitude, double sineAmplitude)
    {
        const int bin = static_cast<int> (harmonic % cycleLength);
        if (bin == 0)
        {
            cosine[0] += cosineAmplitude; // the sine of a whole number of cycles is 0 at every sample
        }
        else if (bin < cycleLength / 2)
        {
            cosine[(size_t) bin] += cosineAmplitude;
            sine[(size_t) bin] += sineAmplitude;
        }
        else if (bin == cycleLength / 2)
        {
            cosine[(size_t) bin] += cosineAmplitude;
        }
        else
        {
            cosine[(size_t) (cycleLength - bin)] += cosineAmplitude;
            sine[(size_t) (cycleLength - bin)] -= sineAmplitude;
        }
    }
};

class InverseFFT
{
public:
    InverseFFT()
    {
        for (int k = 0; k < cycleLength / 2; ++k)
            twiddle[(size_t) k] = std::polar (1.0, 2.0 * pi * k / cycleLength);
        for (int i = 0, j = 0; i < cycleLength; ++i)
        {
            bitReversed[(size_t) i] = j;
            int bit = cycleLength >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j |= bit;
        }
    }

    // x[i] = sum over bins of cosine[m] cos(2 pi m i / N) + sine[m] sin(2 pi m i / N)
    std::vector<double> synthesise (const FoldedSpectrum& spectrum) const
    {
        std::vector<std::complex<double>> bins ((size_t) cycleLength);
        bins[0] = spectrum.cosine[0];
        bins[(size_t) cycleLength / 2] = spectrum.cosine[(size_t) cycleLength / 2];
        for (int m = 1; m < cycleLength / 2; ++m)
        {
            const std::complex<double> half (0.5 * spectrum.cosine[(size_t) m], -0.5 * spectrum.sine[(size_t) m]);
            bins[(size_t) m] = half;
            bins[(size_t) (cycleLength - m)] = std::conj (half);
        }

        std::vector<std::complex<double>> work ((size_t) cycleLength);
        for (int i = 0; i < cycleLength; ++i)
            work[(size_t) bitReversed[(size_t) i]] = bins[(size_t) i];

        for (int size = 2; size <= cycleLength; size <<= 1)
        {
            const int half = size / 2, stride = cycleLength / size;
            for (int start = 0; start < cycleLength; start += size)
                for (int k = 0; k < half; ++k)
                {
                    const auto a = work[(size_t) (start + k)];
                    const auto b = work[(size_t) (start + k + half)] * twiddle[(size_t) (k * stride)];
                    work[(size_t) (start + k)] = a + b;
                    work[(size_t) (start + k + half)] = a - b;
                }
        }

        std::vector<double> samples ((size_t) cycleLength);
        for (int i = 0; i < cycleLength; ++i)
            samples[(size_t) i] = work[(size_t) i].real();
        return samples;
    }

private:
    std::array<std::complex<double>, cycleLength / 2> twiddle {};
    std::array<int, cycleLength> bitReversed {};
};

FoldedSpectrum triangleSpectrum (int harmonics)
{
    double sumOfWeights = 0.0;
    for (long k = 1; k <= harmonics; k += 2)
        sumOfWeights += 1.0 / (double (k) * double (k));

    // Every cosine is 1 at index 0, so this scale puts the peak exactly at 1.
    const double scale = 1.0 / sumOfWeights;

    FoldedSpectrum spectrum;
    for (long k = 1; k <= harmonics; k += 2)
        spectrum.addHarmonic (k, scale / (double (k) * double (k)), 0.0);
    return spectrum;
}

FoldedSpectrum sawSpectrum (int harmonics)
{
    const double scale = sawScale (harmonics);

    FoldedSpectrum spectrum;
    for (long k = 1; k <= harmonics; ++k)
    {
        const double taper = 0.5 * (1.0 + std::cos (pi * double (k - 1) / harmonics));
        spectrum.addHarmonic (k, 0.0, scale * taper / double (k));
    }
    return spectrum;
}

std::vector<float> buildSet (double baseRate, const InverseFFT& fft)
{
    std::vector<float> set ((size_t) tableCount * storedLength);

    const auto store = [&set] (int table, const std::vector<double>& cycle)
    {
        float* out = set.data() + (size_t) table * storedLength;
        for (int i = 0; i < cycleLength; ++i)
            out[i] = static_cast<float> (cycle[(size_t) i]);
        out[cycleLength] = out[0];
    };

    for (int note = 0; note < noteCount; ++note)
    {
        const int harmonics = harmonicLimit (note, baseRate);
        store (note, fft.synthesise (triangleSpectrum (harmonics)));
        store (noteCount + note, fft.synthesise (sawSpectrum (harmonics)));
    }

    std::vector<double> cosine ((size_t) cycleLength);
    for (int i = 0; i < cycleLength; ++i)
        cosine[(size_t) i] = std::cos (2.0 * pi * i / cycleLength);
    store (tableCount - 1, cosine);

    return set;
}

bool writeLittleEndian (const std::vector<float>& set, const std::string& path)
{
    std::vector<unsigned char> bytes (set.size() * 4);
    for (size_t i = 0; i < set.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &set[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + (size_t) b] = static_cast<unsigned char> (bits >> (8 * b));
    }

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    out.close();
    return static_cast<bool> (out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output-folder>\n", argv[0]);
        return 2;
    }

    const std::string folder = argv[1];
    const InverseFFT fft;

    const struct
    {
        double baseRate;
        const char* fileName;
    } bands[] = { { 44100.0, "com.quellhaven.waveData.dat" },
                  { 88200.0, "com.quellhaven.waveData_88.dat" },
                  { 176400.0, "com.quellhaven.waveData_176.dat" } };

    for (const auto& band : bands)
    {
        const std::string path = folder + "/" + band.fileName;
        if (! writeLittleEndian (buildSet (band.baseRate, fft), path))
        {
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
