#include "QORUnheardWrites.h"

#include "QOREditor.h"

#include "link/QOREditMessages.h"
#include "link/QORRequestMessages.h"
#include "link/QORSendQueueRecord.h"

namespace
{
juce::String slotName (int slot)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, slot)));
}

juce::String areaName (int location)
{
    return location == QORSectionLocation::poly ? "poly" : location == QORSectionLocation::common ? "common"
                                                                                                  : "morph";
}
} // namespace

QORUnheardWrites::Write QORUnheardWrites::describe (const QORSendMessage& frame, const QORSynth& synth)
{
    Write w;
    w.slot = frame.getSlot();
    w.patchId = frame.getPatchId();

    const auto* value = dynamic_cast<const QORSetParameterValueMessage*> (&frame);
    const auto* range = dynamic_cast<const QORSendMorphRangeChangeMessage*> (&frame);

    if (value == nullptr && range == nullptr)
    {
        w.description = describeEdit (frame);
        return w;
    }

    const auto& edit = value != nullptr ? static_cast<const QOREditMessage&> (*value) : *range;
    w.kind = value != nullptr ? Kind::value : Kind::morphRange;
    w.location = edit.getLocation();
    w.module = edit.getModule();
    w.parameter = edit.getParameter();
    w.value = value != nullptr ? value->getValue() : range->getRange();

    juce::String moduleName = "module " + juce::String (w.module);

    if (const auto* s = synth.getSlot (w.slot); s != nullptr && s->patch != nullptr)
    {
        w.patchName = s->patch->name;
        w.patch = s->patch;

        if (auto* section = s->patch->getSection (w.location))
            if (auto* m = section->findModule (w.module))
            {
                w.moduleType = m->type;

                if (m->name.isNotEmpty())
                    moduleName = "\"" + m->name + "\"";
            }
    }

    w.description = juce::String (w.kind == Kind::value ? "the value " : "the morph range ") + juce::String (w.value)
                    + " of parameter " + juce::String (w.parameter + 1) + " of " + moduleName + " (" + areaName (w.location)
                    + ") in slot " + slotName (w.slot);
    return w;
}

void QORUnheardWrites::keep (const std::vector<QORSendMessage::Ptr>& frames, const QORSynth& synth)
{
    for (auto& frame : frames)
    {
        if (frame == nullptr)
            continue;

        auto w = describe (*frame, synth);

        // Only the last word on a value counts.
        if (w.kind != Kind::other)
            supersede (w.kind, w.slot, w.location, w.module, w.parameter);

        if (writes.size() >= maxWrites)
            writes.erase (writes.begin());

        writes.push_back (std::move (w));
    }
}

bool QORUnheardWrites::sets (const Write& w, Kind kind, int slot, int location, int module, int parameter) noexcept
{
    return kind != Kind::other && w.kind == kind && w.slot == slot && w.location == location && w.module == module
           && w.parameter == parameter;
}

void QORUnheardWrites::supersede (Kind kind, int slot, int location, int module, int parameter)
{
    auto setsTarget = [&] (const Write& w)
    { return sets (w, kind, slot, location, module, parameter); };

    writes.erase (std::remove_if (writes.begin(), writes.end(), setsTarget), writes.end());

    // One being set again now is marked only: restore walks that list.
    for (auto& w : restoring)
        if (setsTarget (w))
            w.superseded = true;
}

bool QORUnheardWrites::isStillDue (Kind kind, int slot, int location, int module, int parameter) const
{
    return std::none_of (restoring.begin(), restoring.end(), [&] (const Write& w)
                         { return w.superseded && sets (w, kind, slot, location, module, parameter); });
}

QORParameter* QORUnheardWrites::findTarget (const Write& w, QOREditor& editor)
{
    // The same patch: the instrument gives a slot a new patch id with every
    // patch it gets, and the patch and the module are still the ones the value
    // was set on as far as the model can tell.
    auto* s = editor.synth->getSlot (w.slot);

    if (s == nullptr || s->patch == nullptr || w.moduleType < 0 || editor.isSlotIncomplete (w.slot)
        || editor.protocol->getSender().getPatchId (w.slot) != w.patchId || s->patch->name != w.patchName)
        return nullptr;

    auto* section = s->patch->getSection (w.location);
    auto* module = section != nullptr ? section->findModule (w.module) : nullptr;

    if (module == nullptr || module->type != w.moduleType)
        return nullptr;

    return s->patch->findParameter (w.location, w.module, w.parameter);
}

bool QORUnheardWrites::wentWithPatch (const Write& w, QOREditor& editor)
{
    // A slot shows the same patch under another id only once the instrument
    // took it whole from the editor: a read replaces the patch with its own,
    // and one that has not (the slot still held) may bring another patch's id.
    auto* s = editor.synth->getSlot (w.slot);
    return w.patch != nullptr && s != nullptr && s->patch == w.patch && s->patchId != w.patchId && ! editor.isSlotHeld (w.slot);
}

bool QORUnheardWrites::restoreOne (const Write& w, QOREditor& editor)
{
    if (w.kind == Kind::other)
        return false;

    int patchId;

    {
        const juce::ScopedLock sl (editor.lock);

        // The musician's word since is newer (the operation looks again, under
        // its own hold of the lock, as the musician may set it meanwhile).
        if (wentWithPatch (w, editor) || ! editor.unheard->isStillDue (w.kind, w.slot, w.location, w.module, w.parameter))
            return true;

        auto* p = findTarget (w, editor);

        if (p == nullptr)
            return false;

        // A range needs its assignment, which the re-read patch may no longer have.
        if (w.kind == Kind::morphRange && ! p->morphAssigned)
            return false;

        if ((w.kind == Kind::value ? p->value : p->morphRange) == w.value)
            return true;

        patchId = w.patchId;
    }

    // The operations tell the host of a knob's value with the lock released.
    return editor.setUnheardAgain (w.kind == Kind::morphRange, w.slot, patchId, w.location, w.module, w.parameter, w.value);
}

juce::StringArray QORUnheardWrites::restore (QOREditor& editor)
{
    {
        const juce::ScopedLock sl (editor.lock);
        restoring.swap (writes);
        writes.clear();
    }

    juce::StringArray lost;

    for (size_t i = 0;; ++i)
    {
        Write w;

        {
            // Taken one at a time: the musician's edits mark them meanwhile.
            const juce::ScopedLock sl (editor.lock);

            if (i >= restoring.size())
            {
                restoring.clear();
                break;
            }

            w = restoring[i];
        }

        if (! restoreOne (w, editor))
            lost.add (w.description);
    }

    return lost;
}
