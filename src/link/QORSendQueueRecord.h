#pragma once

#include "QORMessage.h"

#include <array>
#include <deque>
#include <vector>

/*  What the sender writes to its log about the messages it gives up, and which
    parts of each slot read never arrived.

    The sender never drops a queued message without saying so: describeMessage
    names one message (its kind, area and slot), describeMessages a list of them
    grouped by kind. QORSlotReads follows the requests of each slot read; when
    the last request of a read leaves the queue, a read that lost a dump on the
    way (no reply in time, a reply refused, a write refused) yields one report
    naming what is missing.

    Used by the sender under its queue lock only.
*/

/** True for the kinds of frame that concern no slot's patch (handshake,
    settings, names, slot selection, memory); every other queued kind does.
*/
bool concernsNoSlot (int type) noexcept;

/** One queued message in words, e.g. "the cable dump request (poly) for slot B". */
juce::String describeMessage (const QORSendMessage& message);

/** Messages grouped by kind and slot in queue order, e.g. "2 x the patch frame
    for slot A, the knob assignment for slot B"; the identify requests are left
    out unless includeHandshakes. Empty when nothing is left.
*/
juce::String describeMessages (const std::vector<QORSendMessage::Ptr>& messages, bool includeHandshakes = false);

/** One queued message as the musician knows it, by what they did ("selecting
    slot B", "asking for the current notes of slot A"); a request of a slot
    read is named as that read ("reading slot A's patch").
*/
juce::String describeEdit (const QORSendMessage& message);

/** Edits grouped as describeMessages groups them, each named by describeEdit. */
juce::String describeEdits (const std::vector<QORSendMessage::Ptr>& messages);

/** Adds what a message or a group of them is named to a list of such names,
    after a comma; the list the musician hears of edits dropped or not sent.
*/
void addNamed (juce::String& list, const juce::String& named);

//==============================================================================
class QORSlotReads final
{
public:
    struct Incomplete
    {
        int slot;
        juce::String what;
        bool upload = false;   // an upload (or a patch frame) whose acknowledgement never came
        bool readBack = false; // an edit given up: the slot is read back
    };

    /** A new read of the slot starts with these requests (the last one ends it);
        whatever an earlier read of the slot still expected is forgotten.
    */
    void begin (int slot, const std::vector<QORSendMessage::Ptr>& requests);

    /** A request was given up; if it belongs to a read, the read lacks its reply. */
    void noteMissing (const QORSendMessage& request, const juce::String& why);

    /** A message has left the queue; if it ends a read that lacks something,
        the read's report is added to `reports`. Returns the slot of a read it
        ended whole, or -1.
    */
    int retire (const QORSendMessage& message, std::vector<Incomplete>& reports);

    /** Ends at once, as lacking what it lacks, the read the request belongs
        to (its report is added to `reports`); returns the read's requests, so
        that those not yet sent can leave the queue. Empty for no read.
    */
    std::vector<QORSendMessage::Ptr> abandon (const QORSendMessage& request, std::vector<Incomplete>& reports);

    /** True when the request is one of a slot read's. */
    bool isPartOfRead (const QORSendMessage& request) const;

    /** True while a read of the slot has requests in the queue. */
    bool isReading (int slot) const;

    /** Forgets every read (the link is gone). */
    void reset();

private:
    struct Read
    {
        std::vector<QORSendMessage::Ptr> requests;
        juce::StringArray missing;
    };

    Read* findRead (const QORSendMessage& request);
    const Read* findRead (const QORSendMessage& request) const;

    std::array<Read, 4> reads;
};
