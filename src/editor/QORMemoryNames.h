#pragma once

#include "model/QORSynth.h"

#include <vector>

/*  The names the instrument holds in its patch memory that its list pages
    cannot carry. A page sends one data byte per character, so a character of
    128 or more (a Latin-1 letter such as 'ü', which a patch name holds in its
    8-bit field) comes in a page as '?'. A name the editor stored, it knows
    whole: the list shows it as the instrument holds it, as long as what a page
    lists there is that name as a page carries it. Anything else listed there
    (another patch stored from the instrument's panel) is shown as listed, and
    the name is forgotten.

    Kept over a reconnect, since the memory stays with the instrument. Used by
    the editor core with its lock held.
*/
class QORMemoryNames final
{
public:
    QORMemoryNames();

    /** A store of a patch of this name (as the instrument holds it) was written for this place. */
    void noteStored (int bank, int position, const juce::String& heldName);

    /** The place was emptied (a delete written or answered). */
    void forget (int bank, int position);

    /** The name to show for what a page listed at this place. */
    juce::String shownName (int bank, int position, const juce::String& listed);

    /** A name as a list page carries it: what no data byte carries as '?'. */
    static juce::String asListed (const juce::String& heldName);

private:
    static int placeOf (int bank, int position) noexcept;

    // One per memory place; empty where no name differs from its listed form.
    std::vector<juce::String> names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMemoryNames)
};
