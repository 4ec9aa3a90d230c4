/*
 * Draws a row of slot buttons and turns clicks into state changes and listener calls. clickAt()
 * finds the button, updates the flags through switchSlot() and selectSlot(), and only then tells
 * the listeners, so they read the new state. Calls to selectSlot() and setSlotActive() from
 * outside take the same path without telling, so mirroring the model back causes no echo. Each
 * lamp holds its steady state in lit and the half of the blink drawn now in on.
 */
#include "QORSlotButtons.h"
#include "model/QORListenerWalk.h"

namespace
{
constexpr int blinkMs = 500;
}

//==============================================================================
void QORBlinkingLed::paint (juce::Graphics& g)
{
    g.fillAll (on ? juce::Colours::orange : juce::Colours::darkgrey);
}

void QORBlinkingLed::timerCallback()
{
    on = ! on;
    repaint();
}

void QORBlinkingLed::stopBlinking()
{
    stopTimer();
    // A blink may stop in its dark half, so the drawn state is taken back from lit.
    on = lit;
}

//==============================================================================
QORSlotButtons::QORSlotButtons (int modelNumber)
    : model (modelNumber)
{
    // All four lamps are made even when one is shown: setSize() below runs resized(), which places
    // each of them.
    for (auto& led : leds)
        led = std::make_unique<QORBlinkingLed>();

    addAndMakeVisible (*leds[0]);

    if (model != 2)
        for (size_t i = 1; i < leds.size(); ++i)
            addAndMakeVisible (*leds[i]);

    setSize (96, 20);
}

QORSlotButtons::~QORSlotButtons()
{
    for (auto& led : leds)
        led.reset();
}

void QORSlotButtons::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void QORSlotButtons::startBlinkingIfLit (int slot)
{
    auto& led = *leds[(size_t) slot];

    if (led.lit)
        led.startTimer (blinkMs);

    led.repaint();
}

void QORSlotButtons::selectSlot (int slot)
{
    if (! juce::isPositiveAndBelow (slot, 4))
        return;

    // The old lamp is steadied before selected moves on. Selecting the same slot again restarts
    // its blink from the steady state.
    leds[(size_t) selected]->stopBlinking();
    leds[(size_t) selected]->repaint();
    selected = slot;
    startBlinkingIfLit (slot);
    repaint();
}

void QORSlotButtons::switchSlot (int slot, bool isActive)
{
    auto& led = *leds[(size_t) slot];
    active[(size_t) slot] = isActive;
    // Set before stopBlinking(), which copies lit into on. Switching on leaves the lamp steady;
    // selectSlot() and setSlotActive() start the blink.
    led.lit = isActive;
    led.on = isActive;

    if (! isActive)
        led.stopBlinking();

    led.repaint();
}

void QORSlotButtons::setSlotActive (int slot, bool isActive)
{
    if (! juce::isPositiveAndBelow (slot, 4))
        return;

    switchSlot (slot, isActive);
    repaint();

    // The selected slot's lamp stopped when it was switched off, so it has to be started again
    // here.
    if (slot == selected && isActive)
        leds[(size_t) slot]->startTimer (blinkMs);
}

void QORSlotButtons::mouseDown (const juce::MouseEvent& e)
{
    clickAt (e.getPosition(), e.mods);
}

void QORSlotButtons::clickAt (juce::Point<int> point, juce::ModifierKeys mods)
{
    if (model == 2)
        return;

    // Stays -1 for a click in the gap between two buttons, which then changes nothing.
    int slot = -1;

    for (int i = 0; i < 4 && slot < 0; ++i)
        if (buttonAreas[(size_t) i].contains (point))
            slot = i;

    if (slot >= 0)
    {
        const auto tell = [this] (auto&& call)
        { callEachListener (listeners, call); };

        if (mods.isCtrlDown())
        {
            switchSlot (slot, ! active[(size_t) slot]);
            tell ([this, slot] (Listener& l)
                  { l.slotActiveChanged (this, slot, active[(size_t) slot]); });
        }
        else
        {
            // Kept because switchSlot() overwrites the flag, and the listeners hear of a switch
            // only if there was one.
            const auto wasActive = active[(size_t) slot];

            // Comes before selectSlot(), which starts the blink only on a lamp already lit.
            if (! wasActive)
                switchSlot (slot, true);

            selectSlot (slot);

            if (! wasActive)
                tell ([this, slot] (Listener& l)
                      { l.slotActiveChanged (this, slot, true); });

            tell ([this, slot] (Listener& l)
                  { l.slotSelected (this, slot); });
        }
    }

    repaint();
}

void QORSlotButtons::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.setFont (juce::Font (0.6f * (float) buttonAreas[0].getHeight(), juce::Font::bold));

    for (int i = 0; i < getNumShownSlots(); ++i)
    {
        const auto area = buttonAreas[(size_t) i];
        const auto isActive = active[(size_t) i];
        const auto base = juce::Colours::darkgrey.contrasting (isActive ? 0.05f : 0.2f);
        // The half pixel puts the one-pixel outline on whole pixels: an area at x 1, 22 wide, is
        // stroked from 1.5 to 22.5 and so covers exactly its own pixels.
        const auto x = (float) area.getX() + 0.5f;
        const auto y = (float) area.getY() + 0.5f;
        const auto w = (float) juce::jmax (area.getWidth() - 1, 0);
        const auto h = (float) juce::jmax (area.getHeight() - 1, 0);

        if (isActive)
            g.setGradientFill (juce::ColourGradient (base.darker (0.4f), 0.0f, y, base, 0.0f, y + 3.0f * h / 4.0f, false));
        else
            g.setGradientFill (juce::ColourGradient (base.brighter (0.4f), 0.0f, y + h / 4.0f, base, 0.0f, y + h, false));

        juce::Path shape;
        shape.addRoundedRectangle (x, y, w, h, 4.0f);
        g.fillPath (shape);
        g.setColour (findColour (juce::ComboBox::outlineColourId));
        g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        g.setColour (juce::Colours::white);
        g.drawText (letters[i], area, juce::Justification::centred, true);
    }
}

void QORSlotButtons::resized()
{
    // At the initial 96 by 20, q is 24: the buttons start at x 1, 25, 49 and 73, each 22 wide and
    // 18 high. Pixels left over by the division stay empty at the right.
    const auto q = getWidth() / 4;
    auto left = getWidth();

    for (size_t i = 0; i < buttonAreas.size(); ++i)
    {
        const auto slice = juce::jmin (q, juce::jmax (left, 0));
        left -= slice;
        buttonAreas[i] = { 1 + (int) i * q, 1, juce::jmax (slice - 2, 0), juce::jmax (getHeight() - 2, 0) };
        leds[i]->setBounds (buttonAreas[i].getX() + 4, buttonAreas[i].getY() + 4, 7, 7);
    }
}
