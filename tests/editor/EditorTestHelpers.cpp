/*
 * Builds the patches, simulated faults and two test fixtures that the editor core's tests run on.
 * One fixture has no running link and feeds parsed frames straight into the editor; the other
 * connects an editor to a simulated instrument over a shared virtual device and compares the
 * patches both hold. Each entry point that loads a patch or sets up an editor builds the module
 * catalogue itself, so tests need no set-up order and the build runs repeatedly in one process.
 * The link's thread writes the model, so reads here take the editor's lock.
 */
#include "EditorTestHelpers.h"

#include "catalogue/QORModuleCatalogue.h"
#include "helpers/RealPatches.h"

using namespace qorsim;

namespace editortest
{
QORProtocolTiming testTiming()
{
    // Fields not set here keep the defaults of QORProtocolTiming.
    QORProtocolTiming t;
    t.handshakeInterval = 100;
    t.replyTimeout = 250;
    t.keepAlive = 300;
    return t;
}

Patch realPatch (const char* relativePath)
{
    buildModuleCatalogue();
    Patch p;
    juce::String error;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: a failed
    // load marks the test failed, but the caller still gets p.
    EXPECT_TRUE (loadPatchFile (realpatches::file (relativePath), p, error)) << relativePath << ": " << error;
    return p;
}

Patch largestRealPatch()
{
    buildModuleCatalogue();
    Patch largest;
    size_t largestSize = 0;

    for (auto& f : realpatches::files())
    {
        Patch p;
        juce::String error;

        // An unreadable file is passed over without failing the test; if none loads, the result is
        // a default Patch.
        if (! loadPatchFile (f, p, error))
            continue;

        const auto size = p.poly.modules.size() + p.common.modules.size() + p.poly.cables.size() + p.common.cables.size();

        // Strictly greater, so the first of equally large patches wins, and one without modules or
        // cables is never chosen.
        if (size > largestSize)
        {
            largest = p;
            largestSize = size;
        }
    }

    return largest;
}

void loseCableDumps (qorsim::SimulatedInstrument& sim, int count)
{
    qorsim::Fault fault;
    fault.kind = qorsim::Fault::Kind::drop;
    fault.requestKind = 0x53;
    fault.count = count;
    sim.addFault (fault);
}

void loadOnPanelLosingEveryRead (qorsim::SimulatedInstrument& sim, int slot)
{
    // Each read asks for two cable dumps (poly, common): six are all of three reads'.
    loadOnPanelLosingCableDumps (sim, slot, 6);
}

void loadOnPanelLosingCableDumps (qorsim::SimulatedInstrument& sim, int slot, int lost)
{
    // The patch is stored and the fault set before the panel load, so the first read that the load
    // causes already meets both.
    sim.setMemoryPatch (0, 4, largestRealPatch());

    if (lost > 0)
        loseCableDumps (sim, lost);

    sim.loadPatchOnPanel (slot, 0, 4);
}

Patch patchOf (QOREditor& editor, int slot)
{
    // Held until the conversion is done, as the link's thread could otherwise change the patch
    // halfway through.
    const juce::ScopedLock sl (editor.lock);
    return patchFromModel (*editor.synth->getSlot (slot)->patch);
}

//==============================================================================
UnlinkedEditor::UnlinkedEditor()
{
    buildModuleCatalogue();
    editor.setLog (logLines.sink());
    editor.synth->addListener (&modelListener);
    editor.delegate = &delegate;
}

UnlinkedEditor::~UnlinkedEditor()
{
    // The listener is declared after the editor and so destroyed before it; left registered, it
    // would dangle.
    const juce::ScopedLock sl (editor.lock);
    editor.synth->removeListener (&modelListener);
}

void UnlinkedEditor::deliver (const frames::Frame& frame)
{
    std::vector<juce::uint8> bytes (frame.begin(), frame.end());
    auto result = parser.parse (bytes.data(), (int) bytes.size());
    // A rejected frame ends only this call: deliverSlotRead still goes on to its next frame.
    ASSERT_TRUE (result.hasMessage()) << result.rejection;

    if (result.delivery == QORParseResult::Delivery::report)
        editor.spontaneousMessageReceived (result.message.get());
    else
        editor.messageReceived (result.message.get());
}

// The order is fixed: 2 opening replies, 3 kinds of dump for 2 locations (6), 3 maps, 2 more kinds
// for 2 locations (4) and 3 closing replies, 18 in all.
void UnlinkedEditor::deliverSlotRead (int slot, int patchId, const Patch& p)
{
    deliver (frames::patchAck (slot, patchId));
    deliver (frames::headerDump (slot, patchId, p));

    for (auto dump : { frames::moduleDump, frames::cableDump, frames::parameterDump })
        for (int location : { 1, 0 })
            deliver (dump (slot, patchId, p, location));

    deliver (frames::morphMapDump (slot, patchId, p));
    deliver (frames::knobMapDump (slot, patchId, p));
    deliver (frames::controllerMapDump (slot, patchId, p));

    for (auto dump : { frames::customDump, frames::nameDump })
        for (int location : { 1, 0 })
            deliver (dump (slot, patchId, p, location));

    deliver (frames::noteDump (slot, patchId, p));
    deliver (frames::acknowledgement (slot, patchId));
    deliver (frames::parameterSelectAck (slot, patchId));
}

bool linkCaughtUp (QOREditor& editor, const qorsim::SimulatedInstrument& sim, const QORVirtualMidiDevice& device)
{
    // The queue holds a message until its acknowledgement has arrived, and the
    // acknowledgement is applied before the sender looks at the queue again.
    const auto queueEmpty = [&editor]
    {
        // Released after each count, so the link can go on working between the two checks of the
        // queue.
        const juce::ScopedLock sl (editor.lock);
        return editor.protocol->getSender().getNumQueued() == 0;
    };

    // Frames written at once (not queued) may still be on their way through the
    // instrument's thread, and its replies through the virtual input's.
    return queueEmpty() && sim.hasProcessedEverythingReceived() && device.getNumPendingMessages() == 0 && queueEmpty();
}

//==============================================================================
LinkedEditor::LinkedEditor()
{
    buildModuleCatalogue();
    editor = std::make_unique<QOREditor> (std::vector<std::shared_ptr<QORMidiDeviceSource>> { device }, testTiming());
    editor->setLog (logLines.sink());
    editor->addListener (&listener);
    editor->delegate = &delegate;
}

LinkedEditor::~LinkedEditor()
{
    // The editor goes first, so it can send nothing more once the violations are read.
    editor.reset();
    EXPECT_TRUE (sim.getViolations().isEmpty()) << sim.getViolations().joinIntoString ("\n");
}

bool LinkedEditor::connect()
{
    if (! editor->midi->openDevice (true, 0) || ! editor->midi->openDevice (false, 0))
        return false;

    // The link is marked ready before its listeners are told, on the sender
    // thread: the connect is over once both have happened.
    const auto toldBefore = listener.get().size();
    // The count was taken before this call, so a notification from an earlier connect cannot end
    // the wait: with 1 already told, a second is needed.
    editor->resetConnection();
    return waitUntil ([this, toldBefore]
                      { return editor->ready.load() && listener.get().size() > toldBefore; });
}

bool LinkedEditor::slotMatches (int slot)
{
    // The two patches are taken one after the other, so a change still on its way makes them
    // differ; let the link catch up first.
    return patchOf (*editor, slot) == sim.getSlotPatch (slot);
}

::testing::AssertionResult LinkedEditor::allSlotsMatch()
{
    // Stops at the first slot that differs, so later ones may differ too.
    for (int slot = 0; slot < 4; ++slot)
        if (! slotMatches (slot))
            return ::testing::AssertionFailure() << "slot " << slot << " differs from the instrument's patch";

    return ::testing::AssertionSuccess();
}
} // namespace editortest
