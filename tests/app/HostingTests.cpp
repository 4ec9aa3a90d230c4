#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <pthread.h>
#include <set>
#include <thread>

// The sanitizers' allocation hooks, present when the build has one (weak, so
// that a build without them still links).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*)) __attribute__ ((weak));

/*  The built plug-in, loaded the way a host loads it: through JUCE's own VST3
    and LV2 hosting, from the bundles the build made. This program is a host
    and shares no code with the plug-in: it finds the plug-in in its bundle,
    lists its parameters, moves its state into a second instance and opens
    its editor window (under Xvfb; the screen is saved as a picture).
*/
namespace juce
{
// The framework's own step of its message loop (Linux): the host runs its
// message loop itself, as modal loops are not built in.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct Format
{
    const char* name;
    const char* bundle;
};

void PrintTo (const Format& f, std::ostream* os)
{
    *os << f.name;
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();

    return std::make_unique<juce::LV2PluginFormat>();
}

/** Two copies of the framework share the process's one X connection
    library, and each replaces the other's X error handler; one that ends up
    with Xlib's default handler ends the process at the first harmless error
    (an atom a window manager would have made). The host keeps a handler of
    its own that only counts errors.
*/
int xErrors = 0;

int countXError (void*, void*)
{
    ++xErrors;
    return 0;
}

void keepXErrorsHarmless()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (countXError);
}

/** Lets the message loop run (both the host's and the plug-in's work arrive on it). */
void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        // A plug-in's own message thread may set its handler at any time.
        keepXErrorsHarmless();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** The framework's base-64 text of the processor's own state inside a host's
    state of the plug-in (the VST3 host's XML, the LV2 host's Turtle): the
    token that decodes to the framework's binary form of XML.
*/
juce::String findProcessorStateToken (const juce::String& hostState)
{
    juce::StringArray tokens;
    tokens.addTokens (hostState, " \t\r\n\"<>;,", "");

    for (auto& token : tokens)
    {
        juce::MemoryBlock block;

        if (token.containsChar ('.') && block.fromBase64Encoding (token) && block.getSize() > 8
            && juce::ByteOrder::littleEndianInt (block.getData()) == 0x21324356)
            return token;
    }

    return {};
}

/** A host's state of the plug-in as text: the VST3 host keeps XML in the
    framework's binary form, the LV2 host Turtle text.
*/
juce::String hostStateText (const juce::MemoryBlock& state)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        return xml->toString();

    return state.toString();
}

/** The host's state back from its text, in the host's own form. */
juce::MemoryBlock hostStateFromText (const juce::String& text, const juce::MemoryBlock& original)
{
    juce::MemoryBlock block;

    if (juce::AudioProcessor::getXmlFromBinary (original.getData(), (int) original.getSize()) != nullptr)
    {
        if (auto xml = juce::parseXML (text))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
    }
    else
    {
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    return block;
}

std::unique_ptr<juce::XmlElement> findProcessorState (const juce::String& hostState)
{
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (findProcessorStateToken (hostState)))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

class HostingTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        format = makeFormat (GetParam().name);
        const juce::String bundle (GetParam().bundle);
        ASSERT_TRUE (juce::File (bundle).exists()) << bundle;

        // A VST3 plug-in is named by its bundle; an LV2 plug-in by its URI, once
        // the folder that holds its bundle has been searched.
        auto identifier = bundle;

        if (format->getName() == "LV2")
        {
            const auto found = format->searchPathsForPlugins (juce::FileSearchPath (juce::File (bundle).getParentDirectory().getFullPathName()), false, false);
            ASSERT_TRUE (found.contains (QOR_LV2_URI)) << found.joinIntoString (", ");
            identifier = QOR_LV2_URI;
        }

        format->findAllTypesForFile (descriptions, identifier);
        ASSERT_EQ (descriptions.size(), 1) << "the bundle holds one plug-in";
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        auto done = false;

        format->createPluginInstanceAsync (*descriptions[0], 44100.0, 512,
                                           [&] (std::unique_ptr<juce::AudioPluginInstance> i, const juce::String& e)
                                           {
                                               instance = std::move (i);
                                               error = e;
                                               done = true;
                                           });

        for (int i = 0; i < 500 && ! done; ++i)
            pump (10);

        EXPECT_TRUE (instance != nullptr) << error;
        return instance;
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
};

