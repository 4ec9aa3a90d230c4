/*
 * Edits a patch while keeping the two sides of an assignment in step: the record in a map and the
 * marks on the parameter it names. Lookups go from section to module to parameter and give nullptr
 * as soon as one step fails, which the edits use to refuse a missing target. Freeing a knob or
 * controller clears its record first and then recomputes the marks from the records that remain.
 * Adding or removing a module also maintains the LED, meter and custom-value lists.
 */
#include "QORPatch.h"
#include "QORModuleTable.h"

QORPatch::QORPatch()
{
    cableVisible.fill (true);

    // Clearing a record leaves this number alone, so refreshKnobMarks can copy it into a
    // parameter's marks.
    for (int i = 0; i < QORKnobAssignment::count; ++i)
        knobMap[(size_t) i].knob = i;

    // Goes to the section directly because QORPatch::addModule refuses both the morph area and
    // type 0. The morph module gets index 1.
    morphSection.morphModule = morphSection.addModule (std::make_unique<QORModule> (QORSectionLocation::morph, 0, 0, 0, 1));
    setVoices (1);
}

QORSection* QORPatch::getSection (int location) const noexcept
{
    switch (location)
    {
        case QORSectionLocation::common: return const_cast<QORSection*> (&commonSection);
        case QORSectionLocation::poly: return const_cast<QORSection*> (&polySection);
        case QORSectionLocation::morph: return const_cast<QORSection*> (&morphSection);
        default: return nullptr;
    }
}

QORModule* QORPatch::findModule (int location, int moduleIndex) const noexcept
{
    if (auto* s = getSection (location))
        return s->findModule (moduleIndex);

    return nullptr;
}

QORParameter* QORPatch::findParameter (int location, int moduleIndex, int parameterNumber) const noexcept
{
    if (auto* m = findModule (location, moduleIndex))
        return m->getParameter (parameterNumber);

    return nullptr;
}

// Notes are replaced even when the count stays the same. A request for 40 gives 32 voices and 33
// notes; 0 gives 1 voice and 2 notes.
void QORPatch::setVoices (int requested)
{
    // The instrument gives a patch at most 32 voices; anything else from outside is held to that.
    requestedVoices = juce::jlimit (1, 32, requested);
    currentNoteCount = requestedVoices + 1;
    currentNotes.clearQuick();

    for (int i = 0; i < currentNoteCount; ++i)
        currentNotes.add ({});
}

// Bit 0x100 of a key marks a poly module and the low byte is its index. Poly module 5 has key 261
// and sorts before common module 3 with key 3, the reverse of plain integer order.
bool QORPatch::meterKeyLess (int a, int b) noexcept
{
    const bool polyA = (a & 0x100) != 0, polyB = (b & 0x100) != 0;

    if (polyA != polyB)
        return polyA;

    return (unsigned) (a & 0xff) < (unsigned) (b & 0xff);
}

QORModule* QORPatch::addModule (int location, int type, int column, int row, int index)
{
    if (location != QORSectionLocation::poly && location != QORSectionLocation::common)
        return nullptr;

    // Type 0 is the morph module, which only the morph area holds.
    if (type < 1 || ! QORModuleDefinitionTable::isValidType (type) || ! juce::isPositiveAndBelow (index, 128))
        return nullptr;

    auto* module = getSection (location)->addModule (std::make_unique<QORModule> (location, type, column, row, index));

    // When the section refuses the module, none of the three lists below may gain an entry for it.
    if (module == nullptr)
        return nullptr;

    const auto key = module->getKey();

    if (module->hasLeds)
        ledModuleKeys.add (key);

    if (module->hasMeters)
    {
        meterModuleKeys.add (key);
        std::stable_sort (meterModuleKeys.begin(), meterModuleKeys.end(), meterKeyLess);
    }

    // The list holds its own copy of the values, so setCustomValues has to write both places.
    if (module->customValueCount > 0)
        customValues.add ({ location, index, module->customValueCount, module->customValues });

    return module;
}

