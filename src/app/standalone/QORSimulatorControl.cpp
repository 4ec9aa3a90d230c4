/*
 * Lets a script drive and question the simulated instrument through files in a folder. A file
 * named command wakes takeCommands, which hands its lines to run one by one and writes the
 * collected answers to a file named reply. Handlers compare the instrument's slots with the
 * editor's model, a patch file, each other or a kept copy, play on the front panel, or make the
 * instrument and the link misbehave. Those that need the editor core ask for it at each use, since
 * it can be replaced or absent. Hooks left by panel-at and hold-write run later and carry shared
 * state of their own.
 */
#include "QORSimulatorControl.h"

#include "simulator/SimCompare.h"
#include "simulator/SimModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
juce::String slotLetter (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

/** Posts itself again each time it runs, so that the message queue is never
    empty, as long as the condition holds.
*/
void floodMessages (std::function<bool()> goesOn)
{
    // Posted rather than called again directly, so that other messages get their turn in between
    // and the stack does not grow. goesOn moves from one message into the next, which is why the
    // lambda is mutable; once it gives false nothing more is posted.
    if (goesOn())
        juce::MessageManager::callAsync ([goesOn = std::move (goesOn)]() mutable
                                         { floodMessages (std::move (goesOn)); });
}

// Gives 0 to 3 for a single letter A to D in either case, else -1: "b" gives 1, "E" gives 4 and is
// refused, "any" is too long, an empty word has no letter. panelAt relies on -1 to mean whichever
// slot.
int slotOf (const juce::String& word)
{
    const auto slot = (int) word.toUpperCase()[0] - 'A';
    return word.length() == 1 && juce::isPositiveAndBelow (slot, 4) ? slot : -1;
}
} // namespace

