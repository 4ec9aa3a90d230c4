#include "QOREditor.h"

#include "QOREditOperations.h"
#include "QORReplyApplier.h"
#include "QORReportApplier.h"
#include "QORHeldPatches.h"
#include "QOROutageReport.h"
#include "QORMemoryNames.h"
#include "QORSlotChoices.h"
#include "QORUnheardWrites.h"

#include "link/QOREditMessages.h"
#include "link/QORRequestMessages.h"

//==============================================================================
QOREditor::QOREditor()
    : QOREditor (std::vector<std::shared_ptr<QORMidiDeviceSource>> { std::make_shared<QORSystemMidiDevices>() })
{
}

QOREditor::QOREditor (std::vector<std::shared_ptr<QORMidiDeviceSource>> deviceSources, QORProtocolTiming timingToUse)
    : timing (timingToUse)
{
    synth = new QORSynth();
    midi = std::make_unique<QORMIDI> (std::move (deviceSources));
    replies = std::make_unique<QORReplyApplier> (*this);
    reports = std::make_unique<QORReportApplier> (*this);
    edits = std::make_unique<QOREditOperations> (*this);
    unheard = std::make_unique<QORUnheardWrites>();
    outage = std::make_unique<QOROutageReport>();
    memoryNames = std::make_unique<QORMemoryNames>();
    slotChoices = std::make_unique<QORSlotChoices>();
    heldPatches = std::make_unique<QORHeldPatches>();
    protocol = std::make_unique<QORProtocol> (*midi, timing);
    protocol->addListener (this);
}

QOREditor::~QOREditor()
{
    // The sender thread may be waiting for the model lock: it is stopped with
    // no lock held, before anything it might still touch goes away.
    protocol->stop();
    protocol.reset();
    midi.reset();

    const juce::ScopedLock sl (lock);
    synth = nullptr;
}

//==============================================================================
void QOREditor::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    listeners.addIfNotAlreadyThere (listener);
}

void QOREditor::removeListener (Listener* listener)
{
    {
        const juce::ScopedLock sl (lock);
        listeners.removeFirstMatchingValue (listener);

        // From inside a listener call of this editor core the walk skips the
        // removed listener by itself; waiting here would wait for the very walk
        // that made the call. A walk of another editor core is no excuse.
        if (walkingThreads.contains (juce::Thread::getCurrentThreadId()))
            return;
    }

    while (listenerWalks.load() > 0)
        juce::Thread::yield();
}

void QOREditor::callListeners (bool isConnected)
{
    walkListeners ([isConnected] (Listener& l)
                   { l.connectionStateChanged (isConnected); });
}

void QOREditor::reportProblem (const juce::String& message)
{
    log (message);
    walkListeners ([&message] (Listener& l)
                   { l.problemReported (message); });
}

void QOREditor::walkListeners (const std::function<void (Listener&)>& call)
{
    juce::Array<Listener*> walk;

    const auto thisThread = juce::Thread::getCurrentThreadId();

    {
        const juce::ScopedLock sl (lock);
        ++listenerWalks;
        walk = listeners;
        walkingThreads.add (thisThread);
    }

    for (int i = walk.size(); --i >= 0;)
    {
        auto* listener = walk.getUnchecked (i);
        bool stillThere;

        {
            const juce::ScopedLock sl (lock);
            stillThere = listeners.contains (listener);
        }

        if (stillThere)
            call (*listener);
    }

    {
        const juce::ScopedLock sl (lock);
        walkingThreads.removeFirstMatchingValue (thisThread);
    }

    --listenerWalks;
}

