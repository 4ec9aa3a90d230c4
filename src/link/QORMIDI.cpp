/*
 * Keeps the lists of MIDI inputs and outputs that the device sources offer, opens and closes their
 * ports, writes SysEx frames and hands incoming ones to the listeners. A list update reuses the
 * entries of devices still present, so their open ports survive it. Changes to the lists, the open
 * indexes and the last written frame happen under outputLock. The input path takes lock first and
 * outputLock inside it, so code holding outputLock must not go on to take lock.
 */
#include "QORMIDI.h"
#include "model/QORListenerWalk.h"

#include <utility>

namespace
{
// Frames never exceed this: the longest the system writes is a 197-byte upload packet.
constexpr int maxFrameLength = 256;

/** The head of a frame for the log: enough to tell what it was. */
juce::String frameHead (const int* bytes, int length)
{
    juce::String text;

    // A 15-byte frame shows its first 12 bytes as two-digit hex, then " ...". A null pointer is
    // never read.
    for (int i = 0; bytes != nullptr && i < juce::jmin (length, 12); ++i)
        text << juce::String::toHexString (bytes[i] & 0xFF).paddedLeft ('0', 2).toUpperCase() << ' ';

    return text.trimEnd() + (length > 12 ? " ..." : "");
}

// The source is compared by pointer, so equal names and identifiers from two sources remain two
// devices.
bool sameDevice (const MidiDeviceListEntry& entry, const juce::MidiDeviceInfo& info,
                 const std::shared_ptr<QORMidiDeviceSource>& source)
{
    return entry.info.name == info.name && entry.info.identifier == info.identifier
           && entry.source == source;
}
} // namespace

//==============================================================================
QORMIDI::QORMIDI()
    : QORMIDI (std::vector<std::shared_ptr<QORMidiDeviceSource>> { std::make_shared<QORSystemMidiDevices>() })
{
}

QORMIDI::QORMIDI (std::vector<std::shared_ptr<QORMidiDeviceSource>> deviceSources)
    : sources (std::move (deviceSources))
{
    updateDeviceList (false);
    updateDeviceList (true);
}

QORMIDI::~QORMIDI()
{
    // A reopening still queued must not run on an object that is being destroyed.
    cancelPendingUpdate();

    if (openInputIndex >= 0)
        closeDevice (true, openInputIndex);

    if (openOutputIndex >= 0)
        closeDevice (false, openOutputIndex);

    // Entries that copies still share close their ports when the copies go.
    for (auto* entry : inputDevices)
        if (entry->input != nullptr)
            entry->input->stop();

    const juce::ScopedLock sl (outputLock);
    outputDevices.clear();
}

