#include "QORReportApplier.h"

#include "QOREditor.h"
#include "QORHeldPatches.h"
#include "QORReplyApplier.h"
#include "QORSlotChoices.h"
#include "QORUnheardWrites.h"

#include "link/QORInstrumentMessages.h"
#include "link/QORPatchReportMessages.h"

#include <utility>

namespace
{
template <typename Message>
const Message& as (const QORReceiveMessage& m) noexcept
{
    return static_cast<const Message&> (m);
}

// Values per light report: twenty LEDs, or five meters of two values each.
constexpr int ledsPerReport = 20, metersPerReport = 5;

// A module key names the poly section when this bit is set, else the common
// section; its low eight bits are the module index.
constexpr int polyKeyBit = 0x100;
} // namespace

void QORReportApplier::log (const QORReceiveMessage& message, const juce::String& what) const
{
    editor.log (juce::String (message.getClassName()) + " for slot " + juce::String (message.getSlot())
                + " (patch id " + juce::String (message.getPatchId()) + "): " + what);
}

void QORReportApplier::missed (const QORReceiveMessage& message, const juce::String& what)
{
    // A slot being read may not hold yet what the report changes: its read
    // brings the change, or the slot is read again.
    if (const auto outcome = editor.replies->reportMissed (message.getSlot()); outcome.isNotEmpty())
        return log (message, what + "; not applied to the patch being read: " + outcome);

    log (message, what + "; dropped");
}

void QORReportApplier::replacedByUpload (const QORReceiveMessage& message, const QORSlot& slot)
{
    const auto& sent = *slot.patch;
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + slot.index));
    const auto* rename = message.getType() == QORMessageType::patchTitleChange ? &as<QORPatchTitleChangeMessage> (message)
                                                                               : nullptr;

    log (message, "made to the patch the upload of \"" + sent.name + "\" under way replaces; not applied to it");

    // Every rename is the musician's word on the name; the knob turns of one
    // drag are told once.
    if (rename != nullptr)
    {
        problem = "Slot " + letter + " was renamed \"" + rename->name + "\" on the instrument's panel while the editor's patch \""
                  + sent.name + "\" was being sent to it. The editor's patch replaces the instrument's: slot " + letter
                  + " keeps the name \"" + sent.name + "\" in the editor and on the instrument.";
    }
    else if (std::exchange (toldForUpload[(size_t) slot.index], slot.patch) != slot.patch)
    {
        problem = "Slot " + letter + " was changed on the instrument's panel while the editor's patch \"" + sent.name
                  + "\" was being sent to it. The editor's patch replaces the instrument's, and the change made on its "
                    "panel is gone.";
    }
}

void QORReportApplier::changedOnPanel (const QORReceiveMessage& message, const QORPatch& patch, QORHeldPatches::PanelChange change)
{
    if (editor.heldPatches->changedOnPanel (message.getSlot(), &patch, change))
        offerChanged = true;
}

QORPatch* QORReportApplier::patchFor (const QORReceiveMessage& message, bool samePatchIdRequired)
{
    auto* slot = editor.synth->getSlot (message.getSlot());

    if (slot == nullptr)
    {
        log (message, "no such slot; dropped");
        return nullptr;
    }

    // The instrument applies an upload once it has taken it whole: what its
    // panel changed before that, in the patch the slot held, goes with it.
    if (editor.protocol->getSender().hasUploadPendingFor (slot->index))
    {
        replacedByUpload (message, *slot);
        return nullptr;
    }

    toldForUpload[(size_t) slot->index] = nullptr;

    if (samePatchIdRequired && message.getPatchId() != slot->patchId)
    {
        missed (message, "the slot's patch has id " + juce::String (slot->patchId));
        return nullptr;
    }

    // The musician's patch is theirs: the instrument's is read whole before
    // the slot can take it, and that read brings the change.
    if (editor.heldPatches->holdsOnlyMusiciansPatch (slot->index))
    {
        log (message, "the slot holds the editor's patch, with edits the instrument never confirmed, and the instrument's "
                      "is read whole before the slot can take it; not applied to the editor's");
        return nullptr;
    }

    return editor.getPatchBeingRead (slot->index);
}

