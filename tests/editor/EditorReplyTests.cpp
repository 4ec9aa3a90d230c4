/*
 * Messages built from a known patch, settings record or memory list are fed to an editor, and the
 * tests then compare its model, the listener counters and the log with what went in. Order decides
 * the outcome: the report or acknowledgement delivered first sets the slot's patch id, and the
 * dumps after it are judged against that id and against whether a read is open. The log counts
 * matter as much as the model, since they tell which rule turned a message away.
 */
#include "EditorTestHelpers.h"

#include "helpers/RealPatches.h"
#include "link/QORInstrumentMessages.h"

/*  The editor core applying replies and dumps: whole slot reads of real
    patches, the instrument's settings and memory pages, and the replies that
    must not land (late, duplicated, for a patch being replaced).
*/
using namespace editortest;
using namespace qorsim;

namespace
{
struct SlotReadCase
{
    const char* file;
    int slot;
    int patchId;
};

class SlotRead : public UnlinkedEditor,
                 public ::testing::WithParamInterface<SlotReadCase>
{
};

// The rows use the slots 0 to 3 once each, with patch ids from 1 to 127. One file appears twice,
// in slots 0 and 3, so a mix-up of slot and content would show.
const SlotReadCase slotReadCases[] = {
    { "nordmicromodular/8VoicePiano.pch", 0, 1 },
    { "nord-modular-book/CS40M.pch", 1, 7 },
    { "nord-modular-book/Arp2600.pch", 2, 127 },
    { "nordmicromodular/8VoicePiano.pch", 3, 42 },
};
} // namespace

