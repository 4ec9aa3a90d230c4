#include "SenderPassFixture.h"

#include "link/QORRequestMessages.h"
#include "link/QORSendQueueRecord.h"

#include <algorithm>

using namespace senderpass;

//==============================================================================
TEST_F (SenderPassTest, HandshakesEveryTwoSecondsAndDropsWhatWasQueued)
{
    runUntil (2000);
    EXPECT_TRUE (wire.take().empty());

    sender.enqueue (moveModule (0, 1));
    runUntil (2010);
    auto frames = wire.take();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (frames[0], (std::vector<juce::uint8> { 0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x03, 0xF7 }));
    EXPECT_EQ (sender.getNumQueued(), 1); // only the handshake, waiting for its answer

    runUntil (4010);
    EXPECT_TRUE (wire.take().empty());
    runUntil (4020);
    EXPECT_EQ (wire.take().size(), 1u);
    EXPECT_FALSE (sender.isConnected());
    EXPECT_TRUE (events.states.empty());
}

TEST_F (SenderPassTest, TheFirstAnswerQueuesTheConnectSequence)
{
    struct Case
    {
        int model;
        int queued;
    };

    for (auto c : { Case { 0, 1 + 4 * 18 + 1 }, Case { 2, 1 + 18 + 1 } })
    {
        SCOPED_TRACE (c.model);
        QORProtocolMessageSender fresh (midi);
        fresh.setClock ([this]
                        { return now; });
        now = 0;
        fresh.processPass();
        now = 2010;
        fresh.processPass();
        QORIAmMessage iAm;
        iAm.model = c.model;
        fresh.handleReply (&iAm);
        EXPECT_TRUE (fresh.isConnected());
        EXPECT_EQ (fresh.getNumQueued(), c.queued);
    }
}

TEST_F (SenderPassTest, RequestsGoOutOneAtATimeWithTheirPacing)
{
    connect();
    EXPECT_EQ (events.states, std::vector<bool> { true });

    // The answer just came: nothing for 20 ms, then the settings request.
    runUntil (now + 20);
    EXPECT_TRUE (wire.take().empty());
    runUntil (now + 10);
    auto frames = wire.take();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (subCommandOf (frames[0]), 0x02);

    // It awaits its reply: nothing else goes out meanwhile.
    runUntil (now + 500);
    EXPECT_TRUE (wire.take().empty());

    QORSynthSettingMessage settings;
    reply (settings);
    runUntil (now + 20);
    EXPECT_TRUE (wire.take().empty());
    runUntil (now + 10);
    frames = wire.take();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (subCommandOf (frames[0]), 0x35);
    EXPECT_EQ (frames[0][2], 0x5C);
}

TEST_F (SenderPassTest, APatchAcknowledgementSetsTheIdTheSlotsRequestsCarry)
{
    connect();
    QORSynthSettingMessage settings;
    runUntil (now + 30);
    reply (settings);

    QORPatchAckMessage ack;
    ack.setSlot (0);
    ack.setPatchId (5);
    runUntil (now + 30);
    wire.take();
    reply (ack);
    runUntil (now + 30);

    auto frames = wire.take();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (subCommandOf (frames[0]), 0x20);
    EXPECT_EQ (frames[0][4], 5);
    EXPECT_EQ (sender.getPatchId (0), 5);

    // An acknowledgement while a dump request is at the front changes nothing.
    QORHeaderAndNameMessage header;
    reply (header);
    runUntil (now + 30);
    ack.setPatchId (9);
    reply (ack);
    EXPECT_EQ (sender.getPatchId (0), 5);
}

TEST_F (SenderPassTest, AStrayReplyReleasesNothingThatWasNotSentForIt)
{
    connect();
    runUntil (now + 30);
    wire.take(); // the settings request is out and waits

    QORParseIsFinishAckMessage stray;
    reply (stray);
    EXPECT_EQ (sender.getNumQueued(), 1 + 4 * 18 + 1);

    // Its reply releases it; a duplicate of that reply, coming before the next
    // request is written, releases nothing.
    QORSynthSettingMessage settings;
    reply (settings);
    reply (settings);
    EXPECT_EQ (sender.getNumQueued(), 4 * 18 + 1);
    EXPECT_TRUE (logLines.size() >= 2);
}

