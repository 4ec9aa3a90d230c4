#pragma once

#include "QORConnectSequence.h"
#include "QORListenerList.h"
#include "QORLogLimiter.h"
#include "QORMIDI.h"
#include "QORMessage.h"
#include "QORReplyMatching.h"
#include "QORSendQueueRecord.h"
#include "QORUnconfirmedWrites.h"

#include <deque>
#include <functional>
#include <limits>

/*  The sender thread ("NORDMODULARMIDIPROTOCOL"): the send queue, its pacing,
    the handshake, the keep-alive and the connect sequence.

    The thread wakes every 10 ms, and as soon as the pacing lets the message at
    the front of the queue go, and makes one pass (processPass). Before the
    instrument has answered, it writes an identify request every 2 s. The first
    identify reply queues the connect sequence: the global settings, the
    eighteen requests that read each slot (slot A only on the one-slot model)
    and the first page of patch-memory names. Once connected, it writes the
    message at the front of the queue when more than 20 ms have passed since its
    last write and since the last reply (reports of changes made on the
    instrument do not count, so a stream of light reports cannot hold edits
    back), stamped with the patch id it holds for the message's slot. A message
    that awaits a reply stays at the front until exactly that reply arrives for
    it; none is written twice. The frames with no reply of their own (values,
    morph ranges) do not wait for that: at every pass each leaves as a frame
    written at once does, past the request awaiting its reply and every queued
    frame of the other slots or of none (an upload, the reads of a connect,
    the pages of names), but never past a frame of its own slot (an upload or
    read of its patch, the add of its module, a store of it); in their order
    per slot. When the queue first runs empty after the last
    page of names it reports the link ready, and after 2 s without traffic it
    queues an identify request to keep the link alive.

    A reply that does not come within 2000 ms is given up, logged and the
    message dropped (one held up behind a frame the receiving side is still
    handing on is not late: the time-out waits for that frame, and no queued
    message is written while a frame is being handed on); an edit given up this way may or may not have arrived, so
    its slot is read back. The values and morph ranges written since the last
    reply (they have no reply of their own) are written again at such a
    time-out, in that same pass and ahead of those turned since, so that the
    newest of a parameter is still the last the instrument gets. After three such time-outs in a row the link is lost: the
    listeners are told connectionStateChanged (false), the queue is emptied and
    the sender goes back to the handshake, so the link comes back by itself when
    the instrument answers again; the values not confirmed or not yet written
    then are kept for the editor (takeUnconfirmedWrites), and the rest of an
    upload the instrument had begun to take (it answered one of its packets)
    is sent first when it answers. A
    reply the receiver refused gives its request up at once, without waiting
    for the time-out. The settings of the connect, like a page of names, are
    asked for again once before they are given up (the listeners then hear
    settingsUnread). A load from memory given up takes with it the edits
    queued behind it for the slot's old patch (editsSuperseded), as its report
    would have. A store or delete in memory whose answer is refused has its
    place asked for again with a page request. A write the transport refuses
    is not counted as sent: the message is given up as for a time-out, and
    counts towards link loss like one.

    Nothing leaves the queue unsaid: every message given up or dropped (at link
    loss, at a handshake while the instrument does not answer, when a slot gets
    a new patch) is named in the log, and a slot read that ends without one of
    its dumps (or with a dump of another patch id) is reported to the
    listeners as incomplete and read again, at most twice in a row. A reply
    no message awaits (a late one too) spaces the next write like any other,
    but replies that answer nothing delay it by at most 80 ms past the first
    of them: a stream of stray replies cannot hold the queue back. A store or
    delete written at once starts such a run afresh, so its answer spaces the
    next write in full. The queue's writes and those made at once are one
    stream: the pacing is checked when a frame is written, and no frame is
    written at once between the sender's decision to write and its write. The log is limited, so a flood of stray frames
    cannot fill it.

    All times come from one clock (a millisecond counter, replaceable for tests
    that drive processPass themselves); all intervals are in Timing, whose
    defaults are the protocol's own.

    The sender keeps the queue, the patch ids, the link's state and what the
    musician is told; three parts it owns keep the rest, each called under
    queueLock: QORReplyMatching (which queued message a reply releases, and
    the times of the replies for the pacing), QORConnectSequence (the requests
    that read the instrument, the pages of names, the memory answers due) and
    QORUnconfirmedWrites (the frames written with no reply of their own).
*/
/** The intervals of the protocol, in milliseconds. */
struct QORProtocolTiming
{
    int passInterval = 10;
    /** Between identify requests while the instrument does not answer. */
    int handshakeInterval = 2000;
    /** A write leaves more than this after the last write and the last reply. */
    int pacing = 20;
    /** How long a reply may take: long enough for the largest dump at MIDI speed. */
    int replyTimeout = 2000;
    /** Time-outs in a row that mean the instrument is gone. */
    int timeoutsForLinkLoss = 3;
    /** Without traffic for this long, a ready link sends an identify request. */
    int keepAlive = 2000;
};

