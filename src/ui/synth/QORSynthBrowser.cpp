/*
 * Shows one bank of the instrument's memory from a private copy and turns clicks into loads,
 * stores and deletes. The poll first refreshes that copy from the shared model, then settles the
 * writes still waiting for an answer. A store or delete checks that the instrument can take it,
 * asks where a patch may be lost, checks again, counts the place's answers, writes, and then joins
 * the awaited list. Answers arrive on another thread, so the count must come before the write. The
 * editor's lock is re-entrant, so helpers taking it may be called with it held, but boxes open
 * only after its release.
 */
#include "QORSynthBrowser.h"

#include "link/QORPatchEncoder.h"
#include "view/QORMenus.h"

namespace
{
// Menu ids start above 0, which a dismissed menu returns. A store's id is 10 plus the slot, so the
// delete id of 20 leaves room for ten slots before the two would collide.
constexpr int menuStoreFirst = 10;
constexpr int menuDelete = 20;
constexpr int bankRadioGroup = 999;

juce::String slotLetter (int slot)
{
    // Slot 0 gives "A", slot 1 gives "B". A negative slot has no letter, so callers that pass -1
    // for "no slot" must not reach this.
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}

void askWithBox (const juce::String& question, std::function<void (bool)> answer)
{
    // With a callback given, the box returns at once and the answer comes later from the message
    // loop. Cancel yields 0, which becomes false, so whatever the answer acts on may have changed
    // or gone by then.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Patch memory", question, "OK", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([answer] (int result)
                                                                             { answer (result != 0); }));
}

void tellWithBox (const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Patch memory", text);
}
} // namespace

//==============================================================================
class QORSynthBrowser::Contents final : public juce::ListBoxModel
{
public:
    explicit Contents (QORSynthBrowser& ownerToUse) : owner (ownerToUse) {}

    // The row count is fixed, whatever has been read: places not yet read are rows too, and are
    // told apart by their text.
    int getNumRows() override { return numRows; }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override
    {
        // A list box may ask for rows past the end to fill its area, and the arrays below have no
        // entry for those.
        if (! juce::isPositiveAndBelow (row, numRows))
            return;

        const auto& e = entries.entries[(size_t) row];
        // Three states are drawn: a used place shows its name in the normal colour, a place known
        // to be empty shows the entry's own name in grey, and an unread place shows the
        // placeholder in grey.
        const auto name = e.used || known[(size_t) row] ? e.name : juce::String ("< Not read >");
        auto colour = e.used ? owner.findColour (juce::Label::textColourId) : juce::Colour (0xff808080);

        if (rowIsSelected)
        {
            g.fillAll (juce::Colour (0xffadd8e6));
            colour = e.used ? juce::Colour (0xff000000) : juce::Colour (0xff808080);
        }

        g.setColour (colour);
        g.setFont ((float) height * 0.7f);
        g.drawText (juce::String (row + 1) + " / " + name, 5, 0, width, height, juce::Justification::centredLeft, true);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu())
            owner.showRowMenu (row);
    }

    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { owner.loadRow (row); }

    // The shown copy, written by copyBank() and read when painting, both on the message thread.
    // Painting therefore needs no lock, and the MIDI thread cannot change a row halfway through.
    QORPatchListBank entries;
    std::array<bool, numRows> known {};

private:
    QORSynthBrowser& owner;
};

//==============================================================================
QORSynthBrowser::QORSynthBrowser (QOREditor& editorToUse, QORSynth::Ptr synthToUse)
    : ask (askWithBox), tell (tellWithBox), editor (editorToUse), synth (std::move (synthToUse))
{
    contents = std::make_unique<Contents> (*this);
    listBox.setName ("Bank source");

    for (int i = 0; i < numBanks; ++i)
    {
        auto* b = bankButtons.add (new juce::TextButton ("Bank " + juce::String (i + 1)));
        b->addListener (this);
        b->setRadioGroupId (bankRadioGroup);
        // The id is the bank number counted from 1, and buttonClicked() finds the bank by it: bank
        // index 2 carries "3".
        b->setComponentID (juce::String (i + 1));
        b->setClickingTogglesState (true);
    }

    // All the buttons exist on either kind of instrument, so code may index them freely; the
    // one-slot instrument merely leaves the others without a parent.
    addAndMakeVisible (bankButtons[0]);

    // The one-slot instrument has one bank.
    if (! hasOneSlot())
    {
        for (int i = 0; i < numBanks; ++i)
        {
            bankButtons[i]->setConnectedEdges (i == 0 ? juce::Button::ConnectedOnRight
                                                      : (i == numBanks - 1 ? juce::Button::ConnectedOnLeft
                                                                           : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight));
            addAndMakeVisible (bankButtons[i]);
        }
    }

    listBox.setModel (contents.get());
    listBox.setMultipleSelectionEnabled (false);
    addAndMakeVisible (listBox);

    // Shown only while the list is not known whole.
    statusLabel.setName ("Memory list status");
    // Text that is too wide is not squeezed horizontally.
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::orange);
    statusLabel.setMinimumHorizontalScale (1.0f);
    addChildComponent (statusLabel);

    // The first copy may set a status and so run resized() while the window still has no size,
    // which is why the layout there clamps its sizes at zero. The first real layout comes with
    // setSize() below.
    copyBank (0);
    bankButtons[0]->setToggleState (true, juce::dontSendNotification);
    setSize (500, 1408);
}

