#include "QORReplyApplier.h"

#include "QORSlotChoices.h"

#include "QOREditor.h"
#include "QORHeldPatches.h"
#include "QORMemoryNames.h"

#include "link/QORConnectSequence.h"
#include "link/QORDumpMessages.h"
#include "link/QORInstrumentMessages.h"
#include "link/QORPatchReportMessages.h"

#include <algorithm>
#include <utility>

namespace
{
template <typename Message>
const Message& as (const QORReceiveMessage& m) noexcept
{
    return static_cast<const Message&> (m);
}

// A patch's separator position is a signed 16-bit number on the wire; the
// patch view only works with the separator between these rows of pixels.
constexpr int minSeparator = 45, maxSeparator = 800;

// The dumps that add to a patch rather than overwrite it, and so must land once
// per read: the key of each within SlotRead::applied.
int dumpKey (int type, int location) noexcept
{
    return (type - QORMessageType::headerAndName) * 3 + juce::jlimit (0, 2, location);
}
} // namespace

//==============================================================================
void QORReplyApplier::reset()
{
    reads = {};
}

void QORReplyApplier::readStopped (int slot)
{
    // A read that follows (the link's, or one at its return) is answered after
    // any change reported during this one, and brings it.
    if (juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        reads[(size_t) slot].endsAtLastAnswer = reads[(size_t) slot].readAgainAtEnd = false;
}

juce::String QORReplyApplier::reportMissed (int slot)
{
    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots) || ! editor.slotsBeingRead[(size_t) slot])
        return {};

    auto& read = reads[(size_t) slot];

    // Every dump of a read not begun yet is answered after the change was made.
    // Once begun, the dump that would have brought it may be in already.
    if (read.awaitingAck)
        return "the slot's read about to begin brings the change";

    read.readAgainAtEnd = true;
    return "the slot is read again once its read ends";
}

void QORReplyApplier::readAgainForReport (int slot, bool slotShowsRead)
{
    // A slot whose read waits beside a held patch for the musician's choice is
    // not read again under the question: its patch is read whole before taken.
    if (slotShowsRead && editor.protocol->getSender().readSlotAgain (slot))
    {
        editor.slotsBeingRead[(size_t) slot] = true;

        if (! editor.heldPatches->beginReadAgain (*editor.synth->getSlot (slot)))
            editor.synth->newPatchInSlot (slot, editor.synth->getSlot (slot)->patchId);

        return editor.log ("slot " + juce::String (slot)
                           + " is read again for a change reported on the instrument's panel during its read");
    }

    editor.log ("slot " + juce::String (slot)
                + ": a change reported on the instrument's panel during its read may be missing from the patch read; "
                  "the slot is not read again now");
}

void QORReplyApplier::log (const QORReceiveMessage& message, const juce::String& what) const
{
    editor.log (juce::String (message.getClassName()) + " for slot " + juce::String (message.getSlot())
                + " (patch id " + juce::String (message.getPatchId()) + "): " + what);
}

void QORReplyApplier::apply (const QORReceiveMessage& message)
{
    switch (message.getType())
    {
        case QORMessageType::iAm: return applyIdentity (message);
        case QORMessageType::synthSetting: return applySettings (message);
        case QORMessageType::patchAck: return applyPatchAck (message);
        case QORMessageType::patchList: return applyPatchListPage (message);
        case QORMessageType::patchDeleteResponse: return applyDeleteResponse (message);
        case QORMessageType::parseIsFinishAck: return applyParseFinished (message);
        case QORMessageType::parameterSelectAck: return applySelectedParameter (message);
        case QORMessageType::headerAndName:
        case QORMessageType::patchHeader: return applyHeader (message);
        case QORMessageType::moduleDump: return applyModules (message);
        case QORMessageType::cableDump: return applyCables (message);
        case QORMessageType::parameterDump: return applyParameters (message);
        case QORMessageType::morphMapDump: return applyMorphMap (message);
        case QORMessageType::knobMapDump: return applyKnobMap (message);
        case QORMessageType::midiControlMapDump: return applyControllers (message);
        case QORMessageType::nameDump: return applyNames (message);
        case QORMessageType::noteDump: return applyNotes (message);
        case QORMessageType::customDump: return applyCustomValues (message);
        case QORMessageType::newPatchInSlot: return applyNewPatchInSlot (message);
        default: break;
    }
}

