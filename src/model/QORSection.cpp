/*
 * Keeps the modules of one area and edits the cables between their connectors, which callers name
 * by number. Loading looks the ends up through findConnector(), joins them in the connection
 * manager and then puts the stored colours back. Removing a module first disconnects each of its
 * connectors, because cables hold pointers to them. The editing methods return records of what
 * changed in the graph, and cableCount is kept in step with it.
 */
#include "QORSection.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>

QORSection::QORSection (int locationToUse) : location (locationToUse)
{
}

// Types without a flag of their own are ignored, so callers may pass any type.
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

    // Read before release(), which leaves the unique_ptr empty and the array as owner.
    setTypeFlag (module->type, true);
    return modules.add (module.release());
}

QORModule* QORSection::findModule (int index) const noexcept
{
    // The first match is the only one, as addModule() refuses an index already held.
    for (auto* m : modules)
        if (m->index == index)
            return m;

    return nullptr;
}

QORConnector* QORSection::findConnector (int moduleIndex, int connectorIndex, int direction) const noexcept
{
    // The module's own lookup takes the direction first, the other way round from this method.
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
    if (connections.connect (a, b) == nullptr)
        return false;

    ++cableCount;
    return true;
}

int QORSection::addCables (const QORCableModifications& cables, QORCableModifications* refused)
{
    int made = 0;

    for (auto& c : cables)
    {
        if (addCable (c.module1, c.connector1, c.direction1, c.module2, c.connector2, c.direction2))
            ++made;
        else if (refused != nullptr)
            refused->push_back (c);
    }

    // A refused record that repeats a cable made still names its colour.
    restoreColours (cables);
    return made;
}

void QORSection::restoreColours (const QORCableModifications& stored)
{
    std::vector<StoredColour> colours;
    colours.reserve (stored.size());

    // The position in the list travels along as the order, so skipped records leave gaps but do
    // not change which of two is later.
    for (size_t i = 0; i < stored.size(); ++i)
    {
        auto& c = stored[i];
        auto* a = findConnector (c.module1, c.connector1, c.direction1);
        auto* b = findConnector (c.module2, c.connector2, c.direction2);

        if (a != nullptr && b != nullptr && juce::isPositiveAndBelow (c.colour, QORCableColour::count))
            colours.push_back (storedColour (a, b, i, c.colour));
    }

    applyStoredColours (colours);
}

QORSection::StoredColour QORSection::storedColour (const QORConnector* a, const QORConnector* b, size_t order, int colour) noexcept
{
    // Puts the ends in address order, so that a record from B to A finds the cable from A to B.
    // std::less gives a total order even for pointers into unrelated objects, which a plain < does
    // not promise.
    const bool ordered = std::less<const QORConnector*>() (a, b);
    return { ordered ? a : b, ordered ? b : a, order, colour };
}

void QORSection::applyStoredColours (std::vector<StoredColour>& colours)
{
    if (colours.empty())
        return;

    // Sorted by ends, then by the order given: the colour a cable takes is the
    // last one named for its ends, as if each record were applied in turn. One
    // search per cable instead of one walk over the nets per record keeps a
    // large patch's dump cheap to apply.
    const auto before = [] (const StoredColour& x, const StoredColour& y)
    {
        const std::less<const QORConnector*> less;

        if (x.low != y.low)
            return less (x.low, y.low);

        if (x.high != y.high)
            return less (x.high, y.high);

        return x.order < y.order;
    };

    std::sort (colours.begin(), colours.end(), before);

    for (auto* net : connections.nets)
        for (auto* cable : net->cables)
        {
            // With the largest possible order the search lands just behind the last record for
            // these ends: of two records with orders 2 and 7, the one before the landing place is
            // 7.
            const auto key = storedColour (cable->from, cable->to, std::numeric_limits<size_t>::max(), 0);
            const auto after = std::upper_bound (colours.begin(), colours.end(), key, before);

            if (after == colours.begin())
                continue;

            const auto& last = *std::prev (after);

            // A cable without a record lands behind some other pair of ends, and then keeps its
            // colour.
            if (last.low == key.low && last.high == key.high)
                cable->colour = last.colour;
        }
}

