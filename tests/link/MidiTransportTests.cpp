/*
 * Tests the MIDI transport QORMIDI against simulated devices, and once against whatever the
 * machine itself offers. The fixture joins the transport to a virtual pair: SysEx pushed in with
 * sendToSystem comes out at the RecordingListener, and frames written with sendSysEx come out at
 * the RecordingEndpoint. Incoming messages arrive on another thread, so tests wait for a condition
 * before they look at the results. No port is open at the start; a test that moves data opens them
 * first.
 */
#include "TransportTestHelpers.h"

#include "link/QORMIDI.h"
#include "link/QORVirtualMidiDevice.h"

#include <gtest/gtest.h>

#include <mutex>

using linktest::RecordingListener;
using linktest::waitUntil;

namespace
{
// What the far end of a virtual pair received from the system.
struct RecordingEndpoint final : QORVirtualMidiDevice::Endpoint
{
    void messageFromSystem (const juce::MidiMessage& m) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        frames.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    // Hands out a copy taken under the lock, so a test can index and compare frames while more may
    // still arrive.
    std::vector<std::vector<juce::uint8>> get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return frames;
    }

    std::mutex mutex;
    std::vector<std::vector<juce::uint8>> frames;
};

struct ProblemListener final : QORMIDI::DeviceListener
{
    void midiDeviceProblem (QORMIDI&, const juce::String& description) override { problems.add (description); }
    juce::StringArray problems;
};

// juce::MidiMessage copies the bytes it is given, so the local vector may go out of scope on
// return.
juce::MidiMessage sysex (std::initializer_list<int> bytes)
{
    const auto raw = linktest::bytesOf (bytes);
    return juce::MidiMessage (raw.data(), (int) raw.size(), 0.0);
}

class MidiTransportTest : public ::testing::Test
{
protected:
    MidiTransportTest()
    {
        device->setEndpoint (&far);
        midi = std::make_unique<QORMIDI> (std::vector<std::shared_ptr<QORMidiDeviceSource>> { device });
        midi->addListener (&received);
        midi->addDeviceListener (&problems);
    }

    // The transport goes first, while its listeners and the device still exist. The endpoint is
    // cleared next: far is declared after device and so is destroyed before it, which would leave
    // the device pointing at a dead object.
    ~MidiTransportTest() override
    {
        midi.reset();
        device->setEndpoint (nullptr);
    }

    // A failed ASSERT leaves this helper but not the calling test, which runs on.
    void openBoth()
    {
        ASSERT_TRUE (midi->openDevice (true, 0));
        ASSERT_TRUE (midi->openDevice (false, 0));
    }

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    RecordingEndpoint far;
    RecordingListener received;
    ProblemListener problems;
    std::unique_ptr<QORMIDI> midi;
};
} // namespace

//==============================================================================
TEST_F (MidiTransportTest, ListsTheVirtualPairAndOpensNothing)
{
    ASSERT_EQ (midi->getInputDevices().size(), 1);
    ASSERT_EQ (midi->getOutputDevices().size(), 1);
    EXPECT_EQ (midi->getInputDevices()[0]->info.name, "Simulated instrument");
    EXPECT_EQ (midi->getOutputDevices()[0]->info.identifier, device->getOutputIdentifier());
    EXPECT_EQ (midi->getOpenInputIndex(), -1);
    EXPECT_EQ (midi->getOpenOutputIndex(), -1);
    EXPECT_FALSE (device->isInputStarted());
}

// The default constructor lists the system's own devices. The first call asks for one index past
// the end: 0 on a machine with no inputs, 3 on one with three, so the test holds with or without
// hardware.
TEST (MidiSystemDevices, ListingTheSystemsDevicesWorksWithoutAnyMidiHardware)
{
    QORMIDI midi;
    // Whatever the machine offers, an index outside the list opens nothing.
    EXPECT_FALSE (midi.openDevice (true, midi.getInputDevices().size()));
    EXPECT_FALSE (midi.openDevice (false, -1));
    EXPECT_EQ (midi.getOpenInputIndex(), -1);
    EXPECT_EQ (midi.getOpenOutputIndex(), -1);
}

