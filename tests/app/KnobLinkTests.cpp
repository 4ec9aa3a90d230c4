/*  Knob values between the host and the simulated instrument: a host change is
    written to the instrument at once, a knob turned on the instrument moves the
    host parameter inside a gesture and is not written back.
*/
#include "AppTestHelpers.h"

#include "model/QORPatchFile.h"

#include <atomic>
#include <thread>

namespace
{
using apptest::countDirectParameterFrames;
using apptest::SimulatedRig;

/** What the host hears of one parameter. */
struct HostSide final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        events.add ("value " + juce::String (juce::roundToInt (newValue * 127.0f)));
    }

    void parameterGestureChanged (int, bool starting) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        events.add (starting ? "begin" : "end");
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return events;
    }

    std::mutex mutex;
    juce::StringArray events;
};

struct KnobLink : ::testing::Test
{
    KnobLink()
    {
        patch = apptest::patchWithPanelKnob (knob);
        rig.sim.setSlotPatch (slotB, patch);
    }

    /** The knob's parameter in the model. */
    int modelValue()
    {
        const auto& k = patch.knobs[(size_t) knob];
        const juce::ScopedLock sl (rig.core().lock);
        return rig.core().synth->getSlot (slotB)->patch->findParameter (k.location, k.module, k.parameter)->value;
    }

    /** The knob's parameter as the instrument holds it. */
    int instrumentValue() { return apptest::instrumentKnobValue (rig.sim, slotB, patch, knob); }

    /** Host values are handed to a thread of the processor's own: waits until it has sent them. */
    void waitForHostValues()
    {
        ASSERT_TRUE (editortest::waitUntil ([this]
                                            { return ! rig.processor->isHostValueWorkPending(); }));
    }

    /** A panel knob the patch leaves free. */
    int freeKnob() const
    {
        for (int k = 0; k < 18; ++k)
            if (! patch.knobs[(size_t) k].assigned)
                return k;

        return -1;
    }

    /** A value of the knob's parameter other than the one it has. */
    int otherValue() { return modelValue() == 10 ? 20 : 10; }

    /** Slot B is read again after the instrument's panel loads this patch from
        its memory, one of its dumps late, and the host sets the knob while
        the read is under way; the trace starts with the read.
    */
    void setDuringASlowRead (const qorsim::Patch& loaded, juce::AudioProcessorParameter& p, int hostSets)
    {
        rig.sim.setMemoryPatch (0, 7, loaded);
        rig.sim.addFault ({ qorsim::Fault::Kind::delay, 0x4C, 0, 1, 150.0 });
        rig.sim.loadPatchOnPanel (slotB, 0, 7);
        ASSERT_TRUE (editortest::waitUntil ([this]
                                            { return rig.core().isSlotBeingRead (slotB); }));
        rig.sim.clearTrace();

        p.setValueNotifyingHost ((float) hostSets / 127.0f);
        waitForHostValues();
        ASSERT_TRUE (rig.core().isSlotBeingRead (slotB)) << "the read ended before the host value was handled";
    }

    static constexpr int slotB = 1;
    int knob = -1;
    qorsim::Patch patch;
    SimulatedRig rig { juce::AudioProcessor::wrapperType_VST3 };
};

TEST_F (KnobLink, AHostChangeIsWrittenOnceAndItsRepeatIsNot)
{
    ASSERT_TRUE (rig.connect());
    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    rig.sim.clearTrace();

    const auto before = modelValue();
    const auto hostValue = before == 64 ? 0.25f : 0.5f;
    const auto expected = before == 64 ? 32 : 64;

    p->setValueNotifyingHost (hostValue);
    waitForHostValues();
    EXPECT_EQ (modelValue(), expected);
    ASSERT_TRUE (editortest::waitUntil ([this, expected]
                                        { return instrumentValue() == expected; }));
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 1);

    p->setValueNotifyingHost (hostValue);
    waitForHostValues();
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 1);
}

