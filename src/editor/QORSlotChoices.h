#pragma once

#include "link/QORMessage.h"
#include "model/QORSynth.h"

#include <array>
#include <vector>

/*  The slot selected and the slots switched on that the musician chooses
    while the instrument's global settings, which carry both, are not read
    yet (the link being set up, or read anew after a loss). The activation
    frame names every slot at once, so it cannot be made from a model that
    does not know the others yet; and the settings' answer would put back
    what the instrument held before the click. Such choices are held here,
    put over the settings when they arrive, and sent then, in the order a
    click sends them: the switch first, then the selection.

    Used by the editor core with its lock held.
*/
class QORSlotChoices final
{
public:
    /** The editor core holds another model object: its settings are unread. */
    void modelReplaced() noexcept { settingsKnown = false; }

    /** The link is set up anew: choices held for the old one are forgotten. */
    void reset() noexcept;

    /** True while a choice made on a link that answers must wait for the settings. */
    bool mustWait() const noexcept { return ! settingsKnown; }

    /** Holds a selection made while the settings are unread (the last one counts). */
    void holdSelection (int slot) noexcept;

    /** Holds a slot switched on or off while the settings are unread. */
    void holdActive (int slot, bool active) noexcept;

    /** The settings arrived: the selection and active slots they hold, with
        the choices held put over them. Returns what is still to be sent for
        those choices (nothing when the instrument already holds them); the
        choices are no longer held.
    */
    std::vector<QORSendMessage::Ptr> settingsArrived (std::array<bool, QORSynth::numSlots>& active, int& selected);

    /** The settings were given up: the choices held are sent as they stand
        in the model, as a choice made from then on would be.
    */
    std::vector<QORSendMessage::Ptr> settingsGivenUp (const QORSynth& synth);

    /** A slot selected since the settings were given up, by the musician (and
        sent) or on the instrument's panel: the answer, should it come late
        after all, was made before, and this goes over it.
    */
    void noteSelection (int slot) noexcept;

    /** As noteSelection, for the slots switched on: every slot's flag, as the
        frame sent or the panel's report names them all.
    */
    void noteActivation (const std::array<bool, QORSynth::numSlots>& active) noexcept;

    /** The frame that switches the slots on as the flags say. */
    static QORSendMessage::Ptr activationOf (const std::array<bool, QORSynth::numSlots>& active);

    /** The frame that selects the slot. */
    static QORSendMessage::Ptr selectionOf (int slot);

private:
    static constexpr int none = -1;

    void forget() noexcept;

    bool settingsKnown = false;
    // The settings were given up, and their answer may still come: what the
    // fields below hold was sent (or reported) since, and is newer than it.
    bool answerMayComeLate = false;
    int heldSelection = none;
    std::array<int, QORSynth::numSlots> heldActive { { none, none, none, none } }; // none, 0 or 1
};
