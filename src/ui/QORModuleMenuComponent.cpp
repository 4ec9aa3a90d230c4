/*
 * Builds a tabbed palette of picture buttons from one static table of module type ids. Each table
 * row becomes a page and its tab, and each id in the row a button that finds its picture by
 * resource name and its tooltip in moduleDefinitions. Pressing a button hands its id to the drag
 * container above it, which carries it to a drop target. The palette owns the pages and the tabs
 * only point at them, which fixes the order of teardown.
 */
#include "QORModuleMenuComponent.h"

#include "model/QORModuleTable.h"
#include "view/resources/QOREmbeddedResources.h"

namespace
{
struct PageRow
{
    const char* name;
    std::vector<int> types;
};

// clang-format off
const std::vector<PageRow>& pageRows()
{
    // Built on the first call and kept, so the references getPageTypes returns stay valid. A row's
    // position is its page number, and the ten rows must agree with numPages; the order of the ids
    // is the order of the buttons.
    static const std::vector<PageRow> rows {
        { "InOut",  { 1, 63, 65, 2, 127, 5, 4, 3, 67, 100 } },
        { "Osc",    { 97, 7, 8, 9, 107, 96, 14, 10, 11, 12, 13, 106, 85, 31, 95, 58 } },
        { "LFO",    { 24, 25, 26, 80, 27, 28, 29, 30, 68, 33, 34, 110, 35, 99 } },
        { "Env",    { 20, 84, 23, 46, 52, 71 } },
        { "Filter", { 86, 87, 50, 49, 51, 92, 45, 108, 32, 103, 104 } },
        { "Mixer",  { 19, 40, 44, 18, 47, 113, 114, 111, 112, 76, 79, 88, 81 } },
        { "Audio",  { 61, 62, 74, 54, 78, 53, 82, 94, 102, 57, 83, 21, 105, 117, 118 } },
        { "Ctrl",   { 43, 39, 48, 16, 72, 75, 98, 22, 66, 115 } },
        { "Logic",  { 36, 64, 38, 37, 70, 73, 59, 89, 69, 77 } },
        { "Seq",    { 17, 91, 15, 90 } },
    };
    return rows;
}
// clang-format on

juce::Image pictureOf (int moduleType)
{
    int size = 0;
    const auto name = "moduleid" + juce::String (moduleType) + "_png";
    const auto* data = getEmbeddedResource (name.toRawUTF8(), size);

    // The cache keys on the bytes' address, so each picture is decoded once.
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::String tooltipOf (int moduleType)
{
    // The id indexes the table unchecked, so an id added to a page needs a definition there.
    const auto& definition = moduleDefinitions[moduleType];
    return definition.longName + " (" + juce::String (definition.resources[0], 1) + "%)";
}
} // namespace

//==============================================================================
QORModuleButton::QORModuleButton (int moduleTypeToUse)
    : juce::ImageButton (juce::String()), moduleType (moduleTypeToUse)
{
    const auto picture = pictureOf (moduleType);
    const juce::Colour none (0);
    // The button keeps its own size and the picture is scaled to it in proportion; the transparent
    // overlays leave its colours unchanged in every state.
    setImages (false, true, true, picture, 1.0f, none, picture, 1.0f, none, picture, 1.0f, none, 0.0f);
    setTooltip (tooltipOf (moduleType));
}

// With no drag container among the parents, a press does nothing.
void QORModuleButton::mouseDown (const juce::MouseEvent&)
{
    // The press starts the drag at once and is never a click of the button.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (juce::var (moduleType), this, juce::ScaledImage (getNormalImage()), false);
}

//==============================================================================
QORPage::QORPage (const std::vector<int>& moduleTypes)
{
    // Opaque means nothing behind is drawn first, so paint has to fill the whole area.
    setOpaque (true);

    for (size_t i = 0; i < moduleTypes.size(); ++i)
    {
        buttons.push_back (std::make_unique<QORModuleButton> (moduleTypes[i]));
        addAndMakeVisible (*buttons.back());
        // A step of 26 leaves 2 pixels between buttons: the sixteenth, on the Osc page, starts at
        // 394 and ends at 418.
        buttons.back()->setBounds (4 + 26 * (int) i, 4, 24, 24);
    }

    setSize (700, 32);
}

QORPage::~QORPage()
{
    while (! buttons.empty())
        buttons.pop_back();
}

void QORPage::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

//==============================================================================
const char* QORModuleMenuComponent::getPageName (int page)
{
    return pageRows()[(size_t) page].name;
}

const std::vector<int>& QORModuleMenuComponent::getPageTypes (int page)
{
    return pageRows()[(size_t) page].types;
}

QORModuleMenuComponent::QORModuleMenuComponent()
{
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);

    for (const auto& row : pageRows())
        pages.push_back (std::make_unique<QORPage> (row.types));

    const auto colour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    // The false leaves each page owned by the pages vector; were the tabs to delete them too, they
    // would be freed twice.
    for (size_t i = 0; i < pages.size(); ++i)
        tabs->addTab (pageRows()[i].name, colour, pages[i].get(), false);

    addAndMakeVisible (*tabs);
    tabs->setBounds (0, 0, 450, 52);
    tabs->setTabBarDepth (20);
    // Comes after the tabs are made because it calls resized, which dereferences them and moves
    // them to 4, 4 with a size of 442 by 44.
    setSize (450, 52);
}

QORModuleMenuComponent::~QORModuleMenuComponent()
{
    setLookAndFeel (nullptr);
    // The tabs go before the pages they point at.
    tabs.reset();

    while (! pages.empty())
        pages.pop_back();
}

void QORModuleMenuComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void QORModuleMenuComponent::resized()
{
    tabs->setBounds (4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8));
}