//==============================================================================
void QOREditor::resetConnection()
{
    // The old sender may itself be waiting for the model lock: stop it first,
    // holding nothing. `protocol` still names it meanwhile.
    protocol->stop();

    // Whatever the old link still held for the instrument goes with it: the
    // musician hears which edits did not arrive.
    const auto undelivered = protocol->getSender().describeUndeliveredEdits();
    std::unique_ptr<QORProtocol> retired;

    {
        const juce::ScopedLock midiLock (midi->lock);
        const juce::ScopedLock sl (lock);

        connected = false;
        ready = false;
        linkWasUp = false;
        linkStarted = true;

        stopReadsAtLoss();
        slotsIncomplete.fill (false);

        // Values written last may not have been heard: the new link sets them
        // again once it has read the instrument, or names them.
        unheard->keep (protocol->getSender().takeUnconfirmedWrites(), *synth);

        retired = std::move (protocol);

        // The musician's patches stay shown, and can be saved, until the new
        // link has read each slot whole.
        QORSynth::Ptr fresh (new QORSynth());
        heldPatches->carryWholePatches (*synth, *fresh);

        // A slot no link has read keeps the name it showed (the one a plug-in's
        // project gave it) until the instrument is read: with none answering,
        // the window goes on naming the musician's patches.
        for (int i = 0; i < QORSynth::numSlots; ++i)
            if (auto* old = synth->getSlot (i), *now = fresh->getSlot (i);
                old->patch != nullptr && now->patch != old->patch && old->patchId == 0
                && old->patch->polySection.modules.isEmpty() && old->patch->commonSection.modules.isEmpty())
                now->patch->name = old->patch->name;

        synth = fresh;
        slotChoices->reset();
        replies->reset();
        noteModelChanged();

        protocol = std::make_unique<QORProtocol> (*midi, timing);
        protocol->addListener (this);

        if (logOutput != nullptr)
            protocol->setLog (logOutput);
    }

    // The retired front is stopped; destroying it waits for nothing.
    retired.reset();
    protocol->start();

    if (undelivered.isNotEmpty())
        reportProblem ("Edits that had not reached the instrument were dropped when the link was set up again: "
                       + undelivered + ".");
}

//==============================================================================
void QOREditor::selectSlot (int slot)
{
    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
    {
        log ("select slot " + juce::String (slot) + ": no such slot");
        return;
    }

    const juce::ScopedLock sl (lock);

    if (auto* previous = synth->getSlot (synth->selectedSlot))
        previous->selected = false;

    synth->selectedSlot = slot;
    synth->getSlot (slot)->selected = true;
    outage->noteSelection (slot);
    noteModelChanged();

    if (mustHoldSlotChoice (slotChoices->mustWait()))
    {
        slotChoices->holdSelection (slot);
        log ("select slot " + juce::String (slot) + ": sent once the instrument's settings are read");
        return;
    }

    protocol->getSender().enqueue (QORSlotChoices::selectionOf (slot));
    slotChoices->noteSelection (slot);
}

void QOREditor::setSlotActive (int slot, bool active)
{
    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
    {
        log ("activate slot " + juce::String (slot) + ": no such slot");
        return;
    }

    const juce::ScopedLock sl (lock);

    auto* s = synth->getSlot (slot);
    const auto wasActive = s->active;
    s->active = active;
    synth->notifySynthChanged();
    outage->noteActive (slot, active);
    noteModelChanged();

    // The frame names every slot: until the settings of the instrument that
    // answered say which it has on, the others' flags in the model are not its
    // own. Settings given up are asked for again.
    if (mustHoldSlotChoice (slotChoices->activationMustWait()))
    {
        slotChoices->holdActive (slot, active, wasActive);

        if (auto ask = connected.load() ? slotChoices->askAgainForSwitches() : nullptr)
        {
            protocol->getSender().enqueue (ask);
            log ("activate slot " + juce::String (slot) + ": the instrument's settings are asked for again; sent once they are read");
            return;
        }

        log ("activate slot " + juce::String (slot) + ": sent once the instrument's settings are read");
        return;
    }

    std::array<bool, QORSynth::numSlots> flags {};

    for (int i = 0; i < QORSynth::numSlots; ++i)
        flags[(size_t) i] = synth->getSlot (i)->active;

    protocol->getSender().enqueue (QORSlotChoices::activationOf (flags));
    slotChoices->noteActivation (flags);
}

bool QOREditor::mustHoldSlotChoice (bool settingsLacked) const
{
    // A link that is away drops what is queued at its next handshake: the
    // choice is held until the instrument answers again and its settings, read
    // anew, are known, and goes over them.
    if (linkWasUp && ! connected.load())
        return true;

    return connected.load() && settingsLacked;
}

//==============================================================================
QORSynth::Ptr QOREditor::getSynth() const
{
    const juce::ScopedLock sl (lock);
    return synth;
}

