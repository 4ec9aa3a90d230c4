#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** `patchtool roundtrip IN.pch OUT.pch`: reads IN with the system's reader and
    writes the patch to OUT with its writer (savePatchFile: through a temporary
    file, so a failed write leaves an existing OUT as it was). Builds the
    module-type table first. Paths are absolute or relative to the working
    directory.

    @returns 0 when OUT was written (IN's read warnings, if any, on err, one a
             line); 1 with the reason on err when IN was refused, OUT could not
             be written (or would be too large for the reader to open again)
             or the arguments are wrong. Nothing is printed on out.
*/
int runRoundtripCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
