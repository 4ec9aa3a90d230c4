/*
 * Turns a press on the section canvas into a popup menu, and the item chosen later into an edit
 * through the editor core. Each menu passes through the same stages: a Target is captured at the
 * press, the item ids are built, show() opens the menu without blocking, and the canvas member
 * given as the Apply pointer receives the Target and the id. The model may change between press
 * and choice, so the jack and module choices look their module up again under the editor's lock.
 * The builders and the apply methods share the id ranges and must be changed together.
 */
#include "QORSectionMenus.h"

#include "view/QORConstantTables.h"
#include "view/QORMenus.h"
#include "view/QORRefusedEdit.h"

#include "model/QORModuleTable.h"

//==============================================================================
std::optional<QORSectionMenus::Target> QORSectionMenus::findJackTarget (juce::Point<int> position) const
{
    auto& c = canvas;
    const auto hit = c.findJackAt (position);
    const juce::ScopedLock sl (c.editor->lock);
    auto* connector = c.findConnector (hit);

    if (connector == nullptr)
        return std::nullopt;

    // cableComponents and cableEntries run in parallel: index i names the same cable in both. When
    // several cable ends lie under the pointer, the first in this order is taken.
    for (int i = 0; i < c.cableComponents.size(); ++i)
    {
        auto* cable = c.cableComponents[i];
        // The end areas are tested in the cable component's own coordinates. With the press at
        // (120, 80) and the cable component at (100, 50), the tested point is (20, 30).
        const auto local = position - cable->getPosition();

        if (! (cable->fromArea.contains (local) || cable->toArea.contains (local)))
            continue;

        const auto& entry = c.cableEntries[(size_t) i];
        Target target;
        target.patch = c.shownPatch;
        target.position = position;
        target.moduleIndex = connector->moduleIndex;
        target.moduleSerial = c.moduleComponents[hit.module]->getModuleSerial();
        target.connector = connector->index;
        target.direction = connector->direction;
        target.cableSerial = entry.serial;
        // The from end describes the cable, not the press: it may be another jack than the one in
        // connector. Disconnecting uses the pressed connector, recolouring uses this end.
        target.fromModule = entry.fromModule;
        target.fromConnector = entry.fromConnector;
        target.fromDirection = entry.fromDirection;
        return target;
    }

    return std::nullopt;
}

std::optional<QORSectionMenus::Target> QORSectionMenus::findModuleTarget (juce::Point<int> position) const
{
    auto& c = canvas;
    const auto m = c.findModuleAt (position);
    const juce::ScopedLock sl (c.editor->lock);

    if (m < 0 || c.findShownSection() == nullptr)
        return std::nullopt;

    auto* face = c.moduleComponents[m];
    auto* module = face->findModule();

    // A face can outlast its module in the model until the next refresh, so finding a face is not
    // enough to open the menu.
    if (module == nullptr)
        return std::nullopt;

    Target target;
    target.patch = c.shownPatch;
    target.position = position;
    target.moduleIndex = face->getModuleIndex();
    target.moduleSerial = face->getModuleSerial();
    target.moduleName = module->name;
    return target;
}

QORSectionMenus::Target QORSectionMenus::makeAddTarget (juce::Point<int> position) const
{
    Target target;
    target.patch = canvas.shownPatch;
    target.position = position;
    return target;
}

//==============================================================================
juce::PopupMenu QORSectionMenus::buildJackMenu()
{
    juce::PopupMenu colours;
    // Ids count from 1 because the popup menu reports 0 when it is dismissed. The order of the
    // names is fixed by applyJackChoice, which passes id - 1 as the colour: "Audio" is 1 and gives
    // 0, "White" is 7 and gives 6.
    int id = 1;

    for (auto* name : { "Audio", "Conrtol", "Logic", "Slave", "User1", "User2", "White" })
        colours.addItem (id++, name);

    juce::PopupMenu menu;
    menu.addItem (QORSectionComponent::disconnectId, "Disconnect");
    menu.addSeparator();
    menu.addSubMenu ("set color", colours);
    return menu;
}

juce::PopupMenu QORSectionMenus::buildModuleMenu (const Target& target)
{
    juce::PopupMenu menu;
    menu.addItem (QORSectionComponent::deleteModuleId, "delete : " + target.moduleName);
    return menu;
}

juce::PopupMenu QORSectionMenus::buildAddModuleMenu()
{
    juce::PopupMenu menu;

    for (auto& family : moduleFamilies)
    {
        juce::PopupMenu sub;

        // The clamp stops a family's count from running past maxTypes; a negative count gives an
        // empty submenu.
        for (int i = 0; i < juce::jlimit (0, QORModuleFamily::maxTypes, family.count); ++i)
        {
            // Type 0 in a family's list stands for a separator. Other ids that are not valid types
            // are skipped without a gap.
            const auto t = family.typeIds[(size_t) i];

            if (t == 0)
                sub.addSeparator();
            else if (QORModuleDefinitionTable::isValidType (t))
                sub.addItem (QORSectionComponent::addModuleBase + t,
                             moduleDefinitions[t].longName + " (" + juce::String (moduleDefinitions[t].resources[0], 2) + "%)");
        }

        menu.addSubMenu (family.name, sub);
    }

    return menu;
}

