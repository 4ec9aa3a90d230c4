#include "EditTestFixture.h"

#include "helpers/RealPatches.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatchFile.h"

#include <algorithm>
#include <tuple>

namespace edittest
{
namespace
{
auto cableKey (const qorsim::Cable& c)
{
    return std::make_tuple (c.module1, c.direction1, c.connector1, c.module2, c.connector2, c.colour);
}
} // namespace

const juce::Array<juce::File>& realPatchFiles()
{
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

qorsim::Patch normalised (qorsim::Patch p)
{
    for (auto* area : { &p.poly, &p.common })
    {
        std::sort (area->modules.begin(), area->modules.end(), [] (auto& a, auto& b)
                   { return a.index < b.index; });

        // A cable between two inputs has no first end: put the lower one first.
        for (auto& c : area->cables)
            if (c.direction1 == 0 && std::make_pair (c.module2, c.connector2) < std::make_pair (c.module1, c.connector1))
            {
                std::swap (c.module1, c.module2);
                std::swap (c.connector1, c.connector2);
            }

        std::sort (area->cables.begin(), area->cables.end(), [] (auto& a, auto& b)
                   { return cableKey (a) < cableKey (b); });
    }

    std::sort (p.morphs.begin(), p.morphs.end(), [] (auto& a, auto& b)
               { return std::tie (a.location, a.module, a.parameter) < std::tie (b.location, b.module, b.parameter); });
    std::sort (p.controllers.begin(), p.controllers.end(), [] (auto& a, auto& b)
               { return a.controller < b.controller; });
    std::sort (p.customs.begin(), p.customs.end(), [] (auto& a, auto& b)
               { return std::tie (a.location, a.module) < std::tie (b.location, b.module); });
    p.notes.clear();
    return p;
}

juce::String difference (const qorsim::Patch& instrumentPatch, const qorsim::Patch& modelPatch)
{
    const auto e = normalised (instrumentPatch);
    const auto a = normalised (modelPatch);

    if (e.name != a.name)
        return "name \"" + e.name + "\" / \"" + a.name + "\"";

    if (! (e.header == a.header))
        return "header";

    for (auto location : { 1, 0 })
    {
        const auto& x = *e.area (location);
        const auto& y = *a.area (location);
        const juce::String where = location == 1 ? "poly " : "common ";

        if (x.modules.size() != y.modules.size())
            return where + "module count " + juce::String ((int) x.modules.size()) + " / " + juce::String ((int) y.modules.size());

        for (size_t i = 0; i < x.modules.size(); ++i)
            if (! (x.modules[i] == y.modules[i]))
                return where + "module " + juce::String (x.modules[i].index) + " / " + juce::String (y.modules[i].index)
                       + " (name \"" + x.modules[i].name + "\" / \"" + y.modules[i].name + "\", column "
                       + juce::String (x.modules[i].column) + " / " + juce::String (y.modules[i].column) + ")";

        if (! (x.cables == y.cables))
            return where + "cables (" + juce::String ((int) x.cables.size()) + " / " + juce::String ((int) y.cables.size()) + ")";
    }

    if (e.morphValues != a.morphValues)
        return "morph values";

    if (e.keyboardAssignments != a.keyboardAssignments)
        return "keyboard assignments";

    if (! (e.morphs == a.morphs))
        return "morph assignments (" + juce::String ((int) e.morphs.size()) + " / " + juce::String ((int) a.morphs.size()) + ")";

    for (size_t k = 0; k < e.knobs.size(); ++k)
        if (! (e.knobs[k] == a.knobs[k]))
            return "knob " + juce::String ((int) k);

    if (! (e.controllers == a.controllers))
        return "controllers (" + juce::String ((int) e.controllers.size()) + " / " + juce::String ((int) a.controllers.size()) + ")";

    if (! (e.customs == a.customs))
        return "custom values";

    return {};
}

//==============================================================================
EditorWithInstrument::EditorWithInstrument()
    : editor ({ device }, editortest::testTiming())
{
    buildModuleCatalogue();
    editor.setLog ([this] (const juce::String& line)
                   {
                       const juce::ScopedLock sl (logLock);
                       logLines.add (line); });
}

EditorWithInstrument::~EditorWithInstrument() = default;

void EditorWithInstrument::TearDown()
{
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n").toStdString();
}

void EditorWithInstrument::connect()
{
    editor.midi->openDevice (true, 0);
    editor.midi->openDevice (false, 0);
    editor.resetConnection();
    ASSERT_TRUE (waitUntil ([this]
                            { return editor.ready.load(); },
                            30000))
        << "the link did not become ready";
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

void EditorWithInstrument::connectWithRealPatches()
{
    ASSERT_GE (realPatchFiles().size(), 2);
    putPatchFilesInSlots ([] (int slot)
                          { return realPatchFiles()[slot % 2]; });
    connect();
}

bool EditorWithInstrument::waitForQueue (int timeoutMs)
{
    // The queue holds a message until its acknowledgement has arrived, and the
    // acknowledgement is applied before the sender looks at the queue again.
    auto settled = [this]
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.protocol->getSender().getNumQueued() == 0;
    };

    // Frames written at once (not queued) may still be on their way through the
    // instrument's thread, and its replies through the virtual input's: the
    // queue has settled once both have passed on all they hold and it is still
    // empty after that.
    auto caughtUp = [this, &settled]
    {
        return settled() && sim.hasProcessedEverythingReceived() && device->getNumPendingMessages() == 0
               && settled();
    };

    return waitUntil (caughtUp, timeoutMs);
}

qorsim::Patch EditorWithInstrument::modelPatch (int slot)
{
    const juce::ScopedLock sl (editor.lock);
    return qorsim::patchFromModel (*editor.synth->getSlot (slot)->patch);
}

void EditorWithInstrument::expectSlotInstrumentEqual (int slot)
{
    SCOPED_TRACE ("slot " + std::to_string (slot));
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
