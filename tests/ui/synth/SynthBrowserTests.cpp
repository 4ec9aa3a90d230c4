#include "SynthPanelTestFixture.h"

#include "ui/synth/QORSynthBrowser.h"

/*  The patch-memory browser against the simulated instrument: stores, loads and
    deletes go through the editor core, act on the bank and row they started
    on, ask before a stored patch is replaced or deleted, and say what failed.
*/
using namespace synthtest;

namespace
{
class SynthBrowser : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        qorsim::Patch stored;
        stored.name = "Kept Bass";
        sim.setMemoryPatch (2, 6, stored);
        connect();
        build();
    }

    void build()
    {
        browser = std::make_unique<QORSynthBrowser> (editor, editor.getSynth());
        browser->ask = [this] (const juce::String& q, std::function<void (bool)> answer)
        {
            dialogs.questions.add (q);
            dialogs.pendingAnswer = std::move (answer);
        };
        browser->tell = [this] (const juce::String& m)
        { dialogs.messages.add (m); };
        browser->setClock ([this]
                           { return now; });
        window = std::make_unique<HostWindow> (*browser);
        browser->setSize (500, 700);
    }

    void TearDown() override
    {
        window = nullptr;
        browser = nullptr;
        EditorWithInstrument::TearDown();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
    }

    /** The browser's poll shows the row as the instrument now has it. */
    bool shows (int row, bool used, const juce::String& name = {})
    {
        return pumpUntil ([&]
                          {
                              browser->update();
                              const auto& e = browser->getShownEntry (row);
                              return e.used == used && (name.isEmpty() || e.name == name); });
    }

    /** Loads the shown bank's row into the slot, made the selected slot, and
        waits until the instrument has loaded it and the slot has been read again.
    */
    bool loadIntoSlot (int slot, int row)
    {
        editor.selectSlot (slot);

        if (! waitForQueue())
            return false;

        const auto oldId = sim.getPatchId (slot);
        const auto name = sim.getMemoryEntry (browser->getSelectedBank(), row).patch.name;
        browser->loadRow (row);
        return waitUntil ([&]
                          { return sim.getPatchId (slot) != oldId; })
               && waitUntil ([&]
                             { return ! editor.isSlotBeingRead (slot) && editor.getSlotPatch (slot)->name == name; });
    }

    double now = 0.0;
    RecordedDialogs dialogs;
    std::unique_ptr<QORSynthBrowser> browser;
    std::unique_ptr<HostWindow> window;
};

TEST_F (SynthBrowser, StoredPatchLoadsBackIntoAnotherSlotAndDeleteEmptiesTheLocation)
{
    ASSERT_TRUE (editor.setPatchName (0, "Browser Lead"));
    ASSERT_TRUE (waitForQueue());

    browser->selectBank (4);
    browser->storeSlotAt (0, 11); // a free location: nothing to ask
    EXPECT_TRUE (dialogs.questions.isEmpty());
    ASSERT_TRUE (shows (11, true, "Browser Lead"));
    EXPECT_TRUE (sim.getMemoryEntry (4, 11).used);

    // Slot C is read again once the instrument has loaded it.
    ASSERT_TRUE (loadIntoSlot (2, 11));
    EXPECT_TRUE (difference (modelPatch (0), modelPatch (2)).isEmpty()) << difference (modelPatch (0), modelPatch (2));

    // Slot C came from there: deleting says so, and only a yes deletes.
    browser->deleteRow (11);
    ASSERT_EQ (dialogs.questions.size(), 1);
    EXPECT_TRUE (dialogs.questions[0].contains ("Browser Lead"));
    EXPECT_TRUE (dialogs.questions[0].contains ("Slot C was loaded from it"));
    dialogs.answer (true);
    ASSERT_TRUE (shows (11, false, "< Unused >"));
    EXPECT_FALSE (sim.getMemoryEntry (4, 11).used);
    EXPECT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("\n");
}

TEST_F (SynthBrowser, ASlotThatGotAnotherPatchSinceItsLoadIsNotNamedWhenTheLocationIsDeleted)
{
    browser->selectBank (2);
    ASSERT_TRUE (shows (6, true, "Kept Bass"));
    ASSERT_TRUE (loadIntoSlot (3, 6));
    // The slot is read back after the load; it takes another patch once it has been.
    ASSERT_TRUE (waitForQueue());

    // Slot D is given a new patch: the stored one is no longer what it holds.
    QORPatch::Ptr fresh (new QORPatch());
    fresh->name = "Fresh";
    ASSERT_TRUE (editor.loadPatch (3, fresh).wasOk());
    ASSERT_TRUE (waitForQueue());

    browser->deleteRow (6);
    ASSERT_EQ (dialogs.questions.size(), 1);
    EXPECT_TRUE (dialogs.questions[0].contains ("Delete \"Kept Bass\" at bank 3, location 7")) << dialogs.questions[0];
    EXPECT_FALSE (dialogs.questions[0].contains ("Slot D")) << dialogs.questions[0];
    dialogs.answer (false);
    ASSERT_TRUE (waitForQueue());
    EXPECT_TRUE (sim.getMemoryEntry (2, 6).used);
}