QORSynthBrowser::~QORSynthBrowser()
{
    listBox.setModel (nullptr);

    // Removing from the end means no button has to move up and no index is skipped.
    for (int i = numBanks; --i >= 0;)
        bankButtons.remove (i);
}

//==============================================================================
void QORSynthBrowser::update()
{
    if (copyBank (selectedBank))
    {
        listBox.updateContent();
        listBox.repaint();
    }

    // Runs even when the bank was unchanged, since a deadline can pass without any change in the
    // model. It comes after the copy, so a message that refers to the list finds the shown bank
    // already brought up to date.
    settleAwaitedWrites();
}

// The result speaks of the rows alone: a changed status lays itself out through showStatus(), so a
// caller need not refresh the list for it.
bool QORSynthBrowser::copyBank (int bank)
{
    juce::String status;
    bool changed = false;
    {
        const juce::ScopedLock sl (editor.lock);

        // The list, how far it was read and whether the instrument is connected
        // each move the model's revision: the poll finds it where the last copy
        // left it on nearly every pass, and then copies (and makes) nothing.
        const CopiedFrom from { editor.modelRevision.load(), bank, editor.connected.load(), editor.ready.load() };

        if (from == copiedFrom)
            return false;

        // Remembered under the same lock as the copy, so that a change made just afterwards gives
        // a different key and is picked up by the next poll.
        copiedFrom = from;
        ++bankCopies;

        const auto& copy = synth->patchLists[(size_t) bank];
        std::array<bool, numRows> known {};

        for (int i = 0; i < numRows; ++i)
            known[(size_t) i] = isKnown (copy.entries[(size_t) i], bank, i);

        status = describeList (bank);
        // A place can become known without its entry changing, as when an empty one is read: its
        // text then turns from the placeholder to the entry's name, so it needs a repaint too.
        changed = known != contents->known;
        contents->known = known;

        for (int i = 0; i < numRows; ++i)
        {
            // Entries are compared field by field so that a revision moved by something else in
            // the model causes no repaint of the list.
            auto& shown = contents->entries.entries[(size_t) i];
            const auto& now = copy.entries[(size_t) i];

            if (shown.number != now.number || shown.name != now.name || shown.used != now.used)
            {
                shown = now;
                changed = true;
            }
        }
    }

    // The status line is set with the lock released, as the rest of the window is.
    showStatus (status);
    return changed;
}

bool QORSynthBrowser::isCurrent() const
{
    const juce::ScopedLock sl (editor.lock);
    // Being connected is not enough: after a return the editor may hold a new model, and until
    // followModel() hands it over, this browser's list belongs to the old one.
    return editor.synth == synth && editor.connected.load();
}

juce::String QORSynthBrowser::describeList (int bank) const
{
    const juce::ScopedLock sl (editor.lock);

    if (! isCurrent())
        return "The instrument is not connected: the list is its memory as last read.";

    // Counted over all banks in one run. With 99 rows, bank index 2 covers 198 to 296 and is whole
    // once the count reaches 297.
    const auto readUpTo = synth->patchListReadUpTo;

    if (readUpTo >= (bank + 1) * numRows)
        return {};

    if (! editor.ready.load())
        return "Reading the instrument's memory...";

    // The gap starts where reading stopped or at the start of this bank, whichever is later.
    // Stopped at 250, bank index 2 reports 250 / 99 = 2 and 250 % 99 = 52, told as bank 3,
    // location 53; the next bank reports from its own location 1.
    const auto from = juce::jmax (readUpTo, bank * numRows);
    return "The instrument's memory list ended early: from " + describe (from / numRows, from % numRows)
           + " on it is not known what is stored.";
}

