#pragma once

#include "QORHeldPatches.h"
#include "QORMemoryAnswers.h"
#include "QORPatchSettings.h"
#include "QORSynthSettings.h"
#include "link/QORProtocol.h"
#include "model/QORSynth.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QOREditOperations;
class QORReplyApplier;
class QORReportApplier;
class QORUnheardWrites;
class QOROutageReport;
class QORMemoryNames;
class QORSlotChoices;

/*  The editor core: it owns the link with the instrument (the MIDI transport,
    the protocol front and the instrument model), applies every reply, dump and
    change report of the instrument to the model, and offers the edit operations
    through which the user's edits change the model and reach the instrument.

    The model has no lock of its own: every read-modify-write of `synth` and of
    everything it owns, on any thread, holds `lock`. The instrument model and a
    slot's patch are shared objects that are replaced, never rebuilt in place:
    a reconnect, a link that comes back after it was lost, a loaded file, New
    and a new-patch-in-slot report swap the pointer under `lock`, and whoever
    still holds the old object keeps it alive. Readers on other threads copy
    the pointer under the lock (getSynth, getSlotPatch) and then let it go.

    Locks are always taken in this order, never backwards: QORMIDI::lock,
    QOREditor::lock, the send-queue lock, QORMIDI::outputLock. Listeners and
    the delegate are always called with `lock` released.
*/
class QOREditor final : public QORProtocol::Listener
{
public:
    //==============================================================================
    /** Told when the link becomes ready (true) and when a link that was up is
        lost (false), ready or still being read: a loss may follow a loss with
        no return told between them.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the sender thread (ready, lost) or the MIDI input thread, with
            no lock of the editor core held, the last added listener first. Must not
            wait for the message thread: post user-interface work instead.
        */
        virtual void connectionStateChanged (bool isConnected) = 0;

        /** Something the musician must know: an upload abandoned, a slot read
            incompletely, an edit refused, the link lost, edits that did not
            arrive. A whole sentence to show as it stands. Same threads and
            locks as connectionStateChanged.
        */
        virtual void problemReported (const juce::String& message) { juce::ignoreUnused (message); }

        /** A problem with a read of slot 0..3 (it could not be read
            completely), with the count of the slot's whole reads when it was
            found: once wasSlotReadWholeSince says the slot has been read
            whole since, it is no longer so. By default told as any problem.
        */
        virtual void slotReadProblemReported (int slot, juce::uint32 wholeReads, const juce::String& message)
        {
            juce::ignoreUnused (slot, wholeReads);
            problemReported (message);
        }

        /** The link came back and slot 0..3 was read whole, but the patch it
            held has edits the instrument never confirmed: the slot keeps it
            until the musician chooses (sendHeldPatch or takeInstrumentPatch).
            Never told while no window can ask (see setMusicianAsked).
            Told once per read. Same threads and locks as connectionStateChanged.
        */
        virtual void heldPatchAwaitsChoice (int slot) { juce::ignoreUnused (slot); }

        /** A patch name was given that the instrument holds otherwise (cut to its
            16 characters, or with '?' for a character it has not): the message
            says what it holds, a whole sentence to show as it stands (see
            describeHeldPatchName). Called on the thread that gave the name,
            with no lock of the editor core held.
        */
        virtual void patchNameHeldOtherwise (int slot, const juce::String& message) { juce::ignoreUnused (slot, message); }

        /** A patch was loaded on the instrument's panel into slot 0..3 while
            the slot held a patch with edits the instrument never confirmed
            (or nobody could be asked which of two patches the slot keeps, see
            setMusicianAsked): the slot now takes the instrument's patch, and
            the held one is kept aside (getDisplacedPatches) until the musician
            saves or discards it. Same threads and locks as connectionStateChanged.
        */
        virtual void heldPatchDisplaced (int slot) { juce::ignoreUnused (slot); }

