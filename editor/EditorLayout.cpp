/*
 * Places every child of the editor from the window's width alone. Catalogue cells, captions and
 * knob text boxes scale with the width. Header buttons and the help line are measured back from
 * the right and bottom edges. The overlays fill the window, and the dialogs keep the design's
 * aspect ratio. It also passes the width to the processor and sets the caption height on the
 * look-and-feel.
 */
#include "PluginEditor.h"

#include "EditorGeometry.h"
#include "PluginProcessor.h"

namespace
{
namespace g = kestavon::editor::geometry;

// The help line's font is 15.2 design pixels high.
constexpr float helpFontPerWidth = g::perWidth(15.2);

// Header, in design pixels; the image buttons are placed from the right edge.
constexpr int headerButtonSize = 42;
constexpr int headerButtonY = 32;
constexpr int saveButtonFromRight = 170;
constexpr int settingsButtonFromRight = 122;
constexpr int aboutButtonFromRight = 74;
const juce::Rectangle<int> presetButtonArea { 457, 31, 398, 44 };

// The help line hangs 20 design pixels below the window's bottom edge.
constexpr int helpLineX = 12;
constexpr int helpLineFromBottom = 30;
constexpr int helpLineRightMargin = 32;
constexpr int helpLineHeight = 50;

constexpr int knobTextBoxWidth = 64;
constexpr int knobTextBoxHeight = 16;
} // namespace

void KestavonAudioProcessorEditor::resized()
{
    using kestavon::editor::controlCatalogue;

    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // Gives the window width less a scaled design length. For example, at w = 1056 the save
    // button's x is 1056 − 170 = 886.
    const auto fromRight = [w](int designValue) { return g::scaledBefore(w, designValue, w); };

    audioProcessor.setEditorWidth(w);
    otherLookAndFeel.fontHeight = w * g::captionFontPerWidth;

    const auto captionFont = themeFont.withHeight(w * g::captionFontPerWidth);
    // Reads controlCatalogue at the same index as controls, so the control array must be built in
    // catalogue order and be no longer than it.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& entry = controlCatalogue[i];
        auto& controlGroup = controls[i];

        // The lambda is generic, so whichever control type the group holds gets the same cell
        // bounds.
        controlGroup.visit([&](auto& control) {
            control.setBounds(g::scaled(g::controlBounds(entry), w));
            // A compile-time type test: only KnobSlider controls get the value box below them, 64
            // × 16 design pixels.
            if constexpr (std::is_same_v<std::decay_t<decltype(control)>, KnobSlider>)
                control.setTextBoxStyle(juce::Slider::TextBoxBelow, false, g::scaled(knobTextBoxWidth, w),
                                        g::scaled(knobTextBoxHeight, w));
        });

        // Rows built with a null caption, such as LFO_1 and LFO_3b, never place or size a caption
        // label.
        if (entry.caption != nullptr)
        {
            controlGroup.caption.setBounds(g::scaled(g::captionBounds(entry), w));
            controlGroup.caption.setFont(captionFont);
        }
    }

    oscilloscope.setBounds(g::scaled(g::scopeArea, w));

    const int buttonY = g::scaled(headerButtonY, w);
    const int buttonSize = g::scaled(headerButtonSize, w);
    saveButton.setBounds(fromRight(saveButtonFromRight), buttonY, buttonSize, buttonSize);
    settingsButton.setBounds(fromRight(settingsButtonFromRight), buttonY, buttonSize, buttonSize);
    aboutButton.setBounds(fromRight(aboutButtonFromRight), buttonY, buttonSize, buttonSize);

    settingsOverlay.setBounds(0, 0, getWidth(), getHeight());
    aboutScreen.setBounds(0, 0, getWidth(), getHeight());

    // The width is the window width less 32 design pixels. Starting at 12, the line ends 20 design
    // pixels short of the right edge (12 + 1024 = 1036 of 1056).
    helpLabel.setBounds(g::scaled(helpLineX, w), g::scaledBefore(h, helpLineFromBottom, w),
                        fromRight(helpLineRightMargin), g::scaled(helpLineHeight, w));
    helpLabel.setFont(themeFont.withHeight(w * helpFontPerWidth));

    placeDialog(loadDialog);
    placeDialog(saveDialog);

    presetButton.setBounds(g::scaled(presetButtonArea, w));
}

void KestavonAudioProcessorEditor::placeDialog(juce::Component& dialog)
{
    // The dialogs keep the design's aspect ratio, centred vertically: with the window's fixed
    // ratio they cover it exactly.
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // For example, at 1056 × 926 the top is 463 − 463 = 0 and the height is 926. At a width of 750
    // the height is int(750 × 926 / 1056) = 657, and the top is half the window height less 328.8.
    dialog.setBounds(0, static_cast<int>(h * 0.5f - w * g::perWidth(g::designHeight / 2.0)), static_cast<int>(w),
                     static_cast<int>(w * g::perWidth(g::designHeight)));
}
