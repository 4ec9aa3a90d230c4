#include "EditTestFixture.h"

/*  The instrument's answers to the stores and deletes in its memory, counted
    by the place each names, and a place asked for again: its page is counted
    as a listing of the places it covers, never as a write's answer, and it
    pages nothing on.
*/
using namespace edittest;

namespace
{
constexpr int storeRequest = 0x0B, deleteRequest = 0x0C, pageRequest = 0x14;

class MemoryAnswers : public EditorWithInstrument
{
protected:
    struct Counts
    {
        int answers = 0, listings = 0;
        bool operator== (const Counts& o) const { return answers == o.answers && listings == o.listings; }
    };

    Counts countsAt (int bank, int position)
    {
        const juce::ScopedLock sl (editor.lock);
        return { editor.memoryAnswers.getWriteAnswers (bank, position), editor.memoryAnswers.getListings (bank, position) };
    }

    int pageRequestsReceived() const
    {
        int count = 0;

        for (const auto& event : sim.getTrace())
            count += event.fromSystem && event.bytes.size() > 6 && event.bytes[5] == pageRequest ? 1 : 0;

        return count;
    }

    void loseNextAnswer (int kind)
    {
        qorsim::Fault f;
        f.kind = qorsim::Fault::Kind::drop;
        f.requestKind = kind;
        sim.addFault (f);
    }
};

TEST_F (MemoryAnswers, EachAnswerCountsAtItsOwnPlaceAndAPlaceAskedAgainIsOnlyListed)
{
    qorsim::Patch kept;
    kept.name = "Kept";
    sim.setMemoryPatch (1, 5, kept);
    sim.setMemoryPatch (2, 0, kept); // a patch after every place asked for: more pages follow
    sim.setPageSize (1);             // a page lists one patch and names the next
    connect();

    const Counts none {};

    // The connect's pages listed every place once; no write was answered.
    EXPECT_EQ (countsAt (0, 10), (Counts { 0, 1 }));

    // A store answered counts at its place and nowhere else.
    ASSERT_TRUE (editor.storePatchInMemory (0, 0, 10));
    ASSERT_TRUE (waitUntil ([this]
                            { return countsAt (0, 10).answers == 1; }));
    EXPECT_EQ (countsAt (0, 11), (Counts { 0, 1 }));

    // A store whose answer is lost, then a delete answered: the delete's
    // answer counts at its own place, not at the store's.
    loseNextAnswer (storeRequest);
    ASSERT_TRUE (editor.storePatchInMemory (0, 0, 20));
    ASSERT_TRUE (editor.deletePatchFromMemory (1, 5));
    ASSERT_TRUE (waitUntil ([this]
                            { return countsAt (1, 5).answers == 1; }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (countsAt (0, 20), (Counts { 0, 1 }));

    // The store's place asked again: one page, listing it and the places up
    // to the next patch, none of it taken for a write's answer.
    const auto pages = pageRequestsReceived();
    ASSERT_TRUE (editor.askMemoryPlace (0, 20));
    ASSERT_TRUE (waitUntil ([this]
                            { return countsAt (0, 20).listings == 2; }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (pageRequestsReceived(), pages + 1);
    EXPECT_EQ (countsAt (0, 20), (Counts { 0, 2 }));
    EXPECT_EQ (countsAt (0, 19), (Counts { 0, 1 }));
    {
        const juce::ScopedLock sl (editor.lock);
        const auto* e = editor.synth->getPatchListEntry (0, 20);
        ASSERT_NE (e, nullptr);
        EXPECT_TRUE (e->used);
    }

    // A delete whose answer is lost leaves its place uncounted too.
    loseNextAnswer (deleteRequest);
    ASSERT_TRUE (editor.deletePatchFromMemory (0, 10));
    ASSERT_TRUE (waitUntil ([this]
                            { return sim.hasProcessedEverythingReceived() && sim.getNumPendingFaults() == 0; }));
    ASSERT_TRUE (waitForQueue());
    EXPECT_EQ (countsAt (0, 10).answers, 1);
    EXPECT_EQ (countsAt (8, 98).answers, none.answers);

    // Nothing is asked while the instrument is away, nor of a place that does not exist.
    EXPECT_FALSE (editor.askMemoryPlace (9, 0));
    EXPECT_FALSE (editor.askMemoryPlace (0, 99));
    sim.setResponding (false);
    ASSERT_TRUE (editor.deletePatchFromMemory (0, 30));
    waitForLoss();
    EXPECT_FALSE (editor.askMemoryPlace (0, 30));
    bringBack();
}
} // namespace
