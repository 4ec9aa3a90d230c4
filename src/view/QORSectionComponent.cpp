#include "QORSectionComponent.h"

#include "view/QORFonts.h"
#include "view/QORMenus.h"
#include "view/QORRefusedEdit.h"

#include "view/QORConstantTables.h"

#include "model/QORModuleTable.h"

namespace
{

/** Calls f for every cable of the section, net by net, as getCables lists them, without building a list. */
template <typename Function>
void forEachCable (const QORSection& section, Function&& f)
{
    for (auto* net : section.connections.nets)
        for (auto* cable : net->cables)
            f (*cable);
}

juce::Point<int> snapped (juce::Point<int> p) noexcept
{
    return { p.x / QORModuleComponent::columnWidth * QORModuleComponent::columnWidth,
             p.y / QORModuleComponent::rowHeight * QORModuleComponent::rowHeight };
}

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
    : editor (e), slotIndex (s != nullptr ? s->index : -1), location (sec != nullptr ? sec->location : 0)
{
    jassert (editor != nullptr && s != nullptr && sec != nullptr);
    setOpaque (true);
    std::copy (cableColours.begin(), cableColours.end(), colourTable.begin());
    cableVisible.fill (true);

    {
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
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    cableComponents.clear();
    moduleComponents.clear();
}

//==============================================================================
bool QORSectionComponent::isShown (const QORPatch::Ptr& patch) const { return editor->slotHolds (slotIndex, patch.get()); }

QORSection* QORSectionComponent::getShownSection() const { return shownPatch != nullptr ? shownPatch->getSection (location) : nullptr; }

QORSection* QORSectionComponent::findShownSection() const { return isShown (shownPatch) ? getShownSection() : nullptr; }

int QORSectionComponent::currentPatchId() const
{
    auto* current = editor->synth != nullptr ? editor->synth->getSlot (slotIndex) : nullptr;
    return current != nullptr ? current->patchId : 0;
}

//==============================================================================
void QORSectionComponent::addModuleComponent (QORSlot* slot, QORSection& section, QORModule& module)
{
    auto* face = new QORModuleComponent (editor, slot, &section, &module, this);
    face->setInterceptsMouseClicks (false, true);
    moduleComponents.add (face);
    addAndMakeVisible (face);
}

void QORSectionComponent::addCableComponent (const QORCable& cable)
{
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
    component->setVisible (! juce::isPositiveAndBelow (cable.colour, 7) || cableVisible[(size_t) cable.colour]);
    component->updatePath (&cable);

    cableComponents.add (component);
    cableEntries.push_back ({ cable.serial, cable.from != nullptr ? cable.from->moduleIndex : -1,
                              cable.from != nullptr ? cable.from->index : -1,
                              cable.from != nullptr ? cable.from->direction : -1 });
}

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
    pressedModule = nullptr;

    for (auto* module : section.modules)
        addModuleComponent (slot, section, *module);

    ++moduleBuilds;
}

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
    if (moduleComponents.size() != section.modules.size())
        return true;

    for (int i = 0; i < moduleComponents.size(); ++i)
        if (section.modules.getUnchecked (i)->serial != moduleComponents.getUnchecked (i)->getModuleSerial())
            return true;

    return false;
}

bool QORSectionComponent::cablesChanged (const QORSection& section) const
{
    size_t i = 0;
    bool changed = false;

    forEachCable (section, [&] (const QORCable& cable)
                  {
                      changed = changed || i >= cableEntries.size() || cableEntries[i].serial != cable.serial;
                      ++i; });

    return changed || i != cableEntries.size();
}