void QORSynthBrowser::showStatus (const juce::String& status)
{
    // The poll may bring the same text again; leaving here spares a layout.
    if (status == listStatus)
        return;

    listStatus = status;
    statusLabel.setText (status, juce::dontSendNotification);
    statusLabel.setVisible (status.isNotEmpty());
    // The status line takes its height from the list, so showing or hiding it needs a new layout.
    resized();
}

void QORSynthBrowser::selectBank (int bank)
{
    if (! juce::isPositiveAndBelow (bank, numBanks))
        return;

    // Copied before selectedBank changes, with nothing painted in between, so the rows and the
    // selected bank agree at the next paint.
    copyBank (bank);
    selectedBank = bank;
    bankButtons[bank]->setToggleState (true, juce::dontSendNotification);
    listBox.updateContent();
    repaint();
    listBox.repaint();
}

void QORSynthBrowser::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numBanks; ++i)
        if (button->getComponentID() == juce::String (i + 1))
            selectBank (i);
}

const QORPatchListEntry& QORSynthBrowser::getShownEntry (int row) const
{
    // A row out of range is clamped to the nearest end, not refused, so callers that act on the
    // entry check the row first. The reference is to the shown copy, whose contents a later
    // update() or selectBank() may replace.
    return contents->entries.entries[(size_t) juce::jlimit (0, numRows - 1, row)];
}

bool QORSynthBrowser::isShownRowKnown (int row) const
{
    return juce::isPositiveAndBelow (row, numRows) && contents->known[(size_t) row];
}

//==============================================================================
juce::String QORSynthBrowser::whyNotNow (int slot) const
{
    const juce::ScopedLock sl (editor.lock);

    if (! isCurrent())
        return "The instrument is not connected.";

    if (! editor.ready.load())
        return "The instrument's memory is still being read. Try again when it has been read.";

    // A negative slot skips this test: a delete concerns a place in memory and no slot.
    if (slot >= 0 && editor.isSlotBeingRead (slot))
        return "Slot " + slotLetter (slot) + " is being read from the instrument. Try again when it has been read.";

    return {};
}

juce::String QORSynthBrowser::describe (int bank, int row) const
{
    return "bank " + juce::String (bank + 1) + ", location " + juce::String (row + 1);
}

juce::String QORSynthBrowser::slotPatchName (int slot) const
{
    const juce::ScopedLock sl (editor.lock);
    auto* s = synth->getSlot (slot);
    // The name is copied while the lock is held, so the caller can use it after the release.
    return s != nullptr ? s->patch->name : juce::String();
}

juce::String QORSynthBrowser::nameOf (const QORPatch::Ptr& patch) const
{
    const juce::ScopedLock sl (editor.lock);
    return patch != nullptr ? patch->name : juce::String();
}

std::pair<int, int> QORSynthBrowser::answersAt (int bank, int row) const
{
    const juce::ScopedLock sl (editor.lock);
    return { editor.memoryAnswers.getWriteAnswers (bank, row), editor.memoryAnswers.getListings (bank, row) };
}

void QORSynthBrowser::awaitAnswer (AwaitedWrite write, int answersSoFar)
{
    // Called before the write joins the list, so an answer applied in here is counted already when
    // the first settling looks. It still settles the write, because answersSoFar was taken
    // earlier.
    if (afterWrite != nullptr)
        afterWrite();

    // The instrument answers in order: the answer due to an earlier write at
    // the same place, not yet come when this one left, comes first.
    write.answersBefore = answersSoFar;

    // Two stores at one place with 5 answers so far: the first waits for more than 5, the second
    // for more than max (5, 5 + 1) = 6, so the first answer cannot settle both. Writes already
    // asked again are passed over, as their answers are taken as lost.
    for (const auto& w : awaitedWrites)
        if (! w.askedAgain && w.bank == write.bank && w.row == write.row)
            write.answersBefore = juce::jmax (write.answersBefore, w.answersBefore + 1);

    write.deadline.setClock (clock);
    write.deadline.start (answerTimeoutMs);
    awaitedWrites.push_back (std::move (write));
}

