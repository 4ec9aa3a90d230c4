#include "EditTestFixture.h"

#include "simulator/SimModel.h"
#include "simulator/SimFrames.h"

/*  An acknowledgement of a slot's patch that no request awaits (one answered
    late after its request was asked again, or a copy of one) may come at any
    moment of a read of that slot. It neither starts the read over in the
    editor's count of the dumps nor ends it: the read still ends whole, as the
    link counts it, and the slot does not stay being read.
*/
using namespace edittest;

namespace
{
class ReadWithStrayAcknowledgement : public EditorWithInstrument
{
protected:
    struct Stray
    {
        std::atomic<int> requestKind { -1 }; // the record kind of slot B's read request it comes before
        std::atomic<bool> sent { false };
    };

    void SetUp() override
    {
        const auto& files = realPatchFiles();
        ASSERT_GE (files.size(), 4);

        putPatchFilesInMemory ([&files] (int i)
                               { return files[i]; });

        connectWithRealPatches();

        // Handed on, and taken by the link, before the chosen request leaves.
        auto* instrument = &sim;
        auto* midiDevice = device.get();
        editor.protocol->getSender().setHoldBeforeWrite ([stray = stray, instrument, midiDevice] (const QORSendMessage& m)
                                                         {
                                                             // The read's requests are short: the kind, and a location for some.
                                                             if (m.getSlot() != 1 || m.getLength() < 8 || m.getLength() > 9
                                                                 || m.getBytes()[5] != stray->requestKind.load() || stray->sent.exchange (true))
                                                                 return;

                                                             instrument->sendStrayFrame (qorsim::frames::patchAck (1, instrument->getPatchId (1)));
                                                             waitUntil ([midiDevice]
                                                                        { return midiDevice->getNumPendingMessages() == 0; },
                                                                        5000); });
    }

    std::shared_ptr<Stray> stray = std::make_shared<Stray>();
};

TEST_F (ReadWithStrayAcknowledgement, ACopyOfTheSlotsPatchAcknowledgementInsideAReadNeitherRestartsNorStallsIt)
{
    struct Case
    {
        const char* what;
        int requestKind;
    };

    // Before the header nothing of the read has come yet; after the notes
    // every dump has, and the read waits only for its last two answers.
    const Case cases[] = {
        { "before the header", 0x20 },
        { "before a module dump", 0x4B },
        { "before the custom values", 0x4F },
        { "before the notes", 0x68 },
        { "before parse finished", 0x70 },
        { "before the selected parameter", 0x2E },
    };

    auto position = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stray->sent = false;
        stray->requestKind = c.requestKind;

        // Another patch loaded on the panel: the link reads slot B.
        sim.loadPatchOnPanel (1, 0, position);
        position = (position + 1) % 4;

        ASSERT_TRUE (waitUntil ([this]
                                { return stray->sent.load(); },
                                10000));
        ASSERT_TRUE (waitForQueue (10000));

        EXPECT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (1); },
                                10000))
            << getLog().joinIntoString ("\n");
        EXPECT_FALSE (editor.isSlotIncomplete (1));
        expectSlotInstrumentEqual (1);
    }
}
} // namespace
