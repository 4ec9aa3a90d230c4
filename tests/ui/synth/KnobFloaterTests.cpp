/*
 * Follows one parameter value through the editor's model, the floater's knob, the host delegate
 * and the simulated instrument. The fixture picks a poly module when it connects, bindKnobFive()
 * assigns its first parameter to a knob, and the tests then turn that knob from one end and look
 * for the value at the others. Changes made outside the floater are picked up by calling update(),
 * so tests do that before reading a knob. The last test makes the editor refuse turns and checks
 * that the knob returns to its old value.
 */
#include "SynthPanelTestFixture.h"

#include "ui/synth/QORKnobMapComponent.h"

#include <mutex>

/*  The knob floater against the simulated instrument: a knob turned on the
    instrument moves the floater's knob and the host's parameter; a knob turned
    in the floater moves the instrument's parameter and the host's.
*/
using namespace synthtest;

namespace
{
/** Stands for the processor: what the host's knob parameters were told. */
struct HostKnobs final : QOREditor::Delegate
{
    // Takes the same mutex as valueOf(), so the map can be written from one thread while the test
    // reads it from another.
    void knobValueChanged (int slot, int knob, int value) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        values[{ slot, knob }] = value;
    }

    // An empty result means the host was never told, which differs from being told 0. Comparing it
    // with a target is then false, even when the target is 0.
    std::optional<int> valueOf (int slot, int knob)
    {
        const std::lock_guard<std::mutex> g (mutex);
        auto it = values.find ({ slot, knob });
        return it != values.end() ? std::optional<int> (it->second) : std::nullopt;
    }

    std::mutex mutex;
    std::map<std::pair<int, int>, int> values;
};

class KnobFloater : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        // The patch has to be in the simulator before connect(), so that it is what the editor
        // reads for slot 0.
        sim.setSlotPatch (0, editortest::largestRealPatch());
        connect();
        editor.delegate = &host;

        // Knob 5 (index 4) on the first poly parameter with a range.
        const juce::ScopedLock sl (editor.lock);
        auto& patch = *editor.synth->getSlot (0)->patch;

        // Only parameter 0 of each module is considered. Its maximum must exceed its minimum, or
        // the tests could not choose a target that differs from the present value. If no module
        // qualifies, module stays -1 and the ASSERT_GE checks stop the binding.
        for (auto* m : patch.polySection.modules)
            if (m->parameters.size() > 0 && m->parameters[0]->maximum > m->parameters[0]->minimum)
            {
                module = m->index;
                break;
            }
    }

    void TearDown() override
    {
        // The window uses the editor, so it goes first. The delegate is cleared because host
        // belongs to this class and is destroyed before the base class's editor. Violations are
        // read last, so those raised during the base teardown count too.
        window = nullptr;
        editor.delegate = nullptr;
        EditorWithInstrument::TearDown();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
    }

    int modelValue()
    {
        const juce::ScopedLock sl (editor.lock);
        // Section 1 goes with the poly section that SetUp() took the module from. The result is
        // dereferenced at once, so call this only while slot 0 still holds a patch with that
        // module.
        return editor.synth->getSlot (0)->patch->findParameter (1, module, 0)->value;
    }

    // Gives -1 when the module is not in the instrument's slot or has no values, so it can still
    // be called after the patch was replaced.
    int instrumentValue()
    {
        for (const auto& m : sim.getSlotPatch (0).poly.modules)
            if (m.index == module)
                return m.values.empty() ? -1 : m.values[0];

        return -1;
    }

    void bindKnobFive()
    {
        ASSERT_GE (module, 0);
        ASSERT_TRUE (editor.assignKnob (0, editor.getSynth()->getSlot (0)->patchId, 1, module, 0, knobIndex));
        // Empties the queue before the floater is refreshed, so the assignment's own frames do not
        // fall into a count that a test starts afterwards.
        ASSERT_TRUE (waitForQueue());
        floater().update();
    }

    QORKnobMapComponent& floater() { return window->getContent(); }

    // The editor counts knobs from 0 and getKnob() from 1, so index 4 is getKnob (5).
    static constexpr int knobIndex = 4;
    int module = -1;
    HostKnobs host;
    // Created with the fixture object, before SetUp() connects, so tests need an update() before
    // the floater can show the slot. As the last member it is also destroyed first.
    std::unique_ptr<QORKnobMapWindow> window { std::make_unique<QORKnobMapWindow> (editor, false) };
};

