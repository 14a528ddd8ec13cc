#include "NumberText.h"
#include "PluginProcessor.h"
#include "UntrustedXml.h"

#include <cmath>
#include <limits>

using namespace kestavon;

namespace
{
// Bookkeeping children of the state document, each with its one attribute.
const juce::Identifier presetTag { "PRESET" }, presetNameAttribute { "preset_name" };
const juce::Identifier presetTypeTag { "PRESET_TYPE" }, presetTypeAttribute { "preset_type" };
const juce::Identifier pathTag { "PATH" }, pathAttribute { "path" };
const juce::Identifier selectedPathTag { "SELECTED_PATH" }, selectedPathAttribute { "selected_path" };
const juce::Identifier sizeTag { "SIZE" }, widthAttribute { "width" };
const juce::Identifier tuneTag { "TUNE" };
const juce::Identifier paramTag { "PARAM" }, idAttribute { "id" }, valueAttribute { "value" };

void replaceChild(juce::XmlElement& document, const juce::Identifier& tag, const juce::Identifier& attribute,
                  const juce::String& value)
{
    document.deleteAllChildElementsWithTagName(tag.toString());
    document.createNewChildElement(tag.toString())->setAttribute(attribute, value);
}

// Whether a stored number can become a float value without turning into infinity or NaN.
bool isFiniteFloat(double number)
{
    return std::isfinite(number) && std::abs(number) <= static_cast<double>(std::numeric_limits<float>::max());
}

// A whole number that fits an int, read strictly; 0 (as when it is missing) for anything else.
int storedInteger(const juce::var& value)
{
    const auto number = readStoredNumber(value);
    const bool whole = number.has_value() && std::trunc(*number) == *number
                       && std::abs(*number) <= static_cast<double>(std::numeric_limits<int>::max());
    return whole ? static_cast<int>(*number) : 0;
}

// A path restored from outside is kept only when every element can name a folder below the root.
juce::StringArray plainPathOrRoot(const juce::String& text)
{
    auto path = splitPresetPath(text);
    for (const auto& element : path)
        if (!isPlainPathComponent(element))
            return {};
    return path;
}

juce::String firstNonEmpty(const juce::ValueTree& document, const juce::Identifier& tag, const juce::Identifier& attribute)
{
    for (const auto& child : document)
    {
        const auto value = child.hasType(tag) ? child[attribute].toString() : juce::String();
        if (value.isNotEmpty())
            return value;
    }
    return {};
}
} // namespace

// Every parameter gets a finite value from its PARAM child in the document and from nothing else:
// a missing child, or a value that is not a finite decimal number ("5abc", "12,5", "inf"), gives
// the parameter's default, so a short or damaged document can neither keep stale values nor push
// NaN or infinity into the engine. Each value is written back as the value the parameter will hold
// (limited to its range, on its steps, as its normalised float gives it back), so that the tree and
// every state saved from it say exactly what the parameter holds, never the text it was read from,
// and a restored state saves again unchanged.
void KestavonAudioProcessor::replaceParameterState(juce::ValueTree document)
{
    const auto valueTaken = [this](int row, const juce::ValueTree& child) {
        const auto stored = readStoredNumber(child[valueAttribute]);
        const bool usable = stored.has_value() && isFiniteFloat(*stored);
        const float wanted = usable ? static_cast<float>(*stored) : parameterTable[row].defaultValue;
        const auto& parameter = *apvts.getParameter(parameterTable[row].id);
        return parameter.convertFrom0to1(parameter.convertTo0to1(wanted));
    };

    bool present[numParameters] = {};
    for (int i = document.getNumChildren(); --i >= 0;)
    {
        auto child = document.getChild(i);
        const int row = findParameter(child[idAttribute].toString());
        if (row < 0)
            continue;
        // The tree binds a parameter to the last child of any tag that carries its id; only its
        // own PARAM children may stand there.
        if (!child.hasType(paramTag))
        {
            document.removeChild(i, nullptr);
            continue;
        }
        present[row] = true;
        child.setProperty(valueAttribute, valueTaken(row, child), nullptr);
    }

    for (int row = 0; row < numParameters; ++row)
    {
        if (present[row])
            continue;
        juce::ValueTree child { paramTag };
        child.setProperty(idAttribute, parameterTable[row].id, nullptr);
        child.setProperty(valueAttribute, valueTaken(row, {}), nullptr);
        document.appendChild(child, nullptr);
    }

    apvts.replaceState(document);
}

void KestavonAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const juce::ScopedLock turn(stateLock);

    // The tree holds the values the parameters put there as numbers, which JUCE would write in the
    // process's locale ("0,375" after a host sets a German one): they go in as text of their own.
    // A parameter holding a value that is not finite is stored with its default.
    auto state = apvts.copyState();
    for (auto child : state)
    {
        if (!child.hasType(paramTag) || !child.hasProperty(valueAttribute) || child[valueAttribute].isString())
            continue;
        const int row = findParameter(child[idAttribute].toString());
        const auto held = static_cast<float>(child[valueAttribute]);
        child.setProperty(valueAttribute, exactFloatText(row >= 0 ? storableValue(parameterTable[row], held) : held), nullptr);
    }

    auto xml = state.createXml();
    if (xml == nullptr)
        return;

    {
        const juce::ScopedLock lock(presetLock);
        replaceChild(*xml, presetTag, presetNameAttribute, presetName);
        replaceChild(*xml, presetTypeTag, presetTypeAttribute, juce::String(presetType));
        replaceChild(*xml, pathTag, pathAttribute, joinPresetPath(presetPath));
        replaceChild(*xml, selectedPathTag, selectedPathAttribute, joinPresetPath(selectedPresetPath));
    }
    replaceChild(*xml, sizeTag, widthAttribute, exactFloatText(editorWidth.load()));
    xml->deleteAllChildElementsWithTagName(tuneTag.toString());

    copyXmlToBinary(*xml, destData);
}

void KestavonAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const juce::ScopedLock turn(stateLock);
    buildPresetList();

    const auto document = parseStateBlock(data, sizeInBytes);
    if (document.hasType(stateType))
    {
        const auto restoredName = firstNonEmpty(document, presetTag, presetNameAttribute);
        {
            const juce::ScopedLock lock(presetLock);

            for (const auto& child : document)
            {
                if (!child.hasType(presetTypeTag))
                    continue;
                presetType = storedInteger(child[presetTypeAttribute]);
                if (presetType != -1)
                    break;
            }

            if (document.getChildWithName(presetTag).isValid())
                presetName = restoredName;

            presetPath = plainPathOrRoot(firstNonEmpty(document, pathTag, pathAttribute));
            selectedPresetPath = plainPathOrRoot(firstNonEmpty(document, selectedPathTag, selectedPathAttribute));
        }

        for (const auto& child : document)
        {
            // A width that is not a finite number, or one the window cannot open at, gives the
            // default width.
            if (!child.hasType(sizeTag))
                continue;
            const auto width = readStoredNumber(child[widthAttribute]);
            restoreEditorWidth(width.has_value() ? *width : 0.0);
        }

        replaceParameterState(document);

        if (restoredName.isNotEmpty())
            currentProgram.store(-1);
    }

    clearUndoHistory();
}

void KestavonAudioProcessor::getCurrentProgramStateInformation(juce::MemoryBlock& destData)
{
    getStateInformation(destData);
}

void KestavonAudioProcessor::setCurrentProgramStateInformation(const void* data, int sizeInBytes)
{
    setStateInformation(data, sizeInBytes);
}

void KestavonAudioProcessor::clearUndoHistory()
{
    // Replacing the tree by itself changes nothing else: the tree keeps its object, so no
    // listener hears of it.
    apvts.replaceState(apvts.state);
}
