#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editortest
{

// A processor with a listener in the host's place: what the host sees of one parameter as a list of
// "begin", normalised values ("0.550") and "end".
class BoundControlTest : public ::testing::Test, private juce::AudioProcessorListener
{
public:
    std::unique_ptr<KestavonAudioProcessor> processor = std::make_unique<KestavonAudioProcessor>();

    void SetUp() override { processor->addListener(this); }
    void TearDown() override { processor->removeListener(this); }

    juce::RangedAudioParameter& parameter(const char* id) { return *processor->apvts.getParameter(id); }

    // The host automates a parameter to a plain value; the log starts afresh.
    void hostSets(const char* id, float plainValue)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
        events.clear();
    }

    std::vector<std::string> hostSaw(const char* id) const
    {
        std::vector<std::string> seen;
        const auto index = processor->apvts.getParameter(id)->getParameterIndex();
        for (const auto& e : events)
            if (e.index == index)
                seen.push_back(e.text);
        return seen;
    }

    void forgetHostEvents() { events.clear(); }

private:
    struct Event
    {
        int index;
        std::string text;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        events.push_back({ index, juce::String(value, 3).toStdString() });
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back({ index, "begin" });
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back({ index, "end" });
    }
};

using Seen = std::vector<std::string>;

} // namespace editortest
