/*
 * Shows one area of a patch as module faces and cables, and keeps them in step with the model. The
 * constructor and update() take the editor's lock, reach the section through the shared
 * shownPatch, and rebuild only when the serials differ from those shown. Faces are built before
 * cables, because each cable is given the jacks found on the faces. Mouse and palette calls go to
 * the gesture object and menu calls to the menus object; the gesture object works on this canvas's
 * own members and sets refreshSuspended to hold update() off while it does. Hit tests, placement
 * rules and the final add of a module stay here for both to use.
 */
#include "QORSectionComponent.h"

#include "view/QORConstantTables.h"
#include "view/QORSectionGesture.h"
#include "view/QORRefusedEdit.h"
#include "view/QORSectionMenus.h"

#include "model/QORModuleTable.h"

namespace
{
// Writes type as soon as the description holds a whole number, even when the answer is then false,
// so a caller may use type only after true.
bool isModuleType (const juce::var& description, int& type)
{
    if (! (description.isInt() || description.isInt64()))
        return false;

    type = (int) description;
    return QORModuleDefinitionTable::isValidType (type) && type > 0 && moduleDefinitions.isDefined (type);
}
} // namespace

//==============================================================================
QORSectionComponent::QORSectionComponent (QOREditor* e, QORSlot* s, QORSection* sec)
    : editor (e),
      slotIndex (s != nullptr ? s->index : -1),
      location (sec != nullptr ? sec->location : 0),
      gesture (std::make_unique<QORSectionGesture> (*this)),
      menus (std::make_unique<QORSectionMenus> (*this))
{
    jassert (editor != nullptr && s != nullptr && sec != nullptr);
    setOpaque (true);
    std::copy (cableColours.begin(), cableColours.end(), colourTable.begin());
    // All seven colours start visible; the patch's own flags are taken over by
    // followCableVisibility() in the first update() that reads the model.
    cableVisible.fill (true);

    {
        // Held from the ownership test to the last cable, so that the section tested is the one
        // the faces and cables are built from.
        const juce::ScopedLock sl (editor->lock);

        // The canvas keeps the patch that owns its section; a section that is no
        // longer the slot's is shown empty, and the slot window replaces the canvas.
        if (s->patch != nullptr && s->patch->getSection (location) == sec)
        {
            shownPatch = s->patch;
            rebuildModules (s, *sec);
            rebuildCables (*sec);
        }
    }

    setSize (canvasWidth, canvasHeight);
}

QORSectionComponent::~QORSectionComponent()
{
    // Children are taken out from the last to the first, so removing one does not shift the
    // indices still to be visited.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    // The cables were built with pointers to the faces' jacks, so they are deleted while the faces
    // still exist.
    cableComponents.clear();
    moduleComponents.clear();
}

//==============================================================================
bool QORSectionComponent::isShown (const QORPatch::Ptr& patch) const { return editor->slotHolds (slotIndex, patch.get()); }

// Looks only at the canvas's own patch, so it still answers after the slot has gone on to another
// one. findShownSection() adds the test that the slot holds this patch.
QORSection* QORSectionComponent::getShownSection() const { return shownPatch != nullptr ? shownPatch->getSection (location) : nullptr; }

QORSection* QORSectionComponent::findShownSection() const { return isShown (shownPatch) ? getShownSection() : nullptr; }

// Read anew for each edit and sent along with it; 0 stands for no synth or no such slot.
int QORSectionComponent::currentPatchId() const
{
    auto* current = editor->synth != nullptr ? editor->synth->getSlot (slotIndex) : nullptr;
    return current != nullptr ? current->patchId : 0;
}

//==============================================================================
void QORSectionComponent::addModuleComponent (QORSlot* slot, QORSection& section, QORModule& module)
{
    auto* face = new QORModuleComponent (editor, slot, &section, &module, this);
    // The face itself lets clicks through to the canvas, which finds the module by position, while
    // the face's child controls can still receive theirs.
    face->setInterceptsMouseClicks (false, true);
    moduleComponents.add (face);
    addAndMakeVisible (face);
}

