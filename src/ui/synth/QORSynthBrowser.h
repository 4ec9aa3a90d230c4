#pragma once

#include "QORDeadline.h"
#include "editor/QOREditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

/*  The patch-memory browser: the instrument's 9 banks of 99 stored patches,
    one bank at a time. A double click loads a stored patch into the selected
    slot; the popup menu of a location stores a slot's patch there or deletes
    the patch stored there. Every command goes through the editor core, acts
    on the bank and row it was started on, and asks before a stored patch is
    replaced or deleted. A command that did not go out is told as failed.
    Every store and delete that left waits for its own answer, which names
    its place: one whose answer does not come in time has its place asked
    for again, and the musician is told what the instrument holds there now;
    with the instrument away, that it may or may not have been carried out
    (the frame left and only its answer may have been lost), and that the
    list read when it is back shows which.

    Message thread only. The owner's poll calls update(), which copies the
    shown bank from the model when the model's differs.
*/
class QORSynthBrowser final : public juce::Component,
                              private juce::Button::Listener
{
public:
    static constexpr int numBanks = QORSynth::numBanks;
    static constexpr int numRows = QORPatchListBank::numEntries;

    /** How long a store or delete may go unanswered before its place is asked for again. */
    static constexpr double answerTimeoutMs = 3000.0;

    /** How long the place asked for again may go unlisted before the browser
        says so: the link asks for a page twice before it gives it up.
    */
    static constexpr double askAgainTimeoutMs = 2 * answerTimeoutMs;

    using Question = std::function<void (const juce::String& question, std::function<void (bool confirmed)> answer)>;
    using Message = std::function<void (const juce::String& text)>;

    QORSynthBrowser (QOREditor& editor, QORSynth::Ptr synth);
    ~QORSynthBrowser() override;

    /** Copies the shown bank again when the model's has changed, asks the
        place of a store or delete the instrument has not answered in time
        again, and tells what came of it. Holds the editor's lock while it
        copies.
    */
    void update();

    /** Shows the model that took the place of the one shown (the instrument
        read anew after a return); the stores and deletes that wait for their
        answer go on waiting, and are told.
    */
    void followModel (QORSynth::Ptr model)
    {
        synth = std::move (model);
        copiedFrom.reset();
    }

    //==============================================================================
    /** Shows bank 0..8. */
    void selectBank (int bank);
    int getSelectedBank() const noexcept { return selectedBank; }

    /** The shown copy of a row of the selected bank. */
    const QORPatchListEntry& getShownEntry (int row) const;

    /** False for a shown row the instrument's list has not told of (not yet
        read, or its reading ended early): it may or may not hold a patch.
    */
    bool isShownRowKnown (int row) const;

    /** What the browser says of the list above the rows: empty when the shown
        bank is known whole, otherwise why it is not.
    */
    juce::String getListStatus() const { return listStatus; }

    /** How many times the shown bank has been copied from the model: a poll
        that finds the model as the last copy left it copies nothing.
    */
    int getBankCopies() const noexcept { return bankCopies; }

    /** Loads the patch at row of the shown bank into the model's selected slot. */
    void loadRow (int row);

    /** Stores a slot's patch at row of the shown bank, asking first when the
        location holds a patch, or may: not read yet, or a store or delete
        there not yet answered nor the place listed since.
    */
    void storeSlotAt (int slot, int row);

    /** Deletes the patch at row of the shown bank, after asking. */
    void deleteRow (int row);

    /** Opens the store/delete menu of a row (asynchronously). */
    void showRowMenu (int row);

    /** The store/delete menu of a row of the shown bank. */
    juce::PopupMenu buildRowMenu (int row) const;

    /** Carries out a choice of the menu opened on a bank and row (0: dismissed). */
    void menuChosen (int choice, int bank, int row);

    /** Asks the musician; the default is an asynchronous OK/Cancel box. */
    Question ask;

    /** Tells the musician; the default is an asynchronous message box. */
    Message tell;

    /** Called as a store or delete has left, before the browser waits for
        its answer: a test lets the answer arrive first there, as a loaded
        machine may.
    */
    std::function<void()> afterWrite;

    /** The clock of the wait for the instrument's answers. */
    void setClock (QORDeadline::Clock clockToUse) { clock = std::move (clockToUse); }

    juce::ListBox& getListBox() noexcept { return listBox; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class Contents;

    void buttonClicked (juce::Button* button) override;

    /** Copies the model's bank under the editor's lock; true when it differed. */
    bool copyBank (int bank);

    /** Whether the instrument is the one-slot model, read under the editor's lock. */
    bool hasOneSlot() const;

    /** Whether the editor's model is this browser's and its instrument is connected, read under the editor's lock. */
    bool isCurrent() const;

    /** What to say of the list of a bank, read under the editor's lock. */
    juce::String describeList (int bank) const;
    void showStatus (const juce::String& status);

    /** Why a command cannot go to the instrument now; empty when it can. */
    juce::String whyNotNow (int slot) const;
    juce::String describe (int bank, int row) const;
    juce::String slotPatchName (int slot) const;
    juce::String nameOf (const QORPatch::Ptr& patch) const;

    /** The model's entry of a location, copied under the editor's lock. */
    QORPatchListEntry entryAt (int bank, int row) const;
    /** Whether the instrument's list has told what a location holds. */
    bool isKnown (const QORPatchListEntry& entry, int bank, int row) const;
    /** False while a store or delete at a location awaits the instrument's word on it. */
    bool isSure (int bank, int row) const;
    /** Runs write (a store or delete at the location), noting the location unsure from before it leaves. */
    bool writeNoted (int bank, int row, const std::function<bool()>& write);

    void startStore (int slot, int bank, int row);
    void startDelete (int bank, int row);
    void store (int slot, const QORPatch::Ptr& patch, int bank, int row);
    void remove (int bank, int row);

    /** A store or delete that left, waiting for the instrument's word on its place. */
    struct AwaitedWrite
    {
        int bank = 0, row = 0;
        bool store = true;
        int slot = -1;          // a store's slot
        juce::String unsure;    // what to say should no word come (the reason is added then)
        juce::String heldName;  // a store's patch name as the instrument holds it
        juce::String nameThere; // what the list showed at the place before the write (empty: none)
        int answersBefore = 0;  // the place's answers that are not this write's
        int listingsBefore = 0; // the place's listings before it was asked again
        bool askedAgain = false;
        QORDeadline deadline;
    };

    /** The counts of the instrument's answers and listings of a place, under the editor's lock. */
    std::pair<int, int> answersAt (int bank, int row) const;

    /** Waits for the instrument's answer to a store or delete just written;
        answersSoFar is the place's count of answers taken before the write.
    */
    void awaitAnswer (AwaitedWrite write, int answersSoFar);

    /** Settles the awaited writes that were answered, asks again for the
        place of those whose wait passed, and tells what came of them.
    */
    void settleAwaitedWrites();

    /** Asks the instrument again for the place of a write whose answer did not come; false when it cannot be asked. */
    bool askAgain (AwaitedWrite& write);

    /** What to say of a store or delete the instrument has not answered in time. */
    juce::String describeUnanswered (const AwaitedWrite& write) const;

    /** What to say once the place of a write whose answer did not come has been listed again. */
    juce::String describeAskedAgain (const AwaitedWrite& write) const;

    QOREditor& editor;
    QORSynth::Ptr synth;
    juce::OwnedArray<juce::TextButton> bankButtons;
    int selectedBank = 0;
    std::unique_ptr<Contents> contents;
    juce::ListBox listBox;
    juce::Label statusLabel;
    juce::String listStatus;

    // What the last copy was taken from: the model's revision, the bank, and
    // whether the link was connected and ready.
    using CopiedFrom = std::tuple<juce::uint64, int, bool, bool>;
    std::optional<CopiedFrom> copiedFrom;
    int bankCopies = 0;

    // Where each slot's patch came from when this browser loaded it.
    std::map<int, std::pair<int, int>> loadedFrom;

    // The stores and deletes the instrument has still to confirm, oldest first.
    std::vector<AwaitedWrite> awaitedWrites;
    QORDeadline::Clock clock = QORDeadline::systemMilliseconds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSynthBrowser)
};
