#include "EditTestFixture.h"

#include "editor/QORPatchSettings.h"
#include "editor/QORSynthSettings.h"

#include <random>

/*  Random runs of edits, valid and invalid, against the simulated instrument
    while it loses, delays, repeats, corrupts and cuts its replies, sends stray
    frames and goes away and comes back. Once the link has settled the model
    must be what the instrument holds, the musician's last word on each slot
    must stand unless the musician was told otherwise, and every slot must take
    an edit again. Each run is fixed by its seed, which every failure names.
*/
using namespace edittest;

namespace
{
juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

/** The seeds run: 1 to 24, or those QOR_RANDOM_EDIT_SEEDS names ("first-last",
    or a count from 1), so that now and then a long run can look for faults
    that show once in hundreds of runs.
*/
std::vector<unsigned> seedsToRun()
{
    unsigned first = 1, last = 24;
    const auto asked = juce::SystemStats::getEnvironmentVariable ("QOR_RANDOM_EDIT_SEEDS", {}).trim();

    if (asked.containsChar ('-'))
    {
        first = (unsigned) juce::jmax (1, asked.upToFirstOccurrenceOf ("-", false, false).getIntValue());
        last = (unsigned) juce::jmax ((int) first, asked.fromFirstOccurrenceOf ("-", false, false).getIntValue());
    }
    else if (asked.getIntValue() > 0)
    {
        last = (unsigned) asked.getIntValue();
    }

    std::vector<unsigned> seeds;

    for (auto seed = first; seed <= last; ++seed)
        seeds.push_back (seed);

    return seeds;
}

/** Counts the losses of the link the editor tells its listeners of. */
struct LinkLosses final : QOREditor::Listener
{
    void connectionStateChanged (bool isConnected) override
    {
        if (! isConnected)
            ++count;
    }

