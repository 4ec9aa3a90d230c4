/*  A lost link is told on the screen, whatever else the window shows: the
    "Communication Lost" box stands mapped and drawn until the musician closes
    it or the instrument is back, also for a second loss after a first one
    answered by a key at the box's own window; it comes within a second over
    any box standing; and a loss that was over before the musician could see
    it is still told as what it was.
*/
#include "UiTestFixture.h"

#include "helpers/DesktopPointer.h"
#include "view/QORMenus.h"

#include <typeinfo>

namespace
{
struct LossTold : uitest::ControllerFixture
{
    bool bringTheLinkBack()
    {
        sim.setResponding (true);
        return uitest::pumpUntil ([this]
                                  { return controller->isConnected() && editor->ready.load() && main().getShownSynth() == editor->getSynth().get(); },
                                  30000);
    }

    /** Closes the Problem boxes standing, one click each, as the musician would. */
    void closeProblemBoxes()
    {
        while (boxOnTop() == "Problem")
            ASSERT_TRUE (uitest::clickBoxButton ("OK")) << controller->getShownProblems();
    }

    /** The window's box of this title stands mapped on the display and drawn, within the bound. */
    bool shownOnScreen (const juce::String& title, int ms = 10000)
    {
        return uitest::pumpUntil ([this, &title]
                                  {
                                      auto* box = controller->getDialog();
                                      return box != nullptr && box->getName() == title && uitest::standsOnScreen (*box); },
                                  ms);
    }

    /** The box standing is still the same, on the screen, through the window's
        next refresh passes (a second and a half of them).
    */
    bool staysOnScreen()
    {
        juce::Component::SafePointer<juce::Component> box (controller->getDialog());

        if (box == nullptr)
            return false;

        const auto gone = uitest::pumpUntil ([this, &box]
                                             { return box == nullptr || controller->getDialog() != box.getComponent() || ! box->isShowing(); },
                                             1500);
        return ! gone && uitest::standsOnScreen (*box);
    }

    /** A key as the display delivers it to the box's own window, focused first
        (as a window manager that focuses a new box does).
    */
    bool keyAtTheBoxsWindow (const juce::String& key, const juce::String& how = "key")
    {
        auto* box = controller->getDialog();

        if (box == nullptr || box->getPeer() == nullptr)
            return false;

        const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle());
        return desktoppointer::xdotool ({ "windowfocus", "--sync", window, how, key });
    }

    /** The components in the framework's modal state, the one in front first, and the one with the keyboard focus. */
    static juce::String modalsNow()
    {
        juce::StringArray names;
        auto& modals = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* c = modals.getModalComponent (i))
                names.add (juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"" + (c->isShowing() ? "" : " (not showing)"));

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return "modal: " + names.joinIntoString (", ") + "; focus: " + (focused != nullptr ? juce::String (typeid (*focused).name()) + " \"" + focused->getName() + "\"" : juce::String ("none"));
    }

    /** A key as the framework delivers it: to the component with the keyboard focus. */
    bool keyAtTheFocus (int keyCode)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* peer = focused != nullptr ? focused->getPeer() : nullptr;

        if (peer == nullptr)
            return false;

        peer->handleKeyPress (juce::KeyPress (keyCode));
        return true;
    }
};

