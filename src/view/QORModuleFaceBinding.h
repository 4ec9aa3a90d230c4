#pragma once

#include "editor/QOREditor.h"

#include <array>

/*  What every part of a module face (the face itself, its parameter controls,
    read-outs, graph and extra buttons) needs to reach the module it was built
    for, safely, long after it was built.

    The binding keeps what identifies the module, never a pointer into the
    editor's model: the slot's index, the section's location, the module's
    index and its never-reused serial, and the patch object the face was built
    for (held by its shared pointer, so a view of a replaced patch reads the
    patch it shows until the slot window replaces it). Each read looks the
    module up again through that patch and hands it out only when the module
    standing at its index is the very one the face was built for, so a module
    deleted between two refreshes is never read, even when another was made at
    its index or its address. The parts keep parameter numbers, never
    parameters, and find them in the module found anew each time. Edits are
    addressed by the slot's index, the section's location and the module's
    index, and are made only while the patch is still the one the slot holds.

    A face drawn off line (no slot given: a picture sheet's, a benchmark's)
    reads the section and module its caller owns and keeps alive.

    Message thread only. The checks and every read of the model hold the editor
    core's lock (recursive, so a refresh pass that holds it already may call in).
*/
class QORModuleFaceBinding final
{
public:
    /** Takes the editor core's lock while it reads the slot's patch. Any pointer
        may be null: the binding then reads nothing and edits nothing. None is kept
        when a slot is given.
    */
    QORModuleFaceBinding (QOREditor* editor, QORSlot* slot, QORSection* section, QORModule* module);

    /** The module is still in its section (or, given without section and slot,
        is the caller's own): safe to read, with the lock held.
    */
    bool isModuleAlive() const noexcept { return findModule() != nullptr; }

    /** The module while it is alive, else null: what a refresh, a paint or a
        gesture reads, found anew each time. Hold the lock, and let go of the
        module before letting go of the lock.
    */
    QORModule* findModule() const noexcept;

    /** The section the module was built in, of the patch the face shows; null
        when there is none. Hold the lock.
    */
    QORSection* findSection() const noexcept;

    /** A parameter of a module found by findModule, by its number; null for a
        number the module has no parameter for.
    */
    static QORParameter* findParameter (const QORModule& m, int number) noexcept
    {
        return juce::isPositiveAndBelow (number, m.parameters.size()) ? m.parameters.getUnchecked (number) : nullptr;
    }

    /** The module is alive and its patch is still the one the slot holds: an
        edit made now reaches the patch the user sees. Hold the lock.
    */
    bool isEditable() const noexcept;

    /** The id of the slot's patch, as the editor core's edits take it; -1 when
        the slot is gone. Hold the lock.
    */
    int getPatchId() const noexcept;

    /** The slot's patch when it is still the one the face was built for, else
        null. Hold the lock.
    */
    QORPatch* findEditablePatch() const noexcept { return isEditable() ? patch.get() : nullptr; }

    /** The patch the face was built for (null for a face drawn off line),
        whether or not the slot still holds it: what a refusal is told against.
    */
    const QORPatch* getShownPatch() const noexcept { return patch.get(); }

    /** Holds the editor core's lock for a scope; does nothing without an editor. */
    class ScopedModelLock
    {
    public:
        explicit ScopedModelLock (const QORModuleFaceBinding& b) : editor (b.editor)
        {
            if (editor != nullptr)
                editor->lock.enter();
        }

        ~ScopedModelLock()
        {
            if (editor != nullptr)
                editor->lock.exit();
        }

    private:
        QOREditor* editor;
        JUCE_DECLARE_NON_COPYABLE (ScopedModelLock)
    };

    QOREditor* const editor;
    const int slotIndex;
    const int location;
    const int moduleIndex;

    /** The module's serial when the binding was made (0 without a module). */
    const juce::uint64 moduleSerial;

private:
    // The patch the face shows, when a slot was given and held the section.
    QORPatch::Ptr patch;

    // Only for a face drawn off line; null whenever a slot was given.
    QORSection* const ownSection;
    QORModule* const ownModule;

    // Where in its section the module stood when last found.
    mutable int lastPosition = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORModuleFaceBinding)
};

//==============================================================================
/*  The parameters a panel element binds, by number: its own, then its further
    ones, as many as the face holds. A face keeps these, never the parameters,
    and finds each again through its binding whenever it reads or edits.
*/
struct QORElementParameterNumbers
{
    static constexpr int capacity = 32;

    QORElementParameterNumbers() noexcept { numbers.fill (-1); }

    /** The element's numbers, at most `limit` of them (the element's own counts). */
    QORElementParameterNumbers (const QORPanelElement& element, int limit) noexcept
    {
        numbers.fill (-1);
        limit = juce::jlimit (1, capacity, limit);
        const auto extras = juce::jlimit (0, juce::jmin (limit - 1, QORPanelElement::maxExtraParameters), element.extraParameterCount);
        count = 1 + extras;
        numbers[0] = juce::jmax (-1, element.parameter);

        for (int i = 0; i < extras; ++i)
            numbers[(size_t) i + 1] = juce::jmax (-1, element.extraParameters[(size_t) i]);
    }

    /** The number at a position; -1 past the count or where the element names none. */
    int operator[] (int i) const noexcept { return juce::isPositiveAndBelow (i, count) ? numbers[(size_t) i] : -1; }

    /** The parameter at a position in a module found by the binding; null when it has none. */
    QORParameter* find (const QORModule& m, int i) const noexcept { return QORModuleFaceBinding::findParameter (m, (*this)[i]); }

    int count = 1;
    std::array<int, capacity> numbers;
};
