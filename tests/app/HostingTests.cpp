#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <set>

/*  The built plug-in, loaded the way a host loads it: through JUCE's own VST3
    and LV2 hosting, from the bundles the build made. This program is a host
    and shares no code with the plug-in: it finds the plug-in in its bundle,
    lists its parameters, moves its state into a second instance and opens
    its editor window (under Xvfb; the screen is saved as a picture).
*/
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

/** Lets the message loop run (both the host's and the plug-in's work arrive on it). */
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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

TEST_P (HostingTest, ListsTheSeventyTwoKnobParametersInOrder)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 72);

    for (int slot = 0; slot < 4; ++slot)
    {
        for (int knob = 0; knob < 18; ++knob)
        {
            auto* p = parameters[slot * 18 + knob];
            const auto name = "slot" + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "knob" + juce::String (knob + 1);
            SCOPED_TRACE (name.toStdString());

            EXPECT_EQ (p->getName (64), name);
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

    // A state as the processor writes it, with a patch held for slot B and
    // no devices: restored without an instrument, it is kept and written back.
    juce::XmlElement root ("NMPatch");

    for (auto slot : { "A", "B", "C", "D" })
    {
        root.setAttribute (juce::String ("slot") + slot + "Patch", slot == juce::String ("B") ? "[Header]\r\nVersion=Nord Modular patch 3.0\r\n" : "");
        root.setAttribute (juce::String ("slot") + slot + "PatchName", slot == juce::String ("B") ? "Hosted" : "");
    }

    juce::MemoryBlock given;
    juce::AudioProcessor::copyXmlToBinary (root, given);
    first->setStateInformation (given.getData(), (int) given.getSize());

    const auto saved = stateOf (*first);
    ASSERT_GT (saved.getSize(), 8u);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto again = stateOf (*second);
    EXPECT_EQ (again, saved);

    auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("NMPatch"));
    EXPECT_EQ (xml->getStringAttribute ("slotBPatchName"), "Hosted");
    EXPECT_EQ (xml->getStringAttribute ("slotAPatchName"), "");
    EXPECT_NE (xml->getChildByName ("MIDI_CONFIGURATION"), nullptr);
}

TEST_P (HostingTest, ShowsItsEditorInAHostWindow)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    auto* editor = instance->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);

    juce::DocumentWindow window (juce::String ("Host: ") + GetParam().name, juce::Colours::darkgrey, 0);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (editor, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    pump (1500);

    EXPECT_GE (editor->getWidth(), 800);
    EXPECT_GE (editor->getHeight(), 600);

    // The plug-in draws into a window of its own inside the host's, so the
    // picture is taken from the screen.
    const auto out = juce::File (QOR_HOSTING_OUTPUT_DIR).getChildFile (juce::String ("hosted-") + GetParam().name + ".png");
    out.getParentDirectory().createDirectory();
    out.deleteFile();

    juce::ChildProcess import;
    ASSERT_TRUE (import.start (juce::StringArray { "import", "-window", "root", out.getFullPathName() }));
    import.waitForProcessToFinish (20000);
    ASSERT_TRUE (out.existsAsFile()) << import.readAllProcessOutput();

    const auto image = juce::ImageFileFormat::loadFrom (out);
    ASSERT_TRUE (image.isValid());

    // Not a blank screen: the editor's pixels are not all of one colour.
    std::set<juce::uint32> colours;

    for (int y = 40; y < juce::jmin (image.getHeight(), 600); y += 7)
        for (int x = 0; x < juce::jmin (image.getWidth(), 800); x += 7)
            colours.insert (image.getPixelAt (x, y).getARGB());

    EXPECT_GT (colours.size(), 3u);

    window.clearContentComponent();
    delete editor;
    pump (100);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostingTest,
                          ::testing::Values (Format { "VST3", QOR_VST3_BUNDLE }, Format { "LV2", QOR_LV2_BUNDLE }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
