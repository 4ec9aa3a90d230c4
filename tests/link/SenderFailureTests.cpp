#include "SenderPassFixture.h"

#include "link/QORRequestMessages.h"

using namespace senderpass;

/*  What the sender does when something is lost: every message it gives up or
    drops is named in its log, a refused write is not taken for a sent one, and
    a page of names that points nowhere new ends the paging.
*/
namespace
{
juce::String joined (const juce::StringArray& lines)
{
    return lines.joinIntoString ("\n");
}
} // namespace

TEST_F (SenderPassTest, EditsDroppedAtAHandshakeAreLogged)
{
    sender.enqueue (moveModule (1, 4));
    runUntil (2010);

    const auto log = joined (logLines);
    EXPECT_TRUE (log.contains ("dropped at a handshake")) << log;
    EXPECT_TRUE (log.contains ("a module move for slot B")) << log;

    // The next handshake drops only the previous handshake, which is not worth a line.
    logLines.clear();
    runUntil (4020);
    EXPECT_FALSE (joined (logLines).contains ("dropped")) << joined (logLines);
}

TEST_F (SenderPassTest, EditsDroppedWhenTheLinkIsLostAreLogged)
{
    connect (2);
    sender.enqueue (moveModule (0, 3));
    runUntil (now + 3 * 2100);

    ASSERT_EQ (events.states, (std::vector<bool> { true, false }));
    const auto log = joined (logLines);
    EXPECT_TRUE (log.contains ("dropped when the link was lost")) << log;
    EXPECT_TRUE (log.contains ("a module move for slot A")) << log;
    EXPECT_TRUE (log.contains ("gave up the settings request for slot A (no reply within 2000 ms)")) << log;
}

TEST_F (SenderPassTest, AWriteTheTransportRefusesIsNotSentAndCountsTowardsLinkLoss)
{
    connect (2);
    midi.closeDevice (false, 0);

    // Three writes refused in a row, each at its pacing: no reply time-out is waited for.
    runUntil (now + 200);

    EXPECT_EQ (events.states, (std::vector<bool> { true, false }));
    const auto log = joined (logLines);
    EXPECT_TRUE (log.contains ("the transport refused to write the settings request for slot A")) << log;
    EXPECT_TRUE (log.contains ("the transport refused to write the patch request for slot A")) << log;
    EXPECT_FALSE (log.contains ("no reply within")) << log;
    EXPECT_TRUE (wire.take().empty());
}

TEST_F (SenderPassTest, AReadThatLosesADumpIsReportedIncomplete)
{
    connect (2);

    // Answer the read of slot A up to the cable dump (poly), which never comes.
    answerUntilReady ([] (const std::vector<juce::uint8>& f)
                      { return ! (f[5] == 0x53 && f[6] == 1); },
                      [] (QORPatchAckMessage&) {});

    // The slot is read again while the dump stays lost, twice, and then left
    // as it came.
    EXPECT_EQ (events.ready, 1);
    ASSERT_EQ (events.incomplete.size(), 3u) << joined (logLines);

    for (auto& [slot, what] : events.incomplete)
    {
        EXPECT_EQ (slot, 0);
        EXPECT_TRUE (what.contains ("cable dump (poly): no reply within 2000 ms")) << what;
    }

    EXPECT_TRUE (events.incomplete[0].second.endsWith ("it is read again"));
    EXPECT_TRUE (events.incomplete[2].second.endsWith ("not read again after 2 tries"));
}

TEST_F (SenderPassTest, ARefusedReplyGivesItsRequestUpAtOnce)
{
    connect (2);
    runUntil (now + 30);
    ASSERT_EQ (wire.take().size(), 1u); // the settings request
    const auto queued = sender.getNumQueued();

    // A refused reply of another kind, or for another request, changes nothing.
    sender.handleRefusedReply (QORMessageType::moduleDump, 0, "section 74 runs past the end of the frame");
    EXPECT_EQ (sender.getNumQueued(), queued);

    // The settings are asked for again once, as a page of names is: without
    // them the model would hold none until the next connect.
    sender.handleRefusedReply (QORMessageType::synthSetting, 0, "frame too short");
    EXPECT_EQ (sender.getNumQueued(), queued);
    runUntil (now + 30);
    ASSERT_EQ (wire.take().size(), 1u);
    EXPECT_TRUE (events.unreadSettings.isEmpty());

    sender.handleRefusedReply (QORMessageType::synthSetting, 0, "frame too short");
    EXPECT_EQ (sender.getNumQueued(), queued - 1);
    EXPECT_TRUE (joined (logLines).contains ("its reply was refused: frame too short")) << joined (logLines);
    EXPECT_TRUE (events.unreadSettings.contains ("frame too short")) << events.unreadSettings;
}

