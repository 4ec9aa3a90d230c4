/*
 * Groups connectors into nets, each a loop-free set of cables with at most one output, and records
 * what a new connection changed. A pair is checked, put output end first and matched to the nets
 * that hold either end: with none a new net is made, with one the cable joins it, with two it
 * joins the first and mergeNets() re-creates the second's cables there. A merge deletes the second
 * net and its cables, so pointers to those cables must not be kept across connect().
 */
#include "QORConnectionManager.h"
#include "QORSection.h"

QORCableModification QORCable::toModification (int kind) const noexcept
{
    return { kind, location, colour,
             from->moduleIndex, from->index, from->direction,
             to->moduleIndex, to->index, to->direction };
}

//==============================================================================
bool QORNet::contains (const QORConnector* c) const noexcept
{
    return c != nullptr && (output == c || inputs.contains (const_cast<QORConnector*> (c)));
}

bool QORNet::containsEither (const QORConnector* a, const QORConnector* b) const noexcept
{
    if (output != nullptr && (output == a || output == b))
        return true;

    for (auto* c : inputs)
        if (c == a || c == b)
            return true;

    return false;
}

// A net without cables accepts any pair, so the caller must already have ruled out two outputs or
// a connector joined to itself. Otherwise exactly one end must belong: with output A and input B
// in the net, B to a new input passes, while B to a second output is refused.
bool QORNet::canConnect (const QORConnector* a, const QORConnector* b) const noexcept
{
    if (cables.isEmpty())
        return true;

    if (a == b || (a->isOutput() && b->isOutput()))
        return false;

    const bool hasA = contains (a), hasB = contains (b);

    if (hasA == hasB) // both: a loop; neither: not this net
        return false;

    const auto* newcomer = hasA ? b : a;
    return ! newcomer->isOutput() || output == nullptr;
}

void QORNet::addInput (QORConnector* c)
{
    inputs.addIfNotAlreadyThere (c);
}

QORCableModifications QORNet::connect (QORConnector* from, QORConnector* to)
{
    QORCableModifications records;

    if (! canConnect (from, to))
        return records;

    // Read before the ends are added, because the loop may set output; comparing the two states
    // shows whether this cable brought the driver.
    const bool hadOutput = output != nullptr;

    for (auto* end : { from, to })
    {
        if (! end->isOutput())
            addInput (end);
        else if (output == nullptr)
            output = end;
    }

    auto* cable = cables.add (new QORCable());
    cable->location = location;
    cable->from = from;
    cable->to = to;
    cable->colour = from->isOutput() ? from->signalKind
                    : to->isOutput() ? to->signalKind
                                     : (int) QORCableColour::white;

    if (hadOutput)
        cable->colour = output->signalKind;

    if (! hadOutput && output != nullptr)
    {
        // The net has just gained its driver: every older cable takes its colour,
        // and the instrument is told of each of them, changed or not.
        cable->colour = output->signalKind;
        records.push_back (cable->toModification (QORCableModification::addCable));

        for (auto* c : cables)
        {
            if (c == cable)
                continue;

            c->colour = output->signalKind;
            records.push_back (c->toModification (QORCableModification::setColour));
        }
    }
    else
    {
        records.push_back (cable->toModification (QORCableModification::addCable));
    }

    return records;
}

juce::Array<QORConnector*> QORNet::getConnectors() const
{
    juce::Array<QORConnector*> result;

    if (output != nullptr)
        result.add (output);

    result.addArray (inputs);
    return result;
}

// Drops connectors that no cable touches any more. Clearing output lets the net accept another
// driver, and the next one recolours its cables.
void QORNet::removeUnconnectedConnectors()
{
    auto isTouched = [this] (const QORConnector* c)
    {
        for (auto* cable : cables)
            if (cable->touches (c))
                return true;

        return false;
    };

    if (output != nullptr && ! isTouched (output))
        output = nullptr;

    inputs.removeIf ([&] (QORConnector* c)
                     { return ! isTouched (c); });
}

