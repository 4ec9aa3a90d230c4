#pragma once

#include "editor/QOREditor.h"
#include "view/QORCableComponent.h"
#include "view/QORModuleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QORSectionGesture;
class QORSectionMenus;

/*  The canvas of one editable area of a patch (poly or common): one module
    face per module, one cable per cable of the area's graph, and the place
    where the user edits the area with the mouse and drops modules from the
    palette.

    It never listens to the model: the slot window's 33 ms poll calls update(),
    which holds the editor's lock while it compares the model with what the
    canvas shows, unless the editor's model revision says nothing changed since. Modules and cables are known by their never-reused serials,
    so a module or cable removed and another made between two refreshes is
    noticed even when the counts stay the same. The canvas keeps the patch it
    shows (shared) and its area's location, never a pointer into the patch:
    the section, and each module, connector and cable, is found again at each
    refresh and gesture, and the faces and cables are handed only what was
    found.

    Every edit is made for the patch object the canvas was built for: when the
    slot holds another one by then (a file loaded, a patch reported by the
    instrument, a reconnect), the gesture or menu choice is dropped and nothing
    is sent. The gestures are plain methods that the mouse handlers forward to;
    their steps are QORSectionGesture's, and the menus are QORSectionMenus'.

    Message thread only.
*/
class QORSectionComponent final : public juce::Component,
                                  public juce::DragAndDropTarget
{
public:
    /** The slot and section are read while the canvas is built; neither is kept. */
    QORSectionComponent (QOREditor* editor, QORSlot* slot, QORSection* section);
    ~QORSectionComponent() override;

    /** The section of the patch the canvas shows (null when it shows none).
        Hold the editor's lock, and let go of the section before the lock.
    */
    QORSection* getShownSection() const;

    /** The patch the canvas was built for. */
    const QORPatch::Ptr& getShownPatch() const noexcept { return shownPatch; }

    /** The polled refresh; nothing while a gesture or a palette drag is in progress. */
    void update();

    /** The refresh passes that read the model: those in which its revision had moved. */
    int getNumModelReads() const noexcept { return modelReads; }

    //==============================================================================
    /** What a menu was opened on: the patch, the place, and the module and jack under
        the pointer (module -1 and connector -1 when none). A choice is applied to
        this, never to what stands there when the choice is made.
    */
    struct MenuTarget
    {
        QORPatch::Ptr patch;
        juce::Point<int> position;
        int moduleIndex = -1;
        juce::uint64 moduleSerial = 0;
        juce::String moduleName;
        int connector = -1, direction = -1;
        // The cable whose end is under the pointer: its serial and its from end.
        juce::uint64 cableSerial = 0;
        int fromModule = -1, fromConnector = -1, fromDirection = -1;
    };

    enum MenuIds
    {
        disconnectId = 100,
        deleteModuleId = 100,
        addModuleBase = 1000
    };

    /** The pointer's jack menu target: a jack with a cable end under the pointer. */
    std::optional<MenuTarget> findJackMenuTarget (juce::Point<int> position);
    std::optional<MenuTarget> findModuleMenuTarget (juce::Point<int> position);
    MenuTarget makeAddMenuTarget (juce::Point<int> position);

    static juce::PopupMenu buildJackMenu();
    static juce::PopupMenu buildModuleMenu (const MenuTarget& target);
    static juce::PopupMenu buildAddModuleMenu();

    /** Apply a chosen id; 0 and ids of no item do nothing. @returns true when an edit was made */
    bool applyJackMenuChoice (const MenuTarget& target, int id);
    bool applyModuleMenuChoice (const MenuTarget& target, int id);
    bool applyAddModuleMenuChoice (const MenuTarget& target, int id);

    //==============================================================================
    // The gestures, in canvas coordinates; the mouse handlers forward here.
    // A press with a menu modifier opens the menu asynchronously.
    void press (juce::Point<int> position, juce::ModifierKeys modifiers, int clickCount);
    void drag (juce::Point<int> position);
    void release (juce::Point<int> position);

    /** The one-per-area rule: may a module of the type be added to the section? Hold the lock. */
    static bool mayAdd (const QORSection& section, int type) noexcept;

    /** Drop gestures, for the palette's drags and for tests. */
    void dragEnter (int type, juce::Point<int> position);
    void dragMove (juce::Point<int> position);
    void dragExit();
    bool drop (int type);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    //==============================================================================
    static constexpr int canvasWidth = 2560;
    static constexpr int canvasHeight = 1920;

    QOREditor* editor;
    QORModuleComponent* pressedModule = nullptr;
    juce::Rectangle<int> targetBounds;
    bool moving = false;
    bool paletteDragOver = false;
    bool dropAllowed = false;
    int grabOffsetY = 0;
    bool drawingCable = false;
    bool gestureConsumed = false;
    juce::Point<int> cableStart;
    juce::Point<int> cableEnd;
    juce::OwnedArray<QORModuleComponent> moduleComponents;
    juce::OwnedArray<QORCableComponent> cableComponents;
    const juce::Colour moveOutlineColour { 0x80ffff00 };
    const juce::Colour dropOutlineColour { 0x80ff0000 };
    QORInOutComponent* pressedJack = nullptr;
    bool refreshSuspended = false;
    std::array<juce::Colour, 7> colourTable;
    int cableSignalKind = 0;
    bool targetConnectable = false;
    std::array<bool, 7> cableVisible;

    /** How many times the modules, and the cables, were built anew (for tests). */
    int moduleBuilds = 0, cableBuilds = 0;

private:
    //==============================================================================
    friend class QORSectionGesture;
    friend class QORSectionMenus;

    struct CableEntry
    {
        juce::uint64 serial;
        int fromModule, fromConnector, fromDirection;
    };

    struct JackHit
    {
        int module = -1; // in moduleComponents
        int jack = -1;   // in that face's connectorComponents
    };

    // With the lock held: the section when the slot still holds the patch this
    // canvas shows, else nullptr (and every edit is dropped).
    QORSection* findShownSection() const;
    bool isShown (const QORPatch::Ptr& patch) const;
    int currentPatchId() const;

    /** Calls f for every cable of the section, net by net, as getCables lists them, without building a list. */
    template <typename Function>
    static void forEachCable (const QORSection& section, Function&& f)
    {
        for (auto* net : section.connections.nets)
            for (auto* cable : net->cables)
                f (*cable);
    }

    // With the lock held, from the section of the shown patch; the slot is only
    // handed to the faces as they are built.
    void addModuleComponent (QORSlot* slot, QORSection& section, QORModule& module);
    void addCableComponent (const QORCable& cable);
    void rebuildModules (QORSlot* slot, QORSection& section);
    void rebuildCables (QORSection& section);
    void followCableVisibility();
    bool modulesChanged (const QORSection& section) const;
    bool cablesChanged (const QORSection& section) const;

    int findModuleAt (juce::Point<int> position) const;
    JackHit findJackAt (juce::Point<int> position) const;

    /** With the lock held: the connector of a face's jack, when that face's module still stands. */
    QORConnector* findConnector (JackHit hit) const;

    bool fitsCanvas (juce::Rectangle<int> area) const noexcept;
    bool overlapsModule (juce::Rectangle<int> area, const QORModuleComponent* except) const;
    bool addModuleAt (const QORPatch::Ptr& patch, int type, juce::Point<int> position);

    QORPatch::Ptr shownPatch;
    const int slotIndex;
    const int location;
    std::vector<CableEntry> cableEntries;

    // The editor's model revision at the last full pass; none before the first.
    juce::uint64 shownRevision = ~juce::uint64 (0);
    int modelReads = 0;

    std::unique_ptr<QORSectionGesture> gesture;
    std::unique_ptr<QORSectionMenus> menus;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QORSectionComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORSectionComponent)
};
