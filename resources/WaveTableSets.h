#pragma once

// The oscillators' wave-table sets, embedded as BinaryData resources.
//
// A set is 257 tables of 4097 floats: tables 0..127 band-limited triangles for MIDI notes
// 0..127, tables 128..255 band-limited saws for the same notes, table 256 one cosine cycle.
// Sample 4096 of each table repeats sample 0. Each rate band has its own set, because the
// band limit of every note is half the band's base rate.

namespace kestavon
{
constexpr int waveTableCount = 257;
constexpr int waveTableStride = 4097;
constexpr int waveTableSetFloats = waveTableCount * waveTableStride;
constexpr int waveTableSetBytes = waveTableSetFloats * 4;

// The set for a sample rate: from 44100 up to 88200 the 44.1 kHz set, from 88200 up to
// 176400 the 88.2 kHz set, from 176400 on the 176.4 kHz set. Below 44100, or for a rate that
// does not compare (NaN), returns nullptr: the caller keeps the set it has.
// The pointer refers to waveTableSetFloats floats of static lifetime.
const float* waveTableSetForRate (double sampleRate) noexcept;
} // namespace kestavon
