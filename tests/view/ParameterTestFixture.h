#pragma once

#include "editor/EditTestFixture.h"

#include "model/QORModuleTable.h"
#include "model/QORSection.h"
#include "view/QORLookAndFeel.h"
#include "view/QORParameterComponent.h"

#include <functional>
#include <memory>

/*  Parameter controls on modules of the editor's model, linked to the
    simulated instrument: the modules are added through the editor core, the
    controls are built as a module face builds them, and after the gestures the
    instrument's patch is compared with the model.
*/
namespace paramtest
{
/** A panel element of a module type, with the type. */
struct FoundElement
{
    int type = -1;
    QORPanelElement element;
};

/** The first control element of that kind (in type order) whose parameter the
    predicate accepts; types that one area may hold once are left out.
*/
FoundElement findElement (int kind, const std::function<bool (const QORPanelElement&, const QORParameterDefinition&)>& accept = {});

/** The first knob whose parameter runs over the whole 0..127. */
FoundElement findFullRangeKnob();

/** Records the value texts a control reports. */
struct TextRecorder final : QORParameterComponent::Listener
{
    void parameterValueChanged (QORParameterComponent*, const juce::String& text) override { texts.add (text); }
    juce::StringArray texts;
};

class ParameterFixture : public edittest::EditorWithInstrument
{
protected:
    static constexpr int slot = 0;

    void SetUp() override;
    void TearDown() override;

    /** Adds a module of the type to the poly area below the ones added before. */
    int addModule (int type, int location = 1);

    /** A control for the element's parameter of a module, as a module face builds it. */
    std::unique_ptr<QORParameterComponent> makeControl (int location, int moduleIndex, const QORPanelElement& element);

    /** The control of a morph knob (0..3) as the morph panel builds it. */
    std::unique_ptr<QORParameterComponent> makeMorphKnob (int knob);

    /** A model parameter read under the editor's lock. */
    QORParameter parameterCopy (int location, int moduleIndex, int number);

    void setValue (int location, int moduleIndex, int number, int value);

    /** Drags from y0 to y1 one pixel per event, as a mouse would. */
    static void dragVertically (QORParameterComponent& c, float y0, float y1, juce::ModifierKeys mods = {});

    QORLookAndFeel lookAndFeel;
    int nextRow = 0;
};
} // namespace paramtest
