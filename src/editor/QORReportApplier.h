#pragma once

#include "model/QORSynth.h"

class QOREditor;
class QORReceiveMessage;

/*  Applies the reports of changes made on the instrument (knobs turned, slots
    switched or selected, settings changed, knob assignments and morph ranges
    edited, the patch renamed, voices playing, LEDs and meters) to the model of
    a QOREditor.

    Every report is dropped while a slot is being read again after it got a new
    patch (the editor is not synchronised). A knob turn or a light report is
    applied only to the patch whose id it carries. While a slot is read again
    and still shows the patch it held, a change to the patch lands in the
    patch the read fills, which will replace the held one; so does one that
    comes while the instrument's patch, read whole, waits beside a held one
    for the musician's choice; one for a slot that holds the musician's patch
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

    QOREditor& editor;
};