void QORSynthBrowser::settleAwaitedWrites()
{
    juce::StringArray toTell;

    // Oldest first, and the order counts: a write settled or given up adjusts the later ones at
    // its place before they are compared in this same pass. The index moves on only when nothing
    // was erased.
    for (size_t i = 0; i < awaitedWrites.size();)
    {
        auto& w = awaitedWrites[i];
        const auto [answers, listings] = answersAt (w.bank, w.row);
        auto settled = false;

        if (answers > w.answersBefore)
        {
            // Its answer, however late: the place was asked again meanwhile,
            // but the instrument has told what came of the write itself.
            settled = true;

            // This write was taken as lost, and the later ones were lowered by one for it. Its
            // answer came after all and used up a count, so they are raised again: a second write
            // lowered from 6 to 5 returns to 6 and is not settled by this sixth answer.
            if (w.askedAgain)
                for (auto later = i + 1; later < awaitedWrites.size(); ++later)
                    if (auto& l = awaitedWrites[later]; ! l.askedAgain && l.bank == w.bank && l.row == w.row)
                        ++l.answersBefore;
        }
        else if (w.askedAgain && listings > w.listingsBefore)
        {
            // Listed on a model read anew after a loss, the place is not in this browser's list.
            settled = true;
            toTell.add (isCurrent() ? describeAskedAgain (w) : describeUnanswered (w));
        }
        else if (w.deadline.takeIfPassed())
        {
            // Done at the first timeout only. With 5 answers before both stores, the second drops
            // from 6 to 5, so the sixth answer now settles it. Lowering again when the second wait
            // passes would let it settle on an answer that is not its own.
            if (! w.askedAgain)
            {
                // Its answer is taken as lost: the next answer at the place is a later write's.
                for (auto later = i + 1; later < awaitedWrites.size(); ++later)
                    if (auto& l = awaitedWrites[later]; ! l.askedAgain && l.bank == w.bank && l.row == w.row)
                        --l.answersBefore;
            }

            // A write gets two waits at most: 3000 ms for its answer, then 6000 ms for the
            // listing. It is given up when the second passes, or at once when the place cannot be
            // asked for.
            if (w.askedAgain || ! askAgain (w))
            {
                settled = true;
                toTell.add (describeUnanswered (w));
            }
        }

        // The message was built above because erasing ends the life of the entry that w refers to.
        if (settled)
            awaitedWrites.erase (awaitedWrites.begin() + (std::ptrdiff_t) i);
        else
            ++i;
    }

    // Told once the list of writes is settled: a box may run the message loop.
    for (const auto& text : toTell)
        tell (text);
}

bool QORSynthBrowser::askAgain (AwaitedWrite& write)
{
    if (! isCurrent())
        return false;

    // Taken before the request leaves: its page may be applied before it returns.
    write.listingsBefore = answersAt (write.bank, write.row).second;

    if (! editor.askMemoryPlace (write.bank, write.row))
        return false;

    // Set only once the request has gone out. From here on a new listing can settle the write, and
    // later writes at the place no longer count its answer ahead of theirs.
    write.askedAgain = true;
    write.deadline.start (askAgainTimeoutMs);
    return true;
}

juce::String QORSynthBrowser::describeUnanswered (const AwaitedWrite& write) const
{
    // The frame left (or waits behind its slot's edits), so the instrument
    // may have done what it asked and only its answer was lost, or it went
    // silent before it took it: the program cannot tell. The list read anew
    // when the link comes back shows which.
    const auto silent = ! isCurrent() || editor.isLinkDown();

    if (silent)
        return write.unsure + ": the instrument went silent. When it is back, the list shows what it holds there.";

    // Both texts point at the list because it may still show what was there before the write.
    return write.unsure
           + (write.askedAgain ? ": the instrument did not answer, nor when asked again what it holds there. The list shows what it last told of that location."
                               : ": the instrument did not answer. The list shows what it last told of that location.");
}

