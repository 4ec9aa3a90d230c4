/*
 * Builds the popup menu that binds one parameter to knobs, morph groups, MIDI controllers or the
 * keyboard, and carries out the item picked from it. The build side only reads the patch's maps
 * and the parameter's fields, turning them into ticked, greyed or labelled items. The apply side
 * gets back just an item id, so it looks the parameter up again from the Target, as the model may
 * have changed while the menu was open. Such lookups hold the editor's lock, which is let go
 * before the editor is called to make the change.
 */
#include "QORAssignmentMenu.h"

#include "model/QORSection.h"

#include <functional>

namespace QORAssignmentMenu
{
namespace
{
bool namesTarget (const QORKnobAssignment& r, const Target& t) noexcept
{
    return ! r.isFree() && r.location == t.location && r.moduleIndex == t.module && r.parameterNumber == t.parameter;
}

// A record with parameter -1 names nothing. Without that check it could match a default Target,
// whose parameter is -1 as well.
bool namesTarget (const QORMidiControllerAssignment& c, const Target& t) noexcept
{
    return c.parameterNumber != -1 && c.location == t.location && c.moduleIndex == t.module
           && c.parameterNumber == t.parameter;
}

void addItem (juce::PopupMenu& menu, int id, const juce::String& text, bool enabled = true, bool ticked = false)
{
    menu.addItem (id, text, enabled, ticked);
}

// Compares each panel knob's record with the target: a match is ticked and disabled, a knob held
// by another parameter stays selectable but reads "(used)", and a single match is enough to enable
// "Disable".
juce::PopupMenu buildKnobs (const QORPatch& patch, const Target& target)
{
    juce::PopupMenu menu;
    auto holdsPanelKnob = false;

    for (int k = 0; k < QORKnobAssignment::panelKnobs; ++k)
    {
        const auto& record = patch.knobMap[(size_t) k];
        const auto mine = namesTarget (record, target);
        holdsPanelKnob = holdsPanelKnob || mine;

        auto text = "knob " + juce::String (k + 1);

        if (! record.isFree() && ! mine)
            text << " (used)";

        // The knob it has is shown, not offered.
        addItem (menu, firstKnob + k, text, ! mine, mine);

        // Separators after k = 5, 11 and 14 set off knobs 1-6, 7-12 and 13-15; the one after the
        // loop closes the last group.
        if (k == 5 || k == 11 || k == 14)
            menu.addSeparator();
    }

    menu.addSeparator();
    addItem (menu, pedal, "Pedal");
    addItem (menu, aftertouch, "Aftertouch");
    addItem (menu, onOffSwitch, "On/Off");
    menu.addSeparator();
    addItem (menu, knobDisable, "Disable", holdsPanelKnob);
    return menu;
}

juce::PopupMenu buildMorph (const QORPatch& patch, const QORParameter& parameter)
{
    juce::PopupMenu menu;
    const auto roomLeft = patch.morphMap.assignments.size() < QORMorphMap::maxAssignments;

    // noGroup serves as the loop's end. Groups count from 0, so group 0 gets id 201 and reads
    // "group 1".
    for (int g = 0; g < QORMorphMap::noGroup; ++g)
        addItem (menu, firstMorphGroup + g, "group " + juce::String (g + 1), roomLeft && parameter.morphGroup != g,
                 parameter.morphGroup == g);

    menu.addSeparator();
    addItem (menu, morphDisable, "Disable", parameter.morphAssigned);
    return menu;
}

// Labels each taken controller with its holder, in the form "control : 74 module :: parameter".
// The target's own controller is ticked instead and gets no such label.
juce::PopupMenu buildOtherControllers (const QORPatch& patch, const Target& target)
{
    juce::PopupMenu menu;
    const auto& assigned = patch.midiControllerMap.assigned;

    for (int n = 0; n <= 120; ++n)
    {
        // These must be the numbers isControllerItem leaves out; an item shown for one it refuses
        // would do nothing when chosen.
        if (n == 32 || n == 64)
            continue;

        auto text = "control : " + juce::String (n);
        auto ticked = false;

        for (const auto& a : assigned)
        {
            if (a.controller != n)
                continue;

            if (namesTarget (a, target))
            {
                ticked = true;
            }
            else if (auto* holder = patch.findModule (a.location, a.moduleIndex))
            {
                text << " " << holder->name;

                if (auto* p = juce::isPositiveAndBelow (a.parameterNumber, holder->parameters.size())
                                  ? holder->parameters[a.parameterNumber]
                                  : nullptr)
                    text << " :: " << p->name;
            }

            // The first record with this controller number settles the label and the tick; later
            // ones are not looked at.
            break;
        }

        addItem (menu, firstController + n, text, ! ticked, ticked);
    }

    return menu;
}

// The three named items are shortcuts: ids 301, 311 and 307 are firstController plus 1, 11 and 7.
// The same ids appear again under "other", so apply treats both places alike.
juce::PopupMenu buildControllers (const QORPatch& patch, const Target& target, const QORParameter& parameter)
{
    juce::PopupMenu menu;
    addItem (menu, modWheel, "ModWheel");
    addItem (menu, expressionPedal, "Expression Pedal");
    addItem (menu, mainVolume, "Main Volume");
    menu.addSeparator();
    menu.addSubMenu ("other", buildOtherControllers (patch, target));
    menu.addSeparator();
    addItem (menu, controllerDisable, "Disable", parameter.ctrlAssigned);
    return menu;
}

// keyboardKind 1 is velocity and 2 is note; apply sends the same numbers, so the two places must
// change together.
juce::PopupMenu buildKeyboard (const QORParameter& parameter)
{
    juce::PopupMenu menu;
    addItem (menu, keyboardVelocity, "Velocity", parameter.keyboardKind != 1, parameter.keyboardKind == 1);
    addItem (menu, keyboardNote, "Note", parameter.keyboardKind != 2, parameter.keyboardKind == 2);
    menu.addSeparator();
    addItem (menu, keyboardDisable, "Disable", parameter.keyboardAssigned);
    return menu;
}

// The parameter the target names in the slot's current patch, or nullptr.
// Call with the editor's lock held.
QORParameter* findParameter (QOREditor& editor, const Target& t)
{
    // Any link may be missing (synth, slot, patch or module); the chain then ends in nullptr
    // instead of dereferencing it.
    auto* s = editor.synth != nullptr ? editor.synth->getSlot (t.slot) : nullptr;
    auto* m = s != nullptr && s->patch != nullptr ? s->patch->findModule (t.location, t.module) : nullptr;

    if (m == nullptr || ! juce::isPositiveAndBelow (t.parameter, m->parameters.size()))
        return nullptr;

    return m->parameters[t.parameter];
}

// Checks both sides of the link before removing it: the parameter must say it has a knob, and that
// knob's record in the map must name the parameter. If they disagree, the knob may belong to
// another parameter and is left alone.
bool releaseKnob (QOREditor& editor, const Target& t)
{
    int knob = -1;

    {
        const juce::ScopedLock sl (editor.lock);
        auto* p = findParameter (editor, t);

        // Only the knob that still holds this parameter is released.
        if (p == nullptr || ! p->knobAssigned || ! juce::isPositiveAndBelow (p->knobIndex, QORKnobAssignment::count))
            return false;

        // Needs no null checks: findParameter found the parameter under this same lock, so synth,
        // slot and patch exist.
        auto* s = editor.synth->getSlot (t.slot);

        if (! namesTarget (s->patch->knobMap[(size_t) p->knobIndex], t))
            return false;

        knob = p->knobIndex;
    }

    return editor.removeKnobAssignment (t.slot, t.patchId, knob);
}

// Works like releaseKnob, but checks the map through byController, which is indexed by the
// controller number, so no search of the assigned list is needed.
bool releaseController (QOREditor& editor, const Target& t)
{
    int controller = -1;

    {
        const juce::ScopedLock sl (editor.lock);
        auto* p = findParameter (editor, t);

        if (p == nullptr || ! p->ctrlAssigned || ! juce::isPositiveAndBelow (p->ctrlNumber, QORMidiControllerMap::numControllers))
            return false;

        auto* s = editor.synth->getSlot (t.slot);

        if (! namesTarget (s->patch->midiControllerMap.byController[(size_t) p->ctrlNumber], t))
            return false;

        controller = p->ctrlNumber;
    }

    return editor.removeMidiController (t.slot, t.patchId, controller);
}

// True when the target's parameter is there and `stands` says it holds what
// the item would set: the choice changes nothing (the ticked items).
bool alreadyHolds (QOREditor& editor, const Target& t, const std::function<bool (const QORParameter&)>& stands)
{
    const juce::ScopedLock sl (editor.lock);
    // A parameter that cannot be found also gives true, so callers stop and send nothing for a
    // target that is gone.
    auto* p = findParameter (editor, t);
    return p == nullptr || stands (*p);
}

bool assignKnob (QOREditor& editor, const Target& t, int knob)
{
    // The knob it holds already: nothing to send.
    if (alreadyHolds (editor, t, [knob] (const QORParameter& p)
                      { return p.knobAssigned && p.knobIndex == knob; }))
        return false;

    return editor.assignKnob (t.slot, t.patchId, t.location, t.module, t.parameter, knob);
}
} // namespace

//==============================================================================
bool isControllerItem (int id) noexcept
{
    // Ids 300 to 420 map to 0 to 120; 332 and 364 drop out, and controllerDisable at 499 lies
    // beyond the range.
    const auto n = id - firstController;
    return n >= 0 && n <= 120 && n != 32 && n != 64;
}

// A morph knob gets a "Keyboard" submenu in place of "Morph" and has no "Zero Morph", in step with
// the ids apply turns down for each form.
juce::PopupMenu build (const QORPatch& patch, const Target& target, const QORParameter& parameter)
{
    juce::PopupMenu menu;
    addItem (menu, defaultValue, "Default Value");

    if (target.location == QORSectionLocation::morph)
    {
        menu.addSeparator();
        menu.addSubMenu ("Knobs", buildKnobs (patch, target));
        menu.addSubMenu ("Midi Controller", buildControllers (patch, target, parameter));
        menu.addSubMenu ("Keyboard", buildKeyboard (parameter));
    }
    else
    {
        addItem (menu, zeroMorph, "Zero Morph");
        menu.addSeparator();
        menu.addSubMenu ("Knobs", buildKnobs (patch, target));
        menu.addSubMenu ("Morph", buildMorph (patch, parameter));
        menu.addSubMenu ("Midi Controller", buildControllers (patch, target, parameter));
    }

    menu.addSeparator();
    addItem (menu, help, "Help");
    return menu;
}

bool apply (QOREditor& editor, const Target& t, int id)
{
    const auto inMorphArea = t.location == QORSectionLocation::morph;

    if (id == defaultValue)
    {
        int value = 0;

        {
            const juce::ScopedLock sl (editor.lock);
            auto* p = findParameter (editor, t);

            if (p == nullptr)
                return false;

            value = p->clampToRange (p->defaultValue);
        }

        return editor.setParameterValue (t.slot, t.patchId, t.location, t.module, t.parameter, value);
    }

    if (id == zeroMorph)
        return ! inMorphArea && editor.setMorphRange (t.slot, t.patchId, t.location, t.module, t.parameter, 0);

    // The three ids after the panel knobs belong to the same range: pedal gives 119 - 101 = 18,
    // aftertouch 19 and the switch 20. It ends at 121, just before knobDisable.
    if (id >= firstKnob && id < firstKnob + QORKnobAssignment::panelKnobs + 3)
        return assignKnob (editor, t, id - firstKnob);

    if (id == knobDisable)
        return releaseKnob (editor, t);

    if (id >= firstMorphGroup && id < firstMorphGroup + QORMorphMap::noGroup)
    {
        const auto group = id - firstMorphGroup;
        return ! inMorphArea
               && ! alreadyHolds (editor, t, [group] (const QORParameter& p)
                                  { return p.morphAssigned && p.morphGroup == group; })
               && editor.addMorphAssignment (t.slot, t.patchId, t.location, group, t.module, t.parameter);
    }

    if (id == morphDisable)
        return ! inMorphArea && editor.removeMorphAssignment (t.slot, t.patchId, t.location, t.module, t.parameter);

    if (isControllerItem (id))
    {
        const auto controller = id - firstController;
        return ! alreadyHolds (editor, t, [controller] (const QORParameter& p)
                               { return p.ctrlAssigned && p.ctrlNumber == controller; })
               && editor.assignMidiController (t.slot, t.patchId, t.location, t.module, t.parameter, controller);
    }

    if (id == controllerDisable)
        return releaseController (editor, t);

    if (inMorphArea && (id == keyboardVelocity || id == keyboardNote || id == keyboardDisable))
    {
        // A morph knob's number is its morph group.
        const auto kind = id == keyboardVelocity ? 1 : (id == keyboardNote ? 2 : 0);
        // For kind 0 this holds when keyboardKind is 0 and keyboardAssigned is false, so "Disable"
        // on an unbound knob sends nothing.
        return ! alreadyHolds (editor, t, [kind] (const QORParameter& p)
                               { return p.keyboardKind == kind && p.keyboardAssigned == (kind != 0); })
               && editor.setKeyboardAssignment (t.slot, t.patchId, t.parameter, kind);
    }

    return false;
}
} // namespace QORAssignmentMenu