QORPatch* QORReplyApplier::patchFor (const QORReceiveMessage& message, bool appliesOnce)
{
    const auto slotIndex = message.getSlot();
    auto* slot = editor.synth->getSlot (slotIndex);

    if (slot == nullptr)
    {
        log (message, "no such slot; dropped");
        return nullptr;
    }

    auto& read = reads[(size_t) slotIndex];

    if (read.awaitingAck)
    {
        log (message, "the slot's new patch is not being read yet; a reply for the patch it held, dropped");
        return nullptr;
    }

    if (message.getPatchId() != slot->patchId)
    {
        log (message, "the slot's patch has id " + juce::String (slot->patchId) + "; late, dropped");
        return nullptr;
    }

    if (appliesOnce)
    {
        const auto key = (size_t) dumpKey (message.getType(), message.getLocation());

        if (read.applied[key])
        {
            log (message, "already applied in this read; a duplicate, dropped");
            return nullptr;
        }

        read.applied.set (key);
    }

    ++read.dumpsApplied;
    return editor.getPatchBeingRead (slotIndex);
}

//==============================================================================
void QORReplyApplier::applyIdentity (const QORReceiveMessage& message)
{
    const auto& m = as<QORIAmMessage> (message);
    auto& synth = *editor.synth;
    synth.model = m.model;
    synth.serialNumber = m.serialNumber;
    synth.osVersionMajor = m.osVersionMajor;
    synth.osVersionMinor = m.osVersionMinor;

    // The one-slot instrument reads slot A only. Slots B-D hold nothing of it:
    // what a link to a four-slot one left in them is no patch of this
    // instrument's, to be edited or kept as its own.
    if (m.model == 2)
    {
        for (size_t i = 1; i < editor.slotsBeingRead.size(); ++i)
        {
            if (std::exchange (editor.slotsBeingRead[i], false) || editor.heldPatches->isHeld ((int) i))
            {
                editor.heldPatches->patchReplaced ((int) i);
                synth.newPatchInSlot ((int) i, 0);
                editor.slotsIncomplete[i] = false;
                editor.slotsEdited[i] = false;
                editor.unsentChanges[i] = {};
            }
        }
    }
}

void QORReplyApplier::applySettingsFields (QORSynth& synth, const QORSynthSettingsFields& f)
{
    auto set = [&synth] (auto& field, const auto& value)
    {
        field = value;
        synth.notifySynthChanged();
    };

    QORGlobalSettings::forEachField (synth, f, set);

    for (int i = 0; i < QORSynth::numSlots; ++i)
        set (synth.getSlot (i)->midiChannel, f.midiChannels[(size_t) i]);
}

