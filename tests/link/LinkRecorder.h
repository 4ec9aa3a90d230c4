/*
 * Turns the messages the link delivers into one State under a mutex, which a test reads as a copy
 * and compares with the expected patch through firstDifference. A patch acknowledgement empties a
 * slot, the dumps that follow fill it piece by piece, and the note dump counts the read as
 * complete. Modules must be there before their parameters and names, since those are attached to
 * modules already in the list. The callbacks take the lock, and the private helpers rely on it
 * being held.
 */
#pragma once

#include "simulator/SimPatch.h"

#include "link/QORDumpMessages.h"
#include "link/QORInstrumentMessages.h"
#include "link/QORPatchReportMessages.h"
#include "link/QORProtocol.h"

#include <map>
#include <mutex>

namespace linktest
{
/*  A listener of the protocol front that keeps what the instrument told it in
    the simulated instrument's own terms, so a test can compare the two field
    by field. It plays the part of the editor core for the link tests.
*/
class LinkRecorder final : public QORProtocol::Listener
{
public:
    // A plain value, so get() can hand out a snapshot that later messages don't change. The arrays
    // of four are indexed by slot.
    struct State
    {
        qorsim::Identity identity;
        QORSynthSettingMessage settings;
        std::array<qorsim::Patch, 4> slots;
        std::array<int, 4> patchIds {};
        std::array<int, 4> completedReads {};
        std::map<std::pair<int, int>, juce::String> memoryNames;
        // Stays -1 until the first patch list page arrives, which tells "not reported yet" from a
        // reported 0.
        int memoryUsed = -1;
        std::vector<bool> connectionStates;
        int readyReports = 0;
        std::vector<int> replyTypes;
        std::vector<int> reportTypes;
        std::vector<std::array<int, 4>> knobChanges;               // slot, location, module, value
        std::vector<std::pair<int, juce::String>> incompleteReads; // slot, what is missing
    };

    // Returns by value: the copy is made while the lock is held, so a test never sees a message
    // half applied. Take one copy and read several fields from it when they must belong together.
    State get() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return state;
    }

    // Copies the whole state for one number, which is cheap enough for a polling wait.
    int readyReports() const { return get().readyReports; }

    void messageReceived (QORReceiveMessage* m) override
    {
        // Held until the whole message is applied. The mutex is not recursive, so nothing called
        // from here may use get() or readyReports().
        const std::lock_guard<std::mutex> g (mutex);
        state.replyTypes.push_back (m->getType());
        // Clamped so that the array index is valid whatever the message says: -1 gives slot 0 and
        // 7 gives slot 3.
        const auto slot = juce::jlimit (0, 3, m->getSlot());
        auto& patch = state.slots[(size_t) slot];

        // The first matching cast wins. A type without a branch here leaves its mark in replyTypes
        // alone. The patch reference stays valid through startRead, which assigns a new value to
        // the same array element.
        if (auto* i = dynamic_cast<QORIAmMessage*> (m))
            state.identity = { i->model, i->serialNumber, i->osVersionMajor, i->osVersionMinor };
        else if (auto* s = dynamic_cast<QORSynthSettingMessage*> (m))
            copySettings (*s);
        else if (dynamic_cast<QORPatchAckMessage*> (m) != nullptr)
            startRead (slot, m->getPatchId());
        else if (auto* h = dynamic_cast<QORHeaderAndNameMessage*> (m))
            applyHeader (*h, patch);
        else if (auto* md = dynamic_cast<QORModuleDumpMessage*> (m))
            applyModules (*md, patch);
        else if (auto* c = dynamic_cast<QORCableDumpMessage*> (m))
            applyCables (*c, patch);
        else if (auto* p = dynamic_cast<QORParameterDumpMessage*> (m))
            applyParameters (*p, patch);
        else if (auto* mm = dynamic_cast<QORMorphMapDumpMessage*> (m))
            applyMorphs (*mm, patch);
        else if (auto* k = dynamic_cast<QORKnobMapDumpMessage*> (m))
            applyKnobs (*k, patch);
        else if (auto* cc = dynamic_cast<QORMIDIControlMapDumpMessage*> (m))
            applyControllers (*cc, patch);
        else if (auto* cu = dynamic_cast<QORCustomDumpMessage*> (m))
            applyCustoms (*cu, patch);
        else if (auto* n = dynamic_cast<QORNameDumpMessage*> (m))
            applyNames (*n, patch);
        else if (auto* nd = dynamic_cast<QORNoteDumpMessage*> (m))
            applyNotes (*nd, slot, patch);
        else if (auto* pl = dynamic_cast<QORPatchListMessage*> (m))
            applyPage (*pl);
    }

