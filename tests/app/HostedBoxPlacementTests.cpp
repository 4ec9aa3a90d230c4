/*  The built VST3 plug-in's editor in a host's window that is taken off the
    display, moved and shown again, as a window manager iconifies a host's
    window and restores it elsewhere: the plug-in's framework hears nothing
    of it (its window lives inside the host's). The box the window shows
    again, a patch set aside that is offered whenever it shows, stands over
    the editor where the display shows it, wholly on the screen. Part of the
    hosting tests' program (see HostingTests.cpp): this file knows of the
    plug-in only what a host sees.
*/
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include "../helpers/XErrors.h"

#include <functional>
#include <set>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The plug-in's copy of the framework sets an X error handler of its own,
// which may be the X library's default (that ends the process at the first
// harmless error): the host's harmless one is put back each time it runs.
using xerrors::keepXErrorsHarmless;

bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; ! condition();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        for (const auto step = juce::Time::getMillisecondCounter() + 50; juce::Time::getMillisecondCounter() < step;)
        {
            keepXErrorsHarmless();

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
    }

    return true;
}

juce::String xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return tool.start (command) ? tool.readAllProcessOutput() : juce::String();
}

/** The ids of the windows showing on the display named exactly this. */
juce::StringArray showingWindowsNamed (const juce::String& name)
{
    auto ids = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" + name + "$" }));
    ids.removeEmptyStrings();
    return ids;
}

/** A window's area on the display, from xdotool ("Position: 12,40 (screen: 0)", "Geometry: 90x30"). */
juce::Rectangle<int> windowArea (const juce::String& id)
{
    juce::Rectangle<int> area;

    for (auto line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", id })))
    {
        line = line.trim();
        const auto values = line.fromFirstOccurrenceOf (":", false, false).trim();

        if (line.startsWith ("Position:"))
            area.setPosition (values.upToFirstOccurrenceOf (",", false, false).getIntValue(), values.fromFirstOccurrenceOf (",", false, false).getIntValue());
        else if (line.startsWith ("Geometry:"))
            area.setSize (values.upToFirstOccurrenceOf ("x", false, false).getIntValue(), values.fromFirstOccurrenceOf ("x", false, false).getIntValue());
    }

    return area;
}

/** The number of colours the screen shows in an area; the screen is kept as
    this picture. It is read from a file of its own: copies of this test run
    side by side write the same picture.
*/
size_t coloursOnScreen (const juce::File& picture, juce::Rectangle<int> area)
{
    juce::TemporaryFile grabbed (".png");
    juce::ChildProcess import;

    if (! import.start (juce::StringArray { "import", "-window", "root", grabbed.getFile().getFullPathName() }))
        return 0;

    import.waitForProcessToFinish (20000);
    const auto image = juce::ImageFileFormat::loadFrom (grabbed.getFile());
    std::set<juce::uint32> colours;

    for (int y = area.getY(); y < juce::jmin (area.getBottom(), image.getHeight()); y += 3)
        for (int x = area.getX(); x < juce::jmin (area.getRight(), image.getWidth()); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());

    picture.getParentDirectory().createDirectory();
    grabbed.getFile().copyFileTo (picture);
    return colours.size();
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, QOR_VST3_BUNDLE);

    if (descriptions.size() != 1)
        return {};

    std::unique_ptr<juce::AudioPluginInstance> instance;
    auto done = false;
    format.createPluginInstanceAsync (*descriptions[0], 44100.0, 512,
                                      [&] (std::unique_ptr<juce::AudioPluginInstance> i, const juce::String&)
                                      {
                                          instance = std::move (i);
                                          done = true;
                                      });
    pumpUntil ([&done]
               { return done; },
               10000);
    return instance;
}

