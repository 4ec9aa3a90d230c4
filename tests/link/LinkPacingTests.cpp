#include "LinkRecorder.h"
#include "TransportTestHelpers.h"

#include "simulator/SimulatedInstrument.h"
#include "link/QORRequestMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

/*  The pacing of the link under every timing: frames written at once and the
    queue's frames are one stream, and the answers to frames written at once
    space the queue's next frame like any answer. The simulated instrument
    checks every frame it gets against its pacing.
*/
using linktest::waitUntil;

namespace
{
QORSendMessage::Ptr deleteInMemory (int bank, int position)
{
    auto* m = new QORSendDeletePatchFromMemoryMessage();
    QORSendMessage::Ptr owner (m);
    m->setBank (bank);
    m->setPosition (position);
    return owner;
}

/** Counts the instrument's answers to deletes in memory; at the answer
    numbered queueAt, queues a settings request as it arrives.
*/
struct DeleteAnswers final : QORProtocol::Listener
{
    void messageReceived (QORReceiveMessage* m) override
    {
        if (m->getType() == QORMessageType::patchDeleteResponse && ++count == queueAt.load() && sender != nullptr)
            sender->enqueue (new QORSynthSettingsRequestMessage());
    }

    void spontaneousMessageReceived (QORReceiveMessage*) override {}
    void connectionStateChanged (bool) override {}
    void protocolReady() override {}

    std::atomic<int> count { 0 };
    std::atomic<int> queueAt { 0 };
    QORProtocolMessageSender* sender = nullptr; // set before the link starts
};

bool isFrameOf (const qorsim::TraceEvent& e, const QORSendMessage& m)
{
    return e.fromSystem && (int) e.bytes.size() == m.getLength() && std::equal (e.bytes.begin(), e.bytes.end(), m.getBytes());
}

//==============================================================================
class LinkPacing : public ::testing::Test
{
protected:
    LinkPacing()
    {
        // The one-slot model: one slot to read, so the link is soon ready.
        sim.setIdentity ({ 2 });
        midi.openDevice (true, 0);
        midi.openDevice (false, 0);
        protocol = std::make_unique<QORProtocol> (midi);
        protocol->addListener (&recorder);
        protocol->addListener (&answers);
        answers.sender = &protocol->getSender();
        protocol->getSender().setLog ([] (const juce::String&) {});
    }

    void TearDown() override
    {
        protocol.reset();
        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n").toStdString();
    }

    void connect()
    {
        protocol->start();
        ASSERT_TRUE (waitUntil ([this]
                                { return recorder.readyReports() >= 1; },
                                30000));
    }

    QORProtocolMessageSender& sender() { return protocol->getSender(); }

    bool queueEmpties()
    {
        return waitUntil ([this]
                          { return sender().getNumQueued() == 0 && sim.hasProcessedEverythingReceived(); },
                          10000);
    }

    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    qorsim::SimulatedInstrument sim { device };
    QORMIDI midi { { device } };
    linktest::LinkRecorder recorder;
    DeleteAnswers answers;
    std::unique_ptr<QORProtocol> protocol;
};
} // namespace

//==============================================================================
TEST_F (LinkPacing, AFrameWrittenAtOnceNeverComesBetweenTheDecisionToWriteAQueuedFrameAndItsWrite)
{
    // The sender thread stands still after deciding to write the settings
    // request, as a thread the system does not run for a while. Meanwhile
    // another thread deletes a patch in memory at once; were that written,
    // and answered, the held frame would leave right after the answer.
    std::atomic<bool> armed { false };
    std::thread atOnce;
    std::atomic<bool> written { false };

    sender().setHoldBeforeWrite ([&] (const QORSendMessage& m)
                                 {
                                     if (m.getType() != QORMessageType::synthSettingsRequest || ! armed.exchange (false))
                                         return;

                                     atOnce = std::thread ([&]
                                                           { written = sender().writeAtOnce (deleteInMemory (3, 7)); });

                                     // The answer comes in about a millisecond when the delete is let through.
                                     waitUntil ([&]
                                                { return answers.count.load() > 0; },
                                                500); });
    connect();

    armed = true;
    sender().enqueue (new QORSynthSettingsRequestMessage());

    ASSERT_TRUE (waitUntil ([&]
                            { return ! armed.load(); }));
    ASSERT_TRUE (waitUntil ([&]
                            { return answers.count.load() == 1; }));
    atOnce.join();
    EXPECT_TRUE (written.load());
    EXPECT_TRUE (queueEmpties());

    // Both reached the instrument, and it found each in its pacing (checked in the tear-down).
    const QORSynthSettingsRequestMessage settingsRequest;
    auto settingsRequests = 0, deletes = 0;

    for (auto& e : sim.getTrace())
    {
        settingsRequests += isFrameOf (e, settingsRequest) ? 1 : 0;
        deletes += e.fromSystem && e.bytes.size() > 6 && e.bytes[4] == 0x41 && e.bytes[5] == 0x0C ? 1 : 0;
    }

    EXPECT_EQ (settingsRequests, 2); // the connect's and the held one
    EXPECT_EQ (deletes, 1);
}

TEST_F (LinkPacing, TheAnswerToAFrameWrittenAtOnceSpacesTheNextQueuedFrameHoweverLongAfterTheLast)
{
    // Two deletes in memory, the second well past the allowance for replies
    // that answer nothing in the queue; a request queued as the second
    // answer arrives must leave its pacing after that answer. Closer together
    // they are within the allowance.
    connect();

    for (const auto apartMs : { 10, 40, 90, 150 })
    {
        SCOPED_TRACE ("deletes " + std::to_string (apartMs) + " ms apart");
        const auto answersBefore = answers.count.load();
        answers.queueAt = answersBefore + 2;

        // Not within the pacing of the frame before.
        juce::Thread::sleep (50);
        ASSERT_TRUE (sender().writeAtOnce (deleteInMemory (2, 10)));
        ASSERT_TRUE (waitUntil ([&]
                                { return answers.count.load() == answersBefore + 1; }));
        juce::Thread::sleep (apartMs);
        ASSERT_TRUE (sender().writeAtOnce (deleteInMemory (2, 11)));
        ASSERT_TRUE (waitUntil ([&]
                                { return answers.count.load() == answersBefore + 2; }));
        EXPECT_TRUE (queueEmpties());

        EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n").toStdString();
    }
}
