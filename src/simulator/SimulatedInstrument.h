#pragma once

#include "SimEdits.h"
#include "SimFrames.h"
#include "SimPatch.h"
#include "SimWire.h"

#include "link/QORVirtualMidiDevice.h"

#include <deque>
#include <functional>

/*  The simulated instrument: it sits at the far end of a virtual MIDI pair and
    plays the instrument's side of every exchange.

    It answers the handshake, the settings request, every request of a slot
    read, the patch-memory pages; acknowledges every upload packet (with the
    patch's new id), edit frame, store and delete; answers a load from memory
    with a new-patch-in-slot report; applies every edit it receives to the four
    slots, the memory of 9 x 99 locations and the settings. On request it sends
    the reports an instrument sends when it is played (knob turned, morph range
    changed, patch loaded on its panel, slot switched, lights and meters).

    It checks every frame it receives (checksum, data bytes, lengths, the patch
    id stamped for the slot, the order of requests) and keeps a list of
    violations; tests fail on any. It can inject faults into its replies.

    Frames are handled on its own thread ("Simulated instrument"); replies go
    back through the virtual device's input thread. Every public function may
    be called from any thread.
*/
namespace qorsim
{
//==============================================================================
/** A fault to inject into replies. It hits the replies to requests whose first
    record kind is requestKind (-1: any reply), after skipping `skip` of them,
    `count` times.
*/
struct Fault
{
    enum class Kind
    {
        drop,      // the reply is not sent
        delay,     // the reply leaves delayMs late
        duplicate, // the reply is sent twice, back to back
        corrupt,   // a payload byte and the checksum are changed
        truncate   // the reply loses its second half (it still ends with F7)
    };

