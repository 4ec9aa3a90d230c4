#pragma once

#include "QORKnob.h"
#include "editor/QOREditor.h"

#include <juce_gui_extra/juce_gui_extra.h>

/*  The 18 front-panel knobs of the selected slot, in six columns standing in
    four groups (1 to 6, 7 to 12, 13 to 15, 16 to 18). The owner's poll calls
    update(), which binds each knob to the parameter the slot's patch assigns
    to it and moves it to the model's value; a knob turned here sets the value
    through the editor core, which writes it to the instrument at once and
    tells the host's parameter. A value the editor core refuses leaves the
    knob at the model's value, and a bubble at the knob says why. Message
    thread only.
*/
class QORKnobMapComponent final : public juce::Component,
                                  private QORKnob::Listener
{
public:
    static constexpr int numKnobs = 18;

    explicit QORKnobMapComponent (QOREditor& editor);
    ~QORKnobMapComponent() override;

    /** Binds the knobs to the selected slot's assignments and shows the values.
        Takes the editor's lock to copy them.
    */
    void update();

    QORKnob& getKnob (int number) { return *knobs[(size_t) juce::jlimit (1, numKnobs, number) - 1]; }

    /** The bubble that says why a knob's value was not set, and what it said last. */
    const juce::BubbleMessageComponent& getRefusalBubble() const noexcept { return refusalBubble; }
    const juce::String& getRefusalText() const noexcept { return refusalText; }

    /** How long the bubble stands, as a module's value bubble does. */
    static constexpr int refusalMilliseconds = 1200;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void knobMoved (QORKnob* knob) override;

    /** The knob goes back to the value of its parameter in the patch it was
        bound for, and a bubble at it says why its value was not set.
    */
    void tellNotSet (QORKnob& knob);

    QOREditor& editor;
    std::array<std::unique_ptr<QORKnob>, numKnobs> knobs;

    // What the knobs were last bound for: a slot and the patch object it held.
    QORSynth::Ptr synth;
    int slot = -1;
    QORPatch::Ptr patch;

    std::array<juce::Rectangle<int>, 6> columns;
    juce::BubbleMessageComponent refusalBubble { 150 };
    juce::String refusalText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORKnobMapComponent)
};

/** The floating window of the knobs: stays on top, and closing only hides it. */
class QORKnobMapWindow final : public juce::DocumentWindow
{
public:
    /** putOnDesktop false keeps the window off the desktop until shown (tests). */
    explicit QORKnobMapWindow (QOREditor& editor, bool putOnDesktop = true);

    void closeButtonPressed() override;

    QORKnobMapComponent& getContent() noexcept { return *content; }

private:
    std::unique_ptr<QORKnobMapComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORKnobMapWindow)
};