// The module itself goes last, because clearing its knobs and controllers still looks its
// parameters up through findParameter.
QORCableModifications QORPatch::removeModule (int location, int moduleIndex)
{
    auto* section = getSection (location);

    if (location == QORSectionLocation::morph || section == nullptr || section->findModule (moduleIndex) == nullptr)
        return {};

    for (auto& k : knobMap)
        if (! k.isFree() && k.location == location && k.moduleIndex == moduleIndex)
            clearKnobRecord (k);

    // The controller number is passed by value, which matters because the call sets c.controller
    // to -1 and goes on using the number. Only the assigned list shrinks; byController keeps its
    // size, so the loop can continue.
    for (auto& c : midiControllerMap.byController)
        if (c.parameterNumber != -1 && c.location == location && c.moduleIndex == moduleIndex)
            removeMidiController (c.controller);

    morphMap.assignments.removeIf ([&] (const QORMorphAssignment& a)
                                   { return a.location == location && a.moduleIndex == moduleIndex; });
    customValues.removeIf ([&] (const QORCustomValues& v)
                           { return v.location == location && v.moduleIndex == moduleIndex; });

    // Has to equal the key that getKey gave addModule, or the list entries stay behind. Poly
    // module 5 gives 1 * 256 + 5 = 261.
    const auto key = location * 256 + moduleIndex;
    ledModuleKeys.removeAllInstancesOf (key);
    meterModuleKeys.removeAllInstancesOf (key);

    return section->removeModule (moduleIndex);
}

void QORPatch::setModuleName (int location, int moduleIndex, const juce::String& newName)
{
    if (auto* m = findModule (location, moduleIndex))
        if (m->name != newName)
            m->name = newName;
}

void QORPatch::clearKnobRecord (QORKnobAssignment& record)
{
    // The copy keeps the parameter's address, which the next two lines erase. They must run before
    // the marks are recomputed, or refreshKnobMarks would still count this record as a holder.
    const auto held = record;
    record.moduleIndex = -1;
    record.parameterNumber = -1;

    if (auto* p = findParameter (held.location, held.moduleIndex, held.parameterNumber))
        refreshKnobMarks (*p, held.location, held.moduleIndex, held.parameterNumber);
}

void QORPatch::refreshKnobMarks (QORParameter& parameter, int location, int moduleIndex, int parameterNumber)
{
    // Two knobs may hold one parameter; its marks name one that still does,
    // preferring the one they named.
    auto holds = [&] (const QORKnobAssignment& k)
    {
        return ! k.isFree() && k.location == location && k.moduleIndex == moduleIndex && k.parameterNumber == parameterNumber;
    };

    // With knobs 3 and 7 on one parameter and the marks naming 7, freeing 3 stops here, while
    // freeing 7 goes on to the scan and finds 3.
    if (juce::isPositiveAndBelow (parameter.knobIndex, QORKnobAssignment::count) && holds (knobMap[(size_t) parameter.knobIndex]))
        return;

    parameter.knobAssigned = false;
    parameter.knobIndex = -1;

    for (auto& k : knobMap)
        if (holds (k))
        {
            parameter.knobAssigned = true;
            parameter.knobIndex = k.knob;
            break;
        }
}

bool QORPatch::assignKnob (int currentKnob, int location, int moduleIndex, int parameterNumber, int knob)
{
    auto* parameter = findParameter (location, moduleIndex, parameterNumber);

    if (! juce::isPositiveAndBelow (knob, QORKnobAssignment::count) || parameter == nullptr)
        return false;

    // This frees currentKnob whatever parameter it holds, so the caller must pass the knob that
    // this parameter is leaving.
    if (juce::isPositiveAndBelow (currentKnob, QORKnobAssignment::count) && ! knobMap[(size_t) currentKnob].isFree())
        clearKnobRecord (knobMap[(size_t) currentKnob]);

    auto& record = knobMap[(size_t) knob];

    if (! record.isFree())
        clearKnobRecord (record);

    record.location = location;
    record.moduleIndex = moduleIndex;
    record.parameterNumber = parameterNumber;

    // Set after both clears, since either may have reset the marks of this same parameter.
    parameter->knobAssigned = true;
    parameter->knobIndex = knob;
    return true;
}

