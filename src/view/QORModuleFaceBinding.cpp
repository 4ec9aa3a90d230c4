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
      section (s),
      module (m)
{
    const ScopedModelLock sl (*this);
    patch = findPatchHolding (slot, s);
}

bool QORModuleFaceBinding::isModuleAlive() const noexcept
{
    if (module == nullptr)
        return false;

    // A module given without a section or a slot is the caller's own (a picture
    // sheet's, a benchmark's), kept alive by it.
    if (section == nullptr)
        return slotIndex < 0;

    // Without a patch the binding was given a section it could not keep alive, so
    // only a section and module that the caller owns (no slot given) are read.
    if (patch == nullptr && slotIndex >= 0)
        return false;

    // Found again by its index: a pointer compare alone would take a new module
    // made where a deleted one stood for the old one. The place it stood at last
    // is looked at first: a refresh asks once for every read-out of every face,
    // and a search each time would grow with the square of the modules. A
    // section holds each index once, so the module found there with its index
    // is the one the search would find.
    const auto& modules = section->modules;

    if (juce::isPositiveAndBelow (lastPosition, modules.size()))
    {
        auto* m = modules.getUnchecked (lastPosition);

        if (m == module && m->index == moduleIndex && m->serial == moduleSerial)
            return true;
    }

    for (int i = 0; i < modules.size(); ++i)
    {
        auto* m = modules.getUnchecked (i);

        if (m->index == moduleIndex)
        {
            lastPosition = i;
            return m == module && m->serial == moduleSerial;
        }
    }

    return false;
}

bool QORModuleFaceBinding::isEditable() const noexcept
{
    if (editor == nullptr || patch == nullptr || ! isModuleAlive())
        return false;

    return editor->synth != nullptr && editor->synth->getSlot (slotIndex) != nullptr
           && editor->synth->getSlot (slotIndex)->patch == patch;
}

int QORModuleFaceBinding::getPatchId() const noexcept
{
    if (editor == nullptr || editor->synth == nullptr)
        return -1;

    auto* slot = editor->synth->getSlot (slotIndex);
    return slot != nullptr ? slot->patchId : -1;
}
