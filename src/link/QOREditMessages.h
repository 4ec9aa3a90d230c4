#pragma once

#include "QORMessage.h"

/*  The edits of a slot's patch that travel as single frames: parameter values and
    morph ranges (written at once, no reply), module moves, knob, controller,
    morph and keyboard assignments, and the two carriers of encoded patch data
    (modification frames and upload packets).

    Every class here addresses a slot through its command byte and carries the
    slot's patch id in byte 4. The setters do not range-check: callers pass
    values 0..127 (knob 0..22, location 0..2, morph group 0..3), and a frame that
    ends up with a byte of 0x80 or more is refused by isSendable().
*/

//==============================================================================
/** Base of the per-slot edit frames: command byte 0x5C or 0x4C + slot, byte 4 the patch id. */
class QOREditMessage : public QORSendMessage
{
public:
    // clang-format off
    void setModule (int newModule) { module = newModule; writeBytes (moduleBytes, newModule); }
    void setParameter (int newParameter) { parameter = newParameter; writeBytes (parameterBytes, newParameter); }
    // clang-format on

    int getModule() const noexcept { return module; }
    int getParameter() const noexcept { return parameter; }

protected:
    QOREditMessage (int messageType, int replyMessageType, bool waitsForReply,
                    std::initializer_list<int> frameTemplate, bool carriesChecksum = true);

    void writeBytes (const std::array<int, 2>& indices, int value);

    std::array<int, 2> moduleBytes { { -1, -1 } };
    std::array<int, 2> parameterBytes { { -1, -1 } };

private:
    int module = 0, parameter = 0;
};

//==============================================================================
/** A parameter value, written at once with no reply: 4C+S 06 P 40 L module parameter value. */
class QORSetParameterValueMessage final : public QOREditMessage
{
public:
    QORSetParameterValueMessage();

    // clang-format off
    void setValue (int newValue) { value = newValue; writeByte (9, newValue); }
    // clang-format on
    int getValue() const noexcept { return value; }

private:
    int value = 0;
};

/** A morph range, written at once with no reply and no checksum: byte 9 is the
    magnitude, byte 10 the sign flag, byte 11 the F7.
*/
class QORSendMorphRangeChangeMessage final : public QOREditMessage
{
public:
    QORSendMorphRangeChangeMessage();

    void setRangeMagnitude (int magnitude) { writeByte (9, magnitude); }
    void setRangeNegative (bool isNegative) { writeByte (10, isNegative ? 1 : 0); }

    /** Both bytes from a signed range. */
    void setRange (int signedRange);

    /** The signed range the frame carries. */
    int getRange() const noexcept { return getBytes()[10] != 0 ? -getBytes()[9] : getBytes()[9]; }
};

/** Moves a module: 5C+S 06 P 34 L module column row. */
class QORMoveModuleMessage final : public QOREditMessage
{
public:
    QORMoveModuleMessage();

    // clang-format off
    void setColumn (int newColumn) { column = newColumn; writeByte (8, newColumn); }
    void setRow (int newRow) { row = newRow; writeByte (9, newRow); }
    // clang-format on

private:
    int column = 0, row = 0;
};

//==============================================================================
/** Base of the knob-assignment frames, whose knob byte holds the location in
    bits 6..5 and the knob (0..22) in bits 4..0; the location setter and setKnob
    both recompute the whole byte, in either order.
*/
class QORKnobMessage : public QOREditMessage
{
public:
    void setLocation (int newLocation) override;
    void setKnob (int newKnob);
    // clang-format off
    void setPreviousKnob (int newPreviousKnob) { previousKnob = newPreviousKnob; writeByte (6, newPreviousKnob); }
    // clang-format on

    int getKnob() const noexcept { return knob; }
    int getPreviousKnob() const noexcept { return previousKnob; }

    /** The knob byte for a location and a knob. */
    static int makeKnobByte (int sectionLocation, int knobIndex) noexcept { return ((sectionLocation & 3) << 5) | (knobIndex & 0x1F); }

protected:
    QORKnobMessage (int messageType, std::initializer_list<int> frameTemplate, int knobByteIndex);

private:
    void writeKnobByte();

    int knobByte;
    int knob = 0, previousKnob = 0;
};

/** Assigns a knob: 5C+S 06 P 25 module parameter LK. */
class QORSendKnobAssignAddMessage final : public QORKnobMessage
{
public:
    QORSendKnobAssignAddMessage();
};