juce::String QORSynthBrowser::describeAskedAgain (const AwaitedWrite& write) const
{
    const auto entry = entryAt (write.bank, write.row);
    const auto where = describe (write.bank, write.row);
    const auto listed = entry.used ? "\"" + entry.name + "\"" : juce::String ("no patch");

    if (! write.store)
    {
        const auto subject = "The patch at " + where;
        return entry.used ? subject + " was not deleted: the instrument did not answer the delete, and asked again, it lists " + listed
                                + " there. Delete it again if it should go."
                          : subject + " was deleted: the instrument did not answer the delete, but asked again, it lists no patch there.";
    }

    const auto subject = "The patch of slot " + slotLetter (write.slot);

    // The listing is compared with the name as the instrument holds it, not as the slot spells it.
    // Storing "Bass" over "Lead", a listing of "Lead" or of no patch means the store did not
    // happen.
    if (! entry.used || entry.name != write.heldName)
        return subject + " was not stored at " + where + ": the instrument did not answer the store, and asked again, it lists " + listed
               + " there. Store it again if you want it there.";

    // The same name before and after: the list cannot tell the new patch from the old.
    if (write.nameThere == write.heldName)
        return write.unsure + ": the instrument did not answer the store, and asked again, it lists " + listed
               + " there, as before the store. Store it again to be sure.";

    return subject + " was stored at " + where + ": the instrument did not answer the store, but asked again, it lists " + listed + " there.";
}

void QORSynthBrowser::loadRow (int row)
{
    if (! juce::isPositiveAndBelow (row, numRows))
        return;

    // Kept in a local so that the messages and the note of where the patch came from name the same
    // bank, even if the selection moves meanwhile.
    const auto bank = selectedBank;

    // Decided by the row as shown, since that is what was double-clicked; the model may have moved
    // on since the last poll.
    if (! getShownEntry (row).used)
    {
        tell (isShownRowKnown (row) ? "There is no patch at " + describe (bank, row) + " to load."
                                    : "What is stored at " + describe (bank, row) + " has not been read from the instrument.");
        return;
    }

    int slot = 0;
    {
        // The lock covers just this read: the messages and the load below run without it.
        const juce::ScopedLock sl (editor.lock);
        slot = synth->selectedSlot;
    }

    if (auto why = whyNotNow (slot); why.isNotEmpty())
    {
        tell (why);
        return;
    }

    if (! editor.loadPatchFromMemory (slot, bank, row))
    {
        tell ("The patch at " + describe (bank, row) + " could not be loaded into slot " + slotLetter (slot) + ".");
        return;
    }

    // Noted only after the load was accepted, so a failed load leaves the slot's earlier origin
    // standing. startDelete() uses it to warn of a patch that would be stored nowhere.
    loadedFrom[slot] = { bank, row };
}

QORPatchListEntry QORSynthBrowser::entryAt (int bank, int row) const
{
    const juce::ScopedLock sl (editor.lock);
    auto* e = synth->getPatchListEntry (bank, row);
    return e != nullptr ? *e : QORPatchListEntry();
}

bool QORSynthBrowser::isKnown (const QORPatchListEntry& entry, int bank, int row) const
{
    const juce::ScopedLock sl (editor.lock);
    // A used entry is proof in itself, even past the point read. An unused one counts as empty
    // only below that point: with 250 places read, bank index 2 row 51 (249) is known and row 52
    // (250) is not.
    return entry.used || bank * numRows + row < synth->patchListReadUpTo;
}

bool QORSynthBrowser::isSure (int bank, int row) const
{
    const juce::ScopedLock sl (editor.lock);
    return editor.memoryAnswers.isSure (bank, row);
}

bool QORSynthBrowser::writeNoted (int bank, int row, const std::function<bool()>& write)
{
    // Noted before the write leaves: its answer may be applied on the MIDI
    // input thread before the write returns here.
    {
        const juce::ScopedLock sl (editor.lock);
        editor.memoryAnswers.noteWriteLeaving (bank, row);
    }

    // Runs with the lock released, so the MIDI thread can apply an answer meanwhile. When nothing
    // left, the note is taken back below; otherwise the place would stay unsure, waiting for an
    // answer that cannot come.
    if (write())
        return true;

    const juce::ScopedLock sl (editor.lock);
    editor.memoryAnswers.noteWriteNotLeft (bank, row);
    return false;
}

void QORSynthBrowser::storeSlotAt (int slot, int row)
{
    startStore (slot, selectedBank, row);
}

