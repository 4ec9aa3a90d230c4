/*
 * Shows one parameter's value as text in a small box on a module face, and steps the module's
 * display mode when clicked. The model is read only under the binding's lock: the constructor and
 * update() turn what they find into a stored text, and painting uses that text alone. A click
 * sends the next mode to the editor and changes nothing in the label itself. The new mode shows
 * once a later update() finds it in the model, so the label depends on being polled.
 */
#include "QORValueLabelComponent.h"

#include "QORValueFormatting.h"
#include "view/QORFonts.h"

namespace
{
/** Bold Arial, or its metric-compatible stand-in. */
juce::Font boldArial (float height) { return QORFonts::arial (height, juce::Font::bold); }
} // namespace

QORValueLabelComponent::QORValueLabelComponent (QOREditor* e, QORSlot* s, QORSection* sec, QORModule* m,
                                                const QORPanelElement& el)
    : element (el), editor (e), parameterNumbers (el, maxParameters), binding (e, s, sec, m)
{
    // An opaque component must cover its whole area; both branches of drawValue() fill it before
    // drawing anything else.
    setOpaque (true);

    {
        const QORModuleFaceBinding::ScopedModelLock sl (binding);

        if (auto* p = findParameter (0))
        {
            // A definition that claims more formats than a parameter holds uses the four it has.
            formatCount = juce::jlimit (1, 4, p->formatCount);
            formats = p->formats;
        }

        // The order matters from here: selectedFormatIndex() reads multiFormat, and buildText()
        // reads format.
        multiFormat = formatCount > 1;

        if (auto* module = binding.findModule())
            formatIndex = selectedFormatIndex (*module);

        format = formatAt (formatIndex);
        shownText = buildText();
    }

    setBounds (element.x, element.y, element.width, element.height);
}

QORValueLabelComponent::~QORValueLabelComponent() = default;

//==============================================================================
bool QORValueLabelComponent::isMorphArea() const noexcept
{
    return binding.location == QORSectionLocation::morph;
}

int QORValueLabelComponent::formatAt (int index) const noexcept
{
    // The index is held to 0..3, the four entries of formats; with no formats the raw number is
    // shown.
    return formatCount > 0 ? formats[(size_t) juce::jlimit (0, 3, index)] : (int) QORValueFormat::plainValue;
}

QORParameter* QORValueLabelComponent::findParameter (int position) const noexcept
{
    auto* module = binding.findModule();
    // The pointer leads into the model, so it is good only while the caller holds the model lock.
    return module != nullptr ? parameterNumbers.find (*module, position) : nullptr;
}

int QORValueLabelComponent::selectedFormatIndex (const QORModule& module) const noexcept
{
    if (! multiFormat || module.customValueCount < 1)
        return 0;

    // The custom value can come from a file or the instrument unchecked: one that
    // names no format of this parameter shows the first, the module's default mode.
    const int selected = module.customValues[0];
    // With two formats, 0 and 1 are taken as they are, while 2 or -1 gives 0.
    return juce::isPositiveAndBelow (selected, formatCount) ? selected : 0;
}

juce::String QORValueLabelComponent::buildText() const
{
    // Takes no lock itself: both callers already hold it.
    auto* module = binding.findModule();
    auto* p = module != nullptr ? parameterNumbers.find (*module, 0) : nullptr;

    if (p == nullptr)
        return {};

    if (format == QORValueFormat::morphValue)
    {
        // The last assignment that applies wins: a front-panel knob over a
        // controller over the keyboard.
        juce::String text (p->value);

        if (p->keyboardAssigned)
            text = p->keyboardKind == 1 ? "Vel." : "Note";

        if (p->ctrlAssigned)
            text = "ct " + juce::String (p->ctrlNumber);

        // The index counts from 0 and the text from 1: index 4 reads "kn 5".
        if (p->knobAssigned)
            text = "kn " + juce::String (p->knobIndex + 1);

        return text;
    }

    // The second parameter picks the scale in some formats: in levelValue a raw 127 reads "64.0"
    // when the linked value is 1 and "+64" when it is 0. Without one, 0 is passed.
    auto* linked = parameterNumbers.find (*module, 1);
    return formatParameterValue (format, p->value, linked != nullptr ? linked->value : 0);
}

