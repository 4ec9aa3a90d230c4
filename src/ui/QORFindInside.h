#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The first component of the given type at c or anywhere inside it, depth
    first; nullptr if there is none. The framework's dialogs (a file chooser's
    box and browser) keep their parts to themselves: this is how they are reached.
*/
template <typename Type>
Type* findInside (juce::Component& c)
{
    if (auto* found = dynamic_cast<Type*> (&c))
        return found;

    for (auto* child : c.getChildren())
        if (auto* found = findInside<Type> (*child))
            return found;

    return nullptr;
}

/** The first component of the given type at c or anywhere inside it, depth
    first, for which matches (const Type&) holds; nullptr if there is none.
*/
template <typename Type, typename Predicate>
Type* findInside (juce::Component& c, const Predicate& matches)
{
    if (auto* found = dynamic_cast<Type*> (&c); found != nullptr && matches (*found))
        return found;

    for (auto* child : c.getChildren())
        if (auto* found = findInside<Type> (*child, matches))
            return found;

    return nullptr;
}