TEST_F (SenderPassTest, ThreeTimeOutsInARowLoseTheLinkAndTheHandshakeResumes)
{
    connect();
    runUntil (now + 30);
    EXPECT_EQ (wire.take().size(), 1u);

    // Each request waits 2000 ms for its reply, then the next one goes out.
    runUntil (now + 2000);
    EXPECT_TRUE (wire.take().empty());
    runUntil (now + 40);
    EXPECT_EQ (wire.take().size(), 1u);
    EXPECT_EQ (sender.getNumQueued(), 1 + 4 * 18 + 1); // the settings, asked for again

    runUntil (now + 4100);
    EXPECT_EQ (events.states, (std::vector<bool> { true, false }));
    EXPECT_FALSE (sender.isConnected());

    // The queue was emptied; back to the handshake, an identify request within the handshake interval.
    EXPECT_LE (sender.getNumQueued(), 1);
    runUntil (now + 2100);
    auto frames = wire.take();
    ASSERT_FALSE (frames.empty());
    EXPECT_EQ (subCommandOf (frames.back()), 0x03);

    QORIAmMessage iAm;
    reply (iAm);
    EXPECT_EQ (events.states, (std::vector<bool> { true, false, true }));
    EXPECT_EQ (sender.getNumQueued(), 1 + 4 * 18 + 1);
}

TEST_F (SenderPassTest, AnsweredRequestsResetTheTimeOutCount)
{
    connect();
    runUntil (now + 30);   // the settings request goes out
    runUntil (now + 2100); // and times out; it goes out again

    QORSynthSettingMessage settings;
    reply (settings); // answered: the count starts again
    runUntil (now + 30);
    runUntil (now + 2100);
    runUntil (now + 2100);
    EXPECT_EQ (events.states, std::vector<bool> { true });

    runUntil (now + 2100);
    EXPECT_EQ (events.states, (std::vector<bool> { true, false }));
}

TEST_F (SenderPassTest, ReportsDoNotHoldQueuedMessagesBackButDelayTheKeepAlive)
{
    connect (2);
    runUntil (now + 30);
    wire.take();

    // Drain the connect sequence by answering every request as it goes out.
    QORSynthSettingMessage settings;
    reply (settings);
    sender.enqueue (moveModule (0, 1));

    for (int i = 0; i < 40 && sender.getNumQueued() > 0; ++i)
    {
        // A report every 5 ms does not delay the next write.
        for (int t = 0; t < 6; ++t)
        {
            now += 5;
            sender.noteReport();
            sender.processPass();
        }

        auto frames = wire.take();
        ASSERT_LE (frames.size(), 1u);

        if (frames.empty())
            continue;

        const auto sub = subCommandOf (frames[0]);
        QORPatchAckMessage ack;
        QORParseIsFinishAckMessage done;
        QORPatchListMessage page;
        page.moreCode = 4;

        if (sub == 0x35)
            reply (ack);
        else if (sub == 0x70 || sub == 0x34)
            reply (done);
        else if (sub == 0x14)
            reply (page);
        else
            sender.handleReply (std::unique_ptr<QORReceiveMessage> (makeReplyFor (frames[0])).get());
    }

    EXPECT_EQ (sender.getNumQueued(), 0);
    runUntil (now + 30);
    EXPECT_EQ (events.ready, 1);

    // While reports keep coming, no keep-alive; once they stop, one after 2 s.
    for (int t = 0; t < 300; ++t)
    {
        now += 10;
        sender.noteReport();
        sender.processPass();
    }

    EXPECT_TRUE (wire.take().empty());
    runUntil (now + 2030);
    auto frames = wire.take();
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_EQ (subCommandOf (frames[0]), 0x03);
    EXPECT_EQ (events.ready, 1);
}

//==============================================================================
namespace
{
/** Answers every request the sender writes, except the page requests when
    answerPages is false; returns the sub-commands written.
*/
std::vector<int> answerEverything (SenderPassTest& t, juce::int64& now, QORProtocolMessageSender& sender, Wire& wire,
                                   bool answerPages, juce::int64 until)
{
    std::vector<int> written;

    while (now < until)
    {
        now += 10;
        sender.processPass();

        for (auto& f : wire.take())
        {
            const auto sub = f.size() > 5 ? f[5] : -1;
            written.push_back (sub);
            QORPatchAckMessage ack;
            ack.setSlot ((f[2] & 3));
            QORParseIsFinishAckMessage done;
            done.setSlot ((f[2] & 3));
            QORPatchListMessage page;
            page.moreCode = QORPatchListMessage::listComplete;
            QORSynthSettingMessage settings;
            QORIAmMessage iAm;

            if (sub == 0x03)
                sender.handleReply (&iAm);
            else if (sub == 0x35)
                sender.handleReply (&ack);
            else if (sub == 0x70 || sub == 0x34)
                sender.handleReply (&done);
            else if (sub == 0x14)
            {
                if (answerPages)
                    sender.handleReply (&page);
            }
            else if (sub == 0x02)
                sender.handleReply (&settings);
            else
            {
                // The parameter-selection acknowledgement names no slot.
                std::unique_ptr<QORReceiveMessage> reply (makeReplyFor (f));
                reply->setSlot (reply->getType() == QORMessageType::parameterSelectAck ? 0 : (f[2] & 3));
                sender.handleReply (reply.get());
            }
        }
    }

    juce::ignoreUnused (t);
    return written;
}
} // namespace

