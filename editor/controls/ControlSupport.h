#pragma once

#include <JuceHeader.h>

#include "../ColourTheme.h"

// What the editor's custom controls share: the hover help line, the gesture binding of the
// controls that set their parameter themselves, and a few drawing steps.

// Shows the control's help text in the editor's help line while the mouse is over the control and
// the theme's default text once it leaves.
class HoverHelp
{
public:
    // A control can change its meaning under a resting pointer (automation relabels it): while
    // the pointer is over it, the help line takes the new text at once.
    void setHelpText(juce::String text);
    const juce::String& getHelpText() const noexcept { return helpText; }

    // A null label is ignored, so a control keeps the label it was given first.
    void setHelpLabel(juce::Label* label);

protected:
    // `control` is the component that carries this help: the control itself.
    explicit HoverHelp(juce::Component& control) : helpedControl(control) {}
    ~HoverHelp() = default;

    // An empty help text leaves the help line as it is.
    void showHelpText();
    // An empty default text leaves the help line as it is.
    void showDefaultHelpText();

    juce::String helpText;
    // Held safely: a help line that went away is simply no longer written to.
    juce::Component::SafePointer<juce::Label> helpLabel;
    int hasHelpLabel = 0;
    int isHovered = 0; // selects the light images and shades

private:
    juce::Component& helpedControl;
};

// A slider whose value is always a finite number, whatever the user types or the mouse does: the
// base slider takes any text ("nan" gives NaN, "inf" infinity, "abc" 0) and passes NaN on, and a
// parameter bound to it would hold NaN from then on. Text that does not start with a decimal
// number leaves the value as it is, and so does anything else that would make it NaN or infinite.
class FiniteSlider : public juce::Slider
{
public:
    double getValueFromText(const juce::String& text) override;
    double snapValue(double attemptedValue, DragMode dragMode) override;

private:
    // `value` when finite; else the current value, or the minimum should that not be finite either.
    double finiteOrCurrent(double value);
};

// A slider that draws itself and explains itself: entering and leaving only update the help line
// and the hover look (the base slider's hover handling is not used). The pointer counts as over
// the slider while it is over any part of it, the value text box included: the box is a child
// component that takes the mouse from the slider while the pointer is on it.
class HelpSlider : public FiniteSlider, public HoverHelp
{
public:
    HelpSlider();
    ~HelpSlider() override;

    // The help line's text, not the accessibility help text of juce::Component.
    using HoverHelp::getHelpText;
    using HoverHelp::setHelpText;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

private:
    void showHover();
    // Ends the hover unless the pointer is still over the slider or one of its children.
    void endHoverUnlessStillOver();

    // Hears the pointer enter and leave the slider's children.
    struct ChildHover : juce::MouseListener
    {
        explicit ChildHover(HelpSlider& s) : slider(s) {}
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        HelpSlider& slider;
    };
    ChildHover childHover { *this };
};

// Binding for controls that change their parameter themselves on a click: one host gesture per
// click, values sent normalised. Unbound (or bound to an unknown ID) they make no parameter calls.
class ParameterBinding
{
public:
    void attachToParameter(juce::AudioProcessorValueTreeState& tree, juce::String id);

protected:
    ParameterBinding() = default;
    // Closes a gesture the host would otherwise never see end.
    ~ParameterBinding();

    void beginGesture();
    void sendNormalisedValue(float normalised);
    void endGesture();

    juce::RangedAudioParameter* parameter = nullptr;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::String parameterID;

private:
    bool gestureOpen = false;
};

// An embedded PNG through the image cache, which decodes it once and then hands out the same image.
juce::Image controlImage(const char* data, int size);

// An embedded resource's bytes, for tables of images.
struct EmbeddedImage
{
    const char* data;
    int size;

    juce::Image load() const { return controlImage(data, size); }
};

// Draws an image stretched over the area in its own colours.
void drawImageInto(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

// An image's shape in one colour: every pixel takes `colour`, with the image's own alpha times
// the colour's. The result is drawn like any other image (drawImageInto). Icons are not drawn
// with Graphics::drawImage(..., fillAlphaChannelWithCurrentBrush = true): JUCE 7.0.5's software
// renderer, filling such a mask under a repaint region made of several rectangles, runs the
// colour on past a mask row that ends exactly on a seam between two of them, out to the right
// edge of the clip (bright bars through the preset list rows after entering a folder).
juce::Image silhouetteOf(const juce::Image& image, juce::Colour colour);

// Centred single-line text in the given font height, shortened with an ellipsis when too long.
void drawCentredText(juce::Graphics& g, const juce::Font& font, float height, const juce::String& text,
                     juce::Rectangle<float> area);

// The key drawn by the text buttons and the arrow selector: a grey base with a light top that
// sinks while pressed. All sizes scale by d = width / reference width.
struct KeyShape
{
    float scale = 1.0f;           // d
    float referenceWidth = 0.0f;  // R actually used
    juce::Rectangle<float> base;  // B
    juce::Rectangle<float> top;   // T
    float lift = 0.0f;            // o: how far text and icons ride up with the raised key top
};

// A reference width that was never set (zero or less) draws at scale 1 rather than dividing by it.
KeyShape makeKeyShape(float width, float height, float referenceWidth, bool pressed, bool enabled);

struct KeyColours
{
    juce::Colour background, dark, keyTop;
};

// Enabled: base in `baseShade` outlined in the background colour, key top on it. Disabled: the
// base alone in the dark colour.
void paintKey(juce::Graphics& g, const KeyShape& key, bool enabled, juce::Colour baseShade, const KeyColours& colours);
