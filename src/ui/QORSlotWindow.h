#pragma once

#include "editor/QOREditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  One slot's window inside the main window's slot area, until the patch
    editor's own slot window takes its place: its title is "SLOT A" to "SLOT D"
    and the patch name, it draws the modules of the poly area where they stand,
    and a module type dragged from the palette onto it is added there through
    the editor core. It reads the model only in update(), under the editor's
    lock, and keeps a copy of what it draws.
*/
class QORSlotWindow final : public juce::DocumentWindow
{
public:
    QORSlotWindow (QOREditor* editorToUse, int slotIndex);
    ~QORSlotWindow() override;

    /** The polled refresh (message thread): the title and the modules, when they changed. */
    void update();

    void closeButtonPressed() override { setVisible (false); }

    /** Set once the main component has brought the selected window forward:
        from then on a click in the window selects its slot.
    */
    bool selectsSlotOnActivation = false;

    const int slot;

    struct ShownModule
    {
        int index, type, column, row, height;
        juce::String name;
        bool operator== (const ShownModule& o) const
        {
            return index == o.index && type == o.type && column == o.column && row == o.row && height == o.height && name == o.name;
        }
    };

    const std::vector<ShownModule>& getShownModules() const noexcept { return shown; }

private:
    class Area;

    QOREditor* editor;
    std::vector<ShownModule> shown;
    std::unique_ptr<Area> area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSlotWindow)
};
