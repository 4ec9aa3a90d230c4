#include "model/QORSynth.h"

#include <gtest/gtest.h>

#include <functional>

/*  The one value of the global settings that the model, the settings messages
    and the settings panel carry: a field left out of the walk over the fields
    would be skipped by every copy that tells a listener per field and by the
    equality that decides whether an edit changed anything.
*/
namespace
{
const std::vector<std::function<void (QORGlobalSettings&)>> everyFieldChanged {
    [] (QORGlobalSettings& s)
    { s.midiClockSource = true; },
    [] (QORGlobalSettings& s)
    { s.minVelocityScale = 3; },
    [] (QORGlobalSettings& s)
    { s.ledsActive = true; },
    [] (QORGlobalSettings& s)
    { s.maxVelocityScale = 100; },
    [] (QORGlobalSettings& s)
    { s.midiClockBpm = 140; },
    [] (QORGlobalSettings& s)
    { s.localOn = true; },
    [] (QORGlobalSettings& s)
    { s.keyboardMode = true; },
    [] (QORGlobalSettings& s)
    { s.pedalPolarity = true; },
    [] (QORGlobalSettings& s)
    { s.globalSync = 7; },
    [] (QORGlobalSettings& s)
    { s.masterTune = -12; },
    [] (QORGlobalSettings& s)
    { s.programChangeReceive = true; },
    [] (QORGlobalSettings& s)
    { s.programChangeSend = true; },
    [] (QORGlobalSettings& s)
    { s.knobMode = true; },
    [] (QORGlobalSettings& s)
    { s.name = "Stage"; },
};
} // namespace

TEST (GlobalSettings, EveryFieldTakesPartInTheWalkAndTheEquality)
{
    for (size_t i = 0; i < everyFieldChanged.size(); ++i)
    {
        QORGlobalSettings changed;
        everyFieldChanged[i](changed);
        EXPECT_NE (changed, QORGlobalSettings()) << "field " << i;

        // The walk copies it field by field, in the frames' order.
        QORGlobalSettings copy;
        size_t fields = 0, copiedAt = everyFieldChanged.size();
        QORGlobalSettings::forEachField (copy, changed, [&] (auto& target, const auto& source)
                                         {
                                             if (! (target == source))
                                                 copiedAt = fields;

                                             target = source;
                                             ++fields; });

        EXPECT_EQ (fields, everyFieldChanged.size());
        EXPECT_EQ (copiedAt, i) << "the field is walked in the frames' order";
    }
}

TEST (GlobalSettings, TheModelIsTheValueItCarries)
{
    QORSynth synth;
    QORGlobalSettings settings;

    for (auto& change : everyFieldChanged)
        change (settings);

    static_cast<QORGlobalSettings&> (synth) = settings;
    EXPECT_EQ (synth.midiClockBpm, 140);
    EXPECT_EQ (synth.masterTune, -12);
    EXPECT_EQ (synth.name, "Stage");
    EXPECT_EQ (static_cast<const QORGlobalSettings&> (synth), settings);
}

TEST (GlobalSettings, FindsTheFirstValueTheInstrumentCannotHold)
{
    QORGlobalSettings settings;
    settings.midiClockBpm = 120;
    settings.maxVelocityScale = 127;
    EXPECT_TRUE (settings.findProblem().isEmpty());

    settings.masterTune = 101;
    EXPECT_EQ (settings.findProblem(), "the master tune 101 is outside -100..100");

    settings.midiClockBpm = 19;
    EXPECT_EQ (settings.findProblem(), "the clock rate 19 is outside 20..240");
}
