/*
 * Draws the strip for the connected instrument and keeps its texts and memory meter in step with
 * the model. The constructor places the children and decides once, from the model number, whether
 * there is a meter. After that the owner calls update(), which copies the fields under the
 * editor's lock, releases it, and writes a label only where a value differs from the one last
 * shown. The meter holds a clamped number: setUsed() stores it, resized() works out the segment
 * rectangles and paint() fills them.
 */
#include "QORSynthComponent.h"

#include "view/QORConstantTables.h"

namespace
{
juce::String modelName (int model)
{
    return juce::isPositiveAndBelow (model, (int) synthModelNames.size()) ? synthModelNames[(size_t) model] : juce::String ("--");
}
} // namespace

//==============================================================================
void QORSynthComponent::MemoryVuMeter::setUsed (int newUsed)
{
    // The limit is 112 * 8 = 896, so 1000 is kept as 896 and paint() is never asked for more than
    // eight full segments.
    newUsed = juce::jlimit (0, perSegment * numSegments, newUsed);

    if (newUsed != used)
    {
        used = newUsed;
        repaint();
    }
}

void QORSynthComponent::MemoryVuMeter::resized()
{
    // Shares what the caption leaves among the segments, each cut to what remains. At 198 wide the
    // caption takes 70, the other 128 give 128 / 8 - 2 = 14 per segment, and eight steps of 14 + 2
    // use them up exactly. In a narrow meter the last segments come out with zero width.
    const auto w = getWidth(), h = getHeight();
    const auto caption = juce::jmin (w, 70);
    textArea = { 0, 0, caption, h };

    auto rest = w - caption;
    const auto s = juce::jmax (rest / numSegments, 6) - 2;
    auto x = caption;

    for (auto& segment : segments)
    {
        const auto width = juce::jmin (s, rest);
        segment = { x, 0, width, h };
        rest -= width;
        const auto gap = juce::jmin (2, rest);
        rest -= gap;
        x += width + gap;
    }
}

void QORSynthComponent::MemoryVuMeter::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (14.0f);
    g.drawFittedText ("Bank\nMemory\nUsage", textArea, juce::Justification::centred, 3, 1.0f);

    g.setColour (juce::Colour (0xffffff00));
    // With used = 300, two segments are full and 76 remain; at 40 pixels high the third is filled
    // 76 * 40 / 112 = 27 pixels down from its top.
    const auto full = used / perSegment, rest = used % perSegment;

    for (int i = 0; i < full; ++i)
        g.fillRect (segments[(size_t) i]);

    // At 896 full is 8, one past the last segment, and there is no partial one to draw.
    if (full < numSegments)
    {
        const auto& s = segments[(size_t) full];
        g.fillRect (s.getX(), s.getY(), s.getWidth(), rest * s.getHeight() / perSegment);
    }

    g.setColour (findColour (juce::ComboBox::outlineColourId));

    for (const auto& s : segments)
        g.drawRect (s, 1);
}

//==============================================================================
QORSynthComponent::QORSynthComponent (QORSynth::Ptr synthToUse, QOREditor& editorToUse)
    : synth (std::move (synthToUse)), editor (editorToUse)
{
    int model = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        model = synth->model;
    }

    typeLabel.setName ("synthType");
    typeLabel.setText (modelName (model), juce::dontSendNotification);

    nameLabel.setBounds (212, 4, 400, 20);
    serialLabel.setBounds (212, 28, 400, 20);
    typeLabel.setBounds (212, 52, 400, 20);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (serialLabel);
    addAndMakeVisible (typeLabel);

    // The one-slot instrument has no bank memory to meter.
    if (model != 2)
    {
        memoryMeter = std::make_unique<MemoryVuMeter>();
        memoryMeter->setBounds (8, 48, 198, 40);
        addAndMakeVisible (*memoryMeter);
    }

    // Tall enough for the meter under the slot buttons.
    setSize (510, 92);
}

void QORSynthComponent::setSlotButtons (std::unique_ptr<juce::Component> buttons)
{
    if (slotButtons != nullptr)
        removeChildComponent (slotButtons.get());

    slotButtons = std::move (buttons);

    if (slotButtons != nullptr)
    {
        slotButtons->setBounds (getSlotButtonsArea());
        addAndMakeVisible (*slotButtons);
    }
}

void QORSynthComponent::slotSelected (int slotIndex)
{
    editor.selectSlot (slotIndex);
}

void QORSynthComponent::slotActiveChanged (int slotIndex, bool isActive)
{
    editor.setSlotActive (slotIndex, isActive);
}

juce::String QORSynthComponent::serialText (int serialNumber)
{
    // 42 gives xxxx0042 and 12345 gives xxxx12345, since padding does not shorten; a negative
    // number shows as xxxx0000.
    return "xxxx" + juce::String (juce::jmax (serialNumber, 0)).paddedLeft ('0', 4);
}

void QORSynthComponent::update()
{
    // It shows only what the instrument reported: nothing moved, nothing to read.
    if (! pass.isDue (editor))
        return;

    juce::String name;
    int serial = 0, model = 0, used = 0, major = 0, minor = 0;
    {
        const juce::ScopedLock sl (editor.lock);
        name = synth->name;
        serial = synth->serialNumber;
        model = synth->model;
        used = synth->memoryUsed;
        major = synth->osVersionMajor;
        minor = synth->osVersionMinor;
    }

    if (memoryMeter != nullptr)
        memoryMeter->setUsed (used);

    // The shown values start out empty, so the first pass that gets here writes all three labels
    // whatever the model holds.
    if (! shownName.has_value() || *shownName != name)
    {
        shownName = name;
        nameLabel.setText ("Name : " + name, juce::dontSendNotification);
    }

    if (shownSerial != serial)
    {
        shownSerial = serial;
        serialLabel.setText ("Serial : " + serialText (serial), juce::dontSendNotification);
    }

    // The version is known once the instrument has answered, whatever its
    // model. The text is made only when one of its numbers moved: this runs on
    // every refresh pass, and formatting a number costs more than the rest.
    const std::array<int, 3> type { model, major, minor };

    if (type != shownType)
    {
        shownType = type;
        // The minor number counts hundredths: major 3 and minor 3 read 3.03.
        typeLabel.setText ("Type : " + modelName (model) + "\t OS version : " + juce::String ((float) major + (float) minor / 100.0f, 2),
                           juce::dontSendNotification);
    }
}
