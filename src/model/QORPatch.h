#pragma once

#include "QORPatchMaps.h"
#include "QORSection.h"

/*  One patch as the editor holds it: header settings, name and notes, the three
    sections, the assignment maps, custom values and the notes held for the voices.

    Patches are shared, reference-counted objects: a slot's patch is replaced by a
    new object, never rebuilt in place, and a view or thread that still holds the
    old one keeps it alive until it lets go. Every change runs under the editor's
    model lock, held by the caller.
*/
class QORPatch final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QORPatch>;

    QORPatch();

    /** 0 common, 1 poly, 2 morph; nullptr for anything else. */
    QORSection* getSection (int location) const noexcept;

    QORModule* findModule (int location, int moduleIndex) const noexcept;
    QORParameter* findParameter (int location, int moduleIndex, int parameterNumber) const noexcept;

    /** Sets the requested voices and makes requested + 1 fresh current notes. */
    void setVoices (int requested);

    /** Adds a module to the poly (1) or common (0) section and enters it in the
        LED, meter and custom-value lists.
        @returns the module, or nullptr when the location, type or index is refused
    */
    QORModule* addModule (int location, int type, int column, int row, int index);

    /** Removes a module with its cables, its assignments and its list entries.
        @returns the cable changes (empty when there was no such module or no cable)
    */
    QORCableModifications removeModule (int location, int moduleIndex);

    /** Renames a module; nothing when it does not exist. */
    void setModuleName (int location, int moduleIndex, const juce::String& newName);

    /** Moves a parameter from knob currentKnob (any value outside 0..22: none) to knob.
        @returns false, changing nothing, when knob is outside 0..22 or the
                 parameter does not exist
    */
    bool assignKnob (int currentKnob, int location, int moduleIndex, int parameterNumber, int knob);

    /** Frees a knob record and clears its parameter's flags. */
    bool removeKnobAssignment (int knob);

    /** Binds a controller 0..127 to the parameter, taking it from any parameter that held it.
        @returns false, changing nothing, when the controller is out of range or
                 the parameter does not exist
    */
    bool assignMidiController (int location, int moduleIndex, int parameterNumber, int controller);

    /** Frees a controller and clears its parameter's flags. */
    bool removeMidiController (int controller);

    /** Assigns an existing parameter to a morph group (QORMorphMap::addAssignment).
        @returns false, changing nothing, when the parameter does not exist, the
                 group is not 0..3 or the map is full
    */
    bool addMorphAssignment (int location, int moduleIndex, int parameterNumber, int morphGroup, int range);

    /** Removes a parameter's morph assignment (QORMorphMap::removeAssignment). */
    bool removeMorphAssignment (int location, int moduleIndex, int parameterNumber);

    /** Sets the morph keyboard assignment of a group (0 none, 1 velocity, 2 note). */
    bool setMorphKeyboardAssignment (int morphGroup, int kind);

    /** Sets a module's custom values and its entry in the patch's list.
        @returns false when the module does not exist or count is not 1..2
    */
    bool setCustomValues (int location, int moduleIndex, int count, std::array<int, 2> values);

    /** The order of meterModuleKeys: poly modules first, each group by module index. */
    static bool meterKeyLess (int a, int b) noexcept;

    //==============================================================================
    QORMorphMap morphMap;
    QORMidiControllerMap midiControllerMap;
    std::array<QORKnobAssignment, QORKnobAssignment::count> knobMap;
    juce::Array<QORCustomValues> customValues;
    juce::String versionLine;
    int keyboardRangeMax = 127, keyboardRangeMin = 0;
    int velocityRangeMax = 127, velocityRangeMin = 0;
    int bendRange = 12;
    int portamentoTime = 0;
    bool portamentoAuto = false;
    bool pedalMode = true;
    int requestedVoices = 1;
    int currentVoices = 1;
    int headerExtra0 = 0;
    int separatorPosition = 600;
    int octaveShift = 3;
    std::array<bool, QORCableColour::count> cableVisible;
    bool voiceRetriggerCommon = true;
    bool voiceRetriggerPoly = true;
    int headerExtra1 = 3;
    int headerExtra2 = 0;
    int headerExtra3 = 0;
    juce::String name { "NO NAME" };
    int currentNoteCount = 2;
    QORSection polySection { QORSectionLocation::poly };
    QORSection commonSection { QORSectionLocation::common };
    QORSection morphSection { QORSectionLocation::morph };
    juce::Array<QORCurrentNote> currentNotes;
    juce::String notes;
    juce::Array<int> ledModuleKeys;
    juce::Array<int> meterModuleKeys;

private:
    void clearKnobRecord (QORKnobAssignment& record);
    void refreshKnobMarks (QORParameter& parameter, int location, int moduleIndex, int parameterNumber);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPatch)
};
