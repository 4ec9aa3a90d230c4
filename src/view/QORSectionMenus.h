#pragma once

#include "view/QORSectionComponent.h"

/*  The context menus of a section canvas: on a jack with a cable end under the
    pointer (disconnect it, or give its net a colour), on a module (delete it)
    and on the free canvas (add a module of any type, family by family, with the
    load it puts on the instrument).

    A menu is opened on what stood under the pointer then (its MenuTarget) and
    shows asynchronously; the canvas's refresh waits while one is open. The
    choice is applied to that target, through the editor core, only while its
    module still stands in the patch the canvas shows; otherwise it is dropped.
    Message thread only.
*/
class QORSectionMenus final
{
public:
    using Target = QORSectionComponent::MenuTarget;

    explicit QORSectionMenus (QORSectionComponent& canvasToUse) noexcept : canvas (canvasToUse) {}

    std::optional<Target> findJackTarget (juce::Point<int> position) const;
    std::optional<Target> findModuleTarget (juce::Point<int> position) const;
    Target makeAddTarget (juce::Point<int> position) const;

    static juce::PopupMenu buildJackMenu();
    static juce::PopupMenu buildModuleMenu (const Target& target);
    static juce::PopupMenu buildAddModuleMenu();

    /** Apply a chosen id; 0 and ids of no item do nothing. @returns true when an edit was made */
    bool applyJackChoice (const Target& target, int id);
    bool applyModuleChoice (const Target& target, int id);
    bool applyAddModuleChoice (const Target& target, int id);

    /** Open the menu for what lies under a press, when something does. */
    void openJackMenu (juce::Point<int> position);
    void openModuleMenu (juce::Point<int> position);
    void openAddModuleMenu (juce::Point<int> position);

    /** A menu opened here has not been closed yet. */
    bool isOpen() const noexcept { return menusOpen > 0; }

private:
    using Apply = bool (QORSectionComponent::*) (const Target&, int);

    void show (juce::PopupMenu menu, Target target, Apply apply);

    // With the lock held: the module a menu was opened on, while it still stands
    // in the patch the slot holds, else nullptr.
    QORModule* findTargetModule (const Target& target) const;

    QORSectionComponent& canvas;
    int menusOpen = 0;
};