void QORReplyApplier::applySettings (const QORReceiveMessage& message)
{
    const auto& m = as<QORSynthSettingMessage> (message);
    auto& synth = *editor.synth;

    // A late answer the instrument's panel has changed the settings of since
    // brings which slots are switched on and selected alone.
    if (m.settingsOld)
    {
        log (message, "settings older than the panel's report; only the slots taken");
    }
    else
    {
        applySettingsFields (synth, m);
        editor.synthSettingsUnreadFor = nullptr;
    }

    auto active = m.slotActive;
    auto selected = m.selectedSlot;

    if (! juce::isPositiveAndBelow (selected, QORSynth::numSlots))
    {
        log (message, "selected slot " + juce::String (selected) + " does not exist; not selected");
        selected = -1;
    }

    // A slot clicked while the settings were read (the link being set up) was
    // held for them: it goes over what they hold, and is sent now. One sent
    // before, still on its way behind this answer, has the last word too.
    const auto toSend = editor.slotChoices->settingsArrived (active, selected);
    auto& sender = editor.protocol->getSender();

    if (sender.hasActivationQueued())
    {
        log (message, "the active slots chosen meanwhile are on their way; kept");
    }
    else
    {
        for (int i = 0; i < QORSynth::numSlots; ++i)
        {
            synth.getSlot (i)->active = active[(size_t) i];
            synth.notifySynthChanged();
        }
    }

    if (sender.hasSelectionQueued())
        log (message, "the slot selected meanwhile is on its way; kept");
    else if (selected >= 0)
        selectSlot (synth, selected);

    for (const auto& choice : toSend)
        sender.enqueue (choice);

    for (int i = 0; i < QORSynth::numSlots; ++i)
        synth.getSlot (i)->patch->currentVoices = m.voiceCounts[(size_t) i];
}

void QORReplyApplier::selectSlot (QORSynth& synth, int slot)
{
    if (auto* previous = synth.getSlot (synth.selectedSlot))
        previous->selected = false;

    synth.selectedSlot = slot;
    synth.getSlot (slot)->selected = true;
}

namespace
{
// The place after the last one a page asked for covers.
int coveredEnd (const QORPatchListMessage& page)
{
    constexpr auto positions = QORPatchListBank::numEntries;

    if (page.moreCode == QORPatchListMessage::moreFollow)
        return page.nextBank * positions + page.nextPosition;

    if (page.endsListEarly)
        return page.entries.empty() ? page.askedFrom : page.entries.back().bank * positions + page.entries.back().position + 1;

    return positions * QORSynth::numBanks;
}

void freeUnlistedPlaces (QORSynth& synth, QORMemoryNames& names, const QORPatchListMessage& page)
{
    // A page lists every stored patch of the places it covers: from where it
    // was asked to start up to the place it names next (or the end of the
    // memory). A place asked for again after a delete is free when unlisted.
    constexpr auto positions = QORPatchListBank::numEntries;

    if (page.askedFrom < 0)
        return;

    for (auto place = page.askedFrom, end = coveredEnd (page); place < end; ++place)
    {
        auto* entry = synth.getPatchListEntry (place / positions, place % positions);
        const auto listed = std::any_of (page.entries.begin(), page.entries.end(), [place] (const QORPatchListMessageEntry& e)
                                         { return e.bank * positions + e.position == place; });

        if (entry != nullptr && entry->used && ! listed)
        {
            *entry = {};
            entry->number = place % positions + 1;
            names.forget (place / positions, place % positions);
            synth.notifyPatchListChanged();
        }
    }
}
} // namespace

void QORReplyApplier::applyPatchListPage (const QORReceiveMessage& message)
{
    const auto& m = as<QORPatchListMessage> (message);
    auto& synth = *editor.synth;

    freeUnlistedPlaces (synth, *editor.memoryNames, m);

    for (auto& e : m.entries)
    {
        auto* entry = synth.getPatchListEntry (e.bank, e.position);

        if (entry == nullptr)
        {
            log (message, "bank " + juce::String (e.bank) + " position " + juce::String (e.position) + " does not exist; entry skipped");
            continue;
        }

        entry->number = e.position + 1;
        entry->name = editor.memoryNames->shownName (e.bank, e.position, e.name);
        entry->used = true;
        synth.memoryUsed = m.memoryUsed;
        synth.memoryFree = synth.memoryCapacity - synth.memoryUsed;
        synth.notifyPatchListChanged();
    }

    // Taken with the page's names, so that no location counts as read (and
    // free) before its page has been applied.
    if (editor.protocol != nullptr)
        synth.patchListReadUpTo = juce::jmax (synth.patchListReadUpTo, editor.protocol->getSender().getPatchListReadUpTo());

    // A page no page request awaited is a store's answer, and lists that
    // one place; the link hands on no other.
    if (m.askedFrom < 0)
    {
        if (m.entries.size() == 1)
            editor.memoryAnswers.noteWriteAnswered (m.entries.front().bank, m.entries.front().position);
    }
    else
        editor.memoryAnswers.notePlacesListed (m.askedFrom, coveredEnd (m));

    // A store's answer the link could tell from a page only by this page.
    if (m.answersStoreAt >= 0)
        editor.memoryAnswers.noteWriteAnswered (m.answersStoreAt / QORPatchListBank::numEntries, m.answersStoreAt % QORPatchListBank::numEntries);

    if (m.moreCode == QORPatchListMessage::listComplete)
        synth.notifyPatchListChanged();
}