// The first loss is answered in each way a musician answers it; the
// instrument comes back, its panel renaming slot A and turning a knob as the
// slots are read, then falls silent again: that loss stands on the screen too.
TEST_F (LossTold, ASecondLossStandsOnTheScreenWhateverAnsweredTheFirst)
{
    ASSERT_TRUE (connectAndShow());

    const struct
    {
        const char* what;
        std::function<bool()> answer;
    } answers[] = {
        { "Return at the focus", [this]
          { return keyAtTheFocus (juce::KeyPress::returnKey); } },
        { "Escape at the focus", [this]
          { return keyAtTheFocus (juce::KeyPress::escapeKey); } },
        { "Return at the box's own window", [this]
          { return keyAtTheBoxsWindow ("Return"); } },
        { "Escape at the box's own window", [this]
          { return keyAtTheBoxsWindow ("Escape"); } },
        { "a click on OK", []
          { return uitest::clickBoxButton ("OK"); } },
    };

    for (const auto& a : answers)
    {
        SCOPED_TRACE (a.what);
        ASSERT_TRUE (loseTheLink());
        ASSERT_TRUE (shownOnScreen ("Communication Lost")) << "on top: " << boxOnTop() << "; " << modalsNow();
        juce::Component::SafePointer<juce::Component> first (controller->getDialog());
        ASSERT_TRUE (a.answer());
        ASSERT_TRUE (uitest::pumpUntil ([&first]
                                        { return first == nullptr || ! first->isShowing(); }))
            << modalsNow();
        closeProblemBoxes();

        std::atomic<bool> acted { false };
        sim.setBeforeAnswer ([this, &acted] (int slot, int)
                             {
                                 if (slot == 1 && ! acted.exchange (true))
                                 {
                                     sim.renamePatchOnPanel (0, "Renamed On Panel");
                                     sim.turnKnob (0, 2, 1, 2, 77);
                                 } });
        ASSERT_TRUE (bringTheLinkBack());
        sim.setBeforeAnswer (nullptr);
        EXPECT_TRUE (acted.load());
        ASSERT_TRUE (settle());
        closeProblemBoxes();

        ASSERT_TRUE (loseTheLink());
        EXPECT_TRUE (shownOnScreen ("Communication Lost")) << "on top: " << boxOnTop();
        EXPECT_TRUE (staysOnScreen()) << "on top: " << boxOnTop();
        EXPECT_FALSE (controller->isConnected());

        while (uitest::closeDialog (0))
            ;

        ASSERT_TRUE (bringTheLinkBack());
        ASSERT_TRUE (settle());

        while (uitest::closeDialog (0))
            ;
    }
}

// The link's threads tell a return and a loss each on their own, so a return
// can reach the window after the loss that ended it: the loss box stands, and
// the window counts the instrument away, until the instrument is back.
TEST_F (LossTold, AReturnToldAfterTheLossThatEndedItLeavesTheLossStanding)
{
    ASSERT_TRUE (connectAndShow());
    ASSERT_TRUE (loseTheLink());
    ASSERT_TRUE (shownOnScreen ("Communication Lost"));
    juce::Component::SafePointer<juce::Component> box (controller->getDialog());

    controller->connectionStateChanged (true);
    ASSERT_TRUE (postedWorkDone());
    EXPECT_TRUE (staysOnScreen()) << "on top: " << boxOnTop();
    EXPECT_EQ (controller->getDialog(), box.getComponent());
    EXPECT_FALSE (controller->isConnected());

    ASSERT_TRUE (bringTheLinkBack());
    EXPECT_TRUE (uitest::pumpUntil ([&box]
                                    { return box == nullptr || ! box->isShowing(); }));
}