TEST_F (SynthBrowser, ReplacingOrDeletingAStoredPatchWaitsForTheMusiciansWord)
{
    browser->selectBank (2);
    ASSERT_TRUE (shows (6, true, "Kept Bass"));

    struct Case
    {
        const char* what;
        std::function<void (QORSynthBrowser&)> command;
    };

    const Case cases[] = {
        { "store over it", [] (QORSynthBrowser& b)
          { b.storeSlotAt (1, 6); } },
        { "delete it", [] (QORSynthBrowser& b)
          { b.deleteRow (6); } },
    };

    for (const auto& c : cases)
    {
        dialogs.questions.clear();
        c.command (*browser);
        ASSERT_EQ (dialogs.questions.size(), 1) << c.what;
        EXPECT_TRUE (dialogs.questions[0].contains ("Kept Bass")) << c.what;
        EXPECT_TRUE (dialogs.questions[0].contains ("bank 3, location 7")) << c.what;

        // Cancelled: the instrument's memory is untouched.
        const auto commands = memoryCommandsReceived (sim);
        dialogs.answer (false);
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (memoryCommandsReceived (sim), commands) << c.what;
        EXPECT_EQ (sim.getMemoryEntry (2, 6).patch.name, "Kept Bass") << c.what;
    }

    // A yes given while another bank is shown acts on the bank the command started on.
    ASSERT_TRUE (editor.setPatchName (1, "New Pad"));
    ASSERT_TRUE (waitForQueue());
    browser->storeSlotAt (1, 6);
    browser->selectBank (7);
    dialogs.answer (true);
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.getMemoryEntry (2, 6).patch.name == "New Pad"; }));
    EXPECT_FALSE (sim.getMemoryEntry (7, 6).used);
}

TEST_F (SynthBrowser, CommandsThatCannotBeCarriedOutSayWhy)
{
    browser->selectBank (0);
    const auto commands = memoryCommandsReceived (sim);

    browser->loadRow (3); // a free location
    ASSERT_EQ (dialogs.messages.size(), 1);
    EXPECT_TRUE (dialogs.messages[0].contains ("no patch at bank 1, location 4"));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (memoryCommandsReceived (sim), commands);

    // An instrument that stops answering: the store is written, but never confirmed.
    sim.setResponding (false);
    browser->storeSlotAt (0, 20);
    ASSERT_TRUE (waitUntil ([&]
                            { return memoryCommandsReceived (sim) > commands; }));
    now += QORSynthBrowser::answerTimeoutMs - 1.0;
    browser->update();
    EXPECT_EQ (dialogs.messages.size(), 1);

    // Past the wait, the location is asked for again; that goes unanswered too.
    now += 2.0;
    browser->update();
    EXPECT_EQ (dialogs.messages.size(), 1);
    now += QORSynthBrowser::askAgainTimeoutMs;
    browser->update();
    ASSERT_EQ (dialogs.messages.size(), 2);
    EXPECT_TRUE (dialogs.messages[1].contains ("may not have been stored at bank 1, location 21: the instrument "))
        << dialogs.messages[1];
    EXPECT_FALSE (sim.getMemoryEntry (0, 20).used);
}

TEST_F (SynthBrowser, AStoreWhileItsSlotIsBeingReadIsRefusedAndSaysWhy)
{
    // A patch loaded on the instrument's panel: the slot is read again, slowly.
    sim.setReplyLatency (3000.0);
    sim.loadPatchOnPanel (1, 2, 6);
    ASSERT_TRUE (waitUntil ([&]
                            { return editor.isSlotBeingRead (1); }));

    const auto commands = memoryCommandsReceived (sim);
    browser->selectBank (0);
    browser->storeSlotAt (1, 40);
    EXPECT_TRUE (dialogs.questions.isEmpty());
    ASSERT_EQ (dialogs.messages.size(), 1);
    EXPECT_TRUE (dialogs.messages[0].contains ("Slot B is being read")) << dialogs.messages[0];
    EXPECT_EQ (memoryCommandsReceived (sim), commands);

    sim.setReplyLatency (1.0);
    ASSERT_TRUE (waitUntil ([&]
                            { return ! editor.isSlotBeingRead (1); },
                            60000));
    EXPECT_FALSE (sim.getMemoryEntry (0, 40).used);
}

