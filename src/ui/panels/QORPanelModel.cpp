/*
 * Supplies what the panels poll: a snapshot of the selected slot and patch, resource sums over a
 * section, and the test whether a refresh has work to do.
 */
#include "QORPanelModel.h"

QORShownPatch QORShownPatch::selectedIn (QOREditor* editor)
{
    QORShownPatch shown;

    if (editor == nullptr)
        return shown;

    const juce::ScopedLock sl (editor->lock);

    if (editor->synth == nullptr)
        return shown;

    shown.synth = editor->synth;

    // Without a slot the result keeps the synth, with slot -1 and a null patch.
    if (auto* slot = editor->synth->getSlot (editor->synth->selectedSlot))
    {
        shown.slot = slot->index;
        shown.patch = slot->patch;
    }

    return shown;
}

double sumOfResource (const QORSection& section, int figure)
{
    double sum = 0.0;

    // A figure outside 0..5 gives 0.0 rather than an index past the array.
    if (juce::isPositiveAndBelow (figure, 6))
        for (auto* m : section.modules)
            sum += m->resources[(size_t) figure];

    return sum;
}

bool QORPanelPass::isDue (const QOREditor& editor) noexcept
{
    const auto revision = editor.modelRevision.load();

    if (! touched && revision == shownRevision)
        return false;

    touched = false;
    shownRevision = revision;
    ++reads;
    return true;
}
