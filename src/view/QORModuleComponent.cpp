#include "QORModuleComponent.h"
#include "QORBubblePlacement.h"
#include "view/QORFonts.h"

#include "view/QORLookAndFeel.h"
#include "view/resources/QOREmbeddedResources.h"

#include <map>

#include "view/QORParameterGesture.h"
#include "view/QORRefusedEdit.h"
#include "view/QORSectionComponent.h"

namespace
{
const juce::Colour labelTextColour (0xff222222);
const juce::Colour nameTextColour (0xff000000);
const juce::Colour nameEditingColour (0xff555555);

/** The area a panel drawing takes: a composite's content area when it has one, else its bounds. */
juce::Rectangle<float> getOwnArea (const juce::Drawable& drawable)
{
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
    {
        const auto content = composite->getContentArea();

        if (content.getWidth() > 0.0f && content.getHeight() > 0.0f)
            return content;
    }

    return drawable.getDrawableBounds();
}

std::unique_ptr<juce::Drawable> loadEmbeddedDrawable (const juce::String& name)
{
    int size = 0;
    const auto* data = getEmbeddedResource (name.toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::Drawable::createFromImageData (data, (size_t) size);
}

/*  The panel drawings, read from their SVG text once per type: reading the text
    is most of the cost of building a face, and a large patch builds the same
    type's face many times. Each face gets a copy of its own. Emptied when the
    framework shuts down, before the drawables' framework goes.
*/
class PanelDrawings final : private juce::DeletedAtShutdown
{
public:
    ~PanelDrawings() override { clearSingletonInstance(); }

    std::unique_ptr<juce::Drawable> copyFor (int type)
    {
        const juce::ScopedLock sl (lock);
        auto found = drawings.find (type);

        if (found == drawings.end())
            found = drawings.emplace (type, loadEmbeddedDrawable ("module" + juce::String (type) + "_svg")).first;

        return found->second != nullptr ? found->second->createCopy() : nullptr;
    }

    JUCE_DECLARE_SINGLETON (PanelDrawings, false)

private:
    juce::CriticalSection lock;
    std::map<int, std::unique_ptr<juce::Drawable>> drawings;
};

JUCE_IMPLEMENT_SINGLETON (PanelDrawings)
} // namespace

//==============================================================================
QORModuleComponent::QORModuleComponent (QOREditor* editorToUse, QORSlot* slot, QORSection* section,
                                        QORModule* module, QORSectionComponent* sectionComponentToUse)
    : editor (editorToUse),
      sectionComponent (sectionComponentToUse),
      binding (editorToUse, slot, section, module)
{
    jassert (module != nullptr && section != nullptr);

    setOpaque (true);

    // The bubble lives on the canvas, so that it may stand outside the module.
    valueBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    valueBubble->setAllowedPlacement (juce::BubbleComponent::below);
    if (sectionComponent != nullptr)
        sectionComponent->addChildComponent (*valueBubble);

    const auto& definition = module->definition;
    const auto elementCount = juce::jlimit (0, QORModuleDefinition::maxElements, definition.elementCount);

    for (int i = 0; i < elementCount; ++i)
        addElement (slot, section, *module, definition.elements[(size_t) i]);

    // Jacks lie above every element: the inputs by index, then the outputs.
    for (int i = 0; i < module->numInputs; ++i)
        if (auto* c = module->findConnector (QORConnectorDirection::input, i))
            addConnectorComponent (c);

    for (int i = 0; i < module->numOutputs; ++i)
        if (auto* c = module->findConnector (QORConnectorDirection::output, i))
            addConnectorComponent (c);

    nameLabel = std::make_unique<NameLabel>();
    nameLabel->setBounds (0, 0, 80, 15);
    addAndMakeVisible (*nameLabel);
    nameLabel->setColour (juce::Label::textColourId, nameTextColour);
    nameLabel->setColour (juce::Label::backgroundWhenEditingColourId, nameEditingColour);
    nameLabel->setText (module->name, juce::dontSendNotification);
    nameLabel->setEditable (true, false, false);
    nameLabel->addListener (this);

    setBounds (getModuleBounds (*module));

    background = PanelDrawings::getInstance()->copyFor (module->type);
}

QORModuleComponent::~QORModuleComponent()
{
    dropNameBeingTyped();

    if (auto* parent = valueBubble->getParentComponent())
        parent->removeChildComponent (valueBubble.get());

    setLookAndFeel (nullptr);

    // In reverse order of the fields, each list from its last entry to its
    // first, and all before the model they show may be let go.
    images.clear();
    placeholderButtons.clear();
    meters.clear();
    leds.clear();
    extraButtons.clear();
    valueLabels.clear();
    panelLabels.clear();
    parameterComponents.clear();
    background.reset();
    nameLabel.reset();
    customView.reset();
    valueBubble.reset();
    connectorComponents.clear();
}

juce::Rectangle<int> QORModuleComponent::getModuleBounds (const QORModule& m) noexcept
{
    return { m.column * columnWidth, m.row * rowHeight, columnWidth, m.height * rowHeight };
}

//==============================================================================
void QORModuleComponent::placeChild (juce::Component& child, const QORPanelElement& element)
{
    child.setBounds (element.x, element.y, element.width, element.height);
    addAndMakeVisible (child);
}

void QORModuleComponent::addElement (QORSlot* slot, QORSection* section, QORModule& module, const QORPanelElement& element)
{
    auto* bound = QORModuleFaceBinding::findParameter (module, element.parameter);

    switch (element.kind)
    {
        case QORPanelElementKind::knob:
        case QORPanelElementKind::toggle:
        case QORPanelElementKind::selector:
        case QORPanelElementKind::stepper:
        case QORPanelElementKind::verticalSlider:
        case QORPanelElementKind::defaultMarker:
        {
            if (bound != nullptr)
            {
                auto* control = parameterComponents.add (
                    new QORParameterComponent (editor, slot, section, &module, bound, element));
                control->addListener (this);
                placeChild (*control, element);
            }
            else
            {
                // A control whose parameter the module does not have: shown, inert.
                auto* button = placeholderButtons.add (new juce::TextButton (element.strings[0]));
                button->setButtonText (element.strings[0]);
                placeChild (*button, element);
            }

            break;
        }

        case QORPanelElementKind::extraButton:
        {
            auto* button = extraButtons.add (new QORExtraButtonComponent (editor, slot, section, &module, element));
            placeChild (*button, element);
            break;
        }

        case QORPanelElementKind::led:
        {
            auto* led = leds.add (new QORLedComponent());
            led->setSize (7, 7);
            placeChild (*led, element);
            break;
        }

        case QORPanelElementKind::meter:
        {
            auto* meter = meters.add (new QORMeterComponent (element.meterKind));
            placeChild (*meter, element);
            break;
        }

        case QORPanelElementKind::label:
            panelLabels.add (new PanelLabel { element.strings[0], element.x, element.y, element.width, element.height });
            break;

        case QORPanelElementKind::valueDisplay:
        {
            auto* label = valueLabels.add (new QORValueLabelComponent (editor, slot, section, &module, element));
            placeChild (*label, element);
            break;
        }

        case QORPanelElementKind::customView:
        {
            // A module shows one graph: a later one takes the place of an earlier.
            if (customView != nullptr)
                removeChildComponent (customView.get());

            customView = std::make_unique<QORCustomView> (editor, slot, section, &module, element);
            placeChild (*customView, element);
            break;
        }

        case QORPanelElementKind::image:
        {
            // No type has one; an image names an embedded picture by its first string.
            if (auto drawable = loadEmbeddedDrawable (element.strings[0]))
            {
                placeChild (*drawable, element);
                images.add (drawable.release());
            }

            break;
        }

        default:
            break;
    }
}

void QORModuleComponent::addConnectorComponent (const QORConnector* connector)
{
    if (connector == nullptr)
        return;

    auto* jack = connectorComponents.add (new QORInOutComponent (connector));
    jack->setSize (13, 13);
    // The canvas handles presses on jacks (cables start there).
    jack->setInterceptsMouseClicks (false, false);
    jack->setBounds (connector->x, connector->y, connector->width, connector->height);
    addAndMakeVisible (jack);
}

QORInOutComponent* QORModuleComponent::findJack (int direction, int connectorIndex) const noexcept
{
    for (auto* jack : connectorComponents)
        if (jack->direction == direction && jack->connectorIndex == connectorIndex)
            return jack;

    return nullptr;
}

//==============================================================================
void QORModuleComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (findColour (QORLookAndFeel::moduleBackgroundColourId));

