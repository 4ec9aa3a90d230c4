#pragma once

#include "model/QORSynth.h"

#include <array>
#include <vector>

/*  What the musician set that a lost link may undo without any edit of its
    own being given up: the slot selected and the slots active (the model
    takes them at once; the instrument, read anew when the link comes back,
    may hold others), and the patches stored in memory (a store the
    instrument did not keep leaves its place unused in the list read anew).

    The musician's word is taken from the model the link's return replaces,
    and compared with the model read anew once the link is ready again; what
    differs is named in words that say what moved. Used by the editor core
    with its lock held.
*/
class QOROutageReport final
{
public:
    /** A store in memory written for the instrument. */
    void noteStore (int bank, int position);

    /** A delete written for the instrument: the place is meant to be free. */
    void noteDelete (int bank, int position);

    /** The link has come back: the model the musician saw, before it is replaced. */
    void linkBack (const QORSynth& before);

    /** The musician selected a slot on the link that came back, before it
        was read whole: their word now. The model read anew does not know the
        other slots yet, so only what was chosen is taken.
    */
    void noteSelection (int slot);

    /** As noteSelection, for a slot switched on or off. */
    void noteActive (int slot, bool active);

    /** The instrument has been read anew: what of the musician's word it does
        not hold, in words (empty when nothing). Forgets what it was given;
        without a return of the link it only forgets the stores kept.
    */
    juce::StringArray compare (const QORSynth& after);

private:
    struct Place
    {
        int bank = 0, position = 0;
        bool operator== (const Place& o) const noexcept { return bank == o.bank && position == o.position; }
    };

    void forgetPlace (Place place);

    std::vector<Place> stores;
    static constexpr size_t maxStores = 64;

    bool returned = false;
    int selectedBefore = 0;
    std::array<bool, QORSynth::numSlots> activeBefore {};
};
