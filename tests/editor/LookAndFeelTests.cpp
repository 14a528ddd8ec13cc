/*
 * Checks the shared ColourTheme's scheme-one colours and help text, and three things
 * OtherLookAndFeel decides: the font of labels and combo boxes, where a slider's text box goes,
 * and how a rotary knob is drawn. RecordingContext logs each fill with its bounds and colour while
 * the paint still lands in a real image, so both the recorded shapes and the resulting pixels can
 * be checked.
 */
#include "EditorTestSupport.h"
#include "LookAndFeel.h"

#include <gtest/gtest.h>

using editortest::Recording;
using editortest::RecordingContext;
using editortest::expectRect;

TEST(ColourTheme, HandsOutSchemeOneColoursFromOneSharedInstance)
{
    // getInstance must hand out the same pointer on every call.
    auto* theme = ColourTheme::getInstance();
    ASSERT_EQ(theme, ColourTheme::getInstance());
    EXPECT_EQ(theme->getColorIndex(), 1);

    const struct
    {
        const char* name;
        juce::Colour actual;
        juce::uint8 r, g, b;
    } cases[] = {
        { "background", theme->getBackgroundColour(), 20, 20, 20 },
        { "accent", theme->getAccentColour(), 250, 221, 107 },
        { "text", theme->getTextColour(), 248, 240, 227 },
        { "mid", theme->getMidColour(), 120, 120, 120 },
        { "dark", theme->getDarkColour(), 95, 95, 95 },
        { "panel A", theme->getPanelColourA(), 133, 158, 138 },
        { "panel B", theme->getPanelColourB(), 94, 118, 99 },
        { "panel C", theme->getPanelColourC(), 133, 158, 158 },
        { "panel D", theme->getPanelColourD(), 143, 143, 143 },
    };
    // On a mismatch the message names the colour and prints the actual value, alpha included.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, juce::Colour(c.r, c.g, c.b)) << c.name << " is " << c.actual.toDisplayString(true);

    EXPECT_EQ(theme->getDefaultHelpText(), "Dovrin Kestavon: Vintage styled, algorithmic, subtractive synth.");
}

TEST(OtherLookAndFeel, LabelsAndComboBoxesUseTheThemeFontAtTheOwnersHeight)
{
    EXPECT_EQ(getThemeFont().getTypefaceName(), "Courier Prime");
    EXPECT_EQ(getThemeFont().getTypefaceStyle(), "Bold");

    OtherLookAndFeel lookAndFeel;
    juce::Label label;
    juce::ComboBox box;

    // 18 before the first layout pass; 7.2 and 14.4 at window widths 528 and 1056.
    for (const float height : { 18.0f, 528.0f * 0.013636365f, 1056.0f * 0.013636365f })
    {
        // fontHeight is a plain field its owner sets; both getters must return the theme font at
        // exactly that height, whatever component they are asked for.
        lookAndFeel.fontHeight = height;
        for (const auto& font : { lookAndFeel.getLabelFont(label), lookAndFeel.getComboBoxFont(box) })
        {
            EXPECT_FLOAT_EQ(font.getHeight(), height);
            EXPECT_EQ(font.getTypefaceName(), "Courier Prime");
            EXPECT_EQ(font.getTypefaceStyle(), "Bold");
        }
    }
    // Confirms that the factor really gives the 7.2 stated above at width 528.
    EXPECT_NEAR(528.0f * 0.013636365f, 7.2f, 1e-5f);
}

TEST(OtherLookAndFeel, PutsTheSliderTextBoxAtTheTopAndEditsItInThemeColours)
{
    OtherLookAndFeel lookAndFeel;
    juce::Slider slider(juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel(&lookAndFeel);
    slider.setBounds(0, 0, 64, 88);

    // Whatever TextBoxBelow asks for, the layout keeps the knob over the whole 64 by 88 area and
    // puts a full-width box 22 high at y 4.
    const auto layout = lookAndFeel.getSliderLayout(slider);
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(0, 0, 64, 88));
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(0, 4, 64, 22));

    // The slider really places its text box there, whatever style it was given.
    ASSERT_EQ(slider.getNumChildComponents(), 1);
    // The text box is the slider's only child, and a juce::Label.
    auto* textBox = dynamic_cast<juce::Label*>(slider.getChildComponent(0));
    ASSERT_NE(textBox, nullptr);
    EXPECT_EQ(textBox->getBounds(), juce::Rectangle<int>(0, 4, 64, 22));

    const auto background = ColourTheme::getInstance()->getBackgroundColour();
    // While the box is being edited, its outline and background both take the theme background
    // colour.
    EXPECT_EQ(textBox->findColour(juce::Label::outlineWhenEditingColourId), background);
    EXPECT_EQ(textBox->findColour(juce::Label::backgroundWhenEditingColourId), background);

    slider.setLookAndFeel(nullptr);
}

TEST(OtherLookAndFeel, DrawsARingAndAPointerTurnedToTheSliderPosition)
{
    OtherLookAndFeel lookAndFeel;
    juce::Slider slider;
    const auto background = ColourTheme::getInstance()->getBackgroundColour();

    // Symmetric range at mid position: angle 0, the pointer points straight up.
    {
        juce::Image canvas(juce::Image::ARGB, 64, 88, true);
        RecordingContext context(canvas);
        juce::Graphics g(context);
        // The angle is start + position * (end - start) = -2 + 0.5 * 4 = 0. The knob fills the top
        // 64 by 64 square of the 64 by 88 area.
        lookAndFeel.drawRotarySlider(g, 0, 0, 64, 88, 0.5f, -2.0f, 2.0f, slider);

        // Exactly two fills, the ring and then the pointer, both in the background colour.
        ASSERT_EQ(context.fills.size(), 2u);
        // Ring: the ellipse (4, 4, 56, 56) stroked 8 pixels wide covers (0, 0, 64, 64).
        expectRect(context.fills[0].bounds, { 0, 0, 64, 64 });
        // Pointer: 4 pixels wide from the ring's inner edge (y 4) to 2 pixels above the centre.
        expectRect(context.fills[1].bounds, { 30, 4, 4, 26 });
        for (const auto& fill : context.fills)
            EXPECT_EQ(fill.colour, background);

        EXPECT_EQ(canvas.getPixelAt(32, 2).getAlpha(), 255);  // on the ring
        EXPECT_EQ(canvas.getPixelAt(32, 20).getAlpha(), 255); // on the pointer
        EXPECT_EQ(canvas.getPixelAt(20, 20).getAlpha(), 0);   // inside the ring, off the pointer
        // Nothing is drawn in the 24 rows below the square.
        EXPECT_EQ(canvas.getPixelAt(32, 76).getAlpha(), 0);   // below the top square
    }
    // A quarter turn clockwise lays the pointer to the right of the centre.
    {
        juce::Image canvas(juce::Image::ARGB, 64, 88, true);
        RecordingContext context(canvas);
        juce::Graphics g(context);
        // The angle is 0 + 1.0 * halfPi, so the pointer now runs from x 34, 2 pixels right of the
        // centre, to the ring's inner edge at 60, 4 pixels high around y 32. The tolerance absorbs
        // rounding from the rotation.
        lookAndFeel.drawRotarySlider(g, 0, 0, 64, 88, 1.0f, 0.0f, juce::MathConstants<float>::halfPi, slider);
        ASSERT_EQ(context.fills.size(), 2u);
        expectRect(context.fills[1].bounds, { 34, 30, 26, 4 }, 0.02f);
    }
}
