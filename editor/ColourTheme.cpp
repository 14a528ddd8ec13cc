#include "ColourTheme.h"

#include "BinaryData.h"

namespace
{
constexpr int numSchemes = 8;

// Opaque RGB per scheme, index 0 to 7. Only scheme 1 is ever selected; the others are kept so the
// scheme number keeps its meaning.
constexpr juce::uint32 backgroundColours[numSchemes] = {
    0x000000, 0x141414, 0x141414, 0x141414, 0x141414, 0x141414, 0x141414, 0x141414,
};
constexpr juce::uint32 accentColours[numSchemes] = {
    0x6283bb, 0xfadd6b, 0x6bb0fa, 0x70fa6b, 0xfa6b6b, 0xfaa76b, 0x886bfa, 0xe76bfa,
};
constexpr juce::uint32 midColours[numSchemes] = {
    0x6283bb, 0x787878, 0x787878, 0x787878, 0x787878, 0x787878, 0x787878, 0x787878,
};
constexpr juce::uint32 darkColours[numSchemes] = {
    0x455566, 0x5f5f5f, 0x5f5f5f, 0x5f5f5f, 0x5f5f5f, 0x5f5f5f, 0x5f5f5f, 0x5f5f5f,
};

juce::Colour opaque(juce::uint32 rgb) { return juce::Colour(0xff000000u | rgb); }
} // namespace

ColourTheme* ColourTheme::getInstance()
{
    static ColourTheme theme;
    return &theme;
}

int ColourTheme::scheme() const noexcept
{
    return (colorIndex >= 0 && colorIndex < numSchemes) ? colorIndex : 1;
}

juce::Colour ColourTheme::getBackgroundColour() const { return opaque(backgroundColours[scheme()]); }
juce::Colour ColourTheme::getAccentColour() const { return opaque(accentColours[scheme()]); }
juce::Colour ColourTheme::getMidColour() const { return opaque(midColours[scheme()]); }
juce::Colour ColourTheme::getDarkColour() const { return opaque(darkColours[scheme()]); }
juce::Colour ColourTheme::getTextColour() const { return opaque(0xf8f0e3); }
juce::Colour ColourTheme::getPanelColourA() const { return opaque(0x859e8a); }
juce::Colour ColourTheme::getPanelColourB() const { return opaque(0x5e7663); }
juce::Colour ColourTheme::getPanelColourC() const { return opaque(0x859e9e); }
juce::Colour ColourTheme::getPanelColourD() const { return opaque(0x8f8f8f); }

juce::String ColourTheme::getDefaultHelpText() const
{
    return "Dovrin Kestavon: Vintage styled, algorithmic, subtractive synth.";
}

namespace
{
// The parsed theme typeface, shared by every editor of the process. JUCE deletes it when it
// shuts down its GUI (the host unloads the plug-in), before its leak checks run; a plain static
// would outlive them and hold its cached glyphs past the end.
class ThemeTypeface : private juce::DeletedAtShutdown
{
public:
    ~ThemeTypeface() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::Courier_Prime_Bold_ttf, (size_t) BinaryData::Courier_Prime_Bold_ttfSize);

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(ThemeTypeface)
};

JUCE_IMPLEMENT_SINGLETON(ThemeTypeface)
} // namespace

juce::Font getThemeFont()
{
    return juce::Font(ThemeTypeface::getInstance()->typeface);
}