TEST_P (SlotRead, ARealPatchReadFromTheInstrumentEqualsIt)
{
    const auto c = GetParam();
    const auto p = realPatch (c.file);

    deliverSlotRead (c.slot, c.patchId, p);

    EXPECT_TRUE (patchOf (editor, c.slot) == p) << c.file;
    EXPECT_EQ (synth().getSlot (c.slot)->patchId, c.patchId);
    EXPECT_FALSE (editor.isSlotBeingRead (c.slot));
    // The log is checked as well, so that a part refused on the way cannot hide behind a matching
    // end result.
    EXPECT_EQ (logLines.count ("refused"), 0) << logLines.lines.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (RealPatches, SlotRead, ::testing::ValuesIn (slotReadCases));

//==============================================================================
using Replies = UnlinkedEditor;

TEST_F (Replies, EveryRealPatchReadFromTheInstrumentEqualsIt)
{
    // Counts patches that loaded, and picks slot and id from that count: the sixth patch (read =
    // 5) goes to slot 1 with id 15. At read = 100 the pair slot 0, id 10 comes round again.
    int read = 0;

    for (auto& f : realpatches::files())
    {
        Patch p;
        juce::String error;

        if (! loadPatchFile (f, p, error))
            continue;

        SCOPED_TRACE (f.getFileName().toStdString());
        const int slot = read % 4;
        // The report must come first: it puts a new patch object in the slot, so the read does not
        // build on the patch left there four reads earlier.
        deliver (frames::newPatchInSlot (false, slot, 10 + read % 100));
        deliverSlotRead (slot, 10 + read % 100, p);
        EXPECT_TRUE (patchOf (editor, slot) == p);
        ++read;
    }

    // Files that fail to load are skipped, so without this bound the test would pass with no patch
    // read at all.
    EXPECT_GT (read, 150);
}

TEST_F (Replies, DuplicatedDumpsAddNothingTwice)
{
    const auto p = realPatch ("nord-modular-book/CS40M.pch");
    deliverSlotRead (0, 3, p);

    // Both sections are sent again, the poly section (1) before section 0.
    for (int location : { 1, 0 })
    {
        deliver (frames::moduleDump (0, 3, p, location));
        deliver (frames::cableDump (0, 3, p, location));
    }

    deliver (frames::morphMapDump (0, 3, p));
    deliver (frames::knobMapDump (0, 3, p));
    deliver (frames::controllerMapDump (0, 3, p));

    EXPECT_TRUE (patchOf (editor, 0) == p);
    // Two dumps for each of two sections, plus three maps, make seven.
    EXPECT_EQ (logLines.count ("a duplicate, dropped"), 7);
}

TEST_F (Replies, ADumpForAnotherPatchIdIsDropped)
{
    const auto p = realPatch ("nord-modular-book/CS40M.pch");
    // Gives slot 0 the id 3, so that the dumps below, carrying id 2, do not match it.
    deliver (frames::patchAck (0, 3));

    // Late replies for the patch the slot held before.
    deliver (frames::headerDump (0, 2, p));
    deliver (frames::moduleDump (0, 2, p, 1));

    EXPECT_EQ (patch (0).polySection.modules.size(), 0);
    EXPECT_EQ (patch (0).name, "NO NAME");
    EXPECT_EQ (logLines.count ("late, dropped"), 2);
}

TEST_F (Replies, ANewPatchReportDuringASlotReadGivesOneCleanRead)
{
    const auto oldPatch = realPatch ("nord-modular-book/CS40M.pch");
    const auto newPatch = realPatch ("nordmicromodular/8VoicePiano.pch");

    deliver (frames::patchAck (1, 4));
    deliver (frames::headerDump (1, 4, oldPatch));
    deliver (frames::moduleDump (1, 4, oldPatch, 1));
    // Kept for its address alone. The report below replaces the slot's patch, so nothing may be
    // read through this pointer afterwards.
    const auto* oldObject = synth().getSlot (1)->patch.get();

    deliver (frames::newPatchInSlot (false, 1, 5));

    // The report alone does all this, before any dump of the new patch: new object, new id, slot
    // selected, read marked as pending, listeners told once.
    EXPECT_NE (synth().getSlot (1)->patch.get(), oldObject);
    EXPECT_EQ (synth().getSlot (1)->patchId, 5);
    EXPECT_EQ (synth().selectedSlot, 1);
    EXPECT_TRUE (synth().getSlot (1)->selected);
    EXPECT_TRUE (editor.isSlotBeingRead (1));
    EXPECT_EQ (modelListener.slotPatches.load(), 1);

    // The reply to the request that was on its way, answered for the new patch:
    // it comes before the new read has begun and is dropped.
    deliver (frames::cableDump (1, 5, newPatch, 1));
    deliver (frames::morphMapDump (1, 5, newPatch));
    // Both dumps carry the slot's current id 5, so an id check alone would let them in. What stops
    // them is that the read has not begun.
    EXPECT_EQ (logLines.count ("not being read yet"), 2);

    deliverSlotRead (1, 5, newPatch);

    EXPECT_TRUE (patchOf (editor, 1) == newPatch);
    EXPECT_FALSE (editor.isSlotBeingRead (1)) << logLines.lines.joinIntoString ("\n");
}

TEST_F (Replies, AcknowledgementOfAPatchSetsOnlyItsId)
{
    deliver (frames::patchAck (1, 77));

    EXPECT_EQ (synth().getSlot (1)->patchId, 77);
    EXPECT_EQ (synth().getSlot (0)->patchId, 0);
    // Unlike a new patch report, an acknowledgement is silent towards the listeners.
    EXPECT_EQ (modelListener.synthChanges.load() + modelListener.slotPatches.load(), 0);
}

//==============================================================================
TEST_F (Replies, SettingsReplyTellsTheListenersTwentyTwoTimes)
{
    Settings s;
    s.name = "Studio";
    s.masterTune = 200; // -56 in the signed form
    s.midiChannels = { { 4, 5, 6, 7 } };
    s.slotActive = { { true, false, true, false } };
    s.selectedSlot = 2;
    s.voiceCounts = { { 3, 1, 4, 2 } };
    deliver (frames::settingsDump (s));

    EXPECT_EQ (modelListener.synthChanges.load(), 22);
    EXPECT_EQ (synth().name, "Studio");
    EXPECT_EQ (synth().masterTune, -56);
    EXPECT_EQ (synth().getSlot (3)->midiChannel, 7);
    EXPECT_TRUE (synth().getSlot (2)->active);
    EXPECT_FALSE (synth().getSlot (1)->active);
    // The selection is held twice, as a number and as a flag on each slot, and both have to follow
    // the reply.
    EXPECT_EQ (synth().selectedSlot, 2);
    EXPECT_TRUE (synth().getSlot (2)->selected);
    EXPECT_FALSE (synth().getSlot (0)->selected);
    // Voice counts are kept in the slot's patch: entry 2 of the list is 4.
    EXPECT_EQ (patch (2).currentVoices, 4);
}

TEST_F (Replies, PatchMemoryPagesAndDeleteResponses)
{
    // One flat list for the whole memory; the indexes used here, with a gap at 3 and 4, lie in
    // bank 0.
    std::vector<MemoryEntry> memory ((size_t) (numBanks * numPositions));

    for (int i : { 0, 1, 2, 5, 6 })
    {
        memory[(size_t) i].used = true;
        memory[(size_t) i].patch.name = "P" + juce::String (i);
    }

    deliver (frames::patchListPage (memory, 0, 0, 3)); // three entries, more follow
    EXPECT_EQ (modelListener.patchLists.load(), 3);

    deliver (frames::patchListPage (memory, 0, 3, 3)); // the last two, the list ends
    // Three more calls for two entries: the page that ends the list gives one call beyond its
    // entries.
    EXPECT_EQ (modelListener.patchLists.load(), 6);
    EXPECT_EQ (synth().getPatchListEntry (0, 6)->name, "P6");
    // Positions count from 0, the number shown counts from 1, so position 6 is number 7.
    EXPECT_EQ (synth().getPatchListEntry (0, 6)->number, 7);
    EXPECT_TRUE (synth().getPatchListEntry (0, 6)->used);
    EXPECT_EQ (synth().memoryUsed, 5);

    // Bank 2, position 4, and then the count of patches still stored, from which the free memory
    // is worked out below.
    deliver (frames::deleteResponse (2, 4, 4));
    const auto* deleted = synth().getPatchListEntry (2, 4);
    EXPECT_EQ (deleted->number, 5);
    EXPECT_EQ (deleted->name, "< Unused >");
    EXPECT_FALSE (deleted->used);
    EXPECT_EQ (synth().memoryFree, synth().memoryCapacity - 4);
    EXPECT_EQ (modelListener.patchLists.load(), 7);
}

TEST_F (Replies, HeaderSeparatorIsHeldWithinTheView)
{
    struct Case
    {
        int separator, expected;
    };

    for (auto c : { Case { 30, 45 }, Case { 900, 800 }, Case { 4095, 800 }, Case { 300, 300 } })
    {
        Patch p;
        p.header.separatorPosition = c.separator;
        // Id 0 is what a slot has before any acknowledgement, so these headers match without one.
        deliver (frames::headerDump (0, 0, p));
        EXPECT_EQ (patch (0).separatorPosition, c.expected) << c.separator;
        EXPECT_EQ (patch (0).headerExtra0, 0);
    }
}

TEST_F (Replies, DumpsForSlotsModulesAndParametersThatDoNotExistChangeNothing)
{
    const auto p = realPatch ("nord-modular-book/CS40M.pch");
    deliverSlotRead (0, 3, p);

    // The same dumps sent for slot B, which holds an empty patch: nothing of them
    // can land, and what cannot is logged.
    deliver (frames::patchAck (1, 8));
    deliver (frames::cableDump (1, 8, p, 1));
    deliver (frames::parameterDump (1, 8, p, 1));
    deliver (frames::knobMapDump (1, 8, p));
    deliver (frames::morphMapDump (1, 8, p));

    EXPECT_EQ (patch (1).polySection.modules.size(), 0);
    EXPECT_EQ (patch (1).morphMap.assignments.size(), 0);

    for (auto& k : patch (1).knobMap)
        EXPECT_TRUE (k.isFree());

    EXPECT_GT (logLines.count ("refused") + logLines.count ("does not exist"), 0);
    // Slot 0 does hold the modules these dumps name, so a dump applied to the wrong slot would
    // show here.
    EXPECT_TRUE (patchOf (editor, 0) == p);
}
