#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/*  What the simulated instrument holds: its patches, settings and memory, as
    plain values of its own. They are filled from the system's patch model
    (SimModel.h) or built directly by tests, and compared with what the system
    reads back, field by field.
*/
namespace qorsim
{
//==============================================================================
struct Module
{
    int type = 0;
    int index = 0;
    int column = 0;
    int row = 0;
    juce::String name;
    std::vector<int> values; // parameter values by parameter number

    bool operator== (const Module& o) const
    {
        return type == o.type && index == o.index && column == o.column && row == o.row && name == o.name
               && values == o.values;
    }
};

/** A cable; end 1 is listed first on the wire (the output end when it has one), end 2 is an input. */
struct Cable
{
    int colour = 0;
    int module1 = 0, connector1 = 0, direction1 = 0;
    int module2 = 0, connector2 = 0;

    bool operator== (const Cable& o) const
    {
        return colour == o.colour && module1 == o.module1 && connector1 == o.connector1
               && direction1 == o.direction1 && module2 == o.module2 && connector2 == o.connector2;
    }
};

/** One area of a patch (poly or common). */
struct Area
{
    std::vector<Module> modules;
    std::vector<Cable> cables;

    Module* findModule (int index);
    const Module* findModule (int index) const;

    bool operator== (const Area& o) const { return modules == o.modules && cables == o.cables; }
};

struct Header
{
    int keyboardRangeMin = 0, keyboardRangeMax = 127;
    int velocityRangeMin = 0, velocityRangeMax = 127;
    int bendRange = 12;
    int portamentoTime = 0;
    bool portamentoAuto = false;
    bool pedalMode = true;
    int voices = 1;
    int separatorPosition = 600;
    int octaveShift = 3;
    std::array<bool, 7> cableVisible { { true, true, true, true, true, true, true } };
    bool voiceRetriggerCommon = true;
    bool voiceRetriggerPoly = true;

    bool operator== (const Header& o) const
    {
        return keyboardRangeMin == o.keyboardRangeMin && keyboardRangeMax == o.keyboardRangeMax
               && velocityRangeMin == o.velocityRangeMin && velocityRangeMax == o.velocityRangeMax
               && bendRange == o.bendRange && portamentoTime == o.portamentoTime
               && portamentoAuto == o.portamentoAuto && pedalMode == o.pedalMode && voices == o.voices
               && separatorPosition == o.separatorPosition && octaveShift == o.octaveShift
               && cableVisible == o.cableVisible && voiceRetriggerCommon == o.voiceRetriggerCommon
               && voiceRetriggerPoly == o.voiceRetriggerPoly;
    }
};

/** range is signed (-127..127); the wire carries its low 8 bits. */
struct MorphAssignment
{
    int location = 0, module = 0, parameter = 0, group = 0, range = 0;

    bool operator== (const MorphAssignment& o) const
    {
        return location == o.location && module == o.module && parameter == o.parameter && group == o.group
               && range == o.range;
    }
};

struct Knob
{
    bool assigned = false;
    int location = 0, module = 0, parameter = 0;

    bool operator== (const Knob& o) const
    {
        return assigned == o.assigned
               && (! assigned || (location == o.location && module == o.module && parameter == o.parameter));
    }
};

struct Controller
{
    int controller = 0, location = 0, module = 0, parameter = 0;

    bool operator== (const Controller& o) const
    {
        return controller == o.controller && location == o.location && module == o.module
               && parameter == o.parameter;
    }
};

struct CustomValues
{
    int location = 0, module = 0;
    std::vector<int> values;

    bool operator== (const CustomValues& o) const
    {
        return location == o.location && module == o.module && values == o.values;
    }
};

struct Note
{
    int note = 64, attack = 0, release = 0;

    bool operator== (const Note& o) const { return note == o.note && attack == o.attack && release == o.release; }
};

//==============================================================================
struct Patch
{
    static constexpr int numKnobs = 23;

    juce::String name { "NO NAME" };
    Header header;
    Area poly, common;
    std::array<int, 4> morphValues {};
    std::array<int, 4> keyboardAssignments {};
    std::vector<MorphAssignment> morphs;
    std::array<Knob, numKnobs> knobs {};
    std::vector<Controller> controllers;
    std::vector<CustomValues> customs;
    std::vector<Note> notes { Note {}, Note {} };

    /** The poly area for location 1, the common area for 0, none otherwise. */
    Area* area (int location);
    const Area* area (int location) const;

    bool operator== (const Patch& o) const
    {
        return name == o.name && header == o.header && poly == o.poly && common == o.common
               && morphValues == o.morphValues && keyboardAssignments == o.keyboardAssignments
               && morphs == o.morphs && knobs == o.knobs && controllers == o.controllers && customs == o.customs
               && notes == o.notes;
    }
    bool operator!= (const Patch& o) const { return ! operator== (o); }
};

//==============================================================================
struct Settings
{
    bool midiClockSource = false;
    int minVelocityScale = 0;
    bool ledsActive = true;
    int maxVelocityScale = 127;
    int midiClockBpm = 120;
    bool localOn = true;
    bool keyboardMode = false;
    bool pedalPolarity = false;
    int globalSync = 0;
    int masterTune = 0; // 8-bit form, as the settings section carries it
    bool programChangeReceive = true;
    bool programChangeSend = false;
    bool knobMode = false;
    juce::String name { "Sim Modular" };
    std::array<int, 4> midiChannels { { 0, 1, 2, 3 } };
    std::array<bool, 4> slotActive { { true, false, false, false } };
    int selectedSlot = 0;
    std::array<int, 4> voiceCounts { { 1, 1, 1, 1 } };
};

/** The instrument's identity, as its handshake reply gives it. */
struct Identity
{
    int model = 0; // 0 keyboard, 1 rack, 2 micro (one slot)
    int serialNumber = 4711;
    int osVersionMajor = 3;
    int osVersionMinor = 3;
};

struct MemoryEntry
{
    bool used = false;
    Patch patch;
};

static constexpr int numBanks = 9;
static constexpr int numPositions = 99;
} // namespace qorsim