void QORSectionComponent::update()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refreshSuspended || menusOpen > 0)
        return;

    const juce::ScopedLock sl (editor->lock);

    // A canvas of a patch the slot no longer holds waits for the slot window to
    // replace it; its faces read nothing meanwhile.
    auto* section = findShownSection();

    if (section == nullptr)
        return;

    // Nothing moved in the model since the last full pass: the faces and cables
    // show it already. Read before the pass, so a change noted during it is
    // looked at again next time.
    const auto revision = editor->modelRevision.load();

    if (shownRevision == revision)
    {
        followCableVisibility();
        return;
    }

    if (modulesChanged (*section))
    {
        rebuildModules (editor->synth->getSlot (slotIndex), *section);
        rebuildCables (*section);
    }
    else if (cablesChanged (*section))
    {
        rebuildCables (*section);
    }

    followCableVisibility();
    shownRevision = revision;

    for (auto* face : moduleComponents)
        face->update();

    // The cables stand in the order they were built in (cablesChanged has just
    // compared them): each component is handed the cable found in its place.
    int i = 0;

    forEachCable (*section, [&] (const QORCable& cable)
                  {
                      if (auto* c = cableComponents[i++])
                      {
                          const auto wasColour = c->colour;

                          if (c->updatePath (&cable) && c->colour != wasColour && juce::isPositiveAndBelow (c->colour, 7))
                              c->setVisible (cableVisible[(size_t) c->colour]);
                      } });
}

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
    const auto local = position - face->getPosition();

    for (int j = 0; j < face->connectorComponents.size(); ++j)
        if (face->connectorComponents[j]->getBounds().contains (local))
            return { m, j };

    return {};
}

QORConnector* QORSectionComponent::findConnector (JackHit hit) const
{
    if (! juce::isPositiveAndBelow (hit.module, moduleComponents.size()) || findShownSection() == nullptr)
        return nullptr;

    auto* face = moduleComponents.getUnchecked (hit.module);
    auto* module = face->findModule();
    auto* jack = face->connectorComponents[hit.jack];
    return module != nullptr && jack != nullptr ? jack->findConnector (*module) : nullptr;
}

bool QORSectionComponent::fitsCanvas (juce::Rectangle<int> area) const noexcept
{
    // A row the canvas has no room for would not fit the instrument's 7 bits either.
    return area.getX() >= 0 && area.getY() >= 0 && area.getRight() <= canvasWidth && area.getBottom() <= canvasHeight;
}

bool QORSectionComponent::overlapsModule (juce::Rectangle<int> area, const QORModuleComponent* except) const
{
    for (auto* face : moduleComponents)
        if (face != except && face->getBounds().intersects (area))
            return true;

    return false;
}

//==============================================================================
void QORSectionComponent::press (juce::Point<int> position, juce::ModifierKeys modifiers, int clickCount)
{
    refreshSuspended = true;
    pressedModule = nullptr;
    pressPosition = position;
    startJack = findJackAt (position);
    pressedJack = startJack.module >= 0 ? moduleComponents[startJack.module]->connectorComponents[startJack.jack] : nullptr;

    if (pressedJack != nullptr)
    {
        if (clickCount >= 2)
        {
            gestureConsumed = true;
            disconnect (startJack);
        }
        else if (modifiers.isPopupMenu())
        {
            if (auto target = findJackMenuTarget (position))
                showMenu (buildJackMenu(), *target, &QORSectionComponent::applyJackMenuChoice);
        }

        return;
    }

    if (const auto m = findModuleAt (position); m >= 0)
    {
        if (modifiers.isPopupMenu())
        {
            if (auto target = findModuleMenuTarget (position))
                showMenu (buildModuleMenu (*target), *target, &QORSectionComponent::applyModuleMenuChoice);

            return;
        }

        pressedModule = moduleComponents[m];
        targetBounds = pressedModule->getBounds();
        grabOffsetY = position.y - pressedModule->getY();
        moving = true;
        return;
    }

    if (modifiers.isPopupMenu())
        showMenu (buildAddModuleMenu(), makeAddMenuTarget (position), &QORSectionComponent::applyAddModuleMenuChoice);
}

void QORSectionComponent::drag (juce::Point<int> position)
{
    if (moving)
    {
        targetBounds.setPosition (position.x / QORModuleComponent::columnWidth * QORModuleComponent::columnWidth,
                                  (position.y - grabOffsetY) / QORModuleComponent::rowHeight * QORModuleComponent::rowHeight);
        repaint();
    }

    if (gestureConsumed || pressedJack == nullptr)
        return;

    if (drawingCable)
    {
        cableEnd = position;
        const juce::ScopedLock sl (editor->lock);
        auto* start = findConnector (startJack);
        auto* end = findConnector (findJackAt (position));
        targetConnectable = start != nullptr && end != nullptr && getShownSection()->connections.canConnect (start, end);
        repaint();
        return;
    }

    if (position != pressPosition)
    {
        drawingCable = true;
        cableStart = pressedJack->getPosition() + pressedJack->getParentComponent()->getPosition() + juce::Point<int> (7, 7);
        cableEnd = position;
        cableSignalKind = pressedJack->signalKind;
        repaint();
    }
}

