#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/*  The slot chooser shown for New and, once a file is chosen, for Open: four
    radio toggles "Slot 1" to "Slot 4", exactly one of them on. The choice is
    taken when a toggle is clicked, so it stays from one dialog to the next.
*/
class QORNewDialogComponent final : public juce::Component
{
public:
    QORNewDialogComponent();
    ~QORNewDialogComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Puts the toggle of slot 0..3 (A to D) on, as a click on it does, so that
        the choice follows; another number changes nothing.
    */
    void chooseSlot (int slot);

    /** The chosen slot, 1 to 4 (A to D). */
    juce::int8 choice = -1;

    std::array<std::unique_ptr<juce::ToggleButton>, 4> slotButtons;

    /** Built and grouped with the others but never shown: no slot answers to it. */
    std::unique_ptr<juce::ToggleButton> localButton;

private:
    void releaseUnseenToggles (bool onlyPressed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORNewDialogComponent)
};
