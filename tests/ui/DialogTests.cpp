/*  The contents of the slot-chooser and MIDI setup dialogs. */
#include "UiTestFixture.h"

namespace
{
TEST (NewDialog, StartsOnSlotOneAndKeepsExactlyOneChoice)
{
    QORNewDialogComponent dialog;
    EXPECT_EQ (dialog.choice, 1);
    EXPECT_EQ (dialog.getWidth(), 300);
    EXPECT_EQ (dialog.getHeight(), 138);
    EXPECT_EQ (dialog.localButton->getParentComponent(), nullptr);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dialog.slotButtons[(size_t) i]->getBounds(), juce::Rectangle<int> (100, 24 + 24 * i, 100, 24));

    const auto onCount = [&dialog]
    {
        int n = 0;

        for (auto& b : dialog.slotButtons)
            n += b->getToggleState() ? 1 : 0;

        return n;
    };

    // Clicks as the user makes them: a chosen toggle stays chosen when clicked again.
    for (int pick : { 3, 3, 2, 4, 1 })
    {
        // The click is posted; once what was posted after it has run, so has the click.
        dialog.slotButtons[(size_t) pick - 1]->triggerClick();
        ASSERT_TRUE (uitest::pumpPosted());
        EXPECT_EQ (dialog.choice, pick);
        EXPECT_EQ (onCount(), 1);
        EXPECT_TRUE (dialog.slotButtons[(size_t) pick - 1]->getToggleState());
    }

    uitest::savePicture (dialog, "new-dialog");
}

// A toggle worked from the keyboard shows itself pressed until it is next
// drawn, a timer of its own looking ten times a second meanwhile (still, when
// the pointer then passed over it); on a dialog that closed at once it would
// never be drawn again. Return both works the toggle (a posted click) and
// closes the dialog, so the click may be handled before the close or after it.
TEST (NewDialog, AToggleWorkedFromTheKeyboardIsReleasedWhenTheDialogCloses)
{
    enum class Order
    {
        clickThenClose,
        clickPointerOverThenClose,
        closeThenClick
    };

    for (const auto order : { Order::clickThenClose, Order::clickPointerOverThenClose, Order::closeThenClick })
    {
        SCOPED_TRACE ((int) order);
        QORNewDialogComponent dialog;
        juce::Component frame;
        frame.addAndMakeVisible (dialog);

        auto& toggle = *dialog.slotButtons[3];
        toggle.triggerClick();

        if (order == Order::closeThenClick)
        {
            frame.removeChildComponent (&dialog);
            ASSERT_TRUE (uitest::pumpUntil ([&dialog]
                                            { return dialog.choice == 4; }));
        }
        else
        {
            ASSERT_TRUE (uitest::pumpUntil ([&dialog]
                                            { return dialog.choice == 4; }));
            EXPECT_EQ (toggle.getState(), juce::Button::buttonDown);

            if (order == Order::clickPointerOverThenClose)
                toggle.setState (juce::Button::buttonOver);

            frame.removeChildComponent (&dialog);
        }

        EXPECT_EQ (toggle.getState(), juce::Button::buttonNormal);
        EXPECT_TRUE (toggle.isVisible());
        EXPECT_TRUE (toggle.getToggleState());
        EXPECT_EQ (dialog.choice, 4);

        // Shown again, the toggles are worked as before.
        frame.addAndMakeVisible (dialog);
        dialog.slotButtons[1]->triggerClick();
        ASSERT_TRUE (uitest::pumpUntil ([&dialog]
                                        { return dialog.choice == 2; }));
        EXPECT_EQ (dialog.slotButtons[1]->getState(), juce::Button::buttonDown);
    }
}

struct MidiDialog : editortest::LinkedEditor
{
};

