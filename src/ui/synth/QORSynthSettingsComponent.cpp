/*
 * Edits the instrument's global settings and holds back their sending until the editing pauses. A
 * control's callback goes through edit(), which takes a fresh copy of the settings from the model,
 * changes it, offers it to the editor core and restarts the delay; the timer or the owner's
 * update() sends once the delay is over. In the other direction synthChanged() only raises an
 * atomic flag, and update() answers it with reload(), which writes the controls without
 * notification so that no edit comes of it. The slots' active toggles skip this path and go
 * straight to the editor core.
 */
#include "QORSynthSettingsComponent.h"

namespace
{
/** Why edits of the global settings were refused when the instrument model was replaced. */
const char* const readAnew = "the instrument was read anew since they were made";

/** Cuts rows off the top of an area: what is taken is never more than what is left. */
struct Rows
{
    // What has not been handed out yet; take() shrinks it, so the order of calls is the order on
    // screen. With 56 left, take (100) returns 56 and the next call gets a rectangle of zero
    // height.
    juce::Rectangle<int> area;

    juce::Rectangle<int> take (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); }
};

// The coordinates are the group's own, because the controls are its children. A margin of 16 on
// each side turns a group 100 high into 68 of usable height, and one smaller than 32 into zero
// rather than a negative size.
juce::Rectangle<int> contentOf (const juce::Component& group)
{
    return { 16, 16, juce::jmax (group.getWidth() - 32, 0), juce::jmax (group.getHeight() - 32, 0) };
}

/** Lays out a row left to right: each piece min(width, what is left). */
struct Columns
{
    juce::Rectangle<int> row;

    void place (juce::Component& c, int width) { c.setBounds (row.removeFromLeft (juce::jmin (width, row.getWidth()))); }
};

constexpr int pollMs = 50;
} // namespace

//==============================================================================
QORSynthSettingsComponent::QORSynthSettingsComponent (QOREditor& editorToUse, QORSynth::Ptr synthToUse)
    : editor (editorToUse), synth (std::move (synthToUse))
{
    bool oneSlot;

    {
        // The MIDI thread rewrites the model number at every handshake reply.
        const juce::ScopedLock sl (editor.lock);
        synth->addListener (this);
        oneSlot = synth->model == 2;
    }

    addLabel (*this, nameTitle, "Name :");
    // A single click opens the text for editing, and losing the focus keeps what was typed. The
    // component's name stays "Untitled" whatever the text becomes, and that name is what
    // findControl() matches.
    addLabel (*this, nameField, "Untitled")->setEditable (true, false, false);

    addGroup (channelGroup, "MIDI Channel");

    for (int i = 0; i < 4; ++i)
    {
        auto& group = *channelGroup;
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + i));
        auto* label = addLabel (group, slotLabels[(size_t) i], "Slot " + letter);
        auto* slider = addSlider (group, channelSliders[(size_t) i], 1, 16);
        auto* toggle = addToggle (group, activeToggles[(size_t) i], "Active");

        // The one-slot instrument has a channel for slot A and nothing else to set.
        if (oneSlot)
        {
            // Hidden rather than left out: reload() and resized() dereference the controls of all
            // four slots whatever the model.
            toggle->setVisible (false);

            if (i > 0)
            {
                label->setVisible (false);
                slider->setVisible (false);
            }
        }
    }

    auto& clock = *addGroup (clockGroup, "MIDI Clock");
    // Toggles that share a radio group number under one parent exclude each other, so choosing
    // Internal clears External.
    addToggle (clock, internalToggle, "Internal")->setRadioGroupId (1999);
    addToggle (clock, externalToggle, "External")->setRadioGroupId (1999);
    addLabel (clock, rateLabel, "Rate (BPM)");
    addSlider (clock, rateSlider, 20, 240);
    addLabel (clock, syncLabel, "Global sync (beats)");
    addSlider (clock, syncSlider, 1, 32);

    auto& knobs = *addGroup (knobModeGroup, "Knob mode");
    addToggle (knobs, immediateToggle, "Immediate")->setRadioGroupId (2000);
    addToggle (knobs, hookToggle, "Hook")->setRadioGroupId (2000);
    auto& pedal = *addGroup (pedalGroup, "Pedal polarity");
    addToggle (pedal, normalToggle, "Normal")->setRadioGroupId (2001);
    addToggle (pedal, invertedToggle, "Inverted")->setRadioGroupId (2001);

    auto& program = *addGroup (programChangeGroup, "Program change");
    addToggle (program, receiveToggle, "Receive");
    addToggle (program, sendToggle, "Send");

    auto& keyboard = *addGroup (keyboardModeGroup, "Keyboard mode");
    addToggle (keyboard, activeSlotToggle, "Active slot")->setRadioGroupId (2010);
    addToggle (keyboard, selectedSlotsToggle, "Selected slots")->setRadioGroupId (2010);

    auto& velocity = *addGroup (velocityGroup, "MIDI velocity scale");
    addLabel (velocity, maxLabel, "Max");
    addLabel (velocity, minLabel, "Min");
    addSlider (velocity, maxSlider, 1, 127);
    addSlider (velocity, minSlider, 0, 126);

    auto& tune = *addGroup (tuneGroup, "Master tune");
    // A slider carries no text of its own, so it needs this name for findControl() to reach it.
    addSlider (tune, tuneSlider, -100, 100)->setName ("tune");
    addLabel (tune, tuneLabel, "Cent 440Hz");
    tuneLabel->setMinimumHorizontalScale (0.5f); // squeezed into its 50 pixels rather than cut

    addToggle (*this, localToggle, "local On/Off");
    addToggle (*this, ledsToggle, "leds Active");

    // Calls resized() at once, which dereferences the controls, so they must all have been made by
    // now.
    setSize (640, 480);
    nameField->addListener (this);
    reload();
}