    std::atomic<int> count { 0 };
};

/** What the musician last saw of a slot after an edit of theirs the editor took. */
struct MusicianView
{
    bool known = false;     // false after a load from memory, whose patch arrives later
    qorsim::Patch patch;    // the model right after the edit
    int problemsBefore = 0; // problems told before the edit
    juce::String lastEdit;
};

class RandomEditsWithFaults : public EditorWithInstrument,
                              public ::testing::WithParamInterface<unsigned>
{
protected:
    void SetUp() override
    {
        const auto& files = realPatchFiles();
        ASSERT_GE (files.size(), 4);

        putPatchFilesInMemory ([&files] (int i)
                               { return files[(i * 7 + 3) % files.size()]; });

        putPatchFilesInSlots ([&files] (int slot)
                              { return files[(slot * 5) % files.size()]; });
        connect();
        editor.addListener (&problems);
        editor.addListener (&losses);
        sim.clearTrace();
    }

    void TearDown() override
    {
        editor.removeListener (&losses);
        editor.removeListener (&problems);

        // The violations lead, each with its time and the frames around it:
        // a long report may be cut short where it is shown.
        if (const auto violations = unexpectedViolations(); ! violations.isEmpty())
            ADD_FAILURE() << "seed " << GetParam() << ": " << violations.joinIntoString ("\n") << "\nsteps:\n"
                          << steps.joinIntoString ("\n") << logAndWire();

        EditorWithInstrument::TearDown();
    }

    /** The editor's log and every frame since the link was ready. */
    juce::String logAndWire() const
    {
        juce::StringArray wire;

        for (auto& e : sim.getTrace())
            wire.add (qorsim::describeEvent (e));

        return "\nlog:\n" + getLog().joinIntoString ("\n") + "\nwire since the link was ready:\n" + wire.joinIntoString ("\n");
    }

    /** The answers to an upload's first packets lost in a row take the link
        down before the instrument answered any packet of it: the editor cannot
        tell that from an instrument gone before the first packet, so it gives
        the upload up and tells the musician, and the instrument may still be
        inside that transfer when the next upload begins. Each upload given up
        so excuses one such refusal; every other one fails the test.
    */
    juce::StringArray unexpectedViolations() const override
    {
        auto excused = 0;

        for (auto& line : getLog())
            if (line.contains ("answered no packet of the upload"))
                ++excused;

        juce::StringArray unexpected;

        for (auto& v : sim.getViolations())
            if (! (v.startsWith ("a 7-bit transfer began before the previous one ended") && --excused >= 0))
                unexpected.add (v);

        return unexpected;
    }

    //==============================================================================
    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); }
    bool chance (double p) { return std::bernoulli_distribution (p) (rng); }

    struct ParameterRef
    {
        int location = -1, module = 200, parameter = 0, minimum = 0, maximum = 127;
        int type = 0, numInputs = 0, numOutputs = 0;
        bool morphAssigned = false;
    };

    /** A random module and parameter of the slot's model (a made-up one when the slot has none). */
    ParameterRef pickParameter (int slot, bool includeMorph = true)
    {
        const juce::ScopedLock sl (editor.lock);
        auto& patch = *editor.synth->getSlot (slot)->patch;
        std::vector<QORModule*> modules;

        for (auto location : { 0, 1, 2 })
            if (location != 2 || includeMorph)
                if (auto* section = patch.getSection (location))
                    for (auto* m : section->modules)
                        modules.push_back (m);

        ParameterRef r;

        if (modules.empty())
            return r;

        auto* m = modules[(size_t) pick (0, (int) modules.size() - 1)];
        r.location = m->location;
        r.module = m->index;
        r.type = m->type;
        r.numInputs = m->numInputs;
        r.numOutputs = m->numOutputs;

        if (! m->parameters.isEmpty())
        {
            auto* p = m->parameters[pick (0, m->parameters.size() - 1)];
            r.parameter = p->number;
            r.minimum = p->minimum;
            r.maximum = juce::jmin (p->maximum, 127);
            r.morphAssigned = p->morphAssigned;
        }

        return r;
    }

    int patchIdOf (int slot)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.synth->getSlot (slot)->patchId;
    }

    //==============================================================================
    /** One edit operation, valid or not; returns whether the editor took it. */
    bool randomEdit (int slot, bool invalid, juce::String& what, bool& slotContentChanges)
    {
        slotContentChanges = true;
        const auto id = patchIdOf (slot);
        const auto loc = pick (0, 1);

        switch (pick (0, 28))
        {
            case 0:
            case 1:
            case 2:
            {
                auto p = pickParameter (slot);
                const auto value = invalid ? (chance (0.5) ? 128 : -1) : pick (p.minimum, p.maximum);
                what << "value " << value << " at " << p.location << "/" << p.module << "/" << p.parameter;
                return editor.setParameterValue (slot, id, p.location, p.module, p.parameter, value);
            }
            case 3:
            {
                auto p = pickParameter (slot, false);
                const auto range = invalid ? 200 : pick (-127, 127);
                what << "morph range " << range << " at " << p.location << "/" << p.module << "/" << p.parameter;
                return editor.setMorphRange (slot, id, p.location, p.module, p.parameter, range);
            }
            case 4:
            {
                auto p = pickParameter (slot, false);
                const auto morph = invalid ? 7 : pick (0, 3);
                what << "morph assignment " << morph << " at " << p.location << "/" << p.module << "/" << p.parameter;
                return editor.addMorphAssignment (slot, id, p.location, morph, p.module, p.parameter);
            }
            case 5:
            {
                auto p = pickParameter (slot, false);
                what << "morph assignment removed at " << p.location << "/" << p.module << "/" << p.parameter;
                return editor.removeMorphAssignment (slot, id, p.location, invalid ? 200 : p.module, p.parameter);
            }
            case 6:
            {
                auto p = pickParameter (slot);
                const auto knob = invalid ? 40 : pick (0, 22);
                what << "knob " << knob << " at " << p.location << "/" << p.module << "/" << p.parameter;
                return editor.assignKnob (slot, id, p.location, p.module, p.parameter, knob);
            }
            case 7:
            {
                const auto knob = invalid ? -3 : pick (0, 22);
                what << "knob " << knob << " released";
                return editor.removeKnobAssignment (slot, id, knob);
            }
            case 8:
            {
                auto p = pickParameter (slot);
                const auto controller = invalid ? 64 : pick (0, 120);
                what << "controller " << controller << " at " << p.location << "/" << p.module << "/" << p.parameter;
                return editor.assignMidiController (slot, id, p.location, p.module, p.parameter, controller);
            }
            case 9:
            {
                const auto controller = invalid ? 130 : pick (0, 120);
                what << "controller " << controller << " released";
                return editor.removeMidiController (slot, id, controller);
            }
            case 10:
            {
                const auto morph = invalid ? 4 : pick (0, 3);
                const auto kind = pick (0, 2);
                what << "keyboard " << kind << " on morph " << morph;
                return editor.setKeyboardAssignment (slot, id, morph, kind);
            }
            case 11:
            {
                const auto type = invalid ? 0 : pick (3, 120);
                what << "module of type " << type << " added at " << loc;
                return editor.addModule (slot, id, loc, type, pick (0, 20), pick (0, 40)) >= 0;
            }
            case 12:
            {
                auto p = pickParameter (slot, false);
                what << "module " << p.location << "/" << p.module << " moved";
                return editor.moveModule (slot, id, p.location, p.module, invalid ? 300 : pick (0, 20), pick (0, 40));
            }
            case 13:
            {
                auto p = pickParameter (slot, false);
                what << "module " << p.location << "/" << p.module << " deleted";
                return editor.deleteModule (slot, id, invalid ? 2 : p.location, p.module);
            }
            case 14:
            {
                auto p = pickParameter (slot, false);
                what << "module " << p.location << "/" << p.module << " renamed";
                return editor.renameModule (slot, id, p.location, invalid ? 201 : p.module, "R" + juce::String (pick (0, 999)));
            }
            case 15:
            case 16:
            {
                auto a = pickParameter (slot, false);
                auto b = pickParameter (slot, false);
                const auto outA = a.numOutputs > 0 && chance (0.7);
                const auto connectorA = outA ? pick (0, a.numOutputs - 1) : pick (0, juce::jmax (0, a.numInputs - 1));
                const auto connectorB = invalid ? 40 : pick (0, juce::jmax (0, b.numInputs - 1));
                what << "cable " << a.location << "/" << a.module << ":" << connectorA << " to " << b.module << ":" << connectorB;
                return editor.connectCable (slot, id, a.location, a.module, connectorA, outA ? 1 : 0, b.module, connectorB, 0);
            }
            case 17:
            {
                auto p = pickParameter (slot, false);
                const auto out = p.numOutputs > 0 && chance (0.5);
                const auto connector = invalid ? 50 : pick (0, juce::jmax (0, (out ? p.numOutputs : p.numInputs) - 1));
                what << "connector " << p.location << "/" << p.module << ":" << connector << " disconnected";
                return editor.disconnectConnector (slot, id, p.location, p.module, connector, out ? 1 : 0);
            }
            case 18:
            {
                auto p = pickParameter (slot, false);
                const auto out = p.numOutputs > 0 && chance (0.5);
                const auto connector = pick (0, juce::jmax (0, (out ? p.numOutputs : p.numInputs) - 1));
                const auto colour = invalid ? 9 : pick (0, 6);
                what << "net at " << p.location << "/" << p.module << ":" << connector << " coloured " << colour;
                return editor.setCableColour (slot, id, p.location, p.module, connector, out ? 1 : 0, colour);
            }
            case 19:
            {
                const auto name = "Run " + juce::String (pick (0, 9999));
                what << "patch named " << name;
                return editor.setPatchName (invalid ? 6 : slot, name);
            }
            case 20:
            {
                const auto setting = (QORPatchSetting) pick (0, QORPatchSettings::count - 1);
                const auto limits = QORPatchSettings::getLimits (setting);
                const auto value = pick (limits.getStart(), limits.getEnd() + 3);
                what << "setting " << (int) setting << " = " << value;
                // Values are limited to the setting's range; a patch the slot does not hold is refused.
                return editor.setPatchSetting (slot, invalid ? QORPatch::Ptr (new QORPatch()) : editor.getSlotPatch (slot), setting, value, true);
            }
            case 21:
            {
                // Nor does an upload start while the instrument is away: it
                // would not hear the first packet, and whether it did cannot
                // be told from a lost acknowledgement (see uploadSettles).
                if (away)
                {
                    slotContentChanges = false;
                    what << "no file loaded while the instrument is away";
                    return false;
                }

                const auto& files = realPatchFiles();
                const auto file = invalid ? juce::File ("/nonexistent/patch.pch") : files[pick (0, files.size() - 1)];
                what << "file " << file.getFileName() << " loaded";
                return editor.loadPatchFile (slot, file.getFullPathName()).wasOk();
            }
            case 22:
            {
                slotContentChanges = false;
                const auto bank = invalid ? 12 : pick (1, 8);
                const auto position = pick (0, 98);
                what << "stored at " << bank << "/" << position;
                return editor.storePatchInMemory (slot, bank, position);
            }
            case 23:
            {
                const auto position = invalid ? 120 : pick (0, 3);
                what << "loaded from memory 0/" << position;
                return editor.loadPatchFromMemory (slot, 0, position);
            }
            case 25:
            {
                const auto target = invalid ? 9 : slot;
                const auto header = chance (0.5);
                what << (header ? "settings" : "name") << " sent again";
                return header ? editor.sendPatchSettings (target) : editor.sendPatchName (target);
            }
            case 26:
            {
                slotContentChanges = false;
                const auto bank = invalid ? 20 : pick (1, 8);
                const auto position = pick (0, 98);
                what << "deleted in memory at " << bank << "/" << position;
                return editor.deletePatchFromMemory (bank, position);
            }
            case 27:
            {
                slotContentChanges = false;
                const auto synth = editor.getSynth();
                QORSynthSettings settings;
                {
                    const juce::ScopedLock sl (editor.lock);
                    settings = QORSynthSettings::from (*synth);
                }
                settings.midiClockBpm = invalid ? 500 : pick (20, 240);
                settings.masterTune = pick (-100, 100);
                what << "global settings, " << settings.midiClockBpm << " bpm";
                return editor.setSynthSettings (synth.get(), settings, true);
            }
            case 28:
            {
                slotContentChanges = false;
                what << "current notes asked for";
                return editor.requestCurrentNotes (slot, invalid ? QORPatch::Ptr (new QORPatch()) : editor.getSlotPatch (slot));
            }
            default:
            {
                auto p = pickParameter (slot, false);
                QORCustomValues values;
                values.location = p.location;
                values.moduleIndex = p.module;
                values.count = 1;
                values.values[0] = invalid ? 300 : pick (0, 127);
                what << "custom value " << values.values[0] << " of " << p.location << "/" << p.module;
                return editor.setCustomValues (slot, id, values);
            }
        }
    }

    /** A fault in the instrument's replies or on its way to the system. */
    void randomFault (juce::String& what)
    {
        using Kind = qorsim::Fault::Kind;
        const auto kind = pick (0, 6);

        if (kind <= 4)
        {
            qorsim::Fault fault;
            fault.kind = (Kind) kind;
            fault.skip = pick (0, 3);
            fault.count = pick (1, 2);
            fault.delayMs = pick (20, 400);
            sim.addFault (fault);
            what << "fault " << kind << " (skip " << fault.skip << ", " << fault.count << " times)";
            return;
        }

        // A stray frame: a copy of a recent short reply (an acknowledgement),
        // or bytes of no meaning. A copy of a whole dump that comes just as the
        // same dump of the same slot is asked for is taken for it: nothing in
        // the frames tells the two apart.
        qorsim::frames::Frame frame;
        const auto trace = sim.getTrace();

        if (kind == 5 && trace.size() > copiedUpTo)
        {
            // Only replies since the last stray frame, which is not copied again.
            for (auto it = trace.rbegin(); it != trace.rend() - (std::ptrdiff_t) copiedUpTo && frame.empty(); ++it)
                if (! it->fromSystem && it->bytes.size() <= 12 && chance (0.3))
                    frame = it->bytes;

            what << "stray copy of a reply";
        }

        if (frame.empty())
        {
            frame.push_back (0xF0);
            frame.push_back (0x33);

            for (int i = pick (2, 30); --i >= 0;)
                frame.push_back (pick (0, 127));

            frame.push_back (0xF7);
            what << "stray frame of " << (int) frame.size() << " bytes";
        }

        sim.sendStrayFrame (frame);
        copiedUpTo = sim.getTrace().size();
    }

    //==============================================================================
    /** The instrument answers again, its faults are spent and the link is ready and quiet. */
    ::testing::AssertionResult settle()
    {
        sim.setResponding (true);

        // A fault waits for a reply to hit; the keep-alive gives it one.
        if (! waitUntil ([this]
                         { return sim.getNumPendingFaults() == 0; },
                         20000))
            return ::testing::AssertionFailure() << "faults still pending";

        const auto linkUp = [this]
        { return editor.ready.load() && editor.connected.load(); };
        const auto settlingFrom = steps.size();

        // Delayed replies wait in the device (the queue waits for them too); a
        // reply that comes after its request was given up starts nothing, but
        // a read back after a lost acknowledgement queues more. An empty queue
        // is no settled link when the link was lost meanwhile (the loss drops
        // the queue): the link must come back and catch up again.
        for (int round = 0, quietRounds = 0; quietRounds < 3; ++round)
        {
            if (round >= 12)
                return ::testing::AssertionFailure() << "the link was lost again and again (" << losses.count.load() << " losses told)";

            const auto lossesBefore = losses.count.load();

            // The link comes back by itself; a link still down is set up again.
            if (! waitUntil (linkUp, 15000))
            {
                editor.resetConnection();

                if (! waitUntil (linkUp, 30000))
                    return ::testing::AssertionFailure() << "the link did not come back";
            }

            if (! waitForQueue (30000))
                return ::testing::AssertionFailure() << "the queue did not empty";

            // A held patch with edits the instrument never confirmed waits for
            // the musician, who keeps it (sent again) or takes the instrument's.
            for (int s = 0; s < 4; ++s)
                if (editor.isSlotAwaitingChoice (s))
                {
                    const auto send = chance (0.5);
                    steps.add ("slot " + slotLetter (s) + (send ? ": the held patch sent" : ": the instrument's patch taken"));
                    instrumentPatchTaken[(size_t) s] = instrumentPatchTaken[(size_t) s] || ! send;

                    if (const auto chosen = send ? editor.sendHeldPatch (s) : editor.takeInstrumentPatch (s); chosen.failed())
                        return ::testing::AssertionFailure() << "slot " << s << ": " << chosen.getErrorMessage();
                }

            if (! waitForQueue (30000))
                return ::testing::AssertionFailure() << "the queue did not empty";

            // A slot whose held patch awaits the musician's choice refuses
            // edits until they answer: by design, not a slot left locked. The
            // question may come only now (the link lost once more after the
            // answers above, or its loss told only after the queue had caught
            // up), and it is answered in the next round.
            const auto asked = [this]
            {
                for (int s = 0; s < 4; ++s)
                    if (editor.isSlotAwaitingChoice (s))
                        return true;
                return false;
            };

            if (! waitUntil ([this, &asked]
                             {
                                 if (asked())
                                     return true;

                                 for (int s = 0; s < 4; ++s)
                                     if (editor.isSlotBeingRead (s))
                                         return false;
                                 return true; },
                             30000))
                return ::testing::AssertionFailure() << "a slot stays being read:" << slotStates() << "\nsettling:\n"
                                                     << steps.joinIntoString ("\n", settlingFrom);

            if (asked())
            {
                quietRounds = 0;
                continue;
            }

            quietRounds = linkUp() && losses.count.load() == lossesBefore ? quietRounds + 1 : 0;
        }

        return ::testing::AssertionSuccess();
    }

    /** Why each slot refuses edits, if it does. */
    juce::String slotStates()
    {
        juce::String states;

        for (int s = 0; s < 4; ++s)
            if (editor.isSlotBeingRead (s))
                states << " slot " << slotLetter (s) << " (" << (editor.isSlotAwaitingChoice (s) ? "asked, " : "")
                       << (editor.isSlotChoiceKept (s) ? "choice kept, " : "")
                       << (editor.isSlotHoldingUnconfirmedEdits (s) ? "unsettled, " : "")
                       << (editor.protocol->getSender().isReadingSlot (s) ? "read under way" : "no read under way") << ")";

        return states;
    }

    /** Waits until no upload is on its way. An upload cut off by the instrument
        going away leaves it inside the transfer, with no way to know which
        packets it took: that case is left out here.
    */
    bool uploadSettles()
    {
        return waitUntil ([this]
                          { return ! editor.protocol->getSender().describeUndeliveredEdits().contains ("patch frame"); },
                          10000);
    }

    bool toldAboutSlotSince (int slot, int since)
    {
        const auto all = problems.get();

        for (int i = since; i < all.size(); ++i)
            if (all[i].contains ("slot " + slotLetter (slot)) || all[i].contains ("could not be sent"))
                return true;

        return false;
    }

    std::mt19937 rng;
    ProblemListener problems;
    LinkLosses losses;
    bool away = false;     // the instrument does not answer (nor hear)
    size_t copiedUpTo = 0; // the trace's frames up to the last stray one
    // The musician, asked, took the instrument's patch over the held one with
    // edits the instrument never confirmed: they gave those up knowingly.
    std::array<bool, 4> instrumentPatchTaken {};
    juce::StringArray steps;
};