TEST_F (SynthBrowser, AConfirmedStoreIsRefusedWhenTheSlotNoLongerHoldsThePatchAskedAbout)
{
    qorsim::Patch other;
    other.name = "Other Lead";
    sim.setMemoryPatch (3, 1, other);
    ASSERT_TRUE (editor.setPatchName (1, "My Work"));
    ASSERT_TRUE (waitForQueue());
    browser->selectBank (2);
    ASSERT_TRUE (shows (6, true, "Kept Bass"));

    struct Case
    {
        const char* what;
        std::function<bool()> whileTheBoxStands;
        const char* told;
    };

    const Case cases[] = {
        { "a load on the instrument's panel", [this]
          {
              sim.loadPatchOnPanel (1, 3, 1);
              return waitUntil ([this]
                                { return ! editor.isSlotBeingRead (1) && editor.getSlotPatch (1)->name == "Other Lead"; })
                     && waitForQueue();
          },
          "Slot B no longer holds \"My Work\", the patch asked about: nothing was stored at bank 3, location 7." },
        { "a patch file opened into the slot", [this]
          {
              QORPatch::Ptr fromFile (new QORPatch());
              fromFile->name = "From File";
              const auto loaded = editor.loadPatch (1, fromFile);
              EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
              return loaded.wasOk() && waitForQueue();
          },
          "Slot B no longer holds \"Other Lead\", the patch asked about: nothing was stored at bank 3, location 7." },
        { "the instrument vanishing", [this]
          {
              device->setPresent (false);
              return waitUntil ([this]
                                { return ! editor.connected.load(); });
          },
          "The instrument is not connected." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.questions.clear();
        dialogs.messages.clear();
        browser->storeSlotAt (1, 6);
        ASSERT_EQ (dialogs.questions.size(), 1);

        const auto commands = memoryCommandsReceived (sim);
        ASSERT_TRUE (c.whileTheBoxStands());
        dialogs.answer (true);

        ASSERT_EQ (dialogs.messages.size(), 1);
        EXPECT_TRUE (dialogs.messages[0].contains (c.told)) << dialogs.messages[0];
        EXPECT_EQ (memoryCommandsReceived (sim), commands);
        EXPECT_EQ (sim.getMemoryEntry (2, 6).patch.name, "Kept Bass");
    }
}

TEST_F (SynthBrowser, NothingGoesOutWhileTheLinkIsDown)
{
    QOREditor unlinked { std::vector<std::shared_ptr<QORMidiDeviceSource>> {} };
    QORSynthBrowser lonely (unlinked, unlinked.getSynth());
    juce::StringArray told;
    int asked = 0;
    lonely.tell = [&] (const juce::String& m)
    { told.add (m); };
    lonely.ask = [&] (const juce::String&, std::function<void (bool)>)
    { ++asked; };

    lonely.storeSlotAt (0, 5);
    lonely.selectBank (1);
    lonely.storeSlotAt (2, 98);
    EXPECT_EQ (asked, 0);
    ASSERT_EQ (told.size(), 2);
    EXPECT_EQ (told[0], "The instrument is not connected.");
}

TEST_F (SynthBrowser, ShownRowsFollowTheInstrumentsMemory)
{
    browser->selectBank (2);
    browser->getListBox().selectRow (6);
    ASSERT_TRUE (shows (6, true, "Kept Bass"));
    browser->repaint();
    const auto file = saveSnapshot (*browser, "synth-browser");
    EXPECT_TRUE (file.existsAsFile());

    // Bank buttons: nine, one shown as on.
    int on = 0;

    for (auto* c : browser->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c))
            on += b->getToggleState() ? 1 : 0;

    EXPECT_EQ (on, 1);
}

// The poll runs on every refresh pass: with nothing new in the model it copies
// nothing (only a moved revision can make it copy), and a change is still shown
// by the next pass.
TEST_F (SynthBrowser, APollWithNothingNewCopiesNothing)
{
    browser->selectBank (2);
    ASSERT_TRUE (shows (6, true, "Kept Bass"));

    const auto revision = editor.modelRevision.load();
    const auto copies = browser->getBankCopies();

    for (int pass = 0; pass < 20; ++pass)
        browser->update();

    EXPECT_LE ((juce::uint64) (browser->getBankCopies() - copies), editor.modelRevision.load() - revision);
    EXPECT_EQ (browser->getShownEntry (6).name, "Kept Bass");

    // A bank shown anew is copied at once.
    browser->selectBank (3);
    EXPECT_GT (browser->getBankCopies(), copies);
    browser->selectBank (2);

    ASSERT_TRUE (editor.setPatchName (0, "Next Door"));
    ASSERT_TRUE (waitForQueue());
    browser->storeSlotAt (0, 7);
    EXPECT_TRUE (shows (7, true, "Next Door"));
}
} // namespace