TEST_F (KnobLink, AnUnassignedKnobWritesNothingAndRemembersNothing)
{
    ASSERT_TRUE (rig.connect());

    // A panel knob this patch leaves free, and a parameter no knob holds.
    const auto freeKnob = this->freeKnob();
    ASSERT_GE (freeKnob, 0);
    const auto& k = patch.knobs[(size_t) knob];
    ASSERT_TRUE (rig.core().removeKnobAssignment (slotB, 0, knob));
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return ! rig.sim.getSlotPatch (slotB).knobs[(size_t) knob].assigned; }));
    rig.sim.clearTrace();

    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, freeKnob);
    const auto target = otherValue();
    p->setValueNotifyingHost ((float) target / 127.0f);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);

    // Once assigned, the same host value is written.
    ASSERT_TRUE (rig.core().assignKnob (slotB, 0, k.location, k.module, k.parameter, freeKnob));
    p->setValueNotifyingHost ((float) target / 127.0f);
    waitForHostValues();
    EXPECT_EQ (modelValue(), target);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return countDirectParameterFrames (rig.sim) == 1; }));
}

TEST_F (KnobLink, AKnobTurnedOnTheInstrumentMovesTheHostKnobInAGesture)
{
    ASSERT_TRUE (rig.connect());
    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    HostSide host;
    p->addListener (&host);
    rig.sim.clearTrace();

    const auto& k = patch.knobs[(size_t) knob];
    const auto value = otherValue();
    rig.sim.turnKnob (slotB, k.location, k.module, k.parameter, value);

    ASSERT_TRUE (editortest::waitUntil ([&host]
                                        { return host.get().contains ("end"); }));
    juce::StringArray expected;
    expected.addArray ({ "begin", "value " + juce::String (value), "end" });
    EXPECT_EQ (host.get(), expected);
    EXPECT_EQ (QORHostParameters::knobValueOf (p->getValue()), value);
    EXPECT_EQ (modelValue(), value);

    // Nothing went back to the instrument.
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);
    p->removeListener (&host);

    // The host setting the value it was just given writes nothing either.
    p->setValueNotifyingHost ((float) value / 127.0f);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);
}

TEST_F (KnobLink, AChangeInsideAnotherGestureIsStillWritten)
{
    // A control of the host's or the plug-in's own that drags the parameter
    // wraps its changes in a gesture: those are the user's, and go out.
    ASSERT_TRUE (rig.connect());
    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    rig.sim.clearTrace();
    const auto value = otherValue();

    p->beginChangeGesture();
    p->setValueNotifyingHost ((float) value / 127.0f);
    p->endChangeGesture();

    waitForHostValues();
    EXPECT_EQ (modelValue(), value);
    ASSERT_TRUE (editortest::waitUntil ([this, value]
                                        { return instrumentValue() == value; }));
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 1);
}

TEST_F (KnobLink, AHostValueIsHandedOverWhileTheModelIsLocked)
{
    // The host may set values on its audio thread: the call must not wait for
    // the editor's lock, which saves and uploads hold for long.
    ASSERT_TRUE (rig.connect());
    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    rig.sim.clearTrace();
    const auto value = otherValue();
    std::atomic<bool> returned { false };

    rig.core().lock.enter();
    std::thread host ([&]
                      {
                          p->setValueNotifyingHost ((float) value / 127.0f);
                          returned = true; });
    const auto handedOver = editortest::waitUntil ([&returned]
                                                   { return returned.load(); });
    const auto framesMeanwhile = countDirectParameterFrames (rig.sim);
    rig.core().lock.exit();
    host.join();

    EXPECT_TRUE (handedOver);
    EXPECT_EQ (framesMeanwhile, 0);
    ASSERT_TRUE (editortest::waitUntil ([this, value]
                                        { return instrumentValue() == value; }));
    EXPECT_EQ (modelValue(), value);
}