    Kind kind = Kind::drop;
    int requestKind = -1;
    int skip = 0;
    int count = 1;
    double delayMs = 0.0;
};

//==============================================================================
class SimulatedInstrument final : private QORVirtualMidiDevice::Endpoint,
                                  private juce::Thread
{
public:
    /** Plugs the instrument into the far end of the device and starts it. */
    explicit SimulatedInstrument (std::shared_ptr<QORVirtualMidiDevice> device);

    /** Unplugs it and stops its thread. */
    ~SimulatedInstrument() override;

    const std::shared_ptr<QORVirtualMidiDevice>& getDevice() const noexcept { return device; }

    //==============================================================================
    void setIdentity (const Identity& identity);
    void setSettings (const Settings& settings);
    Settings getSettings() const;

    /** Puts a patch into a slot and gives it a new patch id. */
    void setSlotPatch (int slot, const Patch& patch);
    Patch getSlotPatch (int slot) const;
    int getPatchId (int slot) const;

    void setMemoryPatch (int bank, int position, const Patch& patch);
    void clearMemory (int bank, int position);
    MemoryEntry getMemoryEntry (int bank, int position) const;
    int getMemoryUsed() const;

    //==============================================================================
    /** false: answers nothing and applies nothing, like a switched-off instrument. */
    void setResponding (bool shouldRespond);

    /** Time between a request and its reply (default 1 ms). */
    void setReplyLatency (double milliseconds);

    /** The id the next patch put into a slot gets (1..63; they are given in
        turn): an instrument may give a new patch the id of the one it replaces.
    */
    void setNextPatchId (int id);

    /** The least time the instrument expects between a reply and the next frame, and
        between two frames (default 20 ms); 0 turns the check off.
    */
    void setMinimumGap (double milliseconds);

    /** Entries per page of the patch-memory list (default 16). */
    void setPageSize (int entries);

    /** true: every page of the patch-memory list says more pages follow but
        lists nothing, so it names no place for the next page (a fault).
    */
    void setPagesWithoutNext (bool shouldSend);

    void addFault (const Fault& fault);
    int getNumPendingFaults() const;

    /** Drops the faults not yet spent (a reply already delayed still comes late). */
    void clearFaults();

    /** Calls action (the slot, the request's record kind) on the instrument's
        thread as it takes each request, before it answers: what a test does on
        the panel from there comes at that very point of an exchange (the
        panel functions below may be called from it). nullptr for none.
    */
    void setBeforeAnswer (std::function<void (int slot, int requestKind)> action);

    /** Streams LED reports for slot A every intervalMs (0 stops the stream). */
    void streamLights (double intervalMs);

    //==============================================================================
    /** Reports of what is done on the instrument's panel. Each updates the
        instrument's state and sends the matching frame.
    */
    void turnKnob (int slot, int location, int module, int parameter, int value);
    void changeMorphRange (int slot, int location, int module, int parameter, int range);
    void loadPatchOnPanel (int slot, int bank, int position);
    void selectSlotOnPanel (int slot);
    void activateSlotsOnPanel (const std::array<bool, 4>& active);
    void renamePatchOnPanel (int slot, const juce::String& name);
    void changeSettingsOnPanel (const Settings& settings);
    void sendLights (int slot, int kind, int startIndex, const std::vector<int>& values);

    /** Sends a frame as it stands, whatever the system asked: stray input (a
        duplicate from a MIDI merger, noise, another device's frame). Any bytes,
        F0 and F7 included or not.
    */
    void sendStrayFrame (const frames::Frame& frame);

    //==============================================================================
    /** Everything received that broke the protocol, one entry each: what,
        then the instrument's time of the frame and the frames on the wire
        around it (the trace may have been cleared since).
    */
    juce::StringArray getViolations() const;

    std::vector<TraceEvent> getTrace() const;
    void clearTrace();

    /** Frames received since the start (also while not responding). */
    int getNumFramesReceived() const;

    /** Frames received since the start other than identify requests: what a
        system sent besides the handshakes and keep-alives an idle link writes
        on its own clock.
    */
    int getNumFramesReceivedOtherThanIdentify() const;

    /** True once every frame received has been acted on (its reply, if any, is
        then on its way to the system). Any thread.
    */
    bool hasProcessedEverythingReceived() const;

private:
    //==============================================================================
    struct Incoming
    {
        double timeMs;
        frames::Frame bytes;
        juce::int64 number = -1; // in the wire history
    };

    struct Violation
    {
        juce::String what;
        double timeMs;     // of the frame that broke the protocol
        juce::int64 frame; // its number in the wire history, -1 for none
    };

    struct Transfer
    {
        bool active = false;
        int slot = 0;
        int kind = 0;           // first section id of a 7-bit transfer
        std::vector<bool> bits; // 7-bit transfers
        std::vector<int> bytes; // 8-bit transfers
        std::vector<int> packetIds;
        std::vector<int> packetEnds;
    };

    void messageFromSystem (const juce::MidiMessage& message) override;
    void messageDeliveredToSystem (const juce::MidiMessage& message, double startMs) override;
    void run() override;

    void process (const Incoming& in);
    bool checkFrame (const frames::Frame& f);
    void handleByteCoded (const frames::Frame& f, double timeMs);
    void handleRecords (int slot, int patchIdByte, const std::vector<Record>& records);
    void handleRequest (int slot, const Record& request);
    void handleSevenBit (const frames::Frame& f);
    void finishSevenBit (int patchIdByte);
    void handleDirect (const frames::Frame& f);

    void reply (const frames::Frame& f, int requestKind);
    void expectReply (const frames::Frame& f);
    void send (const frames::Frame& f, double delayMs = 0.0);
    void violation (const juce::String& text);
    int allocatePatchId();
    bool isSlotPresent (int slot) const noexcept;
    void checkPatchId (int slot, int patchIdByte, const juce::String& what);

    std::shared_ptr<QORVirtualMidiDevice> device;

    mutable juce::CriticalSection stateLock;
    Identity identity;
    Settings settings;
    std::array<Patch, 4> slots;
    std::array<int, 4> patchIds {};
    // Ids a patch loaded on the panel replaced, per slot: the system may have
    // written frames with them before the report of the new patch reached it.
    // They stay acceptable until the system first uses the slot's new id.
    std::array<juce::Array<int>, 4> supersededPatchIds;
    std::vector<MemoryEntry> memory;
    int nextPatchId = 1;
    bool responding = true;
    double replyLatency = 1.0;
    double minimumGap = 20.0;
    int pageSize = 16;
    bool pagesWithoutNext = false;
    std::vector<Fault> faults;
    std::function<void (int, int)> beforeAnswer;
    double lightInterval = 0.0;
    int lightPhase = 0;
    // The last reply sent, and when its delivery to the system began: pacing
    // counts from there, not from when it was due, as on a loaded machine the
    // delivery can come late and the system cannot be paced by a reply it has
    // not had.
    juce::CriticalSection deliveryLock;
    std::vector<juce::uint8> lastReplyBytes;
    double lastReplySeen = -1.0e9;
    double lastPacedWrite = 0.0;
    bool lastReplyFaulted = false;
    int corruptionsMade = 0;
    Transfer sevenBit, eightBit;
    std::vector<Violation> violations;
    double processingTime = 0.0;      // the frame being processed
    juce::int64 processingFrame = -1; // its number, -1 between frames

    mutable juce::CriticalSection incomingLock;
    std::deque<Incoming> incoming;
    std::vector<TraceEvent> trace;
    WireHistory wire;
    int framesReceived = 0;
    int identifyRequestsReceived = 0;
    int framesProcessed = 0;
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedInstrument)
};
} // namespace qorsim