TEST_F (SenderPassTest, AReplyBeforeItsRequestIsWrittenReleasesNothing)
{
    connect();
    const auto queued = sender.getNumQueued();

    // The settings request is at the front but not yet written.
    QORSynthSettingMessage early;
    reply (early);
    EXPECT_EQ (sender.getNumQueued(), queued);

    runUntil (now + 30);
    EXPECT_EQ (wire.take().size(), 1u) << "the request still goes out";
}

TEST_F (SenderPassTest, ARepliesForAnotherSlotReleasesNothing)
{
    connect();
    runUntil (now + 30);
    QORSynthSettingMessage settings;
    reply (settings);
    runUntil (now + 30);
    wire.take(); // slot A's patch request is out

    const auto queued = sender.getNumQueued();
    QORPatchAckMessage other;
    other.setSlot (2);
    other.setPatchId (9);
    reply (other);
    EXPECT_EQ (sender.getNumQueued(), queued);
    EXPECT_EQ (sender.getPatchId (0), 0);

    QORPatchAckMessage own;
    own.setSlot (0);
    own.setPatchId (5);
    reply (own);
    EXPECT_EQ (sender.getNumQueued(), queued - 1);
    EXPECT_EQ (sender.getPatchId (0), 5);
}

TEST_F (SenderPassTest, ALostPageOfNamesIsAskedAgainAndTheLinkStillGetsReady)
{
    connect (2); // the one-slot model: slot A only
    auto written = answerEverything (*this, now, sender, wire, false, now + 6000);

    EXPECT_EQ (std::count (written.begin(), written.end(), 0x14), 2) << "the page is asked for twice";
    EXPECT_EQ (events.ready, 1);
    EXPECT_EQ (events.states, std::vector<bool> { true }) << "two time-outs do not lose the link";
}

TEST_F (SenderPassTest, ANewPatchInASlotLetsAStartedUploadFinish)
{
    connect (2);
    answerEverything (*this, now, sender, wire, true, now + 3000);
    ASSERT_EQ (events.ready, 1);

    std::vector<QORSendMessage::Ptr> upload;

    for (int i = 0; i < 3; ++i)
    {
        auto* packet = new QORPatchMessage();
        upload.push_back (packet);
        const int bytes[] = { 0xF0, 0x33, 0x70, 0x06, 0x41, 0x00, 0x00, 0x00, 0xF7 };
        packet->setBytes (bytes, (int) std::size (bytes));
        packet->setSlot (0);
    }

    upload.push_back (moveModule (0, 3));
    sender.enqueue (upload);
    runUntil (now + 30);
    ASSERT_EQ (wire.take().size(), 1u); // the first packet is out

    QORNewPatchInSlotMessage report;
    report.setSlot (0);
    report.setPatchId (7);
    reply (report);

    // The two packets left stay; the move for the old patch goes; the slot is read again.
    EXPECT_EQ (sender.getNumQueued(), 1 + 2 + 18);
}

TEST_F (SenderPassTest, FourSlotsAreReadWithoutATimeOut)
{
    connect (0);
    answerEverything (*this, now, sender, wire, true, now + 3000);

    EXPECT_EQ (events.ready, 1);
    EXPECT_FALSE (logLines.joinIntoString ("\n").contains ("no reply")) << logLines.joinIntoString ("\n");
}

