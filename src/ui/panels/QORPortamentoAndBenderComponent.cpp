/*
 * Ties two stepping sliders and a mode button to the patch of the selected slot. update() notes
 * slot and patch in shown, copies the three settings under the editor's lock and writes them to
 * the controls silently; the slider and button callbacks then send each edit to that noted patch,
 * not to whatever is selected at the moment of the edit. While shown holds no patch, edits go
 * nowhere.
 */
#include "QORPortamentoAndBenderComponent.h"

namespace
{
// The range starts at 0 in steps of 1, so values are whole numbers and the later cast to int loses
// nothing. The maximum itself can be reached.
std::unique_ptr<juce::Slider> makeSlider (double maximum)
{
    auto s = std::make_unique<juce::Slider> ("vertical");
    s->setSliderStyle (juce::Slider::IncDecButtons);
    s->setRange (0.0, maximum, 1.0);
    return s;
}
} // namespace

QORPortamentoAndBenderComponent::QORPortamentoAndBenderComponent (QOREditor* editorToUse)
    : editor (editorToUse)
{
    portamentoLabel = std::make_unique<juce::Label> ("porta", "Porta.");
    bendLabel = std::make_unique<juce::Label> ("bend", "Bend r.");
    portamentoSlider = makeSlider (127.0);
    bendSlider = makeSlider (24.0);
    modeButton = std::make_unique<juce::TextButton> ("Auto");
    modeButton->setButtonText ("Auto");
    // Without this a click would leave the toggle state alone and buttonClicked() would read the
    // old mode.
    modeButton->setClickingTogglesState (true);

    // The casts give the braced list one element type; the mixed pointer types would not compile
    // in this loop.
    for (juce::Component* c : { (juce::Component*) portamentoSlider.get(), (juce::Component*) modeButton.get(),
                                (juce::Component*) bendSlider.get(), (juce::Component*) portamentoLabel.get(),
                                (juce::Component*) bendLabel.get() })
        addAndMakeVisible (c);

    portamentoSlider->addListener (this);
    modeButton->addListener (this);
    bendSlider->addListener (this);

    setSize (200, 80);
    // Comes after the controls are made, since update() writes to them. Listeners are already
    // attached, but its writes are silent.
    update();
}

QORPortamentoAndBenderComponent::~QORPortamentoAndBenderComponent() = default;

void QORPortamentoAndBenderComponent::update()
{
    // Replaced even when no patch is found, so that edits stop reaching the former one; the
    // controls then keep their last values.
    shown = QORShownPatch::selectedIn (editor);

    if (shown.patch == nullptr)
        return;

    int time = 0, bend = 0;
    bool isAuto = false;

    {
        // Held for the three reads only; the controls are set from the copies once it is released.
        const juce::ScopedLock sl (editor->lock);
        time = shown.patch->portamentoTime;
        bend = shown.patch->bendRange;
        isAuto = shown.patch->portamentoAuto;
    }

    portamentoSlider->setValue (time, juce::dontSendNotification);
    modeButton->setToggleState (isAuto, juce::dontSendNotification);
    showMode (isAuto);
    bendSlider->setValue (bend, juce::dontSendNotification);
}

// Changes the caption alone: the toggle state is set by update() or by the click itself.
void QORPortamentoAndBenderComponent::showMode (bool isAuto)
{
    // Made once: this runs on every refresh pass.
    static const juce::String autoText ("Auto"), normText ("Norm");
    const auto& text = isAuto ? autoText : normText;

    if (modeButton->getButtonText() != text)
        modeButton->setButtonText (text);
}

void QORPortamentoAndBenderComponent::sliderValueChanged (juce::Slider* slider)
{
    if (shown.patch == nullptr)
        return;

    // Only two sliders have this listener, so one that is not the portamento slider is the bend
    // slider.
    const auto setting = slider == portamentoSlider.get() ? QORPatchSetting::portamentoTime
                                                          : QORPatchSetting::bendRange;
    editor->setPatchSetting (shown.slot, shown.patch, setting, (int) slider->getValue(), true);
}

void QORPortamentoAndBenderComponent::buttonClicked (juce::Button* button)
{
    if (button != modeButton.get() || shown.patch == nullptr)
        return;

    // The button has already flipped when this runs, so this is the mode being asked for.
    const auto isAuto = modeButton->getToggleState();
    showMode (isAuto);

    // The mode is sent on every click, as the instrument may hold another one.
    int before = 0;

    {
        const juce::ScopedLock sl (editor->lock);
        before = shown.patch->portamentoAuto ? 1 : 0;
    }

    // If the patch became Auto elsewhere while the button still showed Norm, a click asks for 1
    // and finds 1: the settings go out as they are. From Auto to Norm it finds 1 against 0 and
    // stores the change.
    if (before == (isAuto ? 1 : 0))
        editor->sendPatchSettings (shown.slot, shown.patch);
    else
        editor->setPatchSetting (shown.slot, shown.patch, QORPatchSetting::portamentoAuto, isAuto ? 1 : 0, true);
}

void QORPortamentoAndBenderComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QORPortamentoAndBenderComponent::resized()
{
    auto area = getLocalBounds().reduced (4);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    // Two columns of 60 with 20 between: in a panel 200 wide they start at x 4 and x 84. Each
    // removal takes at most what is left, so a narrow panel shrinks them.
    auto columns = area;
    const auto left = columns.removeFromLeft (60);
    columns.removeFromLeft (20);
    const auto right = columns.removeFromLeft (60);

    auto rows = area;
    const auto labelRow = rows.removeFromTop (24);
    rows.removeFromTop (10);
    const auto sliderRow = rows.removeFromTop (28);
    rows.removeFromTop (14);
    const auto buttonRow = rows.removeFromTop (28);

    // Crosses a column with a row: x and width from the first, y and height from the second.
    auto cell = [] (juce::Rectangle<int> column, juce::Rectangle<int> row)
    {
        return juce::Rectangle<int> (column.getX(), row.getY(), column.getWidth(), row.getHeight());
    };

    portamentoLabel->setBounds (cell (left, labelRow));
    bendLabel->setBounds (cell (right, labelRow));
    portamentoSlider->setBounds (cell (left, sliderRow));
    bendSlider->setBounds (cell (right, sliderRow));
    modeButton->setBounds (cell (left, buttonRow));
}
