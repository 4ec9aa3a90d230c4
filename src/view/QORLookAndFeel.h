#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The look and feel of the whole application: the framework's fourth-generation
    look with its default dark scheme, plus

    - the colour ids that module faces, parameter controls and extra buttons look
      up, and yellow tooltips and value bubbles with dark grey text and outline;
    - flat gradient buttons with small rounded corners, round radio toggles,
      image buttons on a button background, disc knobs with a pointer, triangular
      step buttons and a compact layout for increment-and-decrement sliders;
    - alert windows as temporary windows, 30-pixel dialog buttons and tabs that
      share their bar's width equally.

    Every colour and drawing not named here is the framework's. The colours are
    set when it is built and never changed afterwards. Drawing and layout run on
    the message thread.
*/
class QORLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    /** The system's own colour ids, looked up with findColour. */
    enum ColourIds : int
    {
        moduleBackgroundColourId = 0x7601200,    ///< a module face's background
        parameterBackgroundColourId = 0x7801200, ///< parameter controls and extra buttons
        parameterTextColourId = 0x7801201,       ///< text of parameter controls and extra buttons
        parameterFillColourId = 0x7801202,       ///< the disc of a parameter knob
        morphGroupColourId = 0x7801203,          ///< + morph group 0..3
        parameterIndicatorColourId = 0x7801207   ///< outline and value line of a slider
    };

    static constexpr int numMorphGroups = 4;

    /** The colour id of a morph group (0..3); a group outside that range gets the first group's id. */
    static int getMorphGroupColourId (int group) noexcept;

    QORLookAndFeel();

    /** The outer disc of rotary knobs. */
    const juce::Colour knobRimColour { 0xffa92e3f };

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawImageButton (juce::Graphics&, juce::Image* image, int imageX, int imageY, int imageWidth,
                          int imageHeight, const juce::Colour& overlayColour, float imageOpacity,
                          juce::ImageButton&) override;

    //==============================================================================
    /** The fill of a button's background: a vertical two-stop gradient, brighter
        towards the top while the button is up, darker at the top while it is down
        or toggled on. It is also the fill of the step buttons.

        @param backgroundColour  the button's colour before it is dimmed (to half
                                 its alpha when the button or a parent is disabled)
        @param height            the height of the shape that is filled
    */
    static juce::ColourGradient getButtonGradient (juce::Colour backgroundColour, const juce::Button&,
                                                   bool isDown, float height);

    //==============================================================================
    /** The triangular arrow of an increment-and-decrement slider. */
    class StepButton final : public juce::Button
    {
    public:
        /** Points right ("+") or left ("-") for a slider named "horizontal", up
            ("+") or down ("-") for any other.
        */
        StepButton (bool isIncrement, bool isHorizontal, juce::Colour colour);

        void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

        /** The base colour, the look and feel's text-button colour when it was made. */
        const juce::Colour colour;

        /** The triangle in a unit square, non-zero winding. */
        juce::Path shape;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORLookAndFeel)
};
