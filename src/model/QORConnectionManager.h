#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/*  The cable graph of one section.

    Connectors joined by cables form a net: a tree of cables with at most one
    output, which drives every input of the net. The graph keeps the rules of
    patching (no cable from a connector to itself, never two outputs on one net,
    no loops), colours each cable by the signal kind of its net's output, and
    reports what it changed as QORCableModification records, which the editor
    sends to the instrument.

    Every operation runs under the editor's model lock, held by the caller.
*/

class QORSection;

/** A number no other model object of the run has had: a view that keeps one
    knows whether what it finds at an address is still what it was built for,
    even when something new was made where something was removed.
*/
inline juce::uint64 makeModelSerial() noexcept
{
    static std::atomic<juce::uint64> next { 1 };
    return next.fetch_add (1, std::memory_order_relaxed);
}

//==============================================================================
struct QORCableColour
{
    enum : int
    {
        audio = 0,
        control = 1,
        logic = 2,
        slave = 3,
        user1 = 4,
        user2 = 5,
        white = 6
    };

    static constexpr int count = 7;
};

/** One change of a cable, as the instrument is told of it. */
struct QORCableModification
{
    enum Kind : int
    {
        addCable = 80,
        removeCable = 81,
        setColour = 84
    };

    int kind = addCable;
    int location = 0;
    int colour = 0;
    int module1 = 0, connector1 = 0, direction1 = 0;
    int module2 = 0, connector2 = 0, direction2 = 0;

    bool operator== (const QORCableModification& o) const noexcept
    {
        return kind == o.kind && location == o.location && colour == o.colour
               && module1 == o.module1 && connector1 == o.connector1 && direction1 == o.direction1
               && module2 == o.module2 && connector2 == o.connector2 && direction2 == o.direction2;
    }

    bool operator!= (const QORCableModification& o) const noexcept { return ! operator== (o); }
};

using QORCableModifications = std::vector<QORCableModification>;

//==============================================================================
/** A jack of a module instance. It lives as long as its module. */
struct QORConnector
{
    int x = 0, y = 0;
    int width = 13, height = 13;
    juce::String name { unnamed() };
    int direction = 0; // QORConnectorDirection
    int moduleIndex = 0;
    int signalKind = 0; // QORSignalKind
    int index = 0;

    bool isOutput() const noexcept { return direction == 1; }

    /** "---", the name of every connector; one shared text rather than one each. */
    static const juce::String& unnamed()
    {
        static const juce::String dashes ("---");
        return dashes;
    }
};

struct QORCable
{
    int location = 0;
    QORConnector* from = nullptr; // the output end when the pair has one
    QORConnector* to = nullptr;
    int colour = QORCableColour::white;
    const juce::uint64 serial = makeModelSerial();

    bool touches (const QORConnector* c) const noexcept { return from == c || to == c; }
    QORConnector* otherEnd (const QORConnector* c) const noexcept { return from == c ? to : from; }

    QORCableModification toModification (int kind) const noexcept;
};

//==============================================================================
class QORNet final
{
public:
    explicit QORNet (int sectionLocation) noexcept : location (sectionLocation) {}

    bool contains (const QORConnector* c) const noexcept;
    /** True when the net holds a or b, found in one look over its connectors. */
    bool containsEither (const QORConnector* a, const QORConnector* b) const noexcept;
    bool hasOutput() const noexcept { return output != nullptr; }

    bool canConnect (const QORConnector* a, const QORConnector* b) const noexcept;

    /** Joins the pair with a new cable; returns the records of what changed
        (none when the net refuses).
    */
    QORCableModifications connect (QORConnector* from, QORConnector* to);

    void addInput (QORConnector* c);

    /** The output (if any) followed by the inputs. */
    juce::Array<QORConnector*> getConnectors() const;

    /** Drops every connector that no cable of the net touches. */
    void removeUnconnectedConnectors();

    void removeCable (int index);

    /** The cables reachable from start, without passing through excluded. */
    juce::Array<QORCable*> collectCablesFrom (const QORCable* excluded, const QORConnector* start) const;

    int location;
    QORConnector* output = nullptr;
    juce::Array<QORConnector*> inputs;
    juce::OwnedArray<QORCable> cables;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORNet)
};

//==============================================================================
/** The colours of a set of cables, by their ends, taken before a change so that
    the change can be told as colour records afterwards.
*/
class QORCableColours final
{
public:
    void add (const QORNet& net);
    void add (const QORCable& cable);

    /** The colour the cable had, or -1 when it was not taken. */
    int colourOf (const QORCable& cable) const noexcept;

private:
    struct Entry
    {
        const QORConnector* from;
        const QORConnector* to;
        int colour;
    };

    std::vector<Entry> entries;
};

//==============================================================================
class QORConnectionManager final
{
public:
    /** The part of a module that the graph sees: its connectors, inputs first. */
    struct Node
    {
        virtual ~Node() = default;

        int numInputs = 0;
        int numOutputs = 0;
        juce::OwnedArray<QORConnector> connectors;
    };

    explicit QORConnectionManager (QORSection& owner) noexcept : section (owner) {}

    bool canConnect (const QORConnector* a, const QORConnector* b) const;

    /** Makes a cable between a and b and returns it, or nullptr when the pair
        breaks the rules of patching (then nothing has changed). When records is
        given, it receives everything the instrument must be told: the new cable
        (with the colour it ends up with) and every other cable whose colour
        changed, also those of a net that was merged in.
    */
    QORCable* connect (QORConnector* a, QORConnector* b, QORCableModifications* records = nullptr);

    /** Re-creates other's cables in target and removes other. Cables whose
        driver stays the same keep their colours (a user's colour too); the
        others take the colour of target's driver.
    */
    void mergeNets (QORNet* target, QORNet* other);

    /** All cables, net by net in net order. */
    juce::Array<QORCable*> getCables() const;

    /** The first net the connector belongs to, or nullptr. */
    QORNet* findNet (const QORConnector* c) const noexcept;

    /** The cable between a and b (either way round), or nullptr. */
    QORCable* findCable (const QORConnector* a, const QORConnector* b) const noexcept;

    QORSection& section;
    juce::OwnedArray<QORNet> nets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORConnectionManager)
};
