// Preset files named in bytes that are not UTF-8, as names copied from other systems often are,
// seen through the built VST3: the plug-in lists its preset folder when an instance is created
// (and so when a host scans it), and that must neither crash nor list them.

#include "HostHarness.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestavon;
using namespace kestavon::host;

#if !JUCE_WINDOWS
TEST(HostPresets, NamesThatAreNotUtf8AreLeftOutAndThePlainPresetsListAndLoad)
{
    const std::filesystem::path root(juce::SystemStats::getEnvironmentVariable("KESTAVON_PRESET_ROOT", {}).toStdString());
    const auto writeFile = [](const std::filesystem::path& file, const juce::String& text) {
        std::ofstream(file, std::ios::binary) << text.toStdString();
        return std::filesystem::exists(file);
    };
    const auto preset = [](const char* shape) {
        return juce::String(R"(<Kestavon><VERSION version="1.1"/><PARAM id="OSC1_1" value=")") + shape + R"("/></Kestavon>)";
    };

    // A lone 0x80 (the euro sign of a Windows code page), overlong forms, a stray byte inside a
    // name and a no-break space of a code page.
    const std::string names[] = { "\x80", "\xC0\x80", "\xC1\x81", "a\x80" "b", "\xA0raw" };
    std::vector<std::filesystem::path> written;
    const juce::ScopeGuard removeWritten { [&] {
        for (const auto& file : written)
            std::filesystem::remove(file);
    } };
    for (const auto& name : names)
        for (const char* extension : { ".kvfpreset", ".kvpreset" })
        {
            written.push_back(root / (name + extension));
            if (!writeFile(written.back(), preset("99")))
                GTEST_SKIP() << "this file system refuses names that are not UTF-8";
        }
    written.push_back(root / "Plain.kvfpreset");
    written.push_back(root / "Other.kvpreset");
    ASSERT_TRUE(writeFile(written[written.size() - 2], preset("42")));
    ASSERT_TRUE(writeFile(written.back(), preset("7")));

    EXPECT_EQ(scanBundleFolder().size(), 1);
    auto instance = loadInstance();
    ASSERT_EQ(instance->getNumPrograms(), 2);
    EXPECT_EQ(instance->getProgramName(0), "Plain");
    EXPECT_EQ(instance->getProgramName(1), "Other");

    // The first preset loads when the instance is created: OSC 1 Wave Shape (0 to 100) at 42.
    const auto& shape = parameterTable[findParameter("OSC1_1")];
    float shown = -1.0f;
    for (auto* parameter : ownParameters(*instance))
        if (parameter->getName(1024) == shape.name)
            shown = parameter->getValue() * (shape.maximum - shape.minimum) + shape.minimum;
    EXPECT_NEAR(shown, 42.0f, 1.0e-3f);

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer events;
    events.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    processBlock(*instance, buffer, 512, events);
    SignalCheck signal;
    signal.add(buffer);
    EXPECT_EQ(signal.nonFinite, 0);
}
#endif