// The note, controller and clock messages go in ahead of the SysEx frame. Once that frame is out
// and nothing is pending they have been handled too, so a count of 1 means they were dropped and
// not merely late.
TEST_F (MidiTransportTest, DeliversOnlySysExWholeOnTheDevicesOwnThread)
{
    openBoth();
    device->sendToSystem (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    device->sendToSystem (juce::MidiMessage::controllerEvent (1, 7, 100));
    device->sendToSystem (juce::MidiMessage::midiClock());
    device->sendToSystem (sysex ({ 0xF0, 0x33, 0x58, 0x06, 0x05, 0x7F, 0x45, 0xF7 }));

    ASSERT_TRUE (waitUntil ([&]
                            { return received.get().size() == 1 && device->getNumPendingMessages() == 0; }));
    const auto frames = received.get();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0], linktest::bytesOf ({ 0xF0, 0x33, 0x58, 0x06, 0x05, 0x7F, 0x45, 0xF7 }));
    EXPECT_NE (received.threads[0], juce::Thread::getCurrentThreadId());
}

// Frames come in as ints and leave as bytes: 0x1F0 is cut to 0xF0 and passes as a start byte.
// highDataByte holds 0x86 where data must stay below 0x80, and noEnd closes with 0x7B instead of
// 0xF7.
TEST_F (MidiTransportTest, WritesFramesNarrowedToBytesAndRefusesBrokenOnes)
{
    openBoth();
    const int good[] = { 0x1F0, 0x33, 0x5C, 0x06, 0x41, 0x35, 0x7B, 0xF7 };
    const int highDataByte[] = { 0xF0, 0x33, 0x5C, 0x86, 0x41, 0x35, 0x7B, 0xF7 };
    const int noEnd[] = { 0xF0, 0x33, 0x5C, 0x06, 0x41, 0x35, 0x7B, 0x7B };
    // Start, end and data are well formed, which leaves the length of 257 as the reason for
    // refusal.
    std::vector<int> tooLong (257, 0x01);
    tooLong.front() = 0xF0;
    tooLong.back() = 0xF7;

    EXPECT_TRUE (midi->sendSysEx (good, 8));
    EXPECT_FALSE (midi->sendSysEx (highDataByte, 8));
    EXPECT_FALSE (midi->sendSysEx (noEnd, 8));
    EXPECT_FALSE (midi->sendSysEx (tooLong.data(), (int) tooLong.size()));
    EXPECT_FALSE (midi->sendSysEx (good, 1));

    const auto frames = far.get();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0], linktest::bytesOf ({ 0xF0, 0x33, 0x5C, 0x06, 0x41, 0x35, 0x7B, 0xF7 }));
}

TEST_F (MidiTransportTest, WritingWithNoOutputOpenDropsTheFrame)
{
    const int frame[] = { 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 };
    EXPECT_FALSE (midi->sendSysEx (frame, 8));
    EXPECT_TRUE (far.get().empty());
}

// The first message repeats the written frame byte for byte and is dropped. The second begins with
// the request's first seven bytes and goes on to 13, so the comparison must cover the whole frame;
// matching a prefix would swallow the reply.
TEST_F (MidiTransportTest, AnEchoOfTheLastFrameWrittenIsIgnored)
{
    openBoth();
    const int request[] = { 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 };
    ASSERT_TRUE (midi->sendSysEx (request, 8));

    device->sendToSystem (sysex ({ 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 }));
    device->sendToSystem (sysex ({ 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0x00, 0x01, 0x02, 0x01, 0x7A, 0xF7 }));

    // Both delivered (none pending), so an echo taken would show beside the reply.
    ASSERT_TRUE (waitUntil ([&]
                            { return ! received.get().empty() && device->getNumPendingMessages() == 0; }));
    ASSERT_EQ (received.get().size(), 1u);
    EXPECT_EQ (received.get()[0].size(), 13u);
}

// The listener is removed from inside its own callback, while the transport is still delivering.
// The fixture's own listener must get both frames all the same, so a removal may not cut a
// delivery short for the others.
TEST_F (MidiTransportTest, AListenerThatRemovesItselfIsNotCalledAgain)
{
    struct SelfRemoving final : QORMIDI::Listener
    {
        explicit SelfRemoving (QORMIDI& m) : midi (m) {}
        void sysExReceived (const juce::uint8*, int) override
        {
            ++calls;
            midi.removeListener (this);
        }
        QORMIDI& midi;
        // Atomic because the delivering thread counts and the test's thread reads.
        std::atomic<int> calls { 0 };
    } selfRemoving (*midi);

    midi->addListener (&selfRemoving);
    openBoth();
    device->sendToSystem (sysex ({ 0xF0, 0x33, 0x58, 0x06, 0x05, 0x7F, 0x45, 0xF7 }));
    device->sendToSystem (sysex ({ 0xF0, 0x33, 0x58, 0x06, 0x05, 0x7F, 0x45, 0xF7 }));

    ASSERT_TRUE (waitUntil ([&]
                            { return received.get().size() == 2; }));
    EXPECT_EQ (selfRemoving.calls.load(), 1);
}