bool QORPatch::removeKnobAssignment (int knob)
{
    if (! juce::isPositiveAndBelow (knob, QORKnobAssignment::count))
        return false;

    clearKnobRecord (knobMap[(size_t) knob]);
    return true;
}

bool QORPatch::removeMidiController (int controller)
{
    if (! juce::isPositiveAndBelow (controller, QORMidiControllerMap::numControllers))
        return false;

    auto& entry = midiControllerMap.byController[(size_t) controller];

    if (entry.parameterNumber == -1)
        return false;

    const auto held = entry;
    entry.moduleIndex = -1;
    entry.parameterNumber = -1;
    entry.controller = -1;

    // The binding is stored twice, in byController and in this sorted list, and both copies must
    // go.
    auto& list = midiControllerMap.assigned;

    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).controller == controller)
        {
            list.remove (i);
            break;
        }

    std::stable_sort (list.begin(), list.end(), midiControllerAssignmentLess);

    if (auto* p = findParameter (held.location, held.moduleIndex, held.parameterNumber))
        midiControllerMap.refreshMarks (*p, held.location, held.moduleIndex, held.parameterNumber);

    return true;
}

bool QORPatch::assignMidiController (int location, int moduleIndex, int parameterNumber, int controller)
{
    auto* parameter = findParameter (location, moduleIndex, parameterNumber);

    if (! juce::isPositiveAndBelow (controller, QORMidiControllerMap::numControllers) || parameter == nullptr)
        return false;

    // setAssignment overwrites the entry and appends to the list without looking for an old
    // binding. Without this call the former parameter would stay marked and the controller would
    // be listed twice.
    removeMidiController (controller);
    return midiControllerMap.setAssignment (location, moduleIndex, parameterNumber, parameter, controller);
}

bool QORPatch::addMorphAssignment (int location, int moduleIndex, int parameterNumber, int morphGroup, int range)
{
    return morphMap.addAssignment (location, moduleIndex, parameterNumber, morphGroup, range,
                                   findParameter (location, moduleIndex, parameterNumber));
}

bool QORPatch::removeMorphAssignment (int location, int moduleIndex, int parameterNumber)
{
    // A null parameter does not stop the removal; the map then drops the record and skips the
    // marks.
    return morphMap.removeAssignment (location, moduleIndex, parameterNumber,
                                      findParameter (location, moduleIndex, parameterNumber));
}

bool QORPatch::setMorphKeyboardAssignment (int morphGroup, int kind)
{
    if (! juce::isPositiveAndBelow (morphGroup, 4) || ! juce::isPositiveAndBelow (kind, 3))
        return false;

    morphMap.keyboardAssignment[(size_t) morphGroup] = kind;

    // The group doubles as the parameter number in the morph module, so group 2 with kind 1 marks
    // the parameter numbered 2.
    if (auto* p = morphSection.morphModule != nullptr ? morphSection.morphModule->getParameter (morphGroup) : nullptr)
    {
        p->keyboardAssigned = kind != 0;
        p->keyboardKind = kind;
    }

    return true;
}

bool QORPatch::setCustomValues (int location, int moduleIndex, int count, std::array<int, 2> values)
{
    auto* module = findModule (location, moduleIndex);

    if (module == nullptr || count < 1 || count > 2)
        return false;

    // With a count of 1 the second value stays as it was, here and in the list entry.
    for (int i = 0; i < count; ++i)
        module->customValues[(size_t) i] = values[(size_t) i];

    for (auto& entry : customValues)
        if (entry.location == location && entry.moduleIndex == moduleIndex)
        {
            for (int i = 0; i < count; ++i)
                entry.values[(size_t) i] = values[(size_t) i];

            break;
        }

    return true;
}
