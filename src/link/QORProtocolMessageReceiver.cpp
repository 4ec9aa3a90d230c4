#include "QORProtocolMessageReceiver.h"

#include <cstdio>

QORProtocolMessageReceiver::QORProtocolMessageReceiver()
    : output ([] (const juce::String& text)
              {
                  std::fputs (text.toRawUTF8(), stdout);
                  std::fflush (stdout);
              })
{
}

QORProtocolMessageReceiver::~QORProtocolMessageReceiver()
{
    listeners.clear();
}

void QORProtocolMessageReceiver::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void QORProtocolMessageReceiver::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void QORProtocolMessageReceiver::setOutput (std::function<void (const juce::String&)> newOutput)
{
    output = std::move (newOutput);
}

void QORProtocolMessageReceiver::parseShortMessage (const juce::uint8* data, int numBytes)
{
    auto result = parser.parse (data, numBytes);

    if (result.printed.isNotEmpty() && output)
        output (result.printed);

    if (result.message != nullptr)
        deliver (result.message.get(), result.delivery == QORParseResult::Delivery::reply);
}

void QORProtocolMessageReceiver::deliver (QORReceiveMessage* message, bool isReply)
{
    // The most recently added listener first. The walk goes over a copy and
    // skips a listener that an earlier one removed, so removing during a call
    // causes no skip, no repeat and no call to a listener that has left.
    const auto walk = listeners;

    for (int i = walk.size(); --i >= 0;)
    {
        auto* listener = walk.getUnchecked (i);

        if (! listeners.contains (listener))
            continue;

        if (isReply)
            listener->messageReceived (message);
        else
            listener->spontaneousMessageReceived (message);
    }
}