//==============================================================================
bool QORMIDI::updateDeviceList (bool isInput)
{
    struct Item
    {
        juce::MidiDeviceInfo info;
        std::shared_ptr<QORMidiDeviceSource> source;
    };

    std::vector<Item> current;

    for (auto& source : sources)
        for (auto& info : isInput ? source->getInputs() : source->getOutputs())
            current.push_back ({ info, source });

    auto& list = listFor (isInput);

    // Order counts too: the same devices listed in another order make a new list.
    auto unchanged = (int) current.size() == list.size();

    for (int i = 0; unchanged && i < list.size(); ++i)
        unchanged = sameDevice (*list.getUnchecked (i), current[(size_t) i].info, current[(size_t) i].source);

    if (unchanged)
        return false;

    const auto openIndex = isInput ? openInputIndex : openOutputIndex;
    // Holds the entry rather than its index, because the index may shift when the list is rebuilt.
    MidiDeviceListEntry::Ptr remembered = juce::isPositiveAndBelow (openIndex, list.size()) ? list[openIndex] : nullptr;

    auto isListed = [&current] (const MidiDeviceListEntry& entry)
    {
        return std::any_of (current.begin(), current.end(),
                            [&entry] (const Item& item)
                            { return sameDevice (entry, item.info, item.source); });
    };

    // Close the devices that went away, last entry first.
    for (int i = list.size(); --i >= 0;)
    {
        auto& entry = *list.getUnchecked (i);

        // The chosen entry counts even without a port, since an output that failed to open stays
        // chosen and its loss must be reported too.
        if (! isListed (entry) && (i == openIndex || entry.input != nullptr || entry.output != nullptr))
        {
            closeDevice (isInput, i);
            reportProblem (juce::String (isInput ? "MIDI input \"" : "MIDI output \"") + entry.info.name
                           + "\" is no longer available; it was closed and the link is down");
        }
    }

    List newList;

    for (auto& item : current)
    {
        MidiDeviceListEntry::Ptr survivor;

        for (auto* entry : list)
            if (sameDevice (*entry, item.info, item.source))
                survivor = entry;

        // Reusing the old entry carries its open port into the new list; a fresh entry would lose
        // it.
        newList.add (survivor != nullptr ? survivor : new MidiDeviceListEntry (item.info, item.source));
    }

    // If the open device was at 2 and the one at 0 went away, this gives 1. It also restores the
    // index that closeDevice set to -1 when it closed some other entry.
    const auto newIndex = remembered != nullptr ? newList.indexOf (remembered.get()) : -1;

    {
        // List and index change under one lock, so a reader holding it never applies an index to
        // the wrong list.
        const juce::ScopedLock sl (outputLock);
        listFor (isInput) = newList;
        (isInput ? openInputIndex : openOutputIndex) = newIndex;
    }

    return true;
}

bool QORMIDI::refreshDevices()
{
    // Two separate statements, because joining the calls with || would skip the inputs whenever
    // the outputs had changed.
    const auto outputsChanged = updateDeviceList (false);
    const auto inputsChanged = updateDeviceList (true);
    return outputsChanged || inputsChanged;
}

//==============================================================================
bool QORMIDI::openDevice (bool isInput, int index)
{
    if (isInput)
    {
        // The old input closes before the new index is checked, so an index out of range acts as a
        // plain close and returns false.
        if (openInputIndex >= 0)
            closeDevice (true, openInputIndex);

        if (! juce::isPositiveAndBelow (index, inputDevices.size()))
            return false;

        MidiDeviceListEntry::Ptr entry = inputDevices[index];
        entry->input.reset();
        entry->input = entry->source->openInput (entry->info.identifier, *this);

        // After a failure openInputIndex stays -1, unlike an output, which stays chosen.
        if (entry->input == nullptr)
        {
            reportProblem ("MIDI input \"" + entry->info.name + "\" could not be opened; the link is down");
            return false;
        }

        {
            const juce::ScopedLock sl (outputLock);
            openInputIndex = index;
        }

        entry->input->start();
        return true;
    }

    // The old port is moved out under the lock but destroyed after it is released, so sendSysEx
    // does not wait for the port to close. It is gone before the new one opens.
    std::unique_ptr<QORMidiOutputPort> previous;

    {
        const juce::ScopedLock sl (outputLock);

        if (juce::isPositiveAndBelow (openOutputIndex, outputDevices.size()))
            previous = std::move (outputDevices.getUnchecked (openOutputIndex)->output);

        openOutputIndex = -1;
    }

    previous.reset();

    if (! juce::isPositiveAndBelow (index, outputDevices.size()))
        return false;

    MidiDeviceListEntry::Ptr entry = outputDevices[index];
    auto port = entry->source->openOutput (entry->info.identifier);
    const auto opened = port != nullptr;

    {
        const juce::ScopedLock sl (outputLock);
        // Takes out any port the entry already had, so that it too is destroyed outside the lock.
        std::swap (previous, entry->output);
        entry->output = std::move (port);
        // The chosen output stays chosen even when it failed to open: the saved state names it.
        openOutputIndex = index;
    }

    previous.reset();

    if (! opened)
        reportProblem ("MIDI output \"" + entry->info.name + "\" could not be opened; the link is down");

    return opened;
}

