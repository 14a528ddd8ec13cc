/*
 * Checks how MenuButton paints its key and how ImageMenuButton picks its picture. A MenuButton
 * paint records four fills, the first three being the grey base, its outline in the background
 * colour and the light key top, with the text drawn over the key. Everything scales by the width
 * over the reference width, and the text drops 4 units whenever the key is shown pressed, whether
 * by the mouse, by markMenuOpen or because it is disabled. ImageMenuButton draws one picture
 * chosen by its kind and by its hover and menu-open state.
 */
#include "EditorTestSupport.h"

#include "controls/ImageMenuButton.h"
#include "controls/MenuButton.h"

using namespace editortest;

namespace
{
// Base shade without and with the mouse over it, and the key top's colour.
const juce::Colour unhoveredGrey(155, 155, 155), hoveredGrey(75, 75, 75), keyTop(243, 243, 243);

// A key laid out against a 422-wide reference, so every size in these tests is in units of width /
// 422.
struct PresetNameButton : MenuButton
{
    PresetNameButton(int width, int height)
    {
        setReferenceWidth(422);
        setBounds(0, 0, width, height);
        setText("Init");
    }
};
} // namespace

TEST(MenuButton, DrawsTheKeyToScaleAndSinksItsTopWhilePressed)
{
    // Each row: button size, then base, raised key top, pressed key top and text height. At 844 by
    // 96 every number is twice its 422 by 48 value.
    const struct
    {
        int width, height;
        juce::Rectangle<float> base, top, pressedTop;
        float textHeight;
    } cases[] = {
        { 422, 48, { 4, 5, 414, 38 }, { 5, 2, 412, 36 }, { 5, 6, 412, 36 }, 22.4f },
        { 844, 96, { 8, 9, 828, 78 }, { 10, 4, 824, 72 }, { 10, 12, 824, 72 }, 44.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        PresetNameButton button(c.width, c.height);
        // Scale factor: 1 at width 422, 2 at 844.
        const auto d = (float) c.width / 422.0f;

        float raisedBaseline = 0;
        {
            Recording r(button);
            ASSERT_EQ(r->fills.size(), 4u);
            expectRect(r->fills[0].bounds, c.base);
            EXPECT_EQ(r->fills[0].colour, unhoveredGrey);
            EXPECT_EQ(r->fills[1].colour, ColourTheme::getInstance()->getBackgroundColour());
            expectRect(r->fills[2].bounds, c.top);
            EXPECT_EQ(r->fills[2].colour, keyTop);
            EXPECT_EQ(r->drawnText(), "Init");
            EXPECT_NEAR(r->glyphs.front().fontHeight, c.textHeight, 1e-3f);
            EXPECT_EQ(r->glyphs.front().colour, ColourTheme::getInstance()->getBackgroundColour());
            raisedBaseline = r->glyphs.front().origin.y;
        }
        // The raised text area starts 1 unit above the top edge and is 414 wide, like the base.
        expectRect(button.getTextArea(), { 4 * d, -1 * d, 414 * d, (float) c.height });

        // An open menu shows the key pressed with no mouse input at all.
        button.markMenuOpen();
        EXPECT_TRUE(button.isShownPressed());
        Recording r(button);
        expectRect(r->fills[2].bounds, c.pressedTop);
        expectRect(button.getTextArea(), { 4 * d, 3 * d, 414 * d, (float) c.height });
        // Key top and text move down by the same 4 units: y 2 to 6 at scale 1, 4 to 12 at scale 2.
        EXPECT_NEAR(r->glyphs.front().origin.y - raisedBaseline, 4 * d, 1e-3f);
    }
}

TEST(MenuButton, HoverDarkensTheBaseAndADisabledKeyShowsOnlyItsDarkBase)
{
    PresetNameButton button(422, 48);

    button.mouseEnter(mouseAt(button, 10, 10));
    {
        Recording r(button);
        EXPECT_EQ(r->fills[0].colour, hoveredGrey);
    }
    // x 500 is outside the 422-wide button.
    button.mouseExit(mouseAt(button, 500, 10));
    {
        Recording r(button);
        EXPECT_EQ(r->fills[0].colour, unhoveredGrey);
    }

    button.setEnabled(false);
    Recording r(button);
    // A disabled key draws no key top, and its base is in the theme's dark colour.
    ASSERT_EQ(r->fills.size(), 2u); // base and its outline, no key top
    EXPECT_EQ(r->fills[0].colour, ColourTheme::getInstance()->getDarkColour());
    // The text sits at the lower level, as if pressed.
    expectRect(button.getTextArea(), { 4, 3, 414, 48 });
    EXPECT_EQ(r->drawnText(), "Init");
}

TEST(MenuButton, HoldingTheMouseSinksTheKeyAndReleasingShowsTheUnhoveredShade)
{
    // Counts clicks to show when the button reports one.
    struct ClickCount : juce::Button::Listener
    {
        int clicks = 0;
        void buttonClicked(juce::Button*) override { ++clicks; }
    } listener;

    PresetNameButton button(422, 48);
    button.setVisible(true); // an invisible button never goes down
    button.addListener(&listener);

    button.mouseEnter(mouseAt(button, 10, 10));
    // The button's mouse handlers are called through juce::Component, where they are public.
    static_cast<juce::Component&>(button).mouseDown(mouseAt(button, 10, 10, true));
    EXPECT_TRUE(button.isShownPressed());
    EXPECT_EQ(listener.clicks, 0); // reported on release, not on press
    {
        Recording r(button);
        expectRect(r->fills[2].bounds, { 5, 6, 412, 36 });
    }

    static_cast<juce::Component&>(button).mouseUp(mouseAt(button, 10, 10));
    EXPECT_FALSE(button.isShownPressed());
    Recording r(button);
    EXPECT_EQ(r->fills[0].colour, unhoveredGrey);
    // Released with the mouse still inside, the base returns to the unhovered shade and the key
    // top rises back to y 2.
    expectRect(r->fills[2].bounds, { 5, 2, 412, 36 });

    button.removeListener(&listener);
}

TEST(MenuButton, MenuMarksPressTheKeyUntilTheMenuCloses)
{
    PresetNameButton button(422, 48);
    button.mouseEnter(mouseAt(button, 10, 10));
    button.markMenuOpen();
    EXPECT_TRUE(button.isShownPressed());

    button.markMenuClosed();
    // Closing the menu raises the key, and the base shows unhovered although the mouse entered
    // earlier.
    EXPECT_FALSE(button.isShownPressed());
    Recording r(button);
    EXPECT_EQ(r->fills[0].colour, unhoveredGrey);
}

TEST(MenuButton, ShowsTheBackArrowOrThePresetKindsIconInTheBackgroundColour)
{
    const auto arrow = resourceImage("file_arrow_png");
    const auto userPreset = resourceImage("file_preset_png");
    const auto factoryPreset = resourceImage("file_fpreset_png");
    const auto background = ColourTheme::getInstance()->getBackgroundColour();

    {
        MenuButton back;
        // The reference width equals the width, so the scale is 1; the 20 by 20 arrow centres at x
        // (41 - 20) / 2 = 10.5.
        back.setReferenceWidth(41);
        back.setBounds(0, 0, 41, 48);
        back.setText("<");
        back.setArrowIcon(1);
        Recording r(back);
        // The "<" text draws no glyphs; only the arrow, as a silhouette in the background colour.
        EXPECT_TRUE(r->glyphs.empty());
        ASSERT_EQ(r->images.size(), 1u);
        EXPECT_TRUE(isSilhouetteOf(r->images[0].image, arrow, background));
        expectRect(r->images[0].area(), { 10.5f, 10, 20, 20 });
    }

    using Style = MenuButton::Style;
    namespace preset = kestavon::presetKind;
    // Only the preset-name style with the factory or user kind draws an icon; the parent and
    // folder kinds, and the plain style, draw none.
    const struct
    {
        Style style;
        int kind;
        const juce::Image* icon;
    } cases[] = {
        { Style::presetName, preset::factory, &factoryPreset }, { Style::presetName, preset::user, &userPreset },
        { Style::presetName, preset::parent, nullptr },         { Style::presetName, preset::folder, nullptr },
        { Style::plain, preset::factory, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(static_cast<int>(c.style)) + " " + juce::String(c.kind));
        PresetNameButton button(422, 48);
        button.setButtonStyle(c.style);
        button.setPresetKind(c.kind);
        Recording r(button);
        if (c.icon == nullptr)
        {
            EXPECT_TRUE(r->images.empty());
            continue;
        }
        ASSERT_EQ(r->images.size(), 1u);
        EXPECT_TRUE(isSilhouetteOf(r->images[0].image, *c.icon, background));
        // The icon sits 20 by 20 at x 24, and the text area then starts at 50 and is 68 units
        // narrower than the key.
        expectRect(r->images[0].area(), { 24, 9, 20, 20 });
        // The preset-name style leaves room for the icon: the text starts 50 units in.
        expectRect(button.getTextArea(), { 50, -1, 422 - 68, 48 });
    }
}

TEST(MenuButton, WithoutAReferenceWidthItDrawsAtItsOwnSize)
{
    MenuButton button;
    button.setBounds(0, 0, 164, 40);
    button.setText("DONE");
    Recording r(button);
    ASSERT_EQ(r->fills.size(), 4u);
    // The reference case's margins, unscaled: 4 at the sides and 5 at the top, giving 164 - 8 =
    // 156 wide and 40 - 10 = 30 high.
    expectRect(r->fills[0].bounds, { 4, 5, 156, 30 });
    EXPECT_EQ(r->drawnText(), "DONE");
}

TEST(ImageMenuButton, ShowsTheNormalHoveredAndOpenImagesOfItsKind)
{
    using Kind = ImageMenuButton::Kind;
    const std::pair<Kind, const char*> kinds[] = {
        { Kind::settings, "settings" }, { Kind::save, "save" }, { Kind::about, "about" },
    };
    for (const auto& [kind, name] : kinds)
    {
        SCOPED_TRACE(name);
        // The picture names follow the kind: "_01" for normal, "_light_up_01" for hovered,
        // "_light_01" for menu open.
        const juce::String stem = juce::String("dovrin_") + name;
        const auto normal = resourceImage((stem + "_01_png").toRawUTF8());
        const auto hovered = resourceImage((stem + "_light_up_01_png").toRawUTF8());
        const auto open = resourceImage((stem + "_light_01_png").toRawUTF8());

        ImageMenuButton button;
        button.setButtonKind(kind);
        button.setBounds(0, 0, 40, 40);

        // Each paint must draw one picture over the whole 40 by 40 button at full opacity, not as
        // an alpha fill.
        const auto drawn = [&button] {
            Recording r(button);
            EXPECT_EQ(r->images.size(), 1u);
            EXPECT_EQ(r->images[0].area(), juce::Rectangle<float>(0, 0, 40, 40));
            EXPECT_EQ(r->images[0].colour.getAlpha(), 255); // full opacity
            EXPECT_FALSE(r->images[0].alphaFilled);
            return r->images[0].image;
        };

        EXPECT_TRUE(drawn() == normal);
        button.mouseEnter(mouseAt(button, 5, 5));
        EXPECT_TRUE(drawn() == hovered);
        button.markMenuOpen();
        EXPECT_TRUE(drawn() == open);
        button.mouseExit(mouseAt(button, 100, 5));
        // The open picture stays after the mouse leaves.
        EXPECT_TRUE(drawn() == open);
        // Coming back clears the mark.
        button.mouseEnter(mouseAt(button, 5, 5));
        EXPECT_FALSE(button.isMenuOpen());
        EXPECT_TRUE(drawn() == hovered);
        button.markMenuOpen();
        button.markMenuClosed();
        // Closing the menu with the mouse still over the button shows the hovered picture.
        EXPECT_TRUE(drawn() == hovered);
    }
}

TEST(ImageMenuButton, AnUnknownKindKeepsTheLastImage)
{
    const auto save = resourceImage("dovrin_save_01_png");
    ImageMenuButton button;
    button.setBounds(0, 0, 40, 40);
    button.setButtonKind(ImageMenuButton::Kind::save);
    {
        // One paint with the save kind comes first.
        Recording r(button);
    }
    // 5 is none of the named kinds, and the button keeps drawing the save picture.
    button.setButtonKind(static_cast<ImageMenuButton::Kind>(5));
    Recording r(button);
    ASSERT_EQ(r->images.size(), 1u);
    EXPECT_TRUE(r->images[0].image == save);
}
