#include "EditTestFixture.h"

/*  Every reply of a slot read comes twice, back to back (a MIDI merger, a
    loop): the second copy of one area's dump must not be taken for the other
    area's, and the model ends as the instrument's patch.
*/
using namespace edittest;

namespace
{
class DuplicateReplies : public EditorWithInstrument
{
protected:
    void SetUp() override
    {
        connectWithRealPatches();
    }
};

TEST_F (DuplicateReplies, ASlotReadWhoseEveryReplyComesTwiceEndsEqualToTheInstrument)
{
    sim.setMemoryPatch (0, 4, editortest::largestRealPatch());

    qorsim::Fault twice;
    twice.kind = qorsim::Fault::Kind::duplicate;
    twice.count = 40;
    sim.addFault (twice);
    sim.loadPatchOnPanel (2, 0, 4);

    ASSERT_TRUE (waitUntil ([this]
                            { return editor.isSlotBeingRead (2); }));
    ASSERT_TRUE (waitUntil ([this]
                            { return ! editor.isSlotBeingRead (2); },
                            20000));
    ASSERT_TRUE (waitForQueue (20000));

    EXPECT_FALSE (editor.isSlotIncomplete (2));
    expectSlotInstrumentEqual (2);
}
} // namespace