TEST_F (SenderPassTest, APageThatPointsBackEndsTheList)
{
    connect (2);
    auto answered = 0;

    while (now < 2010 + 3000 && events.ready == 0)
    {
        now += 10;
        sender.processPass();

        for (auto& f : wire.take())
        {
            const auto sub = f.size() > 5 ? f[5] : -1;
            QORPatchAckMessage ack;
            QORParseIsFinishAckMessage done;
            QORSynthSettingMessage settings;

            if (sub == 0x14)
            {
                // Every page says more follow from bank 0 position 3, also the page asked for there.
                QORPatchListMessage page;
                page.moreCode = QORPatchListMessage::moreFollow;
                page.nextBank = 0;
                page.nextPosition = 3;
                sender.handleReply (&page);
                ++answered;
            }
            else if (sub == 0x35)
                sender.handleReply (&ack);
            else if (sub == 0x70 || sub == 0x34)
                sender.handleReply (&done);
            else if (sub == 0x02)
                sender.handleReply (&settings);
            else
                sender.handleReply (std::unique_ptr<QORReceiveMessage> (makeReplyFor (f)).get());
        }
    }

    EXPECT_EQ (events.ready, 1);
    EXPECT_EQ (answered, 2) << "the page at 0/0, then the one at 0/3, which points back at itself";
    EXPECT_TRUE (joined (logLines).contains ("the list ends there")) << joined (logLines);
}