TEST_F (KnobFloater, BindsTheSelectedSlotsAssignments)
{
    floater().update();

    // Each knob must agree with the model: it is assigned only if both module and parameter are 0
    // or more. Knob n is entry n - 1 of the map, and the lock is held just while that entry is
    // read.
    for (int n = 1; n <= QORKnobMapComponent::numKnobs; ++n)
        EXPECT_EQ (floater().getKnob (n).isAssigned(), [&]
                   {
                       const juce::ScopedLock sl (editor.lock);
                       const auto& r = editor.synth->getSlot (0)->patch->knobMap[(size_t) n - 1];
                       return r.moduleIndex >= 0 && r.parameterNumber >= 0; }())
            << "knob " << n;

    bindKnobFive();
    auto& knob = floater().getKnob (knobIndex + 1);
    ASSERT_TRUE (knob.isAssigned());
    EXPECT_EQ (knob.getShownValue(), modelValue());
    EXPECT_FALSE (knob.getLabel().getText().isEmpty());

    // Unassigned: the knob runs 0 to 127 again and names nothing.
    ASSERT_TRUE (editor.removeKnobAssignment (0, editor.getSynth()->getSlot (0)->patchId, knobIndex));
    floater().update();
    EXPECT_FALSE (knob.isAssigned());
    EXPECT_EQ (knob.getSlider().getMaximum(), 127.0);
    EXPECT_TRUE (knob.getLabel().getText().isEmpty());
}

TEST_F (KnobFloater, KnobTurnedOnTheInstrumentMovesTheFloaterAndTheHost)
{
    bindKnobFive();
    auto& knob = floater().getKnob (knobIndex + 1);
    // Picks the end of the range the knob is not at, so the turn is a real change: with a range of
    // 0 to 127, a value of 127 gives 0 and a value of 64 gives 127.
    const auto target = knob.getShownValue() == knob.getBinding().maximum ? knob.getBinding().minimum : knob.getBinding().maximum;
    const auto framesBefore = sim.getNumFramesReceivedOtherThanIdentify();

    sim.turnKnob (0, 1, module, 0, target);
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                floater().update();
                                return knob.getShownValue() == target; }));
    EXPECT_EQ (juce::roundToInt (knob.getSlider().getValue()), target);
    EXPECT_TRUE (waitUntil ([&]
                            { return host.valueOf (0, knobIndex) == target; }));

    // Following the instrument sends nothing back.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getNumFramesReceivedOtherThanIdentify(), framesBefore);
}

TEST_F (KnobFloater, KnobTurnedInTheFloaterMovesTheInstrumentAndTheHost)
{
    bindKnobFive();
    auto& knob = floater().getKnob (knobIndex + 1);
    const auto target = knob.getShownValue() == knob.getBinding().maximum ? knob.getBinding().minimum : knob.getBinding().maximum;

    knob.getSlider().setValue (target, juce::sendNotificationSync);
    // The model and the host are checked at once because the synchronous notification reaches them
    // within setValue(). The instrument gets the value over the link, so that check has to wait.
    EXPECT_EQ (modelValue(), target);
    EXPECT_EQ (host.valueOf (0, knobIndex), target);
    EXPECT_TRUE (waitUntil ([&]
                            { return instrumentValue() == target; }));

    // The host's parameter turned (the processor sets the value): the floater follows.
    const auto back = target == knob.getBinding().maximum ? knob.getBinding().minimum : knob.getBinding().maximum;
    ASSERT_TRUE (editor.setParameterValue (0, editor.getSynth()->getSlot (0)->patchId, 1, module, 0, back));
    floater().update();
    EXPECT_EQ (knob.getShownValue(), back);
    EXPECT_TRUE (waitUntil ([&]
                            { return instrumentValue() == back; }));
}

TEST_F (KnobFloater, ATurnMadeForAReplacedPatchGoesNowhere)
{
    bindKnobFive();
    auto& knob = floater().getKnob (knobIndex + 1);
    const auto before = knob.getShownValue();
    const auto target = before == knob.getBinding().maximum ? knob.getBinding().minimum : knob.getBinding().maximum;

    // Another patch arrives in the slot before the next poll.
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    // The floater has not been updated since the load, so its knob is still bound to the old
    // patch. The wait that follows lets a wrongly sent value arrive before the instrument is
    // checked.
    knob.getSlider().setValue (target, juce::sendNotificationSync);
    ASSERT_TRUE (waitForQueue());
    EXPECT_NE (instrumentValue(), target);

    floater().update();
    EXPECT_FALSE (knob.isAssigned());
}

