/*
 * Builds a panel that edits the settings of one patch, fixed at construction, and shows the
 * resources its modules use. Two tables tie sliders and toggles to settings, and both directions
 * go through them or through matching special cases: update() copies the patch into the controls
 * without notifying, while the listener callbacks hand a change to the editor and, if it is taken,
 * restart the delayed send. The destructor flushes that send. Model data is read under the
 * editor's lock, and the controls are set after it is released.
 */
#include "QORPatchSettingsComponent.h"

#include "QORPanelModel.h"

#include <cmath>

namespace
{
// The bounds are relative to the parent. The parent only displays the group; the returned pointer
// owns it, so the caller has to keep it.
std::unique_ptr<juce::GroupComponent> makeGroup (juce::Component& parent, const juce::String& text, int x, int y, int w, int h)
{
    auto g = std::make_unique<juce::GroupComponent> (text, text);
    g->setBounds (x, y, w, h);
    parent.addAndMakeVisible (*g);
    return g;
}

// Keeps the concrete type of the child, so the result can go straight into a typed member.
// Ownership passes through and back to the caller; the parent merely shows the child.
template <typename Child>
std::unique_ptr<Child> place (std::unique_ptr<Child> child, juce::Component& parent, int x, int y, int w, int h)
{
    child->setBounds (x, y, w, h);
    parent.addAndMakeVisible (*child);
    return child;
}

std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const juce::String& name, const juce::String& text,
                                        int x, int y, int w, int h)
{
    return place (std::make_unique<juce::Label> (name, text), parent, x, y, w, h);
}

// The limits are inclusive and the step is 1, so the slider holds whole numbers only.
std::unique_ptr<juce::Slider> makeSlider (juce::Component& parent, const juce::String& name, int minimum, int maximum,
                                          int x, int y, int w, int h)
{
    auto s = std::make_unique<juce::Slider> (name);
    s->setSliderStyle (juce::Slider::IncDecButtons);
    s->setRange (minimum, maximum, 1.0);
    return place (std::move (s), parent, x, y, w, h);
}

// Toggles with the same non-zero radioGroup under one parent exclude each other; 0 leaves the
// toggle independent, as for Poly and Common.
std::unique_ptr<juce::ToggleButton> makeToggle (juce::Component& parent, const juce::String& text, int radioGroup,
                                                int x, int y, int w, int h)
{
    auto t = std::make_unique<juce::ToggleButton> (text);
    t->setName (text);

    if (radioGroup != 0)
        t->setRadioGroupId (radioGroup);

    return place (std::move (t), parent, x, y, w, h);
}

// Rounded to the nearest integer, halves to even.
int roundEven (double v)
{
    // With the default rounding mode 12.5 gives 12 and 13.5 gives 14, where std::round would give
    // 13 and 14.
    return (int) std::nearbyint (v);
}
} // namespace

