#include "QORExtraButtonComponent.h"
#include "view/QORFonts.h"

#include "QORLookAndFeel.h"
#include "QORParameterDrawing.h"

namespace
{
const juce::Colour buttonFace { 0xffbababa };
const juce::Colour lightEdge { 0xffdfdfdf };
const juce::Colour darkEdge { 0xff555555 };
const juce::Colour defaultText { 0xff333333 };
} // namespace

QORExtraButtonComponent::QORExtraButtonComponent (QOREditor* e, QORSlot* s, QORSection* sec, QORModule* m,
                                                  const QORPanelElement& el)
    : element (el), editor (e), slot (s), section (sec), module (m), action (el.subKind), binding (e, s, sec, m)
{
    setOpaque (true);

    {
        const QORModuleFaceBinding::ScopedModelLock sl (binding);
        const int extras = juce::jlimit (0, maxParameters - 1, element.extraParameterCount);
        parameterCount = 1 + extras;

        if (binding.isModuleAlive())
        {
            const auto find = [this] (int number) -> QORParameter*
            {
                return juce::isPositiveAndBelow (number, module->parameters.size()) ? module->parameters[number] : nullptr;
            };

            parameters[0] = find (element.parameter);

            for (int i = 0; i < extras; ++i)
                parameters[(size_t) (1 + i)] = find (element.extraParameters[(size_t) i]);
        }
    }

    setBounds (element.x, element.y, element.width, element.height);
}

QORExtraButtonComponent::~QORExtraButtonComponent() = default;

//==============================================================================
int QORExtraButtonComponent::perform()
{
    QORExtraButtonActions::RandomSource random (QORExtraButtonActions::seedForNow());
    return perform (random);
}

int QORExtraButtonComponent::perform (QORExtraButtonActions::RandomSource& random)
{
    if (editor == nullptr)
        return 0;

    std::vector<QORExtraButtonActions::Assignment> values;
    int patchId = -1;

    {
        const QORModuleFaceBinding::ScopedModelLock sl (binding);

        if (! binding.isEditable())
            return 0;

        values = QORExtraButtonActions::computeValues (action, parameters, parameterCount, random);
        patchId = binding.getPatchId();
    }

    // Set one by one with the lock released: a knob-assigned parameter makes the
    // editor core tell the host, which it does only without its lock held.
    int accepted = 0;

    for (const auto& v : values)
        if (editor->setParameterValue (binding.slotIndex, patchId, binding.location, binding.moduleIndex,
                                       v.parameterNumber, v.value))
            ++accepted;

    return accepted;
}

void QORExtraButtonComponent::mouseDown (const juce::MouseEvent&)
{
    perform();
}

//==============================================================================
void QORExtraButtonComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float cx = juce::jmin ((w - 1.0f) / 2.0f, 1.0f), cy = juce::jmin ((h - 1.0f) / 2.0f, 1.0f);

    g.fillAll (buttonFace);

    // Lit from the top left: the left and top edges light, the others dark.
    QORParameterDrawing::strokeBevelEdges (g, getLocalBounds().toFloat().reduced (0.5f), cx, cy, lightEdge, darkEdge);

    const bool hasTextColour = getLookAndFeel().isColourSpecified (QORLookAndFeel::parameterTextColourId);
    g.setColour (hasTextColour ? findColour (QORLookAndFeel::parameterTextColourId) : defaultText);
    g.setFont (QORFonts::arial (9.0f));
    g.drawText (element.strings[0], getLocalBounds(), juce::Justification::centred, true);
}
