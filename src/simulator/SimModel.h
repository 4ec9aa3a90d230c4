#pragma once

#include "SimPatch.h"

#include "model/QORPatch.h"

/*  Filling the simulated instrument from the system's patch model and from
    ".pch" files. The instrument keeps names of at most 16 characters, as its
    name fields do.
*/
namespace qorsim
{
/** The patch as the instrument would hold it. */
Patch patchFromModel (const QORPatch& patch);

/** Reads a ".pch" file with the system's reader; false (and the reason) when it cannot be read. */
bool loadPatchFile (const juce::File& file, Patch& patch, juce::String& error);
} // namespace qorsim
