#include "UiTestFixture.h"

/*  A patch name typed into the patch information and not confirmed with
    Return is the musician's work as much as a held-back edit: it is given when
    the held-back edits go (a quit, the link set up again), when a box takes the
    keyboard from it, and when the panel is rebuilt; one given while its slot
    is read (the question of a held patch standing) waits for the slot, and is
    given once the slot takes edits, or refused with a word.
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
} // namespace
