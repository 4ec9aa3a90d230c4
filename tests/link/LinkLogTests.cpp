#include "link/QORLogLimiter.h"
#include "link/QORProtocolMessageReceiver.h"

#include <gtest/gtest.h>

/*  What the link writes when its input turns to noise: nothing on standard
    output, and a log that stays small however many stray frames arrive.
*/
namespace
{
TEST (LinkLog, AFloodOfStrayFramesPrintsNothingAndLogsABoundedNumberOfLines)
{
    QORProtocolMessageReceiver receiver;
    juce::StringArray lines;
    receiver.setLog ([&lines] (const juce::String& line)
                     { lines.add (line); });

    // Frames the receiver prints as anomalies, refuses, or cannot place.
    const std::vector<std::vector<juce::uint8>> strays {
        { 0xF0, 0x33, 0x5C, 0x06, 0x00, 0x70, 0x75, 0xF7 }, // code 23: its bytes
        { 0xF0, 0x33, 0x7C, 0x06, 0x00, 0xF7 },             // code 31
        { 0xF0, 0x33, 0x50, 0x06, 0x00, 0x7E, 0x01, 0x00, 0xF7 },
        { 0xF0, 0x12, 0x34, 0xF7 },
    };

    ::testing::internal::CaptureStdout();

    for (int i = 0; i < 20000; ++i)
    {
        const auto& f = strays[(size_t) i % strays.size()];
        receiver.parseShortMessage (f.data(), (int) f.size());
    }

    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "");
    EXPECT_GT (lines.size(), 0);
    EXPECT_LT (lines.size(), 1000);
}

TEST (LinkLog, TheLimiterCountsWhatItLeavesOutAndSaysSoInTheNextWindow)
{
    juce::StringArray lines;
    juce::int64 now = 0;
    QORLogLimiter limiter ([&lines] (const juce::String& line)
                           { lines.add (line); },
                           3, 1000);
    limiter.setClock ([&now]
                      { return now; });

    for (int i = 0; i < 10; ++i)
        limiter.write ("line " + juce::String (i));

    EXPECT_EQ (lines, juce::StringArray ({ "line 0", "line 1", "line 2" }));

    now = 999;
    limiter.write ("still the first window");
    EXPECT_EQ (lines.size(), 3);

    now = 1000;
    limiter.write ("the next window");
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[3], "Link: 8 further log line(s) left out");
    EXPECT_EQ (lines[4], "the next window");
}
} // namespace

#include "link/QORProtocolMessageSender.h"
#include "link/QORVirtualMidiDevice.h"

namespace
{
/** Takes what is written to juce::Logger while it lives. */
struct CapturedLogger final : juce::Logger
{
    CapturedLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

TEST (LinkLog, AHandshakeWithNoOutputOpenIsLoggedOnceNotAtEveryAttempt)
{
    // An instance opened with no instrument: no output open, the handshake
    // tried every 2 s.
    CapturedLogger logger;
    auto device = std::make_shared<QORVirtualMidiDevice>();
    QORMIDI midi { { device } };
    QORProtocolMessageSender sender { midi };
    juce::StringArray senderLines;
    juce::int64 now = 0;
    sender.setClock ([&now]
                     { return now; });
    sender.setLog ([&senderLines] (const juce::String& line)
                   { senderLines.add (line); });

    const auto runUntil = [&] (juce::int64 t)
    {
        for (; now <= t; now += 10)
            sender.processPass();
    };

    // The first attempt says what happened.
    runUntil (2100);
    const auto firstSender = senderLines;
    const auto firstMidi = logger.lines;
    ASSERT_GT (firstSender.size(), 0);
    ASSERT_EQ (firstMidi.size(), 1);

    // Ten more attempts say nothing new.
    runUntil (2100 + 10 * 2010);
    EXPECT_EQ (senderLines, firstSender);
    EXPECT_EQ (logger.lines, firstMidi);

    // With an output open the handshake is written again; closed once more,
    // the change is told once more.
    struct Wire final : QORVirtualMidiDevice::Endpoint
    {
        void messageFromSystem (const juce::MidiMessage&) override { ++frames; }
        std::atomic<int> frames { 0 };
    } wire;

    device->setEndpoint (&wire);
    ASSERT_TRUE (midi.openDevice (false, 0));
    runUntil (now + 2010);
    EXPECT_EQ (wire.frames.load(), 1);
    midi.closeDevice (false, 0);

    for (int attempt = 0; attempt < 5; ++attempt)
        runUntil (now + 2010);

    const auto refusals = [] (const juce::StringArray& lines)
    {
        int n = 0;

        for (auto& line : lines)
            n += line.contains ("refused") ? 1 : 0;

        return n;
    };

    EXPECT_EQ (refusals (senderLines), 2 * refusals (firstSender));
    EXPECT_EQ (logger.lines.size(), 2);
    device->setEndpoint (nullptr);
}
} // namespace
