#include "QORModuleCatalogue.h"
#include "QORCatalogueTypes.h"

namespace
{
struct Registration
{
    int typeId;
    const QORModuleDefinition& (*define)();
};

// The one list of all catalogue types, by family group.
const Registration registrations[] = {
    // In | Out and Oscillators
    // (end In | Out and Oscillators)


    // LFO, Envelope and Sequencer
    // (end LFO, Envelope and Sequencer)


    // Filter and Audio
    // (end Filter and Audio)


    // Mixer, Control and Logic
    { 16, moduleType016 },
    { 18, moduleType018 },
    { 19, moduleType019 },
    { 22, moduleType022 },
    { 36, moduleType036 },
    { 37, moduleType037 },
    { 38, moduleType038 },
    { 39, moduleType039 },
    { 40, moduleType040 },
    { 43, moduleType043 },
    { 44, moduleType044 },
    { 47, moduleType047 },
    { 48, moduleType048 },
    { 59, moduleType059 },
    { 64, moduleType064 },
    { 66, moduleType066 },
    { 69, moduleType069 },
    { 70, moduleType070 },
    { 72, moduleType072 },
    { 73, moduleType073 },
    { 75, moduleType075 },
    { 76, moduleType076 },
    { 77, moduleType077 },
    { 79, moduleType079 },
    { 81, moduleType081 },
    { 88, moduleType088 },
    { 89, moduleType089 },
    { 98, moduleType098 },
    { 111, moduleType111 },
    { 112, moduleType112 },
    { 113, moduleType113 },
    { 114, moduleType114 },
    { 115, moduleType115 },
    // (end Mixer, Control and Logic)
    { -1, nullptr }
};
} // namespace

void buildModuleCatalogue()
{
    resetModuleTable();

    for (auto& r : registrations)
        if (r.define != nullptr)
            moduleDefinitions.install (r.typeId, r.define());
}

juce::Array<int> getCatalogueTypeIds()
{
    juce::Array<int> ids;

    for (auto& r : registrations)
        if (r.define != nullptr)
            ids.addUsingDefaultSort (r.typeId);

    return ids;
}
