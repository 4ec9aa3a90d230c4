/*
 * Keeps a grid of knobs in step with the selected patch's knob map and writes turns back to the
 * patch. update() notes synth, slot and patch under the editor's lock, resolves each knob's record
 * to a parameter and applies the copies after releasing it. knobMoved() stores a turn only if
 * those three still belong together; otherwise, or when the editor refuses, tellNotSet() puts the
 * held value back and shows a bubble. The window at the end hosts the grid.
 */
#include "QORKnobMapComponent.h"

#include "view/QORBubblePlacement.h"
#include "view/QORRefusedEdit.h"

#include <optional>

QORKnobMapComponent::QORKnobMapComponent (QOREditor& editorToUse) : editor (editorToUse)
{
    for (int i = 0; i < numKnobs; ++i)
    {
        knobs[(size_t) i] = std::make_unique<QORKnob> (i + 1);
        addAndMakeVisible (*knobs[(size_t) i]);
        knobs[(size_t) i]->addListener (this);
    }

    // On the knobs' own component, so that it stands inside the floater; in
    // the colours of the slot windows' value bubbles, which the floater's own
    // look and feel (the desktop's) would not give it.
    refusalBubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffffffe0));
    refusalBubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff555555));
    refusalBubble.setAlwaysOnTop (true);
    // Added hidden; showAt() makes it visible when a turn is refused.
    addChildComponent (refusalBubble);

    setSize (398, 248);
}

QORKnobMapComponent::~QORKnobMapComponent()
{
    // The knobs hold a raw pointer to this component, so it is taken out before they go.
    for (auto& k : knobs)
        k->removeListener (this);

    patch = nullptr;

    for (int i = numKnobs; --i >= 0;)
        knobs[(size_t) i] = nullptr;
}

void QORKnobMapComponent::update()
{
    // What one knob should show, held by value so that nothing points into the patch once the lock
    // is released. An entry left at its defaults unbinds its knob.
    struct Shown
    {
        bool bound = false;
        QORKnob::Binding binding;
        int value = 0;
    };

    std::array<Shown, numKnobs> shown;
    {
        const juce::ScopedLock sl (editor.lock);
        synth = editor.synth;
        slot = synth->selectedSlot;
        auto* s = synth->getSlot (slot);
        // With no slot or no patch every entry stays unbound, and the knobs are cleared below.
        patch = s != nullptr ? s->patch : nullptr;

        if (patch != nullptr)
        {
            for (size_t k = 0; k < (size_t) numKnobs; ++k)
            {
                const auto& record = patch->knobMap[k];

                // A negative index means that no parameter is assigned to this knob.
                if (record.moduleIndex < 0 || record.parameterNumber < 0)
                    continue;

                // A record naming what is not there (a location other than the three) binds nothing.
                auto* p = juce::isPositiveAndBelow (record.location, 3)
                              ? patch->findParameter (record.location, record.moduleIndex, record.parameterNumber)
                              : nullptr;

                if (p == nullptr)
                    continue;

                shown[k] = { true, { record.location, record.moduleIndex, record.parameterNumber, p->name, p->minimum, p->maximum }, p->value };
            }
        }
    }

    bool rebound = false;

    for (size_t k = 0; k < (size_t) numKnobs; ++k)
    {
        auto& knob = *knobs[k];
        const auto& s = shown[k];

        // Name and range count as part of the binding, so a change in either rebinds. If another
        // patch has an equal binding, only the value is refreshed; turns still reach the new
        // patch, as slot and patch were replaced above.
        if (s.bound != knob.isAssigned() || (s.bound && s.binding != knob.getBinding()))
        {
            knob.setBinding (s.bound ? &s.binding : nullptr, s.value);
            rebound = true;
        }
        else if (s.bound)
        {
            knob.showValue (s.value);
        }
    }

    if (rebound)
        repaint();
}