QORReportApplier::ToTell QORReportApplier::apply (const QORReceiveMessage& message)
{
    auto& synth = *editor.synth;
    problem.clear();

    switch (message.getType())
    {
        case QORMessageType::synthSettingsUpdate:
            QORReplyApplier::applySettingsFields (synth, as<QORSynthSettingsUpdateMessage> (message));
            editor.synthSettingsUnreadFor = nullptr;
            break;

        case QORMessageType::voiceCount:
            for (int i = 0; i < QORSynth::numSlots; ++i)
                synth.getSlot (i)->patch->currentVoices = as<QORVoiceCountMessage> (message).voiceCounts[(size_t) i];
            break;

        case QORMessageType::slotActivated:
            for (int i = 0; i < QORSynth::numSlots; ++i)
            {
                synth.getSlot (i)->active = as<QORSlotActivatedMessage> (message).slotActive[(size_t) i];
                synth.notifySynthChanged();
            }

            editor.slotChoices->noteActivation (as<QORSlotActivatedMessage> (message).slotActive);
            break;

        case QORMessageType::slotSelected:
        {
            const auto selected = as<QORSlotSelectedMessage> (message).selectedSlot;

            if (! juce::isPositiveAndBelow (selected, QORSynth::numSlots))
            {
                log (message, "selected slot " + juce::String (selected) + " does not exist; dropped");
                break;
            }

            if (auto* previous = synth.getSlot (synth.selectedSlot))
                previous->selected = false;

            synth.selectedSlot = selected;
            synth.getSlot (selected)->selected = true;
            editor.slotChoices->noteSelection (selected);
            break;
        }

        case QORMessageType::knobAssignment: applyKnobAssignment (message); break;
        case QORMessageType::lights: applyLights (message); break;
        case QORMessageType::knobChange:
        {
            auto told = applyKnobChange (message);
            told.problem = std::exchange (problem, {});
            told.offerChanged = std::exchange (offerChanged, false);
            return told;
        }
        case QORMessageType::morphRangeChange: applyMorphRange (message); break;

        case QORMessageType::patchTitleChange:
            if (auto* patch = patchFor (message, false))
            {
                // The report's data bytes carry seven bits a character.
                patch->name = QORHeldPatches::nameAfterRead (patch->name, as<QORPatchTitleChangeMessage> (message).name, true);
                changedOnPanel (message, *patch, QORHeldPatches::PanelChange::name);
            }
            break;

        default:
            break;
    }

    ToTell told;
    told.problem = std::exchange (problem, {});
    told.offerChanged = std::exchange (offerChanged, false);
    return told;
}

void QORReportApplier::applyKnobAssignment (const QORReceiveMessage& message)
{
    auto* target = patchFor (message, false);

    if (target == nullptr)
        return;

    const auto& m = as<QORKnobAssignmentMessage> (message);
    auto& patch = *target;
    const auto location = m.getLocation();

    switch (m.kind)
    {
        case QORKnobAssignmentMessage::assigned:
            if (! QORReplyApplier::bindKnob (patch, m.knob, location, m.module, m.parameter))
                return missed (message, "knob " + juce::String (m.knob) + " for a parameter that does not exist");
            break;

        case QORKnobAssignmentMessage::released:
            if (! juce::isPositiveAndBelow (m.previousKnob, QORKnobAssignment::count))
                return log (message, "knob " + juce::String (m.previousKnob) + " does not exist; dropped");

            QORReplyApplier::releaseKnob (patch, m.previousKnob);
            break;

        case QORKnobAssignmentMessage::moved:
            if (! juce::isPositiveAndBelow (m.knob, QORKnobAssignment::count)
                || patch.findParameter (location, m.module, m.parameter) == nullptr)
                return missed (message, "knob " + juce::String (m.knob) + " for a parameter that does not exist");

            patch.assignKnob (m.previousKnob, location, m.module, m.parameter, m.knob);
            break;

        default:
            return log (message, "knob assignment of kind " + juce::String (m.kind) + " ignored");
    }

    changedOnPanel (message, patch, QORHeldPatches::PanelChange::knobs);
}