TEST_F (KnobLink, AHostValueIsKeptToTheParametersOwnRange)
{
    ASSERT_TRUE (rig.connect());

    // A parameter of slot B whose range is smaller than the host's, on a free knob.
    int module = -1, number = -1, maximum = 0;

    {
        const juce::ScopedLock sl (rig.core().lock);

        for (auto* m : rig.core().synth->getSlot (slotB)->patch->polySection.modules)
            for (auto* p : m->parameters)
                if (module < 0 && p->maximum < 100 && p->maximum > p->minimum && p->value != p->maximum)
                    module = m->index, number = p->number, maximum = p->maximum;
    }

    ASSERT_GE (module, 0);
    int freeKnob = -1;

    for (int k = 17; k >= 0 && freeKnob < 0; --k)
        if (! patch.knobs[(size_t) k].assigned)
            freeKnob = k;

    ASSERT_TRUE (rig.core().assignKnob (slotB, 0, 1, module, number, freeKnob));
    rig.sim.clearTrace();

    rig.processor->getKnobParameter (slotB, freeKnob)->setValueNotifyingHost (1.0f);
    waitForHostValues();

    {
        const juce::ScopedLock sl (rig.core().lock);
        EXPECT_EQ (rig.core().synth->getSlot (slotB)->patch->findParameter (1, module, number)->value, maximum);
    }

    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return countDirectParameterFrames (rig.sim) == 1; }));
    ASSERT_TRUE (editortest::waitUntil ([&]
                                        { return rig.sim.getSlotPatch (slotB).poly.findModule (module)->values[(size_t) number] == maximum; }));
}

TEST_F (KnobLink, AnEditInTheEditorMovesTheHostKnob)
{
    ASSERT_TRUE (rig.connect());
    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    const auto& k = patch.knobs[(size_t) knob];
    const auto value = otherValue();

    ASSERT_TRUE (rig.core().setParameterValue (slotB, 0, k.location, k.module, k.parameter, value));
    EXPECT_EQ (QORHostParameters::knobValueOf (p->getValue()), value);

    // Only the editor's own write reached the instrument.
    ASSERT_TRUE (editortest::waitUntil ([this, value]
                                        { return instrumentValue() == value; }));
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 1);
}

TEST_F (KnobLink, NothingIsWrittenBeforeTheLinkIsReady)
{
    // The first page of patch-memory names goes unanswered: the link is up and
    // slot B read, with its knob, but the link is not ready until the page is
    // asked for again two seconds later.
    rig.sim.addFault ({ qorsim::Fault::Kind::drop, 0x14, 0, 1 });
    auto& midi = *rig.core().midi;
    ASSERT_TRUE (midi.openDevice (true, 0) && midi.openDevice (false, 0));
    rig.core().resetConnection();

    const auto& k = patch.knobs[(size_t) knob];
    ASSERT_TRUE (editortest::waitUntil ([this, &k]
                                        {
                                            const juce::ScopedLock sl (rig.core().lock);
                                            auto* s = rig.core().synth->getSlot (slotB);
                                            return rig.core().connected.load() && ! rig.core().isSlotBeingRead (slotB)
                                                   && s->patch->findParameter (k.location, k.module, k.parameter) != nullptr
                                                   && s->patch->knobMap[(size_t) knob].parameterNumber == k.parameter; }));
    ASSERT_FALSE (rig.core().ready.load());
    const auto before = modelValue();
    rig.sim.clearTrace();

    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    p->setValueNotifyingHost ((float) otherValue() / 127.0f);
    waitForHostValues();
    ASSERT_FALSE (rig.core().ready.load()) << "the link became ready before the value was handled";

    EXPECT_EQ (modelValue(), before);
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);
    ASSERT_TRUE (rig.waitReady());
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);
}

TEST_F (KnobLink, AHostValueDuringASlotReadMovesTheHostBackToWhatTheInstrumentHolds)
{
    ASSERT_TRUE (rig.connect());

    // A patch in memory with another value on the knob's parameter, loaded on
    // the instrument's panel: slot B is read again, and one of its dumps comes
    // late, so the host's value surely comes during the read.
    const auto& k = patch.knobs[(size_t) knob];
    const auto instrumentHas = otherValue();
    const auto hostSets = instrumentHas == 0 ? 1 : 0;
    auto inMemory = patch;

    for (auto& m : inMemory.area (k.location)->modules)
        if (m.index == k.module)
            m.values[(size_t) k.parameter] = instrumentHas;

    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    setDuringASlowRead (inMemory, *p, hostSets);
    ASSERT_FALSE (HasFatalFailure());
    HostSide host;
    p->addListener (&host);

    // Once read, the host shows what the instrument holds; nothing was written.
    ASSERT_TRUE (apptest::pumpUntil ([this, p, instrumentHas]
                                     { return ! rig.core().isSlotBeingRead (slotB)
                                              && QORHostParameters::knobValueOf (p->getValue()) == instrumentHas; }));
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (modelValue(), instrumentHas);
    EXPECT_EQ (instrumentValue(), instrumentHas);
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);

    // Moved back without a gesture: nobody touched the knob, and a host
    // recording automation in touch or latch mode records only gestures.
    p->removeListener (&host);
    EXPECT_EQ (host.get().joinIntoString (", "), "value " + juce::String (instrumentHas));
}

