#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** `patchtool catalogue`: builds the module-type table and prints it as a JSON
    array of 128 objects, one per type id in order (see CatalogueCommand.cpp for
    the form).

    @param args  the words after the command name; the command takes none.
    @returns     0 when the table was printed, 1 (with the reason on err and
                 nothing on out) when arguments were given.
*/
int runCatalogueCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** `catalogue-json families`: the ten families of the add-module menu as a
    JSON array of objects with their `name` and `typeIds` (0 marks a
    separator), in menu order; what the build step that draws the palette
    pictures files each type under.

    @returns 0 when the families were printed, 1 (with the reason on err) when
             arguments were given.
*/
int runFamiliesCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
