/*  The main controller: the commands' enable rule and keys, the dialogs it
    runs, what a confirmed MIDI setup does, and the lost link shown.
*/
#include "UiTestFixture.h"

namespace
{
using uitest::ControllerFixture;

struct Controller : ControllerFixture
{
    bool isEnabled (int command)
    {
        juce::ApplicationCommandInfo info (command);
        controller->getCommandInfo (command, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    bool invoke (int command) { return controller->getCommandManager().invokeDirectly (command, false); }

    bool pressKey (const juce::KeyPress& key) { return controller->getCommandManager().getKeyMappings()->keyPressed (key, controller.get()); }

    juce::String dialogTitle()
    {
        auto* w = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return w != nullptr ? w->getName() : juce::String();
    }
};

TEST_F (Controller, CommandsOtherThanMidiSetupWaitForTheInstrument)
{
    using C = QORMainController;

    for (int command : { C::newPatchCommand, C::openPatchCommand, C::savePatchCommand, C::knobFloaterCommand, C::tileWindowsCommand })
        EXPECT_FALSE (isEnabled (command)) << command;

    EXPECT_TRUE (isEnabled (C::midiSetupCommand));

    // The keys of disabled commands do nothing.
    pressKey (juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0));
    ASSERT_TRUE (uitest::pumpPosted());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    ASSERT_TRUE (connectAndShow());

    for (int command : { C::newPatchCommand, C::openPatchCommand, C::savePatchCommand, C::knobFloaterCommand, C::tileWindowsCommand })
        EXPECT_TRUE (isEnabled (command)) << command;

    juce::ApplicationCommandInfo open (C::openPatchCommand);
    controller->getCommandInfo (C::openPatchCommand, open);
    ASSERT_EQ (open.defaultKeypresses.size(), 1);
    EXPECT_EQ (open.defaultKeypresses[0], juce::KeyPress ('o', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (open.shortName, "Open ");
}

TEST_F (Controller, NewAsksForTheSlotAndGivesItAnEmptyPatchOnTheInstrumentToo)
{
    ASSERT_TRUE (connectAndShow());
    const auto before = editor->getSlotPatch (2);

    ASSERT_TRUE (pressKey (juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "New Patch"; }));

    // Keys pressed while the dialog is up start nothing else.
    invoke (QORMainController::openPatchCommand);
    invoke (QORMainController::midiSetupCommand);
    EXPECT_EQ (dialogTitle(), "New Patch");
    EXPECT_EQ (controller->getMidiComponent(), nullptr);

    controller->getNewDialog().slotButtons[2]->triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getNewDialog().choice == 3; }));
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "new-patch-dialog");
    ASSERT_TRUE (uitest::closeDialog (1));

    EXPECT_NE (editor->getSlotPatch (2), before);
    EXPECT_EQ (editor->getSlotPatch (2)->getSection (1)->modules.size(), 0);
    EXPECT_TRUE (editortest::waitUntil ([this]
                                        { return slotMatches (2); }));

    // The next New shows the slot chosen last; Cancel changes nothing.
    invoke (QORMainController::newPatchCommand);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "New Patch"; }));
    EXPECT_TRUE (controller->getNewDialog().slotButtons[2]->getToggleState());
    const auto afterNew = editor->getSlotPatch (2);
    ASSERT_TRUE (uitest::closeDialog (0));
    EXPECT_EQ (editor->getSlotPatch (2), afterNew);
}

// The device goes while the dialog stands (the dialog's look at the lists
// closes it) and comes back: the box selects it again, and OK sets the link
// up anew on it.
TEST_F (Controller, AConfirmedMidiSetupOpensTheChosenDevicesByIdentifier)
{
    ASSERT_TRUE (connectAndShow());
    invoke (QORMainController::midiSetupCommand);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "Midi"; }));
    ASSERT_NE (controller->getMidiComponent(), nullptr);
    EXPECT_EQ (controller->getMidiComponent()->getChosenIdentifier (true), editor->midi->getInputDevices()[0]->info.identifier);
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "midi-setup-dialog");

    device->setPresent (false);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return editor->midi->getOpenInputIndex() < 0; }));
    device->setPresent (true);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->getMidiComponent()->inputBox->getSelectedId() == 1
                                             && controller->getMidiComponent()->outputBox->getSelectedId() == 1; }));

    // The loss is told in front of the dialog, which comes back as it stood once that box is closed.
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "Communication Lost"; }))
        << dialogTitle();
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    EXPECT_EQ (dialogTitle(), "Midi");

    // The instrument holds back its answer until the new window has been looked at.
    sim.setResponding (false);
    ASSERT_TRUE (uitest::closeDialog (1));
    EXPECT_EQ (controller->getMidiComponent(), nullptr);
    EXPECT_EQ (controller->getMainComponent().getShownSynth(), nullptr); // a new one, built for no model yet
    EXPECT_FALSE (isEnabled (QORMainController::openPatchCommand));
    sim.setResponding (true);
    EXPECT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->isConnected() && editor->ready.load(); },
                                    30000));
    EXPECT_EQ (editor->midi->getOpenInputIndex(), 0);
    EXPECT_EQ (editor->midi->getOpenOutputIndex(), 0);
}

// The dialog confirmed as it came, the instrument answering on the devices
// shown: a new link would read every slot again (and ask again of a held
// patch); the link goes on as it is.
TEST_F (Controller, AMidiSetupConfirmedOnTheDevicesTheLinkAnswersOnLeavesTheLinkAsItIs)
{
    ASSERT_TRUE (connectAndShow());
    const auto* protocolBefore = editor->protocol.get();
    const auto* shownBefore = controller->getMainComponent().getShownSynth();
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();

    invoke (QORMainController::midiSetupCommand);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "Midi"; }));
    ASSERT_TRUE (uitest::closeDialog (1));
    ASSERT_TRUE (settle());

    EXPECT_EQ (editor->protocol.get(), protocolBefore);
    EXPECT_EQ (controller->getMainComponent().getShownSynth(), shownBefore);
    EXPECT_TRUE (controller->isConnected());
    EXPECT_TRUE (isEnabled (QORMainController::openPatchCommand));
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore); // no slot read again
    EXPECT_EQ (controller->getMainComponent().getConnectingNotice(), "");
}

