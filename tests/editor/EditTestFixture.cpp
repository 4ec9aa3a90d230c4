/*
 * Runs the editor core against the simulated instrument and supplies the waits and comparisons the
 * edit tests share. Patches are put into the instrument first, then connect() makes the editor
 * read them into its model; after an edit the queue is left to settle and the two states are
 * compared. The model is read under the editor's lock, as the link's threads may change it
 * meanwhile, and the log has a lock of its own.
 */
#include "EditTestFixture.h"

#include "helpers/RealPatches.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

#include <algorithm>
#include <tuple>

namespace edittest
{

const juce::Array<juce::File>& realPatchFiles()
{
    // Built on the first call and kept: the catalogue first, then each file is tried once with the
    // reader.
    static const auto files = []
    {
        buildModuleCatalogue();
        juce::Array<juce::File> readable;

        for (auto& f : realpatches::files())
            if (readPatchFile (f).wasOk())
                readable.add (f);

        return readable;
    }();

    return files;
}

juce::File largestRealPatchFile()
{
    // With no files, juce's Array gives a default File here and the loop does nothing. Of equal
    // sizes the first stays.
    auto largest = realPatchFiles()[0];

    for (auto& f : realPatchFiles())
        if (f.getSize() > largest.getSize())
            largest = f;

    return largest;
}

Turn turnOf (const qorsim::Patch& patch)
{
    // The value is chosen to differ from the first one held: 0 gives 1, 64 gives 0. Modules
    // without parameters are passed over.
    for (auto& m : patch.poly.modules)
        if (! m.values.empty())
            return { m.index, m.values[0] == 0 ? 1 : 0 };

    return {};
}

//==============================================================================
EditorWithInstrument::EditorWithInstrument()
    : EditorWithInstrument (editortest::testTiming())
{
}

EditorWithInstrument::EditorWithInstrument (QORProtocolTiming timing)
    : editor ({ device }, timing)
{
    buildModuleCatalogue();
    editor.setLog ([this] (const juce::String& line)
                   {
                       // Lines may come from the link's threads while a test reads them.
                       const juce::ScopedLock sl (logLock);
                       logLines.add (line); });
}

EditorWithInstrument::~EditorWithInstrument() = default;

void EditorWithInstrument::TearDown()
{
    const auto violations = unexpectedViolations();
    EXPECT_TRUE (violations.isEmpty()) << violations.joinIntoString ("\n").toStdString();
}

juce::StringArray EditorWithInstrument::unexpectedViolations() const
{
    return sim.getViolations();
}

void EditorWithInstrument::connect()
{
    editor.midi->openDevice (true, 0);
    editor.midi->openDevice (false, 0);
    editor.resetConnection();
    // The assertion ends connect() alone, so a test that calls it carries on after a failure here.
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.ready.load(); },
                            30000))
        << "the link did not become ready";
}

void EditorWithInstrument::waitForLoss()
{
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.connected.load(); },
                            30000))
        << "the loss was not detected";
}

void EditorWithInstrument::bringBack()
{
    // Answers must be on before the wait, or the link could not become ready; the queue is left to
    // settle last.
    sim.setResponding (true);
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.ready.load(); },
                            30000))
        << "the link did not come back";
    ASSERT_TRUE (waitForQueue());
}

void EditorWithInstrument::putPatchFilesInSlots (const std::function<juce::File (int slot)>& fileOfSlot)
{
    for (int s = 0; s < 4; ++s)
    {
        qorsim::Patch p;
        juce::String error;
        ASSERT_TRUE (qorsim::loadPatchFile (fileOfSlot (s), p, error)) << error;
        sim.setSlotPatch (s, p);
    }
}

void EditorWithInstrument::putPatchFilesInMemory (const std::function<juce::File (int position)>& fileOfPosition)
{
    for (int i = 0; i < 4; ++i)
    {
        qorsim::Patch p;
        juce::String error;
        ASSERT_TRUE (qorsim::loadPatchFile (fileOfPosition (i), p, error)) << error;
        sim.setMemoryPatch (0, i, p);
    }
}

void EditorWithInstrument::connectWithRealPatches()
{
    ASSERT_GE (realPatchFiles().size(), 2);
    // Slots 0 and 2 get the first file, 1 and 3 the second, hence the two files asked for above.
    putPatchFilesInSlots ([] (int slot)
                          { return realPatchFiles()[slot % 2]; });
    connect();
}

bool EditorWithInstrument::waitForQueue (int timeoutMs)
{
    return waitUntil ([this]
                      { return editortest::linkCaughtUp (editor, sim, *device); },
                      timeoutMs);
}

qorsim::Patch EditorWithInstrument::modelPatch (int slot)
{
    const juce::ScopedLock sl (editor.lock);
    return qorsim::patchFromModel (*editor.synth->getSlot (slot)->patch);
}

int EditorWithInstrument::valueIn (const QORPatch::Ptr& patch, const Turn& turn)
{
    const juce::ScopedLock sl (editor.lock);
    // Parameter 0, to match turnOf(), which looks at the first value.
    auto* parameter = patch->findParameter (QORSectionLocation::poly, turn.module, 0);
    return parameter != nullptr ? parameter->value : -1;
}

void EditorWithInstrument::expectSlotInstrumentEqual (int slot)
{
    SCOPED_TRACE ("slot " + std::to_string (slot));
    // The wait runs without the editor's lock; modelPatch() takes it for itself.
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (difference (sim.getSlotPatch (slot), modelPatch (slot)).toStdString(), "") << getLog().joinIntoString ("\n");

    const juce::ScopedLock sl (editor.lock);
    EXPECT_EQ (editor.synth->getSlot (slot)->patchId, sim.getPatchId (slot));
}

juce::StringArray EditorWithInstrument::getLog() const
{
    const juce::ScopedLock sl (logLock);
    return logLines;
}
} // namespace edittest