//==============================================================================
TEST_P (HostingTest, DescribesTheProcessor)
{
    auto& d = *descriptions[0];
    EXPECT_EQ (d.pluginFormatName, juce::String (GetParam().name));
    EXPECT_EQ (d.name, "Lumivor");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_P (HostingTest, ListsTheSeventyTwoKnobParameters)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The 72 knobs and the bypass switch every format's wrapper adds. A VST3
    // host sees them in the processor's order; the LV2 host sorts them, so
    // there they are found by name.
    auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 73);
    std::map<juce::String, juce::AudioProcessorParameter*> byName;

    for (auto* p : parameters)
        byName[p->getName (64)] = p;

    EXPECT_EQ (byName.size(), 73u);
    EXPECT_EQ (byName.count ("Bypass"), 1u);
    const auto inProcessorOrder = juce::String (GetParam().name) == "VST3";

    for (int slot = 0; slot < 4; ++slot)
    {
        for (int knob = 0; knob < 18; ++knob)
        {
            const auto name = "slot" + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "knob" + juce::String (knob + 1);
            SCOPED_TRACE (name.toStdString());
            ASSERT_EQ (byName.count (name), 1u);
            auto* p = byName[name];

            if (inProcessorOrder)
            {
                EXPECT_EQ (p->getParameterIndex(), slot * 18 + knob);
            }

            EXPECT_TRUE (p->isAutomatable());
            EXPECT_FLOAT_EQ (p->getDefaultValue(), 0.0f);
            EXPECT_EQ (p->getText (1.0f, 16), "127");
            EXPECT_EQ (p->getText (0.0f, 16), "0");
        }
    }
}

TEST_P (HostingTest, StateMovesIntoASecondInstance)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);

    const auto saved = stateOf (*first);
    const auto savedText = hostStateText (saved);
    auto processorState = findProcessorState (savedText);
    ASSERT_NE (processorState, nullptr) << "no processor state in: " << savedText;
    EXPECT_TRUE (processorState->hasTagName ("NMPatch"));
    EXPECT_NE (processorState->getChildByName ("MIDI_CONFIGURATION"), nullptr);

    // The same state with a patch held for slot B: restored without an
    // instrument, the processor keeps it and writes it back.
    for (auto slot : juce::StringArray { "A", "B", "C", "D" })
    {
        const auto held = slot == "B";
        processorState->setAttribute ("slot" + slot + "Patch", held ? "[Header]\r\nVersion=Nord Modular patch 3.0\r\n" : "");
        processorState->setAttribute ("slot" + slot + "PatchName", held ? "Hosted" : "");
    }

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*processorState, changed);
    const auto given = hostStateFromText (savedText.replace (findProcessorStateToken (savedText), changed.toBase64Encoding()), saved);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (given.getData(), (int) given.getSize());

    // A restore finishes its work on the plug-in's message thread (reopening
    // the saved devices); it is let finish before the instances go.
    pump (500);

    auto restored = findProcessorState (hostStateText (stateOf (*second)));
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("slotBPatchName"), "Hosted");
    EXPECT_TRUE (restored->getStringAttribute ("slotBPatch").startsWith ("[Header]"));
    EXPECT_EQ (restored->getStringAttribute ("slotAPatchName"), "");

    // And moved on unchanged into a third.
    const auto again = stateOf (*second);
    auto third = createInstance();
    ASSERT_NE (third, nullptr);
    third->setStateInformation (again.getData(), (int) again.getSize());
    pump (500);
    auto moved = findProcessorState (hostStateText (stateOf (*third)));
    ASSERT_NE (moved, nullptr);
    EXPECT_TRUE (moved->isEquivalentTo (restored.get(), false));
}

