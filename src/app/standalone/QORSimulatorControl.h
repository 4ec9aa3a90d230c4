#pragma once

#include "simulator/SimulatedInstrument.h"
#include "editor/QOREditor.h"

#include <functional>

/*  Lets a script that drives the program from outside ask the simulated
    instrument what it holds and make it misbehave, while the program runs.

    With LUMIVOR_SIM_CONTROL=FOLDER, the program looks for FOLDER/command
    when a file is written or renamed into FOLDER (the system tells it; where
    it cannot, it looks five times a second). A script writes its commands
    there (one per line; it should write another name and rename it, so that a
    half-written file is never read). The program takes the file away, runs the commands in order
    and writes what they answer to FOLDER/reply (again through a rename), one
    block of lines per command, then the line "done".

    Commands (slots are A to D):
      check                   per slot "slot A equals the model",
                              "slot A differs from the model: <first difference>" or
                              "slot A is being read from the instrument"
      compare-file A PATH     "slot A equals PATH" or "slot A differs from PATH"
      compare-slots A B       "slot A equals slot B" or "slot A differs from slot B: ..."
      memory BANK POSITION    the stored patch's name, or "empty" (1-based)
      settings                the instrument's global settings, name=value
      violations              "N frames at fault", then one line each
      keep                    remembers what the four slots hold now
      since-kept A            "slot A unchanged" or "slot A changed: <first difference>"
                              since the last keep (an edit arrived or not); after
                              a keep, the program's output says it of every slot
                              as the program ends
      add-module A            adds a module to the slot's poly area through the
                              editor core, as the musician's drag would:
                              "slot A: module N added" or "slot A: refused"
      held A                  "slot A awaits the musician's choice", "slot A holds
                              edits the instrument never confirmed" or "slot A
                              holds no unconfirmed edits"
      hold-write MS           the link's next frame waits MS ms on its thread
                              before it is written, as a thread a loaded
                              machine does not run for a while would; the
                              program's output says "Simulated instrument: the
                              link's write held MS ms" as the wait begins
      link                    "link down", "link up, reading" or "link up, ready"
      flood-messages          keeps the program's message queue from ever
                              emptying, as on a loaded machine whose message
                              thread falls behind what is posted to it, until
                              the link's thread has stopped (the quit's last
                              step): "the message queue is kept full"
      reconnect               sets the link up anew on the devices open, as the
                              Midi dialog's OK does (the link's thread stopped
                              on the message thread first): "link set up anew"
      values                  per slot what the window's knobs hold in the model:
                              "slot A morph M1 M2 M3 M4 portamento P"
      panel ACTION            plays on the instrument's panel at once; ACTION is
                              "knob A [VALUE]" (the first parameter of the slot's
                              first poly module with one, by default one step off
                              its value), "rename A NAME" or "load A POSITION"
                              (from bank 1)
      panel-at KIND SLOT SKIP ACTION [+ ACTION...]
                              plays the actions on the panel as the instrument
                              takes a request of record kind KIND (-1: any) for
                              SLOT (any: every slot), after SKIP of them, before
                              it answers; once. The output says "Simulated
                              instrument: panel <ACTION> at request <KIND> of
                              slot <S>" for each as it plays
      windows                 the modal components, the one in front first:
                              "modal N window ID visible|hidden showing|unshown
                              desktop|inside \"TITLE\" grid RRGGBB x64" (the
                              mean colours of an 8 x 8 grid over what the
                              component draws, row by row), then one line
                              "button \"TEXT\" X Y W H" per button it shows
                              (screen pixels), "field X Y W H" per text field
                              the musician may type in, and one line "text \"TEXT\"" per
                              text its showing components give a screen reader
                              (line breaks as " / "); "no modal" when none stands
      model-files FOLDER      writes each slot's patch in the model, as the
                              program would keep it now, to FOLDER/A.pch...
                              and each patch set aside to "FOLDER/set aside
                              N.pch"; per patch "slot A \"NAME\"" (with
                              "partly" when only part of it is read) or
                              "set-aside B \"NAME\" \"FILE NAME\""
      find TEXT               where the showing components that a screen
                              reader reads TEXT on stand (TEXT* : a text that
                              begins so), frontmost window first: "at X Y W H
                              enabled|disabled" each
      slot-name A             the name of the slot's patch in the model
      slot-reads A            each read of the slot that the editor core told
                              could not be read completely, in the order told:
                              "slot A read N: read whole since: TEXT" or
                              "slot A read N: not read whole since: TEXT"
                              (by the slot's count of whole reads when it was
                              told); "slot A: none told" when there is none
    and the faults of the instrument (see runFaultCommand).

    Only the simulated instrument (and the one edit above) is reachable this
    way, and only when the program was started with it; the folder is the
    script's own.
*/
class QORSimulatorControl final : private juce::Timer
{
public:
    QORSimulatorControl (const juce::File& folder,
                         qorsim::SimulatedInstrument& instrument,
                         std::function<QOREditor*()> editorCore);
    ~QORSimulatorControl() override;