QORSynthSettingsComponent::~QORSynthSettingsComponent()
{
    stopTimer();

    // An edit still waiting goes now, to the instrument it was made for.
    if (pendingSend.isRunning())
        sendHeldBack();

    const juce::ScopedLock sl (editor.lock);
    synth->removeListener (this);
}

juce::Label* QORSynthSettingsComponent::addLabel (juce::Component& parent, std::unique_ptr<juce::Label>& label, const juce::String& text)
{
    label = std::make_unique<juce::Label> (text, text);
    parent.addAndMakeVisible (*label);
    return label.get();
}

juce::ToggleButton* QORSynthSettingsComponent::addToggle (juce::Component& parent, std::unique_ptr<juce::ToggleButton>& toggle,
                                                          const juce::String& text)
{
    toggle = std::make_unique<juce::ToggleButton> (text);
    toggle->setName (text);
    toggle->addListener (this);
    parent.addAndMakeVisible (*toggle);
    return toggle.get();
}

juce::Slider* QORSynthSettingsComponent::addSlider (juce::Component& parent, std::unique_ptr<juce::Slider>& slider, int minimum, int maximum)
{
    slider = std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider->setRange (minimum, maximum, 1.0);
    slider->addListener (this);
    parent.addAndMakeVisible (*slider);
    return slider.get();
}

juce::GroupComponent* QORSynthSettingsComponent::addGroup (std::unique_ptr<juce::GroupComponent>& group, const juce::String& text)
{
    group = std::make_unique<juce::GroupComponent> (text, text);
    addAndMakeVisible (*group);
    return group.get();
}

juce::Component* QORSynthSettingsComponent::findControl (const juce::String& name) const
{
    // The lambda calls itself through the std::function. It goes depth first and returns the first
    // match, so a repeated name such as "Active" gives slot A's toggle.
    std::function<juce::Component*(const juce::Component&)> search = [&] (const juce::Component& parent) -> juce::Component*
    {
        for (auto* c : parent.getChildren())
        {
            if (c->getName() == name)
                return c;

            if (auto* found = search (*c))
                return found;
        }

        return nullptr;
    };

    return search (*this);
}

//==============================================================================
void QORSynthSettingsComponent::synthChanged (QORSynth* changed)
{
    // May run on another thread than the controls belong to, so nothing but the atomic flag is
    // written. Several changes before the next update() cost one reload.
    if (changed == synth.get())
        needsUpdate = true;
}

void QORSynthSettingsComponent::update()
{
    // The flag is cleared before the model is read, so a change that comes in during reload()
    // raises it again for the next pass instead of being lost.
    if (needsUpdate.exchange (false))
        reload();

    sendIfDue();
}

