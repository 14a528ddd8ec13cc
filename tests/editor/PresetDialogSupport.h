#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "presets/LoadDialog.h"
#include "presets/SaveNewDialog.h"

// Clicks the child button with `id` as a mouse click does: a button that is not shown cannot be
// found, and a disabled one ignores the click.
inline void click(juce::Component& parent, const juce::String& id)
{
    auto* button = dynamic_cast<juce::Button*>(parent.findChildWithID(id));
    ASSERT_NE(button, nullptr) << "no button " << id << " is shown";
    button->triggerClick(); // delivered as a message, like a real click
    editortest::dispatchPendingMessages();
}

inline juce::Label* fieldOf(juce::Component& parent, const juce::String& id)
{
    return dynamic_cast<juce::Label*>(parent.findChildWithID(id));
}

inline MenuButton* buttonOf(juce::Component& parent, const juce::String& id)
{
    return dynamic_cast<MenuButton*>(parent.findChildWithID(id));
}

// The component IDs of the shown children, in stacking order.
inline std::vector<juce::String> shownIds(juce::Component& parent)
{
    std::vector<juce::String> ids;
    for (auto* child : parent.getChildren())
        if (child->isVisible() && child->getComponentID().isNotEmpty())
            ids.push_back(child->getComponentID());
    return ids;
}

// The heading the dialog paints over its buttons, without spaces (which draw no glyphs).
inline juce::String paintedHeading(PresetDialog& dialog)
{
    return editortest::Recording(dialog)->drawnText();
}

// Presses and releases the mouse over a row of the list (twice for a double-click).
inline void clickRow(PresetListBox& list, int row, int clicks = 1)
{
    auto& box = list.getListBox();
    auto* rowComponent = box.getComponentAt(box.getRowPosition(row, true).getCentre());
    ASSERT_TRUE(rowComponent != nullptr && box.getRowNumberOfComponent(rowComponent) == row)
        << "row " << row << " is not on screen";

    const auto centre = rowComponent->getLocalBounds().getCentre().toFloat();
    const auto event = editortest::mouseAt(*rowComponent, centre.x, centre.y, true, clicks);
    rowComponent->mouseDown(event);
    rowComponent->mouseUp(event);
    if (clicks == 2)
        rowComponent->mouseDoubleClick(event);
}