/** Moves a parameter to another knob: the release record (26 previousKnob), then the assignment (25 module parameter LK). */
class QORSendKnobAssignChangeMessage final : public QORKnobMessage
{
public:
    QORSendKnobAssignChangeMessage();
};

/** Releases a knob: 5C+S 06 P 26 knob; the location is only stored. */
class QORSendKnobAssignRemoveMessage final : public QORKnobMessage
{
public:
    QORSendKnobAssignRemoveMessage();
};

//==============================================================================
/** Base of the morph-assignment frames, which carry the location plus 2. */
class QORMorphMessage : public QOREditMessage
{
public:
    // clang-format off
    void setMorph (int group) { morph = group; writeByte (morphByte, group); }
    // clang-format on
    int getMorph() const noexcept { return morph; }

protected:
    QORMorphMessage (int messageType, std::initializer_list<int> frameTemplate, int morphIndex);

private:
    int morphByte;
    int morph = 0;
};

/** Adds a morph assignment: 64 L+2 module parameter morph 00 00. */
class QORSendAddMorphAssignmentMessage final : public QORMorphMessage
{
public:
    QORSendAddMorphAssignmentMessage();
};

/** Moves a parameter to another morph group: the removal record, then the addition. */
class QORSendMorphAssignmentChangeMessage final : public QORMorphMessage
{
public:
    QORSendMorphAssignmentChangeMessage();
};

/** Removes a morph assignment: 64 L+2 module parameter 04 00 00 (group 4 = none). */
class QORSendRemoveMorphAssignmentMessage final : public QORMorphMessage
{
public:
    QORSendRemoveMorphAssignmentMessage();
};

//==============================================================================
/** Base of the MIDI controller assignment frames. */
class QORControllerMessage : public QOREditMessage
{
public:
    // clang-format off
    void setController (int newController) { controller = newController; writeByte (controllerByte, newController); }
    void setPreviousController (int previous) { previousController = previous; writeByte (6, previous); }
    // clang-format on

    int getController() const noexcept { return controller; }

protected:
    QORControllerMessage (int messageType, std::initializer_list<int> frameTemplate, int controllerIndex);

private:
    int controllerByte;
    int controller = 0, previousController = 0;
};

/** Assigns a controller: 22 L module parameter controller. */
class QORSendMidiControlAssignAddMessage final : public QORControllerMessage
{
public:
    QORSendMidiControlAssignAddMessage();
};

/** Moves a parameter to another controller: 23 previousController, then 22 L module parameter controller. */
class QORSendMidiControlAssignChangeMessage final : public QORControllerMessage
{
public:
    QORSendMidiControlAssignChangeMessage();
};

/** Releases a controller: 23 controller. */
class QORSendMidiControlAssignRemoveMessage final : public QORControllerMessage
{
public:
    QORSendMidiControlAssignRemoveMessage();
};

/** A morph group's keyboard assignment: 67 morph assignment. */
class QORSendKeyboardAssignAddMessage final : public QOREditMessage
{
public:
    QORSendKeyboardAssignAddMessage();

    void setMorph (int group) { writeByte (6, group); }
    void setAssignment (int assignment) { writeByte (7, assignment); }
};

//==============================================================================
/** One frame of a patch modification (base 0x50 or 0x70 with the first and last
    flags). Empty until setBytes copies a frame in.
*/
class QORSendPatchModificationMessage final : public QORSendMessage
{
public:
    QORSendPatchModificationMessage();

    /** Copies the frame and refreshes its checksum. Returns false (and copies
        nothing) for a frame longer than 256 bytes.
    */
    bool setBytes (const int* frameBytes, int count);
};

/** One packet of a patch upload. Upload packets keep byte 4 (0x40 + the number
    of sections ending in the packet) through the sender's patch-id stamp; the
    single packets that rename a patch or change its header settings set
    writesPatchId, and their byte 4 takes the slot's patch id.
*/
class QORPatchMessage final : public QORSendMessage
{
public:
    QORPatchMessage();

    /** Copies a packet that already holds its checksum. Returns false (and copies
        nothing) for a packet longer than 256 bytes.
    */
    bool setBytes (const int* frameBytes, int count);

    void setPatchId (int newPatchId) override;

    void setWritesPatchId (bool shouldWrite) noexcept { writesPatchId = shouldWrite; }
    bool getWritesPatchId() const noexcept { return writesPatchId; }

private:
    bool writesPatchId = false;
};