    if (background != nullptr)
    {
        // At its own size, never scaled, centred on the face.
        const auto own = getOwnArea (*background);
        const auto offset = getLocalBounds().toFloat().getCentre() - own.getCentre();
        background->draw (g, 1.0f, juce::AffineTransform::translation (offset.x, offset.y));
    }

    g.setColour (labelTextColour);
    g.setFont (QORFonts::arial (9.0f));

    for (auto* label : panelLabels)
        g.drawMultiLineText (label->text, label->x, label->y + 7, label->width + 4, juce::Justification::left, 1.0f);

    // A raised frame two pixels wide.
    struct Line
    {
        juce::uint32 colour;
        bool vertical;
        int at, from, to;
    };

    const Line lines[] = {
        { 0xffffffff, true, 0, 0, h },
        { 0xffffffff, false, 0, 0, w },
        { 0xff000000, true, w - 1, 0, h },
        { 0xff000000, false, h - 1, 0, w },
        { 0xffd3d3d3, true, 1, 1, h - 1 },
        { 0xffd3d3d3, false, 1, 1, w - 1 },
        { 0xff808080, true, w - 2, 1, h - 1 },
        { 0xff808080, false, h - 2, 1, w - 1 },
    };

    for (auto& line : lines)
    {
        if (line.to - line.from <= 0)
            continue;

        g.setColour (juce::Colour (line.colour));

        if (line.vertical)
            g.drawVerticalLine (line.at, (float) line.from, (float) line.to);
        else
            g.drawHorizontalLine (line.at, (float) line.from, (float) line.to);
    }
}

