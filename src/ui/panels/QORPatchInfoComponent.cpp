#include "QORPatchInfoComponent.h"

#include "view/QORConstantTables.h"
#include "view/QORNameLabel.h"
#include "view/QORRefusedEdit.h"

namespace
{
std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
{
    return std::make_unique<juce::Label> (name, text);
}

// One decimal in fixed notation, no percent sign: 12.34 shows 12.3.
juce::String loadText (double sum)
{
    return juce::String (sum, 1);
}

/** What a refresh shows of the patch, copied under the editor's lock. */
struct InfoValues
{
    juce::String name;
    int requestedVoices = 1, currentVoices = 1;
    double polyLoad = 0.0, totalLoad = 0.0;
    std::array<bool, QORCableColour::count> cableVisible {};
};

InfoValues readValues (QOREditor& editor, const QORPatch& patch)
{
    const juce::ScopedLock sl (editor.lock);
    InfoValues v;
    v.name = patch.name;
    v.requestedVoices = patch.requestedVoices;
    v.currentVoices = patch.currentVoices;
    v.polyLoad = sumOfResource (patch.polySection, 0);
    v.totalLoad = v.polyLoad + sumOfResource (patch.commonSection, 0);
    v.cableVisible = patch.cableVisible;
    return v;
}

void setTextIfDifferent (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}
} // namespace