void QORMIDI::closeDevice (bool isInput, int index)
{
    if (isInput)
    {
        if (! juce::isPositiveAndBelow (index, inputDevices.size()))
            return;

        MidiDeviceListEntry::Ptr entry = inputDevices[index];

        if (entry->input != nullptr)
        {
            entry->input->stop();
            entry->input.reset();
        }

        // Taken only after the input has stopped: an input callback takes this lock in isEcho, so
        // holding it while stopping could deadlock if the stop waits for that callback.
        const juce::ScopedLock sl (outputLock);
        openInputIndex = -1;
        return;
    }

    // Declared outside the locked block so that the port is destroyed after the lock is released.
    std::unique_ptr<QORMidiOutputPort> port;

    {
        const juce::ScopedLock sl (outputLock);

        if (! juce::isPositiveAndBelow (index, outputDevices.size()))
            return;

        port = std::move (outputDevices.getUnchecked (index)->output);
        openOutputIndex = -1;
    }
}

juce::ReferenceCountedArray<MidiDeviceListEntry> QORMIDI::getInputDevices() const
{
    // The copy shares its entries by reference count, so they outlive a later list update.
    const juce::ScopedLock sl (outputLock);
    return inputDevices;
}

std::pair<juce::String, juce::String> QORMIDI::getOpenIdentifiers() const
{
    const juce::ScopedLock sl (outputLock);

    // With nothing chosen the identifier is empty; an output that was chosen but failed to open
    // still gives its own.
    const auto identifierAt = [] (const List& list, int index)
    { return juce::isPositiveAndBelow (index, list.size()) ? list.getUnchecked (index)->info.identifier : juce::String(); };

    return { identifierAt (inputDevices, openInputIndex), identifierAt (outputDevices, openOutputIndex) };
}

juce::ReferenceCountedArray<MidiDeviceListEntry> QORMIDI::getOutputDevices() const
{
    const juce::ScopedLock sl (outputLock);
    return outputDevices;
}

bool QORMIDI::isOutputOpen() const
{
    const juce::ScopedLock sl (outputLock);
    // Tests the port as well as the index, because a chosen output may have no port.
    return juce::isPositiveAndBelow (openOutputIndex, outputDevices.size())
           && outputDevices.getUnchecked (openOutputIndex)->output != nullptr;
}

//==============================================================================
bool QORMIDI::sendSysEx (const int* bytes, int length)
{
    if (bytes == nullptr || length < 2 || length > maxFrameLength)
    {
        juce::Logger::writeToLog ("MIDI: refused a frame of " + juce::String (length) + " bytes (" + frameHead (bytes, length) + "); not written");
        return false;
    }

    std::vector<juce::uint8> frame ((size_t) length);

    // Only the low 8 bits are kept, before the checks below: -16 becomes 0xF0.
    for (int i = 0; i < length; ++i)
        frame[(size_t) i] = (juce::uint8) (bytes[i] & 0xFF);

    // A data byte of 0x80 or more would end the SysEx message early on the wire.
    const auto dataOk = std::all_of (frame.begin() + 1, frame.end() - 1, [] (juce::uint8 b)
                                     { return b < 0x80; });

    // The shortest frame accepted is F0 F7, whose empty data range passes the check.
    if (frame.front() != 0xF0 || frame.back() != 0xF7 || ! dataOk)
    {
        juce::Logger::writeToLog ("MIDI: refused a malformed frame of " + juce::String (length) + " bytes (" + frameHead (bytes, length) + "); not written");
        return false;
    }

    const juce::MidiMessage message (frame.data(), length, 0.0);
    // Held from the write until lastWritten is set, so an echo arriving on another thread waits in
    // isEcho and is compared with this frame rather than the one before.
    const juce::ScopedLock sl (outputLock);
    auto written = false;

    // Writes to every entry that has a port, not just the one at openOutputIndex.
    for (auto* entry : outputDevices)
    {
        if (entry->output != nullptr)
        {
            entry->output->sendMessageNow (message);
            written = true;
        }
    }

    if (written)
        lastWritten = std::move (frame);
    else if (! std::exchange (toldNoOutput, true))
        juce::Logger::writeToLog ("MIDI: no output is open; a frame of " + juce::String (length) + " bytes ("
                                  + frameHead (bytes, length) + ") was not written, nor will any be until one is opened");

    // Cleared by a successful write, so each spell without an output logs one line instead of one
    // per frame.
    toldNoOutput = toldNoOutput && ! written;

    return written;
}