void QORSynthSettingsComponent::reload()
{
    QORSynthSettings s;
    std::array<bool, 4> active {};
    {
        const juce::ScopedLock sl (editor.lock);
        s = QORSynthSettings::from (*synth);

        for (int i = 0; i < 4; ++i)
            active[(size_t) i] = synth->getSlot (i)->active;
    }

    // Notifying here would call this panel's own listeners, which would take the reload for a
    // user's edit and schedule a send.
    const auto quiet = juce::dontSendNotification;
    nameField->setText (s.name, quiet);

    for (size_t i = 0; i < 4; ++i)
    {
        // The model counts channels from 0 and the slider from 1: 15 shows as 16.
        // sliderValueChanged() takes the 1 off again, and the global sync below works the same
        // way.
        channelSliders[i]->setValue (s.midiChannels[i] + 1, quiet);
        activeToggles[i]->setToggleState (active[i], quiet);
    }

    // One bool drives both halves of a pair, true standing for Internal, Hook, Inverted and
    // Selected slots; buttonClicked() reads just those four halves back.
    internalToggle->setToggleState (s.midiClockSource, quiet);
    externalToggle->setToggleState (! s.midiClockSource, quiet);
    rateSlider->setValue (s.midiClockBpm, quiet);
    syncSlider->setValue (s.globalSync + 1, quiet);
    hookToggle->setToggleState (s.knobMode, quiet);
    immediateToggle->setToggleState (! s.knobMode, quiet);
    invertedToggle->setToggleState (s.pedalPolarity, quiet);
    normalToggle->setToggleState (! s.pedalPolarity, quiet);
    sendToggle->setToggleState (s.programChangeSend, quiet);
    receiveToggle->setToggleState (s.programChangeReceive, quiet);
    selectedSlotsToggle->setToggleState (s.keyboardMode, quiet);
    activeSlotToggle->setToggleState (! s.keyboardMode, quiet);
    maxSlider->setValue (s.maxVelocityScale, quiet);
    minSlider->setValue (s.minVelocityScale, quiet);
    tuneSlider->setValue (s.masterTune, quiet);
    localToggle->setToggleState (s.localOn, quiet);
    ledsToggle->setToggleState (s.ledsActive, quiet);
}

//==============================================================================
void QORSynthSettingsComponent::edit (const std::function<void (QORSynthSettings&)>& change)
{
    // Starting from the model's present settings lets a change set one field and leave the rest,
    // the name for example, as they are.
    QORSynthSettings s;
    {
        const juce::ScopedLock sl (editor.lock);
        s = QORSynthSettings::from (*synth);
    }

    change (s);

    if (! editor.setSynthSettings (synth.get(), s, false, this))
    {
        // Refused (the instrument was read anew, or a value it cannot hold):
        // the controls show what the model holds, and the musician is told.
        reload();
        // s still holds the refused values, as reload() works on its own copy, so findProblem()
        // can name the bad one. An empty answer leaves the replaced model as the reason.
        const auto problem = editor.areSynthSettingsUnread() ? juce::String (QOREditor::synthSettingsUnreadReason)
                                                             : s.findProblem();
        editor.reportProblem ("The global settings were not changed: "
                              + (problem.isNotEmpty() ? problem : juce::String (readAnew)) + ".");
        return;
    }

    // Each accepted edit starts the delay afresh: edits at 0, 400 and 900 ms lead to one send,
    // shortly after 1900 ms.
    pendingSend.start (sendDelayMs);
    startTimer (pollMs);
}

void QORSynthSettingsComponent::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < 4; ++i)
        if (button == activeToggles[(size_t) i].get())
        {
            // Returns before edit(), so a slot switched on or off neither starts nor prolongs the
            // delay.
            editor.setSlotActive (i, button->getToggleState());
            return;
        }

    // A radio pair stands for one setting: read it from whichever half reports.
    edit ([this] (QORSynthSettings& s)
          {
              s.midiClockSource = internalToggle->getToggleState();
              s.knobMode = hookToggle->getToggleState();
              s.pedalPolarity = invertedToggle->getToggleState();
              s.keyboardMode = selectedSlotsToggle->getToggleState();
              s.programChangeSend = sendToggle->getToggleState();
              s.programChangeReceive = receiveToggle->getToggleState();
              s.localOn = localToggle->getToggleState();
              s.ledsActive = ledsToggle->getToggleState(); });
}

void QORSynthSettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    const auto v = juce::roundToInt (slider->getValue());

    edit ([this, slider, v] (QORSynthSettings& s)
          {
              // Channels are stored from 0, so slider 16 becomes 15. The control that moved is
              // found by its address, and the fields of the others keep the model's values.
              for (size_t i = 0; i < 4; ++i)
                  if (slider == channelSliders[i].get())
                      s.midiChannels[i] = v - 1;

              if (slider == rateSlider.get())
                  s.midiClockBpm = v;
              else if (slider == syncSlider.get())
                  s.globalSync = v - 1;
              else if (slider == minSlider.get())
                  s.minVelocityScale = v;
              else if (slider == maxSlider.get())
                  s.maxVelocityScale = v;
              else if (slider == tuneSlider.get())
                  s.masterTune = v; });
}

void QORSynthSettingsComponent::labelTextChanged (juce::Label* label)
{
    if (label != nameField.get())
        return;

    const auto text = label->getText();
    edit ([text] (QORSynthSettings& s)
          { s.name = text; });

    // The model keeps what the instrument can hold.
    reload();
}

void QORSynthSettingsComponent::timerCallback()
{
    sendIfDue();
}

