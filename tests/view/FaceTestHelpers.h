#pragma once

#include "editor/EditTestFixture.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORPatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/*  Shared by the tests of the module-face components: modules of real types in
    a patch of the test's own, panel elements to bind, off-screen drawing, and
    the editor core linked to the simulated instrument with the frames it wrote.
*/
namespace facetest
{
/** A value-display element bound to a parameter with these further parameters. */
QORPanelElement valueDisplay (int parameter, std::initializer_list<int> extras);

/** The first element of a kind in the module's definition; kind none when it has none. */
QORPanelElement firstElement (const QORModule& module, int kind, int subKind = -1);

inline QORPanelElement firstValueDisplay (const QORModule& m) { return firstElement (m, QORPanelElementKind::valueDisplay); }

/** Draws a component into an image as the framework would on screen, with the
    system's look and feel.
*/
juce::Image drawOffscreen (juce::Component& component);

//==============================================================================
/** A patch of the test's own with modules of real types; no editor core. */
class FaceModel : public ::testing::Test
{
protected:
    FaceModel();

    /** A module of a real type at a free index, row by index. */
    QORModule* addModule (int location, int type, int index);

    QORPatch::Ptr patch { new QORPatch() };
};

//==============================================================================
/** The editor core linked to the simulated instrument, connected in SetUp. */
class FaceEditorWithInstrument : public edittest::EditorWithInstrument
{
protected:
    void SetUp() override;

    /** Adds a module through the editor core and waits until the instrument has it. */
    QORModule* addModuleAndUpload (int slot, int location, int type, int row = 0);

    QORSlot* slotOf (int slot);
    QORSection* sectionOf (int slot, int location);

    /** What the system wrote to the instrument since the test began. */
    struct ParameterFrame
    {
        int location, module, parameter, value;
    };

    std::vector<ParameterFrame> parameterFrames();

    /** Frames of patch data in 7-bit form (custom values among them) written since the test began. */
    int customValueFrames();
};
} // namespace facetest
