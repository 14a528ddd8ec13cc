/*
 * Holds the behaviour shared by the plugin's controls: FiniteSlider keeps values and typed text
 * from turning into non-finite numbers; HoverHelp writes a control's help text into the editor's
 * shared help label and restores the default text; HelpSlider tracks hover over itself and its
 * children; ParameterBinding sends values and change gestures to one parameter. The rest are
 * drawing helpers for images, centred text and the raised key shapes buttons use, where
 * makeKeyShape computes rectangles that paintKey then fills.
 */
#include "ControlSupport.h"

#include <cmath>

namespace
{
// Whether JUCE's mouse routing has a pointer over the component or one of its children (the
// component it last sent an enter to), whatever the pointer's live position. A component taken
// off the screen is under no pointer, even before the routing has noticed.
bool isUnderAPointer(const juce::Component& component)
{
    // A hidden or removed component returns false even if the routing still names it as under the
    // mouse.
    if (!component.isShowing())
        return false;
    // Checks every mouse source, touch points included, not only the main mouse.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); under != nullptr && (under == &component || component.isParentOf(under)))
            return true;
    return false;
}

// Whether typed value text starts with a decimal number, after white space and a sign: "500",
// "-3.5", ".5", "2e3 Hz".
bool startsWithDecimalNumber(const juce::String& text)
{
    // Any run of signs is skipped, so "+-5" passes; "." alone and "abc" do not.
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    while (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return juce::CharacterFunctions::isDigit(*p);
}
} // namespace

double FiniteSlider::getValueFromText(const juce::String& text)
{
    // Text without a leading number keeps the current value instead of becoming whatever the
    // parser makes of it.
    return finiteOrCurrent(startsWithDecimalNumber(text) ? juce::Slider::getValueFromText(text) : getValue());
}

double FiniteSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    // A snapped value that came out NaN or infinite is replaced before the slider uses it.
    return finiteOrCurrent(juce::Slider::snapValue(attemptedValue, dragMode));
}

double FiniteSlider::finiteOrCurrent(double value)
{
    if (std::isfinite(value))
        return value;
    // Falls back to the minimum only when the current value is not finite either.
    return std::isfinite(getValue()) ? getValue() : getMinimum();
}

void HoverHelp::setHelpText(juce::String text)
{
    helpText = std::move(text);
    // Writing the text at once when the pointer is already over the control means a relabel such
    // as the LFO_AMP row's shows without moving the mouse.
    if (isUnderAPointer(helpedControl))
        showHelpText();
}

void HoverHelp::setHelpLabel(juce::Label* label)
{
    // A null label leaves the earlier label and flag as they were.
    if (label == nullptr)
        return;
    helpLabel = label;
    hasHelpLabel = 1;
}

void HoverHelp::showHelpText()
{
    // Empty help text leaves the label as it is.
    if (hasHelpLabel == 1 && helpLabel != nullptr && helpText.isNotEmpty())
        helpLabel->setText(helpText, juce::dontSendNotification);
}

void HoverHelp::showDefaultHelpText()
{
    // The default text comes from the shared ColourTheme instance, not from the control.
    const auto text = ColourTheme::getInstance()->getDefaultHelpText();
    if (hasHelpLabel == 1 && helpLabel != nullptr && text.isNotEmpty())
        helpLabel->setText(text, juce::dontSendNotification);
}

HelpSlider::HelpSlider() : HoverHelp(static_cast<juce::Component&>(*this))
{
    // Also told of events on the children, which the slider's own overrides never see.
    addMouseListener(&childHover, true);
}

HelpSlider::~HelpSlider() { removeMouseListener(&childHover); }

void HelpSlider::mouseEnter(const juce::MouseEvent&) { showHover(); }

void HelpSlider::mouseExit(const juce::MouseEvent&) { endHoverUnlessStillOver(); }

void HelpSlider::showHover()
{
    showHelpText();
    isHovered = 1;
    repaint();
}

void HelpSlider::endHoverUnlessStillOver()
{
    // By the time a component hears the mouse leave, the component under the mouse is already
    // the one it went to.
    if (isMouseOver(true))
        return;
    showDefaultHelpText();
    isHovered = 0;
    repaint();
}