void QORSynthBrowser::startStore (int slot, int bank, int row)
{
    if (! juce::isPositiveAndBelow (row, numRows) || ! juce::isPositiveAndBelow (slot, QORSynth::numSlots))
        return;

    // The command acts on the bank and row it was started on, whatever is shown
    // when the musician answers.
    if (auto why = whyNotNow (slot); why.isNotEmpty())
    {
        tell (why);
        return;
    }

    const auto entry = entryAt (bank, row);
    // The patch named in the question is the one stored, whatever the slot holds
    // when the musician answers.
    const auto patch = editor.getSlotPatch (slot);
    const auto withPatch = "the patch of slot " + slotLetter (slot) + " (\"" + slotPatchName (slot) + "\")";
    juce::String question;

    // The tests run from the most certain loss to the least: a patch listed there, a place never
    // read, then one whose last write is unconfirmed. A place known and sure to be empty is stored
    // to without a question.
    if (entry.used)
        question = "Replace \"" + entry.name + "\" at " + describe (bank, row) + " with " + withPatch + "?";
    else if (! isKnown (entry, bank, row))
        question = "What is stored at " + describe (bank, row) + " has not been read from the instrument: a patch there would be replaced. Store "
                   + withPatch + " there?";
    else if (! isSure (bank, row))
        question = "The instrument has not yet told what " + describe (bank, row)
                   + " holds since a store or delete there: a patch there would be replaced. Store " + withPatch + " there?";
    else
    {
        store (slot, patch, bank, row);
        return;
    }

    // The window may be closed while the question stands; the pointer is then null and the answer
    // does nothing.
    juce::Component::SafePointer<QORSynthBrowser> safe (this);
    ask (question,
         [safe, slot, patch, bank, row] (bool confirmed)
         {
             if (confirmed && safe != nullptr)
                 safe->store (slot, patch, bank, row);
         });
}

void QORSynthBrowser::store (int slot, const QORPatch::Ptr& patch, int bank, int row)
{
    // Asked again: the link or the slot may have changed while the question was open.
    if (auto why = whyNotNow (slot); why.isNotEmpty())
    {
        tell (why);
        return;
    }

    // Guards the time the question was open: a patch loaded into the slot meanwhile would
    // otherwise be stored under a question that named another.
    if (! editor.slotHolds (slot, patch.get()))
    {
        tell ("Slot " + slotLetter (slot) + " no longer holds \"" + nameOf (patch) + "\", the patch asked about: nothing was stored at "
              + describe (bank, row) + ".");
        return;
    }

    AwaitedWrite write;
    write.bank = bank;
    write.row = row;
    write.slot = slot;
    write.unsure = "The patch of slot " + slotLetter (slot) + " may not have been stored at " + describe (bank, row);
    write.heldName = QORPatchEncoder::heldName (nameOf (patch), false);

    // Read before the write, which may change the listing. Left empty when the place held nothing,
    // and compared with the held name if the place has to be asked for again.
    if (const auto before = entryAt (bank, row); before.used)
        write.nameThere = before.name;

    // Counted before the write: the instrument's answer may be applied on the
    // MIDI input thread before the write returns here, and counted after it,
    // it would be taken for none.
    const auto answersSoFar = answersAt (bank, row).first;

    if (! writeNoted (bank, row, [&]
                      { return editor.storePatchInMemory (slot, patch, bank, row, QORFailureToldBy::asker); }))
    {
        tell ("The patch of slot " + slotLetter (slot) + " could not be stored at " + describe (bank, row) + ".");
        return;
    }

    awaitAnswer (std::move (write), answersSoFar);
}

void QORSynthBrowser::deleteRow (int row)
{
    startDelete (selectedBank, row);
}

void QORSynthBrowser::startDelete (int bank, int row)
{
    if (! juce::isPositiveAndBelow (row, numRows))
        return;

    const auto entry = entryAt (bank, row);

    // Returns without a word for a place the model lists no patch at; the menu greys out the
    // delete there by the same test.
    if (! entry.used)
        return;

    // -1 because no slot takes part, so a slot being read does not hold up a delete.
    if (auto why = whyNotNow (-1); why.isNotEmpty())
    {
        tell (why);
        return;
    }

    auto question = "Delete \"" + entry.name + "\" at " + describe (bank, row) + " from the instrument's memory?";

    // Only while the slot still holds that patch: one loaded there since (a
    // file, New, the instrument's own panel) did not come from this location.
    for (const auto& [slot, from] : loadedFrom)
        if (from == std::make_pair (bank, row) && slotPatchName (slot) == entry.name)
            question << "\nSlot " << slotLetter (slot) << " was loaded from it and keeps its patch, which is then stored nowhere.";

    juce::Component::SafePointer<QORSynthBrowser> safe (this);
    ask (question, [safe, bank, row] (bool confirmed)
         {
             if (confirmed && safe != nullptr)
                 safe->remove (bank, row); });
}

