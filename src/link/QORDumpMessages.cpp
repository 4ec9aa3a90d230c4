/*
 * Turns the decoded section dumps into named properties on a juce::DynamicObject, so a reply can
 * be shown or logged as structured data. An addFields call reads only its own message's members
 * and changes nothing in them, so the calls need no particular order among themselves. Lists of
 * records go through listOf, which makes one object for each record, while plain runs of integers
 * go through toVarArray. Some counts are limited here before they are used to read a fixed array.
 */
#include "QORDumpMessages.h"
#include "QORInstrumentMessages.h"

namespace
{
// Calls describe once for each item with a fresh object to fill, keeping the order of the
// container. An empty container gives an empty array, so the property is still present and a
// reader can tell an empty dump from a missing field.
template <typename Container, typename Function>
juce::var listOf (const Container& items, Function&& describe)
{
    juce::Array<juce::var> list;

    for (auto& item : items)
    {
        auto* object = new juce::DynamicObject();
        describe (*object, item);
        // The var takes a counted reference to the object, and from here the list keeps it alive;
        // nothing deletes it by hand.
        list.add (juce::var (object));
    }

    return list;
}
} // namespace

// The field lists below keep their lambdas laid out by hand.
// clang-format off
void QORModuleDumpMessage::addFields (juce::DynamicObject& f) const
{
    // Type, index and position are written; an entry's location and name are not among the fields.
    f.setProperty ("modules", listOf (modules, [] (juce::DynamicObject& o, const QORModuleDumpEntry& m)
                                      {
                                          o.setProperty ("type", m.type);
                                          o.setProperty ("index", m.index);
                                          o.setProperty ("column", m.column);
                                          o.setProperty ("row", m.row);
                                      }));
}

void QORCableDumpMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("cables", listOf (cables, [] (juce::DynamicObject& o, const QORCableModification& c)
                                     {
                                         o.setProperty ("colour", c.colour);
                                         // Each cable end becomes [module, connector, direction],
                                         // so module 3, connector 1, direction 0 reads as [3, 1,
                                         // 0]. The temporary array lives until the end of the full
                                         // statement, which keeps its data pointer valid during
                                         // the call.
                                         o.setProperty ("from", toVarArray (std::array<int, 3> { { c.module1, c.connector1, c.direction1 } }.data(), 3));
                                         o.setProperty ("to", toVarArray (std::array<int, 3> { { c.module2, c.connector2, c.direction2 } }.data(), 3));
                                     }));
}

void QORParameterDumpMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("moduleCount", moduleCount);
    // This is the number of entries decoded, not the number the section announced, which is not
    // written.
    f.setProperty ("modules", listOf (modules, [] (juce::DynamicObject& o, const QORParameterDumpEntry& m)
                                      {
                                          o.setProperty ("index", m.index);
                                          o.setProperty ("type", m.type);
                                          // Only the first count values are listed, since the rest
                                          // of the fixed array is unused filler. The count must
                                          // stay within maxValues, the size of that array.
                                          o.setProperty ("values", toVarArray (m.values.data(), (int) m.count));
                                      }));

    // The property appears only for a dump that was cut short. The test is >= 0 because -1 marks a
    // complete dump and type 0 would be a real stop.
    if (stoppedAtType >= 0)
        f.setProperty ("stoppedAtUndefinedType", stoppedAtType);
}

void QORMorphMapDumpMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("morphValues", toVarArray (morphValues.data(), 4));
    f.setProperty ("keyboardAssignments", toVarArray (keyboardAssignments.data(), 4));
    f.setProperty ("assignments", listOf (assignments, [] (juce::DynamicObject& o, const QORMorphAssignment& a)
                                          {
                                              o.setProperty ("location", a.location);
                                              o.setProperty ("module", a.moduleIndex);
                                              o.setProperty ("parameter", a.parameterNumber);
                                              o.setProperty ("morphGroup", a.morphGroup);
                                              // The range goes out unconverted in its 8-bit form,
                                              // so a range of -56 is shown as 200.
                                              o.setProperty ("range", a.range);
                                          }));
}

void QORKnobMapDumpMessage::addFields (juce::DynamicObject& f) const
{
    // Each entry names its own knob, because the position in the list says nothing about which
    // knob it is.
    f.setProperty ("knobs", listOf (knobs, [] (juce::DynamicObject& o, const QORKnobAssignment& k)
                                    {
                                        o.setProperty ("knob", k.knob);
                                        o.setProperty ("location", k.location);
                                        o.setProperty ("module", k.moduleIndex);
                                        o.setProperty ("parameter", k.parameterNumber);
                                    }));
}

void QORMIDIControlMapDumpMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("controllers", listOf (controllers, [] (juce::DynamicObject& o, const QORMidiControllerAssignment& c)
                                          {
                                              o.setProperty ("controller", c.controller);
                                              o.setProperty ("location", c.location);
                                              o.setProperty ("module", c.moduleIndex);
                                              o.setProperty ("parameter", c.parameterNumber);
                                          }));
}

void QORNameDumpMessage::addFields (juce::DynamicObject& f) const
{
    // The indices and the names are written as two separate arrays, each at its own length.
    f.setProperty ("indices", toVarArray (indices.data(), (int) indices.size()));

    // The names are plain strings, so they are added directly; listOf would wrap each one in an
    // object.
    juce::Array<juce::var> list;

    for (auto& n : names)
        list.add (n);

    f.setProperty ("names", list);
}

void QORNoteDumpMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("noteCount", noteCount);
    // The array always has maxNotes places, so only the used ones are copied out for listOf. The
    // limit keeps the end iterator inside the array: a noteCount of 40 lists 32 notes and -1 lists
    // none, while the noteCount property still shows the number as received.
    f.setProperty ("notes", listOf (std::vector<QORCurrentNote> (notes.begin(), notes.begin() + juce::jlimit (0, maxNotes, noteCount)),
                                    [] (juce::DynamicObject& o, const QORCurrentNote& n)
                                    {
                                        o.setProperty ("note", n.note);
                                        o.setProperty ("attackVelocity", n.attackVelocity);
                                        o.setProperty ("releaseVelocity", n.releaseVelocity);
                                    }));
}

void QORCustomDumpMessage::addFields (juce::DynamicObject& f) const
{
    f.setProperty ("entries", listOf (entries, [] (juce::DynamicObject& o, const QORCustomValues& c)
                                      {
                                          o.setProperty ("location", c.location);
                                          o.setProperty ("module", c.moduleIndex);
                                          // At most two values are read, whatever the entry's
                                          // count says: a count of 5 lists two, and a negative one
                                          // gives an empty array.
                                          o.setProperty ("values", toVarArray (c.values.data(), juce::jlimit (0, 2, c.count)));
                                      }));
}
// clang-format on
