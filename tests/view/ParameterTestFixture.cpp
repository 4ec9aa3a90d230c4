/*
 * Searches the module definition table for controls to test, and builds those controls on modules
 * of slot 0. A test finds an element, adds a module of its type, then makes the control with the
 * index that addModule() returned. addModule() and setValue() wait for the queue before they
 * return, and the helpers that read the model hold the editor's lock while they do.
 */
#include "ParameterTestFixture.h"

namespace paramtest
{
FoundElement findElement (int kind, const std::function<bool (const QORPanelElement&, const QORParameterDefinition&)>& accept)
{
    for (int t = 3; t < QORModuleDefinitionTable::numTypes; ++t)
    {
        if (t == 127 || ! moduleDefinitions.isDefined (t))
            continue;

        const auto& d = moduleDefinitions[t];

        for (int i = 0; i < d.elementCount; ++i)
        {
            const auto& e = d.elements[(size_t) i];

            if (e.kind != kind || ! juce::isPositiveAndBelow (e.parameter, d.parameterCount))
                continue;

            const auto& p = d.parameters[(size_t) e.parameter];

            // A parameter with a single value is passed over, since no gesture could change it. An
            // empty predicate accepts all the others.
            if (p.maximum > p.minimum && (! accept || accept (e, p)))
                return { t, e };
        }
    }

    return {};
}

FoundElement findFullRangeKnob()
{
    return findElement (QORPanelElementKind::knob, [] (auto&, auto& p)
                        { return p.minimum == 0 && p.maximum == 127; });
}

void ParameterFixture::SetUp()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    connect();
}

void ParameterFixture::TearDown()
{
    // The look and feel is a member of this fixture, so it must stop being the default before the
    // fixture is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EditorWithInstrument::TearDown();
}

int ParameterFixture::addModule (int type, int location)
{
    const auto index = editor.addModule (slot, 0, location, type, 0, nextRow);
    // The next module starts below this one, at least one row down: heights 4 and 2 give rows 0, 4
    // and 6.
    nextRow += juce::jmax (1, moduleDefinitions[type].height);
    EXPECT_TRUE (waitForQueue());
    return index;
}

std::unique_ptr<QORParameterComponent> ParameterFixture::makeControl (int location, int moduleIndex, const QORPanelElement& element)
{
    const juce::ScopedLock sl (editor.lock);
    auto* s = editor.synth->getSlot (slot);
    auto* section = s->patch->getSection (location);
    auto* m = section != nullptr ? section->findModule (moduleIndex) : nullptr;

    // A missing section, module or parameter gives a null control, so callers check the result
    // before using it.
    if (m == nullptr || ! juce::isPositiveAndBelow (element.parameter, m->parameters.size()))
        return nullptr;

    return std::make_unique<QORParameterComponent> (&editor, s, section, m, m->parameters[element.parameter], element);
}

std::unique_ptr<QORParameterComponent> ParameterFixture::makeMorphKnob (int knob)
{
    QORPanelElement e;
    e.kind = QORPanelElementKind::knob;
    e.width = 29;
    e.height = 29;
    e.parameter = knob;

    const juce::ScopedLock sl (editor.lock);
    auto* s = editor.synth->getSlot (slot);
    auto* m = s->patch->morphSection.morphModule;
    return std::make_unique<QORParameterComponent> (&editor, s, &s->patch->morphSection, m, m->parameters[knob], e);
}

QORParameter ParameterFixture::parameterCopy (int location, int moduleIndex, int number)
{
    const juce::ScopedLock sl (editor.lock);
    return *editor.synth->getSlot (slot)->patch->findParameter (location, moduleIndex, number);
}

void ParameterFixture::setValue (int location, int moduleIndex, int number, int value)
{
    editor.setParameterValue (slot, 0, location, moduleIndex, number, value);
    EXPECT_TRUE (waitForQueue());
}

void ParameterFixture::dragVertically (QORParameterComponent& c, float y0, float y1, juce::ModifierKeys mods)
{
    const auto step = y1 > y0 ? 1.0f : -1.0f;

    // The start itself is not sent but the end is: 10 to 7 drags to 9, 8 and 7. Equal ends send
    // nothing.
    for (auto y = y0 + step; step > 0 ? y <= y1 : y >= y1; y += step)
        c.drag ({ 5.0f, y }, mods);
}
} // namespace paramtest