bool QORSynthSettingsComponent::flushPendingSend()
{
    if (! pendingSend.isRunning())
        return false;

    // Cancelled before sending, so that neither update() nor the timer sends the same edit a
    // second time. The result says that a send was waiting, not that it was accepted.
    pendingSend.cancel();
    stopTimer();
    sendHeldBack();
    return true;
}

void QORSynthSettingsComponent::sendHeldBack()
{
    // Refused when the instrument was read anew while the edit waited: what it
    // holds now stands, and the musician learns that the change did not go.
    if (! editor.sendSynthSettings (synth.get()))
        editor.reportProblem ("The global settings changed were not sent: " + juce::String (readAnew) + ".");
}

void QORSynthSettingsComponent::sendIfDue()
{
    // Both the timer and update() come here, so a delay that has passed must be taken once only,
    // or the same settings would go out twice.
    if (pendingSend.takeIfPassed())
    {
        stopTimer();
        sendHeldBack();
    }
}

//==============================================================================
void QORSynthSettingsComponent::placePair (juce::GroupComponent& group, juce::Component& first, juce::Component& second)
{
    // The two choices share the group's height evenly (30 each at most): a
    // toggle's text is drawn at a size that follows its height, and the second
    // of a pair must not come out smaller than the first.
    Rows inner { contentOf (group) };
    // A group 80 high has 48 of content and gives 24 to each; one 100 high has 68, whose half of
    // 34 is cut to 30.
    const auto each = juce::jmin (30, inner.area.getHeight() / 2);
    first.setBounds (inner.take (each));
    second.setBounds (inner.take (each));
}

void QORSynthSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void QORSynthSettingsComponent::resized()
{
    // Rows are handed out from the top, so a short panel loses its lower ones first. They ask for
    // 20 + 180 + 140 + 80 + 100 + 80 + 100 + 20 + 20 = 740, which with the margin of 2 above and
    // below takes a height of 744 to show in full.
    const auto w = juce::jmax (getWidth() - 4, 0);
    Rows rows { { 2, 2, w, juce::jmax (getHeight() - 4, 0) } };

    Columns top { rows.take (20) };
    top.place (*nameTitle, 70);
    top.place (*nameField, w);

    channelGroup->setBounds (rows.take (180));
    {
        Rows inner { contentOf (*channelGroup) };

        // Four rows of 30 with 8 between them need 144 of the group's 148; the gap after the last
        // is cut to the 4 that remain.
        for (size_t i = 0; i < 4; ++i)
        {
            Columns row { inner.take (30) };
            inner.take (8);
            row.place (*slotLabels[i], 50);
            row.place (*channelSliders[i], 60);
            row.place (*activeToggles[i], 60);
        }
    }

    clockGroup->setBounds (rows.take (140));
    {
        Rows inner { contentOf (*clockGroup) };
        internalToggle->setBounds (inner.take (20));
        externalToggle->setBounds (inner.take (20));
        // Both rows are taken before either is filled; 20 + 20 + 30 + 4 + 30 = 104 fits the 108
        // inside the group.
        Columns rate { inner.take (30) };
        inner.take (4);
        Columns sync { inner.take (30) };
        rate.place (*rateLabel, 140);
        rate.place (*rateSlider, 60);
        sync.place (*syncLabel, 140);
        sync.place (*syncSlider, 60);
    }

    auto pairRow = rows.take (80);
    // The right group takes the remainder, so an odd width loses no pixel: 637 gives 318 and 319.
    knobModeGroup->setBounds (pairRow.removeFromLeft (w / 2));
    pedalGroup->setBounds (pairRow);

    // placePair() reads the group's size, so the group's bounds must be set before it is called.
    placePair (*knobModeGroup, *immediateToggle, *hookToggle);
    placePair (*pedalGroup, *normalToggle, *invertedToggle);

    auto secondRow = rows.take (100);
    velocityGroup->setBounds (secondRow.removeFromLeft (w / 2));
    tuneGroup->setBounds (secondRow);
    {
        Rows inner { contentOf (*velocityGroup) };
        Columns max { inner.take (30) };
        inner.take (4);
        Columns min { inner.take (30) };
        max.place (*maxLabel, 60);
        max.place (*maxSlider, 60);
        min.place (*minLabel, 60);
        min.place (*minSlider, 60);

        Columns tune { contentOf (*tuneGroup) };
        tune.place (*tuneSlider, 60);
        tune.place (*tuneLabel, 50);
    }

    programChangeGroup->setBounds (rows.take (80));
    placePair (*programChangeGroup, *receiveToggle, *sendToggle);

    keyboardModeGroup->setBounds (rows.take (100));
    placePair (*keyboardModeGroup, *activeSlotToggle, *selectedSlotsToggle);

    localToggle->setBounds (rows.take (20));
    ledsToggle->setBounds (rows.take (20));
}