//==============================================================================
QORModule* QORSectionMenus::findTargetModule (const Target& target) const
{
    if (target.patch != canvas.shownPatch || ! canvas.isShown (target.patch))
        return nullptr;

    auto* module = canvas.getShownSection()->findModule (target.moduleIndex);
    // The index alone does not identify a module. If module 5 has been deleted and another now
    // sits at index 5, the serials differ and the choice is dropped.
    return module != nullptr && module->serial == target.moduleSerial ? module : nullptr;
}

bool QORSectionMenus::applyJackChoice (const Target& target, int id)
{
    auto& c = canvas;
    // Held from the check to the edit, so the module found cannot go in between.
    const juce::ScopedLock sl (c.editor->lock);

    if (findTargetModule (target) == nullptr)
        return false;

    if (id == QORSectionComponent::disconnectId)
        return c.editor->disconnectConnector (c.slotIndex, c.currentPatchId(), c.location, target.moduleIndex,
                                              target.connector, target.direction);

    if (id < 1 || id > 7)
        return false;

    // The cable the menu was opened on must still stand: its net is recoloured.
    bool cableStands = false;
    QORSectionComponent::forEachCable (*c.getShownSection(), [&] (const QORCable& cable)
                                       { cableStands = cableStands || cable.serial == target.cableSerial; });

    return cableStands
           && c.editor->setCableColour (c.slotIndex, c.currentPatchId(), c.location, target.fromModule,
                                        target.fromConnector, target.fromDirection, id - 1);
}

bool QORSectionMenus::applyModuleChoice (const Target& target, int id)
{
    auto& c = canvas;

    if (id != QORSectionComponent::deleteModuleId)
        return false;

    {
        // The inner scope releases this lock before the refusal is told below.
        const juce::ScopedLock sl (c.editor->lock);

        if (findTargetModule (target) == nullptr)
            return false;

        if (c.editor->deleteModule (c.slotIndex, c.currentPatchId(), c.location, target.moduleIndex))
        {
            // Its face goes while the lock still keeps the refresh away; the
            // rest is rebuilt by the next refresh.
            for (auto* face : c.moduleComponents)
            {
                // Matched by serial, as in findTargetModule. The face is taken off the canvas but
                // not deleted, and the loop ends at once.
                if (face->getModuleSerial() == target.moduleSerial)
                {
                    c.removeChildComponent (face);
                    break;
                }
            }

            return true;
        }
    }

    // Refused (the link is down, the slot is being read): the model and the
    // instrument keep the module, and so does the canvas.
    QORRefusedEdit::tell (*c.editor, "The module was not deleted", c.slotIndex, target.patch.get());
    return false;
}

bool QORSectionMenus::applyAddModuleChoice (const Target& target, int id)
{
    const auto type = id - QORSectionComponent::addModuleBase;

    // The id carries the type as an offset: addModuleBase + 7 gives type 7. The range is checked
    // first, since isDefined and the table lookup below take the type as an index.
    if (! QORModuleDefinitionTable::isValidType (type) || type < 1 || ! moduleDefinitions.isDefined (type))
        return false;

    const auto height = moduleDefinitions[type].height;
    // One column wide and height rows tall, starting at the pressed point: a type of height 3
    // covers 3 * rowHeight.
    const juce::Rectangle<int> area (target.position.x, target.position.y, QORModuleComponent::columnWidth,
                                     height * QORModuleComponent::rowHeight);

    // A type without height takes up no grid space, so it is not tested for overlap.
    if (height > 0 && canvas.overlapsModule (area, nullptr))
        return false;

    return canvas.addModuleAt (target.patch, type, target.position);
}

//==============================================================================
void QORSectionMenus::openJackMenu (juce::Point<int> position)
{
    if (auto target = findJackTarget (position))
        show (buildJackMenu(), *target, &QORSectionComponent::applyJackMenuChoice);
}

void QORSectionMenus::openModuleMenu (juce::Point<int> position)
{
    if (auto target = findModuleTarget (position))
        show (buildModuleMenu (*target), *target, &QORSectionComponent::applyModuleMenuChoice);
}

void QORSectionMenus::openAddModuleMenu (juce::Point<int> position)
{
    show (buildAddModuleMenu(), makeAddTarget (position), &QORSectionComponent::applyAddModuleMenuChoice);
}

void QORSectionMenus::show (juce::PopupMenu menu, Target target, Apply apply)
{
    ++menusOpen;
    // The canvas may be deleted while the menu is open; the callback then finds null and does
    // nothing.
    juce::Component::SafePointer<QORSectionComponent> safe (&canvas);

    QORMenus::showAsync (canvas, std::move (menu), juce::PopupMenu::Options().withMousePosition(),
                         [safe, target, apply] (int id)
                         {
                             if (auto* c = safe.getComponent())
                             {
                                 // Counted down for a dismissed menu too, or isOpen() would stay
                                 // true. It comes before the edit, so the menu no longer counts as
                                 // open while its choice is applied.
                                 --c->menus->menusOpen;

                                 if (id != 0)
                                     (c->*apply) (target, id);

                                 c->repaint();
                             }
                         });
}