// The two directions fail differently: the input index falls back to -1, while the output index
// stays 0. Whether a write can go out is therefore a question for isOutputOpen, not for the index.
TEST_F (MidiTransportTest, APortThatFailsToOpenLeavesTheDirectionClosedAndSaysSo)
{
    device->setOpenFails (true);

    EXPECT_FALSE (midi->openDevice (true, 0));
    EXPECT_EQ (midi->getOpenInputIndex(), -1);

    // A chosen output that failed stays chosen (the saved state names it) but writes nothing.
    EXPECT_FALSE (midi->openDevice (false, 0));
    EXPECT_EQ (midi->getOpenOutputIndex(), 0);
    EXPECT_FALSE (midi->isOutputOpen());
    const int frame[] = { 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 };
    EXPECT_FALSE (midi->sendSysEx (frame, 8));
    EXPECT_EQ (problems.problems.size(), 2);

    device->setOpenFails (false);
    openBoth();
    EXPECT_TRUE (midi->isOutputOpen());
    EXPECT_TRUE (midi->sendSysEx (frame, 8));
}

// The loss is noticed at refreshDevices, not at the write. Until then sendSysEx returns true
// although nothing reaches the far end, so true does not mean that the frame arrived. The refresh
// then reports one problem per direction.
TEST_F (MidiTransportTest, ADeviceThatDisappearsWhileOpenIsClosedAndReported)
{
    openBoth();
    device->setPresent (false);

    // Until the next refresh the entries stay, but the dead ports carry nothing.
    const int frame[] = { 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 };
    EXPECT_TRUE (midi->sendSysEx (frame, 8));
    EXPECT_TRUE (far.get().empty());

    EXPECT_TRUE (midi->refreshDevices());
    EXPECT_EQ (midi->getInputDevices().size(), 0);
    EXPECT_EQ (midi->getOutputDevices().size(), 0);
    EXPECT_EQ (midi->getOpenInputIndex(), -1);
    EXPECT_EQ (midi->getOpenOutputIndex(), -1);
    EXPECT_FALSE (device->isInputStarted());
    EXPECT_EQ (problems.problems.size(), 2);
    EXPECT_FALSE (midi->sendSysEx (frame, 8));

    device->setPresent (true);
    EXPECT_TRUE (midi->refreshDevices());
    openBoth();
    EXPECT_TRUE (midi->sendSysEx (frame, 8));
    // One frame, not two: what was written to the dead port is lost, not kept for later.
    EXPECT_EQ (far.get().size(), 1u);
}

// The open input is tied to its device, not to its place in the list. Second is opened at index 1,
// moves to 0 when First goes and back to 1 when First returns, and is still started.
TEST (MidiTransportLists, TheOpenEntryKeepsItsPortAndIndexAcrossRefreshes)
{
    auto first = std::make_shared<QORVirtualMidiDevice> ("First");
    auto second = std::make_shared<QORVirtualMidiDevice> ("Second");
    QORMIDI midi ({ first, second });

    ASSERT_TRUE (midi.openDevice (true, 1));
    EXPECT_FALSE (midi.refreshDevices());

    first->setPresent (false);
    EXPECT_TRUE (midi.updateDeviceList (true));
    EXPECT_EQ (midi.getOpenInputIndex(), 0);
    EXPECT_EQ (midi.getInputDevices()[0]->info.name, "Second");
    EXPECT_NE (midi.getInputDevices()[0]->input, nullptr);

    first->setPresent (true);
    EXPECT_TRUE (midi.updateDeviceList (true));
    EXPECT_EQ (midi.getOpenInputIndex(), 1);
    EXPECT_TRUE (second->isInputStarted());

    // Opening another input closes the first, even when the new one fails.
    first->setOpenFails (true);
    EXPECT_FALSE (midi.openDevice (true, 0));
    EXPECT_EQ (midi.getOpenInputIndex(), -1);
    EXPECT_FALSE (second->isInputStarted());
}

