/*
 * Stores morph and MIDI controller assignments and copies each new one into marks on its
 * parameter. One parameter may have several assignments but its marks name one, so after a removal
 * the marks are taken from an assignment that remains, or cleared. QORPatch looks up the
 * parameters and frees a controller before it binds it again.
 */
#include "QORPatchMaps.h"

bool QORMorphMap::addAssignment (int location, int moduleIndex, int parameterNumber, int morphGroup, int range, QORParameter* parameter)
{
    if (assignments.size() >= maxAssignments || morphGroup < 0 || morphGroup >= noGroup
        || parameter == nullptr || parameter->number != parameterNumber)
        return false;

    // An earlier assignment of the same parameter is kept, and the marks follow the newest one.
    parameter->morphAssigned = true;
    parameter->morphGroup = morphGroup;
    parameter->morphRange = range;

    assignments.add ({ location, moduleIndex, parameterNumber, morphGroup, range });
    return true;
}

bool QORMorphMap::removeAssignment (int location, int moduleIndex, int parameterNumber, QORParameter* parameter)
{
    for (int i = 0; i < assignments.size(); ++i)
    {
        const auto& a = assignments.getReference (i);

        if (a.location == location && a.moduleIndex == moduleIndex && a.parameterNumber == parameterNumber)
        {
            // The reference a points into the array, so nothing may read it after this call. Only
            // the first match goes: with groups 1 and 3 added in that order, group 1 is dropped
            // and the marks then name group 3.
            assignments.remove (i);

            if (parameter != nullptr)
            {
                // A second assignment of the same parameter, if the map holds one, now marks it.
                if (auto* left = findAssignment (location, moduleIndex, parameterNumber))
                {
                    parameter->morphGroup = left->morphGroup;
                    parameter->morphRange = left->range;
                }
                else
                {
                    parameter->morphAssigned = false;
                    parameter->morphGroup = noGroup;
                    parameter->morphRange = 0;
                }
            }

            return true;
        }
    }

    return false;
}

QORMorphAssignment* QORMorphMap::findAssignment (int location, int moduleIndex, int parameterNumber) noexcept
{
    for (auto& a : assignments)
        if (a.location == location && a.moduleIndex == moduleIndex && a.parameterNumber == parameterNumber)
            return &a;

    // A pointer returned above refers into the array and holds only until the array next changes.
    return nullptr;
}

//==============================================================================
bool midiControllerAssignmentLess (const QORMidiControllerAssignment& a, const QORMidiControllerAssignment& b) noexcept
{
    // Location decides first, so controller 90 in the common section (0) sorts before controller 7
    // in the poly section (1).
    if (a.location != b.location)
        return a.location < b.location;

    return a.controller < b.controller;
}

QORMidiControllerMap::QORMidiControllerMap()
{
    // A parameter number of -1 is what marks a controller as free.
    byController.fill ({ 0, -1, -1, -1 });
}

bool QORMidiControllerMap::setAssignment (int location, int moduleIndex, int parameterNumber, QORParameter* parameter, int controller)
{
    if (! juce::isPositiveAndBelow (controller, numControllers) || parameter == nullptr || parameter->number != parameterNumber)
        return false;

    auto& entry = byController[(size_t) controller];
    entry = { location, moduleIndex, parameterNumber, controller };
    parameter->ctrlAssigned = true;
    parameter->ctrlNumber = controller;

    // The list gets its own copy of the entry, so freeing a controller must clear both.
    assigned.add (entry);
    std::stable_sort (assigned.begin(), assigned.end(), midiControllerAssignmentLess);
    return true;
}

void QORMidiControllerMap::refreshMarks (QORParameter& parameter, int location, int moduleIndex, int parameterNumber) const noexcept
{
    auto holds = [&] (const QORMidiControllerAssignment& e)
    {
        return e.parameterNumber != -1 && e.location == location && e.moduleIndex == moduleIndex && e.parameterNumber == parameterNumber;
    };

    // Marks that still name a holder stay as they are. Otherwise the scan below takes the lowest
    // controller: with 7 and 11 bound and 11 just freed, the marks change to 7.
    if (juce::isPositiveAndBelow (parameter.ctrlNumber, numControllers) && holds (byController[(size_t) parameter.ctrlNumber]))
        return;

    parameter.ctrlAssigned = false;
    parameter.ctrlNumber = -1;

    for (auto& e : byController)
        if (holds (e))
        {
            parameter.ctrlAssigned = true;
            parameter.ctrlNumber = e.controller;
            break;
        }
}