/** Counts the allocations one thread makes while it is watched. */
struct AllocationsOnThread
{
    static inline std::atomic<pthread_t> watched {};
    static inline std::atomic<bool> watching { false };
    static inline std::atomic<int> count { 0 };

    static void onMalloc (const volatile void*, size_t)
    {
        if (watching.load() && pthread_equal (pthread_self(), watched.load()))
            ++count;
    }

    static void onFree (const volatile void*) {}

    /** Installs the hooks, once for the process (they cannot be taken out again). */
    static bool install()
    {
        static const auto installed = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
        return installed != 0;
    }

    /** The allocations `work` makes on a thread of its own that has made none
        of these calls before, and those of the same work done there again.
    */
    static std::pair<int, int> firstAndNext (const std::function<void (int)>& work)
    {
        std::pair<int, int> counts;
        std::thread audio ([&]
                           {
                               watched = pthread_self();
                               watching = true;
                               count = 0;
                               work (0);
                               counts.first = count.exchange (0);
                               work (1);
                               counts.second = count.exchange (0);
                               watching = false; });
        audio.join();
        return counts;
    }
};

TEST_P (HostingTest, AKnobChangeOnAFreshAudioThreadAllocatesNoMoreThanTheNextOne)
{
    if (__sanitizer_install_malloc_and_free_hooks == nullptr)
        GTEST_SKIP() << "counting allocations needs a build with a sanitizer's hooks";

    // A plug-in's thread_locals are allocated on a thread's first use of one of
    // them, and the framework's VST3 wrapper uses one of its own as it passes
    // every parameter change on.
    if (juce::String (GetParam().name) == "VST3")
        GTEST_SKIP() << "the framework's VST3 wrapper allocates its own thread_local on this path";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 64);
    juce::AudioProcessorParameter* knob = nullptr;

    for (auto* p : instance->getParameters())
        if (p->getName (64) == "slotAknob1")
            knob = p;

    ASSERT_NE (knob, nullptr);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // As a host's audio thread changes a knob: the value set, then the block
    // that carries it to the plug-in.
    const auto change = [&] (int round)
    {
        knob->setValue (round == 0 ? 0.25f : 0.75f);
        instance->processBlock (buffer, midi);
    };

    // The first block on any thread, without a knob change, allocates what the
    // host itself needs once per thread; the first knob change of the process
    // sets up what the host needs once for good (its own statics).
    AllocationsOnThread::firstAndNext ([&] (int)
                                       { instance->processBlock (buffer, midi); });
    AllocationsOnThread::firstAndNext (change);

    // Counting only while watched.
    ASSERT_TRUE (AllocationsOnThread::install());
    const auto [blocksFirst, blocksNext] = AllocationsOnThread::firstAndNext ([&] (int)
                                                                              { instance->processBlock (buffer, midi); });
    const auto [first, next] = AllocationsOnThread::firstAndNext (change);

    EXPECT_EQ (first - blocksFirst, next - blocksNext) << "first " << first << ", next " << next << "; blocks alone "
                                                       << blocksFirst << ", " << blocksNext;
    instance->releaseResources();
}

TEST_P (HostingTest, BlocksLongerThanTheOneBeforeAllocateNoMoreThanBlocksOfOneLength)
{
    if (__sanitizer_install_malloc_and_free_hooks == nullptr)
        GTEST_SKIP() << "counting allocations needs a build with a sanitizer's hooks";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    constexpr int largest = 512;
    instance->prepareToPlay (44100.0, largest);
    juce::AudioBuffer<float> buffer (2, largest);
    juce::MidiBuffer midi;

    // Eight blocks each, of the prepared length, or of lengths that change as
    // in a host that splits its cycles (every other block longer than the
    // one before). The blocks are views of the one buffer: a view allocates
    // nothing.
    const auto blocksOf = [&] (std::vector<int> lengths)
    {
        return [&, lengths] (int)
        {
            for (const auto length : lengths)
            {
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);
                instance->processBlock (block, midi);
            }
        };
    };

    const auto sameLength = blocksOf ({ largest, largest, largest, largest, largest, largest, largest, largest });
    const auto changing = blocksOf ({ 64, largest, 1, 300, largest - 1, largest, 32, largest });

    // What the host sets up once per thread and once for good, before counting.
    AllocationsOnThread::firstAndNext (changing);
    ASSERT_TRUE (AllocationsOnThread::install());
    const auto same = AllocationsOnThread::firstAndNext (sameLength).second;
    const auto changed = AllocationsOnThread::firstAndNext (changing).second;

    EXPECT_EQ (changed, same) << "blocks of changing length " << changed << ", of one length " << same;
    instance->releaseResources();
}

