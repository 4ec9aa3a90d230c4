#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** Writes a value as JSON laid out for reading beside a table: objects and
    arrays of objects open one member or row a line (indented by two blanks a
    level), while a row that is an element of such an array, an array of plain
    values and every plain value stay on one line. An array given as the value
    itself opens its objects too, so a top-level list of records reads record
    by record.

    The text depends only on the value: two equal values give the same bytes,
    property order included. Texts are escaped to plain ASCII by juce::JSON.
*/
void writeJsonLayout (std::ostream& out, const juce::var& value);