// A device chosen that is not there while the link works: the link is not
// given up for it, and the musician hears why nothing changed.
TEST_F (Controller, AMidiSetupNamingADeviceNotFoundKeepsAWorkingLinkAndSaysSo)
{
    ASSERT_TRUE (connectAndShow());
    const auto* protocolBefore = editor->protocol.get();
    const auto output = editor->midi->getOutputDevices()[0]->info;

    controller->confirmMidiSetup ({ juce::MidiDeviceInfo ("Unplugged keyboard", "gone-input"), output });
    ASSERT_TRUE (settle());

    EXPECT_EQ (editor->protocol.get(), protocolBefore);
    EXPECT_EQ (editor->midi->getOpenInputIndex(), 0);
    EXPECT_TRUE (controller->isConnected());
    EXPECT_TRUE (controller->getLastFailure().contains ("MIDI input \"Unplugged keyboard\" is not found now")) << controller->getLastFailure();
    EXPECT_TRUE (controller->getLastFailure().contains ("The link goes on")) << controller->getLastFailure();
}

TEST_F (Controller, AMidiSetupNamingDevicesThatHaveGoneOpensNothingAndSaysSo)
{
    controller->applyMidiSetup ("no-such-input", "no-such-output");
    EXPECT_EQ (editor->midi->getOpenInputIndex(), -1);
    EXPECT_EQ (editor->midi->getOpenOutputIndex(), -1);
    EXPECT_TRUE (controller->getLastFailure().contains ("MIDI input chosen is no longer there"));
    EXPECT_TRUE (controller->getLastFailure().contains ("MIDI output chosen is no longer there"));
}

TEST_F (Controller, ALostLinkIsShownAndDisablesTheCommands)
{
    ASSERT_TRUE (connectAndShow());
    sim.setResponding (false);

    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "Communication Lost"; },
                                    30000));
    EXPECT_FALSE (isEnabled (QORMainController::openPatchCommand));
    EXPECT_FALSE (isEnabled (QORMainController::newPatchCommand));
    EXPECT_TRUE (isEnabled (QORMainController::midiSetupCommand));

    // The patch the editor holds can still be saved.
    EXPECT_TRUE (isEnabled (QORMainController::savePatchCommand));
    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "communication-lost");

    // OK only closes it.
    const auto* mainBefore = &controller->getMainComponent();
    ASSERT_TRUE (uitest::closeDialog (1));
    EXPECT_EQ (&controller->getMainComponent(), mainBefore);

    // Back once the instrument answers again.
    sim.setResponding (true);
    EXPECT_TRUE (uitest::pumpUntil ([this]
                                    { return controller->isConnected(); },
                                    30000));
}

TEST_F (Controller, TheKnobFloaterAndTilingWork)
{
    ASSERT_TRUE (connectAndShow());
    invoke (QORMainController::knobFloaterCommand);
    EXPECT_TRUE (main().getKnobFloater().isVisible());
    EXPECT_EQ (main().getKnobFloater().getScreenBounds().getCentre(), controller->getScreenBounds().getCentre());

    main().getKnobFloater().setTopLeftPosition (10, 10);
    main().getKnobFloater().setVisible (false);
    invoke (QORMainController::knobFloaterCommand);
    EXPECT_EQ (main().getKnobFloater().getPosition(), juce::Point<int> (10, 10));

    invoke (QORMainController::tileWindowsCommand);
    EXPECT_EQ (main().getSlotWindow (3)->getBounds().getBottomRight(),
               main().getSlotArea().getLocalBounds().getBottomRight());
}

TEST_F (Controller, EachWindowKeepsItsOwnLookAndFeel)
{
    QORMainController second (editor.get());
    EXPECT_NE (&controller->getLookAndFeel(), &second.getLookAndFeel());
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &controller->getLookAndFeel());
    EXPECT_EQ (&main().getPalette().getLookAndFeel(), &controller->getLookAndFeel());
}

TEST_F (Controller, ANameTheInstrumentCannotHoldAsTypedIsToldInABoxOfItsOwn)
{
    ASSERT_TRUE (connectAndShow());
    auto& name = main().getPatchInfo().getNameLabel();

    // Held as typed: no word.
    name.setText ("Plain Lead", juce::sendNotificationSync);
    ASSERT_TRUE (settle());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (sim.getSlotPatch (0).name, "Plain Lead");

    const auto given = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                             "e \xc3\xbc"
                                                             "ber Lead 2026 X"));
    const auto held = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                            "e \xc3\xbc"
                                                            "ber Lead "));
    name.setText (given, juce::sendNotificationSync);
    ASSERT_TRUE (uitest::pumpUntil ([this]
                                    { return dialogTitle() == "Patch Name"; }));
    ASSERT_TRUE (settle());
    EXPECT_EQ (uitest::boxesShown(), 1);

    // The window goes on showing the name as given; the instrument holds its start.
    main().getPatchInfo().update();
    EXPECT_EQ (name.getText(), given);
    EXPECT_EQ (sim.getSlotPatch (0).name, held);
    EXPECT_EQ (controller->getLastFailure(), "");

    uitest::savePicture (*juce::Component::getCurrentlyModalComponent(), "patch-name-box");
    ASSERT_TRUE (uitest::closeDialog (0));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
} // namespace