/*  The framework's host for LV2 editors reads the size of the plug-in's window
    before it listens for that window's changes, so on a loaded display it may
    miss the plug-in's first resize and keep the window it embeds it into at
    one pixel. Each plug-in window it embeds is resized from outside, by one
    pixel and back, which it then hears of and follows.
*/
void resizeEmbeddedWindows()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* embed = dynamic_cast<juce::XEmbedComponent*> (desktop.getComponent (i));

        if (embed == nullptr || embed->getHostWindowID() == 0)
            continue;

        juce::ChildProcess tree;

        if (! tree.start (juce::StringArray { "xwininfo", "-children", "-id", juce::String ((juce::int64) embed->getHostWindowID()) }))
            continue;

        // A child's line: "     0x20000d (has no name): ()  1400x1100+0+0  +1+27".
        for (auto line : juce::StringArray::fromLines (tree.readAllProcessOutput()))
        {
            line = line.trim();
            const auto size = line.fromFirstOccurrenceOf (")  ", false, false).upToFirstOccurrenceOf ("+", false, false);

            if (! line.startsWith ("0x") || ! size.containsChar ('x'))
                continue;

            const auto id = line.upToFirstOccurrenceOf (" ", false, false);
            const auto width = size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            const auto height = size.fromFirstOccurrenceOf ("x", false, false).getIntValue();

            for (auto w : { width + 1, width })
            {
                juce::ChildProcess resize;

                if (resize.start (juce::StringArray { "xdotool", "windowsize", id, juce::String (w), juce::String (height) }))
                    resize.waitForProcessToFinish (5000);

                pump (100);
            }
        }
    }
}

/** The host's window around a plug-in's editor, shown at the top left of the display. */
struct HostWindow final : juce::DocumentWindow
{
    HostWindow (const char* formatName, juce::Component& editor)
        : juce::DocumentWindow (juce::String ("Host: ") + formatName, juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    /** Lays the window out anew, as a host does: the plug-in's windows
        embedded in it are resized, and exposed again.
    */
    void layOutAnew()
    {
        resizeEmbeddedWindows();
        setSize (getWidth() + 1, getHeight());
        pump (100);
        setSize (getWidth() - 1, getHeight());
        pump (200);
    }
};

TEST_P (HostingTest, ShowsItsEditorInAHostWindow)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    keepXErrorsHarmless();
    auto* editor = instance->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    keepXErrorsHarmless();
    pump (200);

    keepXErrorsHarmless();
    HostWindow window (GetParam().name, *editor);
    pump (1500);

    EXPECT_GE (editor->getWidth(), 800);
    EXPECT_GE (editor->getHeight(), 600);

    // The plug-in draws into a window of its own inside the host's, so the
    // picture is taken from the screen, again until the editor has painted
    // there (a loaded machine shows it later).
    const auto out = juce::File (QOR_HOSTING_OUTPUT_DIR).getChildFile (juce::String ("hosted-") + GetParam().name + ".png");
    out.getParentDirectory().createDirectory();

