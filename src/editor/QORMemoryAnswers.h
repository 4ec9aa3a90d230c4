#pragma once

#include "model/QORSynth.h"

#include <array>

/*  What the instrument has told of each place of its patch memory, counted:
    the answers to stores and deletes written there (a store's page, a delete
    response), and the pages asked for that covered the place (a page of the
    list, or the place asked for again); and the places a write has left for
    that neither was told of since. The instrument's answers name their
    place, so one lost does not make the next one be taken for it; a caller
    that wrote to a place (the patch-memory browser) compares the counts with
    those it took before the write.

    Kept over a reconnect, as the counts only grow. Used by the editor core
    with its lock held, and read under that lock.
*/
class QORMemoryAnswers final
{
public:
    static constexpr int numPlaces = QORSynth::numBanks * QORPatchListBank::numEntries;

    /** A store or delete is about to be written at the place: until the
        instrument answers it, or a page lists the place, what the place
        holds is not known for sure.
    */
    void noteWriteLeaving (int bank, int position) noexcept
    {
        if (const auto place = placeOf (bank, position); place >= 0)
            ++writesUnanswered[(size_t) place];
    }

    /** A write noted as leaving did not leave after all. */
    void noteWriteNotLeft (int bank, int position) noexcept
    {
        if (const auto place = placeOf (bank, position); place >= 0 && writesUnanswered[(size_t) place] > 0)
            --writesUnanswered[(size_t) place];
    }

    /** The instrument answered a store or delete written at the place. */
    void noteWriteAnswered (int bank, int position) noexcept
    {
        if (const auto place = placeOf (bank, position); place >= 0)
        {
            ++writeAnswers[(size_t) place];

            if (writesUnanswered[(size_t) place] > 0)
                --writesUnanswered[(size_t) place];
        }
    }

    /** A page asked for listed what every place from `from` to before `end` holds. */
    void notePlacesListed (int from, int end) noexcept
    {
        for (auto place = juce::jmax (0, from); place < juce::jmin (end, numPlaces); ++place)
        {
            ++listings[(size_t) place];
            writesUnanswered[(size_t) place] = 0;
        }
    }

    /** False while a store or delete written at the place has had neither
        its answer nor a page listing the place since: it may hold a patch the
        list does not show, or no longer hold the one it shows.
    */
    bool isSure (int bank, int position) const noexcept
    {
        const auto place = placeOf (bank, position);
        return place < 0 || writesUnanswered[(size_t) place] == 0;
    }

    int getWriteAnswers (int bank, int position) const noexcept
    {
        const auto place = placeOf (bank, position);
        return place >= 0 ? writeAnswers[(size_t) place] : 0;
    }

    int getListings (int bank, int position) const noexcept
    {
        const auto place = placeOf (bank, position);
        return place >= 0 ? listings[(size_t) place] : 0;
    }

private:
    static int placeOf (int bank, int position) noexcept
    {
        return juce::isPositiveAndBelow (bank, QORSynth::numBanks) && juce::isPositiveAndBelow (position, QORPatchListBank::numEntries)
                   ? bank * QORPatchListBank::numEntries + position
                   : -1;
    }

    std::array<int, numPlaces> writeAnswers {}, listings {}, writesUnanswered {};
};