void QORSectionComponent::addCableComponent (const QORCable& cable)
{
    // Turns a cable end into the jack on screen. An absent end, or one whose module has no face,
    // gives nullptr, and the cable component is made all the same.
    auto findJack = [this] (const QORConnector* c) -> QORInOutComponent*
    {
        if (c == nullptr)
            return nullptr;

        // Only the first face of that module index is searched.
        for (auto* face : moduleComponents)
            if (face->getModuleIndex() == c->moduleIndex)
                return face->findJack (c->direction, c->index);

        return nullptr;
    };

    auto* component = new QORCableComponent (cable, findJack (cable.from), findJack (cable.to), colourTable);
    component->setAlwaysOnTop (true);
    component->setSize (100, 100);
    addChildComponent (component);
    // A colour outside 0 to 6 has no visibility flag and is shown regardless: colour 7 is visible,
    // while colour 2 follows cableVisible[2].
    component->setVisible (! juce::isPositiveAndBelow (cable.colour, 7) || cableVisible[(size_t) cable.colour]);
    component->updatePath (&cable);

    cableComponents.add (component);
    // cableEntries runs parallel to cableComponents: entry i describes component i. Both must be
    // filled and cleared together, since cablesChanged() judges by the entries and update() then
    // uses the components by position. A missing from end is kept as -1.
    cableEntries.push_back ({ cable.serial, cable.from != nullptr ? cable.from->moduleIndex : -1,
                              cable.from != nullptr ? cable.from->index : -1,
                              cable.from != nullptr ? cable.from->direction : -1 });
}

// Leaves the canvas without cables, so a caller has to follow it with rebuildCables(). Call with
// the lock held, as the section's modules are walked here.
void QORSectionComponent::rebuildModules (QORSlot* slot, QORSection& section)
{
    // The cables point at the faces' jacks: they go first.
    for (int i = cableComponents.size(); --i >= 0;)
        removeChildComponent (cableComponents[i]);

    cableComponents.clear();
    cableEntries.clear();

    for (int i = moduleComponents.size(); --i >= 0;)
        removeChildComponent (moduleComponents[i]);

    moduleComponents.clear();
    // The face it pointed at has just been deleted.
    pressedModule = nullptr;

    // Faces are added in the section's order, which modulesChanged() relies on when it compares
    // the two lists place by place.
    for (auto* module : section.modules)
        addModuleComponent (slot, section, *module);

    ++moduleBuilds;
}

// Replaces the cables only; the faces stay, so their current jacks are looked up again for each
// cable.
void QORSectionComponent::rebuildCables (QORSection& section)
{
    for (int i = cableComponents.size(); --i >= 0;)
        removeChildComponent (cableComponents[i]);

    cableComponents.clear();
    cableEntries.clear();

    forEachCable (section, [this] (const QORCable& cable)
                  { addCableComponent (cable); });
    ++cableBuilds;
}

bool QORSectionComponent::modulesChanged (const QORSection& section) const
{
    // Equal sizes also make the unchecked access in the loop below valid for both arrays.
    if (moduleComponents.size() != section.modules.size())
        return true;

    // Serials are compared by position, so a mere change of order counts too. With 4, 9 in the
    // model and 4, 7 on screen, the second place differs and the faces are rebuilt.
    for (int i = 0; i < moduleComponents.size(); ++i)
        if (section.modules.getUnchecked (i)->serial != moduleComponents.getUnchecked (i)->getModuleSerial())
            return true;

    return false;
}

// Walks the model's cables once against the entries, by position. The bound is tested before an
// entry is read, which covers a model with more cables than are shown.
bool QORSectionComponent::cablesChanged (const QORSection& section) const
{
    size_t i = 0;
    bool changed = false;

    forEachCable (section, [&] (const QORCable& cable)
                  {
                      changed = changed || i >= cableEntries.size() || cableEntries[i].serial != cable.serial;
                      ++i; });

    // Catches cables missing at the end of the model: with 5, 6, 7 shown and 5, 6 in the model, no
    // place differs, but i ends at 2 against 3 entries.
    return changed || i != cableEntries.size();
}

void QORSectionComponent::update()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refreshSuspended || menus->isOpen())
        return;

    // Nothing moved in the model since the last full pass: the faces and cables
    // show it already, and nothing is touched (this runs for every canvas
    // thirty times a second). Read before the pass, so a change noted during
    // it is looked at again next time.
    const auto revision = editor->modelRevision.load();

    // Tested before the lock is taken, so an idle canvas does not compete for it at every poll.
    if (shownRevision == revision)
        return;

    const juce::ScopedLock sl (editor->lock);

    // A canvas of a patch the slot no longer holds waits for the slot window to
    // replace it; its faces read nothing meanwhile.
    auto* section = findShownSection();

    // shownRevision is left as it was, so the next poll tries again.
    if (section == nullptr)
        return;

    // rebuildModules() drops the cables as well, so they are rebuilt in this branch even when no
    // cable changed.
    if (modulesChanged (*section))
    {
        rebuildModules (editor->synth->getSlot (slotIndex), *section);
        rebuildCables (*section);
    }
    else if (cablesChanged (*section))
    {
        rebuildCables (*section);
    }

    // Done before the cable loop below, which reads cableVisible for cables whose colour has
    // changed.
    followCableVisibility();
    shownRevision = revision;
    ++modelReads;

    for (auto* face : moduleComponents)
        face->update();

    // The cables stand in the order they were built in (cablesChanged has just
    // compared them): each component is handed the cable found in its place.
    int i = 0;

    forEachCable (*section, [&] (const QORCable& cable)
                  {
                      // OwnedArray gives nullptr for an index out of range, hence the test.
                      if (auto* c = cableComponents[i++])
                      {
                          const auto wasColour = c->colour;

                          // The visibility still set on the component belongs to its old colour. A
                          // cable going from hidden colour 1 to shown colour 3 must appear now,
                          // because followCableVisibility() acts only when a flag changes.
                          if (c->updatePath (&cable) && c->colour != wasColour && juce::isPositiveAndBelow (c->colour, 7))
                              c->setVisible (cableVisible[(size_t) c->colour]);
                      } });
}

