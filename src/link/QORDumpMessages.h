#pragma once

#include "QORMessage.h"
#include "../model/QORPatch.h"
#include "../model/QORModuleTable.h"

/*  The section dumps the instrument sends when a slot is read: modules, cables,
    parameter values, names and custom values of one area, and the patch's morph,
    knob and controller maps and current notes. The section decoder builds them
    from command-code-30 frames; they are always replies.
*/

//==============================================================================
/** One module of a module-list dump. */
struct QORModuleDumpEntry
{
    int location = 0, type = 0, index = 0, column = 0, row = 0;
    juce::String name;
};

/** The modules of one area (section 74). */
class QORModuleDumpMessage final : public QORReceiveMessage
{
public:
    QORModuleDumpMessage() noexcept : QORReceiveMessage (QORMessageType::moduleDump) {}
    const char* getClassName() const noexcept override { return "QORModuleDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<QORModuleDumpEntry> modules;
};

/** The cables of one area (section 82), each a record of kind 80 (add). */
class QORCableDumpMessage final : public QORReceiveMessage
{
public:
    QORCableDumpMessage() noexcept : QORReceiveMessage (QORMessageType::cableDump) {}
    const char* getClassName() const noexcept override { return "QORCableDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<QORCableModification> cables;
};

/** The parameter values of one module in a parameter dump. */
struct QORParameterDumpEntry
{
    static constexpr int maxValues = 64;

    juce::int64 count = 0;
    std::array<int, maxValues> values {};
    int index = 0;
    int type = 0;
};

/** The parameter values of one area (section 77). Widths and counts come from
    the module-type table; the dump stops at the first module whose type has no
    definition (stoppedAtType holds that type, -1 when the dump was complete), so
    that no value lands in the wrong module.
*/
class QORParameterDumpMessage final : public QORReceiveMessage
{
public:
    QORParameterDumpMessage() noexcept : QORReceiveMessage (QORMessageType::parameterDump) {}
    const char* getClassName() const noexcept override { return "QORParameterDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    int moduleCount = 0; // entries in modules
    std::vector<QORParameterDumpEntry> modules;
    int announcedModuleCount = 0; // as the section states it
    int stoppedAtType = -1;
};

/** The morph map (section 101). Ranges are the 8-bit form of the wire (200 for -56). */
class QORMorphMapDumpMessage final : public QORReceiveMessage
{
public:
    QORMorphMapDumpMessage() noexcept : QORReceiveMessage (QORMessageType::morphMapDump) {}
    const char* getClassName() const noexcept override { return "QORMorphMapDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::array<int, 4> morphValues {};
    std::array<int, 4> keyboardAssignments {};
    std::vector<QORMorphAssignment> assignments;
};

/** The assigned knobs of the knob map (section 98). */
class QORKnobMapDumpMessage final : public QORReceiveMessage
{
public:
    QORKnobMapDumpMessage() noexcept : QORReceiveMessage (QORMessageType::knobMapDump) {}
    const char* getClassName() const noexcept override { return "QORKnobMapDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<QORKnobAssignment> knobs;
};

/** The MIDI controller map (section 96). */
class QORMIDIControlMapDumpMessage final : public QORReceiveMessage
{
public:
    QORMIDIControlMapDumpMessage() noexcept : QORReceiveMessage (QORMessageType::midiControlMapDump) {}
    const char* getClassName() const noexcept override { return "QORMIDIControlMapDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<QORMidiControllerAssignment> controllers;
};

/** The module names of one area (section 90). */
class QORNameDumpMessage final : public QORReceiveMessage
{
public:
    QORNameDumpMessage() noexcept : QORReceiveMessage (QORMessageType::nameDump) {}
    const char* getClassName() const noexcept override { return "QORNameDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<juce::String> names;
    std::vector<int> indices;
};

/** The notes held for the voices (section 105). */
class QORNoteDumpMessage final : public QORReceiveMessage
{
public:
    static constexpr int maxNotes = 32;

    QORNoteDumpMessage() noexcept : QORReceiveMessage (QORMessageType::noteDump) {}
    const char* getClassName() const noexcept override { return "QORNoteDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::array<QORCurrentNote, maxNotes> notes {};
    int noteCount = 0;
};

/** The custom values of one area (section 91); each entry carries its location. */
class QORCustomDumpMessage final : public QORReceiveMessage
{
public:
    QORCustomDumpMessage() noexcept : QORReceiveMessage (QORMessageType::customDump) {}
    const char* getClassName() const noexcept override { return "QORCustomDumpMessage"; }
    void addFields (juce::DynamicObject& fields) const override;

    std::vector<QORCustomValues> entries;
};
