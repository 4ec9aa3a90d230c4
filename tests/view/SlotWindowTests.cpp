#include "ModuleFaceFixture.h"

#include "simulator/SimFrames.h"
#include "simulator/SimModel.h"
#include "helpers/MessagePump.h"
#include "helpers/XErrors.h"
#include "link/QORFrameParser.h"
#include "view/QORSlotComponent.h"


/*  The slot window on a virtual display: its title, its buttons and panels,
    its notes, and how it follows the slot's patch through its refresh.
*/
namespace
{
juce::CaretComponent* findCaret (juce::Component& c)
{
    if (auto* caret = dynamic_cast<juce::CaretComponent*> (&c))
        return caret;

    for (auto* child : c.getChildren())
        if (auto* caret = findCaret (*child))
            return caret;

    return nullptr;
}

/** The most characters in a row without white space, or of white space within a line. */
int longestRun (const juce::String& text)
{
    int longest = 0, run = 0;
    auto previous = juce::juce_wchar ('\n');

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool sameKind = c != '\n' && previous != '\n'
                              && juce::CharacterFunctions::isWhitespace (c) == juce::CharacterFunctions::isWhitespace (previous);
        run = sameKind ? run + 1 : (c == '\n' ? 0 : 1);
        longest = juce::jmax (longest, run);
        previous = c;
    }

    return longest;
}

// A bare virtual display has no window manager; some window properties the
// framework sets name atoms nobody made, which must not end the test.
using xerrors::keepXErrorsHarmless;

class SlotWindow : public modulefaces::ModuleFaces
{
protected:
    void SetUp() override
    {
        ModuleFaces::SetUp();
        keepXErrorsHarmless();
        {
            const juce::ScopedLock sl (editor.lock);
            patch->name = "First";
            patch->notes = "first notes";
        }
        addModule (7, 0, 0);
        window = std::make_unique<QORSlotComponent> (&editor, editor.synth->getSlot (0));
        keepXErrorsHarmless();
        window->setVisible (true);
    }

    void TearDown() override
    {
        window.reset();
        QORSlotComponent::setSettingsPanelFactory ({});
        ModuleFaces::TearDown();
    }

    /** A patch of three oscillators side by side, each rowStep rows below the one before. */
    static QORPatch::Ptr threeOscillators (const juce::String& name, int rowStep)
    {
        QORPatch::Ptr p (new QORPatch());
        p->name = name;

        for (int index = 1; index <= 3; ++index)
            p->addModule (1, 7, index - 1, rowStep * index, index);

        return p;
    }

    /** Hands a frame of the instrument to the editor core as the link would. */
    bool deliver (const qorsim::frames::Frame& frame)
    {
        std::vector<juce::uint8> bytes (frame.begin(), frame.end());
        auto parsed = parser.parse (bytes.data(), (int) bytes.size());

        if (! parsed.hasMessage())
            return false;

        editor.messageReceived (parsed.message.get());
        return true;
    }

