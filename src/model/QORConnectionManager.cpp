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

void QORNet::removeCable (int index)
{
    cables.remove (index);
}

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
        if (net->contains (a) || net->contains (b))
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

bool QORConnectionManager::canConnect (const QORConnector* a, const QORConnector* b) const
{
    if (a == nullptr || b == nullptr || a == b || (a->isOutput() && b->isOutput()))
        return false;

    auto pair = orderPair (const_cast<QORConnector*> (a), const_cast<QORConnector*> (b));
    auto touched = findTouchedNets (nets, pair.first, pair.second);

    switch (touched.size())
    {
        case 0: return true;
        case 1: return touched.first->canConnect (pair.first, pair.second);
        default: return ! (touched.first->hasOutput() && touched.second->hasOutput());
    }
}

QORCable* QORConnectionManager::connect (QORConnector* a, QORConnector* b, QORCableModifications* records)
{
    if (a == nullptr || b == nullptr)
        return nullptr;

    auto pair = orderPair (a, b);
    auto touched = findTouchedNets (nets, pair.first, pair.second);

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
    auto made = target->connect (pair.first, pair.second);

    if (made.empty())
        return nullptr;

    if (records != nullptr)
        *records = std::move (made);

    auto* cable = target->cables.getLast();

    if (touched.second != nullptr)
        mergeNets (target, touched.second);

    return cable;
}

void QORConnectionManager::mergeNets (QORNet* target, QORNet* other)
{
    juce::Array<QORCable*> pending;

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

        target->connect (chosen->from, chosen->to);

        // A cable re-created is refused from then on (both ends belong: a loop),
        // so it can never be taken twice.
    }

    nets.removeObject (other);
}

juce::Array<QORCable*> QORConnectionManager::getCables() const
{
    juce::Array<QORCable*> all;

    for (auto* net : nets)
        for (auto* c : net->cables)
            all.add (c);

    return all;
}