void HelpSlider::ChildHover::mouseEnter(const juce::MouseEvent& e)
{
    if (e.eventComponent != &slider)
        slider.showHover();
}

void HelpSlider::ChildHover::mouseExit(const juce::MouseEvent& e)
{
    if (e.eventComponent != &slider)
        slider.endHoverUnlessStillOver();
}

void ParameterBinding::attachToParameter(juce::AudioProcessorValueTreeState& newTree, juce::String id)
{
    // Closes any gesture still open on the old parameter before switching.
    endGesture();
    tree = &newTree;
    parameterID = std::move(id);
    // An unknown ID gives a null parameter, and every later call then does nothing.
    parameter = newTree.getParameter(parameterID);
}

ParameterBinding::~ParameterBinding() { endGesture(); }

void ParameterBinding::beginGesture()
{
    // Only one gesture is open at a time; a second begin is ignored.
    if (parameter == nullptr || gestureOpen)
        return;
    parameter->beginChangeGesture();
    gestureOpen = true;
}

void ParameterBinding::sendNormalisedValue(float normalised)
{
    // Clamped to the normalised range 0 to 1 before it reaches the host.
    if (parameter != nullptr)
        parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalised));
}

void ParameterBinding::endGesture()
{
    if (parameter == nullptr || ! gestureOpen)
        return;
    // The flag is cleared before the parameter call.
    gestureOpen = false;
    parameter->endChangeGesture();
}

juce::Image controlImage(const char* data, int size) { return juce::ImageCache::getFromMemory(data, size); }

void drawImageInto(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    g.drawImage(image, area, juce::RectanglePlacement::fillDestination, false);
}

juce::Image silhouetteOf(const juce::Image& image, juce::Colour colour)
{
    // The result is at least 1 by 1 and starts fully transparent, which is also what a null image
    // returns.
    juce::Image result(juce::Image::ARGB, juce::jmax(1, image.getWidth()), juce::jmax(1, image.getHeight()), true);
    if (image.isNull())
        return result;

    const juce::Image::BitmapData source(image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            target.setPixelColour(x, y, colour.withMultipliedAlpha(source.getPixelColour(x, y).getFloatAlpha()));
    return result;
}

void drawCentredText(juce::Graphics& g, const juce::Font& font, float height, const juce::String& text,
                     juce::Rectangle<float> area)
{
    g.setFont(font.withHeight(height));
    g.drawText(text, area, juce::Justification::centred, true);
}

KeyShape makeKeyShape(float width, float height, float referenceWidth, bool pressed, bool enabled)
{
    KeyShape key;
    // With no positive reference width the key uses its real width and scale 1.
    key.referenceWidth = referenceWidth > 0.0f ? referenceWidth : width;
    key.scale = (referenceWidth > 0.0f) ? width / referenceWidth : 1.0f;

    const auto d = key.scale;
    const auto r = key.referenceWidth;
    // Example: width 82, reference 164 gives scale 0.5, so the base starts at 2 and is (164 − 8) ×
    // 0.5 = 78 wide.
    key.base = { 4.0f * d, 4.0f * d, (r - 8.0f) * d, height - 8.0f * d };
    key.top = { 5.0f * d, (pressed ? 6.0f : 2.0f) * d, (r - 10.0f) * d, height - 12.0f * d };
    // A pressed or disabled key has no lift; its top also moves down from 2 to 6 units when
    // pressed.
    key.lift = (pressed || ! enabled) ? 0.0f : 4.0f * d;
    return key;
}

void paintKey(juce::Graphics& g, const KeyShape& key, bool enabled, juce::Colour baseShade, const KeyColours& colours)
{
    juce::Path base;
    base.addRectangle(key.base);
    // A disabled key shows only its base, in the dark colour, and returns before the top is drawn.
    g.setColour(enabled ? baseShade : colours.dark);
    g.fillPath(base);
    g.setColour(colours.background);
    g.strokePath(base, juce::PathStrokeType(3.0f * key.scale));

    if (! enabled)
        return;

    juce::Path top;
    top.addRectangle(key.top);
    g.setColour(colours.keyTop);
    g.fillPath(top);
    g.setColour(colours.background);
    g.strokePath(top, juce::PathStrokeType(2.0f * key.scale));
}
