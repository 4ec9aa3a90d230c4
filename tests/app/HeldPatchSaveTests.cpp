#include "AppTestHelpers.h"

#include "model/QORPatchFile.h"

#include <atomic>
#include <thread>

/*  A host saving its project while the link comes back and every read of the
    instrument loses a cable dump: each save keeps the patch the editor held,
    with all its cables, never the part of a patch a read brought.
*/
namespace
{
using apptest::SimulatedRig;

juce::String slotAText (LumivorPlugInAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->getStringAttribute ("slotAPatch") : juce::String();
}

TEST (HeldPatchSaves, AHostSavingWhileEveryReadLosesACableDumpKeepsTheHeldPatch)
{
    SimulatedRig rig (juce::AudioProcessor::wrapperType_VST3);
    const auto largest = editortest::largestRealPatch();
    ASSERT_FALSE (largest.poly.cables.empty());
    rig.sim.setSlotPatch (0, largest);
    ASSERT_TRUE (rig.connect());

    juce::String held;

    {
        const juce::ScopedLock sl (rig.core().lock);
        held = writePatchText (*rig.core().getSlotPatch (0));
    }

    ASSERT_EQ (slotAText (*rig.processor), held);

    rig.sim.setResponding (false);
    ASSERT_TRUE (editortest::waitUntil ([&rig]
                                        { return ! rig.core().connected.load(); },
                                        30000));

    // Every cable dump of every read of the four slots (three reads each) is lost.
    qorsim::Fault fault;
    fault.kind = qorsim::Fault::Kind::drop;
    fault.requestKind = 0x53;
    fault.count = 4 * 3 * 2;
    rig.sim.addFault (fault);

    // The host saves on a thread of its own, again and again, while the link comes back.
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, other { 0 };
    std::thread host ([&]
                      {
                          while (! stop.load())
                          {
                              if (slotAText (*rig.processor) != held)
                                  ++other;

                              ++saves;
                              std::this_thread::sleep_for (std::chrono::milliseconds (2));
                          } });

    rig.sim.setResponding (true);
    const auto settled = editortest::waitUntil ([&rig]
                                                { return rig.sim.getNumPendingFaults() == 0; },
                                                60000)
                         && rig.waitReady() && rig.settle();
    stop = true;
    host.join();

    ASSERT_TRUE (settled);
    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (other.load(), 0) << "of " << saves.load() << " saves";
    EXPECT_EQ (slotAText (*rig.processor), held);
    EXPECT_TRUE (rig.core().isSlotHeld (0));
}
} // namespace
