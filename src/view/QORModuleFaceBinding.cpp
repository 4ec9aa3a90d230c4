#include "QORModuleFaceBinding.h"

namespace
{
QORPatch::Ptr findPatchHolding (QORSlot* slot, QORSection* section)
{
    if (slot == nullptr || slot->patch == nullptr || section == nullptr)
        return {};

    // A section given with a slot whose patch does not hold it (a view built on a
    // patch the slot has since dropped) is not kept: its owner may be gone already.
    return slot->patch->getSection (section->location) == section ? slot->patch : QORPatch::Ptr();
}
} // namespace

QORModuleFaceBinding::QORModuleFaceBinding (QOREditor* e, QORSlot* slot, QORSection* s, QORModule* m)
    : editor (e),
      slotIndex (slot != nullptr ? slot->index : -1),
      location (s != nullptr ? s->location : -1),
      moduleIndex (m != nullptr ? m->index : -1),
      moduleSerial (m != nullptr ? m->serial : 0),
      ownSection (slot == nullptr ? s : nullptr),
      ownModule (slot == nullptr ? m : nullptr)
{
    const ScopedModelLock sl (*this);
    patch = findPatchHolding (slot, s);
}

QORSection* QORModuleFaceBinding::findSection() const noexcept
{
    if (slotIndex < 0)
        return ownSection;

    return patch != nullptr ? patch->getSection (location) : nullptr;
}

QORModule* QORModuleFaceBinding::findModule() const noexcept
{
    if (moduleSerial == 0)
        return nullptr;

    auto* section = findSection();

    // A module given without a section or a slot is the caller's own (a picture
    // sheet's, a benchmark's), kept alive by it.
    if (section == nullptr)
        return slotIndex < 0 ? ownModule : nullptr;

    // Found again by its index and serial: a new module made where a deleted
    // one stood, at its index or its address, is another module. The place it
    // stood at last is looked at first: a refresh asks once for every read-out
    // of every face, and a search each time would grow with the square of the
    // modules. A section holds each index once, so the module found there with
    // its index is the one the search would find.
    const auto& modules = section->modules;

    if (juce::isPositiveAndBelow (lastPosition, modules.size()))
    {
        auto* m = modules.getUnchecked (lastPosition);

        if (m->index == moduleIndex)
            return m->serial == moduleSerial ? m : nullptr;
    }

    for (int i = 0; i < modules.size(); ++i)
    {
        auto* m = modules.getUnchecked (i);

        if (m->index == moduleIndex)
        {
            lastPosition = i;
            return m->serial == moduleSerial ? m : nullptr;
        }
    }

    return nullptr;
}

bool QORModuleFaceBinding::isEditable() const noexcept
{
    if (editor == nullptr || patch == nullptr || findModule() == nullptr)
        return false;

    return editor->slotHolds (slotIndex, patch.get());
}

int QORModuleFaceBinding::getPatchId() const noexcept
{
    if (editor == nullptr || editor->synth == nullptr)
        return -1;

    auto* slot = editor->synth->getSlot (slotIndex);
    return slot != nullptr ? slot->patchId : -1;
}
