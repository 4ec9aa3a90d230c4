/*  A quit while the instrument has not confirmed what was sent to it, against
    the simulated instrument: nothing on its way quits at once; an upload or a
    store to a slow instrument is waited for, in a box, and the quit goes on
    once it is confirmed; a silent instrument leaves the musician to choose
    between staying, quitting anyway and saving the patches to files, with the
    question naming what the instrument may not hold.
*/
#include "UiTestFixture.h"

#include "model/QORPatchFile.h"
#include "ui/QORQuitGuard.h"

#include "helpers/RealPatches.h"
#include "helpers/XErrors.h"

namespace
{
using uitest::pumpUntil;

struct QuitGuard : editortest::LinkedEditor
{
    QuitGuard()
    {
        EXPECT_TRUE (xerrors::keepXErrorsHarmless());

        // The protocol's own time-outs: a reply 300 ms late is a slow
        // instrument, not a lost one.
        editor.reset();
        editor = std::make_unique<QOREditor> (std::vector<std::shared_ptr<QORMidiDeviceSource>> { device }, QORProtocolTiming());
        editor->setLog (logLines.sink());
        editor->addListener (&listener);
        editor->delegate = &delegate;
        guard = std::make_unique<QORQuitGuard> (*editor);
    }

    ~QuitGuard() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->exitModalState (0);
            uitest::pumpPosted();
        }

        guard.reset();
    }

    void beginQuit()
    {
        guard->begin ([this]
                      { ++quits; });
    }

    juce::String boxText() const
    {
        auto* box = guard->getBox();
        return box != nullptr ? box->getName() + "\n" + guard->getBoxMessage() : juce::String();
    }

    std::unique_ptr<QORQuitGuard> guard;
    int quits = 0;
};

TEST_F (QuitGuard, NothingOnItsWayQuitsAtOnce)
{
    ASSERT_TRUE (connect());
    ASSERT_TRUE (editortest::waitUntil ([this]
                                        { return editortest::linkCaughtUp (*editor, sim, *device); }));
    EXPECT_EQ (guard->describeUnconfirmed(), "");

    beginQuit();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (guard->getBox(), nullptr);
    EXPECT_FALSE (guard->isUnderWay());
}