/** The instance's state with a patch set aside from slot B for the musician
    to save: the processor's own state is the base-64 token inside the VST3
    host's XML that decodes to the framework's binary XML.
*/
bool setPatchAside (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    if (hostXml == nullptr)
        return false;

    auto text = hostXml->toString();
    juce::StringArray tokens;
    tokens.addTokens (text, " \t\r\n\"<>;,", "");

    for (auto& token : tokens)
    {
        juce::MemoryBlock block;

        if (! token.containsChar ('.') || ! block.fromBase64Encoding (token) || block.getSize() <= 8
            || juce::ByteOrder::littleEndianInt (block.getData()) != 0x21324356)
            continue;

        auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

        if (state == nullptr)
            return false;

        auto* aside = state->createNewChildElement ("SET_ASIDE");
        aside->setAttribute ("slot", 1);
        aside->setAttribute ("patch", juce::File (QOR_REALPATCH).loadFileAsString());
        aside->setAttribute ("name", "Hosted Aside");
        aside->setAttribute ("unasked", 1);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*state, changed);

        auto given = juce::parseXML (text.replace (token, changed.toBase64Encoding()));

        if (given == nullptr)
            return false;

        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (*given, hostState);
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
        return true;
    }

    return false;
}

/** The host's window around the editor, with a title bar of its own. */
struct HostWindow final : juce::DocumentWindow
{
    explicit HostWindow (juce::Component& editor)
        : juce::DocumentWindow ("Host: box placement", juce::Colours::darkgrey, 0)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    /** The editor's area where the display shows the host's window. */
    juce::Rectangle<int> editorOnDisplay (juce::Component& editor)
    {
        auto* peer = getPeer();

        if (peer == nullptr)
            return {};

        const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
        return getLocalArea (&editor, editor.getLocalBounds()) + windowArea (id).getPosition();
    }
};

// The editor's window shown, its box offered over it; the host's window taken
// off the display (the box goes with it), moved partly past the screen's
// edges and shown again with the pointer elsewhere, so that nothing tells the
// plug-in where its window went: the box offered again stands centred over
// what the screen shows of the editor, wholly on the screen.
TEST (HostedBoxPlacement, TheBoxShownAgainStandsOverTheEditorWhereTheHostsWindowWent)
{
    juce::VST3PluginFormat format;
    auto instance = createInstance (format);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (setPatchAside (*instance));

    keepXErrorsHarmless();
    auto* editor = instance->createEditorIfNeeded();
    keepXErrorsHarmless();
    ASSERT_NE (editor, nullptr);

    const juce::String title ("Patch Set Aside from Slot B");
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const juce::Point<int> pointerAside { 5, screen.getBottom() - 5 };

    {
        HostWindow window (*editor);
        ASSERT_TRUE (window.getHeight() < screen.getBottom() - 10) << "the pointer's place is under the window";

        for (const auto& to : { juce::Point<int> (0, 0), juce::Point<int> (900, 300) })
        {
            SCOPED_TRACE ("the host's window at " + to.toString());

            if (! to.isOrigin())
            {
                window.setVisible (false);
                EXPECT_TRUE (pumpUntil ([&title]
                                        { return showingWindowsNamed (title).isEmpty(); },
                                        10000));
                window.setTopLeftPosition (to);
                xdotool ({ "mousemove", juce::String (pointerAside.x), juce::String (pointerAside.y) });
                window.setVisible (true);
            }

            EXPECT_TRUE (pumpUntil ([&title]
                                    { return showingWindowsNamed (title).size() == 1; },
                                    30000));
            const auto shown = showingWindowsNamed (title);

            if (shown.size() != 1)
                continue;

            const auto box = windowArea (shown[0]);

            // The boxes stand over the editor's content, below its menu bar.
            constexpr int menuBarHeight = 24;
            const auto visible = window.editorOnDisplay (*editor).withTrimmedTop (menuBarHeight).getIntersection (screen);
            const auto offset = box.getCentre() - visible.getCentre();
            EXPECT_TRUE (std::abs (offset.x) <= 1 && std::abs (offset.y) <= 1)
                << "box " << box.toString() << ", the editor's content shown at " << visible.toString();
            EXPECT_TRUE (screen.contains (box)) << box.toString();

            // Drawn there (a loaded display draws it a moment later); the
            // screen is kept as a picture for a person to look at.
            const auto out = juce::File (QOR_HOSTING_OUTPUT_DIR).getChildFile ("hosted-box-at-" + juce::String (to.x) + ".png");
            EXPECT_TRUE (pumpUntil ([&out, &box]
                                    { return coloursOnScreen (out, box) > 3; },
                                    10000));
        }

        window.clearContentComponent();
    }

    delete editor;
    EXPECT_TRUE (pumpUntil ([&title]
                            { return showingWindowsNamed (title).isEmpty(); },
                            10000));
}
} // namespace
