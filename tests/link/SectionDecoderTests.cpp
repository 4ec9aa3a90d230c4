/*
 * Checks what the frame parser makes of section dumps and patch list pages, both good and broken.
 * Section writes a stream field by field, starting with the 8-bit id; parse wraps it in a frame
 * and runs the parser, and parseAs also checks the message type and hands the message over. Patch
 * list pages are plain byte lists, so they go through makeFrame instead. Good input is compared
 * field by field, while broken input must give no message and a reason for the refusal. The
 * fixture's module types matter because parameter values are read with widths taken from them.
 */
#include "LinkTestHelpers.h"
#include "link/QORDumpMessages.h"
#include "link/QORInstrumentMessages.h"
#include "link/QORPatchReportMessages.h"
#include "model/QORPatch.h"

namespace
{
using namespace linktest;

/** A section stream built field by field. */
struct Section
{
    // The id has to be the first 8 bits of the stream, so it is written before any field can be
    // added.
    explicit Section (int id) { s.appendBits (8, id); }

    // Returns the section itself, so that fields can be chained in stream order.
    Section& bits (int width, int value)
    {
        s.appendBits (width, value);
        return *this;
    }

    // Pass false for terminate when the name has 16 characters, which has no 0 byte after it, or
    // to leave a shorter name without its end on purpose. The cast keeps characters above 127 from
    // turning negative.
    Section& name (const char* text, bool terminate = true)
    {
        for (auto p = text; *p != 0; ++p)
            s.appendBits (8, (juce::uint8) *p);
        if (terminate)
            s.appendBits (8, 0);
        return *this;
    }

    QORParseResult parse (int slot = 1, int patchId = 6) const
    {
        return parseFrame (makeWholeSectionFrame (s, slot, patchId));
    }

    // Uses EXPECT and not ASSERT because GoogleTest's ASSERT macros only work in functions
    // returning void. The message changes owner here: release has to come before the new
    // unique_ptr is returned, or both pointers would delete it.
    template <typename M>
    std::unique_ptr<M> parseAs (int slot = 1, int patchId = 6) const
    {
        auto r = parse (slot, patchId);
        EXPECT_TRUE (r.hasMessage()) << r.rejection;
        EXPECT_EQ (r.delivery, QORParseResult::Delivery::reply);
        auto* m = dynamic_cast<M*> (r.message.get());
        EXPECT_NE (m, nullptr);
        r.message.release();
        return std::unique_ptr<M> (m);
    }

