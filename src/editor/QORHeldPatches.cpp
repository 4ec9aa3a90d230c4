#include "QORHeldPatches.h"

#include "link/QORPatchEncoder.h"

#include <algorithm>
#include <vector>

namespace
{
// The modules of an area by index and type, in index order: a file and the
// instrument's dump may list them in different orders.
std::vector<std::pair<int, int>> moduleLayout (const QORPatch& patch, int location)
{
    std::vector<std::pair<int, int>> layout;

    if (auto* section = patch.getSection (location))
        for (auto* m : section->modules)
            layout.emplace_back (m->index, m->type);

    std::sort (layout.begin(), layout.end());
    return layout;
}
} // namespace

QORHeldPatches::Slot* QORHeldPatches::find (std::array<Slot, QORSynth::numSlots>& all, int slot) noexcept
{
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) ? &all[(size_t) slot] : nullptr;
}

void QORHeldPatches::patchLoaded (int slot)
{
    if (auto* s = find (slots, slot))
        *s = { nullptr, 0, true, false };
}

void QORHeldPatches::patchReplaced (int slot)
{
    if (auto* s = find (slots, slot))
        *s = {};
}

bool QORHeldPatches::beginReadAgain (const QORSlot& slot)
{
    auto* s = find (slots, slot.index);

    if (s == nullptr || ! s->whole)
        return false;

    // Read again before an earlier read arrived: the slot still shows the
    // patch first held, and that is what the read is compared with.
    if (! s->held)
        s->heldPatchId = slot.patchId;

    s->held = true;
    s->read = new QORPatch();
    s->offered = nullptr;
    return true;
}

QORPatch* QORHeldPatches::getPatchRead (const QORSlot& slot) const noexcept
{
    const auto& s = slots[(size_t) slot.index];
    return s.read != nullptr ? s.read.get() : slot.patch.get();
}

void QORHeldPatches::replaceHeld (QORSynth& synth, const Slot& s, QORPatch::Ptr read, int slot)
{
    auto* target = synth.getSlot (slot);
    const auto& held = *target->patch;

    if (isSamePatch (held, s.heldPatchId, *read, target->patchId))
        read->notes = held.notes;

    // Counted by the settings and voice reports, which no slot read repeats.
    read->currentVoices = held.currentVoices;
    synth.replaceSlotPatch (slot, read, target->patchId);
}

bool QORHeldPatches::readWhole (QORSynth& synth, int slot)
{
    auto* s = find (slots, slot);

    if (s == nullptr || synth.getSlot (slot) == nullptr)
        return true;

    if (auto read = std::move (s->read))
    {
        // The musician's edits would go without a word: the read waits for their choice.
        if (s->held && s->unconfirmed)
        {
            s->offered = read;
            return false;
        }

        replaceHeld (synth, *s, read, slot);
    }

    *s = { nullptr, 0, true, false };
    return true;
}

void QORHeldPatches::readStopped (int slot)
{
    if (auto* s = find (slots, slot))
    {
        // A patch filled in place and left half-way is no whole patch to hold.
        if (s->read == nullptr && ! s->held)
            s->whole = false;

        s->read = nullptr;
        s->offered = nullptr;
    }
}

void QORHeldPatches::linkLost (const QORSlot& slot, bool editsUnconfirmed)
{
    auto* s = find (slots, slot.index);

    if (s == nullptr || ! s->whole)
        return;

    if (! s->held)
        s->heldPatchId = slot.patchId;

    s->held = true;
    s->unconfirmed = s->unconfirmed || editsUnconfirmed;
}

bool QORHeldPatches::isAwaitingChoice (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slots[(size_t) slot].offered != nullptr;
}

bool QORHeldPatches::holdsUnconfirmedEdits (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slots[(size_t) slot].held && slots[(size_t) slot].unconfirmed;
}

bool QORHeldPatches::choose (QORSynth& synth, int slot, bool takeInstrument)
{
    auto* s = find (slots, slot);

    if (s == nullptr || s->offered == nullptr || synth.getSlot (slot) == nullptr)
        return false;

    if (takeInstrument)
        replaceHeld (synth, *s, s->offered, slot);

    *s = { nullptr, 0, true, false };
    return true;
}

void QORHeldPatches::carryWholePatches (const QORSynth& from, QORSynth& to) const
{
    for (int i = 0; i < QORSynth::numSlots; ++i)
    {
        if (! slots[(size_t) i].whole)
            continue;

        auto* old = from.getSlot (i);
        auto* fresh = to.getSlot (i);
        fresh->patch = old->patch;
        fresh->patchId = old->patchId;
    }
}

bool QORHeldPatches::isHeld (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slots[(size_t) slot].held;
}

bool QORHeldPatches::isReadingIntoOwnPatch (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slots[(size_t) slot].read != nullptr;
}

bool QORHeldPatches::isSamePatch (const QORPatch& held, int heldPatchId, const QORPatch& read, int readPatchId)
{
    // The instrument keeps only the start of a long name.
    if (QORPatchEncoder::heldName (held.name, false) != read.name)
        return false;

    if (heldPatchId != 0)
        return heldPatchId == readPatchId;

    return moduleLayout (held, QORSectionLocation::poly) == moduleLayout (read, QORSectionLocation::poly)
           && moduleLayout (held, QORSectionLocation::common) == moduleLayout (read, QORSectionLocation::common);
}