    // Messages that answer no request are kept apart from the replies, in reportTypes, and change
    // nothing in the slots: a knob change is listed, not applied to the patch.
    void spontaneousMessageReceived (QORReceiveMessage* m) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        state.reportTypes.push_back (m->getType());

        if (auto* k = dynamic_cast<QORKnobChangeMessage*> (m))
            state.knobChanges.push_back ({ k->getSlot(), k->getLocation(), k->module, k->value });
    }

    void connectionStateChanged (bool isConnected) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        // Appended rather than overwritten, so a loss followed by a reconnection can be seen as
        // false, then true.
        state.connectionStates.push_back (isConnected);
    }

    void protocolReady() override
    {
        const std::lock_guard<std::mutex> g (mutex);
        // A count, not a flag, so a test can wait for the link to become ready a second time.
        ++state.readyReports;
    }

    void slotReadIncomplete (int slot, const juce::String& what) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        state.incompleteReads.push_back ({ slot, what });
    }

private:
    // Copies field by field: a field added to the message must be added here too, or it keeps its
    // default in the recorded settings.
    void copySettings (const QORSynthSettingMessage& s)
    {
        state.settings.midiClockSource = s.midiClockSource;
        state.settings.minVelocityScale = s.minVelocityScale;
        state.settings.ledsActive = s.ledsActive;
        state.settings.maxVelocityScale = s.maxVelocityScale;
        state.settings.midiClockBpm = s.midiClockBpm;
        state.settings.localOn = s.localOn;
        state.settings.keyboardMode = s.keyboardMode;
        state.settings.pedalPolarity = s.pedalPolarity;
        state.settings.globalSync = s.globalSync;
        state.settings.masterTune = s.masterTune;
        state.settings.programChangeReceive = s.programChangeReceive;
        state.settings.programChangeSend = s.programChangeSend;
        state.settings.knobMode = s.knobMode;
        state.settings.name = s.name;
        state.settings.midiChannels = s.midiChannels;
        state.settings.slotActive = s.slotActive;
        state.settings.selectedSlot = s.selectedSlot;
        state.settings.voiceCounts = s.voiceCounts;
    }

    // Begins a read of the slot. Everything from an earlier read is dropped, so a dump that fails
    // to arrive shows up as a difference instead of being hidden by old data.
    void startRead (int slot, int patchId)
    {
        state.slots[(size_t) slot] = qorsim::Patch {};
        // Whatever notes a default Patch holds are removed as well; the list stays empty until a
        // note dump fills it.
        state.slots[(size_t) slot].notes.clear();
        state.patchIds[(size_t) slot] = patchId;
    }

    static void applyHeader (const QORHeaderAndNameMessage& m, qorsim::Patch& patch)
    {
        auto& h = patch.header;
        h.keyboardRangeMin = m.keyboardRangeMin;
        h.keyboardRangeMax = m.keyboardRangeMax;
        h.velocityRangeMin = m.velocityRangeMin;
        h.velocityRangeMax = m.velocityRangeMax;
        h.bendRange = m.bendRange;
        h.portamentoTime = m.portamentoTime;
        h.portamentoAuto = m.portamentoAuto;
        h.pedalMode = m.pedalMode;
        h.voices = m.voices;
        h.separatorPosition = m.separatorPosition;
        h.octaveShift = m.octaveShift;
        h.cableVisible = m.cableVisible;
        h.voiceRetriggerCommon = m.voiceRetriggerCommon;
        h.voiceRetriggerPoly = m.voiceRetriggerPoly;
        patch.name = m.name;
    }

    static void applyModules (const QORModuleDumpMessage& m, qorsim::Patch& patch)
    {
        auto* area = patch.area (m.getLocation());

        // A location for which the patch has no area is ignored.
        if (area == nullptr)
            return;

        // Replaces the modules along with their values and names, so a module dump that comes
        // after the parameter or name dump leaves those to be sent again.
        area->modules.clear();

        for (auto& e : m.modules)
            area->modules.push_back ({ e.type, e.index, e.column, e.row, {}, {} });
    }

    // Each dump is the whole of what it describes: it replaces what an earlier copy left.
    static void applyCables (const QORCableDumpMessage& m, qorsim::Patch& patch)
    {
        // Cables are kept in the order of the dump.
        if (auto* area = patch.area (m.getLocation()))
        {
            area->cables.clear();

            for (auto& c : m.cables)
                area->cables.push_back ({ c.colour, c.module1, c.connector1, c.direction1, c.module2, c.connector2 });
        }
    }

    static void applyControllers (const QORMIDIControlMapDumpMessage& m, qorsim::Patch& patch)
    {
        patch.controllers.clear();

        for (auto& a : m.controllers)
            patch.controllers.push_back ({ a.controller, a.location, a.moduleIndex, a.parameterNumber });
    }

    static void applyCustoms (const QORCustomDumpMessage& m, qorsim::Patch& patch)
    {
        // The location is taken from the first entry, so an empty dump names none and leaves the
        // patch as it is.
        if (m.entries.empty())
            return;

        // Only entries of this location are replaced; those of the other area came in a dump of
        // their own and stay. The entries of one dump are taken to share one location.
        const auto location = m.entries.front().location;
        patch.customs.erase (std::remove_if (patch.customs.begin(), patch.customs.end(),
                                             [location] (const qorsim::CustomValues& c)
                                             { return c.location == location; }),
                             patch.customs.end());

        // The count is held to 0 to 2 values: a count of 5 copies two, and a negative one copies
        // none.
        for (auto& e : m.entries)
            patch.customs.push_back ({ e.location, e.moduleIndex,
                                       std::vector<int> (e.values.begin(), e.values.begin() + juce::jlimit (0, 2, e.count)) });
    }

    static void applyParameters (const QORParameterDumpMessage& m, qorsim::Patch& patch)
    {
        auto* area = patch.area (m.getLocation());

        // Only the first moduleCount entries are read. An unknown area ends the loop before its
        // first pass, and an entry whose index matches no module is skipped.
        for (int i = 0; area != nullptr && i < m.moduleCount; ++i)
        {
            const auto& e = m.modules[(size_t) i];

            if (auto* module = area->findModule (e.index))
                module->values.assign (e.values.begin(), e.values.begin() + (int) e.count);
        }
    }

    static void applyMorphs (const QORMorphMapDumpMessage& m, qorsim::Patch& patch)
    {
        // Morph values, keyboard assignments and the assignment list come in the same message and
        // are replaced together.
        patch.morphValues = m.morphValues;
        patch.keyboardAssignments = m.keyboardAssignments;
        patch.morphs.clear();

        // A range above 127 is a negative number in eight bits: 200 becomes -56 and 255 becomes
        // -1, while 127 stays 127.
        for (auto& a : m.assignments)
            patch.morphs.push_back ({ a.location, a.moduleIndex, a.parameterNumber, a.morphGroup,
                                      a.range > 127 ? a.range - 256 : a.range });
    }

    static void applyKnobs (const QORKnobMapDumpMessage& m, qorsim::Patch& patch)
    {
        // Resets every knob first, so one that the dump doesn't mention ends up unassigned. Knob
        // numbers outside 0 to numKnobs - 1 are dropped.
        patch.knobs = {};

        for (auto& k : m.knobs)
            if (juce::isPositiveAndBelow (k.knob, qorsim::Patch::numKnobs))
                patch.knobs[(size_t) k.knob] = { true, k.location, k.moduleIndex, k.parameterNumber };
    }

    static void applyNames (const QORNameDumpMessage& m, qorsim::Patch& patch)
    {
        auto* area = patch.area (m.getLocation());

        // Names and indices are parallel lists, read up to the end of the shorter: three names
        // with two indices set two names at most.
        for (size_t i = 0; area != nullptr && i < m.names.size() && i < m.indices.size(); ++i)
            if (auto* module = area->findModule (m.indices[i]))
                module->name = m.names[i];
    }

    void applyNotes (const QORNoteDumpMessage& m, int slot, qorsim::Patch& patch)
    {
        patch.notes.clear();

        for (int i = 0; i < m.noteCount; ++i)
            patch.notes.push_back ({ m.notes[(size_t) i].note, m.notes[(size_t) i].attackVelocity,
                                     m.notes[(size_t) i].releaseVelocity });

        // Counted after the notes are stored and under the same lock, so a test that sees the
        // count rise also sees the notes.
        ++state.completedReads[(size_t) slot];
    }

    void applyPage (const QORPatchListMessage& m)
    {
        // Pages add up: an entry replaces an earlier one with the same bank and position, and the
        // rest are kept. No name is ever removed here.
        for (auto& e : m.entries)
            state.memoryNames[{ e.bank, e.position }] = e.name;

        state.memoryUsed = m.memoryUsed;
    }

    // Mutable because get() is const and still has to lock it.
    mutable std::mutex mutex;
    State state;
};
} // namespace linktest