// Messages 01 and 03 wait 40 ms and 02 does not wait, so they arrive as 02, 01, 03: the due time
// decides, and equal delays keep the order of sending.
TEST (MidiTransportLists, ADelayedMessageArrivesAfterItsDelayAndInOrder)
{
    auto device = std::make_shared<QORVirtualMidiDevice>();
    RecordingListener received; // outlives the transport that delivers to it
    QORMIDI midi ({ device });
    midi.addListener (&received);
    ASSERT_TRUE (midi.openDevice (true, 0));

    // Taken before the first send, so the measured time includes the whole delay; checking for 39
    // ms leaves 1 ms of slack.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    device->sendToSystem (sysex ({ 0xF0, 0x01, 0xF7 }), 40.0);
    device->sendToSystem (sysex ({ 0xF0, 0x02, 0xF7 }));
    device->sendToSystem (sysex ({ 0xF0, 0x03, 0xF7 }), 40.0);

    ASSERT_TRUE (waitUntil ([&]
                            { return received.get().size() == 3; }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 39.0);
    const auto frames = received.get();
    EXPECT_EQ (frames[0][1], 0x02);
    EXPECT_EQ (frames[1][1], 0x01);
    EXPECT_EQ (frames[2][1], 0x03);
}

//==============================================================================
TEST_F (MidiTransportTest, AnEndlessSysExIsDroppedAtItsBoundAndTheDevicesOpenAgain)
{
    linktest::LogLines log;
    midi->setLog (log.sink());
    openBoth();

    constexpr auto bound = QORMIDI::maxIncomingSysExLength;
    constexpr int piece = 1024;
    auto send = [this] (const std::vector<juce::uint8>& bytes)
    { device->sendToSystem (juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0)); };

    // Four times the bound: the input is opened again once, and what follows belongs to no message.
    EXPECT_FALSE (linktest::streamEndlessSysEx (
        *device, send, []
        { return false; },
        4 * bound, false, piece));

    EXPECT_GT (device->getLargestPartialSysExSize(), bound);
    EXPECT_LE (device->getLargestPartialSysExSize(), bound + piece);
    EXPECT_EQ (device->getPartialSysExSize(), 0) << "what follows the drop belongs to no message";
    EXPECT_TRUE (received.get().empty());
    // The drop shows up as one log line and not as a device problem, and both open indices stay at
    // 0.
    ASSERT_EQ (log.get().size(), 1) << log.joined();
    EXPECT_TRUE (log.get()[0].contains ("passed 16384 bytes without its end")) << log.joined();
    EXPECT_EQ (midi->getOpenInputIndex(), 0);
    EXPECT_EQ (midi->getOpenOutputIndex(), 0);
    EXPECT_TRUE (device->isInputStarted());
    EXPECT_TRUE (problems.problems.isEmpty()) << problems.problems.joinIntoString ("\n");

    // The next frame arrives whole, and frames go out.
    const auto frame = linktest::bytesOf ({ 0xF0, 0x33, 0x58, 0x06, 0x05, 0x7F, 0x45, 0xF7 });
    send (frame);
    ASSERT_TRUE (waitUntil ([&]
                            { return received.get().size() == 1; }));
    EXPECT_EQ (received.get()[0], frame);
    EXPECT_EQ (device->getPartialSysExSize(), 0);

    const int out[] = { 0xF0, 0x33, 0x5C, 0x06, 0x41, 0x35, 0x7B, 0xF7 };
    EXPECT_TRUE (midi->sendSysEx (out, 8));
    EXPECT_EQ (far.get().size(), 1u);

    // A message past the bound that comes whole in one piece is dropped too.
    std::vector<juce::uint8> whole ((size_t) bound + 1, 0x22);
    whole.front() = 0xF0;
    whole.back() = 0xF7;
    send (whole);
    // The good frame follows the oversized one as a marker: when it arrives, the message before it
    // has been dealt with. The count of 2 includes the frame received earlier.
    send (frame);
    ASSERT_TRUE (waitUntil ([&]
                            { return received.get().size() == 2; }));
    EXPECT_EQ (received.get()[1], frame);
    ASSERT_EQ (log.get().size(), 2) << log.joined();
    EXPECT_TRUE (log.get()[1].contains ("dropped a SysEx message of 16385 bytes")) << log.joined();
}
