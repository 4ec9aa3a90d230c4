/*
 * Turns the payload of a frame into records and carries them out on a patch. splitRecords cuts the
 * payload by a table of lengths, and applyPatchRecord then indexes the data of a record without
 * checking its size, so records must have passed through that split or have the same lengths.
 * Direct changes take a separate path with a size check of their own. Both paths report a refusal
 * as text and an accepted change as an empty string, and a refused change leaves the patch as it
 * was.
 */
#include "SimEdits.h"

#include "model/QORModuleTable.h"

#include <map>

namespace qorsim
{
//==============================================================================
Module* Area::findModule (int index)
{
    // The pointer leads into the modules list, so adding or erasing modules can make it invalid.
    // Null means that no module has this index.
    for (auto& m : modules)
        if (m.index == index)
            return &m;

    return nullptr;
}

const Module* Area::findModule (int index) const
{
    for (auto& m : modules)
        if (m.index == index)
            return &m;

    return nullptr;
}

Area* Patch::area (int location)
{
    // Callers must be ready for null: location 2, used for the morph knobs, has no area.
    return location == 1 ? &poly : (location == 0 ? &common : nullptr);
}

const Area* Patch::area (int location) const
{
    return location == 1 ? &poly : (location == 0 ? &common : nullptr);
}

CustomValues& customValuesFor (Patch& patch, int location, int module)
{
    for (auto& c : patch.customs)
        if (c.location == location && c.module == module)
            return c;

    // The first request for a module creates an empty entry. The returned reference lies inside
    // patch.customs and must not be kept across a change to that list.
    patch.customs.push_back ({ location, module, {} });
    return patch.customs.back();
}

//==============================================================================
namespace
{
// Bytes after the kind byte; -1: a module rename, whose name ends with a 0 byte.
const std::map<int, int>& recordLengths()
{
    // clang-format off
    static const std::map<int, int> lengths {
        { 0x02, 3 }, { 0x07, 1 }, { 0x09, 1 }, { 0x0A, 3 }, { 0x0B, 3 }, { 0x0C, 2 }, { 0x14, 2 },
        { 0x20, 1 }, { 0x22, 4 }, { 0x23, 1 }, { 0x25, 3 }, { 0x26, 1 }, { 0x2E, 0 }, { 0x32, 2 },
        { 0x33, -1 }, { 0x34, 4 }, { 0x35, 0 }, { 0x4B, 1 }, { 0x4C, 1 }, { 0x4E, 1 }, { 0x4F, 1 },
        { 0x50, 5 }, { 0x51, 5 }, { 0x53, 1 }, { 0x54, 5 }, { 0x61, 0 }, { 0x63, 0 }, { 0x64, 6 },
        { 0x66, 0 }, { 0x67, 2 }, { 0x68, 0 }, { 0x70, 0 }
    };
    // clang-format on
    return lengths;
}

juce::String noModule (int location, int module)
{
    return "no module " + juce::String (module) + " at location " + juce::String (location);
}

bool sameEnds (const Cable& c, int m1, int c1, int d1, int m2, int c2, int d2)
{
    auto matches = [] (int ma, int ca, int da, int mb, int cb, int db)
    { return ma == mb && ca == cb && da == db; };
    // A cable stores no direction for its second end, which counts as an input (0). The ends are
    // tried both ways round, so a cable between two inputs is found whichever end the record names
    // first.
    return (matches (c.module1, c.connector1, c.direction1, m1, c1, d1) && matches (c.module2, c.connector2, 0, m2, c2, d2))
           || (matches (c.module1, c.connector1, c.direction1, m2, c2, d2) && matches (c.module2, c.connector2, 0, m1, c1, d1));
}

juce::String applyCableRecord (const Record& r, Patch& patch)
{
    const auto& d = r.data;
    // The location sits in bit 3 for 0x50 and 0x54, but in bit 0 for 0x51. An add record starting
    // with 0x1A thus means location 1 and colour 2.
    const auto location = r.kind == 0x50 ? (d[0] >> 3) & 1 : (r.kind == 0x51 ? d[0] & 1 : (d[0] >> 3) & 1);
    const auto colour = d[0] & 7;
    // One masked bit can only be 0 or 1, so this pointer is never null.
    auto* area = patch.area (location);

    if (r.kind == 0x50)
    {
        if ((d[0] & 0x70) != 0x10)
            return "add-cable record with first byte " + juce::String (d[0]);

        // Only the first end has a direction in Cable, so an output here could not be stored.
        if ((d[4] >> 6) != 0)
            return "add-cable record whose second end is an output";

        // Each end packs its connector into the low 6 bits and its direction above them: 0x43 is
        // connector 3 with direction 1.
        area->cables.push_back ({ colour, d[1], d[2] & 0x3F, d[2] >> 6, d[3], d[4] & 0x3F });
        return {};
    }

    // Bit 0 is left out of the mask because it carries the location, so both 2 and 3 pass.
    if (r.kind == 0x51 && (d[0] & 0x7E) != 2)
        return "delete-cable record with first byte " + juce::String (d[0]);

    // Delete and colour records list the second (input) end first.
    const int m2 = d[1], c2 = d[2] & 0x3F, d2 = d[2] >> 6, m1 = d[3], c1 = d[4] & 0x3F, d1 = d[4] >> 6;

    for (auto it = area->cables.begin(); it != area->cables.end(); ++it)
    {
        if (sameEnds (*it, m1, c1, d1, m2, c2, d2))
        {
            // Erasing makes the iterator invalid, which is why the function returns right after
            // the first match instead of going on with the loop.
            if (r.kind == 0x51)
                area->cables.erase (it);
            else
                it->colour = colour;

            return {};
        }
    }

    return "no cable between module " + juce::String (m1) + " and module " + juce::String (m2) + " at location "
           + juce::String (location);
}

juce::String applyMorphRecord (const std::vector<int>& d, Patch& patch)
{
    // This record sends the location with 2 added: byte 2 is location 0 and byte 3 is location 1.
    const auto location = d[0] - 2;
    const int module = d[1], parameter = d[2], group = d[3];

    if (location != 0 && location != 1)
        return "morph record with location byte " + juce::String (d[0]);

    // Location, module and parameter together identify an assignment, so a parameter belongs to at
    // most one group.
    auto it = std::find_if (patch.morphs.begin(), patch.morphs.end(), [&] (const MorphAssignment& m)
                            { return m.location == location && m.module == module && m.parameter == parameter; });

    // Group 4 stands for removal and has to be handled before the test below, which refuses groups
    // above 3.
    if (group == 4)
    {
        if (it == patch.morphs.end())
            return "removing a morph assignment that does not exist";

        patch.morphs.erase (it);
        return {};
    }

    if (group > 3 || d[4] != 0 || d[5] != 0)
        return "morph record with group " + juce::String (group);

    // An existing assignment only changes its group and keeps its range. The limit of 25 is tested
    // for new entries alone, so a parameter can still move to another group when the list is full.
    if (it != patch.morphs.end())
        it->group = group;
    else if (patch.morphs.size() >= 25)
        return "a 26th morph assignment";
    else
        patch.morphs.push_back ({ location, module, parameter, group, 0 });

    return {};
}

void sortControllers (Patch& patch)
{
    // Orders by location first and by controller number within a location.
    std::sort (patch.controllers.begin(), patch.controllers.end(), [] (const Controller& a, const Controller& b)
               { return a.location != b.location ? a.location < b.location : a.controller < b.controller; });
}

juce::String checkParameter (const Module& m, int parameter)
{
    // The module's type must already be a valid index into moduleDefinitions. Callers run this
    // check before they use parameter as an index.
    if (parameter < 0 || parameter >= moduleDefinitions[m.type].parameterCount)
        return "parameter " + juce::String (parameter) + " does not exist in module " + juce::String (m.index)
               + " of type " + juce::String (m.type);

    return {};
}
} // namespace

//==============================================================================
bool splitRecords (const std::vector<int>& payload, std::vector<Record>& records, juce::String& problem)
{
    // The payload 0x26 5 0x61 gives two records: kind 0x26 with the data 5, and kind 0x61 without
    // data. Records are appended to the caller's list, and those cut before a problem stay in it.
    size_t i = 0;

    while (i < payload.size())
    {
        const auto kind = payload[i++];
        const auto found = recordLengths().find (kind);

        // Without a known length there is no way to find where the next record starts, so the rest
        // of the payload is given up.
        if (found == recordLengths().end())
        {
            problem = "unknown record kind " + juce::String (kind);
            return false;
        }

        Record r { kind, {} };

        if (found->second >= 0)
        {
            // This test keeps the copy inside the payload and guarantees the data size that
            // applyPatchRecord counts on.
            if (i + (size_t) found->second > payload.size())
            {
                problem = "record " + juce::String (kind) + " runs past the end of its frame";
                return false;
            }

            r.data.assign (payload.begin() + (long) i, payload.begin() + (long) i + found->second);
            i += (size_t) found->second;
        }
        else
        {
            // The search for the closing 0 skips the location and module bytes, which may be 0
            // themselves. The jmin keeps the start inside the payload when fewer than two bytes
            // remain.
            auto end = std::find (payload.begin() + (long) juce::jmin (payload.size(), i + 2), payload.end(), 0);

            if (end == payload.end())
            {
                problem = "module name without its 0 byte";
                return false;
            }

            // The closing 0 is kept in the data. For 0x33 0 1 65 66 0 the data is 0 1 65 66 0, so
            // a rename always has at least three values.
            r.data.assign (payload.begin() + (long) i, end + 1);
            i = (size_t) (end - payload.begin()) + 1;
        }

        records.push_back (std::move (r));
    }

    return true;
}

bool isRequestKind (int kind)
{
    // None of these kinds has a case in applyPatchRecord. Of the kinds in the length table, 0x07
    // and 0x09 are neither listed here nor edits.
    switch (kind)
    {
        case 0x02:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x14:
        case 0x20:
        case 0x2E:
        case 0x35:
        case 0x4B:
        case 0x4C:
        case 0x4E:
        case 0x4F:
        case 0x53:
        case 0x61:
        case 0x63:
        case 0x66:
        case 0x68:
        case 0x70:
            return true;
        default:
            return false;
    }
}

bool isPatchRecord (int kind)
{
    switch (kind)
    {
        case 0x02:
        case 0x07:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x14:
        case 0x35:
            return false;
        // The list above names the exceptions, so true is no promise that the kind can be applied:
        // 0x20 gets true here, yet applyPatchRecord refuses it. A new kind in the length table
        // counts as a patch record unless it is added above.
        default:
            return true;
    }
}

juce::String applyPatchRecord (const Record& r, Patch& patch)
{
    const auto& d = r.data;

    switch (r.kind)
    {
        case 0x50:
        case 0x51:
        case 0x54:
            return applyCableRecord (r, patch);

        case 0x64:
            return applyMorphRecord (d, patch);

        case 0x25:
        {
            // One byte holds two numbers, the knob in the low 5 bits and a value up to 2 above
            // them: 0x45 is knob 5 with value 2.
            const auto knob = d[2] & 0x1F;

            if (knob >= Patch::numKnobs || (d[2] >> 5) > 2)
                return "knob byte " + juce::String (d[2]);

            // Whatever the knob held is replaced, so it need not be released first.
            patch.knobs[(size_t) knob] = { true, d[2] >> 5, d[0], d[1] };
            return {};
        }

        case 0x26:
            if (d[0] >= Patch::numKnobs)
                return "knob " + juce::String (d[0]);

            // Clearing a knob that is already free is accepted, unlike releasing a free
            // controller.
            patch.knobs[(size_t) d[0]] = {};
            return {};

        case 0x22:
            if (d[0] > 2)
                return "controller record with location " + juce::String (d[0]);

            // The controller's earlier assignment goes first, so that each controller number
            // appears at most once in the list.
            patch.controllers.erase (std::remove_if (patch.controllers.begin(), patch.controllers.end(),
                                                     [&] (const Controller& c)
                                                     { return c.controller == d[3]; }),
                                     patch.controllers.end());
            // The record has the controller number last, while the stored entry has it first.
            patch.controllers.push_back ({ d[3], d[0], d[1], d[2] });
            sortControllers (patch);
            return {};

        case 0x23:
        {
            // The size before erasing is the only sign of whether anything was removed.
            const auto before = patch.controllers.size();
            patch.controllers.erase (std::remove_if (patch.controllers.begin(), patch.controllers.end(),
                                                     [&] (const Controller& c)
                                                     { return c.controller == d[0]; }),
                                     patch.controllers.end());
            return before == patch.controllers.size() ? "releasing controller " + juce::String (d[0]) + ", which is free"
                                                      : juce::String();
        }

        case 0x67:
            if (d[0] > 3 || d[1] > 2)
                return "keyboard assignment " + juce::String (d[0]) + " " + juce::String (d[1]);

            patch.keyboardAssignments[(size_t) d[0]] = d[1];
            return {};

        case 0x34:
        {
            auto* area = patch.area (d[0]);
            // An unknown location and an unknown module both end as a null pointer and get the
            // same answer.
            auto* m = area != nullptr ? area->findModule (d[1]) : nullptr;

            if (m == nullptr)
                return noModule (d[0], d[1]);

            m->column = d[2];
            m->row = d[3];
            return {};
        }

        case 0x32:
        {
            auto* area = patch.area (d[0]);

            // Checked before erasing, because remove_if on its own would pass over a missing
            // module in silence.
            if (area == nullptr || area->findModule (d[1]) == nullptr)
                return noModule (d[0], d[1]);

            area->modules.erase (std::remove_if (area->modules.begin(), area->modules.end(),
                                                 [&] (const Module& m)
                                                 { return m.index == d[1]; }),
                                 area->modules.end());
            // Custom values are kept in the patch and not in the module. Left behind, they would
            // be handed by customValuesFor to a later module with the same index and location.
            patch.customs.erase (std::remove_if (patch.customs.begin(), patch.customs.end(), [&] (const CustomValues& c)
                                                 { return c.location == d[0] && c.module == d[1]; }),
                                 patch.customs.end());
            return {};
        }

        case 0x33:
        {
            auto* area = patch.area (d[0]);
            auto* m = area != nullptr ? area->findModule (d[1]) : nullptr;

            if (m == nullptr)
                return noModule (d[0], d[1]);

            juce::String name;

            // Starts after the location and module bytes and stops before the closing 0, so 0 1 65
            // 66 0 gives "AB". A name without characters is accepted and empties the module's
            // name.
            for (size_t i = 2; i + 1 < d.size(); ++i)
                name += juce::String::charToString ((juce::juce_wchar) d[i]);

            m->name = name;
            return {};
        }

        default:
            return "record " + juce::String (r.kind) + " is not an edit";
    }
}

juce::String applyDirectChange (int subCommand, const std::vector<int>& d, Patch& patch)
{
    // These bytes do not come through splitRecords, so the four values read below are checked for
    // here.
    if (d.size() < 4)
        return "short direct change";

    const int location = d[0], module = d[1], parameter = d[2];

    if (subCommand == 0x40)
    {
        // Location 2 addresses the four morph knobs as parameters 0 to 3 of module 1. It has to be
        // handled before patch.area, which returns null for it.
        if (location == 2)
        {
            if (module != 1 || parameter > 3)
                return "morph knob " + juce::String (parameter) + " of module " + juce::String (module);

            patch.morphValues[(size_t) parameter] = d[3];
            return {};
        }

        auto* area = patch.area (location);
        auto* m = area != nullptr ? area->findModule (module) : nullptr;

        if (m == nullptr)
            return noModule (location, module);

        // Comes before the range test, which uses parameter as an index into the definitions.
        if (auto problem = checkParameter (*m, parameter); problem.isNotEmpty())
            return problem;

        // Both limits belong to the range.
        if (d[3] > moduleDefinitions[m->type].parameters[(size_t) parameter].maximum
            || d[3] < moduleDefinitions[m->type].parameters[(size_t) parameter].minimum)
            return "value " + juce::String (d[3]) + " outside the range of parameter " + juce::String (parameter);

        // The list grows when the parameter lies past its end. The jmax keeps the resize from
        // cutting off values of higher parameters.
        m->values.resize ((size_t) juce::jmax ((int) m->values.size(), parameter + 1));
        m->values[(size_t) parameter] = d[3];
        return {};
    }

    // The range change needs a fifth byte for the sign; with only four it falls through to the
    // refusal at the end.
    if (subCommand == 0x43 && d.size() >= 5)
    {
        // Only a parameter that already has a morph assignment can take a range. The location is
        // compared as sent, without the 2 that applyMorphRecord takes off.
        for (auto& m : patch.morphs)
        {
            if (m.location == location && m.module == module && m.parameter == parameter)
            {
                if (d[4] > 1)
                    return "morph range sign byte " + juce::String (d[4]);

                // Size and sign travel apart: 20 with sign byte 1 is stored as -20.
                m.range = d[4] != 0 ? -d[3] : d[3];
                return {};
            }
        }

        return "morph range for a parameter without morph assignment";
    }

    return "direct change with sub-command " + juce::String (subCommand);
}
} // namespace qorsim
