#pragma once

#include "link/QORMessage.h"
#include "QORSynthSettings.h"
#include "model/QORSynth.h"

#include <vector>

class QOREditor;
class QORProtocol;
enum class QORPatchSetting : int;

/** A new message addressed to one parameter of a slot's patch; `message` is
    left pointing at it for the setters that follow. */
template <typename Message>
QORSendMessage::Ptr makeParameterMessage (int slot, int patchId, int location, int module, int parameter, Message*& message)
{
    message = new Message();
    QORSendMessage::Ptr owner (message);
    message->setSlot (slot);
    message->setPatchId (patchId);
    message->setLocation (location);
    message->setModule (module);
    message->setParameter (parameter);
    return owner;
}

/*  The edit operations of the editor core: each changes the model of one slot
    under the editor's lock and sends or queues what the instrument needs to
    follow, so that the two stay equal.

    An edit is refused (nothing changes, nothing is sent, a log line says why,
    the operation returns false) when its slot, location, module, parameter,
    connector or value does not exist or does not fit what the instrument can
    hold, and while the slot's patch is being read again from the instrument:
    the patch the edit was made on is then being replaced.

    Most frames go through the send queue, all frames of one edit under one
    hold of the queue lock. Parameter values, morph ranges, stores to the
    instrument's memory and deletes from it are written at once, unless a
    message for the same slot is still in the queue, or the sender thread
    holds the stream: then they queue up, so that a value never reaches the
    instrument before the module it belongs to, nor before the patch it was
    set on has been uploaded, and the editor's lock never waits for the
    sender. A value or morph range queued leaves at the sender's next pass,
    past every frame of the other slots (an upload, the reads of a connect,
    the pages of names), not behind them.

    Every operation runs on the caller's thread and holds the editor's lock
    while it reads or changes the model; the delegate is told after the lock is
    released. The QOREditor functions of the same names forward here.
*/
class QOREditOperations final
{
public:
    explicit QOREditOperations (QOREditor& editorToUse) : editor (editorToUse) {}

    //==============================================================================
    // Patches, names and settings (QOREditPatch.cpp)
    juce::Result loadPatchFile (int slot, const juce::String& path);
    juce::Result loadPatch (int slot, QORPatch::Ptr patch);
    bool setPatchName (int slot, const juce::String& name);
    bool sendPatchName (int slot);
    bool sendPatchSettings (int slot);
    void sendSynthSettings();

    //==============================================================================
    // Header settings one at a time, each for the patch it was made on (QOREditHeader.cpp)
    bool setPatchSetting (int slot, const QORPatch::Ptr& patch, QORPatchSetting setting, int value, bool sendNow);
    bool sendPatchSettings (int slot, const QORPatch::Ptr& patch);
    bool setPatchName (int slot, const QORPatch::Ptr& patch, const juce::String& name);
    bool requestCurrentNotes (int slot, const QORPatch::Ptr& patch);

    //==============================================================================
    // Modules (QOREditModules.cpp)
    int addModule (int slot, int patchId, int location, int type, int column, int row);
    bool moveModule (int slot, int patchId, int location, int module, int column, int row);
    bool renameModule (int slot, int patchId, int location, int module, const juce::String& name);
    bool deleteModule (int slot, int patchId, int location, int module);

    //==============================================================================
    // Cables (QOREditCables.cpp)
    bool connectCable (int slot, int patchId, int location, int moduleA, int connectorA, int directionA,
                       int moduleB, int connectorB, int directionB);
    static bool mayConnect (const QORSection& section, const QORConnector* a, const QORConnector* b);
    bool disconnectConnector (int slot, int patchId, int location, int module, int connector, int direction);
    bool disconnectConnector (int slot, int patchId, int location, const QORConnector* connector);
    bool setCableColour (int slot, int patchId, int location, int module, int connector, int direction, int colour);

    //==============================================================================
    // Values (QOREditValues.cpp)

    /** Who sets a value or morph range: the musician, or the editor setting
        again one a loss or reconnect left unheard (QORUnheardWrites), which
        gives way to the musician's word since.
    */
    enum class SetBy
    {
        musician,
        unheardAgain
    };

    bool setParameterValue (int slot, int patchId, int location, int module, int parameter, int value,
                            SetBy setBy = SetBy::musician);
    bool setCustomValues (int slot, int patchId, const QORCustomValues& values);
    bool setMorphRange (int slot, int patchId, int location, int module, int parameter, int range,
                        SetBy setBy = SetBy::musician);

    //==============================================================================
    // Assignments (QOREditAssignments.cpp)
    bool addMorphAssignment (int slot, int patchId, int location, int morph, int module, int parameter);
    bool removeMorphAssignment (int slot, int patchId, int location, int module, int parameter);
    bool assignKnob (int slot, int patchId, int location, int module, int parameter, int knob);
    bool removeKnobAssignment (int slot, int patchId, int knob);
    bool assignMidiController (int slot, int patchId, int location, int module, int parameter, int controller);
    bool removeMidiController (int slot, int patchId, int controller);
    bool setKeyboardAssignment (int slot, int patchId, int morph, int kind);

