/*
 * Reads the editor's revision counter, lets something arrive from the instrument and reads it
 * again. The unlinked tests deliver single reply frames by hand, which shows exactly which reply
 * moved the counter. The linked test runs against the simulator, where keep-alives come on their
 * own timing, so it waits for them and for the link to catch up before comparing.
 */
#include "EditorTestHelpers.h"

#include "helpers/RealPatches.h"

/*  The model's revision tells the views whether there is anything new to
    show: the link's keep-alive, answered with the identity already known,
    leaves it where it was, and anything that changes the model moves it.
*/
using namespace editortest;
using namespace qorsim;

namespace
{
struct IdentityCase
{
    const char* what;
    Identity second;
    bool moves;
};

// This helper and the two after it change only the fields they are given and leave the rest at
// their defaults, so a case differs from the first identity in one respect.
Identity withOs (int major, int minor)
{
    Identity i;
    i.osVersionMajor = major;
    i.osVersionMinor = minor;
    return i;
}

Identity withSerial (int serial)
{
    Identity i;
    i.serialNumber = serial;
    return i;
}

Identity withModel (int model)
{
    Identity i;
    i.model = model;
    return i;
}

class IdentityRevision : public UnlinkedEditor,
                         public ::testing::WithParamInterface<IdentityCase>
{
};

// The values must differ from the defaults of Identity, or a case expecting a move would compare
// equal identities.
const IdentityCase identityCases[] = {
    { "the same identity again", Identity(), false },
    { "another system version", withOs (3, 4), true },
    { "another serial number", withSerial (815), true },
    { "another model", withModel (1), true },
};
} // namespace

TEST_P (IdentityRevision, MovesOnlyWhenTheIdentityChanged)
{
    const auto c = GetParam();
    SCOPED_TRACE (c.what);

    deliver (frames::identifyReply (Identity()));
    // Taken after the first reply, so whatever that reply changed is not counted.
    const auto known = editor.modelRevision.load();

    for (int i = 0; i < 3; ++i)
        deliver (frames::identifyReply (Identity()));

    EXPECT_EQ (editor.modelRevision.load(), known);

    // The baseline still holds here, because the three repeats were just shown to leave it alone.
    deliver (frames::identifyReply (c.second));
    EXPECT_EQ (editor.modelRevision.load() > known, c.moves);
}

INSTANTIATE_TEST_SUITE_P (Replies, IdentityRevision, ::testing::ValuesIn (identityCases));

TEST_F (UnlinkedEditor, AReplyWithDataAfterTheIdentityMovesTheRevision)
{
    deliver (frames::identifyReply (Identity()));
    const auto known = editor.modelRevision.load();

    Settings s;
    s.name = "Stage";
    deliver (frames::settingsDump (s));

    EXPECT_GT (editor.modelRevision.load(), known);
}

//==============================================================================
namespace
{
class IdleRevision : public LinkedEditor
{
protected:
    void SetUp() override
    {
        // The patch is in the slot before the link is made, so reading it belongs to the connect
        // and is over before a test takes its baseline.
        sim.setSlotPatch (0, realPatch ("nord-modular-book/CS40M.pch"));
        ASSERT_TRUE (connect());
        ASSERT_TRUE (waitUntil ([this]
                                { return linkCaughtUp (*editor, sim, *device); }));
    }

    // All frames less those that are not identify requests leaves the identify requests, which are
    // the keep-alives.
    int keepAlivesReceived() const { return sim.getNumFramesReceived() - sim.getNumFramesReceivedOtherThanIdentify(); }
};
} // namespace

TEST_F (IdleRevision, KeepAlivesLeaveItAndAKnobOnThePanelMovesIt)
{
    const auto known = editor->modelRevision.load();
    const auto keepAlives = keepAlivesReceived();

    // The test timing asks every 300 ms while the link is idle.
    ASSERT_TRUE (waitUntil ([&]
                            { return keepAlivesReceived() >= keepAlives + 3; }));
    // The count rises when the simulator receives a request; the editor may not have handled the
    // answer yet, so the link must catch up before the revision is compared.
    ASSERT_TRUE (waitUntil ([this]
                            { return linkCaughtUp (*editor, sim, *device); }));
    EXPECT_EQ (editor->modelRevision.load(), known);

    const auto cs40m = sim.getSlotPatch (0);
    size_t knob = 0;

    // The search stops at the first assigned knob, so a patch put in place of this one needs at
    // least one.
    while (! cs40m.knobs[knob].assigned)
        ++knob;

    const auto k = cs40m.knobs[knob];
    // The turn reaches the editor through the link, so the revision is polled rather than read
    // once.
    sim.turnKnob (0, k.location, k.module, k.parameter, 77);
    EXPECT_TRUE (waitUntil ([&]
                            { return editor->modelRevision.load() > known; }));
}