namespace
{
using namespace senderpass;

TEST_F (SenderPassTest, DumpsOfAnotherPatchIdMakeTheSlotBeReadAgain)
{
    connect (2);

    // A stray acknowledgement answers slot A's patch request with id 99; the
    // dumps then come with the instrument's own id 0.
    auto acks = 0;
    answerUntilReady ([] (const std::vector<juce::uint8>&)
                      { return true; },
                      [&acks] (QORPatchAckMessage& ack)
                      { ack.setPatchId (acks++ == 0 ? 99 : 0); });

    EXPECT_EQ (events.ready, 1);
    EXPECT_EQ (acks, 2) << joined (logLines); // the slot was read a second time
    ASSERT_EQ (events.incomplete.size(), 1u) << joined (logLines);
    EXPECT_TRUE (events.incomplete[0].second.contains ("header: it came for patch id 0, not 99")) << events.incomplete[0].second;
    EXPECT_TRUE (events.incomplete[0].second.endsWith ("it is read again"));
    EXPECT_EQ (sender.getPatchId (0), 0);
}

TEST_F (SenderPassTest, AStreamOfStrayRepliesDoesNotHoldTheQueueBack)
{
    ASSERT_NO_FATAL_FAILURE (connectAndAnswerTheSettings());
    const auto answered = now;

    // Replies nothing awaits, one every pass: each would space the next write.
    QORMorphMapDumpMessage stray;
    stray.setSlot (3);
    std::vector<std::vector<juce::uint8>> written;

    while (written.empty() && now < answered + 1000)
    {
        reply (stray);
        now += 10;
        sender.processPass();
        written = wire.take();
    }

    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (subCommandOf (written[0]), 0x35); // slot A's patch request
    EXPECT_LE (now - answered, 20 + 80 + 10);
}

TEST_F (SenderPassTest, AReplyThatComesAfterItsRequestWasGivenUpStillSpacesTheNextWrite)
{
    connect (2);
    runUntil (now + 30);
    ASSERT_EQ (wire.take().size(), 1u); // the settings request, never answered in time

    // Given up at its time-out and queued again; its answer comes late, just
    // before the request is written again. The instrument has just sent it,
    // and the next write must leave it the pacing all the same.
    const auto sent = now;
    const auto linesBefore = logLines.size();

    while (logLines.size() == linesBefore && now < sent + 3000)
    {
        now += 10;
        sender.processPass();
    }

    ASSERT_TRUE (wire.take().empty());
    QORSynthSettingMessage late;
    reply (late);
    const auto arrived = now;
    const auto written = passUntilWritten (arrived + 1000);

    ASSERT_EQ (written.size(), 1u) << joined (logLines);
    EXPECT_GT (now - arrived, 20);
}

TEST_F (SenderPassTest, NothingQueuedIsWrittenWhileAFrameIsBeingHandedOn)
{
    ASSERT_NO_FATAL_FAILURE (connectAndAnswerTheSettings());
    const auto answered = now;

    // A frame begins to arrive before the next request's pacing has run out,
    // and is handed on only 100 ms later: it was a reply, and the next write
    // leaves its pacing after it.
    now += 5;
    sender.receiveBegins();
    runUntil (answered + 100);
    EXPECT_TRUE (wire.take().empty());

    QORMorphMapDumpMessage late;
    reply (late);
    sender.receiveEnds();
    const auto handedOn = now;
    const auto written = passUntilWritten (handedOn + 1000);

    ASSERT_EQ (written.size(), 1u) << joined (logLines);
    EXPECT_GT (now - handedOn, 20);
}

// The settings request is written, then the receiving side hands a frame on
// from `begins` to `ends` (ms after the write; a listener waiting for a window
// that draws under the editor's lock). Its reply, right behind that frame,
// comes at `replyAt`, or never (-1).
struct HeldUpCase
{
    const char* name;
    int begins, ends, replyAt;
    bool timedOut;
};

struct AReplyHeldUpBehindAFrameBeingHandedOn : SenderPassTest, ::testing::WithParamInterface<HeldUpCase>
{
};

TEST_P (AReplyHeldUpBehindAFrameBeingHandedOn, IsNotLate)
{
    const auto& c = GetParam();
    connect (2);
    runUntil (now + 30);
    ASSERT_EQ (wire.take().size(), 1u);
    const auto sent = now;

    for (const auto end = sent + 3000; now < end;)
    {
        ++now;

        if (now == sent + c.begins)
            sender.receiveBegins();

        if (now == sent + c.ends)
            sender.receiveEnds();

        if (now == sent + c.replyAt)
        {
            QORSynthSettingMessage settings;
            reply (settings);
        }

        if (now % 10 == 0)
            sender.processPass();
    }

    const auto log = joined (logLines);
    EXPECT_EQ (log.contains ("no reply within"), c.timedOut) << log;
}

INSTANTIATE_TEST_SUITE_P (
    SenderPassTest, AReplyHeldUpBehindAFrameBeingHandedOn,
    ::testing::Values (HeldUpCase { "ReplyBehindAFrameHeldUpPastTheTimeOut", 100, 2600, 2600, false },
                       HeldUpCase { "ReplyHandedOnAtTheNextPass", 100, 2600, 2609, false },
                       HeldUpCase { "NoReplyBehindAFrameHeldUp", 100, 2600, -1, true },
                       HeldUpCase { "AFrameHandedOnAtOnceAtTheTimeOut", 2000, 2000, -1, true },
                       HeldUpCase { "AFrameHeldUpOnlyBeforeTheTimeOut", 100, 1500, -1, true }),
    [] (const auto& param)
    { return std::string (param.param.name); });
} // namespace

namespace
{
using namespace senderpass;

QORSetParameterValueMessage* valueMessage (int slot, int module, int parameter, int value, QORSendMessage::Ptr& owner)
{
    auto* m = new QORSetParameterValueMessage();
    owner = m;
    m->setSlot (slot);
    m->setLocation (1);
    m->setModule (module);
    m->setParameter (parameter);
    m->setValue (value);
    return m;
}

TEST_F (SenderPassTest, ADragQueuedBehindOtherWorkLeavesOncePerParameterWithItsLastValue)
{
    sender.enqueue (moveModule (0, 3)); // the work the drag waits behind

    QORSendMessage::Ptr first, other, owner;
    auto* waiting = valueMessage (0, 3, 0, 0, first);
    sender.enqueueValue (first);
    valueMessage (0, 3, 1, 5, other);
    sender.enqueueValue (other);

    for (int v = 1; v <= 127; ++v)
    {
        valueMessage (0, 3, 0, v, owner);
        sender.enqueueValue (owner);
    }

    EXPECT_EQ (sender.getNumQueued(), 3);
    EXPECT_EQ (waiting->getValue(), 127);
    EXPECT_EQ (waiting->getBytes()[9], 127);

    // Another slot's value, or one behind a structural edit, is a value of its own.
    valueMessage (1, 3, 0, 9, owner);
    sender.enqueueValue (owner);
    sender.enqueue (moveModule (0, 3));
    valueMessage (0, 3, 0, 64, owner);
    sender.enqueueValue (owner);
    EXPECT_EQ (sender.getNumQueued(), 6);
    EXPECT_EQ (waiting->getValue(), 127);
}
} // namespace
