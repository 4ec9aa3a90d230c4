#include "SynthPanelTestFixture.h"

#include "ui/synth/QORSynthBrowser.h"

/*  The pages of the instrument's memory list answered late, wrongly or not at
    all. Whatever arrives, the browser shows a location as free only when the
    instrument's list said so: a location the list never reached is shown as
    not read, the browser says why the list is not whole, and nothing is stored
    there without the musician's word.
*/
using namespace synthtest;

namespace
{
struct PageCase
{
    const char* name;
    std::vector<qorsim::Fault> faults;
    bool pagesWithoutNext;
    int firstUnread; // the first location (bank * 99 + position) the list never reaches; -1 when read whole
};

// One stored patch a page; the first page lists "Early", the second "Middle",
// the third "Late".
constexpr int pageRequest = 0x14;
constexpr int early = 5, middle = 99 + 20, late = 3 * 99 + 7;
constexpr int afterEarly = early + 1;

void PrintTo (const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

// A wait for replies long enough that a loaded machine does not lose the link
// on its own, which would read the whole list again.
constexpr int replyWaitMs = 1000;

QORProtocolTiming pageTiming()
{
    auto timing = editortest::testTiming();
    timing.replyTimeout = replyWaitMs;
    timing.keepAlive = 2 * replyWaitMs;
    return timing;
}

class MemoryPages : public edittest::EditorWithInstrument,
                    public ::testing::WithParamInterface<PageCase>
{
protected:
    MemoryPages() : EditorWithInstrument (pageTiming()) {}

    void SetUp() override
    {
        const std::pair<int, const char*> stored[] = { { early, "Early" }, { middle, "Middle" }, { late, "Late" } };

        for (auto [location, name] : stored)
        {
            qorsim::Patch p;
            p.name = name;
            sim.setMemoryPatch (location / 99, location % 99, p);
        }

        // Pages enough after the third that the reading still goes on when a late
        // answer arrives.
        for (int position = 0; position < 40; ++position)
        {
            qorsim::Patch p;
            p.name = "Filler " + juce::String (position + 1);
            sim.setMemoryPatch (8, position, p);
        }

        sim.setPageSize (1);
        sim.setPagesWithoutNext (GetParam().pagesWithoutNext);

        for (const auto& f : GetParam().faults)
            sim.addFault (f);
    }

    void TearDown() override
    {
        browser = nullptr;
        EditorWithInstrument::TearDown();
    }

    /** What the browser shows of one bank, against the instrument's memory:
        empty when every row it shows as read is what the instrument holds.
    */
    juce::String shownAgainstInstrument (int bank)
    {
        browser->selectBank (bank);

        for (int row = 0; row < 99; ++row)
        {
            if (! browser->isShownRowKnown (row))
            {
                if (browser->getShownEntry (row).used)
                    return "row " + juce::String (row) + " used but not read";

                if (browser->getListStatus().isEmpty())
                    return "bank " + juce::String (bank) + " not read whole, yet nothing said";

                continue;
            }

            const auto held = sim.getMemoryEntry (bank, row);
            const auto& shown = browser->getShownEntry (row);

            if (held.used != shown.used || (held.used && held.patch.name != shown.name))
                return "bank " + juce::String (bank) + " row " + juce::String (row) + " shows " + shown.name;
        }

        return {};
    }

    bool isShownRead (int location)
    {
        browser->selectBank (location / 99);
        return browser->isShownRowKnown (location % 99);
    }

    RecordedDialogs dialogs;
    std::unique_ptr<QORSynthBrowser> browser;
};

TEST_P (MemoryPages, TheBrowserShowsOnlyWhatTheListSaidAndTellsWhyItIsNotWhole)
{
    const auto& c = GetParam();

    editor.midi->openDevice (true, 0);
    editor.midi->openDevice (false, 0);
    editor.resetConnection();

    // Built while the pages are still on their way, and watched as they come.
    browser = std::make_unique<QORSynthBrowser> (editor, editor.getSynth());
    browser->setSize (500, 700);
    browser->ask = [this] (const juce::String& q, std::function<void (bool)> answer)
    {
        dialogs.questions.add (q);
        dialogs.pendingAnswer = std::move (answer);
    };
    browser->tell = [this] (const juce::String& m)
    { dialogs.messages.add (m); };

    juce::String wrong;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                browser->update();

                                for (int bank : { 0, 1, 3 })
                                    if (wrong.isEmpty())
                                        wrong = shownAgainstInstrument (bank);

                                return editor.ready.load() || wrong.isNotEmpty(); },
                            30000));
    EXPECT_TRUE (wrong.isEmpty()) << wrong;

    for (int bank : { 0, 1, 3 })
        EXPECT_EQ (shownAgainstInstrument (bank), juce::String()) << bank;

    if (c.firstUnread < 0)
    {
        for (int location : { early, middle, late })
            EXPECT_TRUE (isShownRead (location)) << location;

        for (int bank = 0; bank < 9; ++bank)
        {
            browser->selectBank (bank);
            EXPECT_EQ (browser->getListStatus(), juce::String()) << bank;
        }

        EXPECT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("\n");
        return;
    }

    // The list ended early: the locations it did not reach are not read, and
    // the browser says from where.
    EXPECT_FALSE (isShownRead (c.firstUnread));
    EXPECT_TRUE (c.firstUnread == 0 || isShownRead (c.firstUnread - 1));
    const auto from = "bank " + juce::String (c.firstUnread / 99 + 1) + ", location " + juce::String (c.firstUnread % 99 + 1);
    browser->selectBank (c.firstUnread / 99);
    EXPECT_TRUE (browser->getListStatus().contains ("ended early")) << browser->getListStatus();
    EXPECT_TRUE (browser->getListStatus().contains (from)) << browser->getListStatus();
    EXPECT_TRUE (saveSnapshot (*browser, "synth-browser-ended-" + juce::String (c.name).replaceCharacters (" ,", "--")).existsAsFile());

    // Loading from a location not read says so and sends nothing; storing
    // there waits for the musician's word, and a no leaves the patch there.
    browser->selectBank (middle / 99);
    const auto commands = memoryCommandsReceived (sim);
    browser->loadRow (middle % 99);
    ASSERT_EQ (dialogs.messages.size(), 1);
    EXPECT_TRUE (dialogs.messages[0].contains ("has not been read")) << dialogs.messages[0];

    browser->storeSlotAt (0, middle % 99);
    ASSERT_EQ (dialogs.questions.size(), 1);
    EXPECT_TRUE (dialogs.questions[0].contains ("has not been read from the instrument: a patch there would be replaced"))
        << dialogs.questions[0];
    dialogs.answer (false);
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (memoryCommandsReceived (sim), commands);
    EXPECT_EQ (sim.getMemoryEntry (middle / 99, middle % 99).patch.name, "Middle");

    // A yes stores, and the instrument's answer makes that location known.
    browser->storeSlotAt (0, middle % 99);
    dialogs.answer (true);
    const auto slotName = editor.getSlotPatch (0)->name;
    EXPECT_TRUE (pumpUntil ([&]
                            {
                                browser->update();
                                return browser->isShownRowKnown (middle % 99) && browser->getShownEntry (middle % 99).name == slotName; }));
    EXPECT_EQ (sim.getMemoryEntry (middle / 99, middle % 99).patch.name, slotName);
}

