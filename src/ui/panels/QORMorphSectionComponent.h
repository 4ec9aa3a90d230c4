#pragma once

#include "QORPanelModel.h"

#include "view/QORParameterComponent.h"
#include "view/QORValueLabelComponent.h"

#include <array>
#include <memory>

/*  The four morph knobs of the selected slot's patch (the morph module of its
    morph area), each the parameter control that module faces use, with its
    value read-out below. Turning, assigning and sending are the controls' own.

    update() is the one refresh: when the selected slot or its patch is another
    object than the one shown, it builds all eight controls anew for it;
    otherwise it moves each knob to its parameter's value and refreshes the
    read-outs. A refresh never sends. Message thread only.
*/
class QORMorphSectionComponent final : public juce::Component
{
public:
    static constexpr int numKnobs = 4;

    explicit QORMorphSectionComponent (QOREditor* editor);
    ~QORMorphSectionComponent() override;

    /** The owner's polled refresh. */
    void update();

    const QORShownPatch& getShown() const noexcept { return shown; }

    /** Knob or read-out 0..3; null before the first patch was shown. */
    QORParameterComponent* getKnob (int i) const noexcept { return knobs[(size_t) i].get(); }
    QORValueLabelComponent* getValueLabel (int i) const noexcept { return valueLabels[(size_t) i].get(); }

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    void rebuild();

    QOREditor* editor;
    QORShownPatch shown;
    QORPanelPass pass;
    std::array<std::unique_ptr<QORParameterComponent>, numKnobs> knobs;
    std::array<std::unique_ptr<QORValueLabelComponent>, numKnobs> valueLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORMorphSectionComponent)
};
