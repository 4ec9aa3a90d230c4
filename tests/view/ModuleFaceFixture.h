#pragma once

#include "catalogue/QORModuleCatalogue.h"
#include "link/QORVirtualMidiDevice.h"
#include "view/QORLookAndFeel.h"
#include "view/QORModuleComponent.h"

#include <gtest/gtest.h>

/*  Module faces built as a section canvas builds them: the module in a patch
    held by slot A of an editor core, the face built under the editor's lock,
    with the application's look and feel. The editor's link never starts, so
    whatever an edit sends stays on the send queue.
*/
namespace modulefaces
{
class ModuleFaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (buildCatalogue)
            buildModuleCatalogue();

        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        const juce::ScopedLock sl (editor.lock);
        editor.synth->replaceSlotPatch (0, patch, 0);
    }

    void TearDown() override
    {
        canvas.removeAllChildren();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Adds a module of a type to the poly area (the common area for type 127). */
    QORModule* addModule (int type, int column = 0, int row = 0)
    {
        const juce::ScopedLock sl (editor.lock);
        const int location = type == 127 ? QORSectionLocation::common : QORSectionLocation::poly;
        return patch->addModule (location, type, column, row, patch->getSection (location)->findFreeIndex());
    }

    /** The face of a module of slot A's patch, placed on the stand-in canvas. */
    std::unique_ptr<QORModuleComponent> faceOf (QORModule& module)
    {
        const juce::ScopedLock sl (editor.lock);
        auto face = std::make_unique<QORModuleComponent> (&editor, editor.synth->getSlot (0),
                                                          patch->getSection (module.location), &module, nullptr);
        canvas.addAndMakeVisible (*face);
        return face;
    }

    int numQueued() const
    {
        const juce::ScopedLock sl (editor.lock);
        return editor.protocol->getSender().getNumQueued();
    }

    static juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    bool buildCatalogue = true;
    QORLookAndFeel lookAndFeel;
    std::shared_ptr<QORVirtualMidiDevice> device = std::make_shared<QORVirtualMidiDevice>();
    QOREditor editor { { device } };
    QORPatch::Ptr patch { new QORPatch() };
    juce::Component canvas; // stands in for the section canvas
};
} // namespace modulefaces
