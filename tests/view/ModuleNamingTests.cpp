#include "ModuleFaceFixture.h"

#include "editor/EditTestFixture.h"

/*  Renaming a module on its face: what the model keeps, what is sent, what
    the musician is told at the label, and the name reaching the simulated
    instrument.
*/
using modulefaces::ModuleFaces;

//==============================================================================
TEST_F (ModuleFaces, NamingKeepsTheNameAsTypedSendsOnlyAChangeAndTellsWhatTheInstrumentHolds)
{
    struct Case
    {
        juce::String typed;
        juce::String kept; // the model's name and the label's text afterwards
        bool sends;
        juce::String held; // what the instrument holds, told at the label; empty: nothing told
    };

    const auto umlauts = juce::String::fromUTF8 (u8"Größenwahn Bässe überall");
    const auto beyond = juce::String::fromUTF8 (u8"Keys \U0001F3B9 \U0001D11E");

    const Case cases[] = {
        { "Bass", "Bass", true, {} },
        { "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true, {} }, // 16: whole
        { "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", true, "ABCDEFGHIJKLMNOP" },
        { "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLMNOP" },
        { umlauts, umlauts, true, "Gr??enwahn B?sse" },
        { beyond, beyond, true, "Keys ? ?" },
        { "", "Start", false, {} },      // empty: put back
        { "Start", "Start", false, {} }, // unchanged
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("typed \"" + c.typed.toStdString() + "\"");
        auto* module = addModule (7);
        ASSERT_NE (module, nullptr);
        module->name = "Start";
        auto face = faceOf (*module);
        const auto queuedBefore = numQueued();

        // The user's edit as the label reports it when editing ends.
        face->nameLabel->setText (c.typed, juce::sendNotificationSync);

        EXPECT_EQ (module->name, c.kept);
        EXPECT_EQ (face->nameLabel->getText(), c.kept);
        EXPECT_EQ (numQueued() > queuedBefore, c.sends);

        // Told where it was typed: a bubble at the label, and its tooltip
        // once the bubble has gone (the two would stand over each other).
        EXPECT_EQ (face->valueBubble->isVisible(), c.held.isNotEmpty());
        EXPECT_EQ (face->isNameBubbleShowing(), c.held.isNotEmpty());
        EXPECT_EQ (face->nameLabel->getTooltip(), juce::String());
        face->valueBubble->setVisible (false);
        const auto told = face->nameLabel->getTooltip();
        EXPECT_EQ (told.isNotEmpty(), c.held.isNotEmpty()) << told;

        if (c.held.isNotEmpty())
        {
            EXPECT_TRUE (told.contains ("holds this module's name as \"" + c.held + "\"")) << told;
        }

        // The name changed elsewhere: what was told of this one goes from the label.
        {
            const juce::ScopedLock sl (editor.lock);
            module->name = "Elsewhere";
            face->update();
        }

        EXPECT_EQ (face->nameLabel->getTooltip(), juce::String());
    }
}

TEST_F (ModuleFaces, TheLabelTellsWhatTheInstrumentHoldsOfANameInABubble)
{
    auto* module = addModule (7);
    ASSERT_NE (module, nullptr);
    canvas.setBounds (0, 0, 420, 200);
    auto face = faceOf (*module);
    face->setTopLeftPosition (0, 20); // the first column

    face->nameLabel->setText (juce::String::fromUTF8 (u8"Größenwahn Bässe überall"), juce::sendNotificationSync);
    ASSERT_TRUE (face->valueBubble->isVisible());

    // The bubble stands below the label, on the canvas, and says it all.
    const auto bubble = face->valueBubble->getBounds();
    EXPECT_GE (bubble.getY(), face->getY() + face->nameLabel->getBottom() - 2);
    EXPECT_TRUE (canvas.getLocalBounds().contains (bubble)) << bubble.toString();

    juce::Image picture (juce::Image::RGB, canvas.getWidth(), canvas.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::lightgrey);
        canvas.paintEntireComponent (g, true);
    }
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumivor-module-name-held.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (picture, out);
}

