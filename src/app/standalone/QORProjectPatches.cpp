/*
 * Builds four small patches, one per slot, from whatever the module table offers: a source type
 * cabled to a sink type. The candidates are gathered once by family name and audio connector, then
 * each slot picks its own source while all share the first sink.
 */
#include "QORProjectPatches.h"

#include "model/QORModuleTable.h"

namespace QORProjectPatches
{
namespace
{
const QORModuleFamily* findFamily (const juce::String& name)
{
    for (auto& family : moduleFamilies)
        if (family.name == name)
            return &family;

    return nullptr;
}

int firstConnector (const QORModuleDefinition& definition, bool isOutput)
{
    for (int c = 0; c < definition.getConnectorCount(); ++c)
    {
        auto& connector = definition.connectors[(size_t) c];

        // The connector's own index is returned, not its position c in the loop.
        if (connector.isOutput == isOutput && connector.signalKind == QORSignalKind::audio)
            return connector.index;
    }

    // Also serves typesWithAudio as the test for having no such connector.
    return -1;
}

/** The types of a family that have an audio connector of that direction, in family order;
    with needsNoOutput, only those without any output (the family's sinks).
*/
juce::Array<int> typesWithAudio (const juce::String& familyName, bool isOutput, bool needsNoOutput)
{
    juce::Array<int> types;

    if (auto* family = findFamily (familyName))
    {
        for (int i = 0; i < family->count; ++i)
        {
            const auto type = family->typeIds[(size_t) i];
            auto& definition = moduleDefinitions[type];

            if (moduleDefinitions.isDefined (type) && firstConnector (definition, isOutput) >= 0
                && (! needsNoOutput || definition.outputCount == 0))
                types.add (type);
        }
    }

    return types;
}

QORPatch::Ptr makeForSlot (int slot, const juce::Array<int>& sources, const juce::Array<int>& sinks)
{
    QORPatch::Ptr patch (new QORPatch());
    patch->name = nameForSlot (slot);
    patch->notes = "Made by Lumivor for the simulated instrument.";

    constexpr int poly = QORSectionLocation::poly;
    constexpr int sourceIndex = 1, sinkIndex = 2;

    // With either list empty the patch keeps its name and notes but has no modules; going on would
    // take slot modulo zero.
    if (sources.isEmpty() || sinks.isEmpty())
        return patch;

    // Wraps round when there are fewer sources than slots: with three, slots 0 to 3 take entries
    // 0, 1, 2 and 0.
    const auto sourceType = sources[slot % sources.size()];
    const auto sinkType = sinks.getFirst();

    auto* source = patch->addModule (poly, sourceType, 0, 0, sourceIndex);
    auto* sink = patch->addModule (poly, sinkType, 1, 0, sinkIndex);

    if (source == nullptr || sink == nullptr)
        return patch;

    patch->setModuleName (poly, sourceIndex, moduleDefinitions[sourceType].shortName);
    patch->setModuleName (poly, sinkIndex, moduleDefinitions[sinkType].shortName);

    // Neither lookup gives -1 here, since typesWithAudio let in only types with an audio connector
    // of the direction asked for.
    patch->getSection (poly)->addCable (sourceIndex, firstConnector (moduleDefinitions[sourceType], true), 1,
                                        sinkIndex, firstConnector (moduleDefinitions[sinkType], false), 0);

    if (moduleDefinitions[sourceType].parameterCount > 0)
        patch->assignKnob (-1, poly, sourceIndex, 0, 0);

    return patch;
}
} // namespace

juce::String nameForSlot (int slot)
{
    // Slot 2 gives "Lumivor slot C"; a slot out of range is clamped, so -1 gives A and 7 gives D.
    return "Lumivor slot " + juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, slot)));
}

std::array<QORPatch::Ptr, 4> make()
{
    const auto sources = typesWithAudio ("Oscillators", true, false);
    const auto sinks = typesWithAudio ("In | Out", false, true);

    std::array<QORPatch::Ptr, 4> patches;

    for (int slot = 0; slot < 4; ++slot)
        patches[(size_t) slot] = makeForSlot (slot, sources, sinks);

    return patches;
}
} // namespace QORProjectPatches
