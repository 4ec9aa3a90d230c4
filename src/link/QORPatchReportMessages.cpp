/*
 * Turns decoded instrument reports into named properties on a juce::DynamicObject supplied by the
 * caller, one property per field, with no range checks or conversions. Property names must differ
 * within one message, because setProperty replaces an existing value of the same name.
 */
#include "QORPatchReportMessages.h"
#include "QORInstrumentMessages.h"

void QORPatchHeaderFields::addTo (juce::DynamicObject& f) const
{
    f.setProperty ("keyboardRangeMin", keyboardRangeMin);
    f.setProperty ("keyboardRangeMax", keyboardRangeMax);
    f.setProperty ("velocityRangeMin", velocityRangeMin);
    f.setProperty ("velocityRangeMax", velocityRangeMax);
    f.setProperty ("bendRange", bendRange);
    f.setProperty ("portamentoTime", portamentoTime);
    f.setProperty ("portamentoAuto", portamentoAuto);
    f.setProperty ("pedalMode", pedalMode);
    f.setProperty ("voices", voices);
    f.setProperty ("headerExtra1", headerExtra1);
    f.setProperty ("separatorPosition", separatorPosition);
    f.setProperty ("octaveShift", octaveShift);
    // The count must match the size of the cableVisible array, since only a bare pointer is
    // passed.
    f.setProperty ("cableVisible", toVarArray (cableVisible.data(), 7));
    f.setProperty ("voiceRetriggerCommon", voiceRetriggerCommon);
    f.setProperty ("voiceRetriggerPoly", voiceRetriggerPoly);
    f.setProperty ("headerExtra2", headerExtra2);
    f.setProperty ("headerExtra3", headerExtra3);
}

void QORHeaderAndNameMessage::addFields (juce::DynamicObject& f) const
{
    // The header values land in the same object as the name, not in a nested one.
    addTo (f);
    f.setProperty ("name", name);
}

void QORKnobAssignmentMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("kind", kind);
    f.setProperty ("knob", knob);
    f.setProperty ("module", module);
    f.setProperty ("parameter", parameter);
    // Written for every kind, so read it together with kind: its default 0 looks the same as knob
    // 0.
    f.setProperty ("previousKnob", previousKnob);
}

void QORPatchTitleChangeMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("name", name);
}

void QORLightsMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("kind", kind);
    f.setProperty ("startIndex", startIndex);
    // All 20 entries go out whatever the kind; for meters (kind 1) only ten of them are meter
    // values.
    f.setProperty ("values", toVarArray (values.data(), maxValues));
}

void QORKnobChangeMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("module", module);
    f.setProperty ("parameter", parameter);
    f.setProperty ("value", value);
}

void QORMorphRangeChangeMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("module", module);
    f.setProperty ("parameter", parameter);
    f.setProperty ("range", range);
}
