#pragma once

#include "QORFrameParser.h"
#include "QORListenerList.h"
#include "QORLogLimiter.h"

#include <functional>

/*  The receiving side of the instrument link: every complete SysEx frame from
    the open MIDI input goes to parseShortMessage, which parses it into at most
    one received message, hands that to the listeners as a reply or as a report
    of a change made on the instrument, and destroys it when the last listener
    returns.

    The transport calls it on the MIDI input thread, holding its own lock for the
    whole parse and dispatch; the receiver itself takes no lock beyond its
    listener list's. Anomalies (the bytes of unhandled frames, unknown sections,
    the instrument's error report) are written as plain text to the output,
    the log unless a test or a tool replaces it. A frame it refuses and
    what a dump leaves out are written to the log (juce::Logger unless
    replaced, and limited so that a flood of stray frames stays small), with
    the frame's bytes; a refused frame that was a reply of a
    known kind is also told to the listeners, so that a request waiting for it
    need not wait for its time-out.
*/
class QORProtocolMessageReceiver final
{
public:
    //==============================================================================
    /** Told of every message built from a frame. The pointer is valid only during the call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A reply, a dump or an acknowledgement. Called on the MIDI input thread. */
        virtual void messageReceived (QORReceiveMessage* message) = 0;

        /** A change made on the instrument. Called on the MIDI input thread. */
        virtual void spontaneousMessageReceived (QORReceiveMessage* message) = 0;

        /** A frame that would have been a reply of this message type, for this
            slot, was refused (reason says why). Called on the MIDI input thread.
        */
        virtual void replyRefused (int replyType, int slot, const juce::String& reason)
        {
            juce::ignoreUnused (replyType, slot, reason);
        }
    };

    //==============================================================================
    QORProtocolMessageReceiver();
    ~QORProtocolMessageReceiver();

    /** Adds a listener unless it is already there (null is ignored). */
    void addListener (Listener* listener);

    /** Removes a listener; safe from inside a callback. From another thread it
        waits for a delivery to that listener in progress; once it returns the
        listener is not called again.
    */
    void removeListener (Listener* listener);

    /** Replaces where the anomaly text goes (the log by default). */
    void setOutput (std::function<void (const juce::String&)> newOutput);

    /** Replaces where the log lines go (juce::Logger by default); before frames arrive. */
    void setLog (std::function<void (const juce::String&)> newLog);

    //==============================================================================
    /** Parses one complete SysEx frame (F0 .. F7) and delivers what came of it.
        The frame may be of any length.
    */
    void parseShortMessage (const juce::uint8* data, int numBytes);

    /** The parser, for its per-slot patch ids. */
    const QORFrameParser& getParser() const noexcept { return parser; }

private:
    void deliver (QORReceiveMessage* message, bool isReply);
    void log (const juce::String& line);

    QORFrameParser parser;
    QORListenerList<Listener> listeners;
    QORLogLimiter logLimiter;
    std::function<void (const juce::String&)> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORProtocolMessageReceiver)
};
