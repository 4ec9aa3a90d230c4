/*
 * Drives the patch info panel through its own controls and checks three places after each edit:
 * the model, the packets the simulated instrument received and the text the panel shows. Voice and
 * cable edits reach the model at once but go out as one header packet when the hand-moved clock
 * has run 1000 ms past the last edit. Names skip that wait. The panel learns of a changed
 * selection, patch or name only when a test calls update(), so the place of that call in a test
 * matters. Several tests change the slot or its patch between an edit and its send.
 */
#include "PanelTestFixture.h"

#include "ui/panels/QORPatchInfoComponent.h"

namespace paneltest
{
namespace
{
class InfoPanel : public PanelsWithInstrument
{
protected:
    void SetUp() override
    {
        // The base goes first: the panel is then built on a connected editor with patches in its
        // slots, and the trace holds nothing from the connecting.
        PanelsWithInstrument::SetUp();
        makePanel();
    }

    void makePanel()
    {
        panel = std::make_unique<QORPatchInfoComponent> (&editor);
        // Without this the delay would not follow nowMs, and advance() could not bring a send due.
        useTestClock (panel->getDelayedSend());
    }

    // This hides the base's two-argument advance(), hence the qualified call. It asks the panel
    // for its delayed send each time, so it must not be called once the panel is reset.
    void advance (double ms) { PanelsWithInstrument::advance (ms, { &panel->getDelayedSend() }); }

    void clickVoices (int delta)
    {
        // The step is added to what the slider shows, not to the model. After a change of slot or
        // patch a test therefore calls update() before it clicks.
        auto& s = panel->getVoicesSlider();
        s.setValue (s.getValue() + delta, juce::sendNotificationSync);
    }

    std::unique_ptr<QORPatchInfoComponent> panel;
};

TEST_F (InfoPanel, ShowsTheSelectedPatchAndItsLoad)
{
    struct LoadCase
    {
        int slot;
        const char *poly, *total;
    };

    // basic.pch: poly SpectralOsc 7.90625 + ADSR 1.625 + 1-Output 1.28125 +
    // Keyboard 0 + OscSlvE 3.0625 = 13.875; no common modules.
    // Juno-106 A: poly Keyboard 0 + ADSR 1.625 + 1-Output 1.28125 + Pulse 0.34375
    // + LogicInv 0.1875 + Noise 1.65625 + Mixer 2.1875 + MasterOsc 0.762
    // + 2 x OscSlvB 7.125 + FilterE 6.625 + LFOA 1.78125 + PortamentoA 0.46875
    // + GainControl 0.78125 + OscSlvC 6 = 37.9495; common PolyAreaIn 2.2
    // + 2-Output 1.40625 + StereoChorus 9.125 + 2 x FilterC 1.78125
    // + EqShelving 2.4375 + 4-1Switch 1.03125 = 19.7625, 57.712 in all.
    for (auto c : { LoadCase { 0, "13.9", "13.9" }, LoadCase { 1, "37.9", "57.7" } })
    {
        // Selecting alone does not refresh the panel; the update() that follows picks up the new
        // slot.
        select (c.slot);
        panel->update();
        EXPECT_EQ (panel->getShown().slot, c.slot);
        // The labels show one decimal: 13.875 becomes 13.9, 37.9495 stays below 37.95 and becomes
        // 37.9, and 57.712 becomes 57.7.
        EXPECT_EQ (panel->getPolyLoadLabel().getText(), c.poly);
        EXPECT_EQ (panel->getTotalLoadLabel().getText(), c.total);

        const auto patch = patchOf (c.slot);
        EXPECT_EQ (panel->getNameLabel().getText(), patch->name);
        EXPECT_EQ (panel->getRequestedVoicesLabel().getText(), juce::String (patch->requestedVoices));
        EXPECT_EQ ((int) panel->getVoicesSlider().getValue(), patch->requestedVoices);
        EXPECT_EQ (panel->getCurrentVoicesLabel().getText(), juce::String (patch->currentVoices));

        for (int i = 0; i < QORCableColour::count; ++i)
            EXPECT_EQ (panel->getCableButton (i).getToggleState(), patch->cableVisible[(size_t) i]);
    }

    // A patch without modules.
    ASSERT_TRUE (editor.loadPatch (1, new QORPatch()).wasOk());
    // Slot 1 is still selected from the last round of the loop, so the empty patch is the one
    // shown and both sums fall to zero.
    panel->update();
    EXPECT_EQ (panel->getPolyLoadLabel().getText(), "0.0");
    EXPECT_EQ (panel->getTotalLoadLabel().getText(), "0.0");
}

// A refresh writes the patch's values into the controls. If that counted as an edit, each pass
// would send the patch's own settings back to the instrument.
TEST_F (InfoPanel, ARefreshNeverSends)
{
    const auto before = sim.getNumFramesReceivedOtherThanIdentify();

    for (int i = 0; i < 5; ++i)
        panel->update();

    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), before);
    // The frame count alone would miss an edit that is still waiting for its delay, so the pending
    // state is checked too.
    EXPECT_FALSE (panel->getDelayedSend().isPending());
}