//==============================================================================
void QORModuleComponent::labelTextChanged (juce::Label* label)
{
    if (label == nameLabel.get())
        renameModule (label->getText());
}

bool QORModuleComponent::renameModule (const juce::String& typed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::String name;
    bool passedOn = false;

    {
        const juce::ScopedLock sl (editor != nullptr ? editor->lock : nameLock);

        // A module deleted since the last refresh has left its section, and its memory.
        auto* module = binding.findModule();

        if (module == nullptr)
            return false;

        if (typed.isEmpty() || typed == module->name)
        {
            nameLabel->setText (module->name, juce::dontSendNotification);
            return false;
        }

        // Kept as typed: the label shows it on, and the model keeps it whole.
        name = typed;

        if (editor == nullptr || binding.slotIndex < 0)
            return false;

        // A face outlives its patch until the next refresh; by then the slot may
        // hold a new patch, whose module of the same index is another module.
        passedOn = binding.isEditable()
                   && editor->renameModule (binding.slotIndex, binding.getPatchId(), binding.location, binding.moduleIndex, name);

        // Refused: no refresh would put the name back, as the model did not move.
        if (! passedOn)
            nameLabel->setText (module->name, juce::dontSendNotification);
    }

    if (! passedOn)
        tellNameRefused (name);
    else
        tellNameHeldOtherwise (name);

    return passedOn;
}

void QORModuleComponent::tellNameRefused (const juce::String& name)
{
    QORRefusedEdit::tell (*editor, "The name \"" + name + "\" was not given to the module", binding.slotIndex, binding.getShownPatch());
}

void QORModuleComponent::dropNameBeingTyped()
{
    if (nameLabel == nullptr || ! nameLabel->isBeingEdited())
        return;

    auto* field = nameLabel->getCurrentTextEditor();
    const auto typed = field != nullptr ? field->getText() : juce::String();

    // The face goes with its patch (a slot read again, a module deleted): the
    // name typed goes with it, and says so. The label's focus is given up
    // before it goes, as the framework would hand it on to the slot window's
    // first button, and the Return that ends the typing would press that.
    nameLabel->removeListener (this);
    juce::Component::unfocusAllComponents();

    if (editor != nullptr && binding.slotIndex >= 0 && typed.isNotEmpty() && typed != nameLabel->getText())
        tellNameRefused (typed);
}

//==============================================================================
void QORModuleComponent::update()
{
    // Found anew at each refresh, as every part of the face finds it.
    auto* m = binding.findModule();

    if (m == nullptr)
        return;

    if (customView != nullptr)
        customView->update();

    for (auto* control : parameterComponents)
        control->followValueOf (*m);

    for (auto* label : valueLabels)
        label->update();

    if (m->hasLeds && ! leds.isEmpty() && leds[0]->value != m->ledValue)
    {
        leds[0]->value = m->ledValue;
        leds[0]->repaint();
    }

    if (m->hasMeters && ! meters.isEmpty() && (meters[0]->value1 != m->meterValue1 || meters[0]->value2 != m->meterValue2))
    {
        meters[0]->value1 = m->meterValue1;
        meters[0]->value2 = m->meterValue2;
        meters[0]->repaint();
    }

    if (nameLabel->getText() != m->name && ! nameLabel->isBeingEdited())
    {
        // What was told of the name shown before is no longer true of it.
        nameLabel->setText (m->name, juce::dontSendNotification);
        nameLabel->setTooltip ({});
    }
}

//==============================================================================
void QORModuleComponent::parameterValueChanged (QORParameterComponent* source, const juce::String& valueText)
{
    if (source != nullptr)
        showValueBubble (*source, valueText);
}

void QORModuleComponent::showValueBubble (juce::Component& target, const juce::String& valueText)
{
    if (auto* parent = placeBubble())
    {
        showBubble (parent->getLocalArea (&target, target.getLocalBounds()), valueText, bubbleMilliseconds);
        bubbleTellsName = false;
    }
}

juce::Component* QORModuleComponent::placeBubble()
{
    // Without a canvas the bubble stands on whatever holds the module.
    if (valueBubble->getParentComponent() == nullptr)
        if (auto* parent = getParentComponent())
            parent->addChildComponent (*valueBubble);

    return valueBubble->getParentComponent();
}

void QORModuleComponent::showBubble (juce::Rectangle<int> target, const juce::String& message, int milliseconds)
{
    juce::AttributedString text;
    text.append (message, juce::Font (12.0f), juce::Colours::black);
    text.setJustification (juce::Justification::centred);

    valueBubble->setAlwaysOnTop (true);
    valueBubble->showAt (target, text, milliseconds, true, false);
    QORBubblePlacement::pointAt (*valueBubble, target, 4, 4);
}
