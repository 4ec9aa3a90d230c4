#include "QOREditOperations.h"
#include "QOREditor.h"

#include <algorithm>

namespace
{
juce::String describe (int module, int connector, int direction)
{
    return juce::String (direction == 1 ? "output " : "input ") + juce::String (connector) + " of module " + juce::String (module);
}
} // namespace

bool QOREditOperations::connectCable (int slot, int patchId, int location, int moduleA, int connectorA, int directionA,
                                      int moduleB, int connectorB, int directionB)
{
    const EditScope scope (*this);
    auto* section = findEditableSection (slot, location, "drawing a cable");

    if (section == nullptr)
        return false;

    auto* a = section->findConnector (moduleA, connectorA, directionA);
    auto* b = section->findConnector (moduleB, connectorB, directionB);

    if (a == nullptr || b == nullptr)
        return refuse ("drawing a cable: there is no " + (a == nullptr ? describe (moduleA, connectorA, directionA) : describe (moduleB, connectorB, directionB)));

    if (! mayConnect (*section, a, b))
        return refuse ("drawing a cable from " + describe (moduleA, connectorA, directionA) + " to "
                       + describe (moduleB, connectorB, directionB) + ": the rules of patching do not allow it");

    // The output end comes first, as the instrument lists a cable.
    if (! a->isOutput() && b->isOutput())
        std::swap (a, b);

    QORCableModifications changes;

    if (section->connections.connect (a, b, &changes) == nullptr || changes.empty())
        return refuse ("drawing a cable: the graph refused it");

    ++section->cableCount;
    sendCableChanges (slot, patchId, changes);
    return true;
}

bool QOREditOperations::mayConnect (const QORSection& section, const QORConnector* a, const QORConnector* b)
{
    // A connector is the section's own when the section finds it at its own
    // address: one of the other area, of another patch or of a module that has
    // gone is never joined here.
    auto isOwn = [&section] (const QORConnector* c)
    { return c != nullptr && section.findConnector (c->moduleIndex, c->index, c->direction) == c; };

    return isOwn (a) && isOwn (b) && section.connections.canConnect (a, b);
}

bool QOREditOperations::disconnectConnector (int slot, int patchId, int location, int module, int connector, int direction)
{
    const EditScope scope (*this);
    auto* section = findEditableSection (slot, location, "removing cables");

    if (section == nullptr)
        return false;

    auto* c = section->findConnector (module, connector, direction);

    if (c == nullptr)
        return refuse ("removing cables: there is no " + describe (module, connector, direction));

    const auto changes = section->disconnect (c);

    // A connector without cables sends nothing.
    if (! changes.empty())
        sendCableChanges (slot, patchId, changes);

    return true;
}

bool QOREditOperations::disconnectConnector (int slot, int patchId, int location, const QORConnector* connector)
{
    const EditScope scope (*this);
    auto* section = findEditableSection (slot, location, "removing cables");

    if (section == nullptr)
        return false;

    // The connector is looked for by identity among the current patch's
    // connectors before it is read: a view may still hold one of a module or
    // patch that has gone.
    for (auto* m : section->modules)
        for (auto* c : m->connectors)
            if (c == connector)
                return disconnectConnector (slot, patchId, location, c->moduleIndex, c->index, c->direction);

    return refuse ("removing cables: the connector is not in slot " + juce::String (slot) + "'s patch");
}

bool QOREditOperations::setCableColour (int slot, int patchId, int location, int module, int connector, int direction,
                                        int colour)
{
    const EditScope scope (*this);
    auto* section = findEditableSection (slot, location, "recolouring cables");

    if (section == nullptr)
        return false;

    if (! juce::isPositiveAndBelow (colour, QORCableColour::count))
        return refuse ("recolouring cables: there is no colour " + juce::String (colour));

    auto* c = section->findConnector (module, connector, direction);
    auto* net = c != nullptr ? section->connections.findNet (c) : nullptr;

    if (net == nullptr)
        return refuse ("recolouring cables: no cable ends at " + describe (module, connector, direction));

    // The colour it has: nothing changes, nothing to send.
    if (std::all_of (net->cables.begin(), net->cables.end(), [colour] (const auto* cable)
                     { return cable->colour == colour; }))
        return true;

    // The whole net takes the colour, not only one of its cables.
    QORCableModifications changes;

    for (auto* cable : net->cables)
    {
        cable->colour = colour;
        changes.push_back (cable->toModification (QORCableModification::setColour));
    }

    sendCableChanges (slot, patchId, changes);
    return true;
}
