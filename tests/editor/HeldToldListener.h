#pragma once

#include "editor/QOREditor.h"

#include <map>
#include <mutex>
#include <vector>

namespace edittest
{
/** What the editor core asked and told of a slot's held patch: how often the
    musician was asked to choose, and each change of the instrument's patch
    told while the question stood, read in the call as the window reads it.
*/
struct HeldTold : QOREditor::Listener
{
    explicit HeldTold (QOREditor& e) : editor (e) {}

    void connectionStateChanged (bool) override {}

    void heldPatchAwaitsChoice (int slot) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        ++asked[slot];
    }

    void instrumentPatchChangedOnPanel (int slot) override
    {
        // What is told can be read in the call: the editor's lock is free.
        const auto changes = editor.getPanelChangesOffered (slot);
        const std::lock_guard<std::mutex> g (mutex);
        told[slot].push_back (changes);
    }

    int askedFor (int slot)
    {
        const std::lock_guard<std::mutex> g (mutex);
        return asked[slot];
    }

    std::vector<QORHeldPatches::PanelChanges> toldFor (int slot)
    {
        const std::lock_guard<std::mutex> g (mutex);
        return told[slot];
    }

    QOREditor& editor;
    std::mutex mutex;
    std::map<int, int> asked;
    std::map<int, std::vector<QORHeldPatches::PanelChanges>> told;
};
} // namespace edittest