void QORMIDI::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.addIfNotAlreadyThere (listener);
}

// Incoming messages are delivered under the same lock, so a removal from another thread waits
// until the current delivery ends.
void QORMIDI::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
bool QORMIDI::isEcho (const juce::MidiMessage& message) const
{
    const juce::ScopedLock sl (outputLock);
    const auto size = (size_t) message.getRawDataSize();
    // Compares with the latest written frame only. Before the first write lastWritten is empty and
    // matches no message.
    return size == lastWritten.size() && std::equal (lastWritten.begin(), lastWritten.end(), message.getRawData());
}

void QORMIDI::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1 || data[0] != 0xF0)
        return;

    // A SysEx message that arrived whole ends any overrun, so the next one is reported again.
    overlongInput = false;

    if (size > maxIncomingSysExLength)
    {
        inputLog.write ("MIDI: dropped a SysEx message of " + juce::String (size) + " bytes from the input, longer than any frame of the instrument");
        return;
    }

    const juce::ScopedLock sl (lock);

    // A MIDI loop that sends our own frame back must not look like the instrument speaking.
    if (isEcho (message))
        return;

    callEachListener (listeners, [data, size] (Listener& l)
                      { l.sysExReceived (data, size); });
}

void QORMIDI::handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int numBytesSoFar, double)
{
    if (numBytesSoFar <= maxIncomingSysExLength)
    {
        overlongInput = false;
        return;
    }

    // The framework calls this repeatedly as one message grows; the exchange lets only the first
    // call past the limit log and ask for a reopening.
    if (overlongInput.exchange (true))
        return;

    inputLog.write ("MIDI: a SysEx message on the input passed " + juce::String (maxIncomingSysExLength)
                    + " bytes without its end; it is dropped and the MIDI devices are opened again");

    // The input cannot be closed from its own callback.
    triggerAsyncUpdate();
}

void QORMIDI::setLog (std::function<void (const juce::String&)> newLog)
{
    inputLog.setSink (std::move (newLog));
}

void QORMIDI::handleAsyncUpdate()
{
    // The framework's input keeps an unfinished message until the port that
    // collects it goes. On Linux one ALSA client collects for every port of the
    // program and lets go only when the last of them closes: the output closes
    // and opens again with the input.
    const auto input = openInputIndex;
    // Read before closing, which sets the indexes to -1. An output without a port gives -1 here
    // and is left alone, still chosen.
    const auto output = isOutputOpen() ? openOutputIndex : -1;

    if (input >= 0)
        closeDevice (true, input);

    if (output >= 0)
        closeDevice (false, output);

    // Both ports are closed by now; opening one earlier would keep the shared client and its
    // unfinished message alive.
    if (output >= 0)
        openDevice (false, output);

    if (input >= 0)
        openDevice (true, input);
}

// The callers here hold no outputLock at this point, so a device listener may wait for a thread
// that needs it.
void QORMIDI::reportProblem (const juce::String& description)
{
    juce::Logger::writeToLog ("MIDI: " + description);
    deviceListeners.call ([this, &description] (DeviceListener& l)
                          { l.midiDeviceProblem (*this, description); });
}