TEST_F (InfoPanel, ThreeVoiceClicksSendOnceADelayAfterTheLast)
{
    const auto first = patchOf (0)->requestedVoices;

    for (int i = 1; i <= 3; ++i)
    {
        clickVoices (1);
        EXPECT_EQ (settingOf (0, QORPatchSetting::requestedVoices), first + i);
        EXPECT_EQ (panel->getRequestedVoicesLabel().getText(), juce::String (first + i));
        advance (400);
    }

    // The clicks came at 0, 400 and 800 ms and the clock now stands at 1200, 400 ms after the
    // last. Another 599 makes 999, still too early, and 1 more makes the full 1000. Counted from
    // the first click, the send would already have gone out.
    EXPECT_TRUE (headerFrames().empty());
    advance (599);
    EXPECT_TRUE (headerFrames().empty());
    advance (1);
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);

    // Once sent, the edit is no longer waiting: five more seconds must not repeat the packet.
    advance (5000);
    EXPECT_EQ (headerFrames().size(), 1u);
}

TEST_F (InfoPanel, TheVoicesStayWithinOneToSixteen)
{
    // The panel's limit of 16 is tighter than the core's, which takes up to 32 voices. So 40 is
    // held as 16 here, while 0 and -3 both end at 1.
    for (auto [typed, held] : { std::pair { 40, 16 }, std::pair { 0, 1 }, std::pair { -3, 1 } })
    {
        panel->getVoicesSlider().setValue (typed, juce::sendNotificationSync);
        EXPECT_EQ (settingOf (0, QORPatchSetting::requestedVoices), held);
    }

    // The clock stood still during the loop, so the values share one wait and the instrument gets
    // the last one held, 1.
    advance (1000);
    expectSlotInstrumentEqual (0);
}

TEST_F (InfoPanel, ACableToggleHidesItsColourAndIsSentWithTheHeader)
{
    auto& yellow = panel->getCableButton (2);
    // The button has to start switched on, or setting it to off would change nothing and send
    // nothing.
    ASSERT_TRUE (yellow.getToggleState());
    yellow.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (settingOf (0, QORPatchSettings::cableVisible (2)), 0);

    panel->getSButton().setToggleState (true, juce::sendNotificationSync); // does nothing
    advance (1000);
    // The cable edit accounts for the single packet; the S button adds none.
    EXPECT_EQ (headerFrames().size(), 1u);
    expectSlotInstrumentEqual (0);
}

TEST_F (InfoPanel, AnEditWaitingGoesToItsOwnSlotWhenTheSelectionChanges)
{
    clickVoices (1);
    select (1);
    // The instrument has changed slots, but the panel has not refreshed yet and the clock has not
    // moved, so the edit still waits.
    EXPECT_TRUE (headerFrames().empty());

    panel->update(); // sees slot B selected: slot A's edit goes out now
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);

    // The edit left early, at the change of slot. Its old deadline passing must not send it a
    // second time.
    advance (2000);
    EXPECT_EQ (headerFrames().size(), 1u);

    clickVoices (2);
    // The model is compared with the slider and not with a fixed sum, because the slider stops at
    // 16 whatever slot B's patch started with.
    EXPECT_EQ (settingOf (1, QORPatchSetting::requestedVoices), (int) panel->getVoicesSlider().getValue());
    advance (1000);
    // The trace was not cleared in between, so slot A's packet still stands first and the list
    // also proves the order of sending.
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) }, { 1, sim.getPatchId (1) } }));
    expectSlotInstrumentEqual (0);
    expectSlotInstrumentEqual (1);
}

