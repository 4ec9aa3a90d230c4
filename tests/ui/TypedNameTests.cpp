#include "UiTestFixture.h"

#include "model/QORPatchFile.h"
#include "ui/QORQuitGuard.h"
#include "view/QORNameLabel.h"

/*  A patch name typed into the patch information and not confirmed with
    Return is the musician's work as much as a held-back edit: it is given when
    the held-back edits go (a quit, the link set up again), when a box takes the
    keyboard from it, and when the panel is rebuilt; one given while its slot
    is read (the question of a held patch standing) waits for the slot, and is
    given once the slot takes edits, or refused with a word. A module's name
    typed into its face's title is given when the window goes. A name that
    waits for its slot holds a quit until it is given, and a quit nobody
    answers keeps it with the patch.
*/
namespace
{
using uitest::ControllerFixture;

struct TypedNames : ControllerFixture
{
    juce::Label& nameLabel() { return main().getPatchInfo().getNameLabel(); }

    /** Opens the name's field with a click, and types into it. */
    void type (const juce::String& name)
    {
        uitest::clickOnScreen (*controller, nameLabel().getScreenBounds().getCentre());
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return nameLabel().getCurrentTextEditor() != nullptr; }));
        auto* field = nameLabel().getCurrentTextEditor();
        field->setText (name, true);
    }

    bool instrumentNames (int slot, const juce::String& name)
    {
        return uitest::pumpUntil ([this, slot, name]
                                  { return sim.getSlotPatch (slot).name == name && modelName (slot) == name; },
                                  30000);
    }

    juce::String modelName (int slot)
    {
        return inModel ([slot] (const QORSynth& s)
                        { return s.getSlot (slot)->patch->name; });
    }

    /** The title of a module's face in the slot's window, being typed into. */
    static QORNameLabel* findModuleName (juce::Component& in)
    {
        if (auto* label = dynamic_cast<QORNameLabel*> (&in); label != nullptr && label->getName() == "moduleName")
            return label;

        for (auto* child : in.getChildren())
            if (auto* found = findModuleName (*child))
                return found;

        return nullptr;
    }

    /** Slot B's patch holds an edit the instrument never confirmed; the link
        is back and asks which patch the slot keeps, and the name typed for it
        meanwhile waits for the answer.
    */
    void nameWaitsForSlotB (const juce::String& name)
    {
        selectAndShow (1);
        ASSERT_TRUE (addToSlotBAndLoseTheLink());
        type (name);
        sim.setResponding (true);
        ASSERT_TRUE (waitForBox ("Patch in Slot B"));
        ASSERT_TRUE (main().getPatchInfo().getWaitingName().has_value());
        ASSERT_EQ (main().getPatchInfo().getWaitingName()->name, name);
    }

    void selectAndShow (int slot)
    {
        editor->selectSlot (slot);
        ASSERT_TRUE (uitest::pumpUntil ([this, slot]
                                        { return sim.getSettings().selectedSlot == slot && main().getPatchInfo().getShown().slot == slot; }));
    }
};

