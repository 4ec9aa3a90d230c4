#include "AppTestHelpers.h"

#include "model/QORPatchFile.h"
#include "standalone/QORKeptPatches.h"

#include <cstdlib>

/*  The patches the standalone program keeps when it ends without being able
    to ask (a signal, the display lost): slot B holds a module the instrument,
    silent until the link was given up, never confirmed. Its patch is written
    into the first of the places given that takes it, under its own name, as
    File > Save would write it; a patch too large for a patch file is kept
    without its notes. What was kept is told until it is acknowledged.
*/
namespace
{
using apptest::SimulatedRig;

struct KeptPatches : ::testing::Test
{
    KeptPatches()
    {
        folder.createDirectory();

        // The program's window asks which patch a slot keeps.
        rig.core().setMusicianAsked (true);
    }

    ~KeptPatches() override { folder.deleteRecursively(); }

    /** Slot B gets a module the instrument never confirms before the link goes. */
    void holdAnUnconfirmedEditInSlotB()
    {
        rig.sim.setSlotPatch (1, editortest::realPatch ("nordmicromodular/4pete.pch"));
        ASSERT_TRUE (rig.connect());
        modulesBefore = rig.core().getSlotPatch (1)->polySection.modules.size();
        rig.sim.setResponding (false);
        ASSERT_GE (rig.core().addModule (1, 0, QORSectionLocation::poly, 7, 0, 30), 0);
        ASSERT_TRUE (editortest::waitUntil ([this]
                                            { return ! rig.core().connected.load(); },
                                            30000));
        ASSERT_TRUE (rig.core().isSlotHoldingUnconfirmedEdits (1));
    }

    static juce::File fileLogged (const juce::String& line)
    {
        return juce::File (line.fromFirstOccurrenceOf ("Kept patches: ", false, false));
    }

    /** A file where a folder is wanted: it cannot be made, whoever runs the test. */
    static void fileInTheWay (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("not a folder"));
    }

    juce::File folder { juce::File::createTempFile ("lumivor-kept") };
    juce::Array<juce::File> places { folder.getChildFile ("Lumivor kept patches"), folder.getChildFile ("data/Lumivor/kept patches"),
                                     folder.getChildFile ("home/Lumivor kept patches") };
    SimulatedRig rig { juce::AudioProcessor::wrapperType_Standalone };
    int modulesBefore = 0;
};

TEST_F (KeptPatches, AHeldPatchIsKeptUnderItsOwnNameAndToldUntilAcknowledged)
{
    holdAnUnconfirmedEditInSlotB();

    const auto log = QORKeptPatches::keep (rig.core(), places, { 1 }, "a termination signal");
    ASSERT_EQ (log.size(), 1) << log.joinIntoString ("\n");
    const auto file = fileLogged (log[0]);
    EXPECT_TRUE (file.isAChildOf (places[0])) << file.getFullPathName();
    EXPECT_EQ (file.getFileName(), "4pete.pch");

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, "4pete");
    EXPECT_EQ (read.patch->polySection.modules.size(), modulesBefore + 1);

    // A second ending (another copy's, in the same second) keeps into a folder
    // of its own, never over the first file, and both are told.
    const auto again = QORKeptPatches::keep (rig.core(), places, { 1 }, "the display was lost");
    ASSERT_EQ (again.size(), 1);
    EXPECT_NE (fileLogged (again[0]).getParentDirectory(), file.getParentDirectory());
    EXPECT_TRUE (file.existsAsFile());

    // Told at every start until the box that told it was closed.
    for (int start = 0; start < 2; ++start)
    {
        const auto told = QORKeptPatches::findToTell (places);
        EXPECT_EQ (told.files, (juce::Array<juce::File> { file, fileLogged (again[0]) }));
        EXPECT_TRUE (told.message.contains (file.getFullPathName())) << told.message;
        EXPECT_TRUE (told.message.contains ("the display was lost")) << told.message;
        EXPECT_TRUE (told.message.contains ("a termination signal")) << told.message;
        EXPECT_EQ (told.records.endings.size(), 2u);
    }

    QORKeptPatches::acknowledge (QORKeptPatches::findToTell (places).records);
    const auto after = QORKeptPatches::findToTell (places);
    EXPECT_EQ (after.message, "");
    EXPECT_TRUE (after.files.isEmpty());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (KeptPatches, APatchTooLargeForAFileIsKeptWithoutItsNotesAndThatIsTold)
{
    holdAnUnconfirmedEditInSlotB();

    // Short lines: 3.75 MB of notes, which the file's CR LF line ends make
    // larger than a patch file may be.
    std::string lines;

    for (int line = 0; line < 750000; ++line)
        lines += "note\n";

    const auto notes = juce::String (lines);
    rig.core().setPatchNotes (rig.core().getSlotPatch (1), notes);

    const auto log = QORKeptPatches::keep (rig.core(), places, { 1 }, "a termination signal");
    ASSERT_EQ (log.size(), 2) << log.joinIntoString ("\n");
    const auto file = fileLogged (log[0]);
    EXPECT_TRUE (log[1].contains ("Slot B was kept without its notes")) << log[1];

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->polySection.modules.size(), modulesBefore + 1);
    EXPECT_TRUE (read.patch->notes.isEmpty());

    // The notes are kept beside it, whole; the patch in the editor keeps them.
    const auto notesFile = file.getSiblingFile ("4pete notes.txt");
    EXPECT_TRUE (log[1].contains (notesFile.getFullPathName())) << log[1];
    EXPECT_EQ (notesFile.loadFileAsString(), notes);
    EXPECT_EQ (rig.core().getSlotPatch (1)->notes, notes);

    const auto told = QORKeptPatches::findToTell (places);
    EXPECT_TRUE (told.message.contains (file.getFullPathName())) << told.message;
    EXPECT_TRUE (told.message.contains ("without its notes")) << told.message;
}