    QORBitStream s;
};

using SectionDecoder = WithTestModuleTypes;

TEST_F (SectionDecoder, AnUnknownIdIsPrintedAndDeliversNothing)
{
    auto r = Section (4).bits (8, 0).parse();
    // An id the parser does not know leaves a printed line, whereas the known ids in the next test
    // leave only a rejection text.
    EXPECT_FALSE (r.hasMessage());
    EXPECT_EQ (r.printed, "UNKNOWN Message with id : 4 \n");
}

TEST_F (SectionDecoder, SectionsSentOnlyByTheEditorAreDroppedSilently)
{
    for (int id : { 39, 48, 54, 55, 81 })
    {
        auto r = Section (id).bits (32, 0).parse();
        EXPECT_FALSE (r.hasMessage()) << id;
        EXPECT_TRUE (r.printed.isEmpty()) << id;
        EXPECT_TRUE (r.rejection.isNotEmpty()) << id;
    }
}
// Laid out by hand (sections written field by field).
// clang-format off

TEST_F (SectionDecoder, ModuleList)
{
    // After the id come the location (1 bit) and the module count (7), then type, index, column
    // and row in 7 bits each.
    auto m = Section (74).bits (1, 1).bits (7, 2)
                 .bits (7, typeWithParameters).bits (7, 1).bits (7, 0).bits (7, 3)
                 .bits (7, typeWithMeters).bits (7, 12).bits (7, 2).bits (7, 40)
                 .parseAs<QORModuleDumpMessage> (2, 9);

    EXPECT_EQ (m->getSlot(), 2);
    EXPECT_EQ (m->getPatchId(), 9);
    EXPECT_EQ (m->getLocation(), 1);
    ASSERT_EQ (m->modules.size(), 2u);
    EXPECT_EQ (m->modules[1].type, typeWithMeters);
    EXPECT_EQ (m->modules[1].index, 12);
    EXPECT_EQ (m->modules[1].column, 2);
    EXPECT_EQ (m->modules[1].row, 40);
    // The location is sent once, at the head of the list, and the decoder gives it to the modules.
    EXPECT_EQ (m->modules[1].location, 1);
}

TEST_F (SectionDecoder, ADamagedDumpIsRefusedThoughItStillDecodes)
{
    // The stream is copied out of the temporary Section here, before the temporary ends with the
    // statement.
    const auto stream = Section (74).bits (1, 1).bits (7, 1)
                            .bits (7, typeWithParameters).bits (7, 8).bits (7, 1).bits (7, 2).s;
    auto frame = makeWholeSectionFrame (stream, 0, 5);
    ASSERT_TRUE (parseFrame (frame).hasMessage());

    // One payload byte changed in transit: the module's row reads 86, not 2.
    frame[frame.size() - 4] ^= 0x15;
    auto r = parseFrame (frame);
    EXPECT_FALSE (r.hasMessage());
    EXPECT_EQ (r.refusedReplyType, QORMessageType::moduleDump);
    EXPECT_EQ (r.refusedSlot, 0);

    // The same bytes a second time are what the instrument sends (line damage
    // does not repeat itself): taken, once, and noted. Other frames between
    // the two change nothing.
    {
        // One parser has to see all these frames, since it remembers the bytes it refused. The
        // other frame has a different value changed, so it does not count as a repeat of the
        // first.
        QORFrameParser parser;
        auto other = frame;
        other[other.size() - 5] ^= 0x01;
        EXPECT_FALSE (parser.parse (frame.data(), (int) frame.size()).hasMessage());
        EXPECT_FALSE (parser.parse (other.data(), (int) other.size()).hasMessage());
        auto again = parser.parse (frame.data(), (int) frame.size());
        ASSERT_TRUE (again.hasMessage());
        EXPECT_EQ (dynamic_cast<QORModuleDumpMessage&> (*again.message).modules.at (0).row, 86);
        EXPECT_TRUE (again.note.contains ("checksum")) << again.note;
        // Taking the dump clears the memory of it, so the same bytes count as damaged again and
        // need another repeat.
        EXPECT_FALSE (parser.parse (frame.data(), (int) frame.size()).hasMessage());
    }

    // With its checksum mended, the same bytes decode to the other row.
    const std::vector<int> summed (frame.begin(), frame.end() - 2);
    // The sum covers the bytes from the start of the frame up to the checksum, leaving out the
    // checksum and the end byte.
    frame[frame.size() - 2] = (juce::uint8) QORFrame::computeChecksum (summed.data(), (int) summed.size());
    auto mended = parseFrame (frame);
    ASSERT_TRUE (mended.hasMessage());
    EXPECT_EQ (dynamic_cast<QORModuleDumpMessage&> (*mended.message).modules.at (0).row, 86);
}

// The 16-character name has no 0 byte after it, so index 5 follows at once. A reader that looked
// for an end there would shift the names behind it.
TEST_F (SectionDecoder, ModuleNamesOfSixteenCharactersAndEmptyOnes)
{
    auto m = Section (90).bits (1, 0).bits (7, 3)
                 .bits (8, 4).name ("ABCDEFGHIJKLMNOP", false)
                 .bits (8, 5).name ("")
                 .bits (8, 6).name ("Osc")
                 .parseAs<QORNameDumpMessage>();

    EXPECT_EQ (m->getLocation(), 0);
    EXPECT_EQ (m->indices, (std::vector<int> { 4, 5, 6 }));
    ASSERT_EQ (m->names.size(), 3u);
    EXPECT_EQ (m->names[0], "ABCDEFGHIJKLMNOP");
    EXPECT_EQ (m->names[1], "");
    EXPECT_EQ (m->names[2], "Osc");
}

TEST_F (SectionDecoder, NamesCarryLatin1Characters)
{
    auto m = Section (90).bits (1, 1).bits (7, 1).bits (8, 2).bits (8, 0xE9).bits (8, 't').bits (8, 0).parseAs<QORNameDumpMessage>();
    ASSERT_EQ (m->names.size(), 1u);
    EXPECT_EQ (m->names[0], juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t")));
}

// The three modules take 7 + 1 + 3, no and 7 + 7 bits of values after their index and type. A
// wrong width for one of them would move the start of the next.
TEST_F (SectionDecoder, ParameterValuesTakeTheirWidthsFromTheModuleTypes)
{
    // A type without parameters takes exactly 14 bits.
    auto m = Section (77).bits (1, 1).bits (7, 3)
                 .bits (7, 1).bits (7, typeWithParameters).bits (7, 100).bits (1, 1).bits (3, 5)
                 .bits (7, 2).bits (7, typeWithoutParameters)
                 .bits (7, 3).bits (7, typeWithMeters).bits (7, 1).bits (7, 127)
                 .parseAs<QORParameterDumpMessage>();

    EXPECT_EQ (m->getLocation(), 1);
    ASSERT_EQ (m->moduleCount, 3);
    EXPECT_EQ (m->modules[0].count, 3);
    EXPECT_EQ (m->modules[0].values[0], 100);
    EXPECT_EQ (m->modules[0].values[1], 1);
    EXPECT_EQ (m->modules[0].values[2], 5);
    EXPECT_EQ (m->modules[1].count, 0);
    EXPECT_EQ (m->modules[2].index, 3);
    EXPECT_EQ (m->modules[2].values[1], 127);
    // -1 means that the list was read to its end.
    EXPECT_EQ (m->stoppedAtType, -1);
}

// Without a definition the length of the module's values is unknown, so the next module cannot be
// found. Module 3 is lost although its type is defined. The message is still delivered with what
// was read before, and moduleCount is 1, not the 3 that the section announced.
TEST_F (SectionDecoder, ParameterValuesStopAtAModuleOfUndefinedType)
{
    auto section = Section (77).bits (1, 0).bits (7, 3)
                       .bits (7, 1).bits (7, typeWithMeters).bits (7, 1).bits (7, 2)
                       .bits (7, 2).bits (7, undefinedType).bits (7, 9).bits (7, 9)
                       .bits (7, 3).bits (7, typeWithMeters).bits (7, 3).bits (7, 4);
    auto r = section.parse();
    ASSERT_TRUE (r.hasMessage());
    auto& m = dynamic_cast<QORParameterDumpMessage&> (*r.message);
    ASSERT_EQ (m.moduleCount, 1);
    EXPECT_EQ (m.modules[0].values[1], 2);
    EXPECT_EQ (m.stoppedAtType, undefinedType);
    EXPECT_TRUE (r.note.contains ("undefined type"));
}

// A cable takes 30 bits: colour (3), module (7), connector (6), an output flag (1) for this first
// end, then module (7) and connector (6) of the second end. The second end has no flag, so its
// last field is 0, an input.
TEST_F (SectionDecoder, Cables)
{
    auto m = Section (82).bits (1, 1).bits (15, 2)
                 .bits (3, 1).bits (7, 4).bits (6, 0).bits (1, 1).bits (7, 5).bits (6, 1)
                 .bits (3, 6).bits (7, 5).bits (6, 2).bits (1, 0).bits (7, 7).bits (6, 63)
                 .parseAs<QORCableDumpMessage>();

    ASSERT_EQ (m->cables.size(), 2u);
    const QORCableModification first { 80, 1, 1, 4, 0, 1, 5, 1, 0 };
    const QORCableModification second { 80, 1, 6, 5, 2, 0, 7, 63, 0 };
    EXPECT_EQ (m->cables[0], first);
    EXPECT_EQ (m->cables[1], second);
}

TEST_F (SectionDecoder, UserCableColoursReachThePatch)
{
    // Poly: two modules of two inputs and one output. The colour-5 cable
    // between the inputs of module 2 comes before the one that drives their net.
    auto m = Section (82).bits (1, 1).bits (15, 2)
                 .bits (3, 5).bits (7, 2).bits (6, 0).bits (1, 0).bits (7, 2).bits (6, 1)
                 .bits (3, 0).bits (7, 1).bits (6, 0).bits (1, 1).bits (7, 2).bits (6, 0)
                 .parseAs<QORCableDumpMessage>();
    ASSERT_EQ (m->cables.size(), 2u);
    EXPECT_EQ (m->cables[0].colour, QORCableColour::user2);

    QORPatch::Ptr patch (new QORPatch());
    ASSERT_NE (patch->addModule (1, typeWithParameters, 0, 0, 1), nullptr);
    ASSERT_NE (patch->addModule (1, typeWithParameters, 1, 0, 2), nullptr);
    auto& poly = patch->polySection;

    // Both cables must be accepted, although the first joins two inputs while no output drives
    // them yet.
    EXPECT_EQ (poly.addCables (m->cables), 2);
    auto* userCable = poly.connections.findCable (poly.findConnector (2, 0, 0), poly.findConnector (2, 1, 0));
    ASSERT_NE (userCable, nullptr);
    EXPECT_EQ (userCable->colour, QORCableColour::user2);
}

// The first module announces three values: 10 and 11 are kept, and its count becomes 2. The 12
// still has to be read, or it would be taken as the start of the next entry.
TEST_F (SectionDecoder, CustomValuesKeepTwoAndReadPastTheRest)
{
    auto m = Section (91).bits (1, 1).bits (7, 2)
                 .bits (7, 3).bits (8, 3).bits (8, 10).bits (8, 11).bits (8, 12)
                 .bits (7, 4).bits (8, 1).bits (8, 99)
                 .parseAs<QORCustomDumpMessage>();

    ASSERT_EQ (m->entries.size(), 2u);
    const QORCustomValues first { 1, 3, 2, { { 10, 11 } } };
    const QORCustomValues second { 1, 4, 1, { { 99, 0 } } };
    EXPECT_EQ (m->entries[0], first);
    EXPECT_EQ (m->entries[1], second);
}

// The stream puts the controller number first, then location, module and parameter; the assignment
// holds the controller last. Location 2 is accepted here, while 3 is refused in the cases below.
TEST_F (SectionDecoder, ControllerMap)
{
    auto m = Section (96).bits (7, 2)
                 .bits (7, 7).bits (2, 1).bits (7, 3).bits (7, 2)
                 .bits (7, 64).bits (2, 2).bits (7, 1).bits (7, 0)
                 .parseAs<QORMIDIControlMapDumpMessage>();

    ASSERT_EQ (m->controllers.size(), 2u);
    EXPECT_EQ (m->controllers[0], (QORMidiControllerAssignment { 1, 3, 2, 7 }));
    EXPECT_EQ (m->controllers[1], (QORMidiControllerAssignment { 2, 1, 0, 64 }));
}

TEST_F (SectionDecoder, KnobMapWithEveryKnobFreeIs23Bits)
{
    Section free (98);
    free.bits (23, 0);
    // A free knob takes a single 0 bit, so the section is 8 + 23 = 31 bits long.
    EXPECT_EQ (free.s.getNumBits(), 31);
    auto m = free.parseAs<QORKnobMapDumpMessage>();
    EXPECT_TRUE (m->knobs.empty());
}

// A used knob takes 17 bits: the flag, location (2), module (7) and parameter (7). The 24th record
// is complete but lies past the last knob, so it must be ignored and not refused.
TEST_F (SectionDecoder, KnobMapReadsNoMoreThan23Records)
{
    Section all (98);
    for (int k = 0; k < 23; ++k)
        all.bits (1, 1).bits (2, k % 2).bits (7, k + 1).bits (7, 3);
    all.bits (1, 1).bits (2, 1).bits (7, 99).bits (7, 99);

    auto m = all.parseAs<QORKnobMapDumpMessage>();
    ASSERT_EQ (m->knobs.size(), 23u);
    EXPECT_EQ (m->knobs[22].knob, 22);
    EXPECT_EQ (m->knobs[22].moduleIndex, 23);
    EXPECT_EQ (m->knobs[22].location, 0);
}

// The range stays 200 in the message and is not turned into -56, the signed value of the same
// eight bits.
TEST_F (SectionDecoder, MorphRangesArriveInTheirEightBitForm)
{
    auto m = Section (101).bits (7, 10).bits (7, 20).bits (7, 30).bits (7, 127)
                 .bits (2, 0).bits (2, 1).bits (2, 2).bits (2, 0)
                 .bits (5, 1)
                 .bits (1, 1).bits (7, 3).bits (7, 2).bits (2, 3).bits (8, 200)
                 .parseAs<QORMorphMapDumpMessage>();

    EXPECT_EQ (m->morphValues, (std::array<int, 4> { { 10, 20, 30, 127 } }));
    EXPECT_EQ (m->keyboardAssignments, (std::array<int, 4> { { 0, 1, 2, 0 } }));
    ASSERT_EQ (m->assignments.size(), 1u);
    EXPECT_EQ (m->assignments[0], (QORMorphAssignment { 1, 3, 2, 3, 200 }));
}

// The first note is sent in any case, and the 5-bit count tells how many follow it: 0 gives one
// note and 31 gives 32. In the full list, notes[31] is therefore the one written with i = 30.
TEST_F (SectionDecoder, CurrentNotes)
{
    auto one = Section (105).bits (7, 60).bits (7, 100).bits (7, 20).bits (5, 0).parseAs<QORNoteDumpMessage>();
    EXPECT_EQ (one->noteCount, 1);
    EXPECT_EQ (one->notes[0], (QORCurrentNote { 60, 100, 20 }));
    EXPECT_EQ (one->notes[1], QORCurrentNote());

    Section full (105);
    full.bits (21, 0).bits (5, 31);
    for (int i = 0; i < 31; ++i)
        full.bits (7, i).bits (7, 1).bits (7, 2);
    auto all = full.parseAs<QORNoteDumpMessage>();
    EXPECT_EQ (all->noteCount, 32);
    EXPECT_EQ (all->notes[31], (QORCurrentNote { 30, 1, 2 }));
}

// Builds synth settings in which the four slots differ, so that a swapped slot or a shifted field
// changes a result. The name is two characters, nameGroup and 'b'. The 8 bits of 27 after each
// channel and the wide runs of zeros keep the later fields at their places.
Section settingsSection (int nameGroup)
{
    Section s (3);
    s.bits (1, 0).bits (7, 0).bits (1, 1).bits (7, 127).bits (8, 120).bits (1, 0).bits (1, 1).bits (1, 0).bits (5, 0)
        .bits (8, 200).bits (1, 0).bits (1, 1).bits (1, 0).bits (5, 0)
        .bits (8, nameGroup).bits (8, 'b').bits (8, 0);
    for (int slot = 0; slot < 4; ++slot)
        s.bits (8, slot + 1).bits (8, 27);
    s.bits (12, 0).bits (1, 1).bits (1, 0).bits (1, 0).bits (1, 1).bits (14, 0).bits (2, 3).bits (8, 0);
    for (int slot = 0; slot < 4; ++slot)
        s.bits (8, 4 - slot);
    return s;
}

TEST_F (SectionDecoder, SynthSettingsTakeTheLowSevenBitsOfEachNameCharacter)
{
    // The low seven bits of 0xC1 are 0x41, the letter A. The tune, sent as 200, is read as a
    // signed byte: 200 - 256 = -56.
    auto m = settingsSection (0xC1).parseAs<QORSynthSettingMessage> (2, 7);
    EXPECT_EQ (m->name, "Ab");
    EXPECT_EQ (m->masterTune, -56);
    EXPECT_EQ (m->midiChannels, (std::array<int, 4> { { 1, 2, 3, 4 } }));
    EXPECT_EQ (m->slotActive, (std::array<bool, 4> { { true, false, false, true } }));
    EXPECT_EQ (m->selectedSlot, 3);
    EXPECT_EQ (m->voiceCounts, (std::array<int, 4> { { 4, 3, 2, 1 } }));
    // The frame was sent for slot 2 and patch 7, but the settings belong to no single slot, so the
    // message reports 0 for both.
    EXPECT_EQ (m->getSlot(), 0);
    EXPECT_EQ (m->getPatchId(), 0);
}

// Builds a header with its name. The fields up to the 100 fill 80 bits after the id; the 8 bits of
// 0 before the name are read as headerExtra3.
Section headerSection (int voiceBits)
{
    Section s (33);
    s.bits (7, 0).bits (7, 127).bits (7, 0).bits (7, 127).bits (5, 2).bits (7, 0).bits (1, 0).bits (1, 1)
        .bits (5, voiceBits).bits (2, 3).bits (12, 700).bits (3, 4).bits (7, 0x7F).bits (1, 1).bits (1, 1).bits (7, 100)
        .bits (8, 0).name ("Pad");
    return s;
}

// The voice field holds one less than the number of voices, so its 5 bits cover 1 to 32; both ends
// are checked.
TEST_F (SectionDecoder, HeaderWithName)
{
    auto none = headerSection (0).parseAs<QORHeaderAndNameMessage>();
    EXPECT_EQ (none->voices, 1);
    EXPECT_EQ (none->name, "Pad");
    EXPECT_EQ (none->separatorPosition, 700);
    EXPECT_EQ (none->headerExtra2, 100);
    EXPECT_EQ (none->headerExtra3, 0);

    EXPECT_EQ (headerSection (31).parseAs<QORHeaderAndNameMessage>()->voices, 32);
}

//==============================================================================
struct TruncatedCase
{
    const char* name;
    // A function, so that the stream is built when the case runs. The lambdas return a copy of the
    // section, since the chained calls give a reference to a temporary.
    std::function<Section()> build;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo (const TruncatedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TruncatedSections : public WithTestModuleTypes,
                          public ::testing::WithParamInterface<TruncatedCase>
{
};

// A section that breaks off may not deliver the part that was read before the break: there must be
// no message at all, and a reason.
TEST_P (TruncatedSections, AreDroppedWhole)
{
    auto r = GetParam().build().parse();
    EXPECT_FALSE (r.hasMessage());
    EXPECT_TRUE (r.rejection.isNotEmpty());
}

// Most cases promise more than they hold: the cable case announces 32767 cables and has the 30
// bits of one, and the parameter case ends after the index of its second module. Four have their
// full length and fail on a value instead: location 3 for a controller or a knob, cable colour 7,
// and a module of type 0 in a module list. A new section type should get a case of either kind
// where it applies.
INSTANTIATE_TEST_SUITE_P (
    Sections, TruncatedSections,
    ::testing::Values (
        TruncatedCase { "moduleCountPastTheEnd", [] { return Section (74).bits (1, 1).bits (7, 20).bits (28, 0); } },
        TruncatedCase { "cableCountPastTheEnd", [] { return Section (82).bits (1, 1).bits (15, 32767).bits (30, 0); } },
        TruncatedCase { "parametersPastTheEnd", [] { return Section (77).bits (1, 1).bits (7, 2).bits (7, 1).bits (7, typeWithParameters).bits (11, 0).bits (7, 2); } },
        TruncatedCase { "nameWithoutItsEnd", [] { return Section (90).bits (1, 1).bits (7, 1).bits (8, 1).name ("abc", false); } },
        TruncatedCase { "customValuesPastTheEnd", [] { return Section (91).bits (1, 1).bits (7, 1).bits (7, 1).bits (8, 200).bits (16, 0); } },
        TruncatedCase { "controllersPastTheEnd", [] { return Section (96).bits (7, 5).bits (23, 0); } },
        TruncatedCase { "controllerLocation3", [] { return Section (96).bits (7, 1).bits (7, 1).bits (2, 3).bits (14, 0); } },
        TruncatedCase { "knobMapCutShort", [] { return Section (98).bits (1, 1).bits (16, 0).bits (1, 1); } },
        TruncatedCase { "knobLocation3", [] { return Section (98).bits (1, 1).bits (2, 3).bits (14, 0).bits (22, 0); } },
        TruncatedCase { "morphAssignmentsPastTheEnd", [] { return Section (101).bits (36, 0).bits (5, 25).bits (25, 0); } },
        TruncatedCase { "notesPastTheEnd", [] { return Section (105).bits (21, 0).bits (5, 31).bits (21, 0); } },
        TruncatedCase { "settingsCutShort", [] { return Section (3).bits (48, 0).name ("a"); } },
        TruncatedCase { "headerWithoutName", [] { return Section (33).bits (80, 0); } },
        TruncatedCase { "morphModuleInAnArea", [] { return Section (74).bits (1, 1).bits (7, 1).bits (7, 0).bits (7, 1).bits (14, 0); } },
        TruncatedCase { "cableColour7", [] { return Section (82).bits (1, 1).bits (15, 1).bits (3, 7).bits (27, 0); } }),
    linktest::CaseName());

// The first frame has no data byte before its checksum and the second has one, whose 7 bits are
// too few for the 8-bit section id.
TEST_F (SectionDecoder, FramesWithoutSectionDataAreRefused)
{
    for (auto frame : { hexBytes ("F0 33 78 06 00 00 F7"), hexBytes ("F0 33 78 06 00 01 00 F7") })
    {
        auto r = parseFrame (frame);
        EXPECT_FALSE (r.hasMessage());
        EXPECT_TRUE (r.rejection.isNotEmpty());
    }
}

//==============================================================================
struct PageCase
{
    const char* name;
    // The checksum and framing are added by makeFrame, so a case lists only the bytes in between.
    std::vector<int> payload; // from byte 5 (0x13) on
    std::vector<std::tuple<int, int, const char*>> entries; // bank, position, name
    // The next place is the one after the last entry, or 0, 0 when the page has none.
    int nextBank, nextPosition, moreCode, memoryUsed;
};

void PrintTo (const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PatchListPages : public ::testing::TestWithParam<PageCase>
{
};

TEST_P (PatchListPages, GiveTheirEntries)
{
    const auto& c = GetParam();

    // Both command bytes must lead to the same reading of a page.
    for (int command : { 0x50, 0x58 })
    {
        auto r = parseFrame (makeFrame (command, 0x41, c.payload));
        ASSERT_TRUE (r.hasMessage()) << r.rejection;
        EXPECT_EQ (r.delivery, QORParseResult::Delivery::reply);
        auto& m = dynamic_cast<QORPatchListMessage&> (*r.message);

        ASSERT_EQ (m.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            EXPECT_EQ (m.entries[i].bank, std::get<0> (c.entries[i]));
            EXPECT_EQ (m.entries[i].position, std::get<1> (c.entries[i]));
            EXPECT_EQ (m.entries[i].name, juce::String (std::get<2> (c.entries[i])));
            EXPECT_TRUE (m.entries[i].used);
        }

        EXPECT_EQ (m.nextBank, c.nextBank);
        EXPECT_EQ (m.nextPosition, c.nextPosition);
        EXPECT_EQ (m.moreCode, c.moreCode);
        EXPECT_EQ (m.memoryUsed, c.memoryUsed);
        // A page describes the instrument's memory and not a slot, so slot and patch id are 0
        // whatever the frame carries.
        EXPECT_EQ (m.getSlot(), 0);
        EXPECT_EQ (m.getPatchId(), 0);
    }
}

// After 0x13 come two bytes of memory use, the second counting 112 each: 10 and 2 give 10 + 2 *
// 112 = 234. Two more bytes follow, then the codes. Code 1 is followed by a position, 3 by a bank
// and a position, and 2 skips one place, so from 10 it leads to 12. A character in the place of a
// code starts the name for the next position. Code 4 ends the list, 5 announces more pages, and 0
// ends the list and is reported as 4.
INSTANTIATE_TEST_SUITE_P (
    Pages, PatchListPages,
    ::testing::Values (
        PageCase { "empty", { 0x13, 10, 2, 0, 0, 4 }, {}, 0, 0, 4, 234 },
        PageCase { "bankThenNameCode", { 0x13, 0, 0, 0, 0, 3, 1, 5, 'A', 'b', 'c', 0, 0x44, 'e', 0, 4 },
                   { { 1, 5, "Abc" }, { 1, 6, "De" } }, 1, 7, 4, 0 },
        PageCase { "positionThenSkipOne", { 0x13, 0, 0, 0, 0, 1, 10, 'x', 0, 2, 'y', 0, 4 },
                   { { 0, 10, "x" }, { 0, 12, "y" } }, 0, 13, 4, 0 },
        PageCase { "sixteenCharactersWithoutEnd", { 0x13, 0, 0, 0, 0, 1, 3, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 4 },
                   { { 0, 3, "abcdefghijklmnop" } }, 0, 4, 4, 0 },
        PageCase { "morePagesFollow", { 0x13, 1, 1, 0, 0, 3, 2, 40, 'z', 0, 5 }, { { 2, 40, "z" } }, 2, 41, 5, 113 },
        // "More" without an entry names no place to go on from: the list ends there.
        PageCase { "moreWithoutEntryEndsTheList", { 0x13, 3, 0, 0, 0, 5 }, {}, 0, 0, 4, 3 },
        PageCase { "emptyName", { 0x13, 0, 0, 0, 0, 1, 7, 0, 4 }, { { 0, 7, "" } }, 0, 8, 4, 0 },
        PageCase { "codeZeroEndsTheList", { 0x13, 0, 0, 0, 0, 1, 7, 'q', 0, 0, 'r', 0 }, { { 0, 7, "q" } }, 0, 8, 4, 0 }),
    linktest::CaseName());

// The first three pages stop before a code that must be there or inside a name. The others leave
// the memory: in the last one, code 2 after position 97 passes over 98 and lands on 99, which is
// as wrong as naming 99 directly.
TEST (PatchListPage, RefusesPagesThatRunOutOrLeaveTheMemory)
{
    const std::vector<std::vector<int>> pages {
        { 0x13, 0, 0 },                                 // no first code
        { 0x13, 0, 0, 0, 0, 1, 7, 'a' },                // name runs past the end
        { 0x13, 0, 0, 0, 0, 1, 7, 'a', 0 },             // no code after the entry
        { 0x13, 0, 0, 0, 0, 3, 9, 1, 'a', 0, 4 },       // bank 9
        { 0x13, 0, 0, 0, 0, 1, 99, 'a', 0, 4 },         // position 99
        { 0x13, 0, 0, 0, 0, 1, 97, 'a', 0, 2, 'b', 0, 4 }, // skip past 98
    };
    // clang-format on

    for (auto& payload : pages)
    {
        // One bad entry refuses the whole page, including the good entry at position 97 that comes
        // before the skip.
        auto r = parseFrame (makeFrame (0x58, 0x41, payload));
        EXPECT_FALSE (r.hasMessage());
        EXPECT_TRUE (r.rejection.isNotEmpty());
    }
}

TEST (PatchListPage, ADamagedPageOrDeleteAnswerIsRefusedWholeAsTheAnswerItWouldHaveBeen)
{
    // Either names a place of the memory: damaged, it could name another one
    // as free or as holding the patch. The refusal says which answer it was,
    // so that the place is asked for again.
    struct Case
    {
        const char* name;
        std::vector<int> payload;
        // What refusedReplyType must say, so that the caller knows which request to repeat.
        int replyType;
    };

    const Case cases[] = {
        { "page", { 0x13, 0, 0, 0, 0, 1, 7, 'a', 0, 4 }, QORMessageType::patchList },
        { "delete answer", { 0x15, 2, 40, 0, 5, 2, 13 }, QORMessageType::patchDeleteResponse },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto damaged = makeFrame (0x58, 0x41, c.payload);
        // Changes the checksum itself and leaves the payload as it was, so the refusal can only
        // come from the checksum and the first payload byte, 0x13 or 0x15, still tells which
        // answer it was.
        damaged[damaged.size() - 2] ^= 0x15;
        auto r = parseFrame (damaged);
        EXPECT_FALSE (r.hasMessage());
        EXPECT_TRUE (r.rejection.contains ("checksum")) << r.rejection;
        EXPECT_EQ (r.refusedReplyType, c.replyType);
    }
}
} // namespace
