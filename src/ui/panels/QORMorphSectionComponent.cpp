/*
 * Shows four knobs and four read-outs for the morph module of the selected slot's patch. Each
 * update() compares the current selection with the one shown: a difference drops all the controls
 * and rebuild() makes new ones, while an unchanged selection refreshes the existing ones only when
 * the pass says one is due. Both paths take the editor's lock before they reach into the model.
 */
#include "QORMorphSectionComponent.h"

#include "model/QORModuleTable.h"

QORMorphSectionComponent::QORMorphSectionComponent (QOREditor* editorToUse)
    : editor (editorToUse)
{
    setOpaque (true);
    update();
}

QORMorphSectionComponent::~QORMorphSectionComponent()
{
    for (int i = numKnobs; --i >= 0;)
        valueLabels[(size_t) i].reset();

    for (int i = numKnobs; --i >= 0;)
        knobs[(size_t) i].reset();
}

void QORMorphSectionComponent::update()
{
    auto now = QORShownPatch::selectedIn (editor);

    if (now != shown)
    {
        // The child list is emptied first, so the old controls are already detached when they are
        // destroyed below.
        removeAllChildren();
        shown = now;

        // The controls hold the old patch's module: none outlives the switch.
        for (int i = numKnobs; --i >= 0;)
        {
            valueLabels[(size_t) i].reset();
            knobs[(size_t) i].reset();
        }

        if (shown.patch != nullptr)
            rebuild();

        return;
    }

    // The knobs' own drags go through the editor and move the revision.
    if (shown.patch == nullptr || ! pass.isDue (*editor))
        return;

    {
        // Held for the whole loop, so the module found for a knob cannot be changed under the lock
        // between the lookup and the reading of its value.
        const juce::ScopedLock sl (editor->lock);

        for (auto& knob : knobs)
            if (knob != nullptr)
                if (auto* m = knob->getBinding().findModule())
                    knob->followValueOf (*m);
    }

    for (auto& label : valueLabels)
        if (label != nullptr)
            label->update();
}

// Runs only with a patch shown, which also means shown.synth is set. It either fills all four
// pairs or leaves every entry null.
void QORMorphSectionComponent::rebuild()
{
    const auto& definition = moduleDefinitions[0];
    const juce::ScopedLock sl (editor->lock);

    auto* slot = shown.synth->getSlot (shown.slot);
    auto& section = shown.patch->morphSection;
    auto* morph = section.modules.isEmpty() ? nullptr : section.modules.getFirst();

    // Every patch holds its morph module with four parameters; a patch that
    // somehow does not shows an empty panel rather than reading past it.
    if (slot == nullptr || morph == nullptr || morph->parameters.size() < numKnobs)
        return;

    // Knob i takes parameter i and element 4 + i, its read-out element i: knob 2 uses parameter 2
    // and element 6, its read-out element 2.
    for (int i = 0; i < numKnobs; ++i)
    {
        knobs[(size_t) i] = std::make_unique<QORParameterComponent> (editor, slot, &section, morph, morph->parameters[i],
                                                                     definition.elements[(size_t) (4 + i)]);
        valueLabels[(size_t) i] = std::make_unique<QORValueLabelComponent> (editor, slot, &section, morph,
                                                                            definition.elements[(size_t) i]);
    }

    for (auto& k : knobs)
        addAndMakeVisible (*k);

    for (auto& l : valueLabels)
        addAndMakeVisible (*l);
}

// The constructor declares the component opaque, so the fill has to cover its whole area.
void QORMorphSectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
