#include "CatalogueCommand.h"

#include "JsonLayout.h"
#include "catalogue/QORModuleCatalogue.h"

#include <ostream>

/*  The table is printed for review beside the type tables: one object per type
    id, its fields named and ordered as in the record, and each parameter,
    custom value, connector and panel element on a line of its own, so a record
    reads row by row like its table. Only the used entries are printed (as many
    as each count says); enumerations are their numeric ids. The output depends
    on nothing but the table, so two runs print the same bytes.
*/
namespace
{
using Object = juce::DynamicObject;

juce::var makeArray (const int* values, int count)
{
    juce::Array<juce::var> a;

    for (int i = 0; i < count; ++i)
        a.add (values[i]);

    return a;
}

juce::var parameterToVar (const QORParameterDefinition& p)
{
    auto* o = new Object();
    o->setProperty ("bits", p.bits);
    o->setProperty ("maximum", p.maximum);
    o->setProperty ("minimum", p.minimum);
    o->setProperty ("number", p.number);
    o->setProperty ("name", p.name);
    o->setProperty ("defaultValue", p.defaultValue);
    o->setProperty ("formats", makeArray (p.formats.data(), juce::jlimit (0, (int) p.formats.size(), p.formatCount)));
    return o;
}

juce::var customValueToVar (const QORCustomValueDefinition& c)
{
    auto* o = new Object();
    o->setProperty ("number", c.number);
    o->setProperty ("maximum", c.maximum);
    o->setProperty ("minimum", c.minimum);
    o->setProperty ("defaultValue", c.defaultValue);
    return o;
}

juce::var connectorToVar (const QORConnectorDefinition& c)
{
    auto* o = new Object();
    o->setProperty ("isOutput", c.isOutput);
    o->setProperty ("signalKind", c.signalKind);
    o->setProperty ("index", c.index);
    o->setProperty ("x", c.x);
    o->setProperty ("y", c.y);
    o->setProperty ("name", c.name);
    return o;
}

juce::var elementToVar (const QORPanelElement& e)
{
    // A toggle keeps its caption in strings[0] with a string count of 0, and a
    // label may do the same: print the strings up to the last non-empty one or
    // up to the count, whichever is more, so that nothing stored is hidden.
    int shown = juce::jlimit (0, QORPanelElement::maxStrings, e.stringCount);

    for (int i = QORPanelElement::maxStrings; i > shown; --i)
        if (e.strings[(size_t) (i - 1)].isNotEmpty())
            shown = i;

    juce::Array<juce::var> strings;

    for (int i = 0; i < shown; ++i)
        strings.add (e.strings[(size_t) i]);

    auto* o = new Object();
    o->setProperty ("kind", e.kind);
    o->setProperty ("subKind", e.subKind);
    o->setProperty ("x", e.x);
    o->setProperty ("y", e.y);
    o->setProperty ("width", e.width);
    o->setProperty ("height", e.height);
    o->setProperty ("usesImages", e.usesImages);
    o->setProperty ("stringCount", e.stringCount);
    o->setProperty ("horizontal", e.horizontal);
    o->setProperty ("strings", strings);
    o->setProperty ("parameter", e.parameter);
    o->setProperty ("extraParameters", makeArray (e.extraParameters.data(), juce::jlimit (0, QORPanelElement::maxExtraParameters, e.extraParameterCount)));
    o->setProperty ("meterKind", e.meterKind);
    return o;
}

template <typename Row, size_t capacity, typename ToVar>
juce::var rowsToVar (const std::array<Row, capacity>& rows, int first, int count, ToVar toVar)
{
    juce::Array<juce::var> a;

    for (int i = first; i < first + count && i < (int) capacity; ++i)
        a.add (toVar (rows[(size_t) i]));

    return a;
}

juce::var definitionToVar (const QORModuleDefinition& d)
{
    juce::Array<juce::var> resources;

    for (auto r : d.resources)
        resources.add (r);

    auto* o = new Object();
    o->setProperty ("shortName", d.shortName);
    o->setProperty ("longName", d.longName);
    o->setProperty ("height", d.height);
    o->setProperty ("resources", resources);
    o->setProperty ("hasLeds", d.hasLeds);
    o->setProperty ("hasMeters", d.hasMeters);
    o->setProperty ("parameters", rowsToVar (d.parameters, 0, d.parameterCount, parameterToVar));
    o->setProperty ("customValues", rowsToVar (d.customValues, 0, d.customValueCount, customValueToVar));
    o->setProperty ("connectors", rowsToVar (d.connectors, 0, d.getConnectorCount(), connectorToVar));
    o->setProperty ("elements", rowsToVar (d.elements, 0, d.elementCount, elementToVar));
    return o;
}
} // namespace

int runCatalogueCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (! args.isEmpty())
    {
        err << "patchtool catalogue takes no arguments (got \"" << args.joinIntoString (" ") << "\")\n";
        return 1;
    }

    buildModuleCatalogue();

    juce::Array<juce::var> types;

    for (int type = 0; type < QORModuleDefinitionTable::numTypes; ++type)
        types.add (definitionToVar (moduleDefinitions[type]));

    writeJsonLayout (out, types);
    return 0;
}

int runFamiliesCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (! args.isEmpty())
    {
        err << "catalogue-json families takes no arguments (got \"" << args.joinIntoString (" ") << "\")\n";
        return 1;
    }

    buildModuleCatalogue();

    juce::Array<juce::var> families;

    for (const auto& family : moduleFamilies)
    {
        auto* o = new Object();
        o->setProperty ("name", family.name);
        o->setProperty ("typeIds", makeArray (family.typeIds.data(), juce::jlimit (0, (int) family.typeIds.size(), family.count)));
        families.add (o);
    }

    writeJsonLayout (out, families);
    return 0;
}
