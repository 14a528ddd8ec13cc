#pragma once

#include "PluginProcessor.h"
#include "UntrustedXml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// The entry points libFuzzer calls: the shared start-up (FuzzSupport.cpp) and each target's
// own test of one input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Shared by the fuzz targets: JUCE kept alive for the whole run, an empty preset root of the
// run's own, and the properties every input must leave intact.
namespace kestavon::fuzz
{

// What a run keeps between inputs: its preset root, and two instances (building one costs far
// more than feeding it an input) with the state of a fresh one, to put the first back to
// before each input.
struct Run
{
    juce::File root;
    std::unique_ptr<KestavonAudioProcessor> first, second;
    juce::MemoryBlock freshState;

    // Puts the first instance back to a fresh instance's state.
    void resetFirst();
};

// The run, which LLVMFuzzerInitialize has set up: JUCE started, the preset root pointed at a
// fresh temporary folder, the instances built. Everything goes before JUCE shuts down at exit.
Run& currentRun();

// Inputs beyond this size are skipped: a state or preset is far smaller. It lies beyond the size
// limit on documents, so that the limit itself is tried (libFuzzer goes no further than 1 MiB).
inline constexpr size_t maxInputSize = 1 << 20;
static_assert(maxInputSize > documentLimits::maxBytes);

// A new instance, prepared for 48 kHz.
std::unique_ptr<KestavonAudioProcessor> makeProcessor();

// Stops the run with a message that libFuzzer keeps beside the input that caused it.
[[noreturn]] void fail(const char* what, const juce::String& detail = {});

// Every parameter, in the tree and in the engine, holds a finite value inside its range.
void checkParametersAreSane(KestavonAudioProcessor& processor);

// The instance plays and releases a chord and gives finite samples.
void checkItStillPlays(KestavonAudioProcessor& processor);

} // namespace kestavon::fuzz
