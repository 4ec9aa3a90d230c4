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
    { 1, moduleType001 },
    { 2, moduleType002 },
    { 3, moduleType003 },
    { 4, moduleType004 },
    { 5, moduleType005 },
    { 7, moduleType007 },
    { 8, moduleType008 },
    { 9, moduleType009 },
    { 10, moduleType010 },
    { 11, moduleType011 },
    { 12, moduleType012 },
    { 13, moduleType013 },
    { 14, moduleType014 },
    { 31, moduleType031 },
    { 58, moduleType058 },
    { 63, moduleType063 },
    { 65, moduleType065 },
    { 67, moduleType067 },
    { 85, moduleType085 },
    { 95, moduleType095 },
    { 96, moduleType096 },
    { 97, moduleType097 },
    { 100, moduleType100 },
    { 106, moduleType106 },
    { 107, moduleType107 },
    { 127, moduleType127 },
    // (end In | Out and Oscillators)


    // LFO, Envelope and Sequencer
    // (end LFO, Envelope and Sequencer)


    // Filter and Audio
    // (end Filter and Audio)


    // Mixer, Control and Logic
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
