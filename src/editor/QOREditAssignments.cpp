/*
 * Puts a parameter under a morph group, a knob or a MIDI controller, takes it off again, and ties
 * the keyboard to a morph group. Each edit finds its parameter or patch, checks its numbers,
 * changes the patch held by the editor and only then sends the matching message, so a refused edit
 * sends nothing. The patch keeps an assignment twice, in a map and in flags on the parameter, and
 * the assigning methods skip an edit as already done only when both agree. Where the parameter had
 * an assignment before, a change message goes out in place of an add message.
 */
#include "QOREditOperations.h"
#include "QOREditor.h"
#include "QORUnheardWrites.h"

#include "link/QOREditMessages.h"

namespace
{
// A free record never matches, whatever location and numbers it still carries. The match needs
// location, module and parameter together, since module numbers are looked up per location.
bool names (const QORKnobAssignment& r, int location, int module, int parameter) noexcept
{
    return ! r.isFree() && r.location == location && r.moduleIndex == module && r.parameterNumber == parameter;
}

// An entry whose parameterNumber is -1 counts as empty and never matches, not even when -1 is
// asked for.
bool names (const QORMidiControllerAssignment& c, int location, int module, int parameter) noexcept
{
    return c.parameterNumber != -1 && c.location == location && c.moduleIndex == module && c.parameterNumber == parameter;
}
} // namespace

//==============================================================================
bool QOREditOperations::addMorphAssignment (int slot, int patchId, int location, int morph, int module, int parameter)
{
    const EditScope scope (*this);

    // Tested before the parameter is looked up, so that the morph knobs get this reason and not
    // one about a parameter.
    if (location == QORSectionLocation::morph)
        return refuse ("assigning a morph group: the morph knobs cannot be morphed");

    auto* p = findParameter (slot, location, module, parameter, "assigning a morph group");

    if (p == nullptr)
        return false;

    // noGroup is both the mark for no group and the first number past the real ones, so 3 passes
    // while 4 and -1 are refused.
    if (! juce::isPositiveAndBelow (morph, QORMorphMap::noGroup))
        return refuse ("assigning morph group " + juce::String (morph) + ": there are groups 0..3");

    auto& map = editor.synth->getSlot (slot)->patch->morphMap;

    // The map decides whether this is a move or a new assignment. The shortcut below also needs
    // the parameter's flags to agree; when they differ from the map, the assignment is written and
    // sent again.
    if (auto* existing = map.findAssignment (location, module, parameter))
    {
        // The group it has: nothing changes, nothing to send.
        if (existing->morphGroup == morph && p->morphAssigned && p->morphGroup == morph)
            return true;

        // Moving to another group keeps the range.
        const auto range = existing->range;
        // The range was copied above because existing points into the map and must not be read
        // after this removal. Removing first also frees a place, so a full map can still move an
        // assignment to another group.
        map.removeAssignment (location, module, parameter, p);
        map.addAssignment (location, module, parameter, morph, range, p);

        // makeParameterMessage creates the message, addresses it and sets this pointer; the
        // returned owner is what keeps it alive. The pointer is for filling in the remaining
        // fields before the message is queued.
        QORSendMorphAssignmentChangeMessage* message;
        auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
        message->setMorph (morph);
        enqueue ({ owner });

        // The change removes the assignment and adds it again with range 0 on the
        // instrument; the range follows it there.
        if (range != 0)
        {
            // This must leave after the group change, which would otherwise reset it. A parameter
            // with range 20 going from group 1 to group 2 sends the change to 2 first and then
            // range 20; with range 0 the change alone is enough.
            QORSendMorphRangeChangeMessage* rangeMessage;
            auto rangeOwner = makeParameterMessage (slot, patchId, location, module, parameter, rangeMessage);
            rangeMessage->setRange (range);
            writeNowOrAfterQueued (slot, rangeOwner);
        }

        return true;
    }

    // A new assignment starts with range 0. The map refuses when it is full, and this is tested
    // before a message is made so that editor and instrument keep the same assignments.
    if (! map.addAssignment (location, module, parameter, morph, 0, p))
        return refuse ("assigning a morph group: the patch has " + juce::String (QORMorphMap::maxAssignments)
                       + " morph assignments already");

    QORSendAddMorphAssignmentMessage* message;
    auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
    message->setMorph (morph);
    enqueue ({ owner });
    return true;
}

