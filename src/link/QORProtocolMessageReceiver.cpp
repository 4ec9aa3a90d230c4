#include "QORProtocolMessageReceiver.h"

namespace
{
// A log line shows at most this many bytes of a frame; section dumps run to 1 KB.
constexpr int maxLoggedBytes = 48;

juce::String describeFrame (const juce::uint8* data, int numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return "an empty frame";

    juce::String text;
    text << numBytes << " bytes: " << juce::String::toHexString (data, juce::jmin (numBytes, maxLoggedBytes)).toUpperCase();

    if (numBytes > maxLoggedBytes)
        text << " ...";

    return text;
}
} // namespace

QORProtocolMessageReceiver::QORProtocolMessageReceiver()
    : logLimiter ([] (const juce::String& line)
                  { juce::Logger::writeToLog (line); })
{
    // A library writes nothing to standard output: the anomaly lines go to the
    // log, which a flood of stray frames cannot blow up.
    output = [this] (const juce::String& text)
    { log (text.trimEnd()); };
}

QORProtocolMessageReceiver::~QORProtocolMessageReceiver()
{
    listeners.clear();
}

void QORProtocolMessageReceiver::addListener (Listener* listener)
{
    listeners.add (listener);
}

void QORProtocolMessageReceiver::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void QORProtocolMessageReceiver::setOutput (std::function<void (const juce::String&)> newOutput)
{
    output = std::move (newOutput);
}

void QORProtocolMessageReceiver::setLog (std::function<void (const juce::String&)> newLog)
{
    logLimiter.setSink (std::move (newLog));
}

void QORProtocolMessageReceiver::log (const juce::String& line)
{
    logLimiter.write ("Link: " + line);
}

void QORProtocolMessageReceiver::parseShortMessage (const juce::uint8* data, int numBytes)
{
    auto result = parser.parse (data, numBytes);

    if (result.printed.isNotEmpty() && output)
        output (result.printed);

    if (result.message == nullptr)
    {
        if (result.rejection.isNotEmpty() && ! result.ignoredByDesign)
            log ("refused a frame (" + result.rejection + "); " + describeFrame (data, numBytes));

        if (result.refusedReplyType != 0)
        {
            const auto type = result.refusedReplyType, slot = result.refusedSlot;
            const auto reason = result.rejection;
            listeners.call ([type, slot, &reason] (Listener& l)
                            { l.replyRefused (type, slot, reason); });
        }

        return;
    }

    if (result.note.isNotEmpty())
        log (result.note + " (" + result.message->getClassName() + ", slot " + juce::String (result.message->getSlot())
             + "); " + describeFrame (data, numBytes));

    deliver (result.message.get(), result.delivery == QORParseResult::Delivery::reply);
}

void QORProtocolMessageReceiver::deliver (QORReceiveMessage* message, bool isReply)
{
    // The most recently added listener first; one that leaves during the walk
    // is not called again, and the others are each called once.
    listeners.call ([message, isReply] (Listener& l)
                    {
                        if (isReply)
                            l.messageReceived (message);
                        else
                            l.spontaneousMessageReceived (message); });
}
