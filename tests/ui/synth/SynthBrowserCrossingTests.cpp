#include "SynthPanelTestFixture.h"

#include "ui/synth/QORSynthBrowser.h"

/*  The patch-memory browser while a store's answer comes late: it crosses the
    place the browser asks again after its wait, and the list still shows
    every patch the instrument holds, the store is told by its own answer,
    and a store over a patch still asks first. A store over a place whose
    last store or delete the instrument has not told of asks first too.
*/
using namespace synthtest;

namespace
{
constexpr int storeRequest = 0x0B, pageRequest = 0x14;

// The third bank holds patches at 0..29 and 50..79; 40 is free.
constexpr int bank = 2, freeRow = 40, keptRow = 60;

int pageRequestsReceived (const qorsim::SimulatedInstrument& sim)
{
    int count = 0;

    for (const auto& event : sim.getTrace())
        count += event.fromSystem && event.bytes.size() > 6 && event.bytes[5] == pageRequest ? 1 : 0;

    return count;
}

QORProtocolTiming browserTiming()
{
    // No keep-alive of the link's own while the instrument's answer is held:
    // only the writes of the test go out, and a lost page is asked again
    // after the link's own wait.
    auto t = editortest::testTiming();
    t.replyTimeout = 1000;
    t.keepAlive = 60000;
    return t;
}

class CrossedBrowser : public edittest::EditorWithInstrument
{
protected:
    CrossedBrowser() : EditorWithInstrument (browserTiming()) {}

    void SetUp() override
    {
        for (int p = 0; p < 30; ++p)
        {
            qorsim::Patch kept;
            kept.name = "Kept " + juce::String (p);
            sim.setMemoryPatch (bank, p, kept);
            kept.name = "Kept " + juce::String (50 + p);
            sim.setMemoryPatch (bank, 50 + p, kept);
        }

        qorsim::Patch stored;
        stored.name = "Stored";
        sim.setSlotPatch (0, stored);
        connect();

        browser = std::make_unique<QORSynthBrowser> (editor, editor.getSynth());
        browser->ask = [this] (const juce::String& q, std::function<void (bool)> answer)
        {
            dialogs.questions.add (q);
            dialogs.pendingAnswer = std::move (answer);
        };
        browser->tell = [this] (const juce::String& m)
        { dialogs.messages.add (m); };
        browser->setClock ([this]
                           { return now; });
        window = std::make_unique<HostWindow> (*browser);
        browser->setSize (500, 700);
        browser->selectBank (bank);
    }

    void TearDown() override
    {
        sim.setBeforeAnswer (nullptr);
        window = nullptr;
        browser = nullptr;
        EditorWithInstrument::TearDown();
    }

    /** The rows the browser shows otherwise than the instrument holds them. */
    juce::String shownDifferences()
    {
        browser->update();
        juce::StringArray wrong;

        for (int row = 0; row < QORSynthBrowser::numRows; ++row)
        {
            const auto held = sim.getMemoryEntry (bank, row);
            const auto& shown = browser->getShownEntry (row);

            if (held.used != shown.used || (held.used && held.patch.name != shown.name))
                wrong.add (juce::String (row) + (held.used ? " holds \"" + held.patch.name + "\", shown \"" + shown.name + "\"" : " free, shown used"));
        }

        return wrong.joinIntoString (", ");
    }