QORPatch::Ptr QOREditor::getSlotPatch (int slot) const
{
    const juce::ScopedLock sl (lock);

    if (auto* s = synth->getSlot (slot))
        return s->patch;

    return nullptr;
}

bool QOREditor::slotHolds (int slot, const QORPatch* patch) const
{
    const juce::ScopedLock sl (lock);
    const auto* s = patch != nullptr && synth != nullptr ? synth->getSlot (slot) : nullptr;
    return s != nullptr && s->patch.get() == patch;
}

bool QOREditor::isSlotBeingRead (int slot) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && (slotsBeingRead[(size_t) slot] || heldPatches->isUnsettled (slot));
}

bool QOREditor::isSlotHeld (int slot) const
{
    const juce::ScopedLock sl (lock);
    return heldPatches->isHeld (slot);
}

QORPatch* QOREditor::getPatchBeingRead (int slot) const
{
    auto* s = synth->getSlot (slot);
    return s != nullptr ? heldPatches->getPatchRead (*s) : nullptr;
}

void QOREditor::stopReads()
{
    for (int i = 0; i < QORSynth::numSlots; ++i)
    {
        replies->readStopped (i);

        if (slotsBeingRead[(size_t) i])
            heldPatches->readStopped (i);
    }

    slotsBeingRead.fill (false);
}

void QOREditor::beginReadsAgain()
{
    for (int i = 0; i < QORSynth::numSlots; ++i)
        if (slotsBeingRead[(size_t) i])
            heldPatches->beginReadAgain (*synth->getSlot (i));
}

void QOREditor::notifyKnobValueChanged (int slot, int knob, int value)
{
    if (! juce::isPositiveAndBelow (knob, QORKnobAssignment::panelKnobs))
        return;

    if (auto* d = delegate.load())
        d->knobValueChanged (slot, knob, value);
}

void QOREditor::setLog (std::function<void (const juce::String&)> newLog)
{
    logOutput = std::move (newLog);

    if (logOutput != nullptr)
        protocol->setLog (logOutput);
}

void QOREditor::log (const juce::String& line) const
{
    if (logOutput != nullptr)
        logOutput ("editor: " + line);
    else
        juce::Logger::writeToLog ("editor: " + line);
}

//==============================================================================
void QOREditor::messageReceived (QORReceiveMessage* message)
{
    if (message == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);

        // The keep-alive is answered every few seconds with the identity
        // already known: a revision moved for it would have every view read
        // the whole model again for nothing.
        const bool identity = message->getType() == QORMessageType::iAm;
        const auto before = identity ? identityReplyState() : std::vector<juce::int64>();

        replies->apply (*message);
        forgetConfirmedEdits();

        if (! identity || identityReplyState() != before)
            noteModelChanged();
    }

    askChoices();
}

void QOREditor::spontaneousMessageReceived (QORReceiveMessage* message)
{
    if (message == nullptr)
        return;

    QORReportApplier::ToTell told;

    {
        const juce::ScopedLock sl (lock);
        told = reports->apply (*message);
        noteModelChanged();
    }

    // The processor notifies the host from inside this call, and a host thread
    // that changes a parameter at the same time takes the model lock.
    if (told.knob >= 0)
        notifyKnobValueChanged (told.slot, told.knob, told.value);

    if (told.problem.isNotEmpty())
        reportProblem (told.problem);

    if (told.offerChanged)
        walkListeners ([slot = message->getSlot()] (Listener& l)
                       { l.instrumentPatchChangedOnPanel (slot); });
}

void QOREditor::connectionStateChanged (bool isConnected)
{
    bool tell;

    {
        const juce::ScopedLock sl (lock);

        if (isConnected)
        {
            // The same front connected before: the link was lost and has come back.
            // The instrument is read again into a fresh model, as on a reconnect,
            // so nothing read before is added a second time; the slots keep
            // showing the patches they held until each is read whole.
            if (linkWasUp)
            {
                outage->linkBack (*synth);
                QORSynth::Ptr fresh (new QORSynth());
                heldPatches->carryWholePatches (*synth, *fresh);
                synth = fresh;
                slotChoices->modelReplaced();
                replies->reset();
                slotsIncomplete.fill (false);
            }

            linkWasUp = true;
            slotsBeingRead.fill (true);
            beginReadsAgain();
        }
        else
        {
            stopReadsAtLoss();

            // Taken while the model still holds the patches they were written to.
            unheard->keep (protocol->getSender().takeUnconfirmedWrites(), *synth);
        }

        // A return is told once the link is ready. A loss is told whenever the
        // link was up, also during the reads of a link set up or come back
        // just now: the window showed the instrument, and a loss told only
        // for a ready link would leave a loss after a return untold.
        tell = isConnected ? ready.load() : connected.load();

        if (! isConnected)
            ready = false;

        connected = isConnected;
        noteModelChanged();
    }

    if (tell)
        callListeners (isConnected);
}

