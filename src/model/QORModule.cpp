/*
 * Builds a module instance from its type's definition: custom values first, then parameters, then
 * connectors, each in definition order. Counts are clamped to the capacity of the definition's
 * arrays before they bound a loop. Values start at their defaults, and the connectors then serve
 * the cable graph and findConnector.
 */
#include "QORModule.h"
#include "QORModuleTable.h"

QORParameter::QORParameter (const QORParameterDefinition& d)
    : definition (d),
      bits (d.bits),
      number (d.number),
      minimum (d.minimum),
      maximum (d.maximum),
      defaultValue (d.defaultValue),
      name (d.name),
      formatCount (d.formatCount),
      formats (d.formats),
      value (d.defaultValue)
{
}

//==============================================================================
QORModule::QORModule (int locationToUse, int typeToUse, int columnToUse, int rowToUse, int indexToUse)
    : definition (QORModuleDefinitionTable::isValidType (typeToUse) ? moduleDefinitions[typeToUse] : QORModuleDefinition()),
      index (indexToUse),
      type (typeToUse),
      resources (definition.resources),
      height (definition.height),
      customValueCount (juce::jlimit (0, QORModuleDefinition::maxCustomValues, definition.customValueCount)),
      location (locationToUse),
      hasLeds (definition.hasLeds),
      hasMeters (definition.hasMeters),
      column (columnToUse),
      row (rowToUse),
      name (definition.shortName)
{
    // Slots from customValueCount upwards keep the zero they were initialised with.
    for (int i = 0; i < customValueCount; ++i)
        customValues[(size_t) i] = definition.customValues[(size_t) i].defaultValue;

    const auto parameterCount = juce::jlimit (0, QORModuleDefinition::maxParameters, definition.parameterCount);

    for (int i = 0; i < parameterCount; ++i)
        parameters.add (new QORParameter (definition.parameters[(size_t) i]));

    const auto connectorCount = juce::jlimit (0, QORModuleDefinition::maxConnectors, definition.getConnectorCount());
    // Inputs take the clamped total first and outputs get the rest, so both always add up to it: 7
    // inputs and 5 outputs are cut to 10, leaving 7 and 3.
    numInputs = juce::jmin (definition.inputCount, connectorCount);
    numOutputs = connectorCount - numInputs;

    for (int i = 0; i < connectorCount; ++i)
    {
        const auto& d = definition.connectors[(size_t) i];
        auto* c = connectors.add (new QORConnector());
        c->x = d.x;
        c->y = d.y;
        c->direction = d.isOutput ? 1 : 0;
        c->signalKind = d.signalKind;
        c->index = d.index;
        // This is a copy, so a later change of the module's index does not reach its connectors.
        c->moduleIndex = index;
    }
}

QORConnector* QORModule::findConnector (int direction, int connectorIndex) const noexcept
{
    // Compares the index given by the definition, not the position in the array; direction is
    // needed too, since an input and an output may share an index.
    for (auto* c : connectors)
        if (c->direction == direction && c->index == connectorIndex)
            return c;

    return nullptr;
}