TEST_F (SenderPassTest, AValueBeingWrittenStillStandsBeforeFramesOfItsSlot)
{
    connect (2);
    answerUntilReady ([] (const std::vector<juce::uint8>&)
                      { return true; },
                      [] (QORPatchAckMessage&) {});
    ASSERT_EQ (events.ready, 1);
    ASSERT_EQ (sender.getNumQueued(), 0);

    // A value awaits no reply: it leaves the queue as it is taken, before it is
    // written. Until written, a frame of its slot written at once would overtake
    // it, and a test waiting for the queue would look too early.
    QORSendMessage::Ptr value (new QORSetParameterValueMessage());
    value->setSlot (1);
    sender.enqueueValue (value);

    struct Seen
    {
        bool slot1, slot2;
        int queued;
    };
    std::vector<Seen> seen;
    wire.whileWriting = [&]
    { seen.push_back ({ sender.hasPendingFor (1), sender.hasPendingFor (2), sender.getNumQueued() }); };

    runUntil (now + 100);
    wire.whileWriting = nullptr;

    ASSERT_EQ (seen.size(), 1u);
    EXPECT_TRUE (seen[0].slot1);
    EXPECT_FALSE (seen[0].slot2);
    EXPECT_EQ (seen[0].queued, 1);
    EXPECT_FALSE (sender.hasPendingFor (1));
    EXPECT_EQ (sender.getNumQueued(), 0);
}

TEST_F (SenderPassTest, AValueLeavesAtTheNextPassPastTheOtherSlotsWorkButNeverPastItsOwnSlots)
{
    // The one-slot model: slot A is read. Its first request is written and
    // awaits its answer; the rest of the read and the names wait behind it.
    connectAndAnswerTheSettings();
    runUntil (now + 30);
    auto frames = wire.take();
    ASSERT_EQ (frames.size(), 1u);
    ASSERT_EQ (subCommandOf (frames[0]), 0x35);

    auto valueFor = [] (int slot, int parameter, int value)
    {
        auto* m = new QORSetParameterValueMessage();
        QORSendMessage::Ptr owner (m);
        m->setSlot (slot);
        m->setParameter (parameter);
        m->setValue (value);
        return owner;
    };

    // Slot A's waits for its read; slot B's two leave at the next pass, in their order.
    sender.enqueueValue (valueFor (0, 0, 5));
    sender.enqueueValue (valueFor (1, 0, 6));
    sender.enqueueValue (valueFor (1, 1, 7));

    auto isValue = [] (const std::vector<juce::uint8>& f, int slot)
    { return subCommandOf (f) == 0x40 && (f[2] & 3) == slot; };

    frames = passUntilWritten (now + 1);
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_TRUE (isValue (frames[0], 1) && frames[0][9] == 6);
    EXPECT_TRUE (isValue (frames[1], 1) && frames[1][9] == 7);

    // Nothing else while the read's request awaits its answer.
    runUntil (now + 500);
    EXPECT_TRUE (wire.take().empty());
    EXPECT_TRUE (sender.hasPendingFor (0));

    // The read answered to its end: slot A's value follows it, before the names.
    QORPatchAckMessage first;
    reply (first);
    std::vector<std::vector<juce::uint8>> after;
    answerUntilReady ([&after] (const std::vector<juce::uint8>& f)
                      {
                          after.push_back (f);
                          return true; },
                      [] (QORPatchAckMessage&) {});
    ASSERT_EQ (events.ready, 1);

    // A page of names, or (any other request) one of the read.
    auto isRequest = [] (const std::vector<juce::uint8>& f, bool page)
    { return f.size() > 5 && f[2] == 0x5C && (f[5] == 0x14) == page; };

    const auto value = std::find_if (after.begin(), after.end(), [&isValue] (const std::vector<juce::uint8>& f)
                                     { return isValue (f, 0); });
    ASSERT_NE (value, after.end());
    EXPECT_EQ ((*value)[9], 5);
    EXPECT_TRUE (std::none_of (after.begin(), value, [&isRequest] (const std::vector<juce::uint8>& f)
                               { return isRequest (f, true); }))
        << "slot A's value waited for the names";
    EXPECT_TRUE (std::none_of (value, after.end(), [&isRequest] (const std::vector<juce::uint8>& f)
                               { return isRequest (f, false); }))
        << "slot A's value overtook its read";
}