//==============================================================================
bool QORValueLabelComponent::update()
{
    const QORModuleFaceBinding::ScopedModelLock sl (binding);

    // Found anew: the module may have been deleted, and another made where it stood.
    auto* module = binding.findModule();
    auto* p = module != nullptr ? parameterNumbers.find (*module, 0) : nullptr;

    // With the parameter gone, the last text stays on show.
    if (p == nullptr)
        return false;

    bool changed = false;

    // Sets the flag but never clears it, so every later field is still compared and stored after a
    // first change.
    const auto store = [&changed] (auto& shown, auto now)
    {
        if (shown != now)
        {
            shown = now;
            changed = true;
        }
    };

    store (shownValue, p->value);

    auto* linked = parameterNumbers.find (*module, 1);
    // A change here alone can alter the text while the label's own value stays the same.
    store (shownLinkedValue, linked != nullptr ? linked->value : 0);

    if (multiFormat)
    {
        const int selected = selectedFormatIndex (*module);

        if (selected != formatIndex)
        {
            formatIndex = selected;
            format = formatAt (selected);
            changed = true;
        }
    }

    // Only the morph read-out names assignments, so elsewhere they cause no repaint.
    if (isMorphArea())
    {
        store (shownKeyboardKind, p->keyboardKind);
        store (shownCtrlNumber, p->ctrlNumber);
        store (shownKnobIndex, p->knobIndex);
        store (shownKeyboardAssigned, p->keyboardAssigned);
        store (shownCtrlAssigned, p->ctrlAssigned);
        store (shownKnobAssigned, p->knobAssigned);
    }

    if (! changed)
        return false;

    shownText = buildText();
    repaint();
    // True means a shown field changed, not that the text did: with a knob assigned, a new value
    // still reads "kn 5".
    return true;
}

bool QORValueLabelComponent::stepDisplayMode()
{
    if (! multiFormat || editor == nullptr)
        return false;

    // Filled under the lock but declared outside its scope, so that the editor is called after the
    // lock is released.
    QORCustomValues record;
    int patchId = -1;

    {
        const QORModuleFaceBinding::ScopedModelLock sl (binding);

        auto* module = binding.isEditable() ? binding.findModule() : nullptr;

        // Without a custom value the module has no display mode to step.
        if (module == nullptr || module->customValueCount < 1)
            return false;

        // Stepped from the model's mode, not the one last shown, so that two clicks
        // between refreshes step twice.
        const int current = selectedFormatIndex (*module);
        // Wraps at the end: three formats step 0, 1, 2, 0.
        const int next = current + 1 < formatCount ? current + 1 : 0;

        record.location = binding.location;
        record.moduleIndex = binding.moduleIndex;
        record.count = juce::jmin (module->customValueCount, QORModuleDefinitionBase::maxCustomValues);
        // All the custom values are copied and only the first replaced, so the others go out as
        // the model holds them.
        record.values = module->customValues;
        record.values[0] = next;
        patchId = binding.getPatchId();
    }

    return editor->setCustomValues (binding.slotIndex, patchId, record);
}

//==============================================================================
void QORValueLabelComponent::paint (juce::Graphics& g)
{
    drawValue (g, shownText, getLocalBounds());
}

void QORValueLabelComponent::mouseDown (const juce::MouseEvent&)
{
    stepDisplayMode();
}

void QORValueLabelComponent::drawValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    if (isMorphArea())
    {
        g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
        g.fillRect (area);
        g.setColour (findColour (juce::ComboBox::outlineColourId));
        g.drawRect (area, 1);
    }
    else
    {
        // A sunk box: dark along the top and left, light along the bottom and right.
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        g.setColour (boxColour);
        g.fillRect (area);
        g.setColour (boxColour.darker().darker());
        g.drawVerticalLine (x, (float) y, (float) (y + h));
        g.drawHorizontalLine (y, (float) x, (float) (x + w));
        // Drawn after the dark lines, the light ones take the top right and bottom left corners.
        // The last column is x + w - 1: 29 for a box 30 wide at 0.
        g.setColour (boxColour.brighter().brighter());
        g.drawVerticalLine (x + w - 1, (float) y, (float) (y + h));
        g.drawHorizontalLine (y + h - 1, (float) x, (float) (x + w));
    }

    g.setColour (juce::Colours::white);
    g.setFont (boldArial (11.0f));
    // The last argument shortens a text too wide for the box with an ellipsis.
    g.drawText (text, area, juce::Justification::centred, true);
}
