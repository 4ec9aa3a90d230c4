#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One module type's picture button in the palette. A press starts a drag
    whose description is the type id (an int in a var); it never clicks.
*/
class QORModuleButton final : public juce::ImageButton
{
public:
    explicit QORModuleButton (int moduleTypeToUse);

    void mouseDown (const juce::MouseEvent& e) override;

    const int moduleType;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORModuleButton)
};

/** One tab of the palette: the buttons of one module family, left to right. */
class QORPage final : public juce::Component
{
public:
    explicit QORPage (const std::vector<int>& moduleTypes);
    ~QORPage() override;

    void paint (juce::Graphics& g) override;

    const std::vector<std::unique_ptr<QORModuleButton>>& getButtons() const noexcept { return buttons; }

private:
    std::vector<std::unique_ptr<QORModuleButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORPage)
};

/*  The module palette: ten tabbed pages, one per module family, each with a
    picture button per module type. Pointing at a button shows the type's long
    name and its cycles figure; dragging it onto a patch area adds a module of
    that type there (the patch area is the drop target). It sends nothing and
    reads no patch.
*/
class QORModuleMenuComponent final : public juce::Component
{
public:
    QORModuleMenuComponent();
    ~QORModuleMenuComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numPages = 10;

    /** The tab names and the module type ids of each page, in tab order. */
    static const char* getPageName (int page);
    static const std::vector<int>& getPageTypes (int page);

    QORPage& getPage (int page) const { return *pages[(size_t) page]; }
    juce::TabbedComponent& getTabs() const noexcept { return *tabs; }

private:
    std::vector<std::unique_ptr<QORPage>> pages;
    std::unique_ptr<juce::TabbedComponent> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORModuleMenuComponent)
};
