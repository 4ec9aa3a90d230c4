/*
 * Shows one slot's modules as labelled boxes on a grid and takes module types dropped onto it.
 * update() compares the model with the window's own copy under the editor's lock and refreshes the
 * copy when they differ; Area paints from that copy alone and needs no lock. A drop goes to the
 * editor first and comes back to the screen through update().
 */
#include "QORSlotWindow.h"

namespace
{
// Painting and dropping share this grid in pixels, so a drop lands in the cell drawn under it.
constexpr int columnWidth = 256;
constexpr int rowHeight = 15;
constexpr int polyLocation = 1;
} // namespace

//==============================================================================
class QORSlotWindow::Area final : public juce::Component,
                                  public juce::DragAndDropTarget
{
public:
    explicit Area (QORSlotWindow& windowToUse) : window (windowToUse) { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff3c3c3c));

        for (const auto& m : window.shown)
        {
            // Two pixels are left free between neighbours: column 1, row 2, height 3 gives x 256,
            // y 30, width 254, height 43. A height of 0 is drawn as one row.
            const juce::Rectangle<int> r (m.column * columnWidth, m.row * rowHeight, columnWidth - 2, juce::jmax (1, m.height) * rowHeight - 2);
            g.setColour (juce::Colour (0xffcbcbcb));
            g.fillRect (r);
            g.setColour (juce::Colours::black);
            g.drawRect (r);
            g.setFont (12.0f);
            g.drawText (m.name, r.reduced (4, 0).removeFromTop (rowHeight), juce::Justification::centredLeft, true);
        }
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (window.selectsSlotOnActivation)
            window.editor->selectSlot (window.slot);
    }

    // itemDropped() casts the description to int, so nothing else is let in.
    bool isInterestedInDragSource (const SourceDetails& details) override { return details.description.isInt(); }

    void itemDropped (const SourceDetails& details) override
    {
        int patchId = 0;

        {
            // Held for the read alone and released before addModule() is called.
            const juce::ScopedLock sl (window.editor->lock);

            if (const auto* s = window.editor->synth->getSlot (window.slot))
                patchId = s->patchId;
        }

        // A drop at 300, 47 goes to column 1, row 3; positions left of or above the area count as
        // 0.
        const auto column = juce::jmax (0, details.localPosition.x / columnWidth);
        const auto row = juce::jmax (0, details.localPosition.y / rowHeight);

        if (window.editor->addModule (window.slot, patchId, polyLocation, (int) details.description, column, row) >= 0)
            window.update();
    }

private:
    QORSlotWindow& window;
};

//==============================================================================
QORSlotWindow::QORSlotWindow (QOREditor* editorToUse, int slotIndex)
    : juce::DocumentWindow ("SLOT " + juce::String::charToString ((juce::juce_wchar) ('A' + slotIndex)),
                            juce::Colour (0xff3c3c3c), juce::DocumentWindow::allButtons, false),
      slot (slotIndex),
      editor (editorToUse)
{
    area = std::make_unique<Area> (*this);
    // The window borrows area, which the unique_ptr owns; the destructor detaches it before that
    // member is deleted.
    setContentNonOwned (area.get(), false);
    setResizable (true, false);
    setBounds (24 * slotIndex, 24 * slotIndex, 640, 420);
    update();
}

QORSlotWindow::~QORSlotWindow()
{
    clearContentComponent();
}

void QORSlotWindow::update()
{
    juce::String patchName;
    bool changed = false;

    {
        const juce::ScopedLock sl (editor->lock);
        const auto* s = editor->synth->getSlot (slot);

        // Without a slot, the title and modules last shown stay.
        if (s == nullptr)
            return;

        patchName = s->patch->name;
        const auto* poly = s->patch->getSection (polyLocation);
        // A missing section counts as empty, so modules shown before are cleared.
        const auto count = poly != nullptr ? (size_t) poly->modules.size() : 0;
        const auto shownAs = [] (const QORModule& m) -> ShownModule
        { return { m.index, m.type, m.column, m.row, m.height, m.name }; };

        // Compared in place on every pass; copied only when something differs.
        changed = count != shown.size();

        // Reached with changed still false only when the counts match, which keeps shown[i] in
        // range.
        for (size_t i = 0; i < count && ! changed; ++i)
            changed = ! (shownAs (*poly->modules.getUnchecked ((int) i)) == shown[i]);

        if (changed)
        {
            shown.clear();

            for (size_t i = 0; i < count; ++i)
                shown.push_back (shownAs (*poly->modules.getUnchecked ((int) i)));
        }
    }

    const auto title = "SLOT " + juce::String::charToString ((juce::juce_wchar) ('A' + slot)) + "  ::  " + patchName;

    if (title != getName())
        setName (title);

    if (changed)
        area->repaint();
}
