#pragma once

#include "model/QORSynth.h"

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

    Runs on the MIDI input thread with QORMIDI::lock and the editor's model
    lock held. The delegate is not called here: apply returns what to tell it,
    and the editor calls it after releasing the model lock.
*/
class QORReportApplier final
{
public:
    /** A value to pass to the delegate; knob -1 when there is none. */
    struct KnobCall
    {
        int slot = 0;
        int knob = -1;
        int value = 0;
    };

    explicit QORReportApplier (QOREditor& editorToUse) : editor (editorToUse) {}

    /** Applies one report. The editor's model lock must be held. */
    KnobCall apply (const QORReceiveMessage& message);

private:
    /** The report's slot, or nullptr (logged) when there is no such slot or the
        report must carry the slot's patch id and does not.
    */
    QORSlot* slotFor (const QORReceiveMessage& message, bool samePatchIdRequired);

    /** The patch the report's change lands in, or nullptr (logged): no such
        slot, another patch id, or a slot that holds only the musician's patch.
    */
    QORPatch* patchFor (const QORReceiveMessage& message, bool samePatchIdRequired);

    void applyKnobAssignment (const QORReceiveMessage& message);
    void applyLights (const QORReceiveMessage& message);
    KnobCall applyKnobChange (const QORReceiveMessage& message);
    void applyMorphRange (const QORReceiveMessage& message);
    void log (const QORReceiveMessage& message, const juce::String& what) const;

    /** Logs a report that changed nothing: what; a slot being read takes the
        change from its read, or is read again.
    */
    void missed (const QORReceiveMessage& message, const juce::String& what);

    QOREditor& editor;
};
