#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** A slot's small lamp: dark when the slot is off, orange when it is on, and
    blinking (500 ms a state, while its timer runs) when it is also selected.
*/
class QORBlinkingLed final : public juce::Component,
                             public juce::Timer
{
public:
    QORBlinkingLed() { setOpaque (true); }
    ~QORBlinkingLed() override { stopTimer(); }

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void timerCallback() override;

    /** Stops blinking and shows the steady state. */
    void stopBlinking();

    bool on = false;  ///< drawn now
    bool lit = false; ///< the slot is active

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORBlinkingLed)
};

/*  The row of slot buttons "A" to "D", each with its LED. A click selects an
    active slot, switches on and selects an inactive one, and a control-click
    switches a slot on or off; the buttons only tell their listeners, which
    send. The model's flags are mirrored back into them by the owner's refresh.
    The single-slot model (number 2) shows button A alone and ignores clicks.
*/
class QORSlotButtons final : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Message thread, from a click. */
        virtual void slotSelected (QORSlotButtons* source, int slot) = 0;
        virtual void slotActiveChanged (QORSlotButtons* source, int slot, bool active) = 0;
    };

    explicit QORSlotButtons (int modelNumber);
    ~QORSlotButtons() override;

    void addListener (Listener* listener);

    /** Moves the selection (and the blinking) to slot 0..3; tells no listener. */
    void selectSlot (int slot);

    /** Mirrors a slot's active flag from the model; tells no listener. */
    void setSlotActive (int slot, bool isActive);

    void mouseDown (const juce::MouseEvent& e) override;

    /** What a press at a point of the row does (a control-click with that
        modifier): also a click made before the row stood, handed on once it does.
    */
    void clickAt (juce::Point<int> point, juce::ModifierKeys mods);
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumShownSlots() const noexcept { return model == 2 ? 1 : 4; }
    bool isSlotActive (int slot) const noexcept { return juce::isPositiveAndBelow (slot, 4) && active[(size_t) slot]; }
    int getSelectedSlot() const noexcept { return selected; }
    QORBlinkingLed& getLed (int slot) noexcept { return *leds[(size_t) slot]; }
    juce::Rectangle<int> getButtonArea (int slot) const noexcept { return buttonAreas[(size_t) slot]; }

private:
    void switchSlot (int slot, bool isActive);
    void startBlinkingIfLit (int slot);

    int model;
    juce::StringArray letters { "A", "B", "C", "D" };
    std::array<bool, 4> active { true, false, false, false };
    int selected = 0;
    std::array<juce::Rectangle<int>, 4> buttonAreas;
    juce::Array<Listener*> listeners;
    std::array<std::unique_ptr<QORBlinkingLed>, 4> leds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSlotButtons)
};
