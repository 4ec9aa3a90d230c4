#pragma once

#include "QORGlobalSettings.h"
#include "QORPatch.h"

//==============================================================================
struct QORPatchListEntry
{
    int number = 0;
    juce::String name { "< Unused >" };
    bool used = false;
};

/** One bank of the instrument's patch memory, by position 0..98. */
struct QORPatchListBank
{
    static constexpr int numEntries = 99;
    std::array<QORPatchListEntry, numEntries> entries;
};

//==============================================================================
/** One of the four slots A to D, owning its patch (never null). */
class QORSlot final
{
public:
    explicit QORSlot (int indexToUse) : index (indexToUse) {}

    int index;
    int patchId = 0;
    int midiChannel = 0;
    QORPatch::Ptr patch { new QORPatch() };
    bool active = false;
    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSlot)
};

//==============================================================================
/** The connected instrument: identity, global settings (the QORGlobalSettings
    it is; each slot holds its own MIDI channel), patch memory names and the
    four slots.

    Replaced by a fresh object on every (re)connection and shared by reference
    count, so that a view or thread holding the old one keeps it valid. Runs under
    the editor's model lock; listeners are called on the thread that changed it.
*/
class QORSynth final : public juce::ReferenceCountedObject,
                       public QORGlobalSettings
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QORSynth>;

    static constexpr int numSlots = 4;
    static constexpr int numBanks = 9;

    struct Listener
    {
        virtual ~Listener() = default;

        /** The patch-memory list changed. */
        virtual void patchListChanged() {}

        /** Settings, name, slot activation or selection changed. */
        virtual void synthChanged (QORSynth* synth) = 0;

        /** The slot received a new patch object. */
        virtual void slotPatchChanged (QORSlot* slot) { juce::ignoreUnused (slot); }
    };

    QORSynth();

    /** Gives a slot a new empty patch with that patch id and tells the listeners.
        A slot outside 0..3 changes nothing.
    */
    void newPatchInSlot (int slot, int patchId);

    /** Gives a slot a patch read elsewhere (a file, a restored state) and tells the listeners. */
    bool replaceSlotPatch (int slot, QORPatch::Ptr newPatch, int patchId);

    QORSlot* getSlot (int slot) const noexcept { return juce::isPositiveAndBelow (slot, numSlots) ? slots[(size_t) slot].get() : nullptr; }

    /** The list entry of a bank 0..8 and position 0..98, or nullptr. */
    QORPatchListEntry* getPatchListEntry (int bank, int position) noexcept;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Each walks the listeners from the last added to the first; a listener may
    // remove itself (or another) from inside the call.
    void notifyPatchListChanged();
    void notifySynthChanged();
    void notifySlotPatchChanged (QORSlot* slot);

    //==============================================================================
    std::array<QORPatchListBank, numBanks> patchLists;
    int model = 3; // 0 keyboard, 1 rack, 2 micro (one slot), 3 not identified
    int serialNumber = 0;
    int osVersionMajor = 0, osVersionMinor = 0;
    int selectedSlot = 0;
    std::array<std::unique_ptr<QORSlot>, numSlots> slots;
    int memoryCapacity = 896;
    int memoryFree = 896;
    int memoryUsed = 0;

    /** The locations (bank * 99 + position) below this one have been listed by
        the instrument since this model was made: their entries are what the
        instrument holds. Past it, an entry not marked used is not known to be
        free (the list is being read, or its reading ended early).
    */
    int patchListReadUpTo = 0;
    juce::Array<Listener*> listeners;

private:
    template <typename Callback>
    void callListeners (Callback&& callback);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSynth)
};