//==============================================================================
class QORProtocolMessageSender final : private juce::Thread
{
public:
    //==============================================================================
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** true on the MIDI input thread when the instrument first answers; false
            on the sender thread when the link is lost. Called with no lock held.
        */
        virtual void connectionStateChanged (bool isConnected) = 0;

        /** Once per connection, on the sender thread, when the initial reads are done. */
        virtual void protocolReady() = 0;

        /** A read of a slot's patch ended without some of its parts (what names
            them and why). On the sender thread (a time-out, a refused write) or
            the MIDI input thread (a refused reply); no lock held.
        */
        virtual void slotReadIncomplete (int slot, const juce::String& what)
        {
            juce::ignoreUnused (slot, what);
        }

        /** A patch frame of the slot (an upload packet, a name, the settings)
            was not acknowledged (what says why): the rest of it is still sent,
            so that the instrument is not left inside a transfer, and the slot
            is then read back, so that the model and its patch id follow
            whatever the instrument holds. Same threads as slotReadIncomplete.
        */
        virtual void uploadAbandoned (int slot, const juce::String& what)
        {
            juce::ignoreUnused (slot, what);
        }

        /** An edit of the slot was given up: it may or may not have reached
            the instrument, so the slot is read back after it. Same threads as
            slotReadIncomplete.
        */
        virtual void slotReadBack (int slot) { juce::ignoreUnused (slot); }

        /** Edits were given up: their acknowledgement never came, or they were
            still in the queue when the link was lost or the instrument did not
            answer a handshake; what names them. Sender or MIDI input thread,
            no lock held.
        */
        virtual void editsDropped (const juce::String& what) { juce::ignoreUnused (what); }

        /** Edits made for the patch a slot held were not sent, as another
            patch was loaded into it first (its report came, or a load's was
            lost); what names them. Same threads as editsDropped.
        */
        virtual void editsSuperseded (const juce::String& what) { juce::ignoreUnused (what); }