    double now = 0.0;
    RecordedDialogs dialogs;
    std::unique_ptr<QORSynthBrowser> browser;
    std::unique_ptr<HostWindow> window;
};

TEST_F (CrossedBrowser, AStoresAnswerCrossingThePlaceAskedAgainLeavesEveryRowAndIsToldAsAnswered)
{
    // The store's answer leaves only once the browser has asked the place
    // again; the instrument takes its frames in turn, so that page follows it.
    const auto pagesBefore = pageRequestsReceived (sim);
    sim.setBeforeAnswer ([this, pagesBefore] (int, int kind)
                         {
                             if (kind == storeRequest)
                                 waitUntil ([this, pagesBefore]
                                            { return pageRequestsReceived (sim) > pagesBefore; }); });

    const auto stores = memoryCommandsReceived (sim);
    browser->storeSlotAt (0, freeRow); // a free place: nothing to ask
    ASSERT_TRUE (dialogs.questions.isEmpty()) << dialogs.questions.joinIntoString ("\n");
    ASSERT_TRUE (waitUntil ([this, stores]
                            { return memoryCommandsReceived (sim) > stores; }));

    // Past the browser's wait, the place is asked again.
    now += QORSynthBrowser::answerTimeoutMs + 1.0;
    browser->update();
    ASSERT_TRUE (waitUntil ([this, pagesBefore]
                            { return pageRequestsReceived (sim) > pagesBefore; }));

    ASSERT_TRUE (pumpUntil ([this]
                            { return shownDifferences().isEmpty(); }))
        << shownDifferences();
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (shownDifferences(), "");

    // The instrument answered the store: nothing is told of it, then or later.
    ASSERT_TRUE (pumpUntil ([this]
                            {
                                browser->update();
                                return editortest::linkCaughtUp (editor, sim, *device); }));
    now += QORSynthBrowser::askAgainTimeoutMs + 1.0;
    browser->update();
    EXPECT_TRUE (dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString ("\n");

    // A store over a patch the instrument holds past the stored place asks first.
    browser->storeSlotAt (1, keptRow);
    ASSERT_EQ (dialogs.questions.size(), 1);
    EXPECT_TRUE (dialogs.questions[0].startsWith ("Replace \"Kept 60\"")) << dialogs.questions[0];
    dialogs.answer (false);
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (sim.getMemoryEntry (bank, keptRow).patch.name, "Kept 60");
}

TEST_F (CrossedBrowser, AStoreOverAPlaceTheInstrumentHasNotToldOfSinceAWriteAsksFirst)
{
    struct Case
    {
        const char* name;
        bool holdAnswer; // the first store's answer waits until let go
        int answersLost; // of the first store (1) and of the place asked again (2 more)
        bool waitPasses; // the browser's wait passes before the second store
    };

    const Case cases[] = {
        { "the first store's answer still on its way", true, 0, false },
        { "its answer and the place asked again both lost", false, 3, true },
    };

    auto row = freeRow;
    const auto letGo = std::make_shared<juce::WaitableEvent> (true);
    const auto holding = std::make_shared<std::atomic<bool>> (false);
    sim.setBeforeAnswer ([letGo, holding] (int, int kind)
                         {
                             if (kind == storeRequest && holding->load())
                                 letGo->wait (20000); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ++row;
        dialogs.questions.clear();
        dialogs.messages.clear();
        *holding = c.holdAnswer;
        letGo->reset();

        for (int i = 0; i < c.answersLost; ++i)
        {
            qorsim::Fault f;
            f.kind = qorsim::Fault::Kind::drop;
            f.requestKind = i == 0 ? storeRequest : pageRequest;
            sim.addFault (f);
        }

        const auto stores = memoryCommandsReceived (sim);
        browser->storeSlotAt (0, row);
        ASSERT_TRUE (dialogs.questions.isEmpty()) << dialogs.questions.joinIntoString ("\n");
        ASSERT_TRUE (waitUntil ([this, stores]
                                { return memoryCommandsReceived (sim) > stores; }));

        if (c.waitPasses)
        {
            ASSERT_TRUE (waitUntil ([this]
                                    { return sim.getNumPendingFaults() == 2; }));
            now += QORSynthBrowser::answerTimeoutMs + 1.0;
            browser->update();
            ASSERT_TRUE (waitUntil ([this]
                                    { return sim.getNumPendingFaults() == 0; }));
            ASSERT_TRUE (waitForQueue());
            now += QORSynthBrowser::askAgainTimeoutMs + 1.0;
            browser->update();
            ASSERT_EQ (dialogs.messages.size(), 1) << dialogs.messages.joinIntoString ("\n");
        }

        // The list shows the place free, but the instrument has not said so
        // since the store: a second store there asks, and a no stores nothing.
        browser->update();
        EXPECT_FALSE (browser->getShownEntry (row).used);
        const auto commands = memoryCommandsReceived (sim);
        browser->storeSlotAt (1, row);
        ASSERT_EQ (dialogs.questions.size(), 1);
        EXPECT_TRUE (dialogs.questions[0].contains ("bank 3, location " + juce::String (row + 1))) << dialogs.questions[0];
        EXPECT_TRUE (dialogs.questions[0].contains ("a patch there would be replaced")) << dialogs.questions[0];
        dialogs.answer (false);
        EXPECT_EQ (memoryCommandsReceived (sim), commands);

        // Once the instrument tells of the place (the answer let go, or the
        // place asked again), the list shows the stored patch, and a store
        // over it asks to replace it.
        letGo->signal();

        if (! c.holdAnswer)
            ASSERT_TRUE (editor.askMemoryPlace (bank, row));

        ASSERT_TRUE (pumpUntil ([this, row]
                                {
                                    browser->update();
                                    return browser->getShownEntry (row).used; }));
        ASSERT_TRUE (waitForQueue());
        browser->storeSlotAt (1, row);
        ASSERT_EQ (dialogs.questions.size(), 2);
        EXPECT_TRUE (dialogs.questions[1].startsWith ("Replace \"Stored\" at bank 3, location " + juce::String (row + 1))) << dialogs.questions[1];
        dialogs.answer (false);
        EXPECT_EQ (memoryCommandsReceived (sim), commands);
        EXPECT_EQ (shownDifferences(), "");
    }
}
} // namespace
