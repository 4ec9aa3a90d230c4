#pragma once

#include "editor/QOREditor.h"

/*  An edit of a slot's patch the editor core refused leaves the view as the
    patch is, and the musician is told through the editor's problem report,
    as a held-back send of the patch panels is: a log line alone is read by
    nobody. Message thread.
*/
namespace QORRefusedEdit
{
/** Why the slot's patch takes no edit now, in the musician's words; the patch
    the edit was made on may be gone from the slot (nullptr: not asked).
*/
juce::String whyRefused (QOREditor& editor, int slot, const QORPatch* madeFor);

/** Why a parameter of the slot's patch has no morph group for a range to go
    to: the slot takes no edit now (as whyRefused says), the patch's morph map
    is full, or none was given. Takes the editor's lock.
*/
juce::String whyNoMorphGroup (QOREditor& editor, int slot, const QORPatch* madeFor);

/** Reports "<what> in slot X: <why>." to the musician. */
void tell (QOREditor& editor, const juce::String& what, int slot, const QORPatch* madeFor);
} // namespace QORRefusedEdit
