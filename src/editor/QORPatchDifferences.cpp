/*
 * Compares two patches part by part and raises one flag for each part that differs, changing
 * neither patch. Modules, cables, morph assignments and controller assignments are reduced to
 * tuples of plain values and compared as sorted lists, so an entry added, removed or altered shows
 * up alike. Values are compared only between counterparts found in both patches, and knobs
 * position by position.
 */
#include "QORPatchDifferences.h"

#include <algorithm>
#include <tuple>
#include <vector>

/*  Each part is put into a sorted list of plain values before it is compared:
    two reads of one patch may list modules, cables and assignments in other
    orders, which is no change.
*/
namespace
{
// Modules and cables are compared in these two sections only; the morph section joins in for
// parameter values, in forEachModuleInBoth.
constexpr int areas[] = { QORSectionLocation::poly, QORSectionLocation::common };

// The vectors come by value, so sorting leaves the caller's lists alone. Repeated entries count:
// {1, 1, 2} differs from {1, 2}.
template <typename T>
bool differSorted (std::vector<T> a, std::vector<T> b)
{
    std::sort (a.begin(), a.end());
    std::sort (b.begin(), b.end());
    return a != b;
}

using ModuleKey = std::tuple<int, int, int, int, int, juce::String>;

// The location leads the key because the same index may occur in both sections. A module dragged
// from column 2 to column 3 yields another tuple, and so counts as a change.
std::vector<ModuleKey> modulesOf (const QORPatch& patch)
{
    std::vector<ModuleKey> all;

    for (auto location : areas)
        if (auto* section = patch.getSection (location))
            for (auto* m : section->modules)
                all.emplace_back (location, m->index, m->type, m->column, m->row, m->name);

    return all;
}

using CableEnd = std::tuple<int, int, int>;
using CableKey = std::tuple<int, CableEnd, CableEnd, int>;

std::vector<CableKey> cablesOf (const QORPatch& patch)
{
    std::vector<CableKey> all;

    for (auto location : areas)
        if (auto* section = patch.getSection (location))
            for (auto* c : section->connections.getCables())
            {
                // A cable between two inputs has no direction of its own.
                CableEnd a { c->from->moduleIndex, c->from->index, c->from->direction };
                CableEnd b { c->to->moduleIndex, c->to->index, c->to->direction };

                // Puts the lower end first, by module index, then connector index, then direction:
                // a cable from {5, 0, 0} to {2, 1, 0} is kept as {2, 1, 0}, {5, 0, 0} whichever
                // way it was drawn. Each end carries its own direction, so the swap loses nothing.
                if (b < a)
                    std::swap (a, b);

                all.emplace_back (location, a, b, c->colour);
            }

    return all;
}

// The modules both patches hold under the same index and type, each with its counterpart.
template <typename Visit>
void forEachModuleInBoth (const QORPatch& before, const QORPatch& after, Visit visit)
{
    // Walks the later patch and looks each module up in the earlier one; a module found in only
    // one of them, or whose type changed under the same index, is never visited.
    for (auto location : { QORSectionLocation::poly, QORSectionLocation::common, QORSectionLocation::morph })
        if (auto* section = after.getSection (location))
            for (auto* m : section->modules)
                if (auto* old = before.findModule (location, m->index); old != nullptr && old->type == m->type)
                    visit (*old, *m);
}

bool valuesDiffer (const QORPatch& before, const QORPatch& after)
{
    bool differ = before.morphMap.morphValue != after.morphMap.morphValue;

    forEachModuleInBoth (before, after, [&differ] (const QORModule& old, const QORModule& now)
                         {
                             // The shorter list bounds the index. The test of differ in the loop
                             // below does more than save time: without it, an equal value read
                             // later would overwrite a difference already found.
                             const auto count = juce::jmin (old.parameters.size(), now.parameters.size());

                             for (int i = 0; i < count && ! differ; ++i)
                                 differ = old.parameters[i]->value != now.parameters[i]->value; });

    // A range of a parameter morphed in both.
    for (const auto& a : after.morphMap.assignments)
        for (const auto& b : before.morphMap.assignments)
            if (a.location == b.location && a.moduleIndex == b.moduleIndex && a.parameterNumber == b.parameterNumber
                && a.morphGroup == b.morphGroup && a.range != b.range)
                differ = true;

    // Entries are paired by location and module index; custom values present in one patch only
    // raise nothing here.
    for (const auto& a : after.customValues)
        for (const auto& b : before.customValues)
            if (a.location == b.location && a.moduleIndex == b.moduleIndex && ! (a == b))
                differ = true;

    return differ;
}

bool morphsDiffer (const QORPatch& before, const QORPatch& after)
{
    using Key = std::tuple<int, int, int, int>;
    // The range is left out of the key: changing it from 10 to 20 counts as a value, in
    // valuesDiffer, while moving the assignment to another group counts here.
    const auto groups = [] (const QORPatch& p)
    {
        std::vector<Key> all;

        for (const auto& a : p.morphMap.assignments)
            all.emplace_back (a.location, a.moduleIndex, a.parameterNumber, a.morphGroup);

        return all;
    };

    return before.morphMap.keyboardAssignment != after.morphMap.keyboardAssignment || differSorted (groups (before), groups (after));
}

bool knobsDiffer (const QORPatch& before, const QORPatch& after)
{
    // The index runs over the first map and is used on both, so the two must be equally long.
    for (size_t i = 0; i < before.knobMap.size(); ++i)
    {
        const auto& a = before.knobMap[i];
        const auto& b = after.knobMap[i];

        // Two free knobs are equal whatever target fields they still hold; the target is compared
        // only when both are assigned.
        if (a.isFree() != b.isFree()
            || (! a.isFree() && std::tie (a.location, a.moduleIndex, a.parameterNumber) != std::tie (b.location, b.moduleIndex, b.parameterNumber)))
            return true;
    }

    return false;
}

bool controllersDiffer (const QORPatch& before, const QORPatch& after)
{
    using Key = std::tuple<int, int, int, int>;
    const auto assigned = [] (const QORPatch& p)
    {
        std::vector<Key> all;

        for (const auto& a : p.midiControllerMap.assigned)
            all.emplace_back (a.controller, a.location, a.moduleIndex, a.parameterNumber);

        return all;
    };

    return differSorted (assigned (before), assigned (after));
}

bool settingsDiffer (const QORPatch& a, const QORPatch& b)
{
    // A setting missing from this tuple would change unnoticed, so one added to the patch has to
    // be added here too.
    const auto settings = [] (const QORPatch& p)
    {
        return std::make_tuple (p.keyboardRangeMin, p.keyboardRangeMax, p.velocityRangeMin, p.velocityRangeMax, p.bendRange,
                                p.portamentoTime, p.portamentoAuto, p.pedalMode, p.requestedVoices, p.octaveShift,
                                p.voiceRetriggerPoly, p.voiceRetriggerCommon);
    };

    return settings (a) != settings (b);
}
} // namespace

// The flags are independent, and one edit may raise several: deleting a module together with its
// cable sets both modules and cables.
QORPatchDifferences QORPatchDifferences::between (const QORPatch& before, const QORPatch& after)
{
    QORPatchDifferences d;
    d.values = valuesDiffer (before, after);
    d.morphs = morphsDiffer (before, after);
    d.knobs = knobsDiffer (before, after);
    d.controllers = controllersDiffer (before, after);
    d.modules = differSorted (modulesOf (before), modulesOf (after));
    d.cables = differSorted (cablesOf (before), cablesOf (after));
    d.settings = settingsDiffer (before, after);
    return d;
}