//==============================================================================
QORPatchInfoComponent::QORPatchInfoComponent (QOREditor* editorToUse)
    : editor (editorToUse)
{
    if (editor != nullptr)
        nameShown = std::make_unique<WaitingNameShown> (*editor, nameWaiting);

    patchLabel = makeLabel ("Patch", "Patch:");
    nameLabel = std::make_unique<QORNameLabel> ("unknown", "unknown");
    nameLabel->setEditable (true, false, false);
    voicesLabel = makeLabel ("Voices", "Voices : R");
    voicesRequestLabel = makeLabel ("voicesRequest", "0");

    voicesSlider = std::make_unique<juce::Slider> ("horizontal");
    voicesSlider->setSliderStyle (juce::Slider::IncDecButtons);
    voicesSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    voicesSlider->setRange (1.0, 16.0, 1.0);

    voicesCurrentLabel = makeLabel ("voicesCurrent", "0");
    loadLabel = makeLabel ("Load", "Load: PVA");
    polyLoadLabel = makeLabel ("pva", "0.0%");
    sumLabel = makeLabel ("Sum", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x91")));
    totalLoadLabel = makeLabel ("pvasum", "0.0%");

    // Its column is 16 pixels wide: with the usual side borders the sign would
    // not fit and the label would draw an ellipsis instead.
    sumLabel->setBorderSize ({ 1, 1, 1, 1 });

    static const char* const colourNames[] = { "red", "blue", "yellow", "grey", "green", "violet", "white" };

    for (size_t i = 0; i < cableButtons.size(); ++i)
        cableButtons[i] = std::make_unique<QORColorButton> (colourNames[i], cableColours[i]);

    sButton = std::make_unique<juce::TextButton> ("s", "s");
    sButton->setButtonText ("s");

    nameLabel->addListener (this);
    voicesSlider->addListener (this);

    for (auto& b : cableButtons)
        b->addListener (this);

    sButton->addListener (this);

    for (juce::Component* c : { (juce::Component*) patchLabel.get(), (juce::Component*) nameLabel.get(),
                                (juce::Component*) voicesLabel.get(), (juce::Component*) voicesRequestLabel.get(),
                                (juce::Component*) voicesSlider.get(), (juce::Component*) voicesCurrentLabel.get() })
        addAndMakeVisible (c);

    for (auto& b : cableButtons)
        addAndMakeVisible (*b);

    for (juce::Component* c : { (juce::Component*) sButton.get(), (juce::Component*) loadLabel.get(),
                                (juce::Component*) polyLoadLabel.get(), (juce::Component*) sumLabel.get(),
                                (juce::Component*) totalLoadLabel.get() })
        addAndMakeVisible (c);

    setSize (780, 40);
    update();
}

QORPatchInfoComponent::~QORPatchInfoComponent()
{
    // A name typed or waiting is given now, or the musician hears why not;
    // what waits for its delay still goes to the slot it was made in.
    takeTypedName();

    if (nameWaiting.has_value())
        giveName (*nameWaiting, true);

    delayedSend.flush();
}

//==============================================================================
void QORPatchInfoComponent::update()
{
    // A box stands over the field the name is typed in (it came while the
    // window had no keyboard focus to lose): the name typed so far is given.
    if (nameLabel->isBeingEdited() && nameLabel->isCurrentlyBlockedByAnotherModalComponent())
        takeTypedName();

    if (nameWaiting.has_value() && ! editor->isSlotBeingRead (nameWaiting->slot))
        giveName (*nameWaiting, false);

    auto now = QORShownPatch::selectedIn (editor);

    if (now != shown)
    {
        delayedSend.flush();
        shown = now;
        pass.touch();
    }

    if (shown.patch == nullptr || ! pass.isDue (*editor))
        return;

    const auto v = readValues (*editor, *shown.patch);

    // A name being typed is the musician's until it is given or dropped, and
    // one waiting for the slot stays shown: a refresh would throw it away.
    const auto nameWaitsHere = nameWaiting.has_value() && nameWaiting->patch == shown.patch;

    if (! nameLabel->isBeingEdited())
        setTextIfDifferent (*nameLabel, nameWaitsHere ? nameWaiting->name : v.name);

    const auto sliderValue = (int) voicesSlider->getValue();

    if (sliderValue != v.requestedVoices || sliderValue != voicesRequestLabel->getText().getIntValue())
    {
        voicesRequestLabel->setText (juce::String (v.requestedVoices), juce::dontSendNotification);
        voicesSlider->setValue (v.requestedVoices, juce::dontSendNotification);
    }

    setTextIfDifferent (*voicesCurrentLabel, juce::String (v.currentVoices));
    setTextIfDifferent (*polyLoadLabel, loadText (v.polyLoad));
    setTextIfDifferent (*totalLoadLabel, loadText (v.totalLoad));

    for (size_t i = 0; i < cableButtons.size(); ++i)
        if (cableButtons[i]->getToggleState() != v.cableVisible[i])
            cableButtons[i]->setToggleState (v.cableVisible[i], juce::dontSendNotification);
}

//==============================================================================
void QORPatchInfoComponent::sliderValueChanged (juce::Slider* slider)
{
    pass.touch();

    if (slider != voicesSlider.get() || shown.patch == nullptr)
        return;

    const auto voices = (int) slider->getValue();
    int requested = 0;

    {
        const juce::ScopedLock sl (editor->lock);
        requested = shown.patch->requestedVoices;
    }

    if (voices == requested)
        return;

    if (! editor->setPatchSetting (shown.slot, shown.patch, QORPatchSetting::requestedVoices, voices, false))
        return;

    {
        const juce::ScopedLock sl (editor->lock);
        requested = shown.patch->requestedVoices;
    }

    voicesRequestLabel->setText (juce::String (requested), juce::dontSendNotification);
    delayedSend.restart (shown.slot, shown.patch);
}

void QORPatchInfoComponent::buttonClicked (juce::Button* button)
{
    pass.touch();

    if (shown.patch == nullptr)
        return;

    for (size_t i = 0; i < cableButtons.size(); ++i)
    {
        if (button != cableButtons[i].get())
            continue;

        if (editor->setPatchSetting (shown.slot, shown.patch, QORPatchSettings::cableVisible ((int) i),
                                     button->getToggleState() ? 1 : 0, false))
            delayedSend.restart (shown.slot, shown.patch);

        return;
    }
}

void QORPatchInfoComponent::editorShown (juce::Label* label, juce::TextEditor&)
{
    pass.touch();

    // The name is typed for the patch shown now, whatever is shown when it is given.
    if (label == nameLabel.get())
        renaming = shown;
}

void QORPatchInfoComponent::editorHidden (juce::Label*, juce::TextEditor&)
{
    // A name dropped unfinished leaves the label as it was before the typing,
    // which may no longer be the patch's.
    pass.touch();
}

void QORPatchInfoComponent::labelTextChanged (juce::Label* label)
{
    pass.touch();

    if (label != nameLabel.get())
        return;

    const auto target = renaming.patch != nullptr ? renaming : shown;
    renaming = {};

    if (target.patch == nullptr)
        return;

    const auto name = label->getText();

    // A patch has a name on the instrument, in its file and in the memory
    // list: an erased one gives the patch none, it keeps the one it had.
    if (name.trim().isEmpty())
    {
        juce::String kept;
        {
            const juce::ScopedLock sl (editor->lock);
            kept = target.patch->name;
        }

        const auto slotName = juce::String::charToString ((juce::juce_wchar) ('A' + target.slot));
        editor->reportProblem ("The patch in slot " + slotName + " keeps its name \"" + kept + "\": a patch cannot go without a name.");
        update();
        return;
    }

    giveName ({ target.slot, target.patch, name }, false);
}

void QORPatchInfoComponent::giveName (WaitingName typed, bool final)
{
    nameWaiting.reset();
    pass.touch();

    if (typed.patch == nullptr)
        return;

    // The slot's read (or the question of which patch it keeps) ends soon; the
    // name is the musician's work on the patch shown, and waits for it as
    // long as the slot holds that patch.
    const auto mayWait = [this, &typed, final]
    {
        return ! final && ! editor->isLinkDown() && editor->isSlotBeingRead (typed.slot)
               && editor->slotHolds (typed.slot, typed.patch.get());
    };

    if (mayWait())
    {
        nameWaiting = typed;
        juce::Logger::writeToLog ("Patch information: the name \"" + typed.name + "\" waits until slot "
                                  + juce::String::charToString ((juce::juce_wchar) ('A' + typed.slot)) + " has been read");
        return;
    }

    if (editor->setPatchName (typed.slot, typed.patch, typed.name))
        return;

    // The read began between the look and the edit.
    if (mayWait())
    {
        nameWaiting = typed;
        return;
    }

    QORRefusedEdit::tell (*editor, "The name \"" + typed.name + "\" was not given to the patch", typed.slot, typed.patch.get());

    // The label shows the name the patch has.
    if (! final)
        update();
}

bool QORPatchInfoComponent::takeTypedName()
{
    if (! nameLabel->isBeingEdited())
        return false;

    // As Return: a name changed reaches labelTextChanged, and through it the patch.
    nameLabel->hideEditor (false);
    return true;
}

std::optional<QORPatchInfoComponent::WaitingName> QORPatchInfoComponent::takeWaitingName()
{
    auto waiting = std::move (nameWaiting);
    nameWaiting.reset();
    return waiting;
}

void QORPatchInfoComponent::adoptWaitingName (std::optional<WaitingName> waiting)
{
    if (! waiting.has_value())
        return;

    // This panel's own would be older than the one handed over: both are given.
    if (nameWaiting.has_value())
        giveName (*nameWaiting, true);

    nameWaiting = std::move (waiting);
    pass.touch();
}

//==============================================================================
void QORPatchInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QORPatchInfoComponent::resized()
{
    auto area = getLocalBounds().reduced (4);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    const auto rowHeight = juce::jmin (area.getHeight(), 24);

    auto place = [&] (juce::Component* c, int atMost)
    {
        auto column = area.removeFromLeft (juce::jmax (0, juce::jmin (atMost, area.getWidth())));

        if (c != nullptr)
            c->setBounds (column.getX(), 4, column.getWidth(), rowHeight);

        return column;
    };

    place (patchLabel.get(), 50);
    place (nameLabel.get(), 120);
    place (nullptr, 8);
    place (voicesLabel.get(), 60);
    place (voicesRequestLabel.get(), 30);
    place (nullptr, 4);

    const auto sliderColumn = place (nullptr, 40);
    voicesSlider->setBounds (sliderColumn.getX() + 1, 5, juce::jmax (0, sliderColumn.getWidth() - 2),
                             juce::jmax (0, rowHeight - 2));

    place (nullptr, 4);
    place (voicesCurrentLabel.get(), 30);
    place (nullptr, 8);
    place (loadLabel.get(), 60);
    place (polyLoadLabel.get(), 45);
    place (sumLabel.get(), 16);
    place (totalLoadLabel.get(), 45);
    place (nullptr, 8);

    for (auto& b : cableButtons)
    {
        place (b.get(), 24);
        place (nullptr, 4);
    }

    place (sButton.get(), 24);
}