namespace
{
class OneSlotBrowser : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        qorsim::Identity identity;
        identity.model = 2;
        sim.setIdentity (identity);
        connect();
    }
};

TEST_F (OneSlotBrowser, ShowsOnlyTheFirstBankYetStoresThere)
{
    QORSynthBrowser browser (editor, editor.getSynth());
    browser.setSize (500, 400);
    int visibleBanks = 0;

    for (auto* c : browser.getChildren())
        if (dynamic_cast<juce::TextButton*> (c) != nullptr && c->isVisible())
            visibleBanks += c->getName() == "Bank 1" ? 1 : 100;

    EXPECT_EQ (visibleBanks, 1);

    browser.tell = [] (const juce::String& m)
    { ADD_FAILURE() << m.toStdString(); };
    browser.storeSlotAt (0, 2);
    EXPECT_TRUE (waitUntil ([this]
                            { return sim.getMemoryEntry (0, 2).used; }));
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}
} // namespace

namespace
{
class LatePages : public edittest::EditorWithInstrument
{
};

TEST_F (LatePages, APageThatComesLateShowsWhenItComes)
{
    qorsim::Patch stored;
    stored.name = "Late Arrival";
    sim.setMemoryPatch (0, 60, stored);
    sim.addFault ({ qorsim::Fault::Kind::delay, 0x14, 1, 3, 400.0 });

    editor.midi->openDevice (true, 0);
    editor.midi->openDevice (false, 0);
    editor.resetConnection();

    // Built while the memory is still being listed.
    QORSynthBrowser browser (editor, editor.getSynth());
    EXPECT_FALSE (browser.getShownEntry (60).used);
    EXPECT_TRUE (pumpUntil ([&]
                            {
                                browser.update();
                                return browser.getShownEntry (60).name == "Late Arrival"; }));
    EXPECT_TRUE (browser.getShownEntry (60).used);
    EXPECT_TRUE (waitUntil ([this]
                            { return editor.ready.load(); }));
}
} // namespace

namespace
{
/** The items of a menu and its submenus, as "id text enabled" lines. */
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        items.add (juce::String (item.itemID) + " [" + item.text + "]" + (item.isEnabled ? "" : " disabled"));
    }

    return items;
}

TEST_F (SynthBrowser, RowMenuOffersEverySlotAndDeleteOnlyWhereAPatchIs)
{
    browser->selectBank (2);
    ASSERT_TRUE (shows (6, true, "Kept Bass"));
    juce::String names[4];

    for (int s = 0; s < 4; ++s)
        names[s] = editor.getSlotPatch (s)->name;

    const auto slots = "10 [ A :: " + names[0] + "]," + "11 [ B :: " + names[1] + "]," + "12 [ C :: " + names[2] + "]," + "13 [ D :: "
                       + names[3] + "]";
    EXPECT_EQ (itemsOf (browser->buildRowMenu (5)).joinIntoString (","),
               "0 [Save SLot]," + slots + ",20 [Delete patch from synth memory] disabled");
    EXPECT_EQ (itemsOf (browser->buildRowMenu (6)).joinIntoString (","), "0 [Save SLot]," + slots + ",20 [Delete patch from synth memory]");

    // A choice made after another bank was shown acts on the menu's bank.
    browser->selectBank (5);
    browser->menuChosen (20, 2, 6);
    ASSERT_EQ (dialogs.questions.size(), 1);
    EXPECT_TRUE (dialogs.questions[0].contains ("\"Kept Bass\" at bank 3, location 7"));
    dialogs.answer (true);
    EXPECT_TRUE (waitUntil ([this]
                            { return ! sim.getMemoryEntry (2, 6).used; }));
    browser->menuChosen (0, 2, 6);
    EXPECT_EQ (dialogs.questions.size(), 1);
}
} // namespace

namespace
{
TEST_F (SynthBrowser, AWriteToMemoryTheInstrumentNeverAnswersIsToldOnceByTheBrowser)
{
    edittest::ProblemListener problems;
    editor.addListener (&problems);

    const struct
    {
        const char* name;
        std::function<void (QORSynthBrowser&, RecordedDialogs&)> write;
        const char* told;     // the browser's words
        const char* linkWord; // how the link would name the write
    } writes[] = {
        { "a store", [] (QORSynthBrowser& b, RecordedDialogs&)
          {
              b.selectBank (0);
              b.storeSlotAt (0, 20);
          },
          "may not have been stored at bank 1, location 21: the instrument went silent", "storing the patch" },
        { "a delete", [] (QORSynthBrowser& b, RecordedDialogs& d)
          {
              b.selectBank (2);
              b.deleteRow (6);
              d.answer (true);
          },
          "may not have been deleted: the instrument went silent", "deleting the patch" },
    };

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.name);
        dialogs.messages.clear();
        const auto toldBefore = problems.get().size();