//==============================================================================
QORPatchSettingsComponent::QORPatchSettingsComponent (QOREditor* editorToUse, QORSlot* slot, QORPatch* patchToEdit)
    : editor (editorToUse), slotIndex (slot != nullptr ? slot->index : -1), patch (patchToEdit)
{
    // A null slot leaves slotIndex at -1. Positions inside a group count from that group's corner,
    // not from the panel's.
    auto& self = *this;

    voicesGroup = makeGroup (self, "Voices", 20, 8, 200, 100);
    {
        // With a group of 200 by 100, inner is 184. The button below is then 176 wide and 22 high,
        // as the 100 - 70 - 8 left under it is less than 30.
        const auto inner = voicesGroup->getWidth() - 16;
        requestedLabel = makeLabel (*voicesGroup, "Requested", "Requested", 8, 16, 100, 30);
        voicesSlider = makeSlider (*voicesGroup, {}, 1, 32, 8 + 100 + 30, 16, 50, 30);
        currentLabel = makeLabel (*voicesGroup, "Current 0", "Current 0", 8, 46, inner, 24);
        getCurrentNotesButton = place (std::make_unique<juce::TextButton> ("GetCurrentNotes"), *voicesGroup, 12, 70,
                                       inner - 8, juce::jmin (30, voicesGroup->getHeight() - 70 - 8));
        getCurrentNotesButton->setButtonText ("GetCurrentNotes");
    }

    velocityGroup = makeGroup (self, "Velocity range", 220, 8, 200, 100);
    velocityMinLabel = makeLabel (*velocityGroup, "Min", "Min", 8, 26, 70, 24);
    velocityMinSlider = makeSlider (*velocityGroup, {}, 0, 127, 80, 26, 80, 30);
    velocityMaxLabel = makeLabel (*velocityGroup, "Max", "Max", 8, 60, 70, 24);
    velocityMaxSlider = makeSlider (*velocityGroup, {}, 0, 127, 80, 60, 80, 30);

    keyboardGroup = makeGroup (self, "Keyboard range", 420, 8, 200, 100);
    keyboardMinLabel = makeLabel (*keyboardGroup, "Min", "Min", 8, 26, 70, 24);
    keyboardMinSlider = makeSlider (*keyboardGroup, {}, 0, 127, 80, 26, 80, 30);
    keyboardMaxLabel = makeLabel (*keyboardGroup, "Max", "Max", 8, 60, 70, 24);
    keyboardMaxSlider = makeSlider (*keyboardGroup, {}, 0, 127, 80, 60, 80, 30);

    pedalGroup = makeGroup (self, "Pedal Mode", 20, 108, 200, 100);
    sustainButton = makeToggle (*pedalGroup, "Sustain", 1973, 8, 26, 80, 24);
    onOffButton = makeToggle (*pedalGroup, "OnOff", 1973, 8, 50, 80, 24);

    bendGroup = makeGroup (self, "Bend range", 220, 108, 150, 100);
    semitonesLabel = makeLabel (*bendGroup, "Semitones", "Semitones", 18, 60, 80, 24);
    bendSlider = makeSlider (*bendGroup, {}, 0, 24, 18, 26, 80, 30);

    portamentoGroup = makeGroup (self, "Portamento", 370, 108, 250, 100);
    normalButton = makeToggle (*portamentoGroup, "Normal", 1974, 8, 26, 80, 24);
    autoButton = makeToggle (*portamentoGroup, "Auto", 1974, 8, 50, 80, 24);
    portamentoTimeSlider = makeSlider (*portamentoGroup, "Time", 0, 127, 100, 26, 80, 30);

    octaveGroup = makeGroup (self, "Octave shift", 20, 208, 300, 100);
    {
        static const char* const names[] = { "-2", "-1", "0", "+1", "+2" };

        // The index k is also the value stored for the octave shift, so the order of the names
        // matters. The toggles start at 18, 68, 118, 168 and 218, and the last ends at 268 inside
        // the 300 wide group.
        for (size_t k = 0; k < octaveButtons.size(); ++k)
            octaveButtons[k] = makeToggle (*octaveGroup, names[k], 1975, 18 + 50 * (int) k, 26, 50, 30);
    }

    retriggerGroup = makeGroup (self, "Voice Retrig", 320, 208, 300, 100);
    polyButton = makeToggle (*retriggerGroup, "Poly", 0, 18, 26, 125, 24);
    commonButton = makeToggle (*retriggerGroup, "Common", 0, 143, 26, 125, 24);

    resourcesGroup = makeGroup (self, "Resources used (PVA / CVA in %)", 20, 308, 600, 100);
    {
        // A width of 600 would allow (600 - 16) / 3 = 194, so the limit of 180 applies and the
        // columns start at 8, 188 and 368.
        const auto column = juce::jmin (180, (resourcesGroup->getWidth() - 16) / 3);
        cyclesLabel = makeLabel (*resourcesGroup, "cycles", "Cycles 0/0", 8, 16, column, 24);
        xmemLabel = makeLabel (*resourcesGroup, "xmem", "X mem 0/0", 8 + column, 16, column, 24);
        zeropageLabel = makeLabel (*resourcesGroup, "zeropage", "zeroPage 0/0", 8 + 2 * column, 16, column, 24);
        progmemLabel = makeLabel (*resourcesGroup, "progmem", "Progmem 0/0", 8, 40, column, 24);
        ymemLabel = makeLabel (*resourcesGroup, "ymem", "Y mem 0/0", 8 + column, 40, column, 24);
        dynmemLabel = makeLabel (*resourcesGroup, "dynmem", "Dynmem 0/0", 8 + 2 * column, 40, column, 24);
    }

    // Filled only now because the tables hold plain pointers to controls that must exist already.
    // A slider added to the panel needs an entry here to be refreshed, listened to and sent.
    sliderSettings = { { voicesSlider.get(), QORPatchSetting::requestedVoices },
                       { velocityMaxSlider.get(), QORPatchSetting::velocityRangeMax },
                       { velocityMinSlider.get(), QORPatchSetting::velocityRangeMin },
                       { keyboardMaxSlider.get(), QORPatchSetting::keyboardRangeMax },
                       { keyboardMinSlider.get(), QORPatchSetting::keyboardRangeMin },
                       { bendSlider.get(), QORPatchSetting::bendRange },
                       { portamentoTimeSlider.get(), QORPatchSetting::portamentoTime } };

    // Each radio pair is represented by the toggle that means 1: Sustain for the pedal mode, Auto
    // for portamento. OnOff and Normal have no entry, since they stand for 0. The octave toggles
    // are handled apart, as their setting has more than two values.
    toggleSettings = { { sustainButton.get(), QORPatchSetting::pedalMode },
                       { autoButton.get(), QORPatchSetting::portamentoAuto },
                       { polyButton.get(), QORPatchSetting::voiceRetriggerPoly },
                       { commonButton.get(), QORPatchSetting::voiceRetriggerCommon } };

    setSize (640, 420);
    // The first fill comes before any listener is added, so setting up the controls cannot be
    // taken for the musician's edits.
    update();

    getCurrentNotesButton->addListener (this);

    for (auto& [slider, setting] : sliderSettings)
        slider->addListener (this);

    for (juce::Button* b : { sustainButton.get(), onOffButton.get(), normalButton.get(), autoButton.get(),
                             polyButton.get(), commonButton.get() })
        b->addListener (this);

    for (auto& b : octaveButtons)
        b->addListener (this);
}

