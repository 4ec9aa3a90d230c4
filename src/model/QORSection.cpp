#include "QORSection.h"

#include <iostream>

QORSection::QORSection (int locationToUse) : location (locationToUse)
{
}

void QORSection::setTypeFlag (int type, bool present) noexcept
{
    switch (type)
    {
        case 127: hasPolyAreaIn = present; break;
        case 1: hasKeyboard = present; break;
        case 2: hasAudioIn = present; break;
        case 63: hasKbdPatch = present; break;
        case 65: hasMidiGlobal = present; break;
        default: break;
    }
}

QORModule* QORSection::addModule (std::unique_ptr<QORModule> module)
{
    if (module == nullptr || findModule (module->index) != nullptr)
        return nullptr;

    setTypeFlag (module->type, true);
    return modules.add (module.release());
}

QORModule* QORSection::findModule (int index) const noexcept
{
    for (auto* m : modules)
        if (m->index == index)
            return m;

    return nullptr;
}

QORConnector* QORSection::findConnector (int moduleIndex, int connectorIndex, int direction) const noexcept
{
    if (auto* m = findModule (moduleIndex))
        return m->findConnector (direction, connectorIndex);

    return nullptr;
}

bool QORSection::addCable (int moduleA, int connectorA, int directionA, int moduleB, int connectorB, int directionB)
{
    auto* a = findConnector (moduleA, connectorA, directionA);
    auto* b = findConnector (moduleB, connectorB, directionB);

    // Cables from files and from the instrument keep the same rules as cables
    // drawn by hand: a pair the graph would refuse is not joined.
    if (a == nullptr || b == nullptr || ! connections.canConnect (a, b))
        return false;

    if (connections.connect (a, b) == nullptr)
        return false;

    ++cableCount;
    return true;
}

QORCableModifications QORSection::disconnect (QORConnector* connector)
{
    QORCableModifications removals, recolourings;
    auto* net = connections.findNet (connector);

    if (net != nullptr)
    {
        const bool hadOutput = net->hasOutput();

        for (int i = net->cables.size(); --i >= 0;)
            if (net->cables[i]->touches (connector))
                removals.insert (removals.begin(), net->cables[i]->toModification (QORCableModification::removeCable));

        for (int i = net->cables.size(); --i >= 0;)
            if (net->cables[i]->touches (connector))
                net->removeCable (i);
        net->removeUnconnectedConnectors();

        if (hadOutput && ! net->hasOutput())
        {
            for (auto* c : net->cables)
            {
                c->colour = QORCableColour::white;
                recolourings.push_back (c->toModification (QORCableModification::setColour));
            }
        }

        // The net may have fallen apart: walk it from its driver (or first input).
        auto* start = net->output != nullptr ? net->output : net->inputs.getFirst();
        auto reached = net->collectCablesFrom (nullptr, start);

        if (reached.size() == net->cables.size())
        {
            std::cout << "*** graph integrity is OK *** !!!\n";
        }
        else
        {
            struct Ends
            {
                int moduleA, connectorA, directionA, moduleB, connectorB, directionB;
            };

            std::vector<Ends> pieces;

            for (int i = 0; i < net->cables.size();)
            {
                auto* c = net->cables[i];

                if (reached.contains (c))
                {
                    ++i;
                    continue;
                }

                pieces.push_back ({ c->from->moduleIndex, c->from->index, c->from->direction,
                                    c->to->moduleIndex, c->to->index, c->to->direction });
                net->removeCable (i);
            }

            net->removeUnconnectedConnectors();

            // The pieces become nets of their own, coloured by the usual rules.
            for (auto& p : pieces)
            {
                auto* a = findConnector (p.moduleA, p.connectorA, p.directionA);
                auto* b = findConnector (p.moduleB, p.connectorB, p.directionB);

                if (a != nullptr && b != nullptr && connections.canConnect (a, b))
                    connections.connect (a, b);
            }
        }

        if (net->cables.isEmpty())
            connections.nets.removeObject (net);
    }

    cableCount = connections.getCables().size();
    removals.insert (removals.end(), recolourings.begin(), recolourings.end());
    return removals;
}

QORCableModifications QORSection::removeModule (int index)
{
    QORCableModifications records;
    auto* module = findModule (index);

    if (module == nullptr)
        return records;

    for (auto* c : module->connectors)
    {
        auto r = disconnect (c);
        records.insert (records.end(), r.begin(), r.end());
    }

    setTypeFlag (module->type, false);

    if (morphModule == module)
        morphModule = nullptr;

    modules.removeObject (module);
    return records;
}

int QORSection::findFreeIndex() const noexcept
{
    for (int i = 1; i <= 127; ++i)
        if (findModule (i) == nullptr)
            return i;

    return -1;
}
