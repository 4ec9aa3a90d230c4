#pragma once

#include "editor/QOREditor.h"
#include "view/QORLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

struct QORPatchFileText;

/*  What stands between a quit and the end of the program while the instrument
    has not confirmed everything sent to it (edits in the queue, the rest of an
    upload, a store or a value written with no reply of its own) or a slot holds
    a patch with edits the instrument never confirmed (the link went before it
    did): once the program ends, that work is gone, and the program does not
    load its saved state into the instrument when it starts again.

    A quit with none of that goes on at once. With the link down nothing more
    can arrive: the musician is asked at once. Otherwise the quit waits a
    bounded while, in a box "Waiting for the instrument..." that names what it
    waits for; once everything is confirmed it goes on by itself. A held slot
    read again waits for the musician's choice of patch ("Patch in Slot X"):
    the wait's box steps aside for that question, and the wait's clock stands
    while any box other than the guard's stands, so the answer is waited for
    (sending the held patch is then waited for as any upload). When the wait
    runs out, the link is lost or the link gives something up (an edit it
    dropped, a slot it reads back), the musician is asked: quit anyway (the box
    names what the instrument may not hold, slots by letter), save the patches
    the editor holds to files first, or stay (Return and Escape stay); the
    question follows the link as it comes and goes, and steps aside for the
    question of a held slot as the wait's box does. A quit that nobody can answer (a
    signal) waits for the queue the same while and then goes on without a
    question; the held slots are for the caller to keep (see savePatchFiles).

    A name typed for a slot that cannot take it yet (the slot being read) waits
    in the window, where the editor core does not see it: the window tells it
    here (NameSource), and the quit counts it as work the instrument lacks,
    waits for it and keeps it with the patch.

    Message thread only; it reads the link's state without holding the editor
    core's lock, and listens to the editor core only while a quit waits.
*/
class QORQuitGuard final : private juce::Timer,
                           private QOREditor::Listener
{
public:
    explicit QORQuitGuard (QOREditor& editorCore);
    ~QORQuitGuard() override;

    //==============================================================================
    /** Starts a quit: onQuit is called, at once or once the wait or the question
        is over, unless the musician chooses to stay. A second call while a quit
        is under way is ignored. With mayAsk false nothing is asked: the quit
        goes on when the wait ends.
    */
    void begin (std::function<void()> onQuit, bool mayAsk = true);

    /** Nobody will answer (the program was told to end by a signal): a question
        standing goes away and the quit goes on; a wait goes on without one.
    */
    void stopAsking();

    /** True from begin until onQuit is called or the musician chose to stay. */
    bool isUnderWay() const noexcept { return underWay; }

    /** How long the quit waits for the instrument before asking. */
    void setWaitTime (int milliseconds) noexcept { waitMs = milliseconds; }
    static constexpr int defaultWaitMs = 8000;

    //==============================================================================
    /** The edits, uploads and stores the instrument has not confirmed yet, in
        words (empty when none).
    */
    juce::String describeUnconfirmed() const;

    /** The slots whose work the instrument may lack: a held patch with edits
        it never confirmed, an edit of the slot not confirmed yet, or a name
        typed for it that waits for its read.
    */
    static juce::Array<int> slotsWithUnconfirmedWork (QOREditor& editor);

    /** Whether a box the musician can see stands in the modal state, other
        than except. A component the framework keeps modal while nothing of it
        shows (it entered that state off the screen) is answered by nobody: a
        quit waiting for it would never come. Message thread.
    */
    static bool aModalBoxShows (const juce::Component* except = nullptr);

    /** Whether c, in the modal state, is a box that stands in front: it shows,
        and it is no text being typed in place. The framework keeps a label
        modal while its text is typed (a value in a slider's box): that is a
        field of the window, and what was typed stays in it under a box that
        stands in front. Waited for, it would hold back every box and quit
        until the musician left the field.
    */
    static bool isModalBoxShowing (const juce::Component& c);

    //==============================================================================
    /** A patch name given while its slot could not take it, for the patch it
        was typed for.
    */
    struct TypedName
    {
        int slot = -1;
        QORPatch::Ptr patch;
        juce::String name;
    };

    /** What holds such a name (the patch information panel), known to every
        quit of its editor core from construction to destruction. Message thread only.
    */
    class NameSource
    {
    public:
        NameSource (QOREditor& editorCore);
        virtual ~NameSource();
        virtual std::optional<TypedName> getNameWaiting() const = 0;

    private:
        QOREditor& editor;
        friend class QORQuitGuard;
        JUCE_DECLARE_NON_COPYABLE (NameSource)
    };

    /** The name typed for this slot that waits for it, while the slot still
        holds the patch it was typed for (none: empty). The patch is kept, or
        saved by savePatchFiles, under this name.
    */
    static std::optional<juce::String> nameWaitingFor (QOREditor& editor, int slot);

    //==============================================================================
    /** What savePatchFiles wrote, and what it could not. */
    struct Saved
    {
        juce::Array<juce::File> files;
        juce::StringArray problems;

        /** The patch each file holds, in the order of files. */
        juce::StringArray names;

        void add (const juce::File& file, const juce::String& patchName)
        {
            files.add (file);
            names.add (patchName);
        }

        /** The files' paths, one a line; a file whose name does not give its
            patch's name back says which patch it holds.
        */
        juce::StringArray describeFiles() const;

        bool wasOk() const noexcept { return problems.isEmpty(); }
    };

    /** The name of the file a patch of this name is saved in, "<name>.pch":
        the patch's own name wherever it can be a file's name on this system,
        else with the characters a file's name cannot hold (path separators,
        line breaks and other control characters) replaced and cut to what a
        file's name can hold.
    */
    static juce::String fileNameFor (const juce::String& patchName);

    /** The patch name File > Open gives the file (see patchNameFromPath). */
    static juce::String patchNameOf (const juce::File& file);

    /** Where a slot's patch of this name goes in the folder: under its own
        name, in the folder or, where that name is taken (by a file or by one
        of `taken`), in a folder of the slot's own ("Slot B", then "Slot B 2",
        ...); the file never exists yet, and no folder is made here.
    */
    static juce::File placeFor (const juce::File& folder, int slot, const juce::String& patchName,
                                const juce::Array<juce::File>& taken);

    /** Where a patch of this name goes in a folder of its own in the folder:
        "<own>/<name>.pch", or where that is taken, "<own> 2/<name>.pch", and
        so on; the file never exists yet, and no folder is made here.
    */
    static juce::File placeInOwnFolder (const juce::File& folder, const juce::String& own, const juce::String& patchName,
                                        const juce::Array<juce::File>& taken);

    /** The name cut, on a character, to at most maxBytes bytes of UTF-8. */
    static juce::String cutToBytes (const juce::String& name, size_t maxBytes);

    /** The longest file name the systems the program runs on hold, in bytes of UTF-8. */
    static constexpr size_t maxFileNameBytes = 255;

    /** Writes the text to the file, making the folders it needs first; a file
        not written leaves none of the folders made for it behind. An empty
        string when written, else why not.
    */
    static juce::String writeInPlace (const QORPatchFileText& text, const juce::File& file);

    /** Writes each of these slots' patches as the editor holds it into the
        folder, as File > Save writes a patch (the same size check, the same
        checked save), each under the patch's own name (fileNameFor), so that
        opening the file gives the patch its name back. Never over a file: a
        name taken goes into a folder of the slot's own (placeFor). A name
        typed for the slot that waits for it names the file.
        A slot the editor holds only part of, or whose file would be too large
        to open again, is not written and is named in the problems.
    */
    static Saved savePatchFiles (QOREditor& editor, const juce::File& folder, const juce::Array<int>& slots);

    /** savePatchFiles for every slot of the instrument the editor holds. Empty
        when all went well, else what went wrong, in words.
    */
    juce::String savePatchesTo (const juce::File& folder) const;

    /** The box standing now, the wait's or the question's (null when none). */
    juce::AlertWindow* getBox() const noexcept { return box.get(); }
    /** What the box standing now says (empty when none stands). */
    juce::String getBoxMessage() const { return box != nullptr ? boxMessage : juce::String(); }

    bool isWaiting() const noexcept { return box != nullptr && mode == Mode::waiting; }
    bool isAsking() const noexcept { return box != nullptr && mode == Mode::asking; }
    bool isChoosingFolder() const noexcept { return box != nullptr && mode == Mode::choosingFolder; }

    /** While the folder box of "Save Patches..." stands: its browser. */
    juce::FileBrowserComponent* getFolderBrowser() const noexcept { return folderBrowser.get(); }

    /** The folder the folder box saves into: the folder selected in its list,
        else the one it shows (none while no folder box stands).
    */
    juce::File getFolderToSaveInto() const;

    /** The answers to the question, as its buttons give them. */
    enum Answer
    {
        stay = 0,
        quitAnyway = 1,
        savePatches = 2
    };

    /** What a button of the question does; saveFolder is the folder the
        folder box of "Save Patches..." gave (none: the box is shown).
    */
    void answer (int result, const juce::File& saveFolder = {});

    /** The title of the wait's box and the question's (the folder box is "Save Patches"). */
    static constexpr const char* boxTitle = "Quit";

    /** The button of the folder box that saves into the folder it shows. */
    static constexpr const char* saveHereText = "Save Here";

    /** The heading of the wait's box. */
    static constexpr const char* waitingText = "Waiting for the instrument...";

private:
    /** "A" to "D". */
    static juce::String slotLetter (int slot);

    /** Tells the guard which folder its browser shows. */
    class FolderWatch final : private juce::FileBrowserListener
    {
    public:
        FolderWatch (juce::FileBrowserComponent& watched, std::function<void (const juce::File&)> callback)
            : browser (watched), onShown (std::move (callback))
        {
            browser.addListener (this);
        }

        ~FolderWatch() override { browser.removeListener (this); }

    private:
        void selectionChanged() override { onShown (browser.getRoot()); }
        void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
        void fileDoubleClicked (const juce::File&) override {}
        void browserRootChanged (const juce::File& root) override { onShown (root); }

        juce::FileBrowserComponent& browser;
        std::function<void (const juce::File&)> onShown;
    };

    enum class Mode
    {
        none,
        waiting,
        asking,
        choosingFolder
    };

    void timerCallback() override;
    void connectionStateChanged (bool) override {}
    void problemReported (const juce::String& message) override;
    juce::String takeProblems();
    void listen (bool shouldListen);
    bool anySlotAwaitingChoice() const;
    bool otherBoxStands() const;
    juce::String describeQueue() const;
    juce::String describeHeldSlots() const;
    void startWaiting();
    void showWait();
    juce::String waitMessage() const;
    void ask (const juce::String& before = {});
    juce::String askMessage() const;
    void followWhileAsking();
    void finish (bool quitting);
    void closeBox();
    void chooseFolderAndSave();
    void folderShown (const juce::File& folder);
    bool linkUp() const;

    QOREditor& editor;
    std::function<void()> quitCallback;
    QORLookAndFeel lookAndFeel; // the main window's, so that its boxes look alike
    std::unique_ptr<juce::AlertWindow> box;
    std::unique_ptr<juce::FileBrowserComponent> folderBrowser;
    std::unique_ptr<FolderWatch> folderWatch;
    juce::String waitingFor, boxMessage, toldWhileWaiting, toldBeforeAsking;
    double lastTick = 0.0, waited = 0.0, progress = 0.0;
    int waitMs = defaultWaitMs;
    juce::uint32 boxSerial = 0;
    Mode mode = Mode::none;
    bool underWay = false, mayAskMusician = true, askAgain = false;

    // What the link told while a quit waited (its threads add, the timer takes).
    juce::CriticalSection problemLock;
    juce::StringArray problems;
    bool listening = false;

    // The boxes' callbacks may come after the guard has gone.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORQuitGuard)
};
