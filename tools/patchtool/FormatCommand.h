#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** `patchtool format`: reads lines "FORMAT VALUE [LINKED]" on standard input and
    prints, for each, the text of the value in that display format on a line of
    its own (see formatLines).

    @param args  the words after the command name; the command takes none.
    @returns     as formatLines, or 1 when arguments were given.
*/
int runFormatCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** The work of `patchtool format`, on any input stream.

    Each line holds the format id, the raw value and, optionally, the linked value
    (0 when left out), separated by blanks; each number is decimal or, with a
    leading "0x", hexadecimal, and may carry a sign. Empty lines and lines that
    start with "#" are skipped, so that a table can carry notes. The text of each
    line is printed in UTF-8 on a line of its own (a format whose text is empty
    prints an empty line). A line that cannot be read prints nothing on out and
    "line N: " with the reason on err; the lines after it are still read.

    @returns 0 when every line was read, 1 when any was refused.
*/
int formatLines (std::istream& in, std::ostream& out, std::ostream& err);