bool QOREditOperations::removeMorphAssignment (int slot, int patchId, int location, int module, int parameter)
{
    const EditScope scope (*this);
    auto* p = findParameter (slot, location, module, parameter, "removing a morph assignment");

    if (p == nullptr)
        return false;

    // The removal itself tells whether there was an assignment: false means nothing was removed,
    // and nothing is sent.
    if (! editor.synth->getSlot (slot)->patch->morphMap.removeAssignment (location, module, parameter, p))
        return refuse ("removing a morph assignment: parameter " + juce::String (parameter) + " of module "
                       + juce::String (module) + " has none");

    // The range a loss left unheard has nothing to go back to now.
    editor.unheard->supersede (QORUnheardWrites::Kind::morphRange, slot, location, module, parameter);

    QORSendRemoveMorphAssignmentMessage* message;
    enqueue ({ makeParameterMessage (slot, patchId, location, module, parameter, message) });
    return true;
}

//==============================================================================
bool QOREditOperations::assignKnob (int slot, int patchId, int location, int module, int parameter, int knob)
{
    const EditScope scope (*this);
    auto* p = findParameter (slot, location, module, parameter, "assigning a knob");

    if (p == nullptr)
        return false;

    if (! juce::isPositiveAndBelow (knob, QORKnobAssignment::count))
        return refuse ("assigning knob " + juce::String (knob) + ": there are knobs 0.." + juce::String (QORKnobAssignment::count - 1));

    auto& patch = *editor.synth->getSlot (slot)->patch;

    // The parameter's own record, if its flags and the map agree on one.
    auto old = p->knobAssigned && juce::isPositiveAndBelow (p->knobIndex, QORKnobAssignment::count)
                       && names (patch.knobMap[(size_t) p->knobIndex], location, module, parameter)
                   ? p->knobIndex
                   : -1;

    // knob is in range here, so it can't equal the -1 that stands for no agreed record. If flags
    // and map disagree, the edit goes on as a new assignment.
    if (old == knob)
        return true;

    // old had to be worked out before this call, which rewrites the records it was read from. The
    // messages below still need it.
    patch.assignKnob (old, location, module, parameter, knob);

    // The instrument is told of a move and of a first assignment in different ways. Moving from
    // knob 3 to knob 5 sends a change with previous knob 3 and knob 5; a parameter without a knob
    // sends an add with knob 5 only.
    if (old >= 0)
    {
        QORSendKnobAssignChangeMessage* message;
        auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
        message->setPreviousKnob (old);
        message->setKnob (knob);
        enqueue ({ owner });
    }
    else
    {
        QORSendKnobAssignAddMessage* message;
        auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
        message->setKnob (knob);
        enqueue ({ owner });
    }

    return true;
}

bool QOREditOperations::removeKnobAssignment (int slot, int patchId, int knob)
{
    const EditScope scope (*this);
    auto* patch = findEditablePatch (slot, "releasing a knob");

    if (patch == nullptr)
        return false;

    // The range test has to stand first, since it guards the index into knobMap.
    if (! juce::isPositiveAndBelow (knob, QORKnobAssignment::count) || patch->knobMap[(size_t) knob].isFree())
        return refuse ("releasing knob " + juce::String (knob) + ": it is not assigned");

    // Read before the release, because the message needs the location of the assignment and the
    // record is free afterwards.
    const auto location = patch->knobMap[(size_t) knob].location;
    patch->removeKnobAssignment (knob);

    // Built by hand and not with makeParameterMessage: a release names the knob and its location,
    // not the module and parameter.
    auto* message = new QORSendKnobAssignRemoveMessage();
    QORSendMessage::Ptr owner (message);
    message->setSlot (slot);
    message->setPatchId (patchId);
    message->setLocation (location);
    message->setKnob (knob);
    enqueue ({ owner });
    return true;
}