TEST_F (KnobLink, AHostValueHeldForAReadTheLinkLosesIsToldAsNotSent)
{
    ASSERT_TRUE (rig.connect());

    const auto hostSets = otherValue();

    // The read comes late, and the instrument then stops answering.
    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, knob);
    setDuringASlowRead (patch, *p, hostSets);
    ASSERT_FALSE (HasFatalFailure());
    rig.sim.setResponding (false);

    // Nothing tells what the instrument holds now: the host keeps its value,
    // nothing was written, and the musician is told.
    ASSERT_TRUE (apptest::pumpUntil ([this]
                                     { return rig.logLines.count ("Host values that came while their slot was being read were not sent") == 1; },
                                     30000));
    EXPECT_EQ (rig.logLines.count ("knob " + juce::String (knob + 1) + " of slot B"), 1);
    EXPECT_EQ (QORHostParameters::knobValueOf (p->getValue()), hostSets);
    EXPECT_EQ (countDirectParameterFrames (rig.sim), 0);
}

TEST_F (KnobLink, AKnobOutsideThePanelIsIgnored)
{
    for (auto [slot, knobIndex] : { std::pair { -1, 0 }, { 4, 0 }, { 0, 18 }, { 0, -1 }, { 2, 22 } })
        rig.processor->knobValueChanged (slot, knobIndex, 5);

    for (auto* p : rig.processor->getParameters())
        EXPECT_EQ (p->getValue(), 0.0f);
}
} // namespace

namespace
{
TEST_F (KnobLink, AHostValueOnAMorphKnobChangesWhatThePatchWrites)
{
    ASSERT_TRUE (rig.connect());

    const auto freeKnob = this->freeKnob();
    ASSERT_GE (freeKnob, 0);

    // The second morph knob on a free panel knob.
    constexpr int morphModule = 1, morphKnob = 1;
    ASSERT_TRUE (rig.core().assignKnob (slotB, 0, QORSectionLocation::morph, morphModule, morphKnob, freeKnob));
    ASSERT_TRUE (editortest::waitUntil ([this, freeKnob]
                                        { return rig.sim.getSlotPatch (slotB).knobs[(size_t) freeKnob].assigned; }));

    // The morph values line of what the patch writes to a file.
    const auto writtenMorphValues = [this]
    {
        const juce::ScopedLock sl (rig.core().lock);
        const auto text = writePatchText (*rig.core().synth->getSlot (slotB)->patch);
        return juce::StringArray::fromLines (text.fromFirstOccurrenceOf ("[MorphMapDump]\n", false, false))[0];
    };

    const auto before = splitPatchLine (writtenMorphValues());
    ASSERT_EQ (before.size(), 4) << writtenMorphValues();
    const auto target = before[morphKnob] == 77 ? 40 : 77;

    juce::AudioProcessorParameter* p = rig.processor->getKnobParameter (slotB, freeKnob);
    p->setValueNotifyingHost ((float) target / 127.0f);
    waitForHostValues();

    auto expected = before;
    expected.set (morphKnob, target);
    EXPECT_EQ (splitPatchLine (writtenMorphValues()), expected) << writtenMorphValues();
    ASSERT_TRUE (editortest::waitUntil ([this, target]
                                        { return rig.sim.getSlotPatch (slotB).morphValues[(size_t) morphKnob] == target; }));
}
} // namespace