// Needs a shownPatch, which update() has made sure of. Only colours whose flag differs are
// touched, so cables are not set again at each pass.
void QORSectionComponent::followCableVisibility()
{
    for (int k = 0; k < 7; ++k)
    {
        if (shownPatch->cableVisible[(size_t) k] == cableVisible[(size_t) k])
            continue;

        cableVisible[(size_t) k] = shownPatch->cableVisible[(size_t) k];

        for (auto* c : cableComponents)
            if (c->colour == k)
                c->setVisible (cableVisible[(size_t) k]);
    }
}

//==============================================================================
int QORSectionComponent::findModuleAt (juce::Point<int> position) const
{
    // Gives a place in moduleComponents, not the module's own index in the patch; where faces
    // overlap, the first in the list wins.
    for (int i = 0; i < moduleComponents.size(); ++i)
        if (moduleComponents[i]->getBounds().contains (position))
            return i;

    return -1;
}

QORSectionComponent::JackHit QORSectionComponent::findJackAt (juce::Point<int> position) const
{
    const auto m = findModuleAt (position);

    if (m < 0)
        return {};

    auto* face = moduleComponents[m];
    // Jack bounds are relative to their face: a pointer at (230, 70) over a face at (200, 60) is
    // tested as (30, 10).
    const auto local = position - face->getPosition();

    for (int j = 0; j < face->connectorComponents.size(); ++j)
        if (face->connectorComponents[j]->getBounds().contains (local))
            return { m, j };

    return {};
}

// Goes from screen back to model one step at a time: the hit must be in range, the slot must still
// hold the patch, and the face must find its module. An empty hit has module -1 and fails the
// first test. Use the result only while the lock is held.
QORConnector* QORSectionComponent::findConnector (JackHit hit) const
{
    if (! juce::isPositiveAndBelow (hit.module, moduleComponents.size()) || findShownSection() == nullptr)
        return nullptr;

    auto* face = moduleComponents.getUnchecked (hit.module);
    auto* module = face->findModule();
    auto* jack = face->connectorComponents[hit.jack];
    return module != nullptr && jack != nullptr ? jack->findConnector (*module) : nullptr;
}

// The far edges are inclusive: an area whose right side is exactly 2560 still fits.
bool QORSectionComponent::fitsCanvas (juce::Rectangle<int> area) const noexcept
{
    // A row the canvas has no room for would not fit the instrument's 7 bits either.
    return area.getX() >= 0 && area.getY() >= 0 && area.getRight() <= canvasWidth && area.getBottom() <= canvasHeight;
}

// Areas that only share an edge do not intersect, so modules may stand directly against each
// other. A moved module passes its own face as except, or it would collide with its old place; a
// new one passes nullptr.
bool QORSectionComponent::overlapsModule (juce::Rectangle<int> area, const QORModuleComponent* except) const
{
    for (auto* face : moduleComponents)
        if (face != except && face->getBounds().intersects (area))
            return true;

    return false;
}

//==============================================================================
std::optional<QORSectionComponent::MenuTarget> QORSectionComponent::findJackMenuTarget (juce::Point<int> position)
{
    return menus->findJackTarget (position);
}

std::optional<QORSectionComponent::MenuTarget> QORSectionComponent::findModuleMenuTarget (juce::Point<int> position)
{
    return menus->findModuleTarget (position);
}

QORSectionComponent::MenuTarget QORSectionComponent::makeAddMenuTarget (juce::Point<int> position)
{
    return menus->makeAddTarget (position);
}

juce::PopupMenu QORSectionComponent::buildJackMenu() { return QORSectionMenus::buildJackMenu(); }

juce::PopupMenu QORSectionComponent::buildModuleMenu (const MenuTarget& target) { return QORSectionMenus::buildModuleMenu (target); }