// Deletes the cable but leaves its ends in the net, where contains() still finds them until
// removeUnconnectedConnectors() runs.
void QORNet::removeCable (int index)
{
    cables.remove (index);
}

// Gathers every cable reachable from start without crossing excluded: first those touching start,
// then recursively those beyond each far end. The recursion ends because canConnect() keeps loops
// out of a net. With cables A-B, B-C and C-D, starting at B and excluding A-B gives B-C, then C-D.
juce::Array<QORCable*> QORNet::collectCablesFrom (const QORCable* excluded, const QORConnector* start) const
{
    juce::Array<QORCable*> direct;

    for (auto* c : cables)
        if (c != excluded && c->touches (start))
            direct.add (c);

    juce::Array<QORCable*> result (direct);

    for (auto* c : direct)
        result.addArray (collectCablesFrom (c, c->otherEnd (start)));

    return result;
}

//==============================================================================
void QORCableColours::add (const QORNet& net)
{
    for (auto* c : net.cables)
        add (*c);
}

void QORCableColours::add (const QORCable& cable)
{
    entries.push_back ({ cable.from, cable.to, cable.colour });
}

// Matches by ends and their order, not by address, so a colour is still found after mergeNets()
// has replaced the cable object. Returns -1 for a cable that was not recorded.
int QORCableColours::colourOf (const QORCable& cable) const noexcept
{
    for (auto& e : entries)
        if (e.from == cable.from && e.to == cable.to)
            return e.colour;

    return -1;
}

//==============================================================================
namespace
{
struct OrderedPair
{
    QORConnector* first;
    QORConnector* second;
};

// The output end comes first whenever the pair has one.
OrderedPair orderPair (QORConnector* a, QORConnector* b) noexcept
{
    // An input and an output come back as output, input; two inputs keep their order. A cable made
    // from the pair therefore starts at the output whenever there is one.
    return b->isOutput() ? OrderedPair { b, a } : OrderedPair { a, b };
}

/** The nets, in net order, that hold either end (at most two, as each
    connector belongs to one net at most).
*/
struct TouchedNets
{
    QORNet* first = nullptr;
    QORNet* second = nullptr;

    int size() const noexcept { return first == nullptr ? 0 : (second == nullptr ? 1 : 2); }
};

TouchedNets findTouchedNets (const juce::OwnedArray<QORNet>& nets, const QORConnector* a, const QORConnector* b)
{
    TouchedNets touched;

    for (auto* net : nets)
        if (net->containsEither (a, b))
        {
            (touched.first == nullptr ? touched.first : touched.second) = net;

            if (touched.second != nullptr)
                break;
        }

    return touched;
}
} // namespace

QORNet* QORConnectionManager::findNet (const QORConnector* c) const noexcept
{
    for (auto* net : nets)
        if (net->contains (c))
            return net;

    return nullptr;
}

namespace
{
// Expects a pair that formsPair() accepted. Two nets may be joined unless both have an output,
// since the merged net can hold only one.
bool allows (const TouchedNets& touched, const OrderedPair& pair) noexcept
{
    switch (touched.size())
    {
        case 0: return true;
        case 1: return touched.first->canConnect (pair.first, pair.second);
        default: return ! (touched.first->hasOutput() && touched.second->hasOutput());
    }
}

bool formsPair (const QORConnector* a, const QORConnector* b) noexcept
{
    return a != nullptr && b != nullptr && a != b && ! (a->isOutput() && b->isOutput());
}
} // namespace

bool QORConnectionManager::canConnect (const QORConnector* a, const QORConnector* b) const
{
    if (! formsPair (a, b))
        return false;

    auto pair = orderPair (const_cast<QORConnector*> (a), const_cast<QORConnector*> (b));
    return allows (findTouchedNets (nets, pair.first, pair.second), pair);
}

