#pragma once

#include "QORConnectionManager.h"
#include "QORModuleDefinition.h"

//==============================================================================
/** A parameter of a module instance, with its value and its assignments. */
struct QORParameter
{
    explicit QORParameter (const QORParameterDefinition& d);

    /** Puts a value into the parameter's range (values from outside are clamped). */
    int clampToRange (int v) const noexcept { return juce::jlimit (minimum, juce::jmax (minimum, maximum), v); }

    QORParameterDefinition definition;
    int bits;
    int number;
    int minimum;
    int maximum;
    int defaultValue;
    juce::String name;
    int formatCount;
    std::array<int, 4> formats;
    bool knobAssigned = false;
    bool ctrlAssigned = false;
    bool morphAssigned = false;
    bool keyboardAssigned = false;
    int keyboardKind = 0; // 1 velocity, 2 note
    int knobIndex = -1;
    int ctrlNumber = -1;
    int morphGroup = 4; // 0..3, 4 none
    int morphRange = 0;
    int value;
};

//==============================================================================
/** One module placed in a section: an instance of a module type with its own
    index, position, name, values and connectors.

    It refers to its type's record in the module-type table for the views rather
    than copying it: the table is constant once built, and a record is some
    18 KB of texts and numbers that every module of a large patch would otherwise
    copy and free again.
*/
class QORModule final : public QORConnectionManager::Node
{
public:
    /** Builds an instance of moduleDefinitions[type]. A type outside 0..127 or
        without a definition gives a module with no parameters and no connectors.
    */
    QORModule (int location, int type, int column, int row, int index);

    /** The first connector with that direction and index, or nullptr. */
    QORConnector* findConnector (int direction, int connectorIndex) const noexcept;

    /** The parameter with that number, or nullptr. */
    QORParameter* getParameter (int parameterNumber) const noexcept { return parameters[parameterNumber]; }

    int getKey() const noexcept { return location * 256 + index; }

    const QORModuleDefinition& definition;
    int index;
    int type;
    std::array<double, 6> resources;
    int height;
    int customValueCount;
    int location;
    bool hasLeds, hasMeters;
    int ledValue = 0;
    int meterValue1 = 0, meterValue2 = 0;
    std::array<int, 2> customValues {};
    juce::OwnedArray<QORParameter> parameters;
    int column, row;
    juce::String name;

    /** Never the same for two modules of a run (makeModelSerial). */
    const juce::uint64 serial = makeModelSerial();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORModule)
};