using Kind = qorsim::Fault::Kind;

// The second page (the one after "Early") is the one hit. The link asks once
// more for a page that did not come or was refused.
INSTANTIATE_TEST_SUITE_P (
    Faults, MemoryPages,
    ::testing::Values (PageCase { "read whole", {}, false, -1 },
                       PageCase { "a page late, within the wait", { { Kind::delay, pageRequest, 1, 1, replyWaitMs / 2.0 } }, false, -1 },
                       PageCase { "a page later than the wait", { { Kind::delay, pageRequest, 1, 1, replyWaitMs * 1.5 } }, false, -1 },
                       PageCase { "a page lost once", { { Kind::drop, pageRequest, 1, 1, 0.0 } }, false, -1 },
                       PageCase { "a page corrupt once", { { Kind::corrupt, pageRequest, 1, 1, 0.0 } }, false, -1 },
                       PageCase { "a page truncated once", { { Kind::truncate, pageRequest, 1, 1, 0.0 } }, false, -1 },
                       PageCase { "a page never answered", { { Kind::drop, pageRequest, 1, 2, 0.0 } }, false, afterEarly },
                       PageCase { "a page corrupt every time", { { Kind::corrupt, pageRequest, 1, 2, 0.0 } }, false, afterEarly },
                       PageCase { "a page truncated every time", { { Kind::truncate, pageRequest, 1, 2, 0.0 } }, false, afterEarly },
                       PageCase { "pages naming no next location", {}, true, 0 }),
    [] (const ::testing::TestParamInfo<PageCase>& param)
    {
        auto name = juce::String (param.param.name).replaceCharacters (" ,", "__");
        return name.toStdString();
    });
} // namespace