void QORReplyApplier::applyDeleteResponse (const QORReceiveMessage& message)
{
    const auto& m = as<QORReceivePatchDeleteResponseMessage> (message);
    auto& synth = *editor.synth;
    auto* entry = synth.getPatchListEntry (m.bank, m.position);

    if (entry == nullptr)
    {
        log (message, "bank " + juce::String (m.bank) + " position " + juce::String (m.position) + " does not exist; dropped");
        return;
    }

    entry->number = m.position + 1;
    entry->name = "< Unused >";
    editor.memoryNames->forget (m.bank, m.position);
    entry->used = false;
    synth.memoryUsed = m.memoryUsed;
    synth.memoryFree = synth.memoryCapacity - synth.memoryUsed;
    editor.memoryAnswers.noteWriteAnswered (m.bank, m.position);
    synth.notifyPatchListChanged();
}

//==============================================================================
void QORReplyApplier::applyPatchAck (const QORReceiveMessage& message)
{
    auto* slot = editor.synth->getSlot (message.getSlot());

    if (slot == nullptr)
    {
        log (message, "no such slot; dropped");
        return;
    }

    // Only the acknowledgement the sender matched with its request names the
    // slot's patch: a stray one, taken for it, would make every dump of the
    // slot look late and leave the slot empty and without edits.
    auto& sender = editor.protocol->getSender();

    if (sender.isConnected() && message.getPatchId() != sender.getPatchId (slot->index))
        return log (message, "no request of the slot awaited it; dropped");

    // A read (or an upload) starts here: what it brings is new to this patch id.
    slot->patchId = message.getPatchId();

    if (reads[(size_t) slot->index].readAgainAtEnd)
        log (message, "the read beginning now brings the change reported before it; the slot is not read again for it");

    reads[(size_t) slot->index] = {};
}

void QORReplyApplier::applyParseFinished (const QORReceiveMessage& message)
{
    if (auto* slot = editor.synth->getSlot (message.getSlot()))
    {
        auto& read = reads[(size_t) slot->index];

        if (read.awaitingAck)
            return log (message, "the slot's new patch is not being read yet; dropped");

        // The dumps of a slot read are over: edits for the slot are refused during the read
        // and those queued before it were dropped, so this is no edit's acknowledgement.
        // The link tells of a part lost only once the read's last request has left the
        // queue: until then the slot stays being read and keeps the patch it showed.
        if (std::exchange (read.notesApplied, false))
        {
            read.endsAtLastAnswer = read.dumpsApplied >= QORConnectSequence::dumpsPerSlotRead;

            if (! read.endsAtLastAnswer)
                log (message, juce::String (read.dumpsApplied) + " of the read's dumps came; the read is not whole");
        }
    }
}