    //==============================================================================
    // The instrument's patch memory (QOREditMemory.cpp)
    bool storePatchInMemory (int slot, int bank, int position);
    bool storePatchInMemory (int slot, const QORPatch::Ptr& patch, int bank, int position, QORFailureToldBy toldBy);
    bool deletePatchFromMemory (int bank, int position, QORFailureToldBy toldBy);
    bool loadPatchFromMemory (int slot, int bank, int position);
    bool askMemoryPlace (int bank, int position);

    //==============================================================================
    // The instrument's global settings (QOREditSynthSettings.cpp)
    bool setSynthSettings (const QORSynth* madeFor, const QORSynthSettings& settings, bool sendNow,
                           const QORSynth::Listener* except);
    bool sendSynthSettings (const QORSynth* madeFor);

    //==============================================================================
    /** The controllers a parameter can be bound to: 0..120 without 32 and 64. */
    static bool isAssignableController (int controller) noexcept;

private:
    //==============================================================================
    /** Holds the editor's lock for one operation. The slot the operation finds
        editable counts as edited (QOREditor::noteEdit) only once the operation
        sends something for it that awaits the instrument's reply (noteChange):
        an operation that finds the patch as asked already, or refuses what it
        was given, leaves the slot as it was, with no edit to ask the musician
        about after a loss. A value or morph range is none (a loss leaves it
        to be set again), and a change kept unsent is marked apart
        (QOREditor::noteUnsentChange). Operations may call one another; each
        has its own.
    */
    class EditScope final
    {
    public:
        explicit EditScope (QOREditOperations& operations);
        ~EditScope();

    private:
        QOREditOperations& operations;
        const juce::ScopedLock lock;
        int outerSlot;
        const char* outerEdit;

        JUCE_DECLARE_NON_COPYABLE (EditScope)
    };

    // The slot the operation under way found editable (-1: none), and its edit.
    int foundSlot = -1;
    const char* foundEdit = nullptr;
    int openScopes = 0;

    /** The operation under way changes the slot it found editable, or sends
        something for it: the slot counts as edited. `lock` held.
    */
    void noteChange();

    //==============================================================================
    // These run with the editor's lock held.

    /** The slot's current patch when the slot may be edited, else nullptr (and a log line). */
    QORPatch* findEditablePatch (int slot, const char* edit);

    /** The slot's patch when it is still `patch` and may be edited, else nullptr (and a log line). */
    QORPatch* findPatchMadeFor (int slot, const QORPatch::Ptr& patch, const char* edit);

    /** Writes the store of a slot's patch found editable. */
    bool writeStore (int slot, int bank, int position, QORFailureToldBy toldBy);

    /** The section of location 0 or 1 (or 2 when allowMorph) of an editable patch, or nullptr. */
    QORSection* findEditableSection (int slot, int location, const char* edit, bool allowMorph = false);

    /** The module, or nullptr (and a log line). */
    QORModule* findModule (int slot, int location, int module, const char* edit, bool allowMorph = false);

    /** The parameter, or nullptr (and a log line). */
    QORParameter* findParameter (int slot, int location, int module, int parameter, const char* edit);

    bool refuse (const juce::String& why) const;

    /** Whether a value (or morph range) set this way goes ahead: the
        musician's does, and an older one a loss left unheard is not set over
        it; one set again gives way once the musician set it since.
    */
    bool mayTakeWord (SetBy setBy, bool morphRange, int slot, int location, int module, int parameter);

    QORProtocol& getProtocol() const;

    /** Queues the messages of one edit together. */
    void enqueue (const std::vector<QORSendMessage::Ptr>& messages);

    /** Sends cable changes of the slot's patch. */
    void sendCableChanges (int slot, int patchId, const QORCableModifications& changes);

    /** Queues each frame as a patch modification of the slot. */
    void enqueueModificationFrames (int slot, int patchId, const std::vector<QORSysExFrame>& frames);

    /** Writes a frame at once (a value, a morph range, a store or delete in
        memory), stamped with the id the sender holds for the slot, or queues
        it when a message for the slot (-1: none) is still queued or the
        sender thread holds the stream: it never waits for that. A value or
        morph range queued so leaves at the sender's next pass, past every
        frame of the other slots. False when the frame was written at once
        and the transport refused it while a link was started.
    */
    bool writeNowOrAfterQueued (int slot, QORSendMessage::Ptr message);

    /** Why a frame written at once did not leave. */
    static const juce::String notWritten;

    /** Queues the header settings of the slot's patch as they stand: a setting held back goes with them. */
    void sendSettings (int slot, const QORPatch& patch);

    /** Queues one patch packet that carries the slot's patch id (name, header). */
    void enqueueSinglePacket (int slot, const std::vector<QORSysExFrame>& packets);

    QOREditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QOREditOperations)
};
