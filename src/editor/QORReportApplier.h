#pragma once

#include "QORHeldPatches.h"
#include "model/QORSynth.h"

#include <array>

class QOREditor;
class QORReceiveMessage;

/*  Applies the reports of changes made on the instrument (knobs turned, slots
    switched or selected, settings changed, knob assignments and morph ranges
    edited, the patch renamed, voices playing, LEDs and meters) to the model of
    a QOREditor.

    Reports come in the order the instrument made the changes, each slot's
    apart from the others': one for a slot is applied while another slot is
    read. A knob turn or a light report is applied only to the patch whose id
    it carries. A change to a slot being read lands in the patch the read
    fills (which, while the slot still shows the patch it held, will replace
    it); one that finds nothing to change there, its part not read yet, is
    brought by the read when the read has not begun, or else the slot is read
    again once its read ends (logged either way). A change made while the
    instrument's patch, read whole, waits beside a held one for the musician's
    choice lands in that patch; one for a slot that holds the musician's patch
    with edits never confirmed and no patch of the instrument's beside it is
    logged and left to the read made before the instrument's can be taken.
    A rename that the instrument holds as it holds the editor's name (cut to
    16 characters) leaves the editor's name whole. A report naming a slot,
    module or parameter that is not there changes nothing and is logged.

    A change to a slot's patch reported while an upload to the slot has not
    yet arrived whole (the held patch the musician chose to send, a file
    loaded) was made to the patch the upload replaces: it is not applied to
    the patch sent, which both the instrument and the editor hold once the
    upload ends. The musician is told of every rename so replaced, with the
    name that stands, and of the first other change of each upload.

    Runs on the MIDI input thread with QORMIDI::lock and the editor's model
    lock held. Neither the delegate nor the listeners are called here: apply
    returns what to tell them, and the editor does after releasing the model lock.
*/
class QORReportApplier final
{
public:
    /** What the editor passes on once the model lock is let go. */
    struct ToTell
    {
        // A value for the delegate; knob -1 when there is none.
        int slot = 0;
        int knob = -1;
        int value = 0;

        // A problem for the musician; empty when there is none.
        juce::String problem;

        // The change landed in the instrument's patch on offer beside the
        // slot's held one, and the question about them says so.
        bool offerChanged = false;
    };

    explicit QORReportApplier (QOREditor& editorToUse) : editor (editorToUse) {}

    /** Applies one report. The editor's model lock must be held. */
    ToTell apply (const QORReceiveMessage& message);

private:
    /** The patch the report's change lands in, or nullptr (logged): no such
        slot, an upload to it under way, another patch id, or a slot that
        holds only the musician's patch.
    */
    QORPatch* patchFor (const QORReceiveMessage& message, bool samePatchIdRequired);

    /** Logs a change the upload to the slot replaces, and sets what the
        musician is told of it.
    */
    void replacedByUpload (const QORReceiveMessage& message, const QORSlot& slot);

    void applyKnobAssignment (const QORReceiveMessage& message);
    void applyLights (const QORReceiveMessage& message);
    ToTell applyKnobChange (const QORReceiveMessage& message);
    void applyMorphRange (const QORReceiveMessage& message);
    void log (const QORReceiveMessage& message, const juce::String& what) const;

    /** Logs a report that changed nothing: what; a slot being read takes the
        change from its read, or is read again.
    */
    void missed (const QORReceiveMessage& message, const juce::String& what);

    /** Notes a change made to patch, should it be the instrument's patch on offer. */
    void changedOnPanel (const QORReceiveMessage& message, const QORPatch& patch, QORHeldPatches::PanelChange change);

    QOREditor& editor;

    // Per slot, the patch of the last upload a change other than a rename was
    // told for: a knob turned during an upload is told once, not at every step.
    std::array<QORPatch::Ptr, QORSynth::numSlots> toldForUpload;

    // What apply returns for the musician.
    juce::String problem;
    bool offerChanged = false;
};