// A value being typed in a field of the window when the loss box comes: once
// the box closes, however it is answered, the field takes keys again and
// Return commits what was typed before and after, as typing would.
TEST_F (LossTold, AFieldBeingTypedTakesKeysAgainOnceTheLossBoxOverItCloses)
{
    ASSERT_TRUE (connectAndShow());

    const struct
    {
        const char* what;
        std::function<bool()> answer;
    } answers[] = {
        { "a click on OK", []
          { return uitest::clickBoxButton ("OK"); } },
        { "Escape at the focus", [this]
          { return keyAtTheFocus (juce::KeyPress::escapeKey); } },
        { "Return at the box's own window", [this]
          { return keyAtTheBoxsWindow ("Return"); } },
        { "Escape at the box's own window", [this]
          { return keyAtTheBoxsWindow ("Escape"); } },
    };

    for (const auto& a : answers)
    {
        SCOPED_TRACE (a.what);
        juce::Label field;
        field.setEditable (true);
        field.setBounds (20, 60, 120, 24);
        controller->addAndMakeVisible (field);
        int committed = 0;
        field.onTextChange = [&field, &committed]
        { committed = field.getText().getIntValue(); };

        const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) controller->getPeer()->getNativeHandle());
        const auto typeAtTheWindow = [&window] (const juce::StringArray& keys)
        {
            juce::StringArray arguments { "windowfocus", "--sync", window, "key", "--delay", "40" };
            arguments.addArray (keys);
            return desktoppointer::xdotool (arguments);
        };

        field.showEditor();
        ASSERT_NE (field.getCurrentTextEditor(), nullptr);
        ASSERT_TRUE (typeAtTheWindow ({ "5" }));
        ASSERT_TRUE (uitest::pumpUntil ([&field]
                                        { return field.getCurrentTextEditor() != nullptr && field.getCurrentTextEditor()->getText() == "5"; }));

        ASSERT_TRUE (loseTheLink());
        ASSERT_TRUE (shownOnScreen ("Communication Lost"));
        juce::Component::SafePointer<juce::Component> box (controller->getDialog());
        ASSERT_TRUE (a.answer());
        ASSERT_TRUE (uitest::pumpUntil ([&box]
                                        { return box == nullptr || ! box->isShowing(); }));
        closeProblemBoxes();
        ASSERT_TRUE (postedWorkDone());

        ASSERT_TRUE (typeAtTheWindow ({ "7", "Return" }));
        EXPECT_TRUE (uitest::pumpUntil ([&committed]
                                        { return committed == 57; }))
            << "committed " << committed << ", shown \"" << field.getText (true) << "\"";

        if (field.getCurrentTextEditor() != nullptr)
            field.hideEditor (true);

        controller->removeChildComponent (&field);
        ASSERT_TRUE (bringTheLinkBack());
        ASSERT_TRUE (settle());

        while (uitest::closeDialog (0))
            ;
    }
}

// Whatever box stands when the instrument goes (the musician's question, a
// problem told, a dialog, a chooser), the loss is told within a second, in
// front of it; once closed, what stood comes back as it was.
TEST_F (LossTold, ALossIsToldWithinASecondWhateverStands)
{
    ASSERT_TRUE (connectAndShow());
    auto answered = std::make_shared<int> (-1);

    const struct
    {
        const char* what;
        std::function<void()> open;
        juce::String title; // empty: a chooser
    } standing[] = {
        { "a question", [this, answered]
          { controller->ask ("Question", "Go on?", [answered] (bool ok)
                             { *answered = ok ? 1 : 0; }); },
          "Question" },
        { "a problem told", [this]
          { controller->problemReported ("A problem told before the loss."); },
          "Problem" },
        { "the MIDI setup", [this]
          { controller->getCommandManager().invokeDirectly (QORMainController::midiSetupCommand, false); },
          "Midi" },
        { "File > Open's chooser", [this]
          { controller->getCommandManager().invokeDirectly (QORMainController::openPatchCommand, false); },
          {} },
    };

    const auto chooserInFront = []
    { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); };

    for (const auto& s : standing)
    {
        SCOPED_TRACE (s.what);
        s.open();
        ASSERT_TRUE (uitest::pumpUntil ([&]
                                        { return s.title.isEmpty() ? chooserInFront() != nullptr : boxOnTop() == s.title; }));

        ASSERT_TRUE (loseTheLink());
        EXPECT_TRUE (uitest::pumpUntil ([]
                                        { return boxOnTop() == "Communication Lost"; },
                                        1000))
            << "on top: " << boxOnTop();
        EXPECT_TRUE (shownOnScreen ("Communication Lost"));
        ASSERT_TRUE (uitest::clickBoxButton ("OK"));

        // What stood comes back, and is answered.
        if (s.title.isEmpty())
        {
            EXPECT_TRUE (uitest::pumpUntil ([&]
                                            { return chooserInFront() != nullptr; }));

            if (auto* chooser = chooserInFront())
                chooser->exitModalState (0);
        }
        else
        {
            EXPECT_TRUE (uitest::pumpUntil ([&]
                                            { return boxOnTop() == s.title; }))
                << "on top: " << boxOnTop();
            EXPECT_TRUE (uitest::clickBoxButton (s.title == "Problem" ? "OK" : "Cancel"));
        }

        ASSERT_TRUE (postedWorkDone());
        closeProblemBoxes();
        ASSERT_TRUE (bringTheLinkBack());
        ASSERT_TRUE (settle());
        closeProblemBoxes();
        EXPECT_EQ (uitest::boxesShown(), 0) << boxOnTop();
    }

    EXPECT_EQ (*answered, 0);
}