void QOREditor::slotReadIncomplete (int slot, const juce::String& what)
{
    log ("slot " + juce::String (slot) + " was read incompletely: " + what);

    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    bool readAgain, held;
    juce::uint32 readsWhole;

    {
        const juce::ScopedLock sl (lock);
        readAgain = protocol->getSender().isReadingSlot (slot);
        readsWhole = slotWholeReads[(size_t) slot];

        // Its dumps may all have come while the part lost was the last answer.
        replies->readStopped (slot);

        // The next read starts on an empty patch rather than on top of what
        // came of this one. A slot that holds the musician's patch keeps it.
        if (readAgain)
        {
            if (! heldPatches->beginReadAgain (*synth->getSlot (slot)))
                synth->newPatchInSlot (slot, synth->getSlot (slot)->patchId);
        }
        else
        {
            heldPatches->readStopped (slot);

            // A held patch with edits the instrument never confirmed is not
            // given edits meant for the instrument's other patch: the musician
            // is asked, or the choice they made is carried out.
            switch (heldPatches->readEndedShort (slot))
            {
                case QORHeldPatches::Outcome::askMusician: choicesToAsk.push_back (slot); break;
                case QORHeldPatches::Outcome::sendHeld: heldToSend.push_back (slot); break;
                case QORHeldPatches::Outcome::offerChanged:
                case QORHeldPatches::Outcome::alreadyAsked:
                case QORHeldPatches::Outcome::taken: break;
            }
        }

        // What came of the read in place is not the instrument's patch: it
        // stays marked until a read of the slot arrives whole.
        held = heldPatches->isHeld (slot);
        slotsIncomplete[(size_t) slot] = ! held;

        // While it is read again its edits are refused; a slot not read again
        // takes edits, so that no slot is left without them.
        slotsBeingRead[(size_t) slot] = readAgain;
    }

    noteModelChanged();

    const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    const auto message = "The patch in slot " + name + " could not be read completely from the instrument"
                         + (readAgain ? juce::String ("; it is being read again.")
                            : held    ? juce::String ("; the slot keeps the patch the editor held, which may differ from the instrument's.")
                                      : juce::String ("; it may lack parts until it is loaded again."));

    // No longer so once a read of the slot arrives whole: a box that has not
    // been shown by then says nothing of it.
    log (message);
    walkListeners ([slot, readsWhole, &message] (Listener& l)
                   { l.slotReadProblemReported (slot, readsWhole, message); });
    askChoices();
}

void QOREditor::uploadAbandoned (int slot, const juce::String& what)
{
    log ("slot " + juce::String (slot) + ": a patch frame was not acknowledged (" + what + ")");

    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    // The instrument holds the old patch, the new one or something between:
    // the read back decides.
    slotReadBack (slot);
    const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
    reportProblem ("Sending the patch to slot " + name + " failed: the instrument did not confirm it (" + what
                   + "). The slot is read back from the instrument.");
}

