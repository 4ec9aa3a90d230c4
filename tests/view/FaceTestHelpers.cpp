/*
 * Builds panel elements and modules, draws components off-screen, and reads back what the editor
 * core sent. FaceEditorWithInstrument::SetUp connects and empties the trace, addModuleAndUpload
 * puts a module into both model and instrument, and parameterFrames and customValueFrames then
 * decode the trace that later edits leave. Model lookups hold the editor's lock, but the pointers
 * they return outlive it.
 */
#include "FaceTestHelpers.h"

#include "view/QORLookAndFeel.h"

namespace facetest
{
QORPanelElement valueDisplay (int parameter, std::initializer_list<int> extras)
{
    QORPanelElement e;
    e.kind = QORPanelElementKind::valueDisplay;
    e.x = 10;
    e.y = 10;
    e.width = 50;
    e.height = 14;
    e.parameter = parameter;

    for (auto n : extras)
        e.extraParameters[(size_t) e.extraParameterCount++] = n;

    return e;
}

QORPanelElement firstElement (const QORModule& module, int kind, int subKind)
{
    const auto& d = module.definition;

    for (int i = 0; i < d.elementCount; ++i)
    {
        const auto& e = d.elements[(size_t) i];

        // A negative subKind matches whatever sub-kind the element has, so the default of -1 asks
        // for the kind alone.
        if (e.kind == kind && (subKind < 0 || e.subKind == subKind))
            return e;
    }

    return {};
}

juce::Image drawOffscreen (juce::Component& component)
{
    static QORLookAndFeel lookAndFeel;
    component.setLookAndFeel (&lookAndFeel);
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    // Cleared before returning, so the caller's component goes back to the default look and feel.
    component.setLookAndFeel (nullptr);
    return image;
}

//==============================================================================
FaceModel::FaceModel()
{
    buildModuleCatalogue();
}

QORModule* FaceModel::addModule (int location, int type, int index)
{
    // Rows lie eight apart: index 2 goes to row 16.
    auto* m = patch->addModule (location, type, 0, index * 8, index);
    EXPECT_NE (m, nullptr) << "type " << type;
    return m;
}

//==============================================================================
void FaceEditorWithInstrument::SetUp()
{
    connect();
    ASSERT_TRUE (waitForQueue());
    // Drops the frames of connecting, so the counts start at zero for the test.
    sim.clearTrace();
}

QORModule* FaceEditorWithInstrument::addModuleAndUpload (int slot, int location, int type, int row)
{
    int patchId = 0;

    {
        // The lock covers only this read and is free again before the wait for the queue.
        const juce::ScopedLock sl (editor.lock);
        patchId = editor.synth->getSlot (slot)->patchId;
    }

    const auto index = editor.addModule (slot, patchId, location, type, 0, row);

    if (index < 0 || ! waitForQueue())
        return nullptr;

    const juce::ScopedLock sl (editor.lock);
    return editor.synth->getSlot (slot)->patch->findModule (location, index);
}

QORSlot* FaceEditorWithInstrument::slotOf (int slot)
{
    const juce::ScopedLock sl (editor.lock);
    return editor.synth->getSlot (slot);
}

QORSection* FaceEditorWithInstrument::sectionOf (int slot, int location)
{
    const juce::ScopedLock sl (editor.lock);
    return editor.synth->getSlot (slot)->patch->getSection (location);
}

std::vector<FaceEditorWithInstrument::ParameterFrame> FaceEditorWithInstrument::parameterFrames()
{
    std::vector<ParameterFrame> frames;

    for (auto& event : sim.getTrace())
    {
        const auto& f = event.bytes;

        // A parameter value is written at once: command 19, sub-command 0x40.
        if (event.fromSystem && f.size() == 12 && ((f[2] >> 2) & 0x1f) == 19 && f[5] == 0x40)
            frames.push_back ({ f[6], f[7], f[8], f[9] });
    }

    return frames;
}

int FaceEditorWithInstrument::customValueFrames()
{
    int n = 0;

    // The masked field is five bits wide, so this counts commands 28 to 31; the size test guards
    // the read of byte 2.
    for (auto& event : sim.getTrace())
        if (event.fromSystem && event.bytes.size() > 3 && ((event.bytes[2] >> 2) & 0x1f) >= 28)
            ++n;

    return n;
}
} // namespace facetest