        /** The global settings could not be read, even when asked again (why
            says what became of the answers). Same threads as editsDropped.
        */
        virtual void settingsUnread (const juce::String& why) { juce::ignoreUnused (why); }
    };

    using Timing = QORProtocolTiming;

    //==============================================================================
    /** Creates the sender for a transport; the thread is not started. */
    explicit QORProtocolMessageSender (QORMIDI& midi, Timing timing = {});

    /** Stops the thread (waiting until it has ended) and drops the unsent messages. */
    ~QORProtocolMessageSender() override;

    /** Adds a listener. Any thread. */
    void addListener (Listener* listener);

    /** Removes a listener, waiting for a call to it in progress on another
        thread; safe from inside a call. Hold no lock a listener may wait for.
    */
    void removeListener (Listener* listener);

    /** Starts the thread. */
    void start();

    /** Asks the thread to stop and waits until it has (see QORThreadStop). Holds no lock. */
    void stop();

    /** Asks the thread to stop and returns at once; isStopped tells when it
        has. Nothing is written after the pass it may be in.
    */
    void askToStop();

    /** True once the thread has ended (or before it started). */
    bool isStopped() const;

    //==============================================================================
    /** Appends a message at the back of the queue. Any thread. */
    void enqueue (QORSendMessage::Ptr message);

    /** Appends messages that belong together under one hold of the lock. Any thread. */
    void enqueue (const std::vector<QORSendMessage::Ptr>& messages);

    /** Queues a parameter value (any other frame is queued as enqueue does);
        when a value for the same parameter is already waiting, unsent, behind
        nothing of its slot but other values, that one takes the new value
        instead, so a drag queued behind other work leaves once per parameter.
        Like every frame with no reply of its own, it leaves at the next pass,
        past what it may pass. Any thread.
    */
    void enqueueValue (QORSendMessage::Ptr message);

    /** The patch id held for a slot (0 for slots outside 0..3). Any thread. */
    int getPatchId (int slot) const;

    /** The reply matching: called for every reply or dump, on the MIDI input
        thread. Returns false for a dump of a slot read or the global settings,
        or an acknowledgement that opens or closes a read, that no request
        awaits (late, or a copy): it is not the instrument's answer to anything
        asked now. Settings that come after their request was given up are
        the late answer and taken; with settings reported since, only for the
        slots switched on and selected (marked settingsOld).
    */
    bool handleReply (QORReceiveMessage* message);

    /** The receiver refused a frame that was a reply of this type for this slot:
        a request at the front awaiting exactly that is given up at once (logged,
        and noted in its slot read). MIDI input thread.
    */
    void handleRefusedReply (int replyType, int slot, const juce::String& reason);

    /** A report of a change made on the instrument arrived, of this type: the
        link is alive (delays the keep-alive) but the pacing is not affected; a
        settings update makes the settings of a late answer to a settings request
        given up old. MIDI input thread.
    */
    void noteReport (int type = 0);

    /** The receiving side begins and ends handing one incoming frame on. Its
        thread may wait meanwhile (a listener waiting for a window that draws
        under the editor's lock), and the frames behind it wait too: a reply
        among them is held up, not late, and no time-out is declared while
        it may be. Nor is a queued message written while a frame is being
        handed on: it may be a reply the write must leave its pacing after.
        MIDI input thread.
    */
    void receiveBegins();
    void receiveEnds();

    //==============================================================================
    /** One pass of the thread's loop, at the clock's current time. The thread
        calls it whenever something may be due; tests that do not start the
        thread call it themselves with a clock of their own.
    */
    void processPass();

    /** Replaces the millisecond clock (before the thread starts). */
    void setClock (std::function<juce::int64()> newClock);

    /** Called on the sender thread between its decision to write a queued
        frame and the write, as a thread the system does not run for a while
        would stand there. For tests; it may be set while the thread runs.
    */
    void setHoldBeforeWrite (std::function<void (const QORSendMessage&)> hold);

    /** Called on the sender thread at the start of each pass, once it holds
        the stream and before it looks at the queue, as a thread the system
        does not run for a while would stand there: what is written at once
        meanwhile finds the stream busy and is queued. For tests; it may be
        set while the thread runs.
    */
    void setHoldAtPass (std::function<void()> hold);

    /** Replaces where the sender's log lines go (juce::Logger by default). */
    void setLog (std::function<void (const juce::String&)> newLog);

    bool isConnected() const;
    bool isReady() const;

    /** The messages in the queue, and one that has left it (it awaits no reply)
        but is still being written. Any thread.
    */
    int getNumQueued() const;

    /** True while a message for the slot is in the queue, written or not, or is
        being written after leaving it: a frame written at once for that slot
        would overtake it. Any thread.
    */
    bool hasPendingFor (int slot) const;

    /** True while a frame that changes the slot's patch, other than a value or
        morph range, is in the queue, written or not, or is being written: an
        edit only a reply confirms (a read of the slot counts, as it follows an
        edit given up). The link's own requests and the memory's, which concern
        no slot's patch (concernsNoSlot), and a request for the current notes
        are none. Values and morph ranges, written or still to be, are set again
        after a loss (takeUnconfirmedWrites) and need no reply. Any thread.
    */
    bool hasEditAwaitingReplyFor (int slot) const;

    /** True while a value or morph range for the slot waits to be written,
        in the queue or taken from it. Any thread.
    */
    bool hasValueWaitingFor (int slot) const;

    /** True while a packet of an upload to the slot waits for its answer, in
        the queue, written or not, or kept to finish the upload once the
        instrument answers again: the instrument has not taken the patch whole,
        and what its panel changes in the slot meanwhile the upload replaces.
        Any thread.
    */
    bool hasUploadPendingFor (int slot) const;
    const Timing& getTiming() const noexcept { return timing; }

    /** True while a read of the slot's patch is in the queue (the first one, or
        one that reads it again after a read that lacked some of its parts).
        Any thread.
    */
    bool isReadingSlot (int slot) const;

    /** Queues a read of the slot's patch, as the link does after a read that
        lacked parts: for a slot whose patch the musician chose to take from
        the instrument when no whole read of it was at hand. Queues nothing
        (false) while the link is down or for a slot outside 0..3. Any thread.
    */
    bool readSlotAgain (int slot);

    /** Queues a page request that asks what a place of the instrument's
        memory (bank 0..8, position 0..98) holds, as the link does for a store
        or delete whose answer was refused: its page shows the place and pages
        nothing on. Queues nothing (false) while the link is down. Any thread.
    */
    bool askMemoryPlace (int bank, int position);

    /** True while a slot selection is in the queue, written or not: a slot the
        instrument reports selected meanwhile is not the last word. Any thread.
    */
    bool hasSelectionQueued() const;

    /** The same for a change of the active slots: the instrument's word on
        them, read or reported meanwhile, is older than the one on its way.
        Any thread.
    */
    bool hasActivationQueued() const;

    /** The patch-memory locations (bank * 99 + position) below this one have
        been listed by the pages read since the link came up: 891 once the list
        is complete; it stays short when the list ended early (a page lost or
        naming no next place). Any thread.
    */
    int getPatchListReadUpTo() const;

    /** The edits in the queue, not yet written or not yet acknowledged, in
        words (empty when none): what a stop of the sender would drop. Any thread.
    */
    juce::String describeUndeliveredEdits() const;

    /** Every edit the instrument has not confirmed yet, in words (empty when
        none): those in the queue, the rest of an upload waiting for the link
        to come back, and the frames written with no reply of their own (a
        store, a value) that no reply has confirmed. Any thread.
    */
    juce::String describeUnconfirmedEdits() const;

    /** Writes a frame at once, past the queue (a value, a morph range, a store
        or delete in memory), stamped with the patch id held for its slot.
        Returns false when the transport refused it. A frame written is kept as
        unconfirmed until a reply arrives to something written after it. It
        waits while the sender thread writes a queued frame (that frame's
        pacing, at most), and a store or delete, which the instrument answers,
        spaces the next queued frame like a queued write. Any thread; hold no
        lock of the transport nor queueLock.
    */
    bool writeAtOnce (const QORSendMessage::Ptr& message);

    /** What writeAtOnceUnlessBusy did. */
    enum class AtOnce
    {
        written,
        refused, ///< the transport refused it
        busy     ///< nothing written: the sender thread holds the stream
    };

    /** As writeAtOnce, but it never waits: while the sender thread is between
        its decision to write a queued frame and that write (its pacing, a long
        frame), nothing is written and busy is returned. A caller holding the
        editor's lock queues the frame then (enqueueValue) rather than keep
        that lock for as long as the frame takes; a value or morph range then
        leaves at the thread's next pass. Any thread; hold no lock of the
        transport nor queueLock.
    */
    AtOnce writeAtOnceUnlessBusy (const QORSendMessage::Ptr& message);

    /** The frames written with no reply of their own (values and morph ranges
        from the queue, every frame written at once) that no later reply has
        confirmed, oldest first, and those held back when the link was lost;
        the list is emptied. At a link loss they are what may have gone
        unheard. Any thread.
    */
    std::vector<QORSendMessage::Ptr> takeUnconfirmedWrites();

    /** Guards the queue, the patch ids, the flags, the times and the parts the
        sender owns (its reply matching, connect sequence and unconfirmed writes).
    */
    juce::CriticalSection queueLock;

