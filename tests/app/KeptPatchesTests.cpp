#include "AppTestHelpers.h"

#include "model/QORPatchFile.h"
#include "standalone/QORKeptPatches.h"

/*  The patches the standalone program keeps when it ends without being able
    to ask (a signal, the display lost): slot B holds a module the instrument,
    silent until the link was given up, never confirmed. Its patch is written
    beside the settings file under its own name, as File > Save would write
    it; a patch too large to open again is not written, and both are told,
    once, by the next start.
*/
namespace
{
using apptest::SimulatedRig;

struct KeptPatches : ::testing::Test
{
    KeptPatches()
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "Lumivor";
        options.filenameSuffix = ".settings";
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Lumivor.settings"), options);

        // The program's window asks which patch a slot keeps.
        rig.core().setMusicianAsked (true);
    }

    ~KeptPatches() override
    {
        settings.reset();
        folder.deleteRecursively();
    }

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

    juce::File folder { juce::File::createTempFile ("lumivor-kept") };
    std::unique_ptr<juce::PropertiesFile> settings;
    SimulatedRig rig { juce::AudioProcessor::wrapperType_Standalone };
    int modulesBefore = 0;
};

TEST_F (KeptPatches, AHeldPatchIsKeptUnderItsOwnNameBesideTheSettingsAndToldOnce)
{
    holdAnUnconfirmedEditInSlotB();

    const auto log = QORKeptPatches::keep (rig.core(), *settings, { 1 }, "a termination signal");
    ASSERT_EQ (log.size(), 1) << log.joinIntoString ("\n");
    const juce::File file (log[0].fromFirstOccurrenceOf ("Kept patches: ", false, false));
    EXPECT_TRUE (file.isAChildOf (folder)) << file.getFullPathName();
    EXPECT_EQ (file.getFileName(), "4pete.pch");

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, "4pete");
    EXPECT_EQ (read.patch->polySection.modules.size(), modulesBefore + 1);

    // A second ending keeps into a folder of its own, never over the first file.
    const auto again = QORKeptPatches::keep (rig.core(), *settings, { 1 }, "the display was lost");
    ASSERT_EQ (again.size(), 1);
    EXPECT_NE (again[0], log[0]);
    EXPECT_TRUE (file.existsAsFile());

    const auto told = QORKeptPatches::takeToTell (*settings);
    EXPECT_TRUE (told.contains (file.getFullPathName())) << told;
    EXPECT_TRUE (told.contains (again[0].fromFirstOccurrenceOf ("Kept patches: ", false, false))) << told;
    EXPECT_TRUE (told.contains ("the display was lost")) << told;
    EXPECT_EQ (QORKeptPatches::takeToTell (*settings), "");
}

TEST_F (KeptPatches, APatchTooLargeToOpenAgainIsNotWrittenAndThatIsTold)
{
    holdAnUnconfirmedEditInSlotB();

    // Short lines: 3.75 MB of notes, which the file's CR LF line ends make
    // larger than a patch file may be.
    std::string lines;

    for (int line = 0; line < 750000; ++line)
        lines += "note\n";

    const auto notes = juce::String (lines);

    rig.core().setPatchNotes (rig.core().getSlotPatch (1), notes);

    const auto log = QORKeptPatches::keep (rig.core(), *settings, { 1 }, "a termination signal");
    ASSERT_EQ (log.size(), 1);
    EXPECT_TRUE (log[0].contains ("Slot B was not saved")) << log[0];
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true, "*.pch").isEmpty());

    const auto told = QORKeptPatches::takeToTell (*settings);
    EXPECT_TRUE (told.contains ("Not kept")) << told;
    EXPECT_TRUE (told.contains ("could not be opened again")) << told;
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

    const auto log = QORKeptPatches::keep (rig.core(), *settings, {}, "a termination signal");
    ASSERT_EQ (log.size(), 1) << log.joinIntoString ("\n");
    const juce::File file (log[0].fromFirstOccurrenceOf ("Kept patches: ", false, false));
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Slot B set aside");

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.wasOk()) << read.error;
    EXPECT_EQ (read.patch->name, "4pete");
    EXPECT_EQ (read.patch->polySection.modules.size(), modulesBefore + 1);

    // Kept, it is let go: a later ending keeps nothing again.
    EXPECT_TRUE (rig.core().getDisplacedPatches().empty());
    EXPECT_TRUE (QORKeptPatches::keep (rig.core(), *settings, {}, "the display was lost").isEmpty());
    EXPECT_TRUE (QORKeptPatches::takeToTell (*settings).contains (file.getFullPathName()));
}
} // namespace
