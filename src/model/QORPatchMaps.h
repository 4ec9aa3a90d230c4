#pragma once

#include "QORModule.h"

/*  The assignment maps of a patch: morph groups, the 23 knob records and the
    128 MIDI controllers, with the per-module custom values and the notes held
    for the voices. Plain values; every change runs under the model lock.
*/

struct QORMorphAssignment
{
    int location = 0;
    int moduleIndex = 0;
    int parameterNumber = 0;
    int morphGroup = 0; // 0..3
    int range = 0;      // signed, -127..127

    bool operator== (const QORMorphAssignment& o) const noexcept
    {
        return location == o.location && moduleIndex == o.moduleIndex && parameterNumber == o.parameterNumber
               && morphGroup == o.morphGroup && range == o.range;
    }
};

struct QORMorphMap
{
    static constexpr int maxAssignments = 25;
    static constexpr int noGroup = 4;

    /** Adds an assignment and marks the parameter, the one the first three
        arguments name.
        @returns false, changing nothing, when the map is full, the group is not
                 0..3 or the parameter is missing (null, or of another number)
    */
    bool addAssignment (int location, int moduleIndex, int parameterNumber, int morphGroup, int range, QORParameter* parameter);

    /** Removes the first assignment of the parameter; its marks then follow
        another assignment of it, if one is left, and are cleared otherwise.
        @returns false when the parameter had none
    */
    bool removeAssignment (int location, int moduleIndex, int parameterNumber, QORParameter* parameter);

    /** The first assignment of that parameter, or nullptr. */
    QORMorphAssignment* findAssignment (int location, int moduleIndex, int parameterNumber) noexcept;

    std::array<int, 4> keyboardAssignment {}; // per group: 0 none, 1 velocity, 2 note
    std::array<int, 4> morphValue {};
    juce::Array<QORMorphAssignment> assignments;
};

struct QORKnobAssignment
{
    static constexpr int count = 23; // 0..17 panel knobs, 18 pedal, 19 aftertouch, 20 on/off, 21, 22
    static constexpr int panelKnobs = 18;

    int knob = 0;
    int location = 0;
    int moduleIndex = -1;
    int parameterNumber = -1;

    bool isFree() const noexcept { return parameterNumber == -1; }
};

struct QORMidiControllerAssignment
{
    int location = 0;
    int moduleIndex = -1;
    int parameterNumber = -1;
    int controller = -1;

    bool operator== (const QORMidiControllerAssignment& o) const noexcept
    {
        return location == o.location && moduleIndex == o.moduleIndex && parameterNumber == o.parameterNumber
               && controller == o.controller;
    }
};

/** The order of QORMidiControllerMap::assigned: by location, then controller. */
bool midiControllerAssignmentLess (const QORMidiControllerAssignment& a, const QORMidiControllerAssignment& b) noexcept;

struct QORMidiControllerMap
{
    static constexpr int numControllers = 128;

    QORMidiControllerMap();

    /** Binds the controller to the parameter, the one the first three arguments name.
        @returns false, changing nothing, when the controller is out of range or
                 the parameter is missing (null, or of another number)
    */
    bool setAssignment (int location, int moduleIndex, int parameterNumber, QORParameter* parameter, int controller);

    /** Makes the parameter's controller marks agree with the table: a parameter
        held by several controllers keeps the one it names while that still holds it.
    */
    void refreshMarks (QORParameter& parameter, int location, int moduleIndex, int parameterNumber) const noexcept;

    juce::Array<QORMidiControllerAssignment> assigned;
    std::array<QORMidiControllerAssignment, numControllers> byController;
};

struct QORCustomValues
{
    int location = 0;
    int moduleIndex = 0;
    int count = 0; // 1..2
    std::array<int, 2> values {};

    bool operator== (const QORCustomValues& o) const noexcept
    {
        return location == o.location && moduleIndex == o.moduleIndex && count == o.count && values == o.values;
    }
};

struct QORCurrentNote
{
    int note = 64;
    int attackVelocity = 0;
    int releaseVelocity = 0;

    bool operator== (const QORCurrentNote& o) const noexcept
    {
        return note == o.note && attackVelocity == o.attackVelocity && releaseVelocity == o.releaseVelocity;
    }
};
