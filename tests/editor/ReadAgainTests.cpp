#include "EditTestFixture.h"

#include "link/QORPatchEncoder.h"
#include "model/QORPatchFile.h"

/*  A slot read again keeps the patch the editor held, shown and saved as it
    stands, until the read arrives whole; a read that brings back the same
    patch keeps the notes the musician wrote, which the instrument does not
    keep. A patch the instrument got meanwhile starts without them.
*/
using namespace edittest;

namespace
{
class ReadAgain : public EditorWithInstrument
{
protected:
    void SetUp() override { connectWithRealPatches(); }

    /** Stores notes in the slot's patch, as the slot window does. */
    void writeNotes (int slot, const juce::String& notes)
    {
        const juce::ScopedLock sl (editor.lock);
        editor.synth->getSlot (slot)->patch->notes = notes;
    }

    juce::String notesOf (int slot)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (slot)->patch->notes;
    }

    void loseLink()
    {
        sim.setResponding (false);
        waitForLoss();
    }
};

TEST_F (ReadAgain, AnEditTheInstrumentNeverConfirmsLeavesTheHeldPatchWithTheEditInTheSlot)
{
    const auto before = editor.getSlotPatch (0);
    const auto modulesBefore = modelPatch (0).poly.modules.size();
    writeNotes (0, "filter first, then the delay");

    // The instrument stops answering: the module added is never confirmed,
    // the slot is read back and the link given up.
    sim.setResponding (false);
    ASSERT_GE (editor.addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    waitForLoss();

    // The musician's patch, with the module, is still the slot's.
    EXPECT_EQ (editor.getSlotPatch (0), before);
    EXPECT_EQ (modelPatch (0).poly.modules.size(), modulesBefore + 1);
    EXPECT_EQ (notesOf (0), "filter first, then the delay");
    EXPECT_FALSE (editor.isSlotIncomplete (0));

    // Back and read whole, it waits for the musician's choice; the
    // instrument's patch taken replaces it, with its notes.
    bringBack();
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotAwaitingChoice (0); }));
    EXPECT_EQ (editor.getSlotPatch (0), before);
    ASSERT_TRUE (editor.takeInstrumentPatch (0).wasOk());
    expectSlotInstrumentEqual (0);
    EXPECT_NE (editor.getSlotPatch (0), before);
    EXPECT_EQ (notesOf (0), "filter first, then the delay");
    EXPECT_FALSE (editor.isSlotHeld (0));
}

TEST_F (ReadAgain, NotesStayWithThePatchTheSlotHeldAndNeverGoToAnother)
{
    using Instrument = qorsim::SimulatedInstrument;

    struct Case
    {
        const char* what;
        bool linkLost;
        std::function<void (Instrument&)> onInstrument;
        bool notesKept;
    };

    const Case cases[] = {
        { "the same patch after a loss", true, [] (Instrument&) {}, true },
        { "another patch loaded while away", true, [] (Instrument& instrument)
          { instrument.setSlotPatch (0, instrument.getSlotPatch (1)); },
          false },
        { "the same patch loaded anew while away", true, [] (Instrument& instrument)
          { instrument.setSlotPatch (0, instrument.getSlotPatch (0)); },
          false },
        { "a patch loaded on the panel", false, [] (Instrument& instrument)
          {
              instrument.setMemoryPatch (0, 0, instrument.getSlotPatch (0));
              instrument.loadPatchOnPanel (0, 0, 0);
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeNotes (0, juce::String ("notes of ") + c.what);
        writeNotes (2, "the third slot's notes");
        const auto idBefore = sim.getPatchId (0);

        if (c.linkLost)
        {
            loseLink();
            c.onInstrument (sim);
            bringBack();
        }
        else
        {
            c.onInstrument (sim);
            ASSERT_TRUE (waitUntil ([this, idBefore]
                                    {
                                        const juce::ScopedLock sl (editor.lock);
                                        return editor.synth->getSlot (0)->patchId != idBefore && ! editor.isSlotBeingRead (0); }));
        }

        expectSlotInstrumentEqual (0);
        EXPECT_EQ (notesOf (0), c.notesKept ? juce::String ("notes of ") + c.what : juce::String());
        EXPECT_EQ (notesOf (2), "the third slot's notes");
        EXPECT_FALSE (editor.isSlotHeld (0));
    }
}

TEST_F (ReadAgain, AnUploadWhoseAcknowledgementIsLostOrLateIsReadBackWithItsNotes)
{
    using Kind = qorsim::Fault::Kind;
    const auto file = realPatchFiles()[0];

    struct Case
    {
        const char* what;
        Kind kind;
        double delayMs;
    };

    for (const auto& c : { Case { "lost", Kind::drop, 0.0 }, Case { "late", Kind::delay, 1000.0 } })
    {
        SCOPED_TRACE (c.what);
        auto read = readPatchFile (file);
        ASSERT_TRUE (read.wasOk()) << read.error;
        read.patch->notes = juce::String ("notes of the upload, ") + c.what;
        const auto packets = (int) QORPatchEncoder (*read.patch).encodePatch().size();

        // The last packet's acknowledgement never comes in time: the upload is
        // given up and the slot read back.
        qorsim::Fault fault;
        fault.kind = c.kind;
        fault.requestKind = 55;
        fault.skip = packets - 1;
        fault.delayMs = c.delayMs;
        sim.addFault (fault);

        const auto linesBefore = getLog().size();
        ASSERT_TRUE (editor.loadPatch (3, read.patch).wasOk());
        ASSERT_TRUE (waitUntil ([this]
                                { return sim.getNumPendingFaults() == 0; }));
        ASSERT_TRUE (waitForQueue (20000));
        ASSERT_TRUE (waitUntil ([this]
                                { return ! editor.isSlotBeingRead (3); }));
        const auto log = getLog();
        ASSERT_TRUE (juce::StringArray (log.begin() + linesBefore, log.size() - linesBefore).joinIntoString ("\n").contains ("the slot is read back"));

        expectSlotInstrumentEqual (3);
        EXPECT_NE (editor.getSlotPatch (3), read.patch);
        EXPECT_EQ (notesOf (3), juce::String ("notes of the upload, ") + c.what);
    }
}

TEST_F (ReadAgain, ANewLinkKeepsThePatchesShownUntilReadAndTheirNotes)
{
    writeNotes (1, "kept across Setup > Midi");
    const auto before = editor.getSlotPatch (1);

    // The instrument does not answer the new link: nothing is read, and the
    // slot still holds the musician's patch.
    sim.setResponding (false);
    editor.resetConnection();
    EXPECT_EQ (editor.getSlotPatch (1), before);

    sim.setResponding (true);
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.ready.load(); },
                            30000));
    expectSlotInstrumentEqual (1);
    EXPECT_EQ (notesOf (1), "kept across Setup > Midi");
}
} // namespace