// A menu of the window standing when the instrument goes, the pointer on an
// item that opens a submenu: the menu closes unchosen, no submenu opens over
// the loss box, and the box stands drawn on the screen.
TEST_F (LossTold, AMenuStandingWhenTheInstrumentGoesClosesAndCoversNothing)
{
    ASSERT_TRUE (connectAndShow());

    juce::PopupMenu more;
    more.addItem (2, "Inside");
    juce::PopupMenu menu;
    menu.addSubMenu ("More", more);
    menu.addItem (1, "Choice");

    // Over the middle of the window, where the box comes.
    const auto middle = controller->getScreenBounds().getCentre();
    auto chosen = std::make_shared<int> (-1);
    QORMenus::showAsync (main(), menu, juce::PopupMenu::Options().withTargetScreenArea ({ middle.x - 60, middle.y - 60, 1, 1 }), [chosen] (int id)
                         { *chosen = id; });
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    ASSERT_TRUE (desktoppointer::moveTo ({ middle.x - 20, middle.y - 50 }));

    ASSERT_TRUE (loseTheLink());
    EXPECT_TRUE (shownOnScreen ("Communication Lost")) << "on top: " << boxOnTop();
    EXPECT_TRUE (uitest::pumpUntil ([chosen]
                                    { return *chosen == 0; }))
        << "chosen " << *chosen;
    EXPECT_TRUE (staysOnScreen()) << "on top: " << boxOnTop();
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    ASSERT_TRUE (bringTheLinkBack());
}

// An outage over before the musician could see its box (the instrument back
// before the window had run again) is still told, as what it was: when it
// began, how long it lasted and what was read again.
TEST_F (LossTold, ALossOverBeforeItCouldBeSeenIsToldAsWhatItWas)
{
    ASSERT_TRUE (connectAndShow());
    controller->ask ("Question", "Go on?", [] (bool) {});
    ASSERT_TRUE (uitest::pumpUntil ([]
                                    { return boxOnTop() == "Question"; }));

    // Lost and back while the window's thread waits.
    const auto waitWithoutTheWindow = [] (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 30000;

        while (! done() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (5);

        return done();
    };

    const auto began = juce::Time::getCurrentTime();
    sim.setResponding (false);
    ASSERT_TRUE (waitWithoutTheWindow ([this]
                                       { return ! editor->connected.load(); }));
    sim.setResponding (true);
    ASSERT_TRUE (waitWithoutTheWindow ([this]
                                       { return editor->connected.load() && editor->ready.load(); }));

    EXPECT_TRUE (shownOnScreen ("Communication Was Lost")) << "on top: " << boxOnTop();
    const auto* box = controller->getDialog();
    ASSERT_NE (box, nullptr);
    // What the box says, as it is read out: its title and its text.
    const auto text = box->getDescription();
    const auto saysWhenItBegan = [&text, began]
    {
        for (int s = 0; s < 3; ++s)
            if (text.contains ("did not answer from " + (began + juce::RelativeTime::seconds (s)).formatted ("%H:%M:%S")))
                return true;

        return false;
    };
    EXPECT_TRUE (saysWhenItBegan()) << text;
    EXPECT_TRUE (text.contains (" second")) << text;
    EXPECT_TRUE (text.contains ("slots A, B, C and D were read again")) << text;

    // The question comes back after it.
    ASSERT_TRUE (uitest::clickBoxButton ("OK"));
    EXPECT_EQ (boxOnTop(), "Question");
    ASSERT_TRUE (uitest::clickBoxButton ("Cancel"));
    closeProblemBoxes();
    EXPECT_EQ (uitest::boxesShown(), 0) << boxOnTop();
}
} // namespace