        /** While slot 0..3 awaits the musician's choice, the instrument's patch
            on offer was changed on the instrument's panel: what getPanelChangesOffered
            says of it changed (each rename; the first change of values, and of
            knob assignments; or, read again after the instrument was away,
            anything the read found changed that was not told yet). Called on
            the MIDI input thread with no lock of the editor core held.
        */
        virtual void instrumentPatchChangedOnPanel (int slot) { juce::ignoreUnused (slot); }
    };

    /** The single object the editor core asks for host-side work (the processor). */
    class Delegate
    {
    public:
        virtual ~Delegate() = default;

        /** A parameter assigned to front-panel knob 0..17 of a slot took a value
            (from the instrument or from an edit). Called on the thread that applied
            it, with `lock` released, since the host is notified from inside.
        */
        virtual void knobValueChanged (int slot, int knob, int value) = 0;
    };

    //==============================================================================
    /** Lists the system's MIDI devices, builds the model and the protocol front.
        Opens no device and starts no thread.
    */
    QOREditor();

    /** The same with the devices of these sources (e.g. a virtual pair) and the
        protocol's intervals; every reconnect uses the same intervals.
    */
    explicit QOREditor (std::vector<std::shared_ptr<QORMidiDeviceSource>> deviceSources,
                        QORProtocolTiming timing = {});

    /** Stops the protocol (holding no lock), closes the devices, drops the model.
        Nothing is sent to the instrument. Message thread.
    */
    ~QOREditor() override;

    //==============================================================================
    /** Adds a listener unless null or already present. Any thread but a listener call. */
    void addListener (Listener* listener);

    /** Removes a listener; once this returns it is not being called and never will
        be. Waits (holding no lock) for listener walks in progress, except when
        called from inside a listener call.
    */
    void removeListener (Listener* listener);

    /** Replaces the model and the protocol front with new ones on the same
        transport and starts the new sender thread. The old sender is stopped first,
        holding no lock; the swap runs under QORMIDI::lock and `lock`. Listeners are
        not told until the new link is ready. Message thread.
    */
    void resetConnection();

    /** Makes slot 0..3 the instrument's selected slot and queues the selection.
        While the link is away, or set up and the settings unread, the selection
        is held and sent over the settings once read. Other values change
        nothing. Any thread.
    */
    void selectSlot (int slot);

    /** Switches slot 0..3 on or off, tells the model listeners and queues the
        activation mask. While which slots the instrument has on is not known
        (the link away, the settings unread or given up), the switch is held
        and sent over the settings once read; given up, they are asked for
        again, and should that fail too the switch is refused and told. Other
        values change nothing. Any thread.
    */
    void setSlotActive (int slot, bool active);

    //==============================================================================
    /** The current model, copied under `lock`. Any thread. */
    QORSynth::Ptr getSynth() const;

    /** The current patch of slot 0..3 (null for other slots), copied under `lock`. Any thread. */
    QORPatch::Ptr getSlotPatch (int slot) const;

    /** True when slot 0..3 of the current model still holds this very patch:
        the one test of whether something made for a patch (a view, a held-back
        edit, a menu or box opened on it) may still act on it. A patch is
        replaced, never rebuilt, so the object itself says it. Takes `lock`.
        Any thread.
    */
    bool slotHolds (int slot, const QORPatch* patch) const;

    /** True while slot 0..3 is being read again after it got a new patch on the
        instrument (from the new-patch-in-slot report to the answer to the
        read's last request), during the initial read of a connection, or
        while its whole read waits for the musician's choice. Edits for such a
        slot are refused: the patch they were made on is being replaced.
        Takes `lock`.
    */
    bool isSlotBeingRead (int slot) const;

    /** True while slot 0..3 shows the patch the editor held when the link went
        or a read of it began (the link back after a loss, a new link, a read
        back after an unconfirmed edit or upload) and no read has arrived whole
        since (or the musician has not yet chosen, see isSlotAwaitingChoice): the
        patch stays shown and may be saved, but may differ from what the
        instrument holds. The read fills a patch of its own, which replaces the
        held one once it has arrived whole. Takes `lock`.
    */
    bool isSlotHeld (int slot) const;

    /** True while slot 0..3 holds a patch with edits the instrument never
        confirmed and a whole read of the instrument's waits beside it for the
        musician's choice. The slot counts as being read meanwhile: it takes no
        edits, and shows and saves the held patch. Takes `lock`.
    */
    bool isSlotAwaitingChoice (int slot) const;

    /** True while slot 0..3 is held (isSlotHeld) with edits the instrument
        never confirmed, made before the link went: the instrument may lack
        them until the musician chooses to send the held patch, whether or not
        the instrument has been read again yet (isSlotAwaitingChoice). A quit
        counts such a slot as work that would be lost. Takes `lock`.
    */
    bool isSlotHoldingUnconfirmedEdits (int slot) const;

    /** True while slot 0..3 holds a change the instrument has not confirmed:
        an edit gone out over the link that awaits its reply (something for
        the slot's patch is still in the link's queue), a change not sent yet
        (a header setting a panel holds back), or a value for it that waits
        to be written. Edits that change nothing are none. Takes `lock`.
    */
    bool isSlotEditUnconfirmed (int slot) const;

    /** The musician's choice for a slot awaiting it: the held patch stays and
        is sent to the instrument (as a file opened into the slot is), or the
        instrument's patch read whole replaces it. When the instrument cannot
        carry the choice out now (the link is down, the slot is being read,
        or no whole read of the instrument's patch is at hand) the choice is
        kept (isSlotChoiceKept) and carried out once the slot has been read
        whole: the slot takes no edits until then. Fails, changing nothing,
        when the slot waits for no choice (another patch was loaded into it
        on the instrument's panel). Any thread; takes `lock`.
    */
    juce::Result sendHeldPatch (int slot);
    juce::Result takeInstrumentPatch (int slot);

    /** The musician answered for the slot, and the answer waits for the
        instrument to be read (see sendHeldPatch). Takes `lock`.
    */
    bool isSlotChoiceKept (int slot) const;

    /** What the instrument's panel changed in the instrument's patch on offer
        for slot 0..3 since it was read for the musician's choice: taking it
        takes these changes, sending the held patch replaces them. Nothing
        once the slot is settled. Takes `lock`.
    */
    QORHeldPatches::PanelChanges getPanelChangesOffered (int slot) const;

    /** A held patch with edits the instrument never confirmed that a patch
        loaded on the instrument's panel displaced from its slot, or that was
        set aside because no window could ask which patch the slot keeps.
    */
    struct DisplacedPatch
    {
        int slot = 0;
        QORPatch::Ptr patch;
        bool nobodyAsked = false;
    };

    /** Whether a window is there to ask the musician which patch an unsettled
        slot keeps (as there is until told otherwise). Without one no slot
        waits for an answer: once the instrument's patch has been read whole,
        the slot takes it and its held patch is set aside (getDisplacedPatches,
        told as heldPatchDisplaced); a question left standing when the window
        went is settled so too. Any thread; takes `lock`, and tells the
        listeners with it released.
    */
    void setMusicianAsked (bool windowToAsk);

    /** Sets a patch aside for slot 0..3 (one a saved project kept aside):
        offered to the musician as a displaced patch. A patch of the same name
        and text already aside for the slot is not added twice. Any thread;
        takes `lock`.
    */
    void keepAside (int slot, QORPatch::Ptr patch, bool nobodyAsked);

    /** The displaced patches not yet saved or discarded, oldest first. Takes `lock`. */
    std::vector<DisplacedPatch> getDisplacedPatches() const;

    /** True while this patch is kept aside as displaced. Takes `lock`. */
    bool isDisplaced (const QORPatch* patch) const;

    /** The musician saved or discarded the displaced patch: it is let go. Takes `lock`. */
    void forgetDisplacedPatch (const QORPatch* patch);

    /** The patch replies and reports for slot 0..3 land in: while the slot is
        read again, the patch the read fills; else the slot's patch; null for
        other slots. `lock` must be held.
    */
    QORPatch* getPatchBeingRead (int slot) const;

    /** True when the last read of slot 0..3 ended without some of its parts:
        the model's patch is then not the instrument's whole patch (it must not
        be saved as the patch) until a read of the slot arrives whole. A slot
        that kept the patch it held is not marked (see isSlotHeld). Takes `lock`.
    */
    bool isSlotIncomplete (int slot) const;

    /** True when a read of slot 0..3 has arrived whole since the slot's count
        of whole reads was `wholeReads` (see slotReadProblemReported). Takes `lock`.
    */
    bool wasSlotReadWholeSince (int slot, juce::uint32 wholeReads) const;

    /** True when the link gave up reading the global settings of the current
        model and none have arrived since: the model holds none of the
        instrument's settings, and the settings are not changed. Takes `lock`.
    */
    bool areSynthSettingsUnread() const;

    /** Why global settings are not changed while they are unread, in the musician's words. */
    static constexpr const char* synthSettingsUnreadReason = "the instrument's global settings could not be read; set the link up again (Setup > Midi > OK) to read them";

    /** True once the link has been started (resetConnection) while the
        instrument does not answer: edits are then refused rather than queued
        to be dropped. An editor whose link never started edits its model alone.
        Takes `lock`.
    */
    bool isLinkDown() const;

    /** resetConnection has been called: edits are meant for an instrument. Takes `lock`. */
    bool isLinkStarted() const;

    /** Logs the text and tells every listener (problemReported), `lock` released. */
    void reportProblem (const juce::String& message);

    /** Tells the delegate (if any) that a knob-assigned parameter took a value.
        Knobs outside 0..17 are not passed on. Call it with `lock` released.
    */
    void notifyKnobValueChanged (int slot, int knob, int value);

    /** Where the core's log lines go (refused edits, dropped replies and reports);
        juce::Logger by default. Set it before the link starts.
    */
    void setLog (std::function<void (const juce::String&)> newLog);
    void log (const juce::String& line) const;

    //==============================================================================
    // QORProtocol::Listener: MIDI input thread with QORMIDI::lock held, except
    // protocolReady and a lost link, which come on the sender thread. The message
    // is valid only during the call.
    void messageReceived (QORReceiveMessage* message) override;
    void spontaneousMessageReceived (QORReceiveMessage* message) override;
    void connectionStateChanged (bool isConnected) override;
    void protocolReady() override;
    /** A slot read ended without one of its replies (the sender thread, or the
        MIDI input thread for a refused reply): the read is over all the same, so
        the slot takes edits and reports again rather than waiting for a
        parse-finished acknowledgement that will not come. */
    void slotReadIncomplete (int slot, const juce::String& what) override;
    /** A patch frame (an upload) of the slot was not acknowledged: the slot is
        read back, so the model follows what the instrument holds, and the
        listeners are told that the load failed.
    */
    void uploadAbandoned (int slot, const juce::String& what) override;
    /** An edit of the slot was given up (named through editsDropped): the
        slot is read back, keeping the patch it held until the read arrives
        whole, and takes edits again once read. */
    void slotReadBack (int slot) override;
    void editsDropped (const juce::String& what) override;
    void editsSuperseded (const juce::String& what) override;
    void settingsUnread (const juce::String& why) override;

    //==== Edit operations (declared and forwarded by the edit unit)
    // Each changes the model of one slot under `lock` and sends or queues what
    // the instrument needs to follow (QOREditOperations.h). A slot, location,
    // module, parameter, connector or value that does not exist or that the
    // instrument cannot hold, or a slot whose patch is being read again from the
    // instrument, is refused: nothing changes, nothing is sent, a line is logged
    // and the operation returns false. patchId is the id the caller believes the
    // slot's patch has; every frame is stamped with the sender's id for the slot
    // before it is written. Any thread; the views call them on the message thread.

    /** Reads a ".pch" file into a new patch for slot 0..3 and uploads it (the slot
        holds patch id 0 until the instrument acknowledges). A file that cannot be
        read leaves the slot and the instrument untouched and the result says why.
    */
    juce::Result loadPatchFile (int slot, const juce::String& path);

    /** Gives slot 0..3 this patch (the old one lives on while others hold it) and
        uploads it; New passes a fresh QORPatch.
    */
    juce::Result loadPatch (int slot, QORPatch::Ptr patch);

    /** Renames the slot's patch: the editor (and the patch's file) keeps the
        whole text, the instrument gets what it holds of it (16 characters, '?'
        for one it has not). When that differs from the text, the listeners are
        told (patchNameHeldOtherwise).
    */
    bool setPatchName (int slot, const juce::String& name);

    /** In the musician's words, what the instrument holds of a patch name given
        as this text for slot 0..3; an empty string when it holds the text as given.
    */
    static juce::String describeHeldPatchName (int slot, const juce::String& name);

    /** Sends the name of the slot's patch as it stands in the model. */
    bool sendPatchName (int slot);

    /** Sends the header settings of the slot's patch as they stand in the model. */
    bool sendPatchSettings (int slot);

    /** Sends the global settings, the instrument's name and the slots' MIDI channels. */
    void sendSynthSettings();

    // The panels' edits of a patch as a whole. Each is made for one patch object
    // and is refused when the slot holds another one by then (a file loaded, a
    // patch loaded on the instrument, a reconnect): it never lands on a patch it
    // was not made for.

    /** Stores one header setting, limited to what the instrument holds, and sends
        the header at once when sendNow; otherwise sendPatchSettings (slot, patch)
        sends it later. An unchanged value stores and sends nothing.
    */
    bool setPatchSetting (int slot, const QORPatch::Ptr& patch, QORPatchSetting setting, int value, bool sendNow);

    /** Sends the header settings of this patch while the slot still holds it. */
    bool sendPatchSettings (int slot, const QORPatch::Ptr& patch);

    /** Renames this patch as setPatchName (slot, name) does, while the slot still holds it. */
    bool setPatchName (int slot, const QORPatch::Ptr& patch, const juce::String& name);

    /** Queues a request for the notes the slot's voices play now. */
    bool requestCurrentNotes (int slot, const QORPatch::Ptr& patch);

    /** Adds a module of a type to the poly (1) or common (0) area at the lowest free
        index. @returns that index, or -1 when refused
    */
    int addModule (int slot, int patchId, int location, int type, int column, int row);
    bool moveModule (int slot, int patchId, int location, int module, int column, int row);

    /** The model (and the patch's file) keeps the name as given; the instrument
        gets what it holds of it: 16 characters at most, each that a data byte
        cannot carry as '?'.
    */
    bool renameModule (int slot, int patchId, int location, int module, const juce::String& name);

    /** Deletes a module with its cables and its knob, morph and controller assignments. */
    bool deleteModule (int slot, int patchId, int location, int module);

    /** Draws a cable between two connectors (module index, connector index,
        direction 0 input / 1 output) where the rules of patching allow it.
    */
    bool connectCable (int slot, int patchId, int location, int moduleA, int connectorA, int directionA,
                       int moduleB, int connectorB, int directionB);

    /** The rules of patching, the one check connectCable makes before it joins
        two connectors: both are connectors of this section, they are two, not
        both outputs, and the cable neither joins a net to itself (a loop, or the
        same pair twice) nor gives a net a second output, also by joining two
        nets. Null never may. Changes and sends nothing. Hold `lock` while the
        section is the model's; a copied patch needs no lock.
    */
    static bool mayConnect (const QORSection& section, const QORConnector* a, const QORConnector* b);

    /** Removes every cable at a connector; one without cables sends nothing. */
    bool disconnectConnector (int slot, int patchId, int location, int module, int connector, int direction);

    /** The same for a connector object, which must belong to the slot's current patch. */
    bool disconnectConnector (int slot, int patchId, int location, const QORConnector* connector);

    /** Gives the whole net at a connector a colour 0..6. */
    bool setCableColour (int slot, int patchId, int location, int module, int connector, int direction, int colour);

    /** Stores and writes a value at once (after the slot's queued messages, if any);
        an unchanged value sends nothing. A front-panel knob's parameter tells the
        delegate, with `lock` released.
    */
    bool setParameterValue (int slot, int patchId, int location, int module, int parameter, int value);

    /** Sets count (1..2) custom values of a module and its entry in the patch's list. */
    bool setCustomValues (int slot, int patchId, const QORCustomValues& values);

    /** Sets the signed range (-127..127) of a morph-assigned parameter; written at once. */
    bool setMorphRange (int slot, int patchId, int location, int module, int parameter, int range);

    /** Assigns a parameter to morph group 0..3 with range 0; one that has a group
        already moves to the new one and keeps its range. At most 25 assignments.
    */
    bool addMorphAssignment (int slot, int patchId, int location, int morph, int module, int parameter);
    bool removeMorphAssignment (int slot, int patchId, int location, int module, int parameter);

    /** Binds a parameter to knob 0..22 (18 pedal, 19 aftertouch, 20 on/off), taking
        the knob from any other parameter and the parameter from any other knob.
    */
    bool assignKnob (int slot, int patchId, int location, int module, int parameter, int knob);
    bool removeKnobAssignment (int slot, int patchId, int knob);

    /** Binds a parameter to a MIDI controller 0..120 other than 32 and 64. */
    bool assignMidiController (int slot, int patchId, int location, int module, int parameter, int controller);
    bool removeMidiController (int slot, int patchId, int controller);

    /** Assigns the keyboard to morph group 0..3: 0 none, 1 velocity, 2 note. */
    bool setKeyboardAssignment (int slot, int patchId, int morph, int kind);

    /** Stores the slot's patch at a bank 0..8 and position 0..98 of the instrument's memory. */
    bool storePatchInMemory (int slot, int bank, int position);

    /** With QORFailureToldBy::asker the caller waits for the instrument's
        answer itself and tells the musician when none comes (the patch-memory
        browser does); the link then names a time-out of it nowhere else.
    */
    /** Stores this patch, refused when the slot holds another one now. */
    bool storePatchInMemory (int slot, const QORPatch::Ptr& patch, int bank, int position,
                             QORFailureToldBy toldBy = QORFailureToldBy::link);
    bool deletePatchFromMemory (int bank, int position, QORFailureToldBy toldBy = QORFailureToldBy::link);

    /** Asks the instrument to load a stored patch into a slot; its answer (a new
        patch in the slot) makes the slot be read again.
    */
    bool loadPatchFromMemory (int slot, int bank, int position);

    /** Asks the instrument again what a place of its memory holds, as after a
        store or delete whose answer did not come: its page is applied to the
        list like any other, and counted in memoryAnswers as a listing of the
        place. False while the link is down. Any thread.
    */
    bool askMemoryPlace (int bank, int position);

    /** Gives the instrument these global settings: the model takes them at once
        (the name cut to what the instrument keeps) and every model listener but
        `except` is told; with sendNow they are queued to the instrument too.
        Refused when madeFor is no longer the model, or a value is out of range.
    */
    bool setSynthSettings (const QORSynth* madeFor, const QORSynthSettings& settings, bool sendNow,
                           const QORSynth::Listener* except = nullptr);

    /** Sends the model's global settings, unless madeFor is no longer the model. */
    bool sendSynthSettings (const QORSynth* madeFor);

    //==== (end edit operations)

    //==============================================================================
    // The other writes of the model made for the views, the controller and the
    // processor. Each holds `lock` and notes the change, so that views may
    // always skip a refresh by the revision. Any thread.

    /** Keeps the notes typed for this patch, whether or not a slot still holds
        it: notes typed into a patch that was replaced meanwhile stay with it.
        The instrument keeps no notes; nothing is sent.
    */
    void setPatchNotes (const QORPatch::Ptr& patch, const juce::String& notes);

    /** Renames this patch in the editor alone, sending nothing: for a patch
        saved to a file after its slot let it go (setPatchName renames one the
        slot holds, and sends the name).
    */
    void renamePatchUnsent (const QORPatch::Ptr& patch, const juce::String& name);

    /** Moves the separator of this patch and sends the header at once. Refused
        (false, the separator where it was) when the slot holds another patch
        now or the header cannot be sent (the link is down, the slot is being
        read).
    */
    bool setSeparatorPosition (int slot, const QORPatch::Ptr& patch, int position);

    /** Writes the settings of a restored state into the model, unless madeFor
        is no longer the model: `restore` runs under `lock` and tells the model
        listeners of what it writes. Nothing is sent.
    */
    bool restoreSynthSettings (const QORSynth* madeFor, const std::function<void (QORSynth&)>& restore);

    //==============================================================================
    /** The model lock; recursive. */
    juce::CriticalSection lock;

    /** Moves on after every change this core makes to the model: each edit
        operation, each reply or report applied, each slot selected or made
        active, each reconnect, each of the writes that send nothing. The
        program writes the model through the core alone; a write past it must
        call noteModelChanged(), or the views never show it. A view that finds
        it where it was at its last refresh has nothing new to show. An edit
        notes its change after it lets the lock go, so a refresh that runs in
        between sees it one pass later.
    */
    std::atomic<juce::uint64> modelRevision { 0 };
    void noteModelChanged() noexcept { ++modelRevision; }

    /** The transport; created once, survives every reconnect. */
    std::unique_ptr<QORMIDI> midi;

    /** The protocol front; replaced by resetConnection under QORMIDI::lock and `lock`. */
    std::unique_ptr<QORProtocol> protocol;

    /** The instrument model; swapped under `lock` (reconnect, link back after a loss). */
    QORSynth::Ptr synth;

    /** The instrument's answers to the stores and deletes in its memory and
        the pages that listed each place, counted; guarded by `lock`.
    */
    QORMemoryAnswers memoryAnswers;

    /** The processor; null until it sets itself. */
    std::atomic<Delegate*> delegate { nullptr };

    /** The instrument answered the handshake. */
    std::atomic<bool> connected { false };

    /** Everything read at connection time has been read. */
    std::atomic<bool> ready { false };

    /** Guarded by `lock`; called from the last added to the first. */
    juce::Array<Listener*> listeners;

    /** Listener walks in progress. */
    std::atomic<int> listenerWalks { 0 };

    /** The threads walking this editor core's listeners now (one entry per walk), guarded by `lock`. */
    juce::Array<juce::Thread::ThreadID> walkingThreads;

