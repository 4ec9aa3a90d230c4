#include "QOREditOperations.h"
#include "QOREditor.h"
#include "QORUnheardWrites.h"

#include "link/QOREditMessages.h"
#include "link/QORPatchModificationEncoder.h"

#include <algorithm>

namespace
{
// A morph range is signed, its magnitude one data byte.
constexpr int maxMorphRange = 127;

// Custom values travel as 8-bit fields.
constexpr int maxCustomValue = 255;
} // namespace

bool QOREditOperations::mayTakeWord (SetBy setBy, bool morphRange, int slot, int location, int module, int parameter)
{
    const auto kind = morphRange ? QORUnheardWrites::Kind::morphRange : QORUnheardWrites::Kind::value;

    if (setBy == SetBy::unheardAgain)
        return editor.unheard->isStillDue (kind, slot, location, module, parameter);

    editor.unheard->supersede (kind, slot, location, module, parameter);
    return true;
}

bool QOREditOperations::setParameterValue (int slot, int patchId, int location, int module, int parameter, int value, SetBy setBy)
{
    int knob = -1;
    auto failed = false;

    {
        const EditScope scope (*this);
        auto* p = findParameter (slot, location, module, parameter, "setting a value");

        if (p == nullptr)
            return false;

        // One data byte carries the value, and the instrument holds it within the
        // parameter's range.
        if (value < p->minimum || value > juce::jmin (p->maximum, 127))
            return refuse ("setting parameter " + juce::String (parameter) + " of module " + juce::String (module) + " to "
                           + juce::String (value) + ": outside " + juce::String (p->minimum) + ".." + juce::String (p->maximum));

        // The musician's word stands, also one the model held already.
        if (! mayTakeWord (setBy, false, slot, location, module, parameter) || p->value == value)
            return true;

        const auto previous = p->value;
        p->value = value;
        auto& patch = *editor.synth->getSlot (slot)->patch;

        // The morph knobs' values are kept twice in a patch: in the morph module
        // and in the morph map.
        const auto isMorphKnob = location == QORSectionLocation::morph && juce::isPositiveAndBelow (parameter, 4);

        if (isMorphKnob)
            patch.morphMap.morphValue[(size_t) parameter] = value;

        QORSetParameterValueMessage* message;
        auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
        message->setValue (value);

        // Not sent, the value would stand in the model only.
        if (! writeNowOrAfterQueued (slot, owner))
        {
            p->value = previous;

            if (isMorphKnob)
                patch.morphMap.morphValue[(size_t) parameter] = previous;

            failed = true;
        }

        // Only a front-panel knob whose record points back at this parameter has a
        // host parameter to follow it.
        if (p->knobAssigned && juce::isPositiveAndBelow (p->knobIndex, QORKnobAssignment::panelKnobs))
        {
            const auto& record = patch.knobMap[(size_t) p->knobIndex];

            if (record.location == location && record.moduleIndex == module && record.parameterNumber == parameter)
                knob = p->knobIndex;
        }
    }

    if (failed)
    {
        refuse ("setting a value: " + notWritten);
        editor.reportProblem ("A value could not be sent to the instrument: " + notWritten + ". It was left as it was.");
        return false;
    }

    if (knob >= 0)
        editor.notifyKnobValueChanged (slot, knob, value);

    return true;
}

bool QOREditOperations::setCustomValues (int slot, int patchId, const QORCustomValues& record)
{
    const EditScope scope (*this);
    auto* module = findModule (slot, record.location, record.moduleIndex, "setting custom values");

    if (module == nullptr)
        return false;

    // A value the module's type does not have would exist on the instrument only.
    if (record.count < 1 || record.count > module->customValueCount)
        return refuse ("setting " + juce::String (record.count) + " custom values of module " + juce::String (record.moduleIndex)
                       + ", which has " + juce::String (module->customValueCount));

    for (int i = 0; i < record.count; ++i)
        if (! juce::isPositiveAndNotGreaterThan (record.values[(size_t) i], maxCustomValue))
            return refuse ("setting custom value " + juce::String (record.values[(size_t) i]) + " of module "
                           + juce::String (record.moduleIndex) + ": outside 0.." + juce::String (maxCustomValue));

    auto& patch = *editor.synth->getSlot (slot)->patch;

    // The values it has, on the module and in the patch's list: nothing to send.
    auto holds = [&record] (const std::array<int, 2>& values)
    { return std::equal (record.values.begin(), record.values.begin() + record.count, values.begin()); };

    if (holds (module->customValues)
        && std::all_of (patch.customValues.begin(), patch.customValues.end(), [&] (const QORCustomValues& entry)
                        { return entry.location != record.location || entry.moduleIndex != record.moduleIndex || holds (entry.values); }))
        return true;

    patch.setCustomValues (record.location, record.moduleIndex, record.count, record.values);

    QORPatchModificationEncoder encoder (QORPatchModificationEncoder::sevenBitBase);
    encoder.writeCustomValues (record.location, record.moduleIndex, record.count, record.values);
    enqueueModificationFrames (slot, patchId, encoder.makeFrames());
    return true;
}

bool QOREditOperations::setMorphRange (int slot, int patchId, int location, int module, int parameter, int range, SetBy setBy)
{
    const EditScope scope (*this);
    auto* p = findParameter (slot, location, module, parameter, "setting a morph range");

    if (p == nullptr)
        return false;

    if (range < -maxMorphRange || range > maxMorphRange)
        return refuse ("setting a morph range of " + juce::String (range) + ": outside -127..127");

    if (! mayTakeWord (setBy, true, slot, location, module, parameter))
        return true;

    if (p->morphGroup == QORMorphMap::noGroup || range == p->morphRange)
        return true;

    auto& patch = *editor.synth->getSlot (slot)->patch;
    auto* assignment = patch.morphMap.findAssignment (location, module, parameter);

    // Without an assignment the instrument has no range to change either.
    if (assignment == nullptr)
        return refuse ("setting a morph range: parameter " + juce::String (parameter) + " of module " + juce::String (module)
                       + " has no morph assignment");

    QORSendMorphRangeChangeMessage* message;
    auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
    message->setRange (range);

    // Not sent, the range would stand in the model only.
    if (! writeNowOrAfterQueued (slot, owner))
        return refuse ("setting a morph range: " + notWritten);

    assignment->range = range;

    if (p->morphAssigned)
        p->morphRange = range;

    return true;
}
