#pragma once

#include <JuceHeader.h>

#include "ArchitectureSuffix.h"
#include "ColourTheme.h"
#include "controls/MenuButton.h"

#include <functional>

// The About screen: over the dimmed window a panel with the product logo, the version and the
// architecture the plug-in runs on, the credits, the maker's logo and a button that opens the
// maker's web site. A click anywhere else closes it. The editor owns it, gives it the whole
// window as bounds and adds it when the ABOUT button is clicked; it removes itself.
class AboutScreen : public juce::Component,
                    public juce::Button::Listener
{
public:
    AboutScreen();
    ~AboutScreen() override;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    void setHelpLabel(juce::Label* label);

    // How the maker's page is opened; the default hands it to the system's web browser.
    using PageOpener = std::function<void(const juce::URL&)>;
    void setPageOpener(PageOpener opener) { openPage = std::move(opener); }

    // The maker's web address as shown (host name only) and as opened (secure web link).
    static juce::String getMakerAddress();
    static juce::URL getMakerPage();

    // The texts the screen draws, in drawing order: version, credit, two lines of maker text (the
    // first of them with the year).
    static juce::String getVersionText();
    static juce::StringArray getInformationLines(int year = juce::Time::getCurrentTime().getYear());

    // Where the screen reads the year it shows; the default reads the system clock at each paint.
    using YearSource = std::function<int()>;
    void setYearSource(YearSource source) { currentYear = std::move(source); }

private:
    juce::Image makerLogoImage, badgeImage, dotImage;
    MenuButton webLinkButton;
    juce::Label* helpLabel = nullptr;
    ColourTheme* theme = nullptr;
    juce::Font themeFont;
    juce::Colour backgroundColour, panelColourA;
    PageOpener openPage;
    YearSource currentYear;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutScreen)
};