TEST_F (InfoPanel, AnEditForAPatchReplacedMeanwhileNeverLandsOnTheNewOneAndIsTold)
{
    // Collects the reported problems. It registers itself for its own lifetime, and the lock lets
    // a report arrive on another thread while the test takes its copy.
    struct Problems final : QOREditor::Listener
    {
        explicit Problems (QOREditor& e) : editor (e) { editor.addListener (this); }
        ~Problems() override { editor.removeListener (this); }
        void connectionStateChanged (bool) override {}
        void problemReported (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            messages.add (message);
        }
        juce::StringArray get() const
        {
            const juce::ScopedLock sl (lock);
            return messages;
        }
        QOREditor& editor;
        juce::CriticalSection lock;
        juce::StringArray messages;
    } problems { editor };

    clickVoices (1);
    // The waiting edit was made for the patch that leaves the slot here. Sending it now would put
    // the old patch's settings on the new one.
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    ASSERT_TRUE (waitForQueue());
    // Drops the traffic of the load, so that a header packet found below could only come from the
    // stale edit.
    sim.clearTrace();

    panel->update();
    advance (2000);
    EXPECT_TRUE (headerFrames().empty());
    EXPECT_TRUE (getLog().joinIntoString ("\n").contains ("holds another patch"));
    EXPECT_EQ (problems.get(),
               juce::StringArray ("The patch settings changed in slot A were not sent: the slot holds another patch now."));
    expectSlotInstrumentEqual (0);

    // The new patch's own edits go out with its own id.
    clickVoices (3);
    advance (1000);
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);
    // Still the one message from before: the edit to the new patch was delivered without a
    // complaint.
    EXPECT_EQ (problems.get().size(), 1);
}

TEST_F (InfoPanel, AnEditWaitingIsSentWhenThePanelGoesAway)
{
    clickVoices (1);
    // The clock has not moved since the click, so it is the panel's destruction that sends the
    // edit. Otherwise the model would keep a voice count the instrument never got.
    panel.reset();
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);
}

TEST_F (InfoPanel, TheNameIsSentAtOnceAndShownAsGivenWhileTheInstrumentHoldsItsStart)
{
    // The name has 20 characters and the instrument keeps the first 16, "Twenty character". The
    // model keeps all 20, so the two names differ on purpose and are compared one by one.
    auto& name = panel->getNameLabel();
    name.setText ("Twenty characters!!!", juce::sendNotificationSync);
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (patchOf (0)->name, "Twenty characters!!!");
    EXPECT_EQ (sim.getSlotPatch (0).name, "Twenty character");
    EXPECT_FALSE (panel->getDelayedSend().isPending());

    // A refresh must show the model's name. Taken from the instrument, it would cut the user's
    // text to 16 characters.
    panel->update();
    EXPECT_EQ (name.getText(), "Twenty characters!!!");

    const auto frames = sim.getNumFramesReceivedOtherThanIdentify();
    name.setText ("Twenty characters!!!", juce::sendNotificationSync); // unchanged: nothing
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames);
}

