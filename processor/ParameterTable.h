#pragma once

#include <JuceHeader.h>

#include "EngineParameters.h"

#include <cmath>

namespace kestavon
{

enum class ParameterType
{
    Float,
    Int,
    Bool,
};

// How a float parameter's range is built; the shared ones have builders of their own.
enum class RangeShape
{
    Plain,        // minimum .. maximum with the row's step and skew
    DelayTime,    // makeDelayTimeRange
    EnvelopeTime, // makeEnvelopeTimeRange
    Cutoff,       // 20 .. 12000 Hz, step 1, cutoffCentre at the centre
};

// The cutoff that sits at the middle of the two filter cutoffs' travel, in Hz.
inline constexpr float cutoffCentre = 500.0f;

struct ParameterEntry
{
    const char* id;
    const char* name;
    ParameterType type;
    float minimum, maximum, step, skew;
    RangeShape shape;
    float defaultValue;
    int versionHint;
    bool automatable;
    int engineIndex;
};

inline constexpr int numParameters = numEngineParameters;

// The parameter tree's type: the root tag of every state document and preset file.
inline constexpr const char* stateType = "Kestavon";

// The 82 host parameters in creation order: the order the host and the state tree list them.
extern const ParameterEntry parameterTable[numParameters];

// The order in which the processor registers itself as listener (a permutation of the table).
extern const char* const listenerRegistrationOrder[numParameters];

// The order of engine indices in which prepareToPlay pushes every current value.
extern const int preparePushOrder[numParameters];

// What a state or preset file stores for a parameter holding `value`: the value itself, or the
// parameter's default when it is not a finite number, which no reader would take back.
inline float storableValue(const ParameterEntry& entry, float value) noexcept
{
    return std::isfinite(value) ? value : entry.defaultValue;
}

// Position of an ID in parameterTable, or -1.
int findParameter(const juce::String& parameterID) noexcept;

// Position in parameterTable of the parameter with an engine index, or -1.
int findParameterByEngineIndex(int engineIndex) noexcept;

juce::NormalisableRange<float> makeDelayTimeRange();
juce::NormalisableRange<float> makeEnvelopeTimeRange();
juce::NormalisableRange<float> makeCutoffRange();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace kestavon