    // Not a blank screen: the editor's pixels are not all of one colour.
    auto screenColours = [&out]
    {
        out.deleteFile();
        juce::ChildProcess import;
        std::set<juce::uint32> colours;

        if (! import.start (juce::StringArray { "import", "-window", "root", out.getFullPathName() }))
            return colours;

        import.waitForProcessToFinish (20000);
        const auto image = juce::ImageFileFormat::loadFrom (out);

        for (int y = 40; y < juce::jmin (image.getHeight(), 600); y += 7)
            for (int x = 0; x < juce::jmin (image.getWidth(), 800); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return colours;
    };

    auto colours = screenColours();

    // An expose the plug-in's window missed on a loaded display is asked for
    // again, as a host does when it lays its window out anew.
    for (const auto end = juce::Time::getMillisecondCounter() + 20000;
         colours.size() <= 3u && juce::Time::getMillisecondCounter() < end;
         colours = screenColours())
    {
        window.layOutAnew();
    }

    ASSERT_TRUE (out.existsAsFile());
    EXPECT_GT (colours.size(), 3u);

    window.clearContentComponent();
    delete editor;
    pump (100);
}

/** The ids of the windows showing on the display whose name is exactly this
    (the framework names a plug-in's menu window "menu", a box by its title).
*/
juce::StringArray showingWindowsNamed (const juce::String& name)
{
    juce::ChildProcess search;

    if (! search.start (juce::StringArray { "xdotool", "search", "--onlyvisible", "--name", "^" + name + "$" }))
        return {};

    auto ids = juce::StringArray::fromLines (search.readAllProcessOutput());
    ids.removeEmptyStrings();
    return ids;
}

/** A window's area on the display, from xdotool ("Position: 12,40 (screen: 0)", "Geometry: 90x30"). */
juce::Rectangle<int> windowArea (const juce::String& id)
{
    juce::ChildProcess info;

    if (! info.start (juce::StringArray { "xdotool", "getwindowgeometry", id }))
        return {};

    juce::Rectangle<int> area;

    for (auto line : juce::StringArray::fromLines (info.readAllProcessOutput()))
    {
        line = line.trim();

        if (line.startsWith ("Position:"))
            area.setPosition (line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (",", false, false).trim().getIntValue(),
                              line.fromFirstOccurrenceOf (",", false, false).getIntValue());
        else if (line.startsWith ("Geometry:"))
            area.setSize (line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("x", false, false).trim().getIntValue(),
                          line.fromFirstOccurrenceOf ("x", false, false).getIntValue());
    }

    return area;
}

void clickOnDisplay (juce::Point<int> at)
{
    juce::ChildProcess click;

    if (click.start (juce::StringArray { "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" }))
        click.waitForProcessToFinish (5000);
}

/** The plug-in's editor, made as a host makes it; the plug-in's framework may
    set an X error handler of its own meanwhile.
*/
juce::AudioProcessorEditor* openEditor (juce::AudioPluginInstance& instance)
{
    keepXErrorsHarmless();
    auto* editor = instance.createEditorIfNeeded();
    keepXErrorsHarmless();
    return editor;
}

/** Lets the message loop run until the condition holds or the time is up. */
bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; ! condition();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pump (50);
    }

    return true;
}

void pressKey (const char* key)
{
    juce::ChildProcess press;

    if (press.start (juce::StringArray { "xdotool", "key", key }))
        press.waitForProcessToFinish (5000);
}

/** Opens the editor's Setup menu, "Setup" being the second name on the menu
    bar along the editor's top, and gives it the display's focus, where a
    host's embedding may leave it: the framework's menu then stays for as long
    as nothing closes it (one left without any focus of the plug-in closes by
    itself). A plug-in window not drawn yet on a loaded display is laid out
    anew, as the host's picture test does, and clicked again. Returns the
    menu's window, or an empty string.
*/
juce::String openSetupMenu (juce::Component& editor, HostWindow& window)
{
    const auto setup = editor.getScreenPosition() + juce::Point<int> (70, 12);
    juce::StringArray menus;

    for (const auto end = juce::Time::getMillisecondCounter() + 30000;
         (menus = showingWindowsNamed ("menu")).isEmpty() && juce::Time::getMillisecondCounter() < end;)
    {
        clickOnDisplay (setup);

        if (pumpUntil ([]
                       { return ! showingWindowsNamed ("menu").isEmpty(); },
                       2000))
            continue;

        window.layOutAnew();
    }

    if (menus.size() != 1)
        return {};

    juce::ChildProcess focus;

    if (focus.start (juce::StringArray { "xdotool", "windowfocus", "--sync", menus[0] }))
        focus.waitForProcessToFinish (5000);

    // The plug-in hears of the focus it lost and gained only when its own
    // loop runs, which an LV2 editor's runs only as the host's does. A click
    // that comes with those news finds the plug-in told last that its window
    // lost the focus, as if the musician had gone to another program, and
    // its menu closes unchosen; a musician's click comes after the plug-in
    // has heard.
    pump (300);

    return menus[0];
}