void QORKnobMapComponent::knobMoved (QORKnob* knob)
{
    const auto& b = knob->getBinding();
    auto bound = false;
    int patchId = 0;
    {
        const juce::ScopedLock sl (editor.lock);

        // The knob was bound for a patch that has since been replaced: the
        // next poll binds it anew, and the turn goes nowhere; it is refused.
        bound = editor.synth == synth && editor.slotHolds (slot, patch.get());
        // Read under the same lock as the check, so the id belongs to the slot just confirmed. The
        // 0 is never passed on, because the condition below stops at bound.
        patchId = bound ? synth->getSlot (slot)->patchId : 0;
    }

    if (bound && editor.setParameterValue (slot, patchId, b.location, b.moduleIndex, b.parameterNumber, knob->getShownValue()))
        return;

    tellNotSet (*knob);
}

void QORKnobMapComponent::tellNotSet (QORKnob& knob)
{
    // Refused (the slot being read, the link away): the knob shows again what
    // the parameter holds.
    std::optional<int> held;
    {
        const juce::ScopedLock sl (editor.lock);
        const auto& b = knob.getBinding();

        // Looks in the patch noted by the last update(), the one this knob was bound for, even if
        // the slot has another by now.
        if (auto* p = patch != nullptr ? patch->findParameter (b.location, b.moduleIndex, b.parameterNumber) : nullptr)
            held = p->value;
    }

    // The knob already counts the turned value as shown: turned from 64 to 70 and refused, it gets
    // 64 here, sees a difference and moves back.
    if (held.has_value())
        knob.showValue (*held);

    refusalText = "Not set: " + QORRefusedEdit::whyRefused (editor, slot, patch.get());
    juce::AttributedString text;
    text.append (refusalText, juce::Font (12.0f), juce::Colours::black);
    text.setJustification (juce::Justification::centred);
    // The last two arguments let a click dismiss the bubble and keep it from deleting itself,
    // which it must not do as a member.
    refusalBubble.showAt (&knob, text, refusalMilliseconds, true, false);
    QORBubblePlacement::pointAt (refusalBubble, knob, 4, 4);
}

void QORKnobMapComponent::resized()
{
    const auto hInner = juce::jmax (getHeight() - 8, 0);
    int x = 4, left = getWidth();

    // At 398 by 248 the inner height is 240, three rows of 80. Columns are 70 wide while space
    // lasts, so the sixth, starting at x 354, gets the remaining 44.
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const auto width = juce::jmax (0, juce::jmin (70, left - x));
        columns[c] = { x, 4, width, hInner };
        x += width;

        int y = 4, heightLeft = hInner;

        for (int r = 0; r < 3; ++r)
        {
            const auto h = juce::jmin (80, heightLeft);
            // Numbers run down each column: column 2, row 1 is index 7, the knob numbered 8.
            knobs[c * 3 + (size_t) r]->setBounds (columns[c].getX(), y, width, h);
            y += h;
            heightLeft -= h;
        }
    }
}

void QORKnobMapComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff362d44));

    auto unite = [] (juce::Rectangle<int> a, juce::Rectangle<int> b)
    { return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b)); };

    // Four panels: knobs 1 to 6, 7 to 12, 13 to 15 and 16 to 18.
    const std::array<juce::Rectangle<int>, 4> panels { { unite (columns[0], columns[1]), unite (columns[2], columns[3]), columns[4], columns[5] } };

    for (auto p : panels)
    {
        // The inset is 3 but at most half the size, so a panel 4 wide shrinks to nothing rather
        // than below it.
        const auto inset = p.reduced (juce::jmin (3, p.getWidth() / 2), juce::jmin (3, p.getHeight() / 2));
        g.setColour (juce::Colour (0xff9999a0));
        g.fillRect (inset);
        g.setColour (juce::Colour (0xffd0a661));
        g.drawRect (inset, 2);
    }
}

//==============================================================================
QORKnobMapWindow::QORKnobMapWindow (QOREditor& editor, bool putOnDesktop)
    : juce::DocumentWindow ("KNOBS", juce::Colour (0xff4682b4), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            putOnDesktop)
{
    content = std::make_unique<QORKnobMapComponent> (editor);
    // The window does not delete the content, which the unique_ptr owns. It first fits itself to
    // the content; the setSize() below then overrides that.
    setContentNonOwned (content.get(), true);
    setAlwaysOnTop (true);
    setSize (430, 280);
}

void QORKnobMapWindow::closeButtonPressed()
{
    // Closing only hides the window, so the knobs and their bindings remain for the next showing.
    setVisible (false);
}
