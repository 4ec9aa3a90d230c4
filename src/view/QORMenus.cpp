#include "QORMenus.h"

#include <algorithm>
#include <vector>

namespace QORMenus
{
namespace
{
struct Shown
{
    juce::Component::SafePointer<juce::Component> menu, opener;
};

// Under the message manager's lock; a menu that has gone leaves it at the next call.
std::vector<Shown>& shownMenus()
{
    static std::vector<Shown> shown;
    return shown;
}

void forgetGoneMenus()
{
    auto& shown = shownMenus();
    shown.erase (std::remove_if (shown.begin(), shown.end(), [] (const Shown& s)
                                 { return s.menu == nullptr; }),
                 shown.end());
}

// The framework's menu window stands modal and temporary: a box or a dialog
// is neither temporary nor drawn as a menu.
bool isMenuWindow (const juce::Component& c)
{
    if (auto* peer = c.getPeer())
        return (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;

    return false;
}

// What Escape does in the menu: it closes with its submenus, choosing
// nothing, so no command and no callback acts on a choice. Its window is
// deleted later, after the look and feel of a window that goes with it.
void dismiss (juce::Component& menu)
{
    menu.setLookAndFeel (nullptr);
    menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}

// The menus standing now: their windows, the root menu's alone of each.
juce::Array<juce::Component*> openMenus()
{
    juce::Array<juce::Component*> menus;
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* c = modals.getModalComponent (i); c != nullptr && isMenuWindow (*c))
            menus.add (c);

    return menus;
}
} // namespace

void showAsync (juce::Component& opener, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                std::function<void (int)> callback)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    forgetGoneMenus();
    auto& modals = *juce::ModalComponentManager::getInstance();
    const auto modalsBefore = modals.getNumModalComponents();

    menu.showMenuAsync (options,
                        [callback = std::move (callback), safeOpener = juce::Component::SafePointer<juce::Component> (&opener)] (int id)
                        {
                            // The menu windows are gone by now: whatever of ours they
                            // covered is drawn again at once, not when the pointer moves.
                            auto& desktop = juce::Desktop::getInstance();

                            for (int i = desktop.getNumComponents(); --i >= 0;)
                                if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                                    window->repaint();

                            if (callback != nullptr && safeOpener != nullptr)
                                callback (id);
                        });

    // The menu's window, made modal last (an empty menu makes none).
    if (modals.getNumModalComponents() > modalsBefore)
        if (auto* shown = modals.getModalComponent (0))
            shownMenus().push_back ({ shown, &opener });
}

namespace
{
void dismissShownIf (const std::function<bool (const juce::Component* opener)>& belongs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    forgetGoneMenus();

    for (const auto& s : std::vector<Shown> (shownMenus()))
        if (s.menu != nullptr && (s.opener == nullptr || belongs (s.opener.getComponent())))
            dismiss (*s.menu);

    forgetGoneMenus();
}
} // namespace

void dismissOrphans()
{
    dismissShownIf ([] (const juce::Component*)
                    { return false; });
}

void dismissMenusOpenedIn (const juce::Component& window)
{
    dismissShownIf ([&window] (const juce::Component* opener)
                    { return opener == &window || window.isParentOf (opener) || ! opener->isShowing(); });
}

void dismissMenusDrawnWith (const juce::LookAndFeel& lookAndFeel)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (auto* menu : openMenus())
        if (&menu->getLookAndFeel() == &lookAndFeel)
            dismiss (*menu);
}
} // namespace QORMenus