// An upload and a store to an instrument that takes 300 ms a reply: the quit
// waits, saying so, and goes on by itself once the instrument has confirmed
// them; the instrument then holds what was sent.
TEST_F (QuitGuard, ASlowInstrumentsUploadOrStoreIsWaitedForAndThenTheQuitGoesOn)
{
    ASSERT_TRUE (connect());
    auto read = readPatchFile (realpatches::file ("nordmicromodular/4pete.pch"));
    ASSERT_TRUE (read.wasOk()) << read.error;

    struct Case
    {
        const char* what;
        std::function<bool()> send;
        std::function<bool()> arrived;
    };

    const Case cases[] = {
        { "an upload", [&]
          { return editor->loadPatch (2, read.patch).wasOk(); },
          [&]
          { return slotMatches (2); } },
        { "a store", [&]
          { return editor->storePatchInMemory (2, 1, 7); },
          [&]
          { return sim.getMemoryEntry (1, 7).used; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (editortest::waitUntil ([this]
                                            { return editortest::linkCaughtUp (*editor, sim, *device); }));
        sim.setReplyLatency (300.0);
        quits = 0;
        guard->setWaitTime (30000);

        ASSERT_TRUE (c.send());
        EXPECT_NE (guard->describeUnconfirmed(), "");
        beginQuit();

        EXPECT_EQ (quits, 0);
        EXPECT_TRUE (guard->isWaiting());
        EXPECT_TRUE (boxText().contains (QORQuitGuard::waitingText)) << boxText();

        if (auto* box = guard->getBox())
            uitest::savePicture (*box, juce::String ("quit-waiting-for-") + c.what);

        EXPECT_TRUE (pumpUntil ([this]
                                { return quits > 0; },
                                30000));
        EXPECT_EQ (quits, 1);
        EXPECT_EQ (guard->getBox(), nullptr);
        EXPECT_FALSE (guard->isUnderWay());
        EXPECT_TRUE (c.arrived());
        sim.setReplyLatency (1.0);
    }
}

// The instrument falls silent right after an edit: the wait ends when the link
// is given up, and the musician is asked, with the edit named. Each answer
// does what it says: staying keeps the program, quitting anyway quits, saving
// writes every slot's patch as the editor holds it to a file and quits.
TEST_F (QuitGuard, ASilentInstrumentLeavesTheMusicianToChooseWithTheEditNamed)
{
    struct Case
    {
        const char* what;
        int answer;
        bool quits;
        bool saves;
    };

    const Case cases[] = {
        { "stay", QORQuitGuard::stay, false, false },
        { "quit anyway", QORQuitGuard::quitAnyway, true, false },
        { "save the patches", QORQuitGuard::savePatches, true, true },
    };

    ASSERT_TRUE (connect());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        uitest::TempFolder temp;
        sim.setResponding (true);
        ASSERT_TRUE (pumpUntil ([this]
                                { return editor->connected.load() && editor->ready.load()
                                         && editortest::linkCaughtUp (*editor, sim, *device); },
                                30000));
        quits = 0;
        guard->setWaitTime (30000);

        sim.setResponding (false);
        const auto modules = inModel ([] (const QORSynth& s)
                                      { return s.getSlot (0)->patch->polySection.modules.size(); });
        ASSERT_GE (editor->addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
        const auto edit = guard->describeUnconfirmed();
        ASSERT_NE (edit, "");

        beginQuit();
        EXPECT_TRUE (guard->isWaiting());
        ASSERT_TRUE (pumpUntil ([this]
                                { return guard->isAsking(); },
                                30000))
            << guard->isUnderWay() << " " << quits << " " << editor->connected.load() << " " << guard->describeUnconfirmed() << "\n"
            << logLines.lines.joinIntoString ("\n");
        EXPECT_TRUE (boxText().contains ("may not hold: " + edit)) << boxText() << "\n"
                                                                   << edit;
        // Drawn as the main window's boxes are (the icon inside the box).
        EXPECT_NE (dynamic_cast<QORLookAndFeel*> (&guard->getBox()->getLookAndFeel()), nullptr);
        EXPECT_EQ (quits, 0);

        guard->answer (c.answer, temp.folder);
        EXPECT_EQ (quits, c.quits ? 1 : 0);
        EXPECT_FALSE (guard->isUnderWay());
        EXPECT_EQ (guard->getBox(), nullptr);

        const auto files = temp.folder.findChildFiles (juce::File::findFiles, false, "*.pch");
        EXPECT_EQ (files.size(), c.saves ? 4 : 0);

        for (const auto& file : files)
        {
            auto saved = readPatchFile (file);
            ASSERT_TRUE (saved.wasOk()) << saved.error;

            if (file.getFileName().startsWith ("Slot A - "))
                EXPECT_EQ (saved.patch->polySection.modules.size(), modules + 1);
        }
    }
}

// The question's own buttons, clicked on the screen: "Stay" keeps the program
// and a second quit asks again; "Quit Anyway" quits.
TEST_F (QuitGuard, TheQuestionsButtonsAnswerIt)
{
    ASSERT_TRUE (connect());
    sim.setResponding (false);
    ASSERT_GE (editor->addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    guard->setWaitTime (100);

    beginQuit();
    ASSERT_TRUE (pumpUntil ([this]
                            { return guard->isAsking(); }));
    ASSERT_NE (guard->getBox(), nullptr);
    uitest::savePicture (*guard->getBox(), "quit-question");
    EXPECT_TRUE (uitest::clickBoxButton ("Stay"));
    EXPECT_EQ (quits, 0);
    EXPECT_FALSE (guard->isUnderWay());

    beginQuit();
    ASSERT_TRUE (pumpUntil ([this]
                            { return guard->isAsking(); }));
    EXPECT_TRUE (uitest::clickBoxButton ("Quit Anyway"));
    EXPECT_EQ (quits, 1);
}

// A quit nobody can answer (a signal) waits as long, then goes on without a
// question; one that came while the question stood ends it.
TEST_F (QuitGuard, AQuitNobodyCanAnswerGoesOnWithoutAQuestion)
{
    ASSERT_TRUE (connect());
    sim.setResponding (false);
    ASSERT_GE (editor->addModule (0, 0, QORSectionLocation::poly, 7, 0, 30), 0);
    guard->setWaitTime (100);

    guard->begin ([this]
                  { ++quits; },
                  false);
    EXPECT_TRUE (guard->isWaiting());
    ASSERT_TRUE (pumpUntil ([this]
                            { return quits > 0; }));
    EXPECT_FALSE (guard->isAsking());
    EXPECT_EQ (guard->getBox(), nullptr);

    beginQuit();
    ASSERT_TRUE (pumpUntil ([this]
                            { return guard->isAsking() || ! guard->isUnderWay(); }));

    if (guard->isUnderWay())
    {
        guard->stopAsking();
        EXPECT_FALSE (guard->isUnderWay());
    }

    EXPECT_EQ (quits, 2);
}
} // namespace