        // The instrument stops answering as the write leaves: the link gives
        // it up at the first time-out, then gives the link up.
        sim.setResponding (false);
        w.write (*browser, dialogs);
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.connected.load(); },
                                60000));

        now += QORSynthBrowser::answerTimeoutMs + 1.0;
        browser->update();
        ASSERT_EQ (dialogs.messages.size(), 1) << dialogs.messages.joinIntoString ("\n");
        EXPECT_TRUE (dialogs.messages[0].contains (w.told)) << dialogs.messages[0];

        const auto linkTold = problems.get();

        for (int i = toldBefore; i < linkTold.size(); ++i)
            EXPECT_FALSE (linkTold[i].contains (w.linkWord)) << "told twice: " << linkTold[i];

        // The instrument back, read anew; the browser shows the new model.
        bringBack();
        build();
    }

    editor.removeListener (&problems);
}
} // namespace

namespace
{
// The first record kinds of the memory commands whose answers are hit.
constexpr int storeRequest = 0x0B, deleteRequest = 0x0C;

TEST_F (SynthBrowser, AWriteToMemoryIsToldFailedOnlyWhenItDidNotHappen)
{
    using Kind = qorsim::Fault::Kind;

    // A loss at each step of a store (or delete): before the instrument takes
    // it, after it took it but before its answer, and while the answer is on
    // its way. Only the browser's clock moves past its wait; the link's own
    // time-outs run as they do.
    struct Case
    {
        const char* name;
        int row;
        bool store;
        std::function<void (qorsim::SimulatedInstrument&)> before; // as the command leaves
        bool silentAfter;                                          // the instrument stops answering once it took it
        bool behindAnEdit;                                         // edits of the slot are on their way
        bool happens;                                              // the instrument does it
        bool answered;                                             // its answer comes, in time or late
        const char* told;                                          // empty: nothing
        bool answerFirst = false;                                  // the answer is taken before the browser waits for it
    };

    const auto dropAnswer = [] (int kind)
    {
        return [kind] (qorsim::SimulatedInstrument& s)
        {
            qorsim::Fault f;
            f.kind = Kind::drop;
            f.requestKind = kind;
            s.addFault (f);
        };
    };

    const auto delayAnswer = [] (qorsim::SimulatedInstrument& s)
    {
        qorsim::Fault f;
        f.kind = Kind::delay;
        f.requestKind = storeRequest;
        f.delayMs = 1500.0;
        s.addFault (f);
    };

    const auto nothing = [] (qorsim::SimulatedInstrument&) {};
    const auto silent = [] (qorsim::SimulatedInstrument& s)
    { s.setResponding (false); };

    const Case cases[] = {
        { "answered in time", 30, true, nothing, false, false, true, true, "" },
        { "answered before the browser waits", 37, true, nothing, false, false, true, true, "", true },
        { "its answer lost", 31, true, dropAnswer (storeRequest), false, false, true, false,
          "The patch of slot A was stored at bank 1, location 32: the instrument did not answer the store, but asked again, it lists "
          "\"Stored 31\" there." },
        { "its answer late, after the wait", 32, true, delayAnswer, false, false, true, true,
          "The patch of slot A was stored at bank 1, location 33: the instrument did not answer the store, but asked again" },
        { "the instrument silent once it took it", 33, true, dropAnswer (storeRequest), true, false, true, false,
          "may not have been stored at bank 1, location 34: the instrument went silent" },
        { "the instrument silent before it took it", 34, true, silent, false, false, false, false,
          "may not have been stored at bank 1, location 35: the instrument went silent" },
        { "the instrument silent while it waits behind an edit", 35, true, silent, false, true, false, false,
          "may not have been stored at bank 1, location 36: the instrument went silent" },
        { "a delete's answer lost", 6, false, dropAnswer (deleteRequest), false, false, true, false,
          "The patch at bank 3, location 7 was deleted: the instrument did not answer the delete, but asked again, it lists no patch "
          "there." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messages.clear();
        const auto bank = c.store ? 0 : 2;
        if (c.store)
        {
            ASSERT_TRUE (editor.setPatchName (0, "Stored " + juce::String (c.row)));
            ASSERT_TRUE (waitForQueue());
        }

        browser->selectBank (bank);
        const auto commands = memoryCommandsReceived (sim);
        const auto logBefore = getLog().size();

        if (c.behindAnEdit)
            ASSERT_TRUE (editor.setPatchName (0, "Stored " + juce::String (c.row)));

        c.before (sim);

        // The answer is applied before the browser goes on from the write.
        browser->afterWrite = [this, &c, bank]
        {
            if (c.answerFirst)
                ASSERT_TRUE (waitUntil ([this, &c, bank]
                                        {
                                            const juce::ScopedLock sl (editor.lock);
                                            const auto* e = editor.synth->getPatchListEntry (bank, c.row);
                                            return e != nullptr && e->used; }));
        };

        if (c.store)
        {
            browser->storeSlotAt (0, c.row);
        }
        else
        {
            browser->deleteRow (c.row);
            dialogs.answer (true);
        }

        ASSERT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("\n");

        // The instrument took the command (or would have, had it listened).
        if (! c.behindAnEdit)
            ASSERT_TRUE (waitUntil ([&]
                                    { return memoryCommandsReceived (sim) > commands; }));

        if (c.silentAfter)
            ASSERT_TRUE (waitUntil ([&]
                                    { return sim.hasProcessedEverythingReceived() && sim.getNumPendingFaults() == 0; }));

        const auto lost = c.silentAfter || ! c.happens;

        if (c.silentAfter)
            sim.setResponding (false);

        if (lost)
            waitForLoss();
        else if (std::string (c.told).empty())
            ASSERT_TRUE (shows (c.row, c.store));

        now += QORSynthBrowser::answerTimeoutMs + 1.0;
        browser->update();

        // With the link up, what the location holds is told once the instrument lists it again.
        if (! std::string (c.told).empty())
            ASSERT_TRUE (pumpUntil ([this]
                                    {
                                        browser->update();
                                        return ! dialogs.messages.isEmpty(); }));

        ASSERT_TRUE (waitUntil ([this]
                                { return sim.hasProcessedEverythingReceived(); }));
        EXPECT_EQ (sim.getMemoryEntry (bank, c.row).used, c.happens == c.store);

        if (std::string (c.told).empty())
        {
            EXPECT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("\n");

            // The answer is the store's: written past the queue, the log says
            // so; queued while the sender held the stream (a loaded machine),
            // it left from the queue, whose front took the answer.
            const auto log = getLog().joinIntoString ("\n", logBefore);
            EXPECT_FALSE (log.contains ("no sent message awaits")) << log;
            EXPECT_FALSE (log.contains ("ignored")) << log;
        }
        else
        {
            ASSERT_EQ (dialogs.messages.size(), 1) << dialogs.messages.joinIntoString ("\n");
            EXPECT_TRUE (dialogs.messages[0].contains (c.told)) << dialogs.messages[0];
        }

        if (lost)
        {
            // Back, the instrument's memory read anew shows what it holds.
            bringBack();
            build();
            browser->selectBank (bank);
        }

        // An answer lost with the link up has the location listed again.
        EXPECT_TRUE (shows (c.row, sim.getMemoryEntry (bank, c.row).used));

        ASSERT_TRUE (waitForQueue());
    }
}
} // namespace

namespace
{
// The record kind of a request for a page of the memory list.
constexpr int pageRequest = 0x14;

/** The pages of the memory list the instrument has been asked for. */
int pageRequestsReceived (const qorsim::SimulatedInstrument& sim)
{
    int count = 0;

    for (const auto& event : sim.getTrace())
        count += event.fromSystem && event.bytes.size() > 6 && event.bytes[5] == pageRequest ? 1 : 0;

    return count;
}

/** Loses the instrument's answers to its next memory commands of a kind (after skip of them). */
void loseAnswers (qorsim::SimulatedInstrument& sim, int kind, int count, int skip = 0)
{
    qorsim::Fault f;
    f.kind = qorsim::Fault::Kind::drop;
    f.requestKind = kind;
    f.count = count;
    f.skip = skip;
    sim.addFault (f);
}

// Two writes in a row, the second while the first still waits for its
// answer: each waits for its own, the answers are told apart by the place
// they name, and each whose answer is lost is told by its own location.
TEST_F (SynthBrowser, EachOfTwoWritesInARowIsToldByItsOwnAnswer)
{
    struct Case
    {
        const char* name;
        int firstRow;
        bool secondDeletes; // the second write deletes "Kept Bass" at bank 3, location 7
        int lostAnswers;    // of the two, from the first on
        int lostSkip;       // answers that come before the first lost one
        juce::StringArray told;
    };

    const Case cases[] = {
        { "both answered", 40, false, 0, 0, {} },
        { "the first's answer lost", 42, false, 1, 0, { "The patch of slot A was stored at bank 1, location 43: the instrument did not answer the store, but asked again, it lists "
                                                        "\"First 42\" there." } },
        { "the second's answer lost", 44, false, 1, 1, { "The patch of slot B was stored at bank 1, location 46: the instrument did not answer the store, but asked again, it lists "
                                                         "\"Second 44\" there." } },
        { "both answers lost", 46, false, 2, 0, { "The patch of slot A was stored at bank 1, location 47: the instrument did not answer the store, but asked again, it lists "
                                                  "\"First 46\" there.",
                                                  "The patch of slot B was stored at bank 1, location 48: the instrument did not answer the store, but asked again, it lists "
                                                  "\"Second 46\" there." } },
        { "a store's answer lost, then a delete answered", 48, true, 1, 0, { "The patch of slot A was stored at bank 1, location 49: the instrument did not answer the store, but asked again, it lists "
                                                                             "\"First 48\" there." } },
    };

    // The model lists what an answer that came says of its place.
    const auto listed = [this] (int bank, int row, bool used)
    {
        return waitUntil ([this, bank, row, used]
                          {
                              const juce::ScopedLock sl (editor.lock);
                              const auto* e = editor.synth->getPatchListEntry (bank, row);
                              return e != nullptr && e->used == used; });
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messages.clear();
        const auto secondRow = c.firstRow + 1;
        const auto firstLost = c.lostAnswers > 0 && c.lostSkip == 0;
        const auto secondLost = c.lostAnswers == 2 || c.lostSkip == 1;
        ASSERT_TRUE (editor.setPatchName (0, "First " + juce::String (c.firstRow)));
        ASSERT_TRUE (editor.setPatchName (1, "Second " + juce::String (c.firstRow)));
        ASSERT_TRUE (waitForQueue());

        if (c.lostAnswers > 0)
            loseAnswers (sim, storeRequest, c.lostAnswers, c.lostSkip);

        // Menu choices made on bank 1 (and on bank 3 for the delete).
        browser->menuChosen (10, 0, c.firstRow);
        ASSERT_TRUE (waitUntil ([this]
                                { return sim.hasProcessedEverythingReceived(); }));

        if (! firstLost)
            ASSERT_TRUE (listed (0, c.firstRow, true));

        // The second leaves while the first still waits, two seconds on.
        now += 2000.0;

        if (c.secondDeletes)
        {
            browser->menuChosen (20, 2, 6);
            dialogs.answer (true);
        }
        else
        {
            browser->menuChosen (11, 0, secondRow);
        }

        ASSERT_TRUE (waitUntil ([this]
                                { return sim.hasProcessedEverythingReceived() && sim.getNumPendingFaults() == 0; }));

        if (! secondLost)
            ASSERT_TRUE (c.secondDeletes ? listed (2, 6, false) : listed (0, secondRow, true));

        // The first's wait passes, then the second's.
        now += QORSynthBrowser::answerTimeoutMs - 2000.0 + 1.0;
        browser->update();
        now += 2000.0;
        browser->update();

        ASSERT_TRUE (pumpUntil ([&]
                                {
                                    browser->update();
                                    return dialogs.messages.size() >= c.told.size(); }));

        // Nothing more comes, even once every wait is long past.
        ASSERT_TRUE (waitForQueue());
        now += QORSynthBrowser::askAgainTimeoutMs + 1.0;
        browser->update();
        EXPECT_EQ (dialogs.messages.joinIntoString ("\n"), c.told.joinIntoString ("\n"));
        EXPECT_TRUE (sim.getMemoryEntry (0, c.firstRow).used);
    }
}

// The sender's thread held a few milliseconds at every pass, as a loaded
// machine holds it: a store answered is told nothing, and one whose answer
// is lost is asked for again and told by what the instrument lists there.
TEST_F (SynthBrowser, AStoreIsToldByItsOwnAnswerWithTheSenderHeldAtEveryPass)
{
    editor.protocol->getSender().setHoldAtPass ([]
                                                { juce::Thread::sleep (5); });

    for (const auto lost : { false, true })
    {
        SCOPED_TRACE (lost ? "its answer lost" : "answered");
        dialogs.messages.clear();
        const auto row = lost ? 61 : 60;
        ASSERT_TRUE (editor.setPatchName (0, "Held " + juce::String (row)));
        ASSERT_TRUE (waitForQueue());

        if (lost)
            loseAnswers (sim, storeRequest, 1);

        browser->menuChosen (10, 0, row);
        ASSERT_TRUE (waitUntil ([this]
                                { return sim.hasProcessedEverythingReceived() && sim.getNumPendingFaults() == 0; }));
        ASSERT_TRUE (waitForQueue());

        now += QORSynthBrowser::answerTimeoutMs + 1.0;
        const auto told = lost ? "The patch of slot A was stored at bank 1, location " + juce::String (row + 1)
                                     + ": the instrument did not answer the store, but asked again, it lists \"Held " + juce::String (row) + "\" there."
                               : juce::String();

        ASSERT_TRUE (pumpUntil ([&]
                                {
                                    browser->update();
                                    return dialogs.messages.size() >= (lost ? 1 : 0); }));

        // Nothing more comes, even once every wait is long past.
        ASSERT_TRUE (waitForQueue());
        now += QORSynthBrowser::askAgainTimeoutMs + 1.0;
        browser->update();
        EXPECT_EQ (dialogs.messages.joinIntoString ("\n"), told);
        EXPECT_TRUE (sim.getMemoryEntry (0, row).used);
    }

    editor.protocol->getSender().setHoldAtPass (nullptr);
}

// A store or delete whose answer is lost while the link stays up: its
// location is asked for again, one page that pages nothing on, and the
// musician is told what the instrument holds there now.
TEST_F (SynthBrowser, AWriteWhoseAnswerIsLostHasItsLocationAskedAgain)
{
    // A page lists one patch and names the next: a page that paged on would ask for more.
    sim.setPageSize (1);
    qorsim::Patch kept;
    kept.name = "Kept Bass";

    struct Case
    {
        const char* name;
        int bank, row;
        bool store;
        std::function<void (qorsim::SimulatedInstrument&)> afterItTook; // undoes the write: it did not happen
        const char* told;
        bool listedAfter;
        int pagesAsked; // a page that reads as a store's answer at that place may be it, come late: it is asked for twice
    };

    const auto undoStore = [] (int bank, int row)
    {
        return [bank, row] (qorsim::SimulatedInstrument& s)
        { s.clearMemory (bank, row); };
    };

    const Case cases[] = {
        { "a store that happened", 0, 60, true, nullptr,
          "The patch of slot A was stored at bank 1, location 61: the instrument did not answer the store, but asked again, it lists "
          "\"Asked 60\" there.",
          true, 1 },
        { "a store that did not happen", 0, 61, true, undoStore (0, 61),
          "The patch of slot A was not stored at bank 1, location 62: the instrument did not answer the store, and asked again, it "
          "lists no patch there. Store it again if you want it there.",
          false, 1 },
        { "a store over a patch of the same name", 2, 6, true, [kept] (qorsim::SimulatedInstrument& s)
          { s.setMemoryPatch (2, 6, kept); },
          "The patch of slot A may not have been stored at bank 3, location 7: the instrument did not answer the store, and asked "
          "again, it lists \"Kept Bass\" there, as before the store. Store it again to be sure.",
          true, 2 },
        { "a delete that did not happen", 2, 6, false, [kept] (qorsim::SimulatedInstrument& s)
          { s.setMemoryPatch (2, 6, kept); },
          "The patch at bank 3, location 7 was not deleted: the instrument did not answer the delete, and asked again, it lists "
          "\"Kept Bass\" there. Delete it again if it should go.",
          true, 2 },
        { "a delete that happened", 2, 6, false, nullptr,
          "The patch at bank 3, location 7 was deleted: the instrument did not answer the delete, but asked again, it lists no patch "
          "there.",
          false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messages.clear();
        dialogs.questions.clear();
        ASSERT_TRUE (editor.setPatchName (0, c.bank == 2 ? juce::String ("Kept Bass") : "Asked " + juce::String (c.row)));
        ASSERT_TRUE (waitForQueue());
        browser->selectBank (c.bank);
        loseAnswers (sim, c.store ? storeRequest : deleteRequest, 1);

        if (c.store)
            browser->storeSlotAt (0, c.row);
        else
            browser->deleteRow (c.row);

        dialogs.answer (true); // replacing or deleting "Kept Bass" is asked first
        ASSERT_TRUE (waitUntil ([this]
                                { return sim.hasProcessedEverythingReceived() && sim.getNumPendingFaults() == 0; }));

        if (c.afterItTook != nullptr)
            c.afterItTook (sim);

        // Nothing told while it waits; once its wait has passed, the place is asked for.
        const auto pagesBefore = pageRequestsReceived (sim);
        now += QORSynthBrowser::answerTimeoutMs - 1.0;
        browser->update();
        ASSERT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("\n");
        now += 2.0;
        browser->update();
        ASSERT_TRUE (pumpUntil ([this]
                                {
                                    browser->update();
                                    return ! dialogs.messages.isEmpty(); }));

        ASSERT_EQ (dialogs.messages.size(), 1) << dialogs.messages.joinIntoString ("\n");
        EXPECT_EQ (dialogs.messages[0], c.told);
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (pageRequestsReceived (sim), pagesBefore + c.pagesAsked);
        EXPECT_TRUE (shows (c.row, c.listedAfter));
        EXPECT_EQ (sim.getMemoryEntry (c.bank, c.row).used, c.listedAfter);

        // Told once: its wait is over.
        now += QORSynthBrowser::askAgainTimeoutMs + 1.0;
        browser->update();
        EXPECT_EQ (dialogs.messages.size(), 1);
    }
}
} // namespace