// Typed, not confirmed, and then: the held-back edits go (a quit, a MIDI
// setup), a box comes and takes the keyboard.
TEST_F (TypedNames, ANameTypedAndNotConfirmedIsGivenWhenTheEditIsTakenFromIt)
{
    ASSERT_TRUE (connectAndShow());
    selectAndShow (0);

    struct Case
    {
        const char* what;
        const char* name;
        std::function<void()> takeTheEdit;
    };

    const Case cases[] = {
        { "the held-back edits go", "Typed At Quit", [this]
          { main().flushPendingEdits(); } },
        // The window's own boxes wait while a name is typed; another's comes at once.
        { "a box comes", "Typed Under Box", []
          { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Note", "A box over the name being typed."); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        type (c.name);
        ASSERT_TRUE (nameLabel().isBeingEdited());
        c.takeTheEdit();
        EXPECT_TRUE (uitest::pumpUntil ([this]
                                        { return ! nameLabel().isBeingEdited(); }));
        EXPECT_TRUE (instrumentNames (0, c.name));

        while (uitest::closeDialog (0))
            ;
    }
}

// The link goes while a name is typed for slot B, whose patch holds an edit
// the instrument never confirmed; it comes back, the panel is rebuilt for the
// new model while the slot is read and the question of its held patch comes.
// The name waits for the answer: given with the editor's patch, refused with a
// word when the instrument's patch is taken (it is another patch).
TEST_F (TypedNames, ANameGivenWhileTheSlotAsksWhichPatchItKeepsWaitsForTheAnswer)
{
    ASSERT_TRUE (connectAndShow());

    struct Case
    {
        const char* button;
        const char* name;
        bool given;
    };

    for (const auto& c : { Case { "Send the editor's patch", "Waited For Send", true },
                           Case { "Take the instrument's patch", "Waited For Take", false } })
    {
        SCOPED_TRACE (c.button);
        selectAndShow (1);
        const auto instrumentName = sim.getSlotPatch (1).name;

        ASSERT_TRUE (addToSlotBAndLoseTheLink());

        // Known by a weak reference: the panel made anew may take the old one's memory.
        juce::Component::SafePointer<juce::Component> panelBefore (&main().getPatchInfo());
        type (c.name);
        sim.setResponding (true);

        ASSERT_TRUE (waitForBox ("Patch in Slot B"));

        // The panel was made anew for the new model; the name it was given waits there.
        EXPECT_EQ (panelBefore, nullptr);
        ASSERT_TRUE (main().getPatchInfo().getWaitingName().has_value());
        EXPECT_EQ (main().getPatchInfo().getWaitingName()->name, c.name);
        EXPECT_EQ (nameLabel().getText(), c.name);
        EXPECT_EQ (sim.getSlotPatch (1).name, instrumentName);
        uitest::savePicture (*controller, juce::String ("name-waits-") + (c.given ? "send" : "take"));

        ASSERT_TRUE (uitest::clickBoxButton (c.button));
        ASSERT_TRUE (uitest::pumpUntil ([this]
                                        { return ! editor->isSlotBeingRead (1) && ! main().getPatchInfo().getWaitingName().has_value(); },
                                        30000));
        ASSERT_TRUE (settle());

        if (c.given)
        {
            EXPECT_TRUE (instrumentNames (1, c.name));
        }
        else
        {
            EXPECT_TRUE (uitest::pumpUntil ([this, &c]
                                            { return controller->getShownProblems().contains (juce::String ("The name \"") + c.name + "\" was not given to the patch in slot B"); },
                                            30000))
                << controller->getShownProblems();
            EXPECT_EQ (sim.getSlotPatch (1).name, instrumentName);
            EXPECT_EQ (modelName (1), instrumentName);
        }

        while (uitest::closeDialog (0))
            ;
    }
}
// A module's name typed into its face's title and not confirmed with Return,
// and the window closes: the module takes the name, on the instrument too.
TEST_F (TypedNames, AModulesNameTypedAndNotConfirmedIsGivenWhenTheWindowCloses)
{
    sim.setSlotPatch (0, editortest::realPatch ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (connectAndShow());
    selectAndShow (0);

    QORNameLabel* title = nullptr;
    ASSERT_TRUE (uitest::pumpUntil ([this, &title]
                                    {
                                        auto* window = main().getSlotWindow (0);
                                        title = window != nullptr ? findModuleName (*window) : nullptr;
                                        return title != nullptr && title->isShowing(); }));

    const auto before = title->getText();
    const auto named = [this] (const juce::String& name)
    {
        const auto patch = sim.getSlotPatch (0);

        for (const auto* area : { &patch.poly, &patch.common })
            for (const auto& m : area->modules)
                if (m.name == name)
                    return true;

        return false;
    };
    ASSERT_TRUE (named (before)) << before;
    ASSERT_FALSE (named ("Typed Title"));

    title->showEditor();
    ASSERT_NE (title->getCurrentTextEditor(), nullptr);
    title->getCurrentTextEditor()->setText ("Typed Title", true);
    uitest::savePicture (*main().getSlotWindow (0), "module-name-typed");

    controller.reset();
    EXPECT_TRUE (uitest::pumpUntil ([&named]
                                    { return named ("Typed Title"); },
                                    30000));
}

// The musician quits while a name typed for slot B waits for the slot: the
// quit names it and waits; the question of the held patch answered, the name
// is given, the instrument confirms it, and only then the quit goes on.
TEST_F (TypedNames, ANameWaitingForItsSlotHoldsTheQuitUntilTheInstrumentHasIt)
{
    ASSERT_TRUE (connectAndShow());
    nameWaitsForSlotB ("Waited At Quit");

    QORQuitGuard guard (*editor);
    guard.setWaitTime (30000);
    int quits = 0;

    main().flushPendingEdits();
    guard.begin ([&quits]
                 { ++quits; });
    EXPECT_TRUE (guard.describeUnconfirmed().contains ("the name \"Waited At Quit\" typed for slot B")) << guard.describeUnconfirmed();
    EXPECT_TRUE (guard.isUnderWay());
    EXPECT_EQ (quits, 0);

    // The guard's box steps aside for the question.
    ASSERT_TRUE (uitest::pumpUntil ([&guard]
                                    { return guard.getBox() == nullptr; }));
    ASSERT_TRUE (uitest::clickBoxButton ("Send the editor's patch"));
    ASSERT_TRUE (uitest::pumpUntil ([&quits]
                                    { return quits > 0; },
                                    30000))
        << guard.getBoxMessage();

    // Confirmed by the time the quit went on.
    EXPECT_EQ (sim.getSlotPatch (1).name, "Waited At Quit");
    EXPECT_EQ (modelName (1), "Waited At Quit");
}

// A quit nobody answers (a signal) does not wait for the question: the slot's
// patch is kept under the name that waited for it.
TEST_F (TypedNames, ANameWaitingForItsSlotIsKeptWithThePatchByAQuitNobodyAnswers)
{
    ASSERT_TRUE (connectAndShow());
    nameWaitsForSlotB ("Kept On Signal");
    const auto held = editor->getSlotPatch (1);
    ASSERT_NE (held, nullptr);

    QORQuitGuard guard (*editor);
    int quits = 0;
    main().flushPendingEdits();
    guard.begin ([&quits]
                 { ++quits; },
                 false);
    ASSERT_TRUE (uitest::pumpUntil ([&quits]
                                    { return quits > 0; },
                                    30000));

    const auto slots = QORQuitGuard::slotsWithUnconfirmedWork (*editor);
    EXPECT_TRUE (slots.contains (1));

    uitest::TempFolder temp;
    const auto saved = QORQuitGuard::savePatchFiles (*editor, temp.folder, slots);
    EXPECT_TRUE (saved.wasOk()) << saved.problems.joinIntoString ("\n");
    const auto file = temp.folder.getChildFile ("Kept On Signal.pch");
    ASSERT_TRUE (saved.files.contains (file)) << saved.describeFiles().joinIntoString ("\n");

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, "Kept On Signal");
    const juce::ScopedLock sl (editor->lock);
    EXPECT_EQ (read.patch->polySection.modules.size(), held->polySection.modules.size());
}
} // namespace
