/*
 * Turns the system's patch model into the simulated instrument's own plain Patch, either from a
 * model in memory or from a file read by readPatchFile. Both areas go through areaFromModel, and
 * the maps, custom values and notes are copied entry by entry into a fresh Patch.
 */
#include "SimModel.h"

#include "model/QORPatchFile.h"

namespace qorsim
{
namespace
{
constexpr int nameLength = 16;

Area areaFromModel (const QORSection& section)
{
    Area area;

    for (auto* m : section.modules)
    {
        Module module { m->type, m->index, m->column, m->row, m->name.substring (0, nameLength), {} };

        // A value's place in the list serves as its parameter number, so the model's order must be
        // kept.
        for (auto* p : m->parameters)
            module.values.push_back (p->value);

        area.modules.push_back (module);
    }

    // The model's from end becomes end 1 and keeps its direction; end 2 has no direction field.
    for (auto* c : section.connections.getCables())
        area.cables.push_back ({ c->colour, c->from->moduleIndex, c->from->index, c->from->direction,
                                 c->to->moduleIndex, c->to->index });

    return area;
}
} // namespace

Patch patchFromModel (const QORPatch& p)
{
    Patch patch;
    patch.name = p.name.substring (0, nameLength);

    auto& h = patch.header;
    h.keyboardRangeMin = p.keyboardRangeMin;
    h.keyboardRangeMax = p.keyboardRangeMax;
    h.velocityRangeMin = p.velocityRangeMin;
    h.velocityRangeMax = p.velocityRangeMax;
    h.bendRange = p.bendRange;
    h.portamentoTime = p.portamentoTime;
    h.portamentoAuto = p.portamentoAuto;
    h.pedalMode = p.pedalMode;
    h.voices = p.requestedVoices;
    h.separatorPosition = p.separatorPosition;
    h.octaveShift = p.octaveShift;
    // The target holds 7 flags, so the source must not hold more.
    std::copy (p.cableVisible.begin(), p.cableVisible.end(), h.cableVisible.begin());
    h.voiceRetriggerCommon = p.voiceRetriggerCommon;
    h.voiceRetriggerPoly = p.voiceRetriggerPoly;

    patch.poly = areaFromModel (p.polySection);
    patch.common = areaFromModel (p.commonSection);

    patch.morphValues = p.morphMap.morphValue;
    patch.keyboardAssignments = p.morphMap.keyboardAssignment;

    for (auto& m : p.morphMap.assignments)
        patch.morphs.push_back ({ m.location, m.moduleIndex, m.parameterNumber, m.morphGroup, m.range });

    for (size_t k = 0; k < patch.knobs.size(); ++k)
    {
        const auto& record = p.knobMap[k];

        // Knobs skipped here keep the default, unassigned.
        if (! record.isFree() && record.moduleIndex >= 0)
            patch.knobs[k] = { true, record.location, record.moduleIndex, record.parameterNumber };
    }

    for (auto& c : p.midiControllerMap.assigned)
        patch.controllers.push_back ({ c.controller, c.location, c.moduleIndex, c.parameterNumber });

    // At most two values are taken; a count of 5 gives 2 and a negative one gives 0.
    for (auto& c : p.customValues)
        patch.customs.push_back ({ c.location, c.moduleIndex,
                                   std::vector<int> (c.values.begin(), c.values.begin() + juce::jlimit (0, 2, c.count)) });

    // A new Patch starts with two default notes, which would otherwise stay ahead of the model's.
    patch.notes.clear();

    for (auto& n : p.currentNotes)
        patch.notes.push_back ({ n.note, n.attackVelocity, n.releaseVelocity });

    return patch;
}

bool loadPatchFile (const juce::File& file, Patch& patch, juce::String& error)
{
    const auto result = readPatchFile (file);

    // On failure only error is set and the caller's patch stays as it was; on success error is
    // left untouched.
    if (! result.wasOk())
    {
        error = result.error;
        return false;
    }

    patch = patchFromModel (*result.patch);
    return true;
}
} // namespace qorsim
