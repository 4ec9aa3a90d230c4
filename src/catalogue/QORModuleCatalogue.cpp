/*
 * Ties each type id to the function that yields its record, and serves both the building of the
 * module table and the listing of ids from that one list. Building hands publishModuleTable a
 * callback that walks the list and installs each record; listing reads the ids alone and builds no
 * record. Both walks skip rows without a function, which is how the closing row stays out of the
 * results.
 */
#include "QORModuleCatalogue.h"
#include "QORCatalogueTypes.h"

namespace
{
// One row of the list: a type id and where to get its record. The compiler cannot check that the
// two belong together, so a row such as 53 with moduleType054 would install the wrong record under
// 53.
struct Registration
{
    // The key the record is installed under, and the value getCatalogueTypeIds() returns. The
    // closing row holds -1, which never reaches either.
    int typeId;
    // A pointer rather than a record, so the list itself needs no work at start-up and a record is
    // built only when its function is first called. Null marks a row to be skipped.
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
    { 15, moduleType015 },
    { 17, moduleType017 },
    { 20, moduleType020 },
    { 23, moduleType023 },
    { 24, moduleType024 },
    { 25, moduleType025 },
    { 26, moduleType026 },
    { 27, moduleType027 },
    { 28, moduleType028 },
    { 29, moduleType029 },
    { 30, moduleType030 },
    { 33, moduleType033 },
    { 34, moduleType034 },
    { 35, moduleType035 },
    { 46, moduleType046 },
    { 52, moduleType052 },
    { 68, moduleType068 },
    { 71, moduleType071 },
    { 80, moduleType080 },
    { 84, moduleType084 },
    { 90, moduleType090 },
    { 91, moduleType091 },
    { 99, moduleType099 },
    { 110, moduleType110 },
    // (end LFO, Envelope and Sequencer)


    // Filter and Audio
    { 21, moduleType021 },
    { 32, moduleType032 },
    { 45, moduleType045 },
    { 49, moduleType049 },
    { 50, moduleType050 },
    { 51, moduleType051 },
    { 53, moduleType053 },
    { 54, moduleType054 },
    { 57, moduleType057 },
    { 61, moduleType061 },
    { 62, moduleType062 },
    { 74, moduleType074 },
    { 78, moduleType078 },
    { 82, moduleType082 },
    { 83, moduleType083 },
    { 86, moduleType086 },
    { 87, moduleType087 },
    { 92, moduleType092 },
    { 94, moduleType094 },
    { 102, moduleType102 },
    { 103, moduleType103 },
    { 104, moduleType104 },
    { 105, moduleType105 },
    { 108, moduleType108 },
    { 117, moduleType117 },
    { 118, moduleType118 },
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

// Nothing here guards against a second run; the promise that later calls change nothing rests on
// publishModuleTable.
void buildModuleCatalogue()
{
    publishModuleTable ([] (QORModuleDefinitionTable& table)
                        {
                            // Records go in by family group, not by ascending id: 127 is installed
                            // before 15. The test is on the pointer because calling through the
                            // closing row's null would crash.
                            for (auto& r : registrations)
                                if (r.define != nullptr)
                                    table.install (r.typeId, r.define()); });
}

// Works before the catalogue is built, as it touches neither the table nor the records.
juce::Array<int> getCatalogueTypeIds()
{
    // Kept sorted at each insertion, which addUsingDefaultSort relies on. The first group leaves
    // 14 followed by 31, and the next group's 15 then lands between them. An id entered in two
    // rows would appear twice.
    juce::Array<int> ids;

    for (auto& r : registrations)
        if (r.define != nullptr)
            ids.addUsingDefaultSort (r.typeId);

    return ids;
}
