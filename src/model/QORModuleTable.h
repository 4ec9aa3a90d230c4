#pragma once

#include "QORModuleDefinition.h"

#include <atomic>
#include <mutex>

/*  The module-type table and the families of the add-module menu.

    The process has one of each, built once: publishModuleTable (called by the
    catalogue's buildModuleCatalogue, from start-up and from test set-up) puts
    the default record in every slot, the morph module at type 0 and the ten
    families, lets the catalogue install its types and then publishes the
    table. From then on nothing changes it: a second call, from any thread and
    at any time (two plug-in instances in one host each build the catalogue),
    returns without writing. Everyone else sees the table and the families
    through const references only, and any thread that has called
    buildModuleCatalogue, or was started after it returned, reads and copies
    records without a lock.

    Tests that need types of their own take the table back from publication
    through QORModuleTableTestAccess, a class only the test helpers define.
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

    /** Puts a record into the slot of a type id. The process's table is
        reachable for writing only while it is being built.
    */
    void install (int type, const QORModuleDefinition& definition);

    /** Every slot back to the default record, type 0 to the morph module. */
    void reset();

private:
    std::array<QORModuleDefinition, numTypes> definitions;
    std::array<bool, numTypes> defined {};
    QORModuleDefinition empty;
};

using QORModuleFamilies = std::array<QORModuleFamily, 10>;

/** The module-type table of the process (read-only). */
extern const QORModuleDefinitionTable& moduleDefinitions;

/** The ten families, in the order of the add-module menu (read-only). */
extern const QORModuleFamilies& moduleFamilies;

/** The definition of the built-in morph module, type 0. */
const QORModuleDefinition& getMorphModuleDefinition();

/** The function that installs the types of a build into the table. */
using QORModuleTypeInstaller = void (*) (QORModuleDefinitionTable& table);

/** Builds the process's table once and publishes it: the default records, the
    morph module and the families, then installTypes. A call made while another
    thread builds waits for that build; every call after it returns at once and
    writes nothing. Returns true for the call that built the table.
*/
bool publishModuleTable (QORModuleTypeInstaller installTypes);

/** True once the process's table has been published. */
bool isModuleTablePublished() noexcept;

//==============================================================================
/** The process's table behind its read-only face. Only publishModuleTable
    writes it, and test fixtures through QORModuleTableTestAccess, which the
    test helpers alone define; production code has no way to change a
    published table.
*/
class QORModuleTableStore final
{
private:
    friend bool publishModuleTable (QORModuleTypeInstaller);
    friend bool isModuleTablePublished() noexcept;
    friend class QORModuleTableTestAccess;

    /** Every slot back to the default record, the morph module at type 0 and
        the families rebuilt; returns the table for installing. Call it holding
        buildLock with the table unpublished.
    */
    static QORModuleDefinitionTable& resetForBuilding();

    /** The table for writing; only while unpublished. */
    static QORModuleDefinitionTable& writable() noexcept;

    static std::mutex buildLock;
    static std::atomic<bool> published;
};