private:
    //==============================================================================
    friend class QORReplyApplier;
    friend class QORReportApplier;
    friend class QOREditOperations;
    friend class QORUnheardWrites;

    /** Sets again a value (or morph range) a loss or reconnect left unheard,
        as setParameterValue (setMorphRange) does, unless the musician set it
        since (true then: nothing is lost). `lock` released.
    */
    bool setUnheardAgain (bool morphRange, int slot, int patchId, int location, int module, int parameter, int value);

    void createModelAndProtocol();
    void callListeners (bool isConnected);
    void walkListeners (const std::function<void (Listener&)>& call);

    /** Tells the listeners what the instrument holds of a name just given, when it differs. */
    void tellHeldPatchName (int slot, const juce::String& name);

    std::unique_ptr<QORReplyApplier> replies;
    std::unique_ptr<QORReportApplier> reports;
    std::unique_ptr<QOREditOperations> edits;

    // Values and other frames with no reply that a lost link or a reconnect
    // left unconfirmed, guarded by `lock`: set again or named once the
    // instrument has been read anew.
    std::unique_ptr<QORUnheardWrites> unheard;

    // The selection, the active slots and the stores a lost link may undo (guarded by `lock`).
    std::unique_ptr<QOROutageReport> outage;

    // The names stored in the instrument's memory that its list pages cannot carry (guarded by `lock`).
    std::unique_ptr<QORMemoryNames> memoryNames;

    // The selection and the slots switched while the settings are unread (guarded by `lock`).
    std::unique_ptr<QORSlotChoices> slotChoices;

    QORProtocolTiming timing;
    std::function<void (const juce::String&)> logOutput;

    // Whether the current protocol front has been connected before: a second
    // link-up means the link was lost and the instrument is read anew.
    bool linkWasUp = false;

    // resetConnection has started a link (guarded by `lock`): see isLinkDown.
    bool linkStarted = false;

    // Per slot, guarded by `lock`: see isSlotBeingRead.
    std::array<bool, QORSynth::numSlots> slotsBeingRead {};

    // Per slot, guarded by `lock`: see isSlotHeld.
    std::unique_ptr<QORHeldPatches> heldPatches;

    /** Each slot being read again keeps its patch and reads into one of its own. */
    void beginReadsAgain();

    /** Ends every read under way: a held patch stays, what a read filled goes. */
    void stopReads();

    /** Whether a slot choice waits in QORSlotChoices: the link is away, or it
        answers and lacks the settings the choice needs. Under `lock`.
    */
    bool mustHoldSlotChoice (bool settingsLacked) const;

    // Per slot, guarded by `lock`: see isSlotIncomplete.
    std::array<bool, QORSynth::numSlots> slotsIncomplete {};

    // Per slot, guarded by `lock`: how many reads of the slot arrived whole.
    std::array<juce::uint32, QORSynth::numSlots> slotWholeReads {};

    // Per slot, guarded by `lock`: an edit was made that the instrument has not
    // confirmed yet (something for the slot is still in the link's queue).
    std::array<bool, QORSynth::numSlots> slotsEdited {};

    // Per slot, guarded by `lock`: the patch that holds a change not sent yet
    // (a header setting a panel holds back, a held patch that could not be
    // sent). The instrument lacks it whatever it confirms meanwhile, until
    // it is sent or the slot holds another patch.
    struct UnsentChange
    {
        QORPatch::Ptr patch;
        bool wholePatch = false; // else the header alone
    };

    std::array<UnsentChange, QORSynth::numSlots> unsentChanges {};

    /** The slot holds a change the instrument has not confirmed: an edit that
        awaits its reply, or one not sent. Values and morph ranges are none:
        what a loss leaves unheard of them is set again after it. `lock` held.
    */
    bool holdsUnconfirmedChange (int slot) const;

    // Slots whose whole read waits for the musician's choice, to tell the
    // listeners of once `lock` is released. Guarded by `lock`.
    std::vector<int> choicesToAsk;

    // Slots whose kept choice is the held patch, now to be sent, slots whose
    // held patch was displaced, and slots whose patch on offer was read again
    // with changes the question does not tell yet, to tell of. Guarded by `lock`.
    std::vector<int> heldToSend, displacedToTell, offersChangedToTell;

    // See getDisplacedPatches. Guarded by `lock`.
    std::vector<DisplacedPatch> displaced;

    /** Sends the held patch of an unsettled slot, which takes edits again. `lock` held. */
    juce::Result sendHeldNow (int slot);

    /** A patch the instrument's panel loaded displaced the slot's held one. `lock` held. */
    void keepDisplaced (int slot, QORPatch::Ptr patch);

    // See setMusicianAsked. Guarded by `lock`.
    bool musicianAsked = true;

    /** No window can ask about the unsettled slot: its held patch is set
        aside and the instrument's patch taken (or read whole first). `lock` held.
    */
    void setHeldAside (int slot);

    /** What the musician chose for an unsettled slot, carried out or kept. */
    juce::Result carryOutChoice (int slot, bool takeInstrument);

    /** An edit of the slot goes out: see slotsEdited. A request that changes
        nothing in the patch (notes asked for, a store, a load from memory,
        which replaces the patch) is none. `lock` held.
    */
    void noteEdit (int slot, const char* edit);

    /** The slot's patch holds a change not sent yet, in its header or
        anywhere: see unsentChanges. `lock` held.
    */
    void noteUnsentChange (int slot, bool wholePatch);

    /** The slot's header, or its whole patch, went to the instrument: what it
        held unsent went with it. `lock` held.
    */
    void noteUnsentChangeSent (int slot, bool wholePatch);

    /** Forgets the edits the instrument has confirmed since. `lock` held. */
    void forgetConfirmedEdits();

    /** All that applying the instrument's identity (the answer to the
        link's keep-alive, too) may change: the same before and after means
        the model did not change and its revision stays. `lock` held.
    */
    std::vector<juce::int64> identityReplyState() const;

    /** The link went: the reads stop, the whole patches are held (with what
        they carry that the instrument never confirmed) and a slot read in
        place is marked short of parts. `lock` held.
    */
    void stopReadsAtLoss();

    /** Sends the held patches whose choice came due, and tells the listeners
        of the choices the replies left to ask and of displaced patches;
        `lock` released.
    */
    void askChoices();

    // The model whose global settings were given up unread; cleared when
    // settings arrive. Guarded by `lock`: see areSynthSettingsUnread.
    const QORSynth* synthSettingsUnreadFor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QOREditor)
};