    /** With QOR_VIEW_RENDER_DIR set, the window once its panels have slid in, as a PNG there. */
    void savePicture (const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("QOR_VIEW_RENDER_DIR", {});

        if (folder.isEmpty())
            return;

        EXPECT_TRUE (messagepump::pumpUntil ([this]
                                             { return ! juce::Desktop::getInstance().getAnimator().isAnimating (window->notesPanel.get()); }));
        const auto file = juce::File (folder).getChildFile (juce::File::createLegalFileName (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (window->createComponentSnapshot (window->getLocalBounds()), out));
    }

    std::unique_ptr<QORSlotComponent> window;
    QORFrameParser parser;
};

TEST_F (SlotWindow, TitleNamesTheSlotAndFollowsThePatchName)
{
    EXPECT_EQ (window->getName(), "SLOT A  ::  First");
    {
        const juce::ScopedLock sl (editor.lock);
        patch->name = "Renamed";
    }
    window->update();
    EXPECT_EQ (window->getName(), "SLOT A  ::  Renamed");
    EXPECT_EQ (QORSlotComponent::makeTitle (3, "x"), "SLOT D  ::  x");
}

TEST_F (SlotWindow, ANewPatchInTheSlotReplacesEveryViewOfTheOldOne)
{
    window->buttonClicked (window->settingsButton.get());
    EXPECT_TRUE (window->settingsPanel->isVisible());
    EXPECT_EQ (window->patchComponent->polyView->moduleComponents.size(), 1);

    QORPatch::Ptr next (new QORPatch());
    {
        const juce::ScopedLock sl (editor.lock);
        next->name = "Second";
        next->notes = "second notes";
        next->addModule (1, 7, 0, 0, 1);
        next->addModule (1, 7, 1, 0, 2);
        editor.synth->replaceSlotPatch (0, next, 0);
    }

    window->update();
    EXPECT_EQ (window->patchComponent->patch, next);
    EXPECT_EQ (window->patchComponent->polyView->getShownSection(), &next->polySection);
    EXPECT_EQ (window->shownPatch, next);
    EXPECT_EQ (window->getName(), "SLOT A  ::  Second");
    EXPECT_FALSE (window->settingsPanel->isVisible());
    EXPECT_FALSE (window->notesPanel->isPanelShowing());

    // The notes are laid out when shown, not while the refresh holds the lock:
    // their editor is not even made until then.
    EXPECT_EQ (window->notesEditor, nullptr);
    window->buttonClicked (window->notesButton.get());
    ASSERT_NE (window->notesEditor, nullptr);
    EXPECT_EQ (window->notesEditor->getText(), "second notes");
    EXPECT_EQ (window->patchComponent->polyView->moduleComponents.size(), 2);
    EXPECT_EQ (window->getContentComponent(), window->patchComponent.get());
}

TEST_F (SlotWindow, SaysSoWhileItsPatchIsBeingReadAndShowsItWhenRead)
{
    // The instrument's panel loads a patch of three modules into slot A: the
    // window shows the notice from the report of the new patch until the
    // answer to the read's last request ends it, and then the patch.
    const auto frames = qorsim::frames::slotRead (0, 9, qorsim::patchFromModel (*threeOscillators ("Loaded", 0)));
    EXPECT_FALSE (window->readingNotice->isVisible());

    for (size_t i = 0; i < frames.size(); ++i)
    {
        ASSERT_TRUE (deliver (frames[i])) << "frame " << i;
        window->update();

        // Not the acknowledgement after the notes: a part lost before the
        // last answer would still leave the read incomplete.
        const bool ended = i + 1 >= frames.size();
        EXPECT_EQ (window->readingNotice->isShowing(), ! ended) << "after frame " << i;

        // A picture once the modules are in and their cables not yet.
        if (i == 4)
            savePicture ("slot-window-reading");
    }

    EXPECT_EQ (window->getName(), "SLOT A  ::  Loaded");
    EXPECT_EQ (window->patchComponent->polyView->moduleComponents.size(), 3);
    EXPECT_EQ (window->readingNotice->getText(), "Reading the patch from the instrument...");
}

TEST_F (SlotWindow, ReadAgainItKeepsShowingTheHeldPatchUntilTheReadArrivesWhole)
{
    // The musician's patch of three modules, with notes, is read back from the
    // instrument (an edit it never confirmed): the window shows it with the
    // notice until the read has arrived whole, and then the instrument's.
    auto held = threeOscillators ("Held", 2);
    held->notes = "held notes";

    ASSERT_TRUE (editor.loadPatch (0, held).wasOk());
    window->update();
    editor.slotReadBack (0);

    // The instrument never heard where the modules were moved to.
    const auto frames = qorsim::frames::slotRead (0, 9, qorsim::patchFromModel (*threeOscillators ("Held", 0)));

    // From the acknowledgement on: a read back comes without a report of a new patch.
    for (size_t i = 1; i < frames.size(); ++i)
    {
        window->update();

        // The acknowledgement after the notes, the last frame but one, ends the read.
        if (i + 1 < frames.size())
        {
            EXPECT_TRUE (window->readingNotice->isShowing()) << "before frame " << i;
            EXPECT_TRUE (window->readingNotice->getText().contains ("may differ"));
            EXPECT_EQ (window->shownPatch, held) << "before frame " << i;
            EXPECT_EQ (window->getName(), "SLOT A  ::  Held");
            EXPECT_EQ (window->patchComponent->polyView->moduleComponents.size(), 3);
        }

        // A picture once the read's modules are in and their cables not yet.
        if (i == 4)
            savePicture ("slot-window-reading-held");

        ASSERT_TRUE (deliver (frames[i])) << "frame " << i;
    }

    window->update();
    EXPECT_FALSE (window->readingNotice->isShowing());
    EXPECT_NE (window->shownPatch, held);
    EXPECT_EQ (window->patchComponent->polyView->moduleComponents.size(), 3);
    EXPECT_EQ (window->shownPatch->findModule (1, 3)->row, 0);
    EXPECT_EQ (window->shownPatch->notes, "held notes");
    // Notes are laid out when their panel is shown.
    window->buttonClicked (window->notesButton.get());
    EXPECT_EQ (window->notesEditor->getText(), "held notes");
}

TEST_F (SlotWindow, NotesAreStoredWhenChangedAndNeverSent)
{
    window->buttonClicked (window->notesButton.get());
    EXPECT_EQ (window->notesEditor->getText(), "first notes");
    window->textEditorFocusLost (*window->notesEditor);
    EXPECT_EQ (patch->notes, "first notes");

    window->notesEditor->setText ("typed", false);
    window->textEditorFocusLost (*window->notesEditor);
    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (patch->notes, "typed");
    EXPECT_EQ (editor.protocol->getSender().getNumQueued(), 0);
}

TEST_F (SlotWindow, ButtonsShowThePanelsAndLieBesideTheWindowsOwn)
{
    EXPECT_FALSE (window->settingsPanel->isVisible());
    window->buttonClicked (window->settingsButton.get());
    window->buttonClicked (window->notesButton.get());
    EXPECT_TRUE (window->settingsPanel->isVisible());
    EXPECT_TRUE (window->notesPanel->isPanelShowing());
    EXPECT_EQ (window->settingsPanel->getParentComponent(), window->patchComponent.get());
    EXPECT_EQ (window->settingsPanel->getX(), (window->getWidth() - 640) / 2);

    for (auto* own : { window->getCloseButton(), window->getMaximiseButton(), window->getMinimiseButton() })
        if (own != nullptr)
        {
            EXPECT_FALSE (own->getBounds().intersects (window->settingsButton->getBounds()));
            EXPECT_FALSE (own->getBounds().intersects (window->notesButton->getBounds()));
        }

    EXPECT_LT (window->notesButton->getRight(), window->settingsButton->getX());
}

TEST_F (SlotWindow, TheSettingsPanelComesFromTheMainWindowsFactory)
{
    struct Panel : QORSlotPanel
    {
        void update() override { ++updates; }
        int updates = 0;
    };

    QORPatch* madeFor = nullptr;
    QORSlotComponent::setSettingsPanelFactory ([&] (QOREditor*, QORSlot*, QORPatch* p)
                                               {
                                                   madeFor = p;
                                                   return std::make_unique<Panel>(); });
    window.reset();
    window = std::make_unique<QORSlotComponent> (&editor, editor.synth->getSlot (0));
    window->setVisible (true);
    EXPECT_EQ (madeFor, patch.get());

    auto* panel = dynamic_cast<Panel*> (window->settingsPanel.get());
    ASSERT_NE (panel, nullptr);
    window->update();
    EXPECT_EQ (panel->updates, 0); // only while it is shown
    window->buttonClicked (window->settingsButton.get());
    window->update();
    EXPECT_EQ (panel->updates, 1);
}

TEST_F (SlotWindow, CloseHidesExceptOnTheOneSlotInstrument)
{
    {
        const juce::ScopedLock sl (editor.lock);
        editor.synth->model = 2;
    }
    window->closeButtonPressed();
    EXPECT_TRUE (window->isVisible());

    {
        const juce::ScopedLock sl (editor.lock);
        editor.synth->model = 0;
    }
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
}

TEST_F (SlotWindow, SizeStopsAtItsLimits)
{
    window->setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_EQ (window->getWidth(), 512);
    EXPECT_EQ (window->getHeight(), 256);
    window->setBoundsConstrained ({ 0, 0, 4000, 4000 });
    EXPECT_EQ (window->getWidth(), 2048);
    EXPECT_EQ (window->getHeight(), 1200);
}

// What is typed into the notes reaches the patch at once, whether the focus
// leaves the editor or not: a save, the host's or a file's, finds it there,
// and so does the window's end. Notes never shown are never overwritten.
TEST_F (SlotWindow, TypedNotesReachThePatchWithTheFocusStillInTheEditor)
{
    const auto notesOfPatch = [this]
    {
        const juce::ScopedLock sl (editor.lock);
        return patch->notes;
    };

    window->buttonClicked (window->notesButton.get());
    window->notesEditor->moveCaretToEnd();
    window->notesEditor->insertTextAtCaret (", typed");
    EXPECT_TRUE (messagepump::pumpUntil ([&]
                                         { return notesOfPatch() == "first notes, typed"; }));

    // Typed and the window gone before the change was told.
    window->notesEditor->insertTextAtCaret (" and more");
    window.reset();
    EXPECT_EQ (notesOfPatch(), "first notes, typed and more");

    // A window whose notes were never shown leaves them as they are.
    window = std::make_unique<QORSlotComponent> (&editor, editor.synth->getSlot (0));
    window->storeNotes();
    window.reset();
    EXPECT_EQ (notesOfPatch(), "first notes, typed and more");
}

// Notes with a run of characters too long for the editor to lay out in time
// are shown in pieces, read only, and kept as they are; ordinary notes, long
// as they may be, are shown and edited as they are.
TEST_F (SlotWindow, NotesWithAnOverlongRunAreShownInPiecesAndKeptAsTheyAre)
{
    const auto limit = QORNotesEditor::longestRun;
    const auto words = juce::String::repeatedString ("a few words\n", 2000);

    struct Case
    {
        const char* what;
        juce::String notes;
        bool inPieces;
    };

    const Case cases[] = {
        { "one long word", "before " + juce::String::repeatedString ("x", 4 * limit + 7) + " after", true },
        { "a long run of spaces", "a" + juce::String::repeatedString (" ", limit + 1) + "b", true },
        { "a long word of accented letters", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac"), limit), true },
        { "a word as long as allowed", juce::String::repeatedString ("y", limit), false },
        { "more words as long as allowed than are laid out in time",
          juce::String::repeatedString (juce::String::repeatedString ("w", limit) + "\n", (int) (QORNotesEditor::mostRunWork / limit / limit) + 1), true },
        { "many ordinary words", words, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        window.reset();
        {
            const juce::ScopedLock sl (editor.lock);
            patch->notes = c.notes;
        }
        window = std::make_unique<QORSlotComponent> (&editor, editor.synth->getSlot (0));
        window->setVisible (true);
        window->buttonClicked (window->notesButton.get());

        auto& shown = *window->notesEditor;
        savePicture (juce::String ("slot-window-notes-") + c.what);
        EXPECT_EQ (shown.isReadOnly(), c.inPieces);
        EXPECT_EQ (shown.holdsNotesAsTheyAre(), ! c.inPieces);
        EXPECT_EQ (shown.getText().removeCharacters ("\n"), c.notes.removeCharacters ("\n"));

        if (c.inPieces)
        {
            // Each piece fits its line: the editor breaks none of them again.
            const auto lines = shown.getText().retainCharacters ("\n").length() + 1;
            EXPECT_LE (longestRun (shown.getText()), QORNotesEditor::pieceLength);
            EXPECT_LT (shown.getTextHeight(), juce::roundToInt ((float) (lines + 3) * shown.getFont().getHeight()));
        }
        else
            EXPECT_EQ (shown.getText(), c.notes);

        shown.moveCaretToEnd();
        shown.insertTextAtCaret ("!");
        window->textEditorFocusLost (shown);
        window.reset();

        const juce::ScopedLock sl (editor.lock);
        EXPECT_EQ (patch->notes, c.inPieces ? c.notes : c.notes + "!");
    }
}

// The notes are laid out at the panel's own width, never at none: at no width
// the framework makes a line of every character and lays the rest of a run out
// again for each. Notes handed over before the editor has its width wait for
// it, and meanwhile nothing the editor holds replaces them.
TEST_F (SlotWindow, NotesAreLaidOutAtThePanelsWidth)
{
    const auto limit = QORNotesEditor::longestRun;
    const auto run = juce::String::repeatedString ("y", limit);

    struct Case
    {
        const char* what;
        juce::String notes;
        bool inPieces;
    };

    const Case cases[] = {
        { "runs as long as allowed", run + " " + run + "\n" + run, false },
        { "an overlong run", juce::String::repeatedString ("z", 3 * limit), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The slot gets a new patch, as a read or a load gives it: the window
        // builds its views again, the notes panel among them.
        QORPatch::Ptr next (new QORPatch());
        {
            const juce::ScopedLock sl (editor.lock);
            next->name = "Notes";
            next->notes = c.notes;
            editor.synth->replaceSlotPatch (0, next, 0);
        }

        window->update();
        ASSERT_EQ (window->shownPatch, next);

        // Before the panel has its place the editor (made as the notes are
        // first loaded) has no width: the notes wait.
        window->loadNotes();
        ASSERT_NE (window->notesEditor, nullptr);
        auto& shown = *window->notesEditor;
        EXPECT_TRUE (shown.isWaitingForWidth());
        EXPECT_TRUE (shown.isReadOnly());
        EXPECT_FALSE (shown.holdsNotesAsTheyAre());
        window->storeNotes();
        {
            const juce::ScopedLock sl (editor.lock);
            EXPECT_EQ (next->notes, c.notes);
        }

        window->buttonClicked (window->notesButton.get());
        EXPECT_FALSE (shown.isWaitingForWidth());
        EXPECT_GE (shown.getWidth(), QORNotesEditor::leastWidth);
        EXPECT_EQ (shown.isReadOnly(), c.inPieces);
        EXPECT_EQ (shown.getText().removeCharacters ("\n"), c.notes.removeCharacters ("\n"));

        // Lines as wide as the panel: a few dozen characters each, not one.
        const auto lineHeight = shown.getFont().getHeight();
        EXPECT_LT ((float) shown.getTextHeight(), lineHeight * (float) (c.notes.length() / 20 + 4));

        if (c.inPieces)
            EXPECT_GE (longestRun (shown.getText()), QORNotesEditor::pieceLength / 2);

        savePicture (juce::String ("slot-window-notes-at-width-") + c.what);
    }
}

// Hidden notes cost nothing while the program is left alone: notes never
// shown have no editor (an editor of the framework has the desktop poll the
// pointer from when it is made), no caret blinks in an editor without the
// focus, and the panel watches the desktop's mouse drags (to be dragged shut)
// only while it is shown.
TEST_F (SlotWindow, HiddenNotesKeepNoCaretAndWatchNoDrags)
{
    EXPECT_EQ (window->notesEditor, nullptr);
    EXPECT_FALSE (window->notesPanel->isWatchingDrags());

    window->buttonClicked (window->notesButton.get());
    EXPECT_TRUE (window->notesPanel->isPanelShowing());
    EXPECT_TRUE (window->notesPanel->isWatchingDrags());
    ASSERT_NE (window->notesEditor, nullptr);
    auto& notes = *window->notesEditor;
    EXPECT_EQ (findCaret (notes), nullptr);

    notes.focusGained (juce::Component::focusChangedDirectly);
    ASSERT_NE (findCaret (notes), nullptr);
    notes.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (findCaret (notes), nullptr);

    // Hidden again: the watch ends once the panel has slid out.
    window->buttonClicked (window->notesButton.get());
    EXPECT_TRUE (messagepump::pumpUntil ([this]
                                         { return ! window->notesPanel->isWatchingDrags(); }));
    EXPECT_FALSE (window->notesPanel->isPanelShowing());
    EXPECT_FALSE (window->notesPanel->isVisible());
}

} // namespace
