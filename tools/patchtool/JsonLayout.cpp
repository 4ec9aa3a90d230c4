/*
 * Prints a juce::var as indented JSON by walking it recursively. writeValue picks the form:
 * objects open member by member, arrays of objects go row by row, and the rest is left to
 * juce::JSON on one line. The level grows by one with each nesting, and the caller has already
 * indented the line a value starts on.
 */
#include "JsonLayout.h"

#include <ostream>

namespace
{
bool isArrayOfRows (const juce::var& v)
{
    // The first element alone decides, so an empty array prints on one line as a plain value.
    auto* a = v.getArray();
    return a != nullptr && ! a->isEmpty() && a->getFirst().isObject();
}

void writeIndent (std::ostream& out, int level)
{
    for (int i = 0; i < level; ++i)
        out << "  ";
}

void writeValue (std::ostream& out, const juce::var& value, int level, bool rowsOpen);

void writeObject (std::ostream& out, const juce::var& value, int level)
{
    const auto& properties = value.getDynamicObject()->getProperties();

    if (properties.isEmpty())
    {
        out << "{}";
        return;
    }

    out << "{\n";

    for (int i = 0; i < properties.size(); ++i)
    {
        writeIndent (out, level + 1);
        out << juce::JSON::toString (properties.getName (i).toString(), true) << ": ";
        // False keeps nested rows to one line each: in a top-level list a record opens at level 1,
        // its members at 2 and their rows at 3, six blanks in.
        writeValue (out, properties.getValueAt (i), level + 1, false);
        out << (i + 1 < properties.size() ? ",\n" : "\n");
    }

    writeIndent (out, level);
    out << "}";
}

/** rowsOpen: the array's objects open member by member instead of one a line. */
void writeRows (std::ostream& out, const juce::Array<juce::var>& rows, int level, bool rowsOpen)
{
    out << "[\n";

    for (int r = 0; r < rows.size(); ++r)
    {
        writeIndent (out, level + 1);

        if (rowsOpen && rows.getReference (r).getDynamicObject() != nullptr)
            writeObject (out, rows.getReference (r), level + 1);
        else
            out << juce::JSON::toString (rows.getReference (r), true);

        out << (r + 1 < rows.size() ? ",\n" : "\n");
    }

    writeIndent (out, level);
    out << "]";
}

void writeValue (std::ostream& out, const juce::var& value, int level, bool rowsOpen)
{
    if (value.getDynamicObject() != nullptr)
        writeObject (out, value, level);
    else if (isArrayOfRows (value))
        writeRows (out, *value.getArray(), level, rowsOpen);
    else
        out << juce::JSON::toString (value, true);
}
} // namespace

void writeJsonLayout (std::ostream& out, const juce::var& value)
{
    writeValue (out, value, 0, true);
    out << "\n";
}