// A host closes the plug-in's window, by deleting its editor, while the
// window's Setup menu stands: the menu goes with the window, and a click where
// its Midi item stood reaches nothing of the plug-in (it once ended the host,
// or opened the MIDI setup with no window behind it).
TEST_P (HostingTest, ClosingItsEditorWhileAMenuStandsTakesTheMenuAlong)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (showingWindowsNamed ("menu").isEmpty());

    auto* editor = openEditor (*instance);
    ASSERT_NE (editor, nullptr);
    HostWindow window (GetParam().name, *editor);
    pump (500);

    const auto menu = openSetupMenu (*editor, window);
    ASSERT_TRUE (menu.isNotEmpty()) << "the Setup menu opened";
    const auto midiItem = windowArea (menu).getCentre();
    ASSERT_FALSE (midiItem.isOrigin());

    // The framework's embedding of a plug-in's window posts work of its own
    // on the window's events (a resize, a move), which would run after the
    // embedding went: it is let run first. Nothing runs between the window's
    // going and the editor's, as in a host that closes both at once.
    pump (300);
    window.clearContentComponent();
    delete editor;

    EXPECT_TRUE (pumpUntil ([]
                            { return showingWindowsNamed ("menu").isEmpty(); },
                            10000));

    // The musician clicks where the item stood; the host goes on.
    clickOnDisplay (midiItem);
    EXPECT_FALSE (pumpUntil ([]
                             { return ! showingWindowsNamed ("Midi").isEmpty(); },
                             3000));
    EXPECT_TRUE (showingWindowsNamed ("menu").isEmpty());
    pump (100);
}

/** The Setup menu opened, and with midiDialog its Midi item clicked: the Midi
    dialog stands. What did not open, or an empty string.
*/
juce::String openSetupOrMidi (juce::Component& editor, HostWindow& window, bool midiDialog)
{
    // On a loaded display a menu may take a click that comes as it opens for
    // the release of the one that opened it, and one the display's focus left
    // closes by itself: the musician clicks again, or opens it again.
    for (int tries = 0; tries < 3; ++tries)
    {
        const auto menu = openSetupMenu (editor, window);

        if (menu.isEmpty())
            return "the Setup menu did not open";

        if (! midiDialog)
            return {};

        for (int clicks = 0; clicks < 3 && ! showingWindowsNamed ("menu").isEmpty(); ++clicks)
        {
            clickOnDisplay (windowArea (menu).getCentre());

            if (pumpUntil ([]
                           { return showingWindowsNamed ("Midi").size() == 1; },
                           3000))
                return {};
        }
    }

    return "Setup > Midi opened no dialog";
}

bool nothingOfItsWindowShows()
{
    return showingWindowsNamed ("menu").isEmpty() && showingWindowsNamed ("Midi").isEmpty();
}

