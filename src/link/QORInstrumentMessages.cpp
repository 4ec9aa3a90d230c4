/*
 * Copies the settings and message fields into a juce::DynamicObject, each under its own name, for
 * the JSON form. Both settings messages go through the shared addTo, and fixed-size arrays pass
 * through toVarArray to become a juce::var. The messages themselves are only read.
 */
#include "QORInstrumentMessages.h"

// Reads exactly count elements, so count must not exceed the array. Zero gives an empty array and
// leaves values unread.
juce::var toVarArray (const int* values, int count)
{
    juce::Array<juce::var> list;

    for (int i = 0; i < count; ++i)
        list.add (values[i]);

    return list;
}

// Kept apart from the int form so that flags stay true and false in the var instead of becoming 1
// and 0.
juce::var toVarArray (const bool* values, int count)
{
    juce::Array<juce::var> list;

    for (int i = 0; i < count; ++i)
        list.add (values[i]);

    return list;
}

//==============================================================================
void QORSynthSettingsFields::addTo (juce::DynamicObject& f) const
{
    f.setProperty ("midiClockSource", midiClockSource);
    f.setProperty ("minVelocityScale", minVelocityScale);
    f.setProperty ("ledsActive", ledsActive);
    f.setProperty ("maxVelocityScale", maxVelocityScale);
    f.setProperty ("midiClockBpm", midiClockBpm);
    f.setProperty ("localOn", localOn);
    f.setProperty ("keyboardMode", keyboardMode);
    f.setProperty ("pedalPolarity", pedalPolarity);
    f.setProperty ("globalSync", globalSync);
    f.setProperty ("masterTune", masterTune);
    f.setProperty ("programChangeReceive", programChangeReceive);
    f.setProperty ("programChangeSend", programChangeSend);
    f.setProperty ("knobMode", knobMode);
    f.setProperty ("name", name);
    // The literal 4 must match the std::array size in the header, since toVarArray cannot check
    // it.
    f.setProperty ("midiChannels", toVarArray (midiChannels.data(), 4));
}

void QORIAmMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("osVersionMajor", osVersionMajor);
    f.setProperty ("osVersionMinor", osVersionMinor);
    f.setProperty ("serialNumber", serialNumber);
    f.setProperty ("model", model);
}

void QORSynthSettingMessage::addFields (juce::DynamicObject& f) const
{
    // Only the slot state is added after the shared settings; settingsOld, a mark set by the link,
    // is left out.
    addTo (f);
    f.setProperty ("slotActive", toVarArray (slotActive.data(), 4));
    f.setProperty ("selectedSlot", selectedSlot);
    f.setProperty ("voiceCounts", toVarArray (voiceCounts.data(), 4));
}

void QORPatchListMessage::addFields (juce::DynamicObject& f) const
{
    juce::Array<juce::var> list;

    for (auto& e : entries)
    {
        // The raw pointer is not leaked: the juce::var made from it below takes a counted
        // reference and deletes the object with the last one.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("bank", e.bank);
        entry->setProperty ("position", e.position);
        entry->setProperty ("name", e.name);
        list.add (juce::var (entry));
    }

    // An empty page still gives an "entries" property, holding an empty array.
    f.setProperty ("entries", list);
    f.setProperty ("nextBank", nextBank);
    f.setProperty ("nextPosition", nextPosition);
    f.setProperty ("moreCode", moreCode);
    f.setProperty ("memoryUsed", memoryUsed);
}

void QORReceivePatchDeleteResponseMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("bank", bank);
    f.setProperty ("position", position);
    f.setProperty ("memoryUsed", memoryUsed);
}

void QORVoiceCountMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("voiceCounts", toVarArray (voiceCounts.data(), 4));
}

void QORSlotActivatedMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("slotActive", toVarArray (slotActive.data(), 4));
}

void QORSlotSelectedMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("selectedSlot", selectedSlot);
}
