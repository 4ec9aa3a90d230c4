/*
 * Builds the process's module-type table and menu families once and hands them out through const
 * references. publishModuleTable drives the build: under buildLock it resets the table, rebuilds
 * the families, runs the installer and only then sets published, whose release store pairs with
 * the acquire loads. Lookups take no lock and check nothing about publication, so a reader must
 * know that the build has finished before it uses a record.
 */
#include "QORModuleTable.h"

namespace
{
QORModuleDefinitionTable processTable;
QORModuleFamilies processFamilies;
} // namespace

const QORModuleDefinitionTable& moduleDefinitions = processTable;
const QORModuleFamilies& moduleFamilies = processFamilies;

std::mutex QORModuleTableStore::buildLock;
std::atomic<bool> QORModuleTableStore::published { false };

//==============================================================================
QORModuleDefinitionTable::QORModuleDefinitionTable()
{
    reset();
}

// An id in range with nothing installed yields a default record as well, from its own slot, so
// isDefined is the way to tell an assigned type.
const QORModuleDefinition& QORModuleDefinitionTable::operator[] (int type) const noexcept
{
    if (! isValidType (type))
    {
        jassertfalse;
        return empty;
    }

    return definitions[(size_t) type];
}

bool QORModuleDefinitionTable::isDefined (int type) const noexcept
{
    return isValidType (type) && defined[(size_t) type];
}

void QORModuleDefinitionTable::install (int type, const QORModuleDefinition& definition)
{
    if (! isValidType (type))
    {
        jassertfalse;
        return;
    }

    definitions[(size_t) type] = definition;
    defined[(size_t) type] = true;
}

void QORModuleDefinitionTable::reset()
{
    definitions.fill (QORModuleDefinition());
    defined.fill (false);
    // Has to follow the fills, which would otherwise wipe the morph record and its defined flag.
    install (0, getMorphModuleDefinition());
}

//==============================================================================
const QORModuleDefinition& getMorphModuleDefinition()
{
    // Built on the first call, so it is ready even when processTable's constructor asks for it
    // during static initialization.
    static const QORModuleDefinition morph = []
    {
        QORModuleDefinition d;
        d.resources = { 0.0, 0.0, 0.0, 0.0, 3.0, 1.0 };
        d.height = 4;
        d.shortName = "MORPH";
        d.parameterCount = 4;

        for (int i = 0; i < 4; ++i)
        {
            auto& p = d.parameters[(size_t) i];
            p.name = "Morph " + juce::String (i + 1);
            p.bits = 7;
            p.maximum = 127;
            // The number is the zero-based morph group, by which
            // QORPatch::setMorphKeyboardAssignment finds the parameter; the name counts from 1.
            p.number = i;
            p.formats = { QORValueFormat::morphValue, 0, 0, 0 };

            // Four read-outs under four knobs, 52 pixels apart.
            auto& display = d.elements[(size_t) i];
            display.kind = QORPanelElementKind::valueDisplay;
            display.x = 6 + 52 * i;
            display.y = 46;
            display.width = 40;
            display.height = 15;
            display.stringCount = 1;
            display.strings[0] = " 0";
            display.parameter = i;
            display.meterKind = -1;

            // Elements 0 to 3 are the read-outs and 4 to 7 the knobs: i = 3 gives element 7 at x =
            // 8 + 156 = 164.
            auto& knob = d.elements[(size_t) (4 + i)];
            knob.kind = QORPanelElementKind::knob;
            knob.x = 8 + 52 * i;
            knob.y = 6;
            knob.width = 35;
            knob.height = 35;
            knob.parameter = i;
            knob.meterKind = -1;
        }

        d.elementCount = 8;
        return d;
    }();

    return morph;
}

//==============================================================================
bool publishModuleTable (QORModuleTypeInstaller installTypes)
{
    if (QORModuleTableStore::published.load (std::memory_order_acquire))
        return false;

    const std::lock_guard<std::mutex> lock (QORModuleTableStore::buildLock);

    // A thread that waited for the lock may find the table built meanwhile. Relaxed order is
    // enough because the mutex already orders the builder's writes before this load.
    if (QORModuleTableStore::published.load (std::memory_order_relaxed))
        return false;

    auto& table = QORModuleTableStore::resetForBuilding();

    // Runs with buildLock held, so the installer must not call publishModuleTable. If it throws,
    // published stays false and the next call starts again from a reset table.
    if (installTypes != nullptr)
        installTypes (table);

    QORModuleTableStore::published.store (true, std::memory_order_release);
    return true;
}

bool isModuleTablePublished() noexcept
{
    return QORModuleTableStore::published.load (std::memory_order_acquire);
}

QORModuleDefinitionTable& QORModuleTableStore::writable() noexcept
{
    jassert (! published.load());
    return processTable;
}

QORModuleDefinitionTable& QORModuleTableStore::resetForBuilding()
{
    processTable.reset();

    struct FamilyRow
    {
        const char* name;
        std::initializer_list<int> ids;
    };

    // Oscillators, Mixer and Audio hold 19 entries each, separators included, which is exactly
    // QORModuleFamily::maxTypes; one more id there needs a larger maxTypes.
    static const FamilyRow rows[] = {
        { "In | Out", { 1, 63, 65, 0, 2, 127, 0, 5, 4, 3, 0, 67, 100 } },
        { "Oscillators", { 97, 7, 8, 9, 107, 96, 0, 14, 10, 11, 12, 13, 106, 85, 0, 31, 0, 95, 58 } },
        { "LFO", { 24, 25, 26, 0, 80, 27, 28, 29, 30, 0, 68, 0, 33, 34, 110, 35, 99 } },
        { "Envelope", { 20, 84, 23, 46, 52, 0, 71 } },
        { "Filter", { 86, 87, 50, 0, 49, 51, 92, 0, 45, 108, 32, 0, 103, 104 } },
        { "Mixer", { 19, 40, 0, 44, 0, 18, 47, 0, 113, 114, 111, 112, 0, 76, 0, 79, 88, 0, 81 } },
        { "Audio", { 61, 62, 74, 0, 54, 78, 53, 82, 94, 102, 0, 57, 0, 83, 0, 21, 105, 117, 118 } },
        { "Control", { 43, 0, 39, 48, 16, 0, 72, 75, 98, 22, 0, 66, 115 } },
        { "Logic", { 36, 64, 38, 37, 0, 70, 0, 73, 0, 59, 89, 0, 69, 77 } },
        { "Sequencer", { 17, 0, 91, 0, 15, 90 } },
    };

    for (size_t f = 0; f < processFamilies.size(); ++f)
    {
        auto& family = processFamilies[f];
        family = {};
        family.name = rows[f].name;

        for (auto id : rows[f].ids)
            family.typeIds[(size_t) family.count++] = id;
    }

    return processTable;
}