// A host that closes the plug-in's window by hiding it, or by taking it out
// of its own window, keeps the editor for when the window opens again. What the window opened hides with it; a menu is gone
// for good, the Midi dialog comes back in front of the window shown again and
// is cancelled only by the musician. The window's menus work, and Setup >
// Midi opens the dialog in front of it. A host window taken off the display
// destroys the plug-in's window inside it: what that window opened goes too.
TEST_P (HostingTest, HidingItsWindowHidesWhatItOpenedAndShowsItAgain)
{

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto* editor = openEditor (*instance);
    ASSERT_NE (editor, nullptr);
    HostWindow window (GetParam().name, *editor);
    pump (500);

    struct Hiding
    {
        const char* what;
        std::function<void()> hide, show;
    };

    const Hiding hidings[] = {
        { "hidden", [&window]
          { window.setVisible (false); },
          [&window]
          { window.setVisible (true); } },
        { "taken out of the host's window", [&window]
          { window.clearContentComponent(); },
          [&window, editor]
          { window.setContentNonOwned (editor, true); } },
    };

    const auto picture = [] (const juce::String& name)
    {
        const auto out = juce::File (QOR_HOSTING_OUTPUT_DIR).getChildFile (name + ".png");
        out.getParentDirectory().createDirectory();
        out.deleteFile();
        juce::ChildProcess import;

        if (import.start (juce::StringArray { "import", "-window", "root", out.getFullPathName() }))
            import.waitForProcessToFinish (20000);
    };

    // Every way is tried whatever an earlier one found; the editor goes
    // before the instance at the end.
    const auto tryEach = [&]
    {
        for (const auto& hiding : hidings)
        {
            for (const auto midiDialog : { false, true })
            {
                SCOPED_TRACE (std::string (hiding.what) + (midiDialog ? ", the Midi dialog standing" : ", the Setup menu standing"));

                if (const auto failed = openSetupOrMidi (*editor, window, midiDialog); failed.isNotEmpty())
                {
                    ADD_FAILURE() << failed;
                    continue;
                }

                picture (juce::String ("before-hidden-") + GetParam().name);

                // The framework's embedding posts work of its own on the
                // window's events; it is let run first.
                pump (300);
                hiding.hide();
                EXPECT_TRUE (pumpUntil (nothingOfItsWindowShows, 10000));

                hiding.show();
                pump (500);
                window.layOutAnew();

                // The dialog comes back in front of the window, unanswered;
                // the musician cancels it with its key.
                if (midiDialog)
                {
                    EXPECT_TRUE (pumpUntil ([]
                                            { return showingWindowsNamed ("Midi").size() == 1; },
                                            10000));
                    picture (juce::String ("shown-again-with-midi-") + GetParam().name);

                    if (const auto shown = showingWindowsNamed ("Midi"); shown.size() == 1)
                    {
                        EXPECT_TRUE (editor->getScreenBounds().contains (windowArea (shown[0]).getCentre()));
                        pressKey ("Escape");
                    }
                }

                EXPECT_TRUE (pumpUntil (nothingOfItsWindowShows, 10000));
            }

            // Clean, its menus working.
            picture (juce::String ("shown-again-") + GetParam().name);
            SCOPED_TRACE (std::string (hiding.what) + ", shown again");

            if (const auto failed = openSetupOrMidi (*editor, window, true); failed.isNotEmpty())
            {
                ADD_FAILURE() << failed;
                continue;
            }

            const auto dialog = windowArea (showingWindowsNamed ("Midi")[0]);
            EXPECT_TRUE (editor->getScreenBounds().contains (dialog.getCentre()));

            // Cancelled with its key.
            pressKey ("Escape");
            EXPECT_TRUE (pumpUntil (nothingOfItsWindowShows, 10000));
        }

        SCOPED_TRACE ("the host's window taken off the display, the Midi dialog standing");

        if (const auto failed = openSetupOrMidi (*editor, window, true); failed.isNotEmpty())
        {
            ADD_FAILURE() << failed;
            return;
        }

        pump (300);
        window.removeFromDesktop();
        EXPECT_TRUE (pumpUntil (nothingOfItsWindowShows, 10000));
    };

    tryEach();

    pump (300);
    window.clearContentComponent();
    delete editor;
    EXPECT_TRUE (pumpUntil (nothingOfItsWindowShows, 10000));
    pump (100);
}

