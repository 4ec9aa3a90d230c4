/*
 * Compares two patches by bringing both into one canonical order and then walking them part by
 * part until something differs. The order of lists, and which input of an input-to-input cable
 * comes first, therefore do not count as differences. The result is a text that names the first
 * mismatch, with the instrument's value before the model's where values are given.
 */
#include "SimCompare.h"

#include <algorithm>
#include <tuple>

namespace qorsim
{
namespace
{
// Colour comes last, so cables with the same ends still get a fixed order.
auto cableKey (const Cable& c)
{
    return std::make_tuple (c.module1, c.direction1, c.connector1, c.module2, c.connector2, c.colour);
}
} // namespace

Patch normalised (Patch p)
{
    for (auto* area : { &p.poly, &p.common })
    {
        // With equal sets of indices, position i then holds the same module in both patches.
        std::sort (area->modules.begin(), area->modules.end(), [] (auto& a, auto& b)
                   { return a.index < b.index; });

        // A cable between two inputs has no first end: put the lower one first.
        for (auto& c : area->cables)
            if (c.direction1 == 0 && std::make_pair (c.module2, c.connector2) < std::make_pair (c.module1, c.connector1))
            {
                // An input 5/2 joined to input 3/0 becomes 3/0 to 5/2. Both directions are 0, so
                // there is none to swap.
                std::swap (c.module1, c.module2);
                std::swap (c.connector1, c.connector2);
            }

        // Must follow the swap above, because the key is built from the ends.
        std::sort (area->cables.begin(), area->cables.end(), [] (auto& a, auto& b)
                   { return cableKey (a) < cableKey (b); });
    }

    std::sort (p.morphs.begin(), p.morphs.end(), [] (auto& a, auto& b)
               { return std::tie (a.location, a.module, a.parameter) < std::tie (b.location, b.module, b.parameter); });
    std::sort (p.controllers.begin(), p.controllers.end(), [] (auto& a, auto& b)
               { return a.controller < b.controller; });
    std::sort (p.customs.begin(), p.customs.end(), [] (auto& a, auto& b)
               { return std::tie (a.location, a.module) < std::tie (b.location, b.module); });
    p.notes.clear();
    return p;
}

juce::String difference (const Patch& instrumentPatch, const Patch& modelPatch)
{
    const auto e = normalised (instrumentPatch);
    const auto a = normalised (modelPatch);

    if (e.name != a.name)
        return "name \"" + e.name + "\" / \"" + a.name + "\"";

    if (! (e.header == a.header))
        return "header";

    // Only 0 and 1 give an area, so the pointers from area() below are not null.
    for (auto location : { 1, 0 })
    {
        const auto& x = *e.area (location);
        const auto& y = *a.area (location);
        const juce::String where = location == 1 ? "poly " : "common ";

        // Equal counts are needed before the loop below may index both lists with i.
        if (x.modules.size() != y.modules.size())
            return where + "module count " + juce::String ((int) x.modules.size()) + " / " + juce::String ((int) y.modules.size());

        for (size_t i = 0; i < x.modules.size(); ++i)
            if (! (x.modules[i] == y.modules[i]))
                return where + "module " + juce::String (x.modules[i].index) + " / " + juce::String (y.modules[i].index)
                       + " (name \"" + x.modules[i].name + "\" / \"" + y.modules[i].name + "\", column "
                       + juce::String (x.modules[i].column) + " / " + juce::String (y.modules[i].column) + ")";

        // Two equal numbers in this text mean that the cables themselves differ, not how many
        // there are.
        if (! (x.cables == y.cables))
            return where + "cables (" + juce::String ((int) x.cables.size()) + " / " + juce::String ((int) y.cables.size()) + ")";
    }

    if (e.morphValues != a.morphValues)
        return "morph values";

    if (e.keyboardAssignments != a.keyboardAssignments)
        return "keyboard assignments";

    if (! (e.morphs == a.morphs))
        return "morph assignments (" + juce::String ((int) e.morphs.size()) + " / " + juce::String ((int) a.morphs.size()) + ")";

    // Knobs are not sorted by normalised(), since the position in the list is the knob's number.
    for (size_t k = 0; k < e.knobs.size(); ++k)
        if (! (e.knobs[k] == a.knobs[k]))
            return "knob " + juce::String ((int) k);

    if (! (e.controllers == a.controllers))
        return "controllers (" + juce::String ((int) e.controllers.size()) + " / " + juce::String ((int) a.controllers.size()) + ")";

    if (! (e.customs == a.customs))
        return "custom values";

    return {};
}
} // namespace qorsim