QORCableModifications QORSection::setCableColour (QORCable& cable, int colour)
{
    if (! juce::isPositiveAndBelow (colour, QORCableColour::count) || cable.colour == colour)
        return {};

    cable.colour = colour;
    return { cable.toModification (QORCableModification::setColour) };
}

QORCableModifications QORSection::disconnect (QORConnector* connector)
{
    QORCableModifications removals, recolourings;
    auto* net = connections.findNet (connector);

    if (net != nullptr)
    {
        // Asked before the removal, as the net cannot tell afterwards that it once had a driver.
        const bool hadOutput = net->hasOutput();

        // The records are taken while all cables are still in the net. Walking backwards and
        // inserting at the front leaves them in cable order: cable 2 is recorded first, then cable
        // 0 goes before it.
        for (int i = net->cables.size(); --i >= 0;)
            if (net->cables[i]->touches (connector))
                removals.insert (removals.begin(), net->cables[i]->toModification (QORCableModification::removeCable));

        // Backwards, so that a removal does not shift the cables still to be visited.
        for (int i = net->cables.size(); --i >= 0;)
            if (net->cables[i]->touches (connector))
                net->removeCable (i);
        net->removeUnconnectedConnectors();

        // The driver itself was unplugged, so what is left of the net has no source and turns
        // white.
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

        // As many cables reached as the net holds means it is still in one piece.
        if (reached.size() == net->cables.size())
        {
            std::cout << "*** graph integrity is OK *** !!!\n";
        }
        else
        {
            // Holds numbers instead of the cable, which is taken out of the net before its ends
            // are joined again.
            struct Piece
            {
                int moduleA, connectorA, directionA, moduleB, connectorB, directionB, colour;
            };

            std::vector<Piece> pieces;

            // The index moves on only past a cable that stays; after a removal the next one has
            // taken the same place.
            for (int i = 0; i < net->cables.size();)
            {
                auto* c = net->cables[i];

                if (reached.contains (c))
                {
                    ++i;
                    continue;
                }

                pieces.push_back ({ c->from->moduleIndex, c->from->index, c->from->direction,
                                    c->to->moduleIndex, c->to->index, c->to->direction, c->colour });
                net->removeCable (i);
            }

            net->removeUnconnectedConnectors();

            // The driver stays with the part the walk started from. Pieces it
            // drove have lost it and turn white; pieces of a net that had no
            // driver keep their colours, a user's colour too.
            const bool piecesLostTheirDriver = net->hasOutput();

            for (auto& p : pieces)
            {
                auto* a = findConnector (p.moduleA, p.connectorA, p.directionA);
                auto* b = findConnector (p.moduleB, p.connectorB, p.directionB);
                auto* cable = a != nullptr && b != nullptr ? connections.connect (a, b) : nullptr;

                if (cable == nullptr)
                    continue;

                // Joining may have given the cable another colour. Without a lost driver the old
                // one is put back and needs no record; otherwise only a real change is recorded,
                // so a cable white before and after gives none.
                if (! piecesLostTheirDriver)
                    cable->colour = p.colour;
                else if (cable->colour != p.colour)
                    recolourings.push_back (cable->toModification (QORCableModification::setColour));
            }
        }

        if (net->cables.isEmpty())
            connections.nets.removeObject (net);
    }

    // Counted afresh from the graph, since cables of a detached piece were taken out and joined
    // again above.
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

    // A cable between two connectors of this module goes with the first of them and so is recorded
    // once. The records are strung together by connector, so recolourings from one can stand
    // before removals from the next.
    for (auto* c : module->connectors)
    {
        auto r = disconnect (c);
        records.insert (records.end(), r.begin(), r.end());
    }

    setTypeFlag (module->type, false);

    // The array deletes the module below, so this pointer has to be cleared and the type read
    // before that.
    if (morphModule == module)
        morphModule = nullptr;

    modules.removeObject (module);
    return records;
}

int QORSection::findFreeIndex() const noexcept
{
    // Gaps are filled first: with 1, 2 and 4 in use the answer is 3. Index 0 is not given out.
    for (int i = 1; i <= 127; ++i)
        if (findModule (i) == nullptr)
            return i;

    return -1;
}
