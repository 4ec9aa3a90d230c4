#include "ModuleFaceFixture.h"

#include "editor/EditTestFixture.h"

/*  Renaming a module on its face: what the model keeps, what is sent, and the
    name reaching the simulated instrument.
*/
using modulefaces::ModuleFaces;

//==============================================================================
TEST_F (ModuleFaces, NamingKeepsWhatTheInstrumentHoldsAndSendsOnlyAChange)
{
    struct Case
    {
        const char* typed;
        const char* kept;  // the model's name afterwards
        const char* shown; // the label's text afterwards
        bool sends;
    };

    const Case cases[] = {
        { "Bass", "Bass", "Bass", true },
        { "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true },        // 16: whole
        { "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOPQ", true },       // 17: the first 15
        { "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOPQRST", true }, // 20: the first 15
        { "", "Start", "Start", false },                                             // empty: put back
        { "Start", "Start", "Start", false },                                        // unchanged
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (std::string ("typed \"") + c.typed + "\"");
        auto* module = addModule (7);
        ASSERT_NE (module, nullptr);
        module->name = "Start";
        auto face = faceOf (*module);
        const auto queuedBefore = numQueued();

        // The user's edit as the label reports it when editing ends.
        face->nameLabel->setText (c.typed, juce::sendNotificationSync);

        EXPECT_EQ (module->name, juce::String (c.kept));
        EXPECT_EQ (face->nameLabel->getText(), juce::String (c.shown));
        EXPECT_EQ (numQueued() > queuedBefore, c.sends);
    }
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
    EXPECT_EQ (poly.modules[1]->name, "A name of twent");
    EXPECT_EQ (poly.modules[2]->name, "Sixteen chars ok");
}