void QORSectionComponent::release (juce::Point<int> position)
{
    if (moving && pressedModule != nullptr && moduleComponents.contains (pressedModule))
    {
        const auto target = targetBounds.withSize (pressedModule->getWidth(), pressedModule->getHeight());

        if (target.getPosition() != pressedModule->getPosition() && fitsCanvas (target) && ! overlapsModule (target, pressedModule))
        {
            const juce::ScopedLock sl (editor->lock);

            if (findShownSection() != nullptr && pressedModule->findModule() != nullptr
                && editor->moveModule (slotIndex, currentPatchId(), location, pressedModule->getModuleIndex(),
                                       target.getX() / QORModuleComponent::columnWidth, target.getY() / QORModuleComponent::rowHeight))
                pressedModule->setTopLeftPosition (target.getPosition());
        }
    }

    moving = false;

    if (drawingCable && ! gestureConsumed)
    {
        const juce::ScopedLock sl (editor->lock);
        auto* s = findConnector (startJack);
        auto* t = findConnector (findJackAt (position));

        if (s != nullptr && t != nullptr && getShownSection()->connections.canConnect (s, t))
        {
            auto* first = t->isOutput() ? t : s;
            auto* second = first == t ? s : t;
            editor->connectCable (slotIndex, currentPatchId(), location, first->moduleIndex, first->index, first->direction,
                                  second->moduleIndex, second->index, second->direction);
        }
    }

    endGesture();
}

void QORSectionComponent::endGesture()
{
    drawingCable = false;
    gestureConsumed = false;
    targetConnectable = false;
    pressedJack = nullptr;
    startJack = {};
    refreshSuspended = false;
    repaint();
}

bool QORSectionComponent::disconnect (JackHit hit)
{
    const juce::ScopedLock sl (editor->lock);

    if (auto* c = findConnector (hit))
        return editor->disconnectConnector (slotIndex, currentPatchId(), location, c->moduleIndex, c->index, c->direction);

    return false;
}

//==============================================================================
std::optional<QORSectionComponent::MenuTarget> QORSectionComponent::findJackMenuTarget (juce::Point<int> position)
{
    const auto hit = findJackAt (position);
    const juce::ScopedLock sl (editor->lock);
    auto* connector = findConnector (hit);

    if (connector == nullptr)
        return std::nullopt;

    for (int i = 0; i < cableComponents.size(); ++i)
    {
        auto* c = cableComponents[i];
        const auto local = position - c->getPosition();

        if (! (c->fromArea.contains (local) || c->toArea.contains (local)))
            continue;

        const auto& entry = cableEntries[(size_t) i];
        MenuTarget target;
        target.patch = shownPatch;
        target.position = position;
        target.moduleIndex = connector->moduleIndex;
        target.moduleSerial = moduleComponents[hit.module]->getModuleSerial();
        target.connector = connector->index;
        target.direction = connector->direction;
        target.cableSerial = entry.serial;
        target.fromModule = entry.fromModule;
        target.fromConnector = entry.fromConnector;
        target.fromDirection = entry.fromDirection;
        return target;
    }

    return std::nullopt;
}

std::optional<QORSectionComponent::MenuTarget> QORSectionComponent::findModuleMenuTarget (juce::Point<int> position)
{
    const auto m = findModuleAt (position);
    const juce::ScopedLock sl (editor->lock);

    if (m < 0 || findShownSection() == nullptr)
        return std::nullopt;

    auto* face = moduleComponents[m];
    auto* module = face->findModule();

    if (module == nullptr)
        return std::nullopt;

    MenuTarget target;
    target.patch = shownPatch;
    target.position = position;
    target.moduleIndex = face->getModuleIndex();
    target.moduleSerial = face->getModuleSerial();
    target.moduleName = module->name;
    return target;
}

QORSectionComponent::MenuTarget QORSectionComponent::makeAddMenuTarget (juce::Point<int> position)
{
    MenuTarget target;
    target.patch = shownPatch;
    target.position = position;
    return target;
}

juce::PopupMenu QORSectionComponent::buildJackMenu()
{
    juce::PopupMenu colours;
    int id = 1;

    for (auto* name : { "Audio", "Conrtol", "Logic", "Slave", "User1", "User2", "White" })
        colours.addItem (id++, name);

    juce::PopupMenu menu;
    menu.addItem (disconnectId, "Disconnect");
    menu.addSeparator();
    menu.addSubMenu ("set color", colours);
    return menu;
}