//==============================================================================
bool QOREditOperations::assignMidiController (int slot, int patchId, int location, int module, int parameter, int controller)
{
    const EditScope scope (*this);
    auto* p = findParameter (slot, location, module, parameter, "assigning a MIDI controller");

    if (p == nullptr)
        return false;

    if (! isAssignableController (controller))
        return refuse ("assigning MIDI controller " + juce::String (controller) + ": not one a parameter can follow");

    auto& patch = *editor.synth->getSlot (slot)->patch;
    const auto& map = patch.midiControllerMap;

    // The parameter's own controller, if its flags and the map agree on one.
    const auto old = p->ctrlAssigned && juce::isPositiveAndBelow (p->ctrlNumber, QORMidiControllerMap::numControllers)
                             && names (map.byController[(size_t) p->ctrlNumber], location, module, parameter)
                         ? p->ctrlNumber
                         : -1;

    // As with knobs, old is -1 when flags and map disagree, which no assignable controller
    // matches, so the edit is then made and sent as an add.
    if (old == controller)
        return true;

    // The old controller is let go first, so that the parameter isn't left listed under two
    // controllers. assignKnob is instead handed the old knob and needs no separate call.
    if (old >= 0)
        patch.removeMidiController (old);

    patch.assignMidiController (location, module, parameter, controller);

    // Going from controller 7 to 11 sends one change carrying both numbers, not a release and an
    // add; a parameter without a controller sends an add with 11.
    if (old >= 0)
    {
        QORSendMidiControlAssignChangeMessage* message;
        auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
        message->setPreviousController (old);
        message->setController (controller);
        enqueue ({ owner });
    }
    else
    {
        QORSendMidiControlAssignAddMessage* message;
        auto owner = makeParameterMessage (slot, patchId, location, module, parameter, message);
        message->setController (controller);
        enqueue ({ owner });
    }

    return true;
}

bool QOREditOperations::removeMidiController (int slot, int patchId, int controller)
{
    const EditScope scope (*this);
    auto* patch = findEditablePatch (slot, "releasing a MIDI controller");

    if (patch == nullptr)
        return false;

    // No range test comes before this: the patch's answer alone decides whether there was
    // something to release. The message then needs no location, as the controller number
    // identifies the assignment.
    if (! patch->removeMidiController (controller))
        return refuse ("releasing MIDI controller " + juce::String (controller) + ": it is not assigned");

    auto* message = new QORSendMidiControlAssignRemoveMessage();
    QORSendMessage::Ptr owner (message);
    message->setSlot (slot);
    message->setPatchId (patchId);
    message->setController (controller);
    enqueue ({ owner });
    return true;
}

// Kind 0 means the keyboard isn't assigned, so this method also takes an assignment away; 1 and 2
// are the kinds that assign it.
bool QOREditOperations::setKeyboardAssignment (int slot, int patchId, int morph, int kind)
{
    const EditScope scope (*this);
    auto* patch = findEditablePatch (slot, "assigning the keyboard");

    if (patch == nullptr)
        return false;

    // Both limits are tested before morph is used as an index below. Group 3 with kind 2 passes;
    // group 4 or kind 3 is refused.
    if (! juce::isPositiveAndBelow (morph, QORMorphMap::noGroup) || ! juce::isPositiveAndBelow (kind, 3))
        return refuse ("assigning the keyboard to morph group " + juce::String (morph) + " as " + juce::String (kind)
                       + ": there are groups 0..3 and kinds 0..2");

    // The assignment it has, in the map and on the morph knob: nothing to send.
    const auto* knob = patch->morphSection.morphModule != nullptr ? patch->morphSection.morphModule->getParameter (morph) : nullptr;

    // Without a morph knob the map alone decides. With one, its kind and its flag must agree as
    // well: if map and knob both say kind 1 but the knob is flagged as not assigned, the
    // assignment is set and sent again.
    if (patch->morphMap.keyboardAssignment[(size_t) morph] == kind
        && (knob == nullptr || (knob->keyboardKind == kind && knob->keyboardAssigned == (kind != 0))))
        return true;

    patch->setMorphKeyboardAssignment (morph, kind);

    // This edit goes out through the protocol and not through enqueue, so the change is noted here
    // by hand.
    noteChange();
    getProtocol().sendKeyboardAssignAdd (slot, patchId, morph, kind);
    return true;
}
