#pragma once

#include "SimPatch.h"

/*  Comparing what the instrument holds with what the system's model says it
    holds, for tests and for scripts that drive the program from outside.
*/
namespace qorsim
{
/** A patch in the instrument's terms with every list in one order (modules by
    index, cables, assignments and custom values sorted) and the current notes
    left out: they are what the voices play, not part of the patch.
*/
Patch normalised (Patch patch);

/** The first difference between two patches after normalising both; empty when equal. */
juce::String difference (const Patch& instrument, const Patch& model);
} // namespace qorsim