juce::PopupMenu QORSectionComponent::buildModuleMenu (const MenuTarget& target)
{
    juce::PopupMenu menu;
    menu.addItem (deleteModuleId, "delete : " + target.moduleName);
    return menu;
}

juce::PopupMenu QORSectionComponent::buildAddModuleMenu()
{
    juce::PopupMenu menu;

    for (auto& family : moduleFamilies)
    {
        juce::PopupMenu sub;

        for (int i = 0; i < juce::jlimit (0, QORModuleFamily::maxTypes, family.count); ++i)
        {
            const auto t = family.typeIds[(size_t) i];

            if (t == 0)
                sub.addSeparator();
            else if (QORModuleDefinitionTable::isValidType (t))
                sub.addItem (addModuleBase + t, moduleDefinitions[t].longName + " ("
                                                    + juce::String (moduleDefinitions[t].resources[0], 2) + "%)");
        }

        menu.addSubMenu (family.name, sub);
    }

    return menu;
}

QORModule* QORSectionComponent::findMenuModule (const MenuTarget& target) const
{
    if (target.patch != shownPatch || ! isShown (target.patch))
        return nullptr;

    auto* module = getShownSection()->findModule (target.moduleIndex);
    return module != nullptr && module->serial == target.moduleSerial ? module : nullptr;
}

bool QORSectionComponent::applyJackMenuChoice (const MenuTarget& target, int id)
{
    const juce::ScopedLock sl (editor->lock);

    if (findMenuModule (target) == nullptr)
        return false;

    if (id == disconnectId)
        return editor->disconnectConnector (slotIndex, currentPatchId(), location, target.moduleIndex, target.connector,
                                            target.direction);

    if (id < 1 || id > 7)
        return false;

    // The cable the menu was opened on must still stand: its net is recoloured.
    bool cableStands = false;
    forEachCable (*getShownSection(), [&] (const QORCable& c)
                  { cableStands = cableStands || c.serial == target.cableSerial; });

    return cableStands
           && editor->setCableColour (slotIndex, currentPatchId(), location, target.fromModule, target.fromConnector,
                                      target.fromDirection, id - 1);
}

bool QORSectionComponent::applyModuleMenuChoice (const MenuTarget& target, int id)
{
    if (id != deleteModuleId)
        return false;

    {
        const juce::ScopedLock sl (editor->lock);

        if (findMenuModule (target) == nullptr)
            return false;

        if (editor->deleteModule (slotIndex, currentPatchId(), location, target.moduleIndex))
        {
            // Its face goes while the lock still keeps the refresh away; the
            // rest is rebuilt by the next refresh.
            for (auto* face : moduleComponents)
            {
                if (face->getModuleSerial() == target.moduleSerial)
                {
                    removeChildComponent (face);
                    break;
                }
            }

            return true;
        }
    }

    // Refused (the link is down, the slot is being read): the model and the
    // instrument keep the module, and so does the canvas.
    QORRefusedEdit::tell (*editor, "The module was not deleted", slotIndex, target.patch.get());
    return false;
}

bool QORSectionComponent::applyAddModuleMenuChoice (const MenuTarget& target, int id)
{
    const auto type = id - addModuleBase;

    if (! QORModuleDefinitionTable::isValidType (type) || type < 1 || ! moduleDefinitions.isDefined (type))
        return false;

    const auto height = moduleDefinitions[type].height;
    const juce::Rectangle<int> area (target.position.x, target.position.y, QORModuleComponent::columnWidth,
                                     height * QORModuleComponent::rowHeight);

    if (height > 0 && overlapsModule (area, nullptr))
        return false;

    return addModuleAt (target.patch, type, target.position);
}

bool QORSectionComponent::addModuleAt (const QORPatch::Ptr& patch, int type, juce::Point<int> position)
{
    const juce::ScopedLock sl (editor->lock);

    if (! isShown (patch) || patch != shownPatch || ! mayAdd (*getShownSection(), type))
        return false;

    const juce::Rectangle<int> area (snapped (position).x, snapped (position).y, QORModuleComponent::columnWidth,
                                     moduleDefinitions[type].height * QORModuleComponent::rowHeight);

    if (! fitsCanvas (area))
        return false;

    return editor->addModule (slotIndex, currentPatchId(), location, type, position.x / QORModuleComponent::columnWidth,
                              position.y / QORModuleComponent::rowHeight)
           >= 0;
}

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