void QORReplyApplier::applySelectedParameter (const QORReceiveMessage& message)
{
    // The answer names no slot: it ends the read whose dumps all came, once the
    // link holds no more of that read's requests (one lost would have been
    // reported, and the slot read again, before this answer was handed on).
    for (int i = 0; i < QORSynth::numSlots; ++i)
    {
        auto& read = reads[(size_t) i];

        if (! std::exchange (read.endsAtLastAnswer, false))
            continue;

        if (editor.protocol->getSender().isReadingSlot (i))
        {
            log (message, "slot " + juce::String (i) + " is read again; the read that ended is not taken");
            continue;
        }

        editor.slotsBeingRead[(size_t) i] = false;
        editor.slotsIncomplete[(size_t) i] = false;
        ++editor.slotWholeReads[(size_t) i];

        const auto outcome = editor.heldPatches->readWhole (*editor.synth, i);

        switch (outcome)
        {
            case QORHeldPatches::Outcome::askMusician: editor.choicesToAsk.push_back (i); break;
            case QORHeldPatches::Outcome::sendHeld: editor.heldToSend.push_back (i); break;
            case QORHeldPatches::Outcome::offerChanged: editor.offersChangedToTell.push_back (i); break;
            case QORHeldPatches::Outcome::alreadyAsked:
            case QORHeldPatches::Outcome::taken: break;
        }

        if (std::exchange (read.readAgainAtEnd, false))
            readAgainForReport (i, outcome == QORHeldPatches::Outcome::taken);
    }
}

void QORReplyApplier::applyNewPatchInSlot (const QORReceiveMessage& message)
{
    auto& synth = *editor.synth;
    const auto slot = message.getSlot();

    if (synth.getSlot (slot) == nullptr)
        return log (message, "no such slot; dropped");

    editor.slotsBeingRead[(size_t) slot] = true;
    reads[(size_t) slot] = {};
    reads[(size_t) slot].awaitingAck = true;

    // Another patch: the read fills the new one in place. A held patch with
    // edits the instrument never confirmed goes aside for the musician to save.
    if (auto previous = synth.getSlot (slot)->patch; editor.heldPatches->patchReplaced (slot))
        editor.keepDisplaced (slot, previous);

    synth.newPatchInSlot (slot, message.getPatchId());

    // The instrument selects the slot it loads into; a selection the musician
    // made after asking for the load is still on its way and has the last word.
    if (! editor.protocol->getSender().hasSelectionQueued())
        selectSlot (synth, slot);
}

//==============================================================================
void QORReplyApplier::applyHeader (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, false);

    if (patch == nullptr)
        return;

    const bool withName = message.getType() == QORMessageType::headerAndName;
    const QORPatchHeaderFields& h = withName ? static_cast<const QORPatchHeaderFields&> (as<QORHeaderAndNameMessage> (message))
                                             : static_cast<const QORPatchHeaderFields&> (as<QORPatchHeaderMessage> (message));

    patch->keyboardRangeMin = h.keyboardRangeMin;
    patch->keyboardRangeMax = h.keyboardRangeMax;
    patch->velocityRangeMin = h.velocityRangeMin;
    patch->velocityRangeMax = h.velocityRangeMax;
    patch->bendRange = h.bendRange;
    patch->portamentoTime = h.portamentoTime;
    patch->portamentoAuto = h.portamentoAuto;
    patch->pedalMode = h.pedalMode;
    patch->setVoices (h.voices);
    patch->headerExtra0 = 0;
    patch->separatorPosition = juce::jlimit (minSeparator, maxSeparator, (int) (juce::int16) (h.separatorPosition & 0xFFFF));
    patch->octaveShift = h.octaveShift;

    for (size_t i = 0; i < patch->cableVisible.size() && i < h.cableVisible.size(); ++i)
        patch->cableVisible[i] = h.cableVisible[i];

    patch->voiceRetriggerCommon = h.voiceRetriggerCommon;
    patch->voiceRetriggerPoly = h.voiceRetriggerPoly;
    patch->headerExtra1 = h.headerExtra1;
    patch->headerExtra3 = h.headerExtra3;

    if (withName)
    {
        patch->headerExtra2 = h.headerExtra2;
        patch->name = as<QORHeaderAndNameMessage> (message).name;
    }
}