TEST_F (MidiDialog, ListsTheDevicesWithTheOpenOnesSelected)
{
    {
        QORMidiComponent none (editor->midi.get());
        EXPECT_EQ (none.getWidth(), 632);
        EXPECT_EQ (none.getHeight(), 32);
        EXPECT_EQ (none.inputBox->getBounds(), juce::Rectangle<int> (4, 4, 310, 24));
        EXPECT_EQ (none.outputBox->getBounds(), juce::Rectangle<int> (318, 4, 310, 24));
        ASSERT_GE (none.inputBox->getNumItems(), 1);
        EXPECT_EQ (none.inputBox->getSelectedId(), 0);
        EXPECT_TRUE (none.getChosenIdentifier (true).isEmpty());
    }

    ASSERT_TRUE (connect());
    QORMidiComponent open (editor->midi.get());
    const auto inputs = editor->midi->getInputDevices();
    const auto outputs = editor->midi->getOutputDevices();
    EXPECT_EQ (open.inputBox->getSelectedId(), editor->midi->getOpenInputIndex() + 1);
    EXPECT_EQ (open.outputBox->getSelectedId(), editor->midi->getOpenOutputIndex() + 1);
    EXPECT_EQ (open.inputBox->getText(), inputs[0]->info.name);
    EXPECT_EQ (open.getChosenIdentifier (true), inputs[0]->info.identifier);
    EXPECT_EQ (open.getChosenIdentifier (false), outputs[0]->info.identifier);

    open.setSize (100, 40);
    EXPECT_EQ (open.inputBox->getBounds(), juce::Rectangle<int> (4, 4, 92, 24));
    EXPECT_EQ (open.outputBox->getBounds().getWidth(), 0);
    open.setSize (632, 32);
    uitest::savePicture (open, "midi-dialog");
}

// The device goes while the dialog stands and comes back: the box names it as
// not found meanwhile and selects it again once it is listed, so that OK sets
// the link up on it; a choice the musician made stays through the same.
TEST_F (MidiDialog, FollowsTheChosenDeviceAsItGoesAndComesBack)
{
    ASSERT_TRUE (connect());
    const auto inputs = editor->midi->getInputDevices();
    const auto outputs = editor->midi->getOutputDevices();
    const auto in = inputs[0]->info;
    const auto out = outputs[0]->info;

    struct Case
    {
        const char* what;
        bool openWhenShown;
    };

    for (const auto& c : { Case { "open when the dialog came", true }, Case { "away when the dialog came", false } })
    {
        SCOPED_TRACE (c.what);

        if (! c.openWhenShown)
        {
            device->setPresent (false);
            editor->midi->refreshDevices();
            ASSERT_EQ (editor->midi->getOpenInputIndex(), -1);
        }

        // Away: the choice the controller kept from before names it.
        QORMidiComponent dialog (editor->midi.get(), { in, out });
        EXPECT_EQ (dialog.getChosenIdentifier (true), in.identifier);
        EXPECT_EQ (dialog.getChosenIdentifier (false), out.identifier);

        device->setPresent (false);
        ASSERT_TRUE (uitest::pumpUntil ([&dialog]
                                        { return dialog.inputBox->getNumItems() == 0 && dialog.outputBox->getNumItems() == 0; }));
        EXPECT_EQ (dialog.getChosenIdentifier (true), in.identifier);
        EXPECT_EQ (dialog.getChosenName (false), out.name);
        EXPECT_FALSE (dialog.isChosenListed (true));
        EXPECT_EQ (dialog.inputBox->getTextWhenNothingSelected(), QORMidiComponent::awayText (in.name));
        EXPECT_EQ (dialog.outputBox->getTextWhenNothingSelected(), QORMidiComponent::awayText (out.name));
        uitest::savePicture (dialog, "midi-dialog-device-away");

        device->setPresent (true);
        ASSERT_TRUE (uitest::pumpUntil ([&dialog]
                                        { return dialog.inputBox->getSelectedId() == 1 && dialog.outputBox->getSelectedId() == 1; }));
        EXPECT_EQ (dialog.inputBox->getText(), in.name);
        EXPECT_EQ (dialog.inputBox->getTextWhenNothingSelected(), "");
        EXPECT_EQ (dialog.getChosenIdentifier (true), in.identifier);
        EXPECT_EQ (dialog.getChosenIdentifier (false), out.identifier);
        EXPECT_TRUE (dialog.isChosenListed (false));
        uitest::savePicture (dialog, "midi-dialog-device-back");

        editor->midi->openDevice (true, 0);
        editor->midi->openDevice (false, 0);
    }
}
} // namespace
