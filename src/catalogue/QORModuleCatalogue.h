#pragma once

#include "../model/QORModuleTable.h"

/** Builds moduleDefinitions and moduleFamilies once: the morph module, then
    every catalogue type under its type id, and publishes them. Called from
    start-up, from each plug-in instance and from test set-up; every call after
    the first, from any thread, returns once the table is there and changes
    nothing another thread can see.
*/
void buildModuleCatalogue();

/** The type ids the catalogue defines, in ascending order (the morph module not included). */
juce::Array<int> getCatalogueTypeIds();
