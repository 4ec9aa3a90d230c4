#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/*  The steps of one seed of the random test of the program's window: what a
    musician, the instrument's panel and the system do, each at whatever the
    program stands in then. A random seed's steps follow from its number
    alone (so a failing seed runs again the same); the named seeds are the
    sequences that first showed a fault.
*/
struct Step
{
    enum class Kind
    {
        loss,           // the instrument stops answering
        back,           // and answers again
        wait,           // value ms
        panel,          // text: the control's panel action, played at once
        panelAt,        // text: KIND SLOT SKIP ACTION..., played as the instrument takes that request
        turnKnob,       // the selected slot's first morph knob dragged by value pixels a move (up when positive)
        portamento,     // the selected slot's portamento one step up
        selectSlotA,    // slot A's button
        addModule,      // a module dragged into the slot's poly area (through the editor core)
        clickBox,       // the box in front: its button named text, else button value (modulo their count)
        answerBoxes,    // clickBox on every box that stands in turn (at most six), until none stands
        keyAtBox,       // the key text at the front box's own window, focused as a window manager does
        key,            // the key text wherever the keyboard focus is
        closeButton,    // the window's close button (value 1: a window manager's close)
        hideWindow,     // the program's window taken off the display (minimised) for value ms, then shown again
        expectAnswered, // the question of the slot no longer waits (after keys that answer it)
        signal,         // value: the signal that ends the program (started again when steps follow)
        menu,           // text: the menu of the window's menu bar opened, and left open
        command,        // text: MENU/ITEM chosen through the menu bar (a disabled one leaves the menu open)
        typeAtBox,      // text typed into the front box's text field (a chooser's name), then Return
        sidePanel,      // value 0: the side panel opened at its "Synth" tab; 1: closed
        store,          // the slot's patch stored at row value of the side panel's bank, through the row's menu
        deleteRow,      // the patch at row value deleted, through the row's menu
        loadRow         // the patch at row value loaded into the selected slot (a double click)
    };

    Kind kind = Kind::wait;
    int slot = 0;
    int value = 0;
    juce::String text;

    juce::String describe() const;
};

/** The steps of a seed: a number (random steps, count of them before the
    signal: losses, the panel, edits, boxes, the close button, minimising),
    "m" and a number (as many random steps among all the musician does:
    besides, the menus, New, Open and Save with their choosers, the Midi
    dialog, the side panel's stores, loads and deletes, and signals at any
    step) or a named sequence ("point4", "point5", "point6", "minimised",
    "lossduringreads", "sidepanel"); empty for no such seed.
*/
std::vector<Step> stepsForSeed (const std::string& seed, int count);