// Each place that cannot take the patch gives way to the next; where none
// can, the log says so.
TEST_F (KeptPatches, APlaceThatCannotBeUsedGivesWayToTheNextAndThatIsTold)
{
    holdAnUnconfirmedEditInSlotB();

    for (int taken = 1; taken <= places.size(); ++taken)
    {
        SCOPED_TRACE (taken);

        // The place the last round kept into, now a file.
        places[taken - 1].deleteRecursively();
        ASSERT_NO_FATAL_FAILURE (fileInTheWay (places[taken - 1]));

        const auto log = QORKeptPatches::keep (rig.core(), places, { 1 }, "a termination signal");
        const auto told = QORKeptPatches::findToTell (places);
        QORKeptPatches::acknowledge (told.records);

        if (taken == places.size())
        {
            EXPECT_TRUE (log.joinIntoString ("\n").contains ("Slot B was not kept anywhere")) << log.joinIntoString ("\n");
            EXPECT_TRUE (told.records.endings.empty());
            continue;
        }

        ASSERT_GE (log.size(), 2) << log.joinIntoString ("\n");
        const auto file = fileLogged (log[0]);
        EXPECT_TRUE (file.isAChildOf (places[taken])) << file.getFullPathName();
        EXPECT_TRUE (readPatchFile (file).wasOk());
        EXPECT_TRUE (log[1].contains ("was kept in " + places[taken].getFullPathName())) << log[1];
        EXPECT_EQ (told.files, juce::Array<juce::File> { file });
        EXPECT_TRUE (told.message.contains (places[taken - 1].getFullPathName() + " could not be made")) << told.message;
    }
}

// The places: beside the settings file first, never at the root for a
// settings file of no path, then the data folder the musician named.
TEST (KeptPatchPlaces, BesideTheSettingsThenTheDataFolderThenHomeThenTemporary)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto settings = home.getChildFile (".config/Lumivor.settings");
    const auto before = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto hadDataHome = std::getenv ("XDG_DATA_HOME") != nullptr;

    ::setenv ("XDG_DATA_HOME", "/somewhere/data", 1);
    const auto found = QORKeptPatches::places (settings);
    const auto noPath = QORKeptPatches::places (juce::File());

    if (hadDataHome)
        ::setenv ("XDG_DATA_HOME", before.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");

    ASSERT_EQ (found.size(), 4);
    EXPECT_EQ (found[0], home.getChildFile (".config/Lumivor kept patches"));
    EXPECT_EQ (found[1], juce::File ("/somewhere/data/Lumivor/kept patches"));
    EXPECT_EQ (found[2], home.getChildFile ("Lumivor kept patches"));
    EXPECT_TRUE (found[3].isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));

    for (const auto& place : noPath)
        EXPECT_NE (place.getParentDirectory(), juce::File ("/")) << place.getFullPathName();
}

// The instrument back and asked about, a patch loaded on its panel into slot
// B sets the held patch aside: an ending nobody can answer keeps it too, once.
TEST_F (KeptPatches, AHeldPatchSetAsideByAPanelLoadIsKeptAndLetGo)
{
    holdAnUnconfirmedEditInSlotB();

    rig.sim.setResponding (true);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return rig.core().isSlotAwaitingChoice (1); },
                                        60000));

    auto other = rig.sim.getSlotPatch (2);
    other.name = "From Memory";
    rig.sim.setMemoryPatch (0, 7, other);
    rig.sim.loadPatchOnPanel (1, 0, 7);
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return rig.core().getDisplacedPatches().size() == 1; },
                                        30000));

    const auto log = QORKeptPatches::keep (rig.core(), places, {}, "a termination signal");
    ASSERT_EQ (log.size(), 1) << log.joinIntoString ("\n");
    const auto file = fileLogged (log[0]);
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Slot B set aside");

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, "4pete");
    EXPECT_EQ (read.patch->polySection.modules.size(), modulesBefore + 1);

    // Kept, it is let go: a later ending keeps nothing again.
    EXPECT_TRUE (rig.core().getDisplacedPatches().empty());
    EXPECT_TRUE (QORKeptPatches::keep (rig.core(), places, {}, "the display was lost").isEmpty());
    EXPECT_EQ (QORKeptPatches::findToTell (places).files, juce::Array<juce::File> { file });
}
} // namespace