namespace linktest
{
/** The first field in which two patches differ, described; empty when equal. */
inline juce::String firstDifference (const qorsim::Patch& expected, const qorsim::Patch& actual)
{
    // In the texts that show two values, the expected one stands before the slash and the actual
    // one after it.
    if (expected.name != actual.name)
        return "name \"" + expected.name + "\" / \"" + actual.name + "\"";

    if (! (expected.header == actual.header))
        return "header";

    // Location 1 is the poly area and 0 the common one. Both patches must have both areas, as the
    // pointers are dereferenced unchecked.
    for (auto location : { 1, 0 })
    {
        const auto& e = *expected.area (location);
        const auto& a = *actual.area (location);
        const juce::String where = location == 1 ? "poly " : "common ";

        if (e.modules.size() != a.modules.size())
            return where + "module count " + juce::String ((int) e.modules.size()) + " / " + juce::String ((int) a.modules.size());

        // Modules are compared by place in the list, so the same modules in another order differ.
        // The text gives type and names only: when the two names are equal, the difference lies in
        // another field, such as the values.
        for (size_t i = 0; i < e.modules.size(); ++i)
            if (! (e.modules[i] == a.modules[i]))
                return where + "module " + juce::String (e.modules[i].index) + " (type " + juce::String (e.modules[i].type)
                       + ", name \"" + e.modules[i].name + "\" / \"" + a.modules[i].name + "\")";

        if (! (e.cables == a.cables))
            return where + "cables";
    }

    if (expected.morphValues != actual.morphValues || expected.keyboardAssignments != actual.keyboardAssignments
        || ! (expected.morphs == actual.morphs))
        return "morph map";

    if (! (expected.knobs == actual.knobs))
        return "knob map";

    if (! (expected.controllers == actual.controllers))
        return "controller map";

    if (! (expected.customs == actual.customs))
        return "custom values";

    if (! (expected.notes == actual.notes))
        return "current notes";

    return {};
}
} // namespace linktest
