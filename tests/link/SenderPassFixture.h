#pragma once

#include "link/QORDumpMessages.h"
#include "link/QOREditMessages.h"
#include "link/QORInstrumentMessages.h"
#include "link/QORPatchReportMessages.h"
#include "link/QORProtocolMessageSender.h"
#include "link/QORVirtualMidiDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

/*  The sender's loop driven pass by pass with a clock of the test's own: no
    thread runs, and the frames written are recorded at the far end of a
    virtual MIDI pair as they are written.
*/
namespace senderpass
{
struct Wire final : QORVirtualMidiDevice::Endpoint
{
    void messageFromSystem (const juce::MidiMessage& m) override
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            frames.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        }

        if (whileWriting)
            whileWriting();
    }

    std::vector<std::vector<juce::uint8>> take()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return std::exchange (frames, {});
    }

    std::mutex mutex;
    std::vector<std::vector<juce::uint8>> frames;

    // Called on the writing thread while a frame is being written (passes run
    // on the test's thread, so it may look at the sender).
    std::function<void()> whileWriting;
};

struct Events final : QORProtocolMessageSender::Listener
{
    void connectionStateChanged (bool isConnected) override { states.push_back (isConnected); }
    void protocolReady() override { ++ready; }
    void slotReadIncomplete (int slot, const juce::String& what) override { incomplete.push_back ({ slot, what }); }
    void settingsUnread (const juce::String& why) override { unreadSettings = why; }

    std::vector<bool> states;
    int ready = 0;
    std::vector<std::pair<int, juce::String>> incomplete;
    juce::String unreadSettings;
};

class SenderPassTest : public ::testing::Test
{
protected:
    SenderPassTest()
    {
        device->setEndpoint (&wire);
        midi.openDevice (false, 0);
        sender.setClock ([this]
                         { return now; });
        sender.setLog ([this] (const juce::String& line)
                       { logLines.add (line); });
        sender.addListener (&events);
        sender.processPass(); // the first pass, at time 0
    }

    ~SenderPassTest() override { device->setEndpoint (nullptr); }

    /** Passes every 10 ms up to and including time t. */
    void runUntil (juce::int64 t)
    {
        while (now + 10 <= t)
        {
            now += 10;
            sender.processPass();
        }
    }

    void reply (QORReceiveMessage& m) { sender.handleReply (&m); }

    /** Connects to the one-slot model and answers the first request, the settings. */
    void connectAndAnswerTheSettings()
    {
        connect (2);
        runUntil (now + 30);
        ASSERT_EQ (wire.take().size(), 1u);
        QORSynthSettingMessage settings;
        reply (settings);
    }

    /** Passes every millisecond until something is written or time t has passed; what was written. */
    std::vector<std::vector<juce::uint8>> passUntilWritten (juce::int64 t)
    {
        std::vector<std::vector<juce::uint8>> written;

        while (written.empty() && now < t)
        {
            ++now;
            sender.processPass();
            written = wire.take();
        }

        return written;
    }

    /** Answers every frame the sender writes, as the instrument would, until the
        link is ready (or 8 s have passed); `answered` decides which frames get a
        reply, `stamp` fills each patch acknowledgement.
    */
    void answerUntilReady (const std::function<bool (const std::vector<juce::uint8>&)>& answered,
                           const std::function<void (QORPatchAckMessage&)>& stamp);

    void connect (int model = 0)
    {
        runUntil (2010);
        ASSERT_EQ (wire.take().size(), 1u);
        QORIAmMessage iAm;
        iAm.model = model;
        reply (iAm);
    }

    static int subCommandOf (const std::vector<juce::uint8>& f) { return f.size() > 5 ? f[5] : -1; }

    juce::int64 now = 0;
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    Wire wire;
    QORMIDI midi { { device } };
    QORProtocolMessageSender sender { midi };
    Events events;
    juce::StringArray logLines;
};

// The reply that answers a slot-read request, by the request's sub-command.
inline QORReceiveMessage* makeReplyFor (int subCommand)
{
    switch (subCommand)
    {
        case 0x20: return new QORHeaderAndNameMessage();
        case 0x4B: return new QORModuleDumpMessage();
        case 0x53: return new QORCableDumpMessage();
        case 0x4C: return new QORParameterDumpMessage();
        case 0x66: return new QORMorphMapDumpMessage();
        case 0x63: return new QORKnobMapDumpMessage();
        case 0x61: return new QORMIDIControlMapDumpMessage();
        case 0x4F: return new QORCustomDumpMessage();
        case 0x4E: return new QORNameDumpMessage();
        case 0x68: return new QORNoteDumpMessage();
        case 0x2E: return new QORParameterSelectAckMessage();
        default: return new QORErrorMessage();
    }
}

// The same for a request frame: a dump of one area names the area asked for (byte 6).
inline QORReceiveMessage* makeReplyFor (const std::vector<juce::uint8>& request)
{
    auto* reply = makeReplyFor (request.size() > 5 ? (int) request[5] : -1);

    if (request.size() == 9)
        reply->setLocation (request[6]);

    return reply;
}

inline void SenderPassTest::answerUntilReady (const std::function<bool (const std::vector<juce::uint8>&)>& answered,
                                              const std::function<void (QORPatchAckMessage&)>& stamp)
{
    while (now < 2010 + 8000 && events.ready == 0)
    {
        now += 10;
        sender.processPass();

        for (auto& f : wire.take())
        {
            const auto sub = subCommandOf (f);

            if (! answered (f))
                continue;

            QORPatchAckMessage ack;
            QORParseIsFinishAckMessage done;
            QORPatchListMessage page;
            page.moreCode = QORPatchListMessage::listComplete;
            QORSynthSettingMessage settings;

            if (sub == 0x35)
            {
                stamp (ack);
                sender.handleReply (&ack);
            }
            else if (sub == 0x70 || sub == 0x34)
                sender.handleReply (&done);
            else if (sub == 0x14)
                sender.handleReply (&page);
            else if (sub == 0x02)
                sender.handleReply (&settings);
            else
                sender.handleReply (std::unique_ptr<QORReceiveMessage> (makeReplyFor (f)).get());
        }
    }
}

inline QORSendMessage::Ptr moveModule (int slot, int module)
{
    auto* m = new QORMoveModuleMessage();
    QORSendMessage::Ptr owner (m);
    m->setSlot (slot);
    m->setLocation (1);
    m->setModule (module);
    m->setColumn (1);
    m->setRow (2);
    return owner;
}
} // namespace senderpass