juce::PopupMenu QORSectionComponent::buildAddModuleMenu() { return QORSectionMenus::buildAddModuleMenu(); }

bool QORSectionComponent::applyJackMenuChoice (const MenuTarget& target, int id) { return menus->applyJackChoice (target, id); }

bool QORSectionComponent::applyModuleMenuChoice (const MenuTarget& target, int id) { return menus->applyModuleChoice (target, id); }

bool QORSectionComponent::applyAddModuleMenuChoice (const MenuTarget& target, int id)
{
    return menus->applyAddModuleChoice (target, id);
}

//==============================================================================
void QORSectionComponent::press (juce::Point<int> position, juce::ModifierKeys modifiers, int clickCount)
{
    gesture->press (position, modifiers, clickCount);
}

void QORSectionComponent::drag (juce::Point<int> position) { gesture->drag (position); }

void QORSectionComponent::release (juce::Point<int> position) { gesture->release (position); }

void QORSectionComponent::dragEnter (int type, juce::Point<int> position) { gesture->dragEnter (type, position); }

void QORSectionComponent::dragMove (juce::Point<int> position) { gesture->dragMove (position); }

void QORSectionComponent::dragExit() { gesture->dragExit(); }

bool QORSectionComponent::drop (int type) { return gesture->drop (type); }

// Answers false in two ways: a broken placement rule returns silently, while a patch that is gone
// or an edit the editor refuses is reported to the musician.
bool QORSectionComponent::addModuleAt (const QORPatch::Ptr& patch, int type, juce::Point<int> position)
{
    auto added = false;

    {
        const juce::ScopedLock sl (editor->lock);

        if (isShown (patch) && patch == shownPatch)
        {
            // What the rules of the area refuse is shown while the module is dragged.
            const auto place = QORSectionGesture::snapped (position);
            const juce::Rectangle<int> area (place.x, place.y, QORModuleComponent::columnWidth,
                                             moduleDefinitions[type].height * QORModuleComponent::rowHeight);

            if (! mayAdd (*getShownSection(), type) || ! fitsCanvas (area))
                return false;

            // The editor counts in columns and rows, so the pixels are divided down to whole
            // cells; a negative result means nothing was added.
            added = editor->addModule (slotIndex, currentPatchId(), location, type,
                                       position.x / QORModuleComponent::columnWidth,
                                       position.y / QORModuleComponent::rowHeight)
                    >= 0;
        }
    }

    // Reached after the lock's scope above has closed.
    if (! added)
        QORRefusedEdit::tell (*editor, "The module was not added", slotIndex, patch.get());

    return added;
}

// Types 1, 2, 63 and 65 are refused once the section's matching flag is set. Type 127 is refused
// in the poly area altogether and elsewhere once hasPolyAreaIn is set; other types have no limit
// here.
bool QORSectionComponent::mayAdd (const QORSection& s, int type) noexcept
{
    switch (type)
    {
        case 1: return ! s.hasKeyboard;
        case 2: return ! s.hasAudioIn;
        case 63: return ! s.hasKbdPatch;
        case 65: return ! s.hasMidiGlobal;
        case 127: return s.location != QORSectionLocation::poly && ! s.hasPolyAreaIn;
        default: return true;
    }
}

void QORSectionComponent::itemDragEnter (const SourceDetails& details)
{
    // The canvas declares interest in every drag source, so drags that carry no module type are
    // sorted out here. Without dragEnter(), the later moves are ignored.
    if (int type = 0; isModuleType (details.description, type))
        dragEnter (type, details.localPosition);
}

void QORSectionComponent::itemDragMove (const SourceDetails& details) { dragMove (details.localPosition); }

void QORSectionComponent::itemDragExit (const SourceDetails&) { dragExit(); }

void QORSectionComponent::itemDropped (const SourceDetails& details)
{
    int type = -1;

    if (isModuleType (details.description, type))
        drop (type);
    else
        dragExit();
}

//==============================================================================
void QORSectionComponent::mouseDown (const juce::MouseEvent& e) { press (e.getPosition(), e.mods, e.getNumberOfClicks()); }

void QORSectionComponent::mouseDrag (const juce::MouseEvent& e) { drag (e.getPosition()); }

void QORSectionComponent::mouseUp (const juce::MouseEvent& e) { release (e.getPosition()); }

void QORSectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (QORCableComponent::darkened (findColour (juce::ResizableWindow::backgroundColourId)));
}

// Drawn after the children, so outlines and the cable being pulled lie over the faces.
void QORSectionComponent::paintOverChildren (juce::Graphics& g) { gesture->paint (g); }