TEST_F (SenderPassTest, TheNewestValueAndRangeAreTheLastWrittenWhenAReplyIsGivenUp)
{
    // A value and a morph range of slot A are turned, each turn leaving at the
    // next pass, while slot B's move awaits an answer that never comes. The
    // last turn comes just before the pass that gives the move up: that pass
    // writes again what was written since the last reply, and the last turn too.
    connect (2);
    answerUntilReady ([] (const std::vector<juce::uint8>&)
                      { return true; },
                      [] (QORPatchAckMessage&) {});
    ASSERT_EQ (events.ready, 1);

    struct Kind
    {
        int subCommand;
        std::function<QORSendMessage::Ptr (int)> make;
    };

    const Kind kinds[] = {
        { 0x40, [] (int v)
          {
              auto* m = new QORSetParameterValueMessage();
              QORSendMessage::Ptr owner (m);
              m->setSlot (0);
              m->setModule (1);
              m->setValue (v);
              return owner;
          } },
        { 0x43, [] (int v)
          {
              auto* m = new QORSendMorphRangeChangeMessage();
              QORSendMessage::Ptr owner (m);
              m->setSlot (0);
              m->setModule (1);
              m->setRange (v);
              return owner;
          } },
    };

    sender.enqueue (moveModule (1, 3));
    ASSERT_EQ (passUntilWritten (now + 100).size(), 1u);
    const auto moveWritten = now;
    const auto timeout = sender.getTiming().replyTimeout;

    auto turn = [&] (int v)
    {
        for (auto& k : kinds)
            sender.enqueueValue (k.make (v));
    };

    std::vector<std::vector<juce::uint8>> frames;
    constexpr int last = 0x24;

    for (int v = 1; v < last; ++v)
    {
        turn (v);
        now += 10;
        sender.processPass();
    }

    runUntil (moveWritten + timeout);
    turn (last);
    now = moveWritten + timeout + 1;
    sender.processPass();
    runUntil (now + 200);

    ASSERT_TRUE (logLines.joinIntoString ("\n").contains ("written again")) << logLines.joinIntoString ("\n");

    for (auto& f : wire.take())
        frames.push_back (f);

    for (auto& k : kinds)
    {
        SCOPED_TRACE (k.subCommand == 0x40 ? "the value" : "the morph range");
        const auto lastOfKind = std::find_if (frames.rbegin(), frames.rend(), [&k] (const std::vector<juce::uint8>& f)
                                              { return subCommandOf (f) == k.subCommand; });
        ASSERT_NE (lastOfKind, frames.rend());
        EXPECT_EQ ((int) (*lastOfKind)[9], last);
    }
}

TEST_F (SenderPassTest, TheLinksOwnRequestsAwaitingTheirRepliesAreNoEditOfSlotA)
{
    // Every frame's slot is A unless set: the handshake, the keep-alive, the
    // settings (asked for again, as for a slot switched while they were
    // unread) and the pages of names stand in the queue as slot A's while
    // they await their replies, yet none changes slot A's patch.
    struct Moment
    {
        juce::String what;
        bool queuedAsSlotA, countedAsEdit;
    };

    std::vector<Moment> moments;
    auto look = [&] (const juce::String& what)
    { moments.push_back ({ what, sender.hasPendingFor (0), sender.hasEditAwaitingReplyFor (0) }); };

    runUntil (2010);
    ASSERT_EQ (wire.take().size(), 1u);
    look ("the handshake");
    QORIAmMessage iAm;
    iAm.model = 2;
    reply (iAm);

    // The last page of the connect comes after slot A's read.
    answerUntilReady ([&] (const std::vector<juce::uint8>& f)
                      {
                          if (subCommandOf (f) == 0x14)
                              look ("a page of names");

                          return true; },
                      [] (QORPatchAckMessage&) {});
    ASSERT_EQ (events.ready, 1);

    runUntil (now + sender.getTiming().keepAlive + 30);
    ASSERT_EQ (wire.take().size(), 1u);
    look ("the keep-alive");
    runUntil (now + 10);
    reply (iAm);

    QORSynthSettingMessage settings;
    QORPatchListMessage page;
    page.moreCode = QORPatchListMessage::listComplete;
    const std::pair<QORSendMessage::Ptr, QORReceiveMessage*> asked[] = {
        { new QORSynthSettingsRequestMessage(), &settings },
        { new QORPatchListRequestMessage(), &page },
    };

    for (auto& [request, answer] : asked)
    {
        sender.enqueue (request);
        ASSERT_EQ (passUntilWritten (now + 100).size(), 1u);
        look (describeMessage (*request));
        runUntil (now + 10);
        reply (*answer);
    }

    ASSERT_EQ (moments.size(), 5u);

    for (const auto& m : moments)
    {
        SCOPED_TRACE (m.what.toStdString());
        EXPECT_TRUE (m.queuedAsSlotA);
        EXPECT_FALSE (m.countedAsEdit);
    }

    // The control: an edit of slot A queued beside them is one, of slot A only.
    sender.enqueue (moveModule (0, 3));
    EXPECT_TRUE (sender.hasEditAwaitingReplyFor (0));
    EXPECT_FALSE (sender.hasEditAwaitingReplyFor (1));
}