QORPatchSettingsComponent::~QORPatchSettingsComponent()
{
    // What waits for its delay still goes to the slot and patch it was made for.
    delayedSend.flush();
}

// The order is that of the layout, row by row, not that of the resource figures.
std::array<juce::Label*, 6> QORPatchSettingsComponent::getResourceLabels() noexcept
{
    return { cyclesLabel.get(), xmemLabel.get(), zeropageLabel.get(), progmemLabel.get(), ymemLabel.get(), dynmemLabel.get() };
}

//==============================================================================
void QORPatchSettingsComponent::update()
{
    if (editor == nullptr || patch == nullptr)
        return;

    // All settings are copied in one go under the lock, so the controls show one consistent state
    // and the lock is not held while they are changed. The cast relies on the settings being
    // numbered from 0 to count - 1.
    std::array<int, QORPatchSettings::count> values {};
    int currentVoices = 0;

    {
        const juce::ScopedLock sl (editor->lock);

        for (int i = 0; i < QORPatchSettings::count; ++i)
            values[(size_t) i] = QORPatchSettings::get (*patch, (QORPatchSetting) i);

        currentVoices = patch->currentVoices;
    }

    auto valueOf = [&values] (QORPatchSetting s)
    { return values[(size_t) s]; };

    // The text is built again only when the number changed, as update() may run often with nothing
    // new.
    if (currentVoices != shownCurrentVoices)
    {
        shownCurrentVoices = currentVoices;
        currentLabel->setText ("Current Notes : " + juce::String (currentVoices), juce::dontSendNotification);
    }

    // Without dontSendNotification a refresh would come back through sliderValueChanged as an
    // edit. This is also what puts a slider back when the editor refused its value.
    for (auto& [slider, setting] : sliderSettings)
        if ((int) slider->getValue() != valueOf (setting))
            slider->setValue (valueOf (setting), juce::dontSendNotification);

    // With both toggles off and a setting of 0, Sustain already matches but OnOff does not, so the
    // second half of the test turns OnOff on.
    const auto pedal = valueOf (QORPatchSetting::pedalMode) != 0;

    // Both toggles of a pair are compared: the panel is built with both off,
    // and a patch whose setting is off must still show its "off" choice.
    if (sustainButton->getToggleState() != pedal || onOffButton->getToggleState() == pedal)
    {
        sustainButton->setToggleState (pedal, juce::dontSendNotification);
        onOffButton->setToggleState (! pedal, juce::dontSendNotification);
    }

    const auto isAuto = valueOf (QORPatchSetting::portamentoAuto) != 0;

    if (autoButton->getToggleState() != isAuto || normalButton->getToggleState() == isAuto)
    {
        normalButton->setToggleState (! isAuto, juce::dontSendNotification);
        autoButton->setToggleState (isAuto, juce::dontSendNotification);
    }

    // An octave shift the panel has no toggle for (from a file or the
    // instrument) shows none turned on.
    const auto octave = valueOf (QORPatchSetting::octaveShift);

    // The setting is an index, not the signed shift: 0 is "-2", 2 is "0" and 4 is "+2". A value of
    // 7 equals no k, so every toggle goes off.
    for (int k = 0; k < (int) octaveButtons.size(); ++k)
        if (octaveButtons[(size_t) k]->getToggleState() != (k == octave))
            octaveButtons[(size_t) k]->setToggleState (k == octave, juce::dontSendNotification);

    for (auto* b : { polyButton.get(), commonButton.get() })
    {
        const auto setting = b == polyButton.get() ? QORPatchSetting::voiceRetriggerPoly : QORPatchSetting::voiceRetriggerCommon;

        if (b->getToggleState() != (valueOf (setting) != 0))
            b->setToggleState (valueOf (setting) != 0, juce::dontSendNotification);
    }

    // Takes the lock again by itself, after the block above has released it.
    updateResources();
}