    /** Runs one command line and returns its answer. Message thread. */
    juce::String run (const juce::String& line);

private:
    void timerCallback() override;
    void takeCommands();
    /** One line per slot: "slot A" and what describe says of its patch in the model. */
    juce::String eachSlotPatch (const std::function<juce::String (QOREditor&, int slot, const QORPatch&)>& describe) const;
    juce::String check() const;
    juce::String compareFile (const juce::StringArray& words) const;
    juce::String compareSlots (const juce::StringArray& words) const;
    juce::String memory (const juce::StringArray& words) const;
    juce::String settings() const;
    juce::String violations() const;
    juce::String sinceKept (const juce::StringArray& words) const;
    juce::String addModule (const juce::StringArray& words) const;
    juce::String held (const juce::StringArray& words) const;
    juce::String holdWrite (const juce::StringArray& words) const;
    juce::String link() const;
    juce::String values() const;
    juce::String panelAt (const juce::StringArray& words);
    juce::String windows() const;
    juce::String modelFiles (const juce::StringArray& words) const;
    juce::String find (const juce::StringArray& words) const;
    juce::String slotReads (const juce::StringArray& words) const;
    /** Makes the editor core of now tell the reads it could not complete to the control (once). */
    void watchSlotReads() const;

    const juce::File folder;
    qorsim::SimulatedInstrument& instrument;
    const std::function<QOREditor*()> editorCore;
    std::array<qorsim::Patch, 4> kept;
    bool keptAny = false;

    // The panel action panel-at armed, shared with the instrument's thread.
    struct ArmedPanel;
    std::shared_ptr<ArmedPanel> armedPanel;

    // The system's notice of files arriving in the folder (-1: polled instead).
    int folderWatch = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSimulatorControl)
};

/** Plays an action of the panel command (the words after "panel") on the
    instrument; what it did, or why not. Any thread.
*/
juce::String playOnPanel (qorsim::SimulatedInstrument& instrument, const juce::StringArray& action);

/** The fault commands (empty when the line is none of them):
      respond on|off                      the instrument answers, or is silent as if switched off
      fault KIND [REQUEST] [SKIP] [COUNT] [DELAY_MS]
                                          KIND drop, delay, duplicate, corrupt or truncate;
                                          REQUEST the request kind it hits (-1: any)
      stray HEX...                        sends the bytes as they stand
      lights INTERVAL_MS                  streams LED reports for slot A (0 stops)
      latency MS                          time between a request and its reply
      device present|absent               the virtual MIDI device is plugged in, or unplugged
      flood A COUNT                       sends COUNT LED and meter reports for the slot at once
      pending-faults                      faults not yet spent
*/
juce::String runFaultCommand (qorsim::SimulatedInstrument& instrument, const juce::StringArray& words);