// Returns the new cable, or nullptr when refused, in which case records is left untouched. On
// success records is overwritten, not appended to.
QORCable* QORConnectionManager::connect (QORConnector* a, QORConnector* b, QORCableModifications* records)
{
    // A pair the rules refuse is never joined, whoever asks: a net without cables
    // would otherwise take two outputs, or one connector twice.
    if (! formsPair (a, b))
        return nullptr;

    auto pair = orderPair (a, b);
    auto touched = findTouchedNets (nets, pair.first, pair.second);

    if (! allows (touched, pair))
        return nullptr;

    if (touched.size() == 0)
    {
        auto* net = nets.add (new QORNet (section.location));
        auto made = net->connect (pair.first, pair.second);

        if (made.empty())
        {
            nets.removeObject (net); // refused: leave no empty net behind
            return nullptr;
        }

        if (records != nullptr)
            *records = std::move (made);

        return net->cables.getLast();
    }

    auto* target = touched.first;
    auto* other = touched.second;
    // Taken before target->connect, which may already recolour target's cables when the new cable
    // brings an output.
    QORCableColours before;

    if (other != nullptr)
    {
        before.add (*target);
        before.add (*other);
    }

    // This puts the other net's end into target as well, which gives mergeNets() a shared
    // connector to grow from.
    auto made = target->connect (pair.first, pair.second);

    if (made.empty())
        return nullptr;

    auto* cable = target->cables.getLast();

    if (other == nullptr)
    {
        if (records != nullptr)
            *records = std::move (made);

        return cable;
    }

    mergeNets (target, other);

    if (records != nullptr)
    {
        // The new cable with the colour the merge left it, then every cable of
        // either net whose colour the merge changed.
        records->clear();
        records->push_back (cable->toModification (QORCableModification::addCable));

        for (auto* c : target->cables)
            if (c != cable && before.colourOf (*c) != c->colour)
                records->push_back (c->toModification (QORCableModification::setColour));
    }

    return cable;
}

// Rebuilds other's cables one at a time inside target, since connect() needs one end already
// there. If target holds X and other lists Y-Z then X-Y, pass 0 falls back to X-Y and pass 1 to
// Y-Z. Trying the cable at the pass's own position first keeps their order where possible.
void QORConnectionManager::mergeNets (QORNet* target, QORNet* other)
{
    // Saved now because connect() colours by the net's driver. If target has no output and other's
    // has kind 3, a cable the user coloured 5 becomes 3 on the way and is set back to 5
    // afterwards.
    QORCableColours before;
    before.add (*other);
    const auto* otherDriver = other->output;

    juce::Array<QORCable*> pending, recreated;

    for (auto* c : other->cables)
        pending.add (c);

    const int n = pending.size();

    for (int pass = 0; pass < n; ++pass)
    {
        QORCable* chosen = nullptr;

        if (pass < pending.size() && target->canConnect (pending[pass]->from, pending[pass]->to))
            chosen = pending[pass];
        else
            for (auto* c : pending)
                if (target->canConnect (c->from, c->to))
                {
                    chosen = c;
                    break;
                }

        if (chosen == nullptr)
            break;

        // A cable re-created is refused from then on (both ends belong: a loop),
        // so it can never be taken twice.
        if (! target->connect (chosen->from, chosen->to).empty())
            recreated.add (target->cables.getLast());
    }

    // Cables whose driver is still the one they had keep their colours, so that
    // a colour the user gave them lasts; the others have taken target's driver's.
    if (otherDriver == target->output)
        for (auto* c : recreated)
            if (const auto colour = before.colourOf (*c); colour >= 0)
                c->colour = colour;

    // Done last, because pending still points to the cables this deletes.
    nets.removeObject (other);
}

// The ends may be given in either order. Searching a's net is enough, as both ends of a cable are
// in the same net.
QORCable* QORConnectionManager::findCable (const QORConnector* a, const QORConnector* b) const noexcept
{
    if (auto* net = findNet (a))
        for (auto* c : net->cables)
            if ((c->from == a && c->to == b) || (c->from == b && c->to == a))
                return c;

    return nullptr;
}

juce::Array<QORCable*> QORConnectionManager::getCables() const
{
    juce::Array<QORCable*> all;

    for (auto* net : nets)
        for (auto* c : net->cables)
            all.add (c);

    return all;
}