TEST_F (ModuleFaces, NamingAFaceWhoseSlotHoldsAnotherPatchChangesNothing)
{
    auto* module = addModule (7);
    ASSERT_NE (module, nullptr);
    module->name = "Start";
    auto face = faceOf (*module);

    // The slot gets a new patch with a module of the same index before the
    // canvas has rebuilt its faces.
    QORPatch::Ptr next (new QORPatch());
    QORModule* other = nullptr;
    {
        const juce::ScopedLock sl (editor.lock);
        other = next->addModule (module->location, 7, 0, 0, module->index);
        other->name = "Other";
        editor.synth->replaceSlotPatch (0, next, 0);
    }

    const auto queuedBefore = numQueued();
    EXPECT_FALSE (face->renameModule ("Renamed"));
    EXPECT_EQ (other->name, "Other");
    EXPECT_EQ (module->name, "Start");
    EXPECT_EQ (numQueued(), queuedBefore);
}

TEST_F (ModuleFaces, NamingAFaceWhoseModuleWasDeletedChangesNothing)
{
    auto* module = addModule (7);
    ASSERT_NE (module, nullptr);
    const auto location = module->location;
    const auto index = module->index;
    auto face = faceOf (*module);

    // Deleted (by an instrument report, say) before the canvas rebuilt its faces.
    {
        const juce::ScopedLock sl (editor.lock);
        patch->removeModule (location, index);
    }

    const auto queuedBefore = numQueued();
    EXPECT_FALSE (face->renameModule ("Renamed"));
    EXPECT_EQ (numQueued(), queuedBefore);
}

TEST_F (ModuleFaces, NamingWithoutAnEditorSendsNothing)
{
    auto* module = addModule (7);
    module->name = "Start";
    const auto& section = *patch->getSection (module->location);
    QORModuleComponent face (nullptr, nullptr, const_cast<QORSection*> (&section), module, nullptr);

    EXPECT_FALSE (face.renameModule ("Renamed"));
    EXPECT_EQ (module->name, "Start");
}

//==============================================================================
class ModuleNamingOnTheInstrument : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        sim.setSlotPatch (0, editortest::realPatch ("nord-modular-book/cellularautomata.pch"));
        connect();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        EditorWithInstrument::TearDown();
    }

    /** Faces of the first modules of an area of slot A's patch. */
    juce::OwnedArray<QORModuleComponent> facesOf (int location, int count)
    {
        const juce::ScopedLock sl (editor.lock);
        auto* slot = editor.synth->getSlot (0);
        auto* section = slot->patch->getSection (location);
        juce::OwnedArray<QORModuleComponent> faces;

        for (int i = 0; i < juce::jmin (count, section->modules.size()); ++i)
            faces.add (new QORModuleComponent (&editor, slot, section, section->modules[i], nullptr));

        return faces;
    }

    QORLookAndFeel lookAndFeel;
};

TEST_F (ModuleNamingOnTheInstrument, NamesTypedOnFacesReachTheInstrument)
{
    const char* names[] = { "Osc", "A name of twenty chr", "Sixteen chars ok", "" };
    int renamed = 0;

    for (auto location : { QORSectionLocation::poly, QORSectionLocation::common })
    {
        auto faces = facesOf (location, 4);

        for (int i = 0; i < faces.size(); ++i)
        {
            SCOPED_TRACE ("area " + std::to_string (location) + ", face " + std::to_string (i));
            faces[i]->nameLabel->setText (names[i], juce::sendNotificationSync);
            expectSlotInstrumentEqual (0);
            renamed += juce::String (names[i]).isNotEmpty() ? 1 : 0;
        }
    }

    ASSERT_GT (renamed, 2);
    const juce::ScopedLock sl (editor.lock);
    auto& poly = editor.synth->getSlot (0)->patch->polySection;
    EXPECT_EQ (poly.modules[0]->name, "Osc");
    EXPECT_EQ (poly.modules[1]->name, "A name of twenty chr");
    for (const auto& m : sim.getSlotPatch (0).poly.modules)
        if (m.index == poly.modules[1]->index)
            EXPECT_EQ (m.name, "A name of twenty");
    EXPECT_EQ (poly.modules[2]->name, "Sixteen chars ok");
}
