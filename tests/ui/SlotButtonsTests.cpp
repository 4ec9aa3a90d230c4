/*  The slot buttons: their layout, what a click tells the listeners and what
    the LEDs show.
*/
#include "UiTestFixture.h"

namespace
{
// Keeps the calls as text in the order they arrive, so a test compares kind, slot and order in one
// joined string such as "on 1|select 1".
struct Recorder final : QORSlotButtons::Listener
{
    void slotSelected (QORSlotButtons*, int slot) override { calls.add ("select " + juce::String (slot)); }
    void slotActiveChanged (QORSlotButtons*, int slot, bool active) override { calls.add ((active ? "on " : "off ") + juce::String (slot)); }
    juce::StringArray calls;
};

// Needs no window: clicks are handed straight to the row. Slot 0 starts active and selected, with
// nothing recorded.
struct Row
{
    explicit Row (int model = 1) : buttons (model)
    {
        buttons.setSize (198, 40);
        buttons.addListener (&recorder);
        // The same recorder goes in twice, yet the tests expect each call once: a listener added
        // again must not be told twice.
        buttons.addListener (&recorder);

        // What the owner does once it has made the row: mirror the model.
        buttons.setSlotActive (0, true);
        // The recorder is already listening here, so the expected strings also show that setting
        // the state from code tells the listeners nothing; only clicks do.
        buttons.selectSlot (0);
    }

    // Calls mouseDown directly with a point in the row's own coordinates. No release follows, so
    // whatever a test expects must happen on the press.
    void click (juce::Point<int> at, bool withControl = false)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto mods = withControl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier)
                                      : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const juce::MouseEvent e (source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &buttons, &buttons, juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
        buttons.mouseDown (e);
    }

    juce::Point<int> centreOf (int slot) { return buttons.getButtonArea (slot).getCentre(); }

    QORSlotButtons buttons;
    Recorder recorder;
};

struct SlotButtons : ::testing::Test, Row
{
};

TEST_F (SlotButtons, AreLaidOutInQuartersWithTheirLeds)
{
    for (int i = 0; i < 4; ++i)
    {
        // A quarter is the width divided by four in whole pixels, 198 / 4 = 49, and the button
        // leaves one pixel free on each side: 47 wide, 38 high.
        EXPECT_EQ (buttons.getButtonArea (i), juce::Rectangle<int> (1 + 49 * i, 1, 47, 38));
        EXPECT_EQ (buttons.getLed (i).getBounds(), juce::Rectangle<int> (5 + 49 * i, 5, 7, 7));
        EXPECT_TRUE (buttons.getLed (i).isVisible());
    }

    buttons.setSize (50, 20);
    // 50 / 4 gives 12, so the second button starts at 1 + 12 = 13 and is 12 - 2 = 10 wide.
    EXPECT_EQ (buttons.getButtonArea (1), juce::Rectangle<int> (13, 1, 10, 18));

    buttons.setSize (10, 20);
    // 10 / 4 gives 2, and the margins use up both pixels; the LED keeps its fixed size even then.
    EXPECT_EQ (buttons.getButtonArea (0).getWidth(), 0);
    EXPECT_EQ (buttons.getLed (0).getBounds().getWidth(), 7);
}

TEST_F (SlotButtons, APlainClickOnAnInactiveSlotSwitchesItOnAndSelectsIt)
{
    buttons.selectSlot (0);
    ASSERT_TRUE (buttons.getLed (0).isTimerRunning());

    click (centreOf (1));
    // The slot is reported on before it is reported selected.
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "on 1|select 1");
    EXPECT_TRUE (buttons.isSlotActive (1));
    EXPECT_EQ (buttons.getSelectedSlot(), 1);
    EXPECT_TRUE (buttons.getLed (1).lit);
    EXPECT_TRUE (buttons.getLed (1).isTimerRunning());
    EXPECT_FALSE (buttons.getLed (0).isTimerRunning());
    EXPECT_TRUE (buttons.getLed (0).on); // A stays on, steady
}

TEST_F (SlotButtons, AClickOnTheSelectedSlotSelectsItAgain)
{
    click (centreOf (0));
    // The repeated selection must still reach the listeners: the main window brings a closed slot
    // window back on such a click.
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "select 0");
    EXPECT_TRUE (buttons.getLed (0).isTimerRunning());
}

TEST_F (SlotButtons, AControlClickSwitchesASlotWithoutMovingTheSelection)
{
    click (centreOf (0), true);
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "off 0");
    EXPECT_FALSE (buttons.getLed (0).on);
    EXPECT_FALSE (buttons.getLed (0).isTimerRunning());
    EXPECT_EQ (buttons.getSelectedSlot(), 0);

    // Switched on again by the control key, it lights but waits for the model to blink.
    click (centreOf (0), true);
    EXPECT_TRUE (buttons.getLed (0).on);
    EXPECT_FALSE (buttons.getLed (0).isTimerRunning());
    buttons.setSlotActive (0, true);
    EXPECT_TRUE (buttons.getLed (0).isTimerRunning());
}

TEST_F (SlotButtons, EdgesBelongToTheNextButtonOrToNone)
{
    struct Case
    {
        juce::Point<int> at;
        const char* calls;
    };

    // The first button covers x 1 to 47 and the second starts at 50, so 48 falls in the gap; y 0
    // and 39 are the margins above and below.
    for (const auto& c : { Case { { 48, 20 }, "" }, Case { { 47, 20 }, "select 0" }, Case { { 50, 20 }, "on 1|select 1" }, Case { { 20, 39 }, "" }, Case { { 20, 0 }, "" } })
    {
        // A new row for each case, as a slot switched on by an earlier click would no longer
        // report "on 1".
        Row fresh;
        fresh.click (c.at);
        EXPECT_EQ (fresh.recorder.calls.joinIntoString ("|"), c.calls) << c.at.toString();
    }
}

TEST_F (SlotButtons, TheSingleSlotModelShowsOneButtonAndIgnoresClicks)
{
    Row micro (2);

    EXPECT_EQ (micro.buttons.getNumShownSlots(), 1);
    EXPECT_TRUE (micro.buttons.getLed (0).isVisible());
    EXPECT_EQ (micro.buttons.getLed (1).getParentComponent(), nullptr);

    micro.click (micro.centreOf (1));
    micro.click (micro.centreOf (0), true);
    EXPECT_TRUE (micro.recorder.calls.isEmpty());
}

TEST_F (SlotButtons, TheLedBlinksEveryHalfSecond)
{
    buttons.addToDesktop (0);
    buttons.setVisible (true);
    const auto first = buttons.getLed (0).on;
    EXPECT_TRUE (uitest::pumpUntil ([&]
                                    { return buttons.getLed (0).on != first; },
                                    3000));
    buttons.setSlotActive (2, true);
    buttons.selectSlot (2);
    EXPECT_FALSE (buttons.getLed (0).isTimerRunning());
    // The selection may move while the blink is in its dark half; the LED must end up lit, not
    // stay dark.
    EXPECT_TRUE (buttons.getLed (0).on);
    uitest::savePicture (buttons, "slot-buttons");
    buttons.removeFromDesktop();
}
} // namespace