void QORSectionComponent::showMenu (juce::PopupMenu menu, MenuTarget target,
                                    bool (QORSectionComponent::*apply) (const MenuTarget&, int))
{
    ++menusOpen;
    juce::Component::SafePointer<QORSectionComponent> safe (this);

    QORMenus::showAsync (std::move (menu), juce::PopupMenu::Options().withMousePosition(),
                         [safe, target, apply] (int id)
                         {
                             if (auto* canvas = safe.getComponent())
                             {
                                 --canvas->menusOpen;

                                 if (id != 0)
                                     (canvas->*apply) (target, id);

                                 canvas->repaint();
                             }
                         });
}

//==============================================================================
void QORSectionComponent::dragEnter (int type, juce::Point<int> position)
{
    refreshSuspended = true;
    paletteDragOver = true;
    dragType = type;
    targetBounds = { snapped (position).x, snapped (position).y, QORModuleComponent::columnWidth,
                     moduleDefinitions[type].height * QORModuleComponent::rowHeight };

    const juce::ScopedLock sl (editor->lock);
    auto* section = getShownSection();
    dropAllowed = section != nullptr && mayAdd (*section, type);
    repaint();
}

void QORSectionComponent::dragMove (juce::Point<int> position)
{
    if (! paletteDragOver)
        return;

    targetBounds.setPosition (snapped (position));
    repaint();
}

void QORSectionComponent::dragExit()
{
    paletteDragOver = false;
    dropAllowed = false;
    dragType = -1;
    repaint();
    refreshSuspended = false;
}

bool QORSectionComponent::drop (int type)
{
    const auto wasOver = paletteDragOver;
    paletteDragOver = false;
    dropAllowed = false;
    bool added = false;

    if (wasOver && type == dragType && ! targetBounds.isEmpty() && ! overlapsModule (targetBounds, nullptr))
        added = addModuleAt (shownPatch, type, targetBounds.getPosition());

    dragType = -1;
    refreshSuspended = false;
    repaint();
    return added;
}

void QORSectionComponent::itemDragEnter (const SourceDetails& details)
{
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

void QORSectionComponent::paintOverChildren (juce::Graphics& g)
{
    if (paletteDragOver)
    {
        if (dropAllowed)
        {
            g.setColour (dropOutlineColour);
            g.drawRect (targetBounds, 5);
        }
        else
        {
            const auto cx = targetBounds.getX() + targetBounds.getWidth() / 2;
            const auto cy = targetBounds.getY() + targetBounds.getHeight() / 2;
            g.setColour (juce::Colour (0xffff0000));
            g.drawEllipse (juce::Rectangle<float> ((float) (cx - 124), (float) (cy - 15), 30.0f, 30.0f).reduced (1.5f), 3.0f);
            g.setColour (juce::Colour (0xffffffff));
            g.fillRect (cx - 119, cy - 2, 20, 4);
            g.setColour (juce::Colour (0xff808080));
            g.setFont (QORFonts::arial (30.0f, juce::Font::bold));
            g.drawText ("Not Allowed !!", cx - 84, cy - 15, 212, 30, juce::Justification::centredLeft, true);
        }
    }

    if (moving)
    {
        g.setColour (moveOutlineColour);
        g.drawRect (targetBounds, 4);
    }

    if (drawingCable)
    {
        const auto c = juce::isPositiveAndBelow (cableSignalKind, 7) ? colourTable[(size_t) cableSignalKind] : juce::Colours::white;
        const auto s = cableStart.toFloat();
        const auto e = cableEnd.toFloat();
        const auto d = targetConnectable ? 15.0f : 3.0f;

        juce::Path path;
        path.startNewSubPath (s);
        path.quadraticTo ((s.x + e.x) / 2.0f, e.y, e.x, e.y);

        g.setColour (QORCableComponent::darkened (c));
        g.fillEllipse (s.x - 3.0f, s.y - 3.0f, 6.0f, 6.0f);
        g.fillEllipse (e.x - d / 2.0f, e.y - d / 2.0f, d, d);
        g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        g.setColour (c);
        g.fillEllipse (s.x - 1.0f, s.y - 1.0f, 2.0f, 2.0f);
        const auto inner = juce::jmax (d - 4.0f, 0.0f);
        g.fillEllipse (e.x - d / 2.0f + 2.0f, e.y - d / 2.0f + 2.0f, inner, inner);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