void QORReportApplier::applyLights (const QORReceiveMessage& message)
{
    // Light reports stream several times a second: one for another patch id is
    // dropped without a log line, which would otherwise drown the log.
    auto* slot = editor.synth->getSlot (message.getSlot());

    if (slot == nullptr || message.getPatchId() != slot->patchId)
        return;

    // Keyed by the instrument's module numbers: while a held patch is shown
    // beside the instrument's, they light the instrument's.
    const auto& m = as<QORLightsMessage> (message);
    auto& patch = *editor.getPatchBeingRead (slot->index);

    auto moduleForKey = [&patch] (int key) -> QORModule*
    {
        const auto location = (key & polyKeyBit) != 0 ? QORSectionLocation::poly : QORSectionLocation::common;
        return patch.findModule (location, key & 0xFF);
    };

    if (m.startIndex < 0)
        return;

    if (m.kind == QORLightsMessage::leds)
    {
        for (int i = 0; i < ledsPerReport && m.startIndex + i < patch.ledModuleKeys.size(); ++i)
            if (auto* module = moduleForKey (patch.ledModuleKeys[m.startIndex + i]))
                module->ledValue = m.values[(size_t) i];
    }
    else if (m.kind == QORLightsMessage::meters)
    {
        for (int i = 0; i < metersPerReport && m.startIndex + i < patch.meterModuleKeys.size(); ++i)
        {
            if (auto* module = moduleForKey (patch.meterModuleKeys[m.startIndex + i]))
            {
                module->meterValue1 = m.values[(size_t) (2 * i)];
                module->meterValue2 = m.values[(size_t) (2 * i + 1)];
            }
        }
    }
}

QORReportApplier::ToTell QORReportApplier::applyKnobChange (const QORReceiveMessage& message)
{
    auto* target = patchFor (message, true);

    if (target == nullptr)
        return {};

    const auto& m = as<QORKnobChangeMessage> (message);
    auto& patch = *target;
    auto* parameter = patch.findParameter (m.getLocation(), m.module, m.parameter);

    if (parameter == nullptr)
    {
        missed (message, "parameter " + juce::String (m.parameter) + " of module " + juce::String (m.module) + " in location "
                             + juce::String (m.getLocation()) + " does not exist");
        return {};
    }

    const auto value = m.value;

    if (parameter->value != value)
    {
        parameter->value = value;
        changedOnPanel (message, patch, QORHeldPatches::PanelChange::values);
    }

    // Turned on the instrument's panel: newer than a value a loss left unheard.
    editor.unheard->supersede (QORUnheardWrites::Kind::value, message.getSlot(), m.getLocation(), m.module, m.parameter);

    // The morph knobs' values are kept twice in a patch, in the morph module and
    // in the morph map, and the file and an upload carry the map's.
    if (m.getLocation() == QORSectionLocation::morph && juce::isPositiveAndBelow (m.parameter, 4))
        patch.morphMap.morphValue[(size_t) m.parameter] = value;

    // The host follows whether or not the value changed; the pedal, aftertouch
    // and on/off records (18..22) are no front-panel knobs.
    if (juce::isPositiveAndBelow (parameter->knobIndex, QORKnobAssignment::panelKnobs))
        return { message.getSlot(), parameter->knobIndex, value, {} };

    return {};
}

void QORReportApplier::applyMorphRange (const QORReceiveMessage& message)
{
    auto* target = patchFor (message, false);

    if (target == nullptr)
        return;

    const auto& m = as<QORMorphRangeChangeMessage> (message);
    auto& patch = *target;
    auto* assignment = patch.morphMap.findAssignment (m.getLocation(), m.module, m.parameter);

    if (assignment == nullptr)
        return missed (message, "no morph assignment of that parameter");

    const auto range = juce::jlimit (-127, 127, m.range);

    if (assignment->range != range)
        changedOnPanel (message, patch, QORHeldPatches::PanelChange::values);

    assignment->range = range;
    editor.unheard->supersede (QORUnheardWrites::Kind::morphRange, message.getSlot(), m.getLocation(), m.module, m.parameter);

    if (auto* p = patch.findParameter (m.getLocation(), m.module, m.parameter))
        if (p->morphAssigned && p->morphRange != range)
            p->morphRange = range;
}