TEST_P (RandomEditsWithFaults, ModelEqualsInstrumentAndEveryEditArrivesOrIsTold)
{
    const auto seed = GetParam();
    rng.seed (seed);
    SCOPED_TRACE ("seed " + std::to_string (seed));

    std::array<MusicianView, 4> views;
    int backInSteps = 0;

    for (int step = 0; step < 60; ++step)
    {
        juce::String what;

        if (backInSteps > 0 && --backInSteps == 0)
        {
            sim.setResponding (true);
            away = false;
            steps.add ("instrument back");
        }

        if (chance (0.18))
        {
            randomFault (what);
        }
        else if (chance (0.07))
        {
            // The instrument goes away for a moment, or until the editor knows
            // and then comes back.
            if (! away && chance (0.4) && uploadSettles())
            {
                sim.setResponding (false);
                backInSteps = pick (1, 6);
                away = true;
                what << "instrument away for " << backInSteps << " steps";
            }
            else if (! away && uploadSettles())
            {
                sim.setResponding (false);
                what << "instrument away";
                away = true;
            }
            else if (backInSteps == 0 && waitUntil ([this]
                                                    { return ! editor.connected.load(); },
                                                    8000))
            {
                sim.setResponding (true);
                what << "instrument back";
                away = false;
            }
        }
        else if (chance (0.05))
        {
            const auto slot = pick (0, 3);
            editor.selectSlot (slot);
            editor.setSlotActive (pick (0, 3), chance (0.8));
            what << "slot " << slot << " selected";
        }
        else
        {
            const auto slot = pick (0, 3);
            const auto invalid = chance (0.2);
            const auto problemsBefore = problems.get().size();
            bool changes = true;
            const auto taken = randomEdit (slot, invalid, what, changes);
            what = "slot " + slotLetter (slot) + (invalid ? " invalid " : " ") + what + (taken ? " taken" : " refused");

            if (invalid)
            {
                EXPECT_FALSE (taken) << what << " (step " << step << ", seed " << seed << ")";
            }

            if (taken && changes)
            {
                auto& view = views[(size_t) slot];
                view.known = what.contains ("loaded from memory") ? false : true;
                view.patch = modelPatch (slot);
                view.problemsBefore = problemsBefore;
                view.lastEdit = what;
            }
        }

        steps.add (juce::String (step) + ": " + what);
        // Edits come as a musician makes them: some at once, some after the link has moved on.
        juce::Thread::sleep (pick (0, 40));
    }

    const auto trail = "seed " + juce::String (seed) + "\n" + steps.joinIntoString ("\n") + "\nproblems:\n"
                       + problems.get().joinIntoString ("\n");

    if (const auto settled = settle(); ! settled)
        FAIL() << settled.message() << "\n"
               << trail << logAndWire();

    for (int slot = 0; slot < 4; ++slot)
    {
        SCOPED_TRACE ("slot " + std::to_string (slot));
        const auto instrument = sim.getSlotPatch (slot);

        if (editor.isSlotIncomplete (slot) || editor.isSlotHeld (slot))
        {
            // The musician was told, and the model is marked as not the patch
            // (or keeps the musician's own, which may differ).
            EXPECT_TRUE (toldAboutSlotSince (slot, 0)) << trail;
        }
        else
        {
            EXPECT_EQ (difference (instrument, modelPatch (slot)).toStdString(), "") << trail << "\nlog:\n"
                                                                                     << getLog().joinIntoString ("\n");
            EXPECT_EQ (patchIdOf (slot), sim.getPatchId (slot)) << trail;
        }

        // The last word stands, or the musician heard of it since (or chose
        // the instrument's patch over it).
        const auto& view = views[(size_t) slot];

        if (view.known && ! instrumentPatchTaken[(size_t) slot] && difference (instrument, view.patch).isNotEmpty())
        {
            EXPECT_TRUE (toldAboutSlotSince (slot, view.problemsBefore))
                << "the last edit (" << view.lastEdit << ") did not stand and nobody was told: "
                << difference (instrument, view.patch) << "\n"
                << trail << "\nlog:\n"
                << getLog().joinIntoString ("\n");
        }
    }

    // The global settings are the instrument's, unless the musician heard
    // that they, or a change of them, did not come through.
    if (! problems.all().contains ("global settings"))
    {
        const auto held = sim.getSettings();
        QORSynthSettings model;
        {
            const juce::ScopedLock sl (editor.lock);
            model = QORSynthSettings::from (*editor.synth);
        }

        EXPECT_EQ (model.midiClockBpm, held.midiClockBpm) << trail;
        EXPECT_EQ (model.name, held.name) << trail;
    }

    // No slot is left uneditable.
    for (int slot = 0; slot < 4; ++slot)
    {
        const auto name = "Final " + slotLetter (slot) + juce::String (seed % 100);
        EXPECT_TRUE (editor.setPatchName (slot, name)) << "slot " << slot << "\n"
                                                       << trail;
        ASSERT_TRUE (waitForQueue()) << trail;
        EXPECT_EQ (sim.getSlotPatch (slot).name, name) << "slot " << slot << "\n"
                                                       << trail;
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, RandomEditsWithFaults, ::testing::ValuesIn (seedsToRun()),
                          [] (const ::testing::TestParamInfo<unsigned>& seed)
                          { return "seed" + std::to_string (seed.param); });
} // namespace