private:
    //==============================================================================
    void run() override;

    /** How long the thread may sleep before its next pass: until the front
        message may be written, its reply is overdue, a handshake or keep-alive
        falls due; whatever changes that sooner wakes the thread.
    */
    int getMillisecondsToNextPass() const;
    /** Whether a value or morph range in the queue may leave now, past what
        stands before it (lock held).
    */
    bool hasPassingDue() const;
    /** Moves those that may into passing, in their order (lock held). */
    /** True while a message picks takes is queued, taken to pass, or being written. */
    template <typename Picks>
    bool anyPending (Picks picks) const;

    void takePassing();
    /** Writes what passing holds, as writes at once (writeLock held, queueLock not). */
    void writePassing();
    /** writeAtOnce's write, with writeLock held. */
    bool writeHoldingStream (const QORSendMessage::Ptr& message);
    /** Stamps a frame written past the queue and notes it as written (queueLock held). */
    void stampAtOnce (const QORSendMessage::Ptr& message, std::vector<int>& frame);
    /** Writes the frame stamped; false, and forgotten, when the transport refused it (no lock held). */
    bool sendAtOnce (const QORSendMessage::Ptr& message, const std::vector<int>& frame);

    /** Waits until the pacing allows a write now (writeLock held, queueLock not). */
    void waitForPacing();
    /** Notes a reply's arrival for the pacing and the keep-alive (lock held). */
    void noteReply();
    /** The front message's reply is overdue, but the receiving side is handing a
        frame on, or has just finished one that held it up past the time-out:
        the reply may be right behind it (lock held).
    */
    bool replyMayBeHeldUp (juce::int64 now) const;

    using Reports = std::vector<QORSlotReads::Incomplete>;

    // These run with queueLock held.
    void requestPatch (int slot, int patchId);
    /** Drops the slot's unsent frames (its read too, unless keepReads); the
        edits among them are noted for the musician.
    */
    void dropUnsentForSlot (int slot, bool keepReads = false);
    void popFront (Reports& reports);
    void abandonRead (const QORSendMessage& request, Reports& reports);
    void readAgain (QORSlotReads::Incomplete& incomplete);
    bool isLinkRequest (const QORSendMessage& message) const;
    juce::String describeEdits() const;
    juce::String takeDroppedEdits();
    void giveUpFront (const juce::String& why, Reports& reports);
    void dropQueue (const juce::String& when);
    void loseLink();
    bool askPlaceAgain (int replyType, const juce::String& reason, Reports& reports);

    // A page of names came (match: what it does to the front; released: it
    // matched the front): it answers a store (set in answeredWrite), the page
    // request at the front, or nothing. True when it releases the front.
    bool takePageOrStoreAnswer (QORReceiveMessage& page, QORReplyMatching::Match match, bool released, QORSendMessage::Ptr& answeredWrite);

    // These run with no lock held.
    void connect (int model);
    void report (const Reports& reports);
    /** Tells the listeners of edits given up or not sent and of settings not read. */
    void tellMusician();
    void log (const juce::String& line) const;

    QORMIDI& midi;
    const Timing timing;
    std::function<juce::int64()> clock;
    std::function<void (const QORSendMessage&)> holdBeforeWrite;
    std::function<void()> holdAtPass;

    // Held from the sender's decision to write to its write, and around a
    // write at once: every frame leaves in one stream, each paced by what came
    // before it. Taken before queueLock, never while a listener is called.
    juce::CriticalSection writeLock;
    mutable QORLogLimiter logLimiter;
    QORListenerList<Listener> listeners;
    QORReplyMatching replies;
    QORConnectSequence connectSequence;
    QORUnconfirmedWrites unconfirmed;

    std::deque<QORSendMessage::Ptr> sendQueue;
    // A message that awaits no reply leaves the queue when it is taken, but is
    // written only after the lock is let go: until then it still stands before
    // any frame of its slot written at once.
    QORSendMessage::Ptr leftUnwritten;
    // Values and morph ranges taken from the queue past what they may pass,
    // to be written in this pass; they too stand before any frame of their
    // slot written at once.
    std::vector<QORSendMessage::Ptr> passing;
    QORSendMessage::Ptr passingBeingWritten;
    QORSlotReads slotReads;
    std::array<int, 4> patchIds {};
    bool connected = false;
    bool readyNotified = false;
    int timeoutsInARow = 0;
    std::array<int, 4> rereads {};      // reads of a slot again in a row
    juce::String droppedEdits;          // edits dropped with the queue, not yet told
    juce::String droppedEditsBeingTold; // taken from droppedEdits, their listeners not all told yet
    juce::String supersededEdits;       // edits for a slot's old patch, not sent, not yet told
    static constexpr int maxRereads = 2;
    juce::int64 startTime = -1;
    juce::int64 lastWrite = 0;   // the last write of a queued message
    juce::int64 lastTraffic = 0; // the last write, reply or report
    juce::int64 sentTime = 0;    // when the front message was written
    juce::int64 sentStamp = 0;   // the write count of the front message

    // Frames being handed on by the receiving side, and when the last began and ended.
    int receiving = 0;
    juce::int64 receiveBegan = std::numeric_limits<juce::int64>::min();
    juce::int64 receiveEnded = std::numeric_limits<juce::int64>::min();

    // An upload the instrument has begun to take when the link was lost: the
    // slot it goes to (-1 when none is open), and its packets still to send,
    // which finish it first once the instrument answers again, so that it is
    // not left inside the transfer. Finished so once only: a loss while it is
    // being finished drops the rest.
    int openUpload = -1;
    std::vector<QORSendMessage::Ptr> uploadToFinish;
    bool finishingUpload = false;
    // The instrument has answered a packet of the open upload (refused or
    // not): it took the transfer's first packet. An upload it answered none
    // of is not finished after a loss.
    bool uploadAnswered = false;

    // A handshake refused while no instrument is linked has been logged;
    // cleared by the next write the transport takes.
    bool toldHandshakeRefused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORProtocolMessageSender)
};