void QORSynthBrowser::remove (int bank, int row)
{
    // The instrument may have gone away while the question was open, so the first check no longer
    // holds.
    if (auto why = whyNotNow (-1); why.isNotEmpty())
    {
        tell (why);
        return;
    }

    const auto answersSoFar = answersAt (bank, row).first;

    if (! writeNoted (bank, row, [&]
                      { return editor.deletePatchFromMemory (bank, row, QORFailureToldBy::asker); }))
    {
        tell ("The patch at " + describe (bank, row) + " could not be deleted.");
        return;
    }

    // The place no longer counts as any slot's origin, so deleting a later patch there does not
    // bring up the old load. Erasing returns the next position, which keeps the walk valid.
    for (auto it = loadedFrom.begin(); it != loadedFrom.end();)
        it = it->second == std::make_pair (bank, row) ? loadedFrom.erase (it) : std::next (it);

    AwaitedWrite write;
    write.bank = bank;
    write.row = row;
    write.store = false;
    write.unsure = "The patch at " + describe (bank, row) + " may not have been deleted";
    awaitAnswer (std::move (write), answersSoFar);
}

bool QORSynthBrowser::hasOneSlot() const
{
    // The MIDI thread rewrites the model number at every handshake reply.
    const juce::ScopedLock sl (editor.lock);
    return synth->model == 2;
}

juce::PopupMenu QORSynthBrowser::buildRowMenu (int row) const
{
    juce::PopupMenu slots;

    if (hasOneSlot())
        slots.addItem (menuStoreFirst, " :: " + slotPatchName (0));
    else
        for (int s = 0; s < QORSynth::numSlots; ++s)
            slots.addItem (menuStoreFirst + s, " " + slotLetter (s) + " :: " + slotPatchName (s));

    juce::PopupMenu menu;
    menu.addSubMenu ("Save SLot", slots);
    // Taken from the model and not the shown copy, so the item is right even when the list changed
    // since the last poll.
    menu.addItem (menuDelete, "Delete patch from synth memory", entryAt (selectedBank, row).used);
    return menu;
}

void QORSynthBrowser::menuChosen (int choice, int bank, int row)
{
    // An id that matches neither case, such as the 0 of a dismissed menu, does nothing. Id 11
    // stores slot 11 - 10 = 1, which is slot B.
    if (choice == menuDelete)
        startDelete (bank, row);
    else if (choice >= menuStoreFirst && choice < menuStoreFirst + QORSynth::numSlots)
        startStore (choice - menuStoreFirst, bank, row);
}

void QORSynthBrowser::showRowMenu (int row)
{
    if (! juce::isPositiveAndBelow (row, numRows))
        return;

    // The choice acts on the bank and row the menu was opened on.
    const auto bank = selectedBank;
    juce::Component::SafePointer<QORSynthBrowser> safe (this);
    QORMenus::showAsync (*this, buildRowMenu (row), juce::PopupMenu::Options(), [safe, bank, row] (int choice)
                         {
                                          if (safe != nullptr)
                                              safe->menuChosen (choice, bank, row); });
}

//==============================================================================
void QORSynthBrowser::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void QORSynthBrowser::resized()
{
    const auto w = juce::jmax (getWidth() - 8, 0);
    const auto h = juce::jmax (getHeight() - 8, 0);
    const auto b = juce::jmin (h, 30);
    // Whole pixels, so a remainder may stay free at the right: at the first width of 500, w is
    // 492, each button gets 54 and 6 pixels are left.
    const auto nominal = w / numBanks;
    int x = 4, left = w;

    for (auto* button : bankButtons)
    {
        const auto width = juce::jmin (nominal, left);
        button->setBounds (x, 4, width, b);
        x += width;
        left -= width;
    }

    // At the first height of 1408, h is 1400, the buttons take 30 and the gap 4, leaving the list
    // 1366 from y = 38. A status line of 40 moves it to 78 and leaves 1326. The minimums keep
    // heights from going negative in a very small window.
    auto gap = juce::jmin (h - b, 4);
    auto top = 4 + b + gap;

    if (statusLabel.isVisible())
    {
        const auto statusHeight = juce::jmin (h - b - gap, 40);
        statusLabel.setBounds (4, top, w, statusHeight);
        top += statusHeight;
        gap += statusHeight;
    }

    listBox.setBounds (4, top, w, h - b - gap);
}
