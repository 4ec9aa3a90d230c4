#pragma once

#include "editor/QOREditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The assignment menu of a parameter control: reset to the default value,
    clear the morph range, and bind the parameter to a front-panel knob or
    pedal, a morph group, a MIDI controller or (for the morph knobs) the
    keyboard.

    It is built afresh from the patch's maps at every opening and applied
    through the editor core, which changes the model and queues or writes the
    instrument's messages. A ticked item shows what the parameter holds and
    offers no change: it is disabled, and chosen all the same it sends
    nothing. Both run on the message thread.
*/
namespace QORAssignmentMenu
{
/** The item ids; 0 means the menu was dismissed. */
enum ItemId : int
{
    defaultValue = 1,
    zeroMorph = 2,
    help = 3,
    firstKnob = 101, ///< + knob index 0..17
    pedal = 119,
    aftertouch = 120,
    onOffSwitch = 121,
    knobDisable = 122,
    firstMorphGroup = 201, ///< + group 0..3
    morphDisable = 222,
    firstController = 300, ///< + controller 0..120 other than 32 and 64
    modWheel = 301,
    mainVolume = 307,
    expressionPedal = 311,
    controllerDisable = 499,
    keyboardVelocity = 601,
    keyboardNote = 602,
    keyboardDisable = 699
};

/** The one parameter a menu acts on, as it was addressed when the menu opened. */
struct Target
{
    int slot = -1;
    int patchId = 0;
    int location = -1;
    int module = -1;
    int parameter = -1;
};

/** The menu for a parameter of the patch. Call it with the editor's lock held. */
juce::PopupMenu build (const QORPatch& patch, const Target& target, const QORParameter& parameter);

/** Applies a chosen id through the editor core. Takes the editor's lock to read
    what the id needs (the default value, the knob or controller to release).
    @returns true when the model was changed or a message went out; false for
             0, "Help", unknown ids, ids of the other form of the menu, a knob,
             morph group, controller or keyboard assignment the parameter holds
             already (changing nothing, they send nothing) and anything the
             editor core refused
*/
bool apply (QOREditor& editor, const Target& target, int id);

/** True for the ids of the MIDI controller items (300 + 0..120 other than 32 and 64). */
bool isControllerItem (int id) noexcept;
} // namespace QORAssignmentMenu
