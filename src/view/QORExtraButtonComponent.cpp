/*
 * Draws a small bevelled button and, on a mouse press, sets its group of parameters. perform works
 * in two phases: under the model lock it finds the module and its parameters by number and
 * computes the assignments, then with the lock released it hands them to the editor core one by
 * one. Only numbers and values pass from the first phase to the second, so no model pointer is
 * used after the lock is gone.
 */
#include "QORExtraButtonComponent.h"
#include "view/QORFonts.h"

#include "QORLookAndFeel.h"
#include "QORParameterDrawing.h"

// The constructor builds parameterNumbers with maxParameters as its limit, so the list must have
// room for that many.
static_assert (QORExtraButtonComponent::maxParameters <= QORElementParameterNumbers::capacity);

namespace
{
const juce::Colour buttonFace { 0xffbababa };
const juce::Colour lightEdge { 0xffdfdfdf };
const juce::Colour darkEdge { 0xff555555 };
const juce::Colour defaultText { 0xff333333 };
} // namespace

QORExtraButtonComponent::QORExtraButtonComponent (QOREditor* e, QORSlot* s, QORSection* sec, QORModule* m,
                                                  const QORPanelElement& el)
    : element (el), editor (e), action (el.subKind), parameterNumbers (el, maxParameters), binding (e, s, sec, m)
{
    setOpaque (true);
    setBounds (element.x, element.y, element.width, element.height);
}

QORExtraButtonComponent::~QORExtraButtonComponent() = default;

//==============================================================================
QORParameter* QORExtraButtonComponent::findParameter (int position) const noexcept
{
    auto* module = binding.findModule();
    return module != nullptr ? parameterNumbers.find (*module, position) : nullptr;
}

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
        // Held to the end of this block, so the module lookup, the parameter limits and the patch
        // number all come from the same state of the model.
        const QORModuleFaceBinding::ScopedModelLock sl (binding);

        auto* module = binding.isEditable() ? binding.findModule() : nullptr;

        if (module == nullptr)
            return 0;

        // Found by number in the module as it stands now; let go of with the lock.
        std::array<QORParameter*, maxParameters> parameters {};

        // An entry may stay null. computeValues skips it without closing the gap, which the
        // routing actions need because they work from the position.
        for (int i = 0; i < parameterNumbers.count; ++i)
            parameters[(size_t) i] = parameterNumbers.find (*module, i);

        values = QORExtraButtonActions::computeValues (action, parameters, parameterNumbers.count, random);
        // Read under the same lock as the values, so each store below names the patch they were
        // computed for.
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
    // The bevel is one pixel wide and thinner only in a component under 3 pixels: a width of 2
    // gives 0.5.
    const float cx = juce::jmin ((w - 1.0f) / 2.0f, 1.0f), cy = juce::jmin ((h - 1.0f) / 2.0f, 1.0f);

    g.fillAll (buttonFace);

    // Lit from the top left: the left and top edges light, the others dark.
    QORParameterDrawing::strokeBevelEdges (g, getLocalBounds().toFloat().reduced (0.5f), cx, cy, lightEdge, darkEdge);

    // A look and feel that does not define this colour leaves the label in defaultText.
    const bool hasTextColour = getLookAndFeel().isColourSpecified (QORLookAndFeel::parameterTextColourId);
    g.setColour (hasTextColour ? findColour (QORLookAndFeel::parameterTextColourId) : defaultText);
    g.setFont (QORFonts::arial (9.0f));
    g.drawText (element.strings[0], getLocalBounds(), juce::Justification::centred, true);
}