/** The number of colours the screen shows in an area (a window drawn shows more than its background). */
size_t coloursOnScreen (juce::Rectangle<int> area, const juce::String& name)
{
    const auto out = juce::File (QOR_HOSTING_OUTPUT_DIR).getChildFile (name + ".png");
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::ChildProcess import;

    if (! import.start (juce::StringArray { "import", "-window", "root", out.getFullPathName() }))
        return 0;

    import.waitForProcessToFinish (20000);
    const auto image = juce::ImageFileFormat::loadFrom (out);
    std::set<juce::uint32> colours;

    for (int y = area.getY(); y < juce::jmin (area.getBottom(), image.getHeight()); y += 3)
        for (int x = area.getX(); x < juce::jmin (area.getRight(), image.getWidth()); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return colours.size();
}

// A project holding a patch set aside: the plug-in's window offers it once
// the window is on the display (with no window manager, the framework's host
// maps the plug-in's window into its own before that is there), drawn and
// taking the musician's click; closed with the box standing, the window
// opened again offers it again, and Discard lets it go.
TEST_P (HostingTest, ItsWindowOffersASetAsidePatchOnceOnTheDisplayAndAtEveryOpen)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto saved = stateOf (*instance);
    const auto savedText = hostStateText (saved);
    auto processorState = findProcessorState (savedText);
    ASSERT_NE (processorState, nullptr);
    auto* aside = processorState->createNewChildElement ("SET_ASIDE");
    aside->setAttribute ("slot", 1);
    aside->setAttribute ("patch", juce::File (QOR_REALPATCH).loadFileAsString());
    aside->setAttribute ("name", "Hosted Aside");
    aside->setAttribute ("unasked", 1);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*processorState, changed);
    const auto given = hostStateFromText (savedText.replace (findProcessorStateToken (savedText), changed.toBase64Encoding()), saved);
    instance->setStateInformation (given.getData(), (int) given.getSize());
    pump (500);

    const auto setAside = [&instance]
    {
        const auto state = findProcessorState (hostStateText (stateOf (*instance)));
        return state != nullptr && state->getChildByName ("SET_ASIDE") != nullptr;
    };
    ASSERT_TRUE (setAside());

    const juce::String title ("Patch Set Aside from Slot B");

    for (const auto again : { false, true })
    {
        SCOPED_TRACE (again ? "opened again" : "the first open");
        auto* editor = openEditor (*instance);
        ASSERT_NE (editor, nullptr);

        {
            HostWindow window (GetParam().name, *editor);
            EXPECT_TRUE (pumpUntil ([&title]
                                    { return showingWindowsNamed (title).size() == 1; },
                                    30000));
            const auto shown = showingWindowsNamed (title);

            if (shown.size() == 1)
            {
                // Drawn, over the window; a loaded display draws it a moment later.
                const auto box = windowArea (shown[0]);
                EXPECT_TRUE (editor->getScreenBounds().contains (box.getCentre()));
                EXPECT_TRUE (pumpUntil ([&]
                                        { return coloursOnScreen (box, juce::String ("set-aside-") + GetParam().name) > 3; },
                                        10000));

                // Discard, the right one of its two buttons along its bottom.
                if (again)
                {
                    clickOnDisplay ({ box.getCentreX() + 30, box.getY() + box.getHeight() * 95 / 100 - 15 });
                    EXPECT_TRUE (pumpUntil ([&title]
                                            { return showingWindowsNamed (title).isEmpty(); },
                                            10000));
                    EXPECT_TRUE (pumpUntil ([&setAside]
                                            { return ! setAside(); },
                                            10000));
                }
            }

            pump (300);
            window.clearContentComponent();
        }

        delete editor;
        EXPECT_TRUE (pumpUntil ([&title]
                                { return showingWindowsNamed (title).isEmpty(); },
                                10000));
    }

    pump (100);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostingTest,
                          ::testing::Values (Format { "VST3", QOR_VST3_BUNDLE }, Format { "LV2", QOR_LV2_BUNDLE }),
                          [] (const auto& instance)
                          { return std::string (instance.param.name); });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    return RUN_ALL_TESTS();
}
