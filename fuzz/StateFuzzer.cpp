#include "QORProcessorState.h"

#include <cstdio>
#include <cstdlib>

/*  Arbitrary bytes as the processor's saved state, both as a whole block a
    host hands back and as the text inside the framework's wrapping: a restore
    that is refused leaves what was restored before untouched; one that is
    taken saves a block that restores to the same texts and settings, and the
    next save of those is the same block.
*/
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

const QORMIDI& noDevices()
{
    static const QORMIDI midi { std::vector<std::shared_ptr<QORMidiDeviceSource>> {} };
    return midi;
}

juce::MemoryBlock save (const QORProcessorState::Restored& restored)
{
    juce::MemoryBlock block;
    const auto state = QORProcessorState::createState (restored.texts, restored.synthConfiguration.get(), noDevices());
    QORProcessorState::writeState (*state, block);
    return block;
}

void restoreSaveRestore (const void* data, size_t size)
{
    QORProcessorState::Restored restored;
    const QORProcessorState::SlotTexts earlier { "earlier A", "name A" };
    restored.texts = earlier;

    if (QORProcessorState::readState (data, (int) size, restored).failed())
    {
        if (restored.texts != earlier || restored.synthConfiguration != nullptr)
            fail ("a refused restore changed what was restored before");

        return;
    }

    const auto saved = save (restored);
    QORProcessorState::Restored again;
    const auto readBack = QORProcessorState::readState (saved.getData(), (int) saved.getSize(), again);

    if (readBack.failed())
        fail (("a saved state does not restore: " + readBack.getErrorMessage()).toRawUTF8());

    if (again.texts != restored.texts)
        fail ("a saved state restores other slot texts");

    if ((again.synthConfiguration == nullptr) != (restored.synthConfiguration == nullptr)
        || (again.synthConfiguration != nullptr
            && ! again.synthConfiguration->isEquivalentTo (restored.synthConfiguration.get(), false)))
        fail ("a saved state restores other settings");

    if (save (again) != saved)
        fail ("a saved state does not save the same again");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max() - 16)
        return 0;

    restoreSaveRestore (data, size);

    // The same bytes as the text of a block.
    juce::MemoryBlock block;
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                    juce::ByteOrder::swapIfBigEndian ((juce::uint32) size) };
    block.append (header, sizeof (header));
    block.append (data, size);
    block.append ("", 1);
    restoreSaveRestore (block.getData(), block.getSize());
    return 0;
}