void QORReplyApplier::applyModules (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, true);

    if (patch == nullptr)
        return;

    for (auto& e : as<QORModuleDumpMessage> (message).modules)
        if (patch->addModule (e.location, e.type, e.column, e.row, e.index) == nullptr)
            log (message, "module " + juce::String (e.index) + " of type " + juce::String (e.type) + " in location "
                              + juce::String (e.location) + " refused");
}

void QORReplyApplier::applyCables (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, true);

    if (patch == nullptr)
        return;

    // A dump holds the cables of one area; the stored colours are the patch's
    // own and replace what joining the nets gave while loading.
    const auto& cables = as<QORCableDumpMessage> (message).cables;

    if (cables.empty())
        return;

    const int location = cables.front().location;
    auto* section = location == QORSectionLocation::common || location == QORSectionLocation::poly
                        ? patch->getSection (location)
                        : nullptr;
    QORCableModifications refused;

    if (section != nullptr)
        section->addCables (cables, &refused);
    else
        refused = cables;

    for (auto& c : refused)
        log (message, "cable " + juce::String (c.module1) + "." + juce::String (c.connector1) + " - " + juce::String (c.module2)
                          + "." + juce::String (c.connector2) + " in location " + juce::String (c.location) + " refused");
}

void QORReplyApplier::applyParameters (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, false);

    if (patch == nullptr)
        return;

    const auto& m = as<QORParameterDumpMessage> (message);
    auto* section = patch->getSection (m.getLocation());

    if (section == nullptr)
        return log (message, "no such location; dropped");

    juce::StringArray problems;
    const auto entries = juce::jmin (m.moduleCount, (int) m.modules.size());

    for (int i = 0; i < entries; ++i)
    {
        auto& e = m.modules[(size_t) i];
        auto* module = section->findModule (e.index);

        if (module == nullptr)
        {
            problems.add ("module " + juce::String (e.index) + " does not exist");
            continue;
        }

        const auto count = (int) juce::jmin ((juce::int64) module->parameters.size(), e.count, (juce::int64) e.values.size());

        for (int j = 0; j < count; ++j)
        {
            // The value is the instrument's own (the decoder has held it to the
            // parameter's width): the model keeps what the instrument holds.
            auto* p = module->parameters.getUnchecked (j);
            const auto value = e.values[(size_t) j];

            if (p->value != value)
                p->value = value;
        }
    }

    // Once per frame, however much of it did not fit.
    if (! problems.isEmpty())
        log (message, problems.joinIntoString ("; "));
}

void QORReplyApplier::applyMorphMap (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, true);

    if (patch == nullptr)
        return;

    const auto& m = as<QORMorphMapDumpMessage> (message);
    auto* morphModule = patch->morphSection.findModule (1);

    for (size_t i = 0; i < 4; ++i)
    {
        auto* knob = morphModule != nullptr ? morphModule->getParameter ((int) i) : nullptr;
        const auto value = m.morphValues[i];

        if (knob != nullptr && knob->value != value)
            knob->value = value;

        patch->morphMap.morphValue[i] = value;

        const auto kind = m.keyboardAssignments[i];

        if (knob != nullptr)
        {
            knob->keyboardAssigned = kind > 0;
            knob->keyboardKind = kind;
        }

        patch->morphMap.keyboardAssignment[i] = kind;
    }

    for (auto& a : m.assignments)
    {
        auto* p = patch->findParameter (a.location, a.moduleIndex, a.parameterNumber);

        if (p == nullptr)
        {
            log (message, "morph assignment of a parameter that does not exist (" + juce::String (a.location) + ", "
                              + juce::String (a.moduleIndex) + ", " + juce::String (a.parameterNumber) + ") skipped");
            continue;
        }

        if (! patch->morphMap.addAssignment (a.location, a.moduleIndex, a.parameterNumber, a.morphGroup,
                                             signedMorphRange (a.range), p))
            log (message, "morph assignment refused (group " + juce::String (a.morphGroup) + ", or the map is full)");
    }
}

