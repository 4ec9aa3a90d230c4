#include "QORMenus.h"

namespace QORMenus
{
void showAsync (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback)
{
    menu.showMenuAsync (options,
                        [callback = std::move (callback)] (int id)
                        {
                            // The menu windows are gone by now: whatever of ours they
                            // covered is drawn again at once, not when the pointer moves.
                            auto& desktop = juce::Desktop::getInstance();

                            for (int i = desktop.getNumComponents(); --i >= 0;)
                                if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                                    window->repaint();

                            if (callback != nullptr)
                                callback (id);
                        });
}
} // namespace QORMenus