void QORPatchSettingsComponent::updateResources()
{
    // The figures follow the modules themselves, not only their number: a
    // module replaced by one of another type changes them with the count unchanged.
    std::array<double, 6> poly {}, common {};
    // Counts the modules of both areas, only to tell an empty patch from one with modules.
    int moduleCount = 0;

    {
        const juce::ScopedLock sl (editor->lock);
        moduleCount = patch->polySection.modules.size() + patch->commonSection.modules.size();

        // Both areas are summed under one lock, so the two halves of each line belong to the same
        // state of the patch.
        for (int f = 0; f < 6; ++f)
        {
            poly[(size_t) f] = sumOfResource (patch->polySection, f);
            common[(size_t) f] = sumOfResource (patch->commonSection, f);
        }
    }

    // An empty patch keeps the first texts until it has had modules.
    if (moduleCount == 0 && ! resourcesShown)
        return;

    // Stays set from here on: a patch emptied later shows "0/0 %" instead of keeping the figures
    // of modules it no longer has.
    resourcesShown = true;

    struct Line
    {
        juce::Label* label;
        const char* text;
        int figure;
    };

    // The figure is the index into a module's resources and follows neither the layout nor the
    // order here: Progmem is 1, X Mem 2 and ZeroPage 4. A wrong index would show another resource
    // under the label without any error.
    const Line lines[] = { { cyclesLabel.get(), "Cycles ", 0 }, { xmemLabel.get(), "X Mem ", 2 }, { ymemLabel.get(), "Y Mem ", 3 }, { dynmemLabel.get(), "Dynmem ", 5 }, { progmemLabel.get(), "Progmem ", 1 }, { zeropageLabel.get(), "ZeroPage ", 4 } };

    for (auto& line : lines)
    {
        // The poly area comes first: sums of 12.5 and 3.7 for figure 0 read "Cycles 12/4 %".
        const auto text = juce::String (line.text) + juce::String (roundEven (poly[(size_t) line.figure])) + "/"
                          + juce::String (roundEven (common[(size_t) line.figure])) + " %";

        if (line.label->getText() != text)
            line.label->setText (text, juce::dontSendNotification);
    }
}

//==============================================================================
void QORPatchSettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    // The table gives the setting for the slider that moved. A refused change restarts no send,
    // and the next update() shows the patch's value again.
    for (auto& [s, setting] : sliderSettings)
        if (s == slider)
        {
            if (editor->setPatchSetting (slotIndex, patch, setting, roundEven (slider->getValue()), false))
                delayedSend.restart (slotIndex, patch);

            return;
        }
}

void QORPatchSettingsComponent::buttonClicked (juce::Button* button)
{
    // This is a request and changes no setting, so it goes to the editor directly and leaves the
    // delayed send alone.
    if (button == getCurrentNotesButton.get())
    {
        editor->requestCurrentNotes (slotIndex, patch);
        return;
    }

    // Shared by the toggles and the octave choice: the delay restarts only for a change the editor
    // took.
    auto change = [this] (QORPatchSetting setting, int value)
    {
        if (editor->setPatchSetting (slotIndex, patch, setting, value, false))
            delayedSend.restart (slotIndex, patch);
    };

    // The state is read after the click. Clicking OnOff turns Sustain off, and Sustain's own
    // notification arrives here and sets the pedal mode to 0.
    for (auto& [toggle, setting] : toggleSettings)
        if (toggle == button)
            return change (setting, toggle->getToggleState() ? 1 : 0);

    // Moving from "0" to "+1" notifies for both toggles. Only the one now on counts, giving 3;
    // without the state test the one going off would also set 2, and the result would depend on
    // which came last.
    for (int k = 0; k < (int) octaveButtons.size(); ++k)
        if (button == octaveButtons[(size_t) k].get() && button->getToggleState())
            return change (QORPatchSetting::octaveShift, k);

    // "OnOff", "Normal" and an octave toggle turning off act through their
    // radio partners' notifications.
}

//==============================================================================
void QORPatchSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (0xff808080));
    // Drawn after the fill, which would otherwise cover the one pixel frame.
    g.drawRect (getLocalBounds(), 1);
}