void QORReplyApplier::releaseKnob (QORPatch& patch, int knob)
{
    if (juce::isPositiveAndBelow (knob, QORKnobAssignment::count))
        patch.removeKnobAssignment (knob);
}

bool QORReplyApplier::bindKnob (QORPatch& patch, int knob, int location, int moduleIndex, int parameterNumber)
{
    if (! juce::isPositiveAndBelow (knob, QORKnobAssignment::count)
        || patch.findParameter (location, moduleIndex, parameterNumber) == nullptr)
        return false;

    return patch.assignKnob (-1, location, moduleIndex, parameterNumber, knob);
}

void QORReplyApplier::applyKnobMap (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, true);

    if (patch == nullptr)
        return;

    for (auto& k : as<QORKnobMapDumpMessage> (message).knobs)
        if (! bindKnob (*patch, k.knob, k.location, k.moduleIndex, k.parameterNumber))
            log (message, "knob " + juce::String (k.knob) + " of a parameter that does not exist (" + juce::String (k.location)
                              + ", " + juce::String (k.moduleIndex) + ", " + juce::String (k.parameterNumber) + ") skipped");
}

void QORReplyApplier::applyControllers (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, true);

    if (patch == nullptr)
        return;

    for (auto& c : as<QORMIDIControlMapDumpMessage> (message).controllers)
        if (patch->findParameter (c.location, c.moduleIndex, c.parameterNumber) == nullptr
            || ! patch->assignMidiController (c.location, c.moduleIndex, c.parameterNumber, c.controller))
            log (message, "controller " + juce::String (c.controller) + " of a parameter that does not exist ("
                              + juce::String (c.location) + ", " + juce::String (c.moduleIndex) + ", "
                              + juce::String (c.parameterNumber) + ") skipped");
}

void QORReplyApplier::applyNames (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, false);

    if (patch == nullptr)
        return;

    const auto& m = as<QORNameDumpMessage> (message);

    for (size_t i = 0; i < m.indices.size() && i < m.names.size(); ++i)
    {
        if (patch->findModule (m.getLocation(), m.indices[i]) == nullptr)
            log (message, "name of module " + juce::String (m.indices[i]) + ", which does not exist, skipped");
        else
            patch->setModuleName (m.getLocation(), m.indices[i], m.names[i]);
    }
}

void QORReplyApplier::applyNotes (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, false);

    if (patch == nullptr)
        return;

    reads[(size_t) message.getSlot()].notesApplied = true;

    const auto& m = as<QORNoteDumpMessage> (message);
    const auto count = juce::jmin (m.noteCount, (int) m.notes.size(), patch->currentNotes.size());

    for (int i = 0; i < count; ++i)
        patch->currentNotes.getReference (i) = m.notes[(size_t) i];
}

void QORReplyApplier::applyCustomValues (const QORReceiveMessage& message)
{
    auto* patch = patchFor (message, false);

    if (patch == nullptr)
        return;

    for (auto& e : as<QORCustomDumpMessage> (message).entries)
    {
        auto* module = patch->findModule (e.location, e.moduleIndex);

        if (module == nullptr || ! juce::isPositiveAndNotGreaterThan (e.count, 2))
        {
            log (message, "custom values of module " + juce::String (e.moduleIndex) + " in location " + juce::String (e.location)
                              + ", which does not exist, skipped");
            continue;
        }

        for (int k = 0; k < e.count; ++k)
            module->customValues[(size_t) k] = e.values[(size_t) k];

        for (auto& record : patch->customValues)
        {
            if (record.location == module->location && record.moduleIndex == module->index)
            {
                for (int k = 0; k < e.count; ++k)
                    record.values[(size_t) k] = e.values[(size_t) k];

                break;
            }
        }
    }
}
