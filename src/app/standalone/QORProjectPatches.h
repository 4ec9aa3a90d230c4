#pragma once

#include "model/QORPatch.h"

#include <array>

/*  The four patches the program gives the simulated instrument's slots when it
    is started with --simulated-instrument. They are built here from the
    module-type table, so the program needs no patch files of any kind: each
    has an oscillator of its own (a different one per slot) playing into an
    audio output module, its first parameter on front-panel knob 1, and a name
    that says which slot it was made for.

    Call buildModuleCatalogue() first; any thread.
*/
namespace QORProjectPatches
{
/** The name given to the patch made for slot 0..3. */
juce::String nameForSlot (int slot);

/** The four patches, slot A first. A table that lacks oscillators or output
    modules gives patches that hold what the table can give (at least a name).
*/
std::array<QORPatch::Ptr, 4> make();
} // namespace QORProjectPatches
