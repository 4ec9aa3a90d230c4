#pragma once

#include "link/QORMessage.h"
#include "model/QORSynth.h"

#include <array>
#include <vector>

/*  The slot selected and the slots switched on that the musician chooses
    while the instrument's global settings, which carry both, are not read
    yet (the link being set up, or away and read anew when it comes back).
    The activation frame names every slot at once, so it cannot be made from
    a model that does not know the others yet; and the settings' answer would
    put back what the instrument held before the click. Such choices are held
    here, put over the settings when they arrive, and sent then, in the order
    a click sends them: the switch first, then the selection.

    Settings given up leave the selection free to go (its frame names one
    slot), but not a switch: one held then, or made after, asks for the
    settings again and goes over their answer; should that be given up too,
    the switch is refused, and the musician told.

    Used by the editor core with its lock held.
*/
class QORSlotChoices final
{
public:
    /** The editor core holds another model object: its settings are unread. */
    void modelReplaced() noexcept;

    /** The link is set up anew: choices held for the old one are forgotten. */
    void reset() noexcept;

    /** True while a selection on a link that answers must wait for the settings. */
    bool mustWait() const noexcept { return settings == Settings::unread; }

    /** True while a switch must wait: which slots are on is not known. */
    bool activationMustWait() const noexcept { return settings != Settings::known; }

    /** Holds a selection made while the settings are unread (the last one counts). */
    void holdSelection (int slot) noexcept;

    /** Holds a slot switched on or off while which slots are on is not known;
        wasActive is the model's flag before, put back should it be refused.
    */
    void holdActive (int slot, bool active, bool wasActive) noexcept;

    /** A switch is held after the settings were given up: the request that
        asks for them again, once until it is answered or given up (nullptr
        while one is on its way, or when nothing waits for it).
    */
    QORSendMessage::Ptr askAgainForSwitches();

    /** The settings arrived: the selection and active slots they hold, with
        what changed since they were given up and the choices held put over
        them. Returns what is still to be sent for the choices held (nothing
        when the instrument already holds them); they are no longer held.
    */
    std::vector<QORSendMessage::Ptr> settingsArrived (std::array<bool, QORSynth::numSlots>& active, int& selected);

    /** A switch held that could not be made: the settings that say which
        slots are on were not read, even when asked for again.
    */
    struct Refused
    {
        int slot;
        bool active, wasActive;
    };

    struct GivenUp
    {
        std::vector<QORSendMessage::Ptr> toSend;
        std::vector<Refused> refused;

        // The settings given up had been asked for again for a switch: the
        // musician was told of the settings before.
        bool askedAgain = false;

        // toSend asks for them again, for a switch held.
        bool askingAgain = false;
    };

    /** The settings were given up: the selection held is sent; a switch held
        asks for them again. When it was that request that was given up, the
        switches held are refused.
    */
    GivenUp settingsGivenUp();

    /** A slot selected since the settings were given up, by the musician (and
        sent) or on the instrument's panel: the answer, should it come late
        after all, was made before, and this goes over it.
    */
    void noteSelection (int slot) noexcept;

    /** As noteSelection, for the slots switched on on the instrument's panel:
        every slot's flag, as its report names them all.
    */
    void noteActivation (const std::array<bool, QORSynth::numSlots>& active) noexcept;

    /** The frame that switches the slots on as the flags say. */
    static QORSendMessage::Ptr activationOf (const std::array<bool, QORSynth::numSlots>& active);

    /** The frame that selects the slot. */
    static QORSendMessage::Ptr selectionOf (int slot);

private:
    static constexpr int none = -1;

    enum class Settings
    {
        unread,
        givenUp,
        known
    };

    void forget() noexcept;

    Settings settings = Settings::unread;
    bool askedAgain = false;

    // Not sent yet: they go over the settings when these arrive.
    int heldSelection = none;
    std::array<int, QORSynth::numSlots> heldActive { { none, none, none, none } }; // none, 0 or 1
    std::array<bool, QORSynth::numSlots> activeBeforeHeld {};

    // The settings were given up, and their answer may still come: what the
    // fields below hold was sent (or reported) since, and is newer than it.
    bool answerMayComeLate = false;
    int notedSelection = none;
    std::array<int, QORSynth::numSlots> notedActive { { none, none, none, none } };
};
