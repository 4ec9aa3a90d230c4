#include "DumpCommand.h"

#include "CommandFiles.h"
#include "JsonLayout.h"

#include <ostream>

/*  The patch is printed as the reader left it, for review beside its file:

    { "name", "header": the 23 header numbers in the order the file holds them,
      "sections": { "poly", "common", "morph": { "modules", "cables" } },
      "morphMap": { "morphValue", "keyboardAssignment", "assignments" },
      "knobMap", "controllerMap", "notes" }

    Modules and cables are listed in the section's order (the order the writer
    writes them in), one a line; a cable's ends are {module, connector,
    isOutput}. Flags of the header are the 0 and 1 the file holds; everything
    else is a number or a text. Only what the patch holds is printed (bound
    knobs, assigned controllers, a module's used custom values), so two reads
    of the same file print the same bytes.
*/
namespace
{
using Property = std::pair<const char*, juce::var>;

juce::var object (std::initializer_list<Property> properties)
{
    auto* o = new juce::DynamicObject();

    for (auto& p : properties)
        o->setProperty (p.first, p.second);

    return o;
}

template <typename Numbers>
juce::var numbers (const Numbers& values, int count)
{
    juce::Array<juce::var> a;

    for (int i = 0; i < count; ++i)
        a.add ((int) values[(size_t) i]);

    return a;
}

juce::var headerToVar (const QORPatch& p)
{
    // The writer's order; numbers 14 to 16 are always 1 in the files.
    const int fixed[] = { p.keyboardRangeMin, p.keyboardRangeMax, p.velocityRangeMin, p.velocityRangeMax,
                          p.bendRange, p.portamentoTime, p.portamentoAuto, p.requestedVoices,
                          p.separatorPosition, p.octaveShift, p.voiceRetriggerPoly, p.voiceRetriggerCommon,
                          p.pedalMode, 1, 1, 1 };

    auto header = numbers (fixed, (int) std::size (fixed));

    for (auto visible : p.cableVisible)
        header.append ((int) visible);

    return header;
}

juce::var moduleToVar (const QORModule& m)
{
    juce::Array<juce::var> values;

    for (auto* parameter : m.parameters)
        values.add (parameter->value);

    return object ({ { "index", m.index },
                     { "type", m.type },
                     { "column", m.column },
                     { "row", m.row },
                     { "name", m.name },
                     { "parameters", values },
                     { "customValues", numbers (m.customValues, juce::jlimit (0, (int) m.customValues.size(), m.customValueCount)) } });
}

juce::var endToVar (const QORConnector& c)
{
    return object ({ { "module", c.moduleIndex }, { "connector", c.index }, { "isOutput", c.isOutput() } });
}

juce::var sectionToVar (const QORSection& s)
{
    juce::Array<juce::var> modules, cables;

    for (auto* m : s.modules)
        modules.add (moduleToVar (*m));

    for (auto* c : s.connections.getCables())
        cables.add (object ({ { "colour", c->colour }, { "from", endToVar (*c->from) }, { "to", endToVar (*c->to) } }));

    return object ({ { "modules", modules }, { "cables", cables } });
}

juce::var morphMapToVar (const QORMorphMap& map)
{
    juce::Array<juce::var> assignments;

    for (auto& a : map.assignments)
        assignments.add (object ({ { "location", a.location },
                                   { "module", a.moduleIndex },
                                   { "parameter", a.parameterNumber },
                                   { "group", a.morphGroup },
                                   { "range", a.range } }));

    return object ({ { "morphValue", numbers (map.morphValue, (int) map.morphValue.size()) },
                     { "keyboardAssignment", numbers (map.keyboardAssignment, (int) map.keyboardAssignment.size()) },
                     { "assignments", assignments } });
}

juce::var knobMapToVar (const QORPatch& p)
{
    juce::Array<juce::var> knobs;

    for (auto& k : p.knobMap)
        if (k.moduleIndex >= 0 && k.parameterNumber >= 0)
            knobs.add (object ({ { "knob", k.knob },
                                 { "location", k.location },
                                 { "module", k.moduleIndex },
                                 { "parameter", k.parameterNumber } }));

    return knobs;
}

juce::var controllerMapToVar (const QORMidiControllerMap& map)
{
    juce::Array<juce::var> controllers;

    for (auto& c : map.assigned)
        controllers.add (object ({ { "location", c.location },
                                   { "module", c.moduleIndex },
                                   { "parameter", c.parameterNumber },
                                   { "controller", c.controller } }));

    return controllers;
}

juce::var patchToVar (const QORPatch& p)
{
    return object ({ { "name", p.name },
                     { "header", headerToVar (p) },
                     { "sections", object ({ { "poly", sectionToVar (p.polySection) },
                                             { "common", sectionToVar (p.commonSection) },
                                             { "morph", sectionToVar (p.morphSection) } }) },
                     { "morphMap", morphMapToVar (p.morphMap) },
                     { "knobMap", knobMapToVar (p) },
                     { "controllerMap", controllerMapToVar (p.midiControllerMap) },
                     { "notes", p.notes } });
}
} // namespace

int runDumpCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1)
    {
        err << "usage: patchtool dump FILE.pch\n";
        return 1;
    }

    const auto patch = readPatchArgument (args[0], err);

    if (patch == nullptr)
        return 1;

    writeJsonLayout (out, patchToVar (*patch));
    return 0;
}