QORSimulatorControl::QORSimulatorControl (const juce::File& f,
                                          qorsim::SimulatedInstrument& i,
                                          std::function<QOREditor*()> core)
    : folder (f), instrument (i), editorCore (std::move (core))
{
    folder.createDirectory();
    watchSlotReads();

    // Woken only when a file arrives: the idle program does not look for
    // commands that are not there.
    folderWatch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    // A file renamed into the folder is seen, and so is one written in place, the latter once its
    // writer closes it.
    if (folderWatch >= 0 && ::inotify_add_watch (folderWatch, folder.getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
    {
        ::close (folderWatch);
        folderWatch = -1;
    }

    if (folderWatch < 0)
    {
        // Without a watch the folder is looked at five times a second; the first tick also finds a
        // command that was there already.
        startTimer (200);
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (folderWatch, [this] (int fd)
                                              {
                                                  // The events are read only to empty the descriptor,
                                                  // which would otherwise stay readable and call back
                                                  // without end; the read does not block, so it fails
                                                  // once nothing is left. What they name does not
                                                  // matter: takeCommands looks for the command file
                                                  // itself, and finds none when the event came from
                                                  // its own reply.
                                                  alignas (inotify_event) char events[4096];

                                                  while (::read (fd, events, sizeof (events)) > 0)
                                                  {
                                                  }

                                                  takeCommands(); });

    // A command written before the watch began.
    takeCommands();
}

// One arming of panel-at, shared by the control and the hook inside the instrument. kind, slot and
// actions are filled in before the hook is set and not changed after; only the two atomics change
// while it waits.
struct QORSimulatorControl::ArmedPanel
{
    // Cleared by whichever comes first: the request that plays the actions, or a later arming that
    // replaces this one.
    std::atomic<bool> armed { true };
    // Negative matches any kind of request and any slot.
    int kind = -1, slot = -1;
    std::atomic<int> skip { 0 };
    juce::Array<juce::StringArray> actions;
};

QORSimulatorControl::~QORSimulatorControl()
{
    stopTimer();

    // The hook refers to the instrument and would otherwise stay behind in it after the control is
    // gone.
    if (armedPanel != nullptr)
        instrument.setBeforeAnswer (nullptr);

    if (folderWatch >= 0)
    {
        // Out of the event loop before it is closed, so that the loop does not poll a descriptor
        // number that is no longer open or has been given to something else.
        juce::LinuxEventLoop::unregisterFdCallback (folderWatch);
        ::close (folderWatch);
    }

    // What the program sent while it quit is seen only here: the script that
    // kept the slots learns on the program's output whether they changed.
    if (keptAny)
        for (int slot = 0; slot < 4; ++slot)
            std::cout << "Simulated instrument at the end: " << sinceKept ({ "since-kept", slotLetter (slot) }) << std::endl;
}

// Runs only where the folder could not be watched.
void QORSimulatorControl::timerCallback()
{
    takeCommands();
}

// Takes one command file whole and puts the answers to its lines, in order, into one reply. It is
// also woken by events that bring no command, so a missing file is an ordinary way out.
void QORSimulatorControl::takeCommands()
{
    const auto commandFile = folder.getChildFile ("command");

    if (! commandFile.existsAsFile())
        return;

    // The editor core a reset put in place of the first is watched too.
    watchSlotReads();

    const auto lines = juce::StringArray::fromLines (commandFile.loadFileAsString());
    // Deleted before the lines run, so that the next wake does not run them again and the script
    // can put down a new file.
    commandFile.deleteFile();

    juce::String answer;

    for (auto& line : lines)
        if (line.trim().isNotEmpty())
            answer << run (line.trim()) << "\n";

    answer << "done\n";

    // Written under another name and then moved, so that a script waiting for reply does not read
    // half an answer.
    const auto temporary = folder.getChildFile ("reply.part");
    temporary.replaceWithText (answer, false, false, "\n");
    temporary.moveFileTo (folder.getChildFile ("reply"));
}

juce::String QORSimulatorControl::run (const juce::String& line)
{
    // Quoted text with spaces stays one word but keeps its quotes, so handlers that take a name or
    // path call unquoted. A word past the end reads as empty, which is why handlers can test
    // words[1] or words[2] without looking at the size first.
    const auto words = juce::StringArray::fromTokens (line, " ", "\"");
    const auto& command = words[0];

    if (command == "check")
        return check();

    if (command == "compare-file")
        return compareFile (words);

    if (command == "memory")
        return memory (words);

    if (command == "compare-slots")
        return compareSlots (words);

    if (command == "settings")
        return settings();

    if (command == "violations")
        return violations();

    if (command == "keep")
    {
        for (int slot = 0; slot < 4; ++slot)
            kept[(size_t) slot] = instrument.getSlotPatch (slot);

        keptAny = true;
        return "the four slots kept";
    }

    if (command == "since-kept")
        return sinceKept (words);

    if (command == "add-module")
        return addModule (words);

    if (command == "held")
        return held (words);

    if (command == "hold-write")
        return holdWrite (words);

    if (command == "link")
        return link();

    if (command == "flood-messages")
    {
        // Until the quit's last step: the link's thread, whose frames a
        // loaded machine's queue is full of, has stopped.
        floodMessages ([editorCore = editorCore]
                       {
                           // The lambda holds a copy of the getter and not this control, so the
                           // flood does not depend on how long the control lives. It ends when the
                           // core or its protocol is gone, or the sender has stopped.
                           auto* core = editorCore();
                           return core != nullptr && core->protocol != nullptr && ! core->protocol->getSender().isStopped(); });
        return "the message queue is kept full";
    }

    if (command == "reconnect")
    {
        auto* core = editorCore();

        if (core == nullptr)
            return "no editor";

        core->resetConnection();
        return "link set up anew";
    }

    if (command == "values")
        return values();

    if (command == "panel")
        return playOnPanel (instrument, juce::StringArray (words.begin() + 1, words.size() - 1));

    if (command == "panel-at")
        return panelAt (words);

    if (command == "windows")
        return windows();

    if (command == "model-files")
        return modelFiles (words);

    if (command == "find")
        return find (words);

    if (command == "slot-reads")
        return slotReads (words);

    // With no editor, no such slot or no patch this goes on to the unknown-command answer below.
    if (command == "slot-name")
        if (auto* core = editorCore(); core != nullptr && slotOf (words[1]) >= 0)
            if (const auto patch = core->getSlotPatch (slotOf (words[1])))
            {
                const juce::ScopedLock sl (core->lock);
                return patch->name;
            }

    // An empty answer means that no fault command matched. That includes a known one with a wrong
    // word: respond maybe is answered as unknown.
    const auto fault = runFaultCommand (instrument, words);
    return fault.isNotEmpty() ? fault : "unknown command: " + line;
}

// Joins one line per slot, A to D, for check and values. The editor core's lock is not held here,
// so describe takes it for what it reads from the patch; its text follows the slot letter directly
// and so begins with a space.
juce::String QORSimulatorControl::eachSlotPatch (const std::function<juce::String (QOREditor&, int, const QORPatch&)>& describe) const
{
    auto* core = editorCore();

    if (core == nullptr)
        return "no editor";

    juce::StringArray lines;

    for (int slot = 0; slot < 4; ++slot)
    {
        const auto patch = core->getSlotPatch (slot);
        lines.add ("slot " + slotLetter (slot) + (patch == nullptr ? juce::String (" has no patch in the model") : describe (*core, slot, *patch)));
    }

    return lines.joinIntoString ("\n");
}

juce::String QORSimulatorControl::check() const
{
    return eachSlotPatch ([this] (QOREditor& core, int slot, const QORPatch& patch)
                          {
                              // A slot read again still shows the patch the editor held, which may
                              // equal the instrument's by chance: only a link that is ready, with the
                              // slot's read arrived whole, says that the editor knows what the
                              // instrument holds.
                              if (! core.ready.load() || core.isSlotBeingRead (slot) || core.isSlotHeld (slot))
                                  return juce::String (" is being read from the instrument");

                              qorsim::Patch model;
                              {
                                  // Held just for the conversion: the comparison below works on
                                  // the copy and asks the instrument without keeping the editor
                                  // waiting.
                                  const juce::ScopedLock sl (core.lock);
                                  model = qorsim::patchFromModel (patch);
                              }

                              const auto difference = qorsim::difference (instrument.getSlotPatch (slot), model);
                              return difference.isEmpty() ? juce::String (" equals the model") : " differs from the model: " + difference; });
}

juce::String QORSimulatorControl::addModule (const juce::StringArray& words) const
{
    const auto slot = slotOf (words[1]);
    auto* core = editorCore();

    if (slot < 0 || core == nullptr)
        return "usage: add-module A";

    // As a module dragged from the palette into the poly area's top left.
    const auto patch = core->getSlotPatch (slot);
    const auto index = patch != nullptr ? core->addModule (slot, 0, QORSectionLocation::poly, 7, 0, 30) : -1;
    return "slot " + slotLetter (slot) + (index >= 0 ? ": module " + juce::String (index) + " added" : juce::String (": refused"));
}

juce::String QORSimulatorControl::held (const juce::StringArray& words) const
{
    const auto slot = slotOf (words[1]);
    auto* core = editorCore();

    if (slot < 0 || core == nullptr)
        return "usage: held A";

    // Asked first, so a slot that awaits a choice and also holds edits is reported as awaiting it.
    if (core->isSlotAwaitingChoice (slot))
        return "slot " + slotLetter (slot) + " awaits the musician's choice";

    if (core->isSlotHoldingUnconfirmedEdits (slot))
        return "slot " + slotLetter (slot) + " holds edits the instrument never confirmed";

    return "slot " + slotLetter (slot) + " holds no unconfirmed edits";
}

juce::String QORSimulatorControl::compareFile (const juce::StringArray& words) const
{
    const auto slot = slotOf (words[1]);

    if (slot < 0 || words[2].isEmpty())
        return "usage: compare-file A PATH";

    const auto path = words[2].unquoted();
    qorsim::Patch fromFile;
    juce::String error;

    if (! qorsim::loadPatchFile (juce::File (path), fromFile, error))
        return "cannot read " + path + ": " + error;

    const auto difference = qorsim::difference (instrument.getSlotPatch (slot), fromFile);
    return "slot " + slotLetter (slot) + (difference.isEmpty() ? " equals " : " differs from ") + path
           + (difference.isEmpty() ? juce::String() : ": " + difference);
}

// Also called by the destructor with words of its own making, which is why it passes the slot as a
// letter.
juce::String QORSimulatorControl::sinceKept (const juce::StringArray& words) const
{
    const auto slot = slotOf (words[1]);

    if (slot < 0)
        return "usage: since-kept A";

    const auto difference = qorsim::difference (instrument.getSlotPatch (slot), kept[(size_t) slot]);
    return "slot " + slotLetter (slot) + (difference.isEmpty() ? " unchanged" : " changed: " + difference);
}

juce::String QORSimulatorControl::compareSlots (const juce::StringArray& words) const
{
    const auto first = slotOf (words[1]), second = slotOf (words[2]);

    if (first < 0 || second < 0)
        return "usage: compare-slots A B";

    const auto difference = qorsim::difference (instrument.getSlotPatch (first), instrument.getSlotPatch (second));
    return "slot " + slotLetter (first) + (difference.isEmpty() ? " equals slot " : " differs from slot ") + slotLetter (second)
           + (difference.isEmpty() ? juce::String() : ": " + difference);
}

juce::String QORSimulatorControl::memory (const juce::StringArray& words) const
{
    // Counted from 1 in the command and from 0 in the instrument: memory 1 3 reads bank 0,
    // position 2. A missing number counts as 0, becomes -1 and gets the usage line.
    const auto bank = words[1].getIntValue() - 1;
    const auto position = words[2].getIntValue() - 1;

    if (! juce::isPositiveAndBelow (bank, qorsim::numBanks) || ! juce::isPositiveAndBelow (position, qorsim::numPositions))
        return "usage: memory BANK POSITION (1-based)";

    const auto entry = instrument.getMemoryEntry (bank, position);
    return entry.used ? entry.patch.name : juce::String ("empty");
}

juce::String QORSimulatorControl::settings() const
{
    // One copy serves all the lines, so they belong to the same moment. Switches and modes are
    // printed as numbers, not words.
    const auto s = instrument.getSettings();
    juce::StringArray lines;
    lines.add ("name=" + s.name);
    lines.add ("midiClockSource=" + juce::String ((int) s.midiClockSource));
    lines.add ("midiClockBpm=" + juce::String (s.midiClockBpm));
    lines.add ("minVelocityScale=" + juce::String (s.minVelocityScale));
    lines.add ("maxVelocityScale=" + juce::String (s.maxVelocityScale));
    lines.add ("ledsActive=" + juce::String ((int) s.ledsActive));
    lines.add ("localOn=" + juce::String ((int) s.localOn));
    lines.add ("keyboardMode=" + juce::String ((int) s.keyboardMode));
    lines.add ("pedalPolarity=" + juce::String ((int) s.pedalPolarity));
    lines.add ("globalSync=" + juce::String (s.globalSync));
    lines.add ("masterTune=" + juce::String (s.masterTune));
    lines.add ("programChangeReceive=" + juce::String ((int) s.programChangeReceive));
    lines.add ("programChangeSend=" + juce::String ((int) s.programChangeSend));
    lines.add ("knobMode=" + juce::String ((int) s.knobMode));

    for (int slot = 0; slot < 4; ++slot)
        lines.add ("slot" + slotLetter (slot) + "=channel " + juce::String (s.midiChannels[(size_t) slot])
                   + (s.slotActive[(size_t) slot] ? " active" : " inactive") + " voices " + juce::String (s.voiceCounts[(size_t) slot]));

    lines.add ("selectedSlot=" + slotLetter (s.selectedSlot));
    return lines.joinIntoString ("\n");
}

juce::String QORSimulatorControl::violations() const
{
    const auto list = instrument.getViolations();
    return juce::String (list.size()) + " frames at fault" + (list.isEmpty() ? juce::String() : "\n" + list.joinIntoString ("\n"));
}

juce::String QORSimulatorControl::link() const
{
    auto* core = editorCore();

    if (core == nullptr)
        return "no editor";

    // Asked before ready, so a link that is down is reported as such whatever ready still says.
    if (! core->connected.load())
        return "link down";

    return core->ready.load() ? "link up, ready" : "link up, reading";
}

juce::String QORSimulatorControl::values() const
{
    return eachSlotPatch ([] (QOREditor& core, int, const QORPatch& patch)
                          {
                              // One lock over all five numbers, so that an edit made under it
                              // cannot fall between them.
                              const juce::ScopedLock sl (core.lock);
                              const auto& morphs = patch.morphMap.morphValue;
                              return " morph " + juce::String (morphs[0]) + " " + juce::String (morphs[1]) + " " + juce::String (morphs[2]) + " "
                                     + juce::String (morphs[3]) + " portamento " + juce::String (patch.portamentoTime); });
}

// Arms front-panel actions that the instrument's before-answer hook plays later, once. A request
// is matched by KIND and SLOT, where a negative KIND, or a SLOT that is no letter from A to D,
// matches any. With SKIP 2 the first two matching requests pass and the third plays all the
// actions.
juce::String QORSimulatorControl::panelAt (const juce::StringArray& words)
{
    if (words.size() < 6)
        return "usage: panel-at KIND SLOT|any SKIP ACTION [+ ACTION...]";

    auto armed = std::make_shared<ArmedPanel>();
    armed->kind = words[1].getIntValue();
    armed->slot = slotOf (words[2]);
    armed->skip = juce::jmax (0, words[3].getIntValue());

    // Several actions, one after the other, as quickly as a hand plays them.
    armed->actions.add ({});

    // Splits at each +: knob A + load B 3 becomes the actions knob A and load B 3. A + at the end
    // leaves an empty action, which the check below refuses.
    for (int i = 4; i < words.size(); ++i)
        if (words[i] == "+")
            armed->actions.add ({});
        else
            armed->actions.getReference (armed->actions.size() - 1).add (words[i]);

    // Refused here rather than on the instrument's thread, where nobody reads why.
    for (const auto& action : armed->actions)
        if (const auto& what = action[0]; what != "knob" && what != "rename" && what != "load")
            return "usage: panel-at KIND SLOT|any SKIP knob|rename|load ... [+ ...]";

    // A later arming replaces one not yet played.
    if (armedPanel != nullptr)
        armedPanel->armed = false;

    armedPanel = armed;
    auto& sim = instrument;
    instrument.setBeforeAnswer ([armed, &sim] (int slot, int kind)
                                {
                                    if (! armed->armed.load() || (armed->kind >= 0 && kind != armed->kind)
                                        || (armed->slot >= 0 && slot != armed->slot))
                                        return;

                                    // fetch_sub gives the count before the subtraction: from SKIP
                                    // 2 the calls see 2, 1 and 0, and the third goes on. The
                                    // exchange then lets a single caller through, even when two
                                    // requests arrive together or a new arming clears the flag at
                                    // that moment.
                                    if (armed->skip.fetch_sub (1) > 0 || ! armed->armed.exchange (false))
                                        return;

                                    for (const auto& action : armed->actions)
                                        std::cout << "Simulated instrument: panel " << action.joinIntoString (" ") << " at request "
                                                  << kind << " of slot " << slotLetter (slot) << ": " << playOnPanel (sim, action) << std::endl; });

    return "panel armed at request " + words[1] + " of slot " + words[2] + " after " + words[3];
}

//==============================================================================
juce::String playOnPanel (qorsim::SimulatedInstrument& instrument, const juce::StringArray& action)
{
    // Used by the panel command at once and by panel-at inside the hook, so it touches nothing but
    // the instrument and its words, and hands back its outcome as text to answer or print.
    const auto slot = slotOf (action[1]);

    if (slot < 0)
        return "usage: knob A [VALUE] | rename A NAME | load A POSITION";

    if (action[0] == "rename" && action[2].isNotEmpty())
    {
        instrument.renamePatchOnPanel (slot, action[2].unquoted());
        return "slot " + slotLetter (slot) + " renamed " + action[2].unquoted();
    }

    if (action[0] == "load" && juce::isPositiveAndNotGreaterThan (action[2].getIntValue(), qorsim::numPositions))
    {
        instrument.loadPatchOnPanel (slot, 0, action[2].getIntValue() - 1);
        return "slot " + slotLetter (slot) + " loaded from bank 1, location " + action[2];
    }

    if (action[0] == "knob")
    {
        const auto patch = instrument.getSlotPatch (slot);

        for (const auto& module : patch.poly.modules)
            if (! module.values.empty())
            {
                // One step off what it holds stays inside any parameter's range.
                const auto now = module.values[0];
                // Without a VALUE a knob at 5 goes to 4 and one at 0 goes to 1; a given VALUE is
                // passed on as it stands.
                const auto value = action[2].isNotEmpty() ? action[2].getIntValue() : (now > 0 ? now - 1 : now + 1);
                instrument.turnKnob (slot, QORSectionLocation::poly, module.index, 0, value);
                return "slot " + slotLetter (slot) + " module " + juce::String (module.index) + " parameter 0 turned to " + juce::String (value);
            }

        return "slot " + slotLetter (slot) + " has no poly module with a parameter";
    }

    return "usage: knob A [VALUE] | rename A NAME | load A POSITION";
}

//==============================================================================
juce::String runFaultCommand (qorsim::SimulatedInstrument& instrument, const juce::StringArray& words)
{
    // Handles the commands that disturb the instrument or its device and needs no editor core.
    // Empty text at the end tells run that nothing here matched.
    const auto& command = words[0];

    if (command == "respond" && (words[1] == "on" || words[1] == "off"))
    {
        instrument.setResponding (words[1] == "on");
        return "responding " + words[1];
    }

    if (command == "fault")
    {
        static const std::pair<const char*, qorsim::Fault::Kind> kinds[] = {
            { "drop", qorsim::Fault::Kind::drop },
            { "delay", qorsim::Fault::Kind::delay },
            { "duplicate", qorsim::Fault::Kind::duplicate },
            { "corrupt", qorsim::Fault::Kind::corrupt },
            { "truncate", qorsim::Fault::Kind::truncate },
        };

        for (auto& [name, kind] : kinds)
            if (words[1] == name)
            {
                qorsim::Fault fault;
                fault.kind = kind;
                // The size is asked because a missing word would read as request 0. fault drop
                // gives -1, skip 0, count 1 and no delay; fault delay 5 2 3 250 gives request 5,
                // skip 2, count 3 and 250 ms.
                fault.requestKind = words.size() > 2 ? words[2].getIntValue() : -1;
                fault.skip = juce::jmax (0, words[3].getIntValue());
                fault.count = words.size() > 4 ? juce::jmax (1, words[4].getIntValue()) : 1;
                fault.delayMs = juce::jlimit (0.0, 60000.0, words[5].getDoubleValue());
                instrument.addFault (fault);
                return "fault " + words[1] + " added";
            }

        return "usage: fault drop|delay|duplicate|corrupt|truncate [REQUEST] [SKIP] [COUNT] [DELAY_MS]";
    }

    if (command == "stray")
    {
        qorsim::frames::Frame frame;

        // Each word is one byte in hex and keeps its low eight bits: f0 gives 240, 1f7 gives 247.
        for (int i = 1; i < words.size(); ++i)
            frame.push_back (words[i].getHexValue32() & 0xff);

        if (frame.empty())
            return "usage: stray HEX...";

        instrument.sendStrayFrame (frame);
        return "stray frame of " + juce::String ((int) frame.size()) + " bytes sent";
    }

    if (command == "lights")
    {
        instrument.streamLights (juce::jlimit (0.0, 10000.0, words[1].getDoubleValue()));
        return "lights every " + words[1] + " ms";
    }

    if (command == "latency")
    {
        instrument.setReplyLatency (juce::jlimit (0.0, 60000.0, words[1].getDoubleValue()));
        return "latency " + words[1] + " ms";
    }

    if (command == "device" && (words[1] == "present" || words[1] == "absent"))
    {
        // Unplugged: no longer listed, its open ports dead until opened anew.
        instrument.getDevice()->setPresent (words[1] == "present");
        return "device " + words[1];
    }

    if (command == "flood")
    {
        const auto slot = slotOf (words[1]);
        const auto count = words[2].getIntValue();

        if (slot < 0 || ! juce::isPositiveAndNotGreaterThan (count, 10000))
            return "usage: flood A COUNT (at most 10000)";

        // LED and meter reports in turn, back to back, each with other values.
        for (int i = 0; i < count; ++i)
        {
            // Even reports carry 20 LED values from 0 to 3, odd ones 10 meter values from 0 to
            // 127. Adding i makes each differ from the last of its kind: in report 3 meter 2 is
            // (26 + 3) % 128 = 29, in report 5 it is 31.
            const auto meters = i % 2 == 1;
            std::vector<int> values (meters ? 10 : 20);

            for (size_t v = 0; v < values.size(); ++v)
                values[v] = meters ? (int) ((v * 13 + (size_t) i) % 128) : (int) ((v + (size_t) i) % 4);

            instrument.sendLights (slot, meters ? 1 : 0, 0, values);
        }

        return juce::String (count) + " LED and meter reports sent";
    }

    if (command == "pending-faults")
        return juce::String (instrument.getNumPendingFaults()) + " faults pending";

    return {};
}

juce::String QORSimulatorControl::holdWrite (const juce::StringArray& words) const
{
    auto* core = editorCore();
    const auto ms = words[1].getIntValue();

    if (core == nullptr || core->protocol == nullptr)
        return "no editor";

    // A missing word, or one that is no number, reads as 0 and is refused here too.
    if (ms <= 0)
        return "hold-write takes the milliseconds";

    // Once: the hook stays with the sender, and holds nothing after the first.
    auto armed = std::make_shared<std::atomic<bool>> (true);
    // The hook carries its flag in a shared pointer, since an atomic cannot be copied and
    // std::function needs a copyable target.
    core->protocol->getSender().setHoldBeforeWrite ([armed, ms] (const QORSendMessage&)
                                                    {
                                                        if (! armed->exchange (false))
                                                            return;

                                                        std::cout << "Simulated instrument: the link's write held " << ms << " ms" << std::endl;
                                                        // Sleeps on the thread that calls the hook, which
                                                        // goes no further until the time is over.
                                                        juce::Thread::sleep (ms); });
    return "the link's next write is held " + juce::String (ms) + " ms";
}
