/*
 * Keeps one string per memory place, empty unless the stored name would lose characters in a list
 * page, and shows it in place of the listed text while the two still match. noteStored fills an
 * entry; forget, or a mismatch in shownName, clears it.
 */
#include "QORMemoryNames.h"

#include "link/QORPatchEncoder.h"

QORMemoryNames::QORMemoryNames()
    : names ((size_t) (QORSynth::numBanks * QORPatchListBank::numEntries))
{
}

int QORMemoryNames::placeOf (int bank, int position) noexcept
{
    if (! juce::isPositiveAndBelow (bank, QORSynth::numBanks) || ! juce::isPositiveAndBelow (position, QORPatchListBank::numEntries))
        return -1;

    return bank * QORPatchListBank::numEntries + position;
}

juce::String QORMemoryNames::asListed (const juce::String& heldName)
{
    return QORPatchEncoder::heldName (heldName, true);
}

void QORMemoryNames::noteStored (int bank, int position, const juce::String& heldName)
{
    // A name that survives a page unchanged still writes an empty string, which clears whatever an
    // earlier store left here.
    const auto place = placeOf (bank, position);

    if (place < 0)
        return;

    // A name a page carries whole needs no keeping.
    names[(size_t) place] = asListed (heldName) != heldName ? heldName : juce::String();
}

void QORMemoryNames::forget (int bank, int position)
{
    if (const auto place = placeOf (bank, position); place >= 0)
        names[(size_t) place] = {};
}

juce::String QORMemoryNames::shownName (int bank, int position, const juce::String& listed)
{
    const auto place = placeOf (bank, position);

    if (place < 0 || names[(size_t) place].isEmpty())
        return listed;

    auto& known = names[(size_t) place];

    if (asListed (known) == listed)
        return known;

    // The reference clears the vector's own entry, so a later listing that happens to match does
    // not bring the old name back.
    known = {};
    return listed;
}
