#include "QORHeldPatches.h"

#include "link/QORPatchEncoder.h"

#include <algorithm>
#include <tuple>
#include <utility>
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

// Each module the read brings under the held one's index and type keeps the
// held one's name when the instrument holds that name as it can.
void keepModuleNames (const QORPatch& held, QORPatch& read)
{
    for (auto location : { QORSectionLocation::poly, QORSectionLocation::common })
        if (auto* section = read.getSection (location))
            for (auto* m : section->modules)
                if (auto* h = held.findModule (location, m->index); h != nullptr && h->type == m->type)
                    m->name = QORHeldPatches::moduleNameAfterRead (h->name, m->name);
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

bool QORHeldPatches::patchReplaced (int slot)
{
    auto* s = find (slots, slot);

    if (s == nullptr)
        return false;

    const auto displaced = s->held && s->unconfirmed;
    *s = {};
    return displaced;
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
    // The instrument's patch waiting beside the held one takes what is done
    // on the instrument's panel meanwhile: the held patch is the musician's.
    const auto& s = slots[(size_t) slot.index];
    return s.read != nullptr ? s.read.get() : s.offered != nullptr ? s.offered.get()
                                                                   : slot.patch.get();
}

void QORHeldPatches::replaceHeld (QORSynth& synth, const Slot& s, QORPatch::Ptr read, int slot)
{
    auto* target = synth.getSlot (slot);
    const auto& held = *target->patch;

    if (isSamePatch (held, s.heldPatchId, *read, target->patchId))
        read->notes = held.notes;

    read->name = nameAfterRead (held.name, read->name);
    keepModuleNames (held, *read);

    // Counted by the settings and voice reports, which no slot read repeats.
    read->currentVoices = held.currentVoices;
    synth.replaceSlotPatch (slot, read, target->patchId);
}

QORHeldPatches::Outcome QORHeldPatches::readWhole (QORSynth& synth, int slot)
{
    auto* s = find (slots, slot);

    if (s == nullptr || synth.getSlot (slot) == nullptr)
        return Outcome::taken;

    if (auto read = std::move (s->read))
    {
        // The musician's edits would go without a word: the read waits for
        // their choice, or carries out the one they made while it was away.
        if (s->held && s->unconfirmed)
        {
            if (s->choice == Slot::Choice::sendHeld)
                return Outcome::sendHeld;

            if (s->choice != Slot::Choice::takeInstrument)
            {
                // Changes told stay told over a read after a loss: the patch
                // read then has them, and the question still stands. What was
                // done to it while the instrument was away (its panel's
                // reports lost with the link) is found by comparing it whole
                // with the patch on offer before.
                auto changed = false;

                if (s->lastOffered == nullptr)
                {
                    s->panel = {};
                    s->panel.nameRead = s->panel.name = read->name;
                }
                else
                {
                    changed = s->panel.add (QORPatchDifferences::between (*s->lastOffered, *read));
                    changed = std::exchange (s->panel.name, read->name) != read->name || changed;
                }

                s->offered = s->lastOffered = read;

                if (! std::exchange (s->asked, true))
                    return Outcome::askMusician;

                return changed ? Outcome::offerChanged : Outcome::alreadyAsked;
            }
        }

        replaceHeld (synth, *s, read, slot);
    }

    *s = { nullptr, 0, true, false };
    return Outcome::taken;
}

QORHeldPatches::Outcome QORHeldPatches::readEndedShort (int slot)
{
    auto* s = find (slots, slot);

    if (s == nullptr || ! s->held || ! s->unconfirmed)
        return Outcome::taken;

    switch (s->choice)
    {
        case Slot::Choice::sendHeld: return Outcome::sendHeld;

        // The instrument's patch cannot be taken short of parts: asked again.
        case Slot::Choice::takeInstrument:
            s->choice = Slot::Choice::none;
            s->asked = false;
            break;
        case Slot::Choice::none: break;
    }

    return std::exchange (s->asked, true) ? Outcome::alreadyAsked : Outcome::askMusician;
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
    return isUnsettled (slot) && slots[(size_t) slot].asked;
}

bool QORHeldPatches::isUnsettled (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, QORSynth::numSlots) && slots[(size_t) slot].held && slots[(size_t) slot].unconfirmed;
}

bool QORHeldPatches::isChoiceKept (int slot) const noexcept
{
    return isUnsettled (slot) && slots[(size_t) slot].choice != Slot::Choice::none;
}

bool QORHeldPatches::choose (QORSynth& synth, int slot, bool takeInstrument)
{
    auto* s = find (slots, slot);

    if (s == nullptr || ! isUnsettled (slot) || synth.getSlot (slot) == nullptr)
        return false;

    if (takeInstrument)
    {
        if (s->offered == nullptr)
            return false;

        replaceHeld (synth, *s, s->offered, slot);
    }

    *s = { nullptr, 0, true, false };
    return true;
}

bool QORHeldPatches::keepChoice (int slot, bool takeInstrument)
{
    auto* s = find (slots, slot);

    if (s == nullptr || ! isUnsettled (slot))
        return false;

    s->choice = takeInstrument ? Slot::Choice::takeInstrument : Slot::Choice::sendHeld;
    s->asked = false;
    return true;
}

void QORHeldPatches::settle (int slot)
{
    if (auto* s = find (slots, slot))
        *s = { nullptr, 0, true, false };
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

bool QORHeldPatches::holdsOnlyMusiciansPatch (int slot) const noexcept
{
    return isUnsettled (slot) && slots[(size_t) slot].read == nullptr && slots[(size_t) slot].offered == nullptr;
}

bool QORHeldPatches::changedOnPanel (int slot, const QORPatch* patch, PanelChange change)
{
    auto* s = find (slots, slot);

    if (s == nullptr || patch == nullptr || s->offered.get() != patch)
        return false;

    switch (change)
    {
        case PanelChange::name: return std::exchange (s->panel.name, patch->name) != patch->name;
        case PanelChange::values: return ! std::exchange (s->panel.values, true);
        case PanelChange::knobs: return ! std::exchange (s->panel.knobs, true);
    }

    return false;
}

bool QORHeldPatches::PanelChanges::add (const QORPatchDifferences& found)
{
    const auto before = static_cast<const QORPatchDifferences&> (*this);

    values = values || found.values;
    morphs = morphs || found.morphs;
    knobs = knobs || found.knobs;
    controllers = controllers || found.controllers;
    modules = modules || found.modules;
    cables = cables || found.cables;
    settings = settings || found.settings;

    return std::tie (before.values, before.morphs, before.knobs, before.controllers, before.modules, before.cables, before.settings)
           != std::tie (values, morphs, knobs, controllers, modules, cables, settings);
}

QORHeldPatches::PanelChanges QORHeldPatches::getPanelChanges (int slot) const
{
    return isUnsettled (slot) ? slots[(size_t) slot].panel : PanelChanges();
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

juce::String QORHeldPatches::nameAfterRead (const juce::String& editorName, const juce::String& instrumentName,
                                            bool sevenBitOnly)
{
    return QORPatchEncoder::heldName (editorName, sevenBitOnly) == instrumentName ? editorName : instrumentName;
}

juce::String QORHeldPatches::moduleNameAfterRead (const juce::String& editorName, const juce::String& instrumentName)
{
    // A rename carries seven bits a character, the whole patch eight.
    const auto heldAsSent = QORPatchEncoder::heldName (editorName, true) == instrumentName
                            || QORPatchEncoder::heldName (editorName, false) == instrumentName;
    return heldAsSent ? editorName : instrumentName;
}
