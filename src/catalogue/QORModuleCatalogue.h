#pragma once

#include "../model/QORModuleTable.h"

/** Fills moduleDefinitions and moduleFamilies: the morph module, then every
    catalogue type under its type id. Called once from start-up and from test
    set-up, before any patch exists; calling it again rebuilds the same table.
*/
void buildModuleCatalogue();

/** The type ids the catalogue defines, in ascending order (the morph module not included). */
juce::Array<int> getCatalogueTypeIds();