// What counts is the patch the typing began on. If that patch was only renamed, the typed name
// wins; if another patch took its place, the name is refused, the new patch keeps its own and one
// problem is reported.
TEST_F (InfoPanel, ANameTypedWhileTheNameChangesUnderneathIsGivenOrTold)
{
    edittest::ProblemListener problems;
    editor.addListener (&problems);

    struct Case
    {
        const char* what;
        juce::String typed;
        std::function<bool()> whileTyping;
        juce::String slotHolds, told;
    };

    const Case cases[] = {
        { "renamed on the instrument's panel", "Typed Name", [this]
          {
              sim.renamePatchOnPanel (0, "From Panel");
              // The MIDI thread renames it: read under the editor's lock.
              return edittest::waitUntil ([this]
                                          {
                                              const juce::ScopedLock sl (editor.lock);
                                              return patchOf (0)->name == "From Panel"; });
          },
          "Typed Name",
          {} },
        { "another patch loaded into the slot", "Typed Again", [this]
          {
              QORPatch::Ptr other (new QORPatch());
              other->name = "Other Patch";
              return editor.loadPatch (0, other).wasOk() && waitForQueue();
          },
          "Other Patch", "The name \"Typed Again\" was not given to the patch in slot A: the slot holds another patch now." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto toldBefore = problems.get().size();
        auto& name = panel->getNameLabel();
        panel->update();
        name.showEditor();
        ASSERT_NE (name.getCurrentTextEditor(), nullptr);
        name.getCurrentTextEditor()->setText (c.typed, false);

        ASSERT_TRUE (c.whileTyping());
        // A pass during the typing must neither close the text editor nor overwrite it, although
        // the name in the model has just changed.
        panel->update();
        ASSERT_TRUE (name.isBeingEdited());
        EXPECT_EQ (name.getCurrentTextEditor()->getText(), c.typed);

        name.hideEditor (false); // Return
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (patchOf (0)->name, c.slotHolds);
        EXPECT_EQ (sim.getSlotPatch (0).name, c.slotHolds);
        panel->update();
        EXPECT_EQ (name.getText(), c.slotHolds);

        const auto told = problems.get();
        // The list grows over both cases, so it is measured against its size before this one: no
        // new message for the rename, exactly one for the replaced patch.
        ASSERT_EQ (told.size(), toldBefore + (c.told.isEmpty() ? 0 : 1)) << told.joinIntoString ("\n");

        if (c.told.isNotEmpty())
        {
            EXPECT_EQ (told[told.size() - 1], c.told);
        }
    }

    editor.removeListener (&problems);
}

// The panel's pass runs thirty times a second: while nothing moved it reads
// nothing, and what moved shows at the next pass, whoever moved it.
TEST_F (InfoPanel, APassWithNothingNewReadsNothingAndWhatMovedShowsAtTheNext)
{
    panel->update();
    // The update() before has already read the current model, so a higher count after the loop
    // could only come from passes that had nothing new.
    const auto reads = panel->getPass().getNumReads();
    const auto revision = editor.modelRevision.load();

    for (int i = 0; i < 5; ++i)
        panel->update();

    // Guards the premise: had the model moved during the loop, a new read would be right and the
    // next check would prove nothing.
    ASSERT_EQ (editor.modelRevision.load(), revision);
    EXPECT_EQ (panel->getPass().getNumReads(), reads);

    // One way of moving the model and what the panel must show afterwards. An empty name or a
    // voice count of -1 means that value is not checked.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        juce::String name;
        int voices;
    };

    const Change changes[] = {
        { "renamed on the instrument's panel", [this]
          {
              sim.renamePatchOnPanel (0, "From Panel");
              ASSERT_TRUE (edittest::waitUntil ([this]
                                                {
                                                    const juce::ScopedLock sl (editor.lock);
                                                    return patchOf (0)->name == "From Panel"; }));
          },
          "From Panel", -1 },
        { "an edit through the core", [this]
          { ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::requestedVoices, 5, false)); },
          {},
          5 },
        { "a write past the core that notes it", [this]
          {
              {
                  // The name is written straight into the patch, under the lock. The call to
                  // noteModelChanged() after it is what tells the passes that something moved.
                  const juce::ScopedLock sl (editor.lock);
                  patchOf (0)->name = "Written";
              }
              editor.noteModelChanged();
          },
          "Written", -1 },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        c.make();
        panel->update();

        if (c.name.isNotEmpty())
            EXPECT_EQ (panel->getNameLabel().getText(), c.name);

        if (c.voices > 0)
        {
            EXPECT_EQ ((int) panel->getVoicesSlider().getValue(), c.voices);
            EXPECT_EQ (panel->getRequestedVoicesLabel().getText(), juce::String (c.voices));
        }
    }
}

