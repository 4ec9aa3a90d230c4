#pragma once

#include "QORModule.h"

#include <memory>

struct QORSectionLocation
{
    enum : int
    {
        common = 0,
        poly = 1,
        morph = 2
    };

    static constexpr bool isValid (int location) noexcept { return location >= common && location <= morph; }
};

//==============================================================================
/** One area of a patch (poly, common or the morph area): its modules and the
    cable graph between their connectors. Runs under the editor's model lock.
*/
class QORSection final
{
public:
    explicit QORSection (int location);

    /** Adds a module; refuses (and destroys) one whose index the section
        already holds, returning nullptr.
    */
    QORModule* addModule (std::unique_ptr<QORModule> module);

    QORModule* findModule (int index) const noexcept;

    /** The connector (module index, connector index, direction), or nullptr. */
    QORConnector* findConnector (int moduleIndex, int connectorIndex, int direction) const noexcept;

    /** Adds a cable by the numbers of its ends, as loaders do. A cable whose ends
        are missing, or that breaks the rules of patching, is not made.
        @returns true when the cable was made
    */
    bool addCable (int moduleA, int connectorA, int directionA, int moduleB, int connectorB, int directionB);

    /** Adds the cables of a dump (records whose first end is the cable's from
        end), then gives the cables made the colours the records hold. A stored
        colour (a user's 4 or 5, or one the instrument gave) is the patch's own:
        it outlasts the recolourings that joining the rest of a net brings while
        loading, and lasts until the net is recoloured.
        @param refused  when not null, receives the records whose cable was refused
        @returns the number of cables made
    */
    int addCables (const QORCableModifications& cables, QORCableModifications* refused = nullptr);

    /** Gives the cable between each stored cable's ends the stored colour
        (0..6); loaders call it once every cable is in. A later record for the
        same ends wins; a record whose ends no cable joins, or whose colour is
        out of range, changes nothing.
    */
    void restoreColours (const QORCableModifications& stored);

    /** Recolours a cable of the section, as the user does (any colour 0..6).
        @returns the colour record, or nothing when the colour is out of range or unchanged
    */
    QORCableModifications setCableColour (QORCable& cable, int colour);

    /** Removes every cable at the connector and returns the removals (81)
        followed by the recolourings (84): of the cables that lost their driver,
        also those of pieces the net fell apart into.
    */
    QORCableModifications disconnect (QORConnector* connector);

    /** Removes a module with all its cables; returns the cable changes, or
        nothing when no module has that index. Clears the type's one-per-area flag.
    */
    QORCableModifications removeModule (int index);

    /** The lowest index in 1..127 no module of the section uses, or -1 when all are taken. */
    int findFreeIndex() const noexcept;

    int location;
    int cableCount = 0;
    juce::OwnedArray<QORModule> modules;
    QORConnectionManager connections { *this }; // destroyed before the modules it refers to
    bool hasPolyAreaIn = false;
    bool hasKeyboard = false;
    bool hasAudioIn = false;
    bool hasKbdPatch = false;
    bool hasMidiGlobal = false;
    QORModule* morphModule = nullptr;

private:
    struct StoredColour
    {
        const QORConnector* low;
        const QORConnector* high;
        size_t order;
        int colour;
    };

    static StoredColour storedColour (const QORConnector* a, const QORConnector* b, size_t order, int colour) noexcept;
    void applyStoredColours (std::vector<StoredColour>&);

    void setTypeFlag (int type, bool present) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSection)
};