void QOREditor::slotReadBack (int slot)
{
    if (! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    {
        // The slot keeps showing the patch it held while the read fills one of
        // its own (an empty one in place when it held only part of a patch),
        // and edits wait for it.
        const juce::ScopedLock sl (lock);
        slotsBeingRead[(size_t) slot] = true;

        if (! heldPatches->beginReadAgain (*synth->getSlot (slot)))
            synth->newPatchInSlot (slot, synth->getSlot (slot)->patchId);
    }

    noteModelChanged();
}

void QOREditor::editsDropped (const juce::String& what)
{
    reportProblem ("The instrument did not confirm these edits, which may be lost: " + what + ".");
}

void QOREditor::editsSuperseded (const juce::String& what)
{
    reportProblem ("These edits were made for the patch a slot held before another was loaded into it, and were not sent, "
                   "so that they do not change the new one: "
                   + what + ".");
}

void QOREditor::settingsUnread (const juce::String& why)
{
    QORSlotChoices::GivenUp givenUp;

    {
        const juce::ScopedLock sl (lock);
        givenUp = slotChoices->settingsGivenUp();

        if (! givenUp.askedAgain)
            synthSettingsUnreadFor = synth.get();

        // The slot selected meanwhile goes; a switch held asks for the settings again.
        for (auto& message : givenUp.toSend)
            protocol->getSender().enqueue (message);

        // Not made: the slot shows again what it showed before the click.
        for (const auto& r : givenUp.refused)
        {
            synth->getSlot (r.slot)->active = r.wasActive;
            outage->noteActive (r.slot, r.wasActive);
        }

        if (! givenUp.refused.empty())
        {
            synth->notifySynthChanged();
            noteModelChanged();
        }
    }

    // A slot switched on or off asks for them again: they may be read before the next connect.
    if (! givenUp.askedAgain)
        reportProblem ("The instrument's global settings could not be read (" + why
                       + "); they are not shown, and cannot be changed, until they are read: at the next connect, "
                         "or when a slot is switched on or off"
                       + (givenUp.askingAgain ? " (they are asked for once more now, for the switch made meanwhile)." : "."));

    for (const auto& r : givenUp.refused)
        reportProblem ("Slot " + juce::String::charToString ((juce::juce_wchar) ('A' + r.slot)) + " was not switched "
                       + (r.active ? "on" : "off") + ": which slots are on is in the instrument's global settings, which could "
                       + "not be read, even when asked for again (" + why + "). Switch it again to ask once more.");
}

bool QOREditor::isLinkDown() const
{
    const juce::ScopedLock sl (lock);
    return linkStarted && ! connected.load();
}

bool QOREditor::isLinkStarted() const
{
    const juce::ScopedLock sl (lock);
    return linkStarted;
}

bool QOREditor::areSynthSettingsUnread() const
{
    const juce::ScopedLock sl (lock);
    return synthSettingsUnreadFor != nullptr && synthSettingsUnreadFor == synth.get();
}

bool QOREditor::isSlotIncomplete (int slot) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slotsIncomplete[(size_t) slot];
}

bool QOREditor::wasSlotReadWholeSince (int slot, juce::uint32 reads) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slotWholeReads[(size_t) slot] != reads;
}

void QOREditor::protocolReady()
{
    std::vector<int> unfinished;

    {
        // The sender reports ready only once its queue has run empty: no slot
        // read is under way, also none whose last reply never came.
        const juce::ScopedLock sl (lock);

        // A read every request of which was answered, but not with all its
        // dumps (one answered late, after it was asked for again, and taken
        // for no request), never ended whole.
        for (int i = 0; i < QORSynth::numSlots; ++i)
            if (slotsBeingRead[(size_t) i])
                unfinished.push_back (i);

        stopReads();
    }

    for (auto slot : unfinished)
        slotReadIncomplete (slot, "the read ended without all its parts");

    // Before the link counts as ready, so that whoever waits for it finds the
    // musician's last values on their way.
    const auto unsent = unheard->restore (*this);
    juce::StringArray moved;

    {
        const juce::ScopedLock sl (lock);
        moved = outage->compare (*synth);
    }

    // Told before the link counts as ready: whoever waits for it finds the
    // musician told.
    if (! moved.isEmpty())
        reportProblem ("These changes made before the link was lost are not on the instrument now that it is back: "
                       + moved.joinIntoString ("; ") + ".");

    // A loss told while the reads ended leaves the link not ready: the next
    // return is told once its own reads are done, not at its handshake.
    bool up;

    {
        const juce::ScopedLock sl (lock);
        up = connected.load();
        ready = up;
    }

    callListeners (up);

    if (! unsent.isEmpty())
        reportProblem ("These edits were written just before the link was lost and may not have reached the instrument; "
                       "they could not be sent again: "
                       + unsent.joinIntoString (", ") + ".");
}