// Typing a name and dropping it (Escape) puts back the text the label had
// before the typing: when the patch was renamed meanwhile, the next pass shows
// the new name, though the model moved while the label was being edited.
TEST_F (InfoPanel, ANameDroppedAfterThePatchWasRenamedShowsTheNewName)
{
    auto& name = panel->getNameLabel();
    panel->update();
    const auto before = name.getText();
    name.showEditor();
    ASSERT_NE (name.getCurrentTextEditor(), nullptr);
    name.getCurrentTextEditor()->setText ("Half Typed", false);

    sim.renamePatchOnPanel (0, "Renamed Later");
    ASSERT_TRUE (edittest::waitUntil ([this]
                                      {
                                          const juce::ScopedLock sl (editor.lock);
                                          return patchOf (0)->name == "Renamed Later"; }));
    // This pass meets the rename but must leave the label alone while it is edited. If it took the
    // rename as shown, the pass after Escape would find nothing new and the old name would stay.
    panel->update();
    ASSERT_TRUE (name.isBeingEdited());

    name.hideEditor (true); // Escape
    EXPECT_EQ (name.getText(), before);
    panel->update();
    EXPECT_EQ (name.getText(), "Renamed Later");
}

TEST_F (InfoPanel, AnErasedNameKeepsThePatchsNameAndIsTold)
{
    edittest::ProblemListener problems;
    editor.addListener (&problems);
    auto& name = panel->getNameLabel();
    // Gives the model and the instrument the same known name, short enough to be held whole, so
    // that any loss below is visible on both sides.
    name.setText ("Kept Name", juce::sendNotificationSync);
    ASSERT_TRUE (waitForQueue());
    ASSERT_EQ (sim.getSlotPatch (0).name, "Kept Name");

    // Three blanks must be refused just like no text at all.
    for (const auto* typed : { "", "   " })
    {
        SCOPED_TRACE ("typed \"" + std::string (typed) + "\"");
        const auto toldBefore = problems.get().size();
        const auto frames = sim.getNumFramesReceivedOtherThanIdentify();

        // The whole field selected, erased (or blanked), Return.
        panel->update();
        name.showEditor();
        ASSERT_NE (name.getCurrentTextEditor(), nullptr);
        name.getCurrentTextEditor()->setText (typed, false);
        name.hideEditor (false);

        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (patchOf (0)->name, "Kept Name");
        EXPECT_EQ (sim.getSlotPatch (0).name, "Kept Name");
        EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), frames) << "nothing is sent";
        EXPECT_EQ (name.getText(), "Kept Name");
        const auto told = problems.get();
        // Each refused name is reported once, so the second round expects one message more than
        // the first left.
        ASSERT_EQ (told.size(), toldBefore + 1) << told.joinIntoString ("\n");
        EXPECT_EQ (told[told.size() - 1], "The patch in slot A keeps its name \"Kept Name\": a patch cannot go without a name.");
    }

    editor.removeListener (&problems);
}

TEST_F (InfoPanel, LaysItsControlsOutInOneRow)
{
    // These are the places at the size the panel gives itself, before any setSize().
    EXPECT_EQ (panel->getNameLabel().getBounds(), juce::Rectangle<int> (54, 4, 120, 24));
    EXPECT_EQ (panel->getVoicesSlider().getBounds(), juce::Rectangle<int> (277, 5, 38, 22));
    EXPECT_EQ (panel->getCableButton (0).getBounds(), juce::Rectangle<int> (532, 4, 24, 24));
    EXPECT_EQ (panel->getSButton().getBounds(), juce::Rectangle<int> (728, 4, 24, 24));

    panel->setSize (750, 32);
    // The button is 24 wide when it has room. Starting at 728, a width of 18 ends at 746, 4 pixels
    // inside the panel's 750.
    EXPECT_EQ (panel->getSButton().getWidth(), 18);

    panel->setSize (3, 3); // too small for anything: nothing below zero
    EXPECT_GE (panel->getSButton().getWidth(), 0);
}
} // namespace
} // namespace paneltest
