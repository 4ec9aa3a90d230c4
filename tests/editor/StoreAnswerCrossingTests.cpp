#include "EditTestFixture.h"

/*  A store's answer is a page of one place that says the list is complete.
    Come while a page request awaits its page (a place asked again, the
    link's own request asked again, a request whose page was lost), it is the
    store's answer all the same: the memory list keeps every patch the
    instrument holds, and the store counts as answered at its place. Each
    case crosses the two at that very moment; the controls (the store
    answered before or after the page, or never) end the same.
*/
using namespace edittest;

namespace
{
constexpr int storeRequest = 0x0B, pageRequest = 0x14;

// Bank 3 holds patches at 0..29 and 50..79: a page from any of them lists
// sixteen and names more.
constexpr int bank = 3, freePosition = 40;

QORProtocolTiming crossingTiming()
{
    // Long enough that a page held until the store's answer has come is no
    // time-out, short enough that a lost page is asked again soon.
    auto t = editortest::testTiming();
    t.replyTimeout = 1000;
    return t;
}

bool holdUntil (const std::function<bool()>& condition)
{
    return waitUntil (condition, 5000);
}

struct Crossing
{
    const char* name;
    int storePosition;                           // where slot A is stored
    int askedPosition;                           // the place asked again
    std::vector<qorsim::Fault::Kind> pageFaults; // on the page answers, in turn
    std::optional<qorsim::Fault::Kind> storeFault;
    int pageRequestsBeforeStoreAnswer; // the store's answer waits until the instrument got this many (0: none)
    bool storeAnsweredFirst;           // the store's answer is taken before the place is asked
    int answersAtStore;                // the store's answers counted at its place
};

class StoreAnswerCrossing : public EditorWithInstrument,
                            public ::testing::WithParamInterface<Crossing>
{
protected:
    StoreAnswerCrossing() : EditorWithInstrument (crossingTiming()) {}

    ~StoreAnswerCrossing() override { sim.setBeforeAnswer (nullptr); }

    void SetUp() override
    {
        qorsim::Patch kept, stored;
        kept.name = "Kept";
        stored.name = "Stored";

        for (int p = 0; p < 30; ++p)
        {
            sim.setMemoryPatch (bank, p, kept);
            sim.setMemoryPatch (bank, 50 + p, kept);
        }

        sim.setSlotPatch (0, stored);
        connect();
    }

    int pageRequestsReceived() const
    {
        int count = 0;

        for (const auto& event : sim.getTrace())
            count += event.fromSystem && event.bytes.size() > 6 && event.bytes[5] == pageRequest ? 1 : 0;

        return count;
    }

    bool modelUsed (int b, int p)
    {
        const juce::ScopedLock sl (editor.lock);
        const auto* e = editor.synth->getPatchListEntry (b, p);
        return e != nullptr && e->used;
    }

    int answersAt (int b, int p)
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.memoryAnswers.getWriteAnswers (b, p);
    }

    /** The places the model shows otherwise than the instrument holds them. */
    juce::String listDifferences()
    {
        juce::StringArray wrong;

        for (int b = 0; b < qorsim::numBanks; ++b)
            for (int p = 0; p < qorsim::numPositions; ++p)
                if (const auto held = sim.getMemoryEntry (b, p).used; held != modelUsed (b, p))
                    wrong.add (juce::String (b) + ":" + juce::String (p) + (held ? " listed free" : " listed used"));

        return wrong.joinIntoString (", ");
    }
};

TEST_P (StoreAnswerCrossing, TheListKeepsEveryPatchAndTheStoreIsAnsweredAtItsPlace)
{
    const auto& c = GetParam();
    const auto pagesBefore = pageRequestsReceived();

    for (auto kind : c.pageFaults)
    {
        qorsim::Fault f;
        f.kind = kind;
        f.requestKind = pageRequest;
        sim.addFault (f);
    }

    if (c.storeFault.has_value())
    {
        qorsim::Fault f;
        f.kind = *c.storeFault;
        f.requestKind = storeRequest;
        f.delayMs = 300.0;
        sim.addFault (f);
    }

    // The instrument takes its frames in turn: the page request's page
    // leaves after the store's answer held for it.
    sim.setBeforeAnswer ([this, &c, pagesBefore] (int, int kind)
                         {
                             if (kind == storeRequest && c.pageRequestsBeforeStoreAnswer > 0)
                                 holdUntil ([this, &c, pagesBefore]
                                            { return pageRequestsReceived() >= pagesBefore + c.pageRequestsBeforeStoreAnswer; }); });

    ASSERT_TRUE (editor.storePatchInMemory (0, bank, c.storePosition));

    if (c.storeAnsweredFirst)
        ASSERT_TRUE (waitUntil ([&]
                                { return answersAt (bank, c.storePosition) == 1; }));

    ASSERT_TRUE (editor.askMemoryPlace (bank, c.askedPosition));

    ASSERT_TRUE (waitUntil ([&]
                            { return sim.getNumPendingFaults() == 0 && sim.getMemoryEntry (bank, c.storePosition).patch.name == "Stored"; }));
    ASSERT_TRUE (waitUntil ([&]
                            { return listDifferences().isEmpty() && answersAt (bank, c.storePosition) == c.answersAtStore; }))
        << c.name << ": " << listDifferences() << "; answers at the store's place " << answersAt (bank, c.storePosition) << "\n"
        << getLog().joinIntoString ("\n");

    // Settled: nothing still on its way changes the list afterwards.
    ASSERT_TRUE (waitForQueue());
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.hasProcessedEverythingReceived() && editortest::linkCaughtUp (editor, sim, *device); }));
    EXPECT_EQ (listDifferences(), "") << c.name;
    EXPECT_EQ (answersAt (bank, c.storePosition), c.answersAtStore) << c.name;
    EXPECT_TRUE (modelUsed (bank, c.storePosition));
}

using K = qorsim::Fault::Kind;

INSTANTIATE_TEST_SUITE_P (
    Crossings, StoreAnswerCrossing,
    ::testing::Values (
        // The store's answer while the place asked again awaits its page.
        Crossing { "a place asked again", freePosition, freePosition, {}, std::nullopt, 1, false, 1 },
        // ... while the link's own request, asked again after its page was lost, awaits.
        Crossing { "the link's request asked again", freePosition, freePosition, { K::drop }, std::nullopt, 2, false, 1 },
        // ... while a request whose page was lost awaits.
        Crossing { "a page lost", freePosition, freePosition, { K::drop }, std::nullopt, 1, false, 1 },
        // ... for a place before the one asked.
        Crossing { "a place before the one asked", 5, freePosition, {}, std::nullopt, 1, false, 1 },
        // Twice, back to back, while the page awaits.
        Crossing { "a store's answer duplicated", freePosition, freePosition, {}, K::duplicate, 1, false, 1 },
        // The controls: the store answered before the page is asked, after
        // its page (delayed), or never.
        Crossing { "early", freePosition, freePosition, {}, std::nullopt, 0, true, 1 },
        Crossing { "late", freePosition, freePosition, {}, K::delay, 1, false, 1 },
        Crossing { "lost", freePosition, freePosition, {}, K::drop, 1, false, 0 }),
    [] (const ::testing::TestParamInfo<Crossing>& param)
    {
        auto name = juce::String (param.param.name).replaceCharacters (" '.", "___");
        return name.toStdString();
    });
} // namespace
