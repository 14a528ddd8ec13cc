/*
 * Maps a sample rate to one of three embedded wave-table sets and hands out the resource bytes in
 * place as floats. This relies on the little-endian check above and on the embedding's 16-byte
 * alignment.
 */
#include "WaveTableSets.h"

#include "BinaryData.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
 #error "The wave-table sets are stored as little-endian floats and read in place."
#endif

namespace kestavon
{
// A resized data file stops the build here instead of being read past its end.
static_assert (BinaryData::com_quellhaven_waveData_datSize == waveTableSetBytes);
static_assert (BinaryData::com_quellhaven_waveData_88_datSize == waveTableSetBytes);
static_assert (BinaryData::com_quellhaven_waveData_176_datSize == waveTableSetBytes);

namespace
{
    // The embedded files are 16-byte aligned and have no C++ type of their own.
    const float* asFloats (const char* data) noexcept
    {
        return reinterpret_cast<const float*> (data);
    }
} // namespace

const float* waveTableSetForRate (double sampleRate) noexcept
{
    // The bands are tested from the top down, so a rate takes the highest base rate it reaches. A
    // NaN fails every comparison and reaches nullptr.
    if (sampleRate >= 176400.0)
        return asFloats (BinaryData::com_quellhaven_waveData_176_dat);
    if (sampleRate >= 88200.0)
        return asFloats (BinaryData::com_quellhaven_waveData_88_dat);
    if (sampleRate >= 44100.0)
        return asFloats (BinaryData::com_quellhaven_waveData_dat);
    return nullptr;
}
} // namespace kestavon