TEST_F (KnobFloater, Drawn)
{
    bindKnobFive();
    const auto file = saveSnapshot (*window, "knob-floater");
    // Checks only that a picture was written; its contents are not compared.
    EXPECT_TRUE (file.existsAsFile());
}
} // namespace

namespace
{
/** The parameter values the instrument has received. */
int valueFramesReceivedBy (const qorsim::SimulatedInstrument& sim)
{
    int count = 0;

    for (const auto& event : sim.getTrace())
        count += event.fromSystem && event.bytes.size() > 6 && event.bytes[5] == 0x40 ? 1 : 0;

    return count;
}

TEST_F (KnobFloater, ARefusedTurnGoesBackToTheModelsValueAndSaysWhy)
{
    const auto valueFramesReceived = [this]
    { return valueFramesReceivedBy (sim); };

    // Knob 1, at the floater's left edge, whose bubble the edge would cut.
    ASSERT_GE (module, 0);
    ASSERT_TRUE (editor.assignKnob (0, editor.getSynth()->getSlot (0)->patchId, 1, module, 0, 0));
    ASSERT_TRUE (waitForQueue());
    floater().update();
    auto& knob = floater().getKnob (1);
    ASSERT_TRUE (knob.isAssigned());
    window->setVisible (true);

    qorsim::Patch other;
    other.name = "Other Patch";
    // Stored at the place that the second case loads from.
    sim.setMemoryPatch (0, 3, other);

    // refuse brings about the state in which a turn is not accepted, restore ends it, and why is
    // the exact text the floater must show.
    struct Case
    {
        const char* name;
        std::function<void()> refuse, restore;
        const char* why;
    };

    const Case cases[] = {
        { "the instrument away", [this]
          {
              sim.setResponding (false);
              waitForLoss(); },
          [this]
          { bringBack(); },
          "Not set: the instrument is not connected" },
        { "the slot being read", [this]
          {
              // A patch loaded on the instrument's panel: the slot is read again, slowly.
              sim.setReplyLatency (3000.0);
              // The latency is raised first, so the read is still going on when the knob is
              // turned. This case must stay last: it replaces the patch in slot 0, and the knob's
              // assignment goes with it.
              sim.loadPatchOnPanel (0, 0, 3);
              ASSERT_TRUE (waitUntil ([this]
                                      { return editor.isSlotBeingRead (0); })); },
          [this]
          {
              sim.setReplyLatency (1.0);
              ASSERT_TRUE (waitUntil ([this]
                                      { return ! editor.isSlotBeingRead (0); },
                                      60000));
              ASSERT_TRUE (waitForQueue());
          },
          "Not set: the slot is being read from the instrument" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        floater().update();
        ASSERT_TRUE (knob.isAssigned());
        // Taken before refuse() changes the state, as the value the knob must return to.
        const auto held = knob.getShownValue();
        const auto valuesSent = valueFramesReceived();
        const auto target = held == knob.getBinding().maximum ? knob.getBinding().minimum : knob.getBinding().maximum;
        c.refuse();

        knob.getSlider().setValue (target, juce::sendNotificationSync);
        // There is no update() in between, so the turn itself must put the knob and its slider
        // back.
        EXPECT_EQ (knob.getShownValue(), held);
        EXPECT_EQ (juce::roundToInt (knob.getSlider().getValue()), held);
        EXPECT_EQ (floater().getRefusalText(), c.why);

        const auto& bubble = floater().getRefusalBubble();
        EXPECT_TRUE (bubble.isVisible());
        EXPECT_TRUE (floater().getLocalBounds().contains (bubble.getBounds())) << bubble.getBounds().toString();

        // Compared as std::string, since comparing the two char pointers would not compare the
        // text.
        if (std::string (c.name) == "the instrument away")
            saveSnapshot (*window, "knob-floater-refused");

        c.restore();
        // Counted only after restore(), so a refused turn that was kept and sent once the link or
        // slot was ready again would show up here.
        EXPECT_EQ (valueFramesReceived(), valuesSent);
    }
}
} // namespace
