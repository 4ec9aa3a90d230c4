/*
 * Checks the editor core's patch edits without a panel: header settings, names and the request for
 * current notes. An edit names both a slot and the patch it is meant for, and the core refuses it
 * when the slot holds another patch. Settings are limited before they are stored, and the last
 * argument of setPatchSetting() decides whether they are also sent at once or left for
 * sendPatchSettings(). Most checks end by comparing the model's slot with the simulated
 * instrument's.
 */
#include "PanelTestFixture.h"

namespace paneltest
{
namespace
{
using Edits = PanelsWithInstrument;

// One edit: value is what the caller asks for, stored is what the model must hold after limiting.
// For example, a bend of 31 is stored as 24.
struct SettingCase
{
    const char* what;
    QORPatchSetting setting;
    int value, stored;
};

// Values beyond what a header field holds are limited, never sent as they are
// (a bend of 31 would still fit its bits, an octave of 7 too: the instrument knows neither).
const SettingCase settingCases[] = {
    { "keyboard minimum", QORPatchSetting::keyboardRangeMin, 24, 24 },
    { "keyboard maximum", QORPatchSetting::keyboardRangeMax, 100, 100 },
    { "keyboard maximum above 127", QORPatchSetting::keyboardRangeMax, 300, 127 },
    { "velocity minimum", QORPatchSetting::velocityRangeMin, 10, 10 },
    { "velocity minimum below 0", QORPatchSetting::velocityRangeMin, -5, 0 },
    { "velocity maximum below its minimum", QORPatchSetting::velocityRangeMax, 3, 3 },
    { "bend range", QORPatchSetting::bendRange, 7, 7 },
    { "bend range above 24", QORPatchSetting::bendRange, 31, 24 },
    { "portamento time", QORPatchSetting::portamentoTime, 90, 90 },
    { "portamento auto", QORPatchSetting::portamentoAuto, 1, 1 },
    { "pedal on/off", QORPatchSetting::pedalMode, 0, 0 },
    { "voices", QORPatchSetting::requestedVoices, 6, 6 },
    { "voices above 32", QORPatchSetting::requestedVoices, 40, 32 },
    { "no voices", QORPatchSetting::requestedVoices, 0, 1 },
    { "octave +2", QORPatchSetting::octaveShift, 4, 4 },
    { "octave beyond +2", QORPatchSetting::octaveShift, 7, 4 },
    { "octave below -2", QORPatchSetting::octaveShift, -1, 0 },
    { "common retrigger off", QORPatchSetting::voiceRetriggerCommon, 0, 0 },
    { "poly retrigger off", QORPatchSetting::voiceRetriggerPoly, 0, 0 },
    { "red cables hidden", QORPatchSettings::cableVisible (0), 0, 0 },
    { "white cables hidden", QORPatchSettings::cableVisible (6), 0, 0 },
    { "a flag given 5", QORPatchSettings::cableVisible (3), 5, 1 },
};

TEST_F (Edits, EveryHeaderSettingReachesTheInstrumentLimitedToWhatItHolds)
{
    // The cases run one after another on the same patch, so earlier settings stay in place. The
    // comparison of the whole slot after each one would also show a setting that disturbed its
    // neighbours.
    for (int slot : { 0, 1 })
        for (auto& c : settingCases)
        {
            SCOPED_TRACE (c.what);
            ASSERT_TRUE (editor.setPatchSetting (slot, patchOf (slot), c.setting, c.value, true));
            EXPECT_EQ (settingOf (slot, c.setting), c.stored);
            expectSlotInstrumentEqual (slot);
        }
}

TEST_F (Edits, AnUnchangedSettingSendsNothingAndALaterSendCarriesTheModel)
{
    const auto bend = settingOf (0, QORPatchSetting::bendRange);
    // An unchanged value still returns true: the request was accepted, there was just nothing to
    // send.
    ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::bendRange, bend, true));
    EXPECT_TRUE (headerFrames().empty());

    // Stored without sending: the instrument holds the old value until the send.
    ASSERT_TRUE (editor.setPatchSetting (0, patchOf (0), QORPatchSetting::bendRange, bend == 3 ? 4 : 3, false));
    EXPECT_TRUE (headerFrames().empty());
    // Proves that the two sides really differ now. Without it, the send below could pass without
    // having carried anything.
    EXPECT_FALSE (sim.getSlotPatch (0).header == modelPatch (0).header);

    ASSERT_TRUE (editor.sendPatchSettings (0, patchOf (0)));
    EXPECT_EQ (headerFrames(), (std::vector<HeaderFrame> { { 0, sim.getPatchId (0) } }));
    expectSlotInstrumentEqual (0);
}

TEST_F (Edits, AnEditForAReplacedPatchIsRefusedAndTouchesNeitherPatch)
{
    // Keeps hold of the first patch after the load has put another into its slot, as a panel with
    // an edit still open would.
    const auto old = patchOf (0);
    ASSERT_TRUE (editor.loadPatch (0, new QORPatch()).wasOk());
    ASSERT_TRUE (waitForQueue());
    sim.clearTrace();
    // Taken after the load, so the comparison below shows that none of the refused calls changed
    // the new patch.
    const auto header = modelPatch (0).header;

    EXPECT_FALSE (editor.setPatchSetting (0, old, QORPatchSetting::bendRange, 2, true));
    EXPECT_FALSE (editor.sendPatchSettings (0, old));
    EXPECT_FALSE (editor.setPatchName (0, old, "Old one"));
    EXPECT_FALSE (editor.requestCurrentNotes (0, old));
    // No patch at all is refused in the same way and does not fall back to whatever the slot
    // holds.
    EXPECT_FALSE (editor.setPatchSetting (0, nullptr, QORPatchSetting::bendRange, 2, true));

    EXPECT_TRUE (headerFrames().empty());
    EXPECT_TRUE (modelPatch (0).header == header);
    EXPECT_TRUE (getLog().joinIntoString ("\n").contains ("holds another patch"));
    expectSlotInstrumentEqual (0);
}

// The instrument keeps 16 characters and puts a question mark for one it cannot hold: the e with
// an accent passes, the euro sign does not. The model's name stays as given.
TEST_F (Edits, APatchNameIsKeptAsGivenWhileTheInstrumentHoldsWhatItCan)
{
    struct NameCase
    {
        const char* what;
        juce::String name, onInstrument;
    };

    const NameCase cases[] = {
        { "short", "Bell", "Bell" },
        { "twenty characters", "Twenty characters!!!", "Twenty character" },
        { "characters it cannot hold", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac")), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 ?")) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (editor.setPatchName (0, patchOf (0), c.name));
        ASSERT_TRUE (waitForQueue());
        EXPECT_EQ (patchOf (0)->name, c.name);
        EXPECT_EQ (sim.getSlotPatch (0).name, c.onInstrument);
    }
}

TEST_F (Edits, TheCurrentNotesRequestIsQueuedForThePatchItWasMadeFor)
{
    ASSERT_TRUE (editor.requestCurrentNotes (2, patchOf (2)));
    ASSERT_TRUE (waitForQueue());

    int requests = 0;

    // The low two bits of the third byte are the slot and the fifth byte is the patch id. Any
    // packet to slot C with its id counts, so a total of 1 also rules out a stray second one.
    for (auto& e : sim.getTrace())
        if (e.fromSystem && (e.bytes[2] & 3) == 2 && e.bytes[4] == sim.getPatchId (2))
            ++requests;

    EXPECT_EQ (requests, 1);
    expectSlotInstrumentEqual (2);
}
} // namespace
} // namespace paneltest
