/*
 * Tests the About screen shown over a test window: the architecture suffix, the version and
 * information text, the link button's help text, page opening and scaling, closing on other
 * clicks, and the drawn pixels. Each fixture test builds a fresh window and screen. The screen's
 * page opener is replaced, so opened pages land in openedPages.
 */
#include "AboutScreen.h"
#include "OverlayTestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct EditorWindow : editortest::OverlayTestWindow
{
    // The editor's way of showing the About screen; the preset-name button is marked as well, as
    // it would be had its dialog been open before.
    void showAbout(AboutScreen& screen)
    {
        // Marking the preset button first lets the closing test check that closing clears this
        // mark too, not only the header buttons' marks.
        presetButton.markMenuOpen();
        show(screen, aboutButton);
        screen.setHelpLabel(&helpLabel);
    }
};

class AboutScreenTest : public ::testing::Test
{
protected:
    AboutScreenTest()
    {
        // toString(false) leaves out any GET parameters, so the recorded string is the bare page
        // address.
        screen.setPageOpener([this](const juce::URL& page) { openedPages.add(page.toString(false)); });
    }

    // Precondition: the screen has a MenuButton child with this ID; the pointer is dereferenced
    // without a check.
    MenuButton& linkButton() { return *dynamic_cast<MenuButton*>(screen.findChildWithID("webLinkButton")); }

    // Declared before the screen, so the screen is destroyed first, while the window that may hold
    // it still exists.
    EditorWindow window;
    AboutScreen screen;
    juce::StringArray openedPages;
};

TEST(ArchitectureSuffix, FollowsWhatMacOSReports)
{
    struct Case
    {
        bool translated;
        const char* brand;
        const char* suffix;
    };
    // A translated process gives Rosetta whatever the brand. Otherwise, brands naming Apple give
    // Arm, and any other brand, whether empty or null, gives Intel.
    const Case cases[] = {
        { true, nullptr, " (Rosetta)" },
        { true, "Apple M1", " (Rosetta)" },
        { false, "Apple M2 Max", " (Arm)" },
        { false, "Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz", " (Intel)" },
        { false, "", " (Intel)" },
        { false, nullptr, " (Intel)" },
        { false, "Fabrik\xe9 by Apple", " (Arm)" }, // a Latin-1 byte is read, not refused
    };
    for (const auto& c : cases)
        EXPECT_EQ(architectureSuffixFor(c.translated, c.brand), c.suffix) << (c.brand ? c.brand : "(no brand)");

#if JUCE_ARM
    EXPECT_EQ(getArchitectureSuffix(), " (Arm)");
#else
    EXPECT_EQ(getArchitectureSuffix(), " (Intel)");
#endif
}

TEST_F(AboutScreenTest, ShowsVersionAddressAndCurrentYear)
{
    // The expectation builds on the same suffix, so it holds on either architecture.
    EXPECT_EQ(AboutScreen::getVersionText(), "V.2.1" + getArchitectureSuffix());
    EXPECT_EQ(linkButton().getText(), "dovrin.example");

    const auto lines = AboutScreen::getInformationLines();
    ASSERT_EQ(lines.size(), 3);
    // The year is read at test time, so the check does not go stale as years pass.
    EXPECT_TRUE(lines[1].contains(juce::String(juce::Time::getCurrentTime().getYear())));

    window.showAbout(screen);
    linkButton().mouseEnter(editortest::mouseAt(linkButton(), 2, 2));
    EXPECT_EQ(window.helpLabel.getText(), "Open \"dovrin.example\" in the default web browser.");
}

TEST_F(AboutScreenTest, LinkButtonOpensTheMakersSecurePageAndLeavesTheScreenOpen)
{
    window.showAbout(screen);
    editortest::clickButton(linkButton());
    EXPECT_EQ(openedPages, juce::StringArray { "https://dovrin.example" });
    EXPECT_EQ(screen.getParentComponent(), &window);
}

TEST_F(AboutScreenTest, AClickAnywhereElseClosesItAndClearsEveryOpenMark)
{
    // Taken in order, the points are a dimmed corner, the panel's middle above the link button
    // (which starts at y 528), and the help line strip at the bottom.
    for (auto where : { juce::Point<float>(20, 20), { 528, 400 }, { 500, 915 } })
    {
        SCOPED_TRACE(where.toString());
        // Shown again each round, which marks the preset button again, so every point checks the
        // full clearing.
        window.showAbout(screen);
        screen.mouseUp(editortest::mouseAt(screen, where.x, where.y));
        EXPECT_EQ(screen.getParentComponent(), nullptr);
        for (auto* header : { &window.saveButton, &window.settingsButton, &window.aboutButton })
            EXPECT_FALSE(header->isMenuOpen()) << header->getComponentID();
        EXPECT_FALSE(window.presetButton.isShownPressed());
    }
    EXPECT_TRUE(openedPages.isEmpty());

    // Hidden, it is no child of anything; a click there changes nothing.
    screen.mouseUp(editortest::mouseAt(screen, 20, 20));
}

TEST_F(AboutScreenTest, LinkButtonScalesWithTheWindow)
{
    window.showAbout(screen);
    EXPECT_EQ(linkButton().getBounds(), juce::Rectangle<int>(403, 528, 250, 41));
    // At half size the button's values are halved: the halves 201.5 and 20.5 come out as 201 and
    // 20.
    screen.setSize(528, 463);
    EXPECT_EQ(linkButton().getBounds(), juce::Rectangle<int>(201, 264, 125, 20));
}

TEST_F(AboutScreenTest, DrawsTheDimmedWindowAndThePanel)
{
    window.showAbout(screen);
    const auto image = editortest::snapshot(window, "about-1056");
    const auto theme = ColourTheme::getInstance();
    const auto dimmedWhite = editortest::dimmedWhite();
    const auto near = [&](int x, int y, juce::Colour expected) { return editortest::pixelNear(image, x, y, expected); };

    // Panel (336, 300, 384, 326) with an 8-pixel outline centred on its edge.
    EXPECT_TRUE(near(100, 100, dimmedWhite));
    // Rows 895 and 897 lie on either side of the top of the help line strip, where the dimming
    // stops.
    EXPECT_TRUE(near(100, 895, dimmedWhite));
    EXPECT_TRUE(near(100, 897, juce::Colours::white)) << "the help line strip stays bright";
    EXPECT_TRUE(near(345, 380, theme->getPanelColourA()));
    // The outline spans x 332 to 340 around the edge at 336, so 337 is inside it and 330 is beyond
    // it.
    EXPECT_TRUE(near(337, 450, theme->getBackgroundColour())) << "outline";
    EXPECT_TRUE(near(330, 450, dimmedWhite)) << "outside the panel";
    // Both points are 16 pixels in from a panel corner: 336 + 16 = 352 and 300 + 16 = 316, while
    // 720 − 16 = 704 and 626 − 16 = 610.
    EXPECT_FALSE(near(352, 316, theme->getPanelColourA())) << "screw";
    EXPECT_FALSE(near(704, 610, theme->getPanelColourA())) << "screw";

    window.setSize(528, 463);
    screen.setBounds(window.getLocalBounds());
    // Only written for viewing; nothing is checked against this snapshot.
    editortest::snapshot(window, "about-528");
}
} // namespace
