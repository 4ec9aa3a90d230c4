#pragma once

#include "QORBitStream.h"
#include "QORMessage.h"
#include "../model/QORPatch.h"
#include "../model/QORSynth.h"

/*  The patch modification encoder: the records of one edit (cables added,
    removed or recoloured, modules added, deleted or renamed, custom values,
    assignments dropped with a deleted module, the global settings) written into
    a bit stream and cut into frames.

    Two modes: 8-bit (base 0x50), where every stream byte is one SysEx data byte
    and so every record byte keeps its top bit 0; and 7-bit (base 0x70), where the
    stream travels as 7-bit values. Each record writer ends its record; a caller
    that appends a record of its own with appendBits calls endRecord after it.

    A payload too long for one frame is cut at record boundaries into several
    independent frames, each a complete single-frame modification (first and last
    flags set) that the instrument acknowledges on its own. Every frame fits 173
    bytes and no data byte of it is 0x80 or more.
*/
class QORPatchModificationEncoder final
{
public:
    static constexpr int eightBitBase = 0x50;
    static constexpr int sevenBitBase = 0x70;

    /** Largest frame: 173 bytes, so at most 165 payload bytes (8-bit) or 166 values (7-bit). */
    static constexpr int maxFrameBytes = 173;
    static constexpr int maxPayloadBytes = 165;
    static constexpr int maxValues = 166;

    /** Record kinds (the first byte of each record). */
    struct Kind
    {
        enum : int
        {
            synthSettings = 3,
            releaseController = 35,
            releaseKnob = 38,
            addModule = 48,
            deleteModule = 50,
            renameModule = 51,
            customValues = 66,
            addCable = 80,
            deleteCable = 81,
            cableColour = 84,
            releaseMorph = 100
        };
    };

    /** commandBase: eightBitBase or sevenBitBase. */
    explicit QORPatchModificationEncoder (int commandBase) noexcept : base (commandBase) {}

    //==============================================================================
    /** A kind-81 record (delete a cable) from a cable change. */
    void writeCableRecord (const QORCableModification& change);

    /** A cable change of any kind (80 add, 81 delete, 84 colour). */
    void writeCableModification (const QORCableModification& change);

    /** 8-bit records of a module deletion and a rename. */
    void writeControllerRelease (int controller);
    void writeKnobRelease (int knob);
    void writeMorphRelease (int location, int moduleIndex, int parameterNumber);
    void writeModuleDeletion (int location, int moduleIndex);

    /** Renames a module: at most 16 characters; one the 8-bit record cannot carry becomes '?'. */
    void writeModuleRename (int location, int moduleIndex, const juce::String& name);

    /** 7-bit record: a module's custom values (n of 1..2). */
    void writeCustomValues (int location, int moduleIndex, int count, const std::array<int, 2>& values);

    /** 7-bit record: a new module with its default values, name and no cables. */
    void writeAddModule (const QORModule& module);

    /** 7-bit record: the global settings, the synth name and the four slots' channels. */
    void writeSynthSettings (const QORSynth& synth);

    //==============================================================================
    /** Marks the end of a record appended with appendBits on getStream(). */
    void endRecord();

    QORBitStream& getStream() noexcept { return stream; }
    int getRecordCount() const noexcept { return recordCount; }

    /** Cuts the stream into frames. An empty stream gives no frame. */
    std::vector<QORSysExFrame> makeFrames() const;

private:
    QORSysExFrame makeFrame (int firstBit, int endBit) const;

    int base;
    QORBitStream stream;
    int recordCount = 0;
    std::vector<int> recordEnds;
};
