#pragma once

#include "QORModuleDefinition.h"

/*  The module-type table and the families of the add-module menu.

    Both are filled once, before any patch exists: resetModuleTable puts the
    default record in every slot, the morph module at type 0 and the ten
    families; the catalogue (buildModuleCatalogue) then installs its types.
    Tests install definitions of their own the same way. After that the table
    is read-only, and any thread may read and copy records without a lock.
*/

//==============================================================================
/** One group of the add-module menu: type ids in menu order, 0 a separator. */
struct QORModuleFamily
{
    static constexpr int maxTypes = 19;

    juce::String name;
    int count = 0;
    std::array<int, maxTypes> typeIds {};
};

//==============================================================================
/** The 128 module definitions, indexed by module type id. */
class QORModuleDefinitionTable final
{
public:
    static constexpr int numTypes = 128;

    /** An id that holds the default record in every table (no type has it). */
    static constexpr int unassignedType = 6;

    QORModuleDefinitionTable();

    /** The record of a type id. An id outside 0..127 yields the default record;
        callers that take an id from outside check it with isValidType first.
    */
    const QORModuleDefinition& operator[] (int type) const noexcept;

    static constexpr bool isValidType (int type) noexcept { return type >= 0 && type < numTypes; }

    /** True for the morph module and every type the catalogue installed;
        false for the unassigned ids, which hold the default record.
    */
    bool isDefined (int type) const noexcept;

    /** Puts a record into the slot of a type id (start-up and test set-up only). */
    void install (int type, const QORModuleDefinition& definition);

    /** Every slot back to the default record, type 0 to the morph module. */
    void reset();

private:
    std::array<QORModuleDefinition, numTypes> definitions;
    std::array<bool, numTypes> defined {};
    QORModuleDefinition empty;
};

/** The module-type table of the process. */
extern QORModuleDefinitionTable moduleDefinitions;

/** The ten families, in the order of the add-module menu. */
extern std::array<QORModuleFamily, 10> moduleFamilies;

/** The definition of the built-in morph module, type 0. */
const QORModuleDefinition& getMorphModuleDefinition();

/** Resets the table to the default records with the morph module, and builds the families. */
void resetModuleTable();
