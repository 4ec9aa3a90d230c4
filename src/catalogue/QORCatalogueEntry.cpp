/*
 * Fills one module type's record, row by row, for the chained calls in that type's source. Each
 * call checks the record's capacity before it writes, then takes the next free slot and returns
 * the entry, so the chain goes on even after a row is refused. Refused rows raise one counter
 * shared by all entries. Input and output rows go through a common connector step.
 */
#include "QORCatalogueEntry.h"

#include <atomic>

namespace qor::catalogue
{
namespace
{
// Constant-initialised and atomic, so records may be built during static initialisation or on
// several threads and still be counted.
std::atomic<int> rowsLeftOut { 0 };
}

QORCatalogueEntry::QORCatalogueEntry (const char* shortName, const char* longName, int height,
                                      std::array<double, 6> resources, bool hasLeds, bool hasMeters)
{
    // Marked as UTF-8 because juce::String takes a bare char pointer to be plain ASCII.
    definition.shortName = juce::CharPointer_UTF8 (shortName);
    definition.longName = juce::CharPointer_UTF8 (longName);
    definition.height = height;
    definition.resources = resources;
    definition.hasLeds = hasLeds;
    definition.hasMeters = hasMeters;
}

int QORCatalogueEntry::getRowsLeftOut() noexcept { return rowsLeftOut.load(); }

// In a debug build the assertion points at the row; with assertions off the count is the only
// trace.
void QORCatalogueEntry::leaveOut() noexcept
{
    jassertfalse; // a table row beyond the record's capacity
    ++rowsLeftOut;
}

QORCatalogueEntry& QORCatalogueEntry::param (int number, const char* name, int bits, int minimum, int maximum,
                                             int defaultValue, std::initializer_list<int> formats, int unusedFormat)
{
    // Tested before a slot is taken, so a refused row leaves the record as it was. The limit of 4
    // also bounds the copy into p.formats below, which has no check of its own.
    if (definition.parameterCount >= QORModuleDefinition::maxParameters || formats.size() > 4)
    {
        leaveOut();
        return *this;
    }

    auto& p = definition.parameters[(size_t) definition.parameterCount++];
    p.number = number;
    p.name = juce::CharPointer_UTF8 (name);
    p.bits = bits;
    p.minimum = minimum;
    p.maximum = maximum;
    p.defaultValue = defaultValue;
    p.formatCount = (int) formats.size();
    // Filled first, then overwritten from the front: with one format given, formatCount is 1 and
    // each later slot holds unusedFormat. The other order would wipe the given formats.
    p.formats.fill (unusedFormat);
    std::copy (formats.begin(), formats.end(), p.formats.begin());
    return *this;
}

// Maximum comes before minimum here, the reverse of param(). Both are ints, so a swapped pair
// still compiles.
QORCatalogueEntry& QORCatalogueEntry::custom (int number, int maximum, int minimum, int defaultValue)
{
    if (definition.customValueCount >= QORModuleDefinition::maxCustomValues)
    {
        leaveOut();
        return *this;
    }

    definition.customValues[(size_t) definition.customValueCount++] = { number, maximum, minimum, defaultValue };
    return *this;
}

QORCatalogueEntry& QORCatalogueEntry::input (int index, int signalKind, int x, int y, const char* name)
{
    return connector (false, index, signalKind, x, y, name);
}

QORCatalogueEntry& QORCatalogueEntry::output (int index, int signalKind, int x, int y, const char* name)
{
    return connector (true, index, signalKind, x, y, name);
}

QORCatalogueEntry& QORCatalogueEntry::connector (bool isOutput, int index, int signalKind, int x, int y, const char* name)
{
    // Inputs and outputs share one array. Two inputs and then an output take positions 0, 1 and 2,
    // leaving inputCount at 2 and outputCount at 1.
    const auto position = definition.getConnectorCount();

    if (position >= QORModuleDefinition::maxConnectors)
    {
        leaveOut();
        return *this;
    }

    auto& c = definition.connectors[(size_t) position];
    c.isOutput = isOutput;
    c.index = index;
    c.signalKind = signalKind;
    c.x = x;
    c.y = y;
    c.name = juce::CharPointer_UTF8 (name);
    // Raising the count is what moves the next row on to a new position.
    ++(isOutput ? definition.outputCount : definition.inputCount);
    return *this;
}

QORCatalogueEntry& QORCatalogueEntry::element (int kind, int x, int y, int width, int height, int parameter,
                                               Strings strings, int stringCount, const ElementOptions& options)
{
    // All three limits are tested up front, since the copies of strings and extras below run
    // unchecked.
    if (definition.elementCount >= QORModuleDefinition::maxElements
        || strings.size() > (size_t) QORPanelElement::maxStrings
        || options.extras.size() > (size_t) QORPanelElement::maxExtraParameters)
    {
        leaveOut();
        return *this;
    }

    auto& e = definition.elements[(size_t) definition.elementCount++];
    e.kind = kind;
    e.subKind = options.subKind;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    e.usesImages = options.usesImages;
    e.horizontal = options.isHorizontal;
    e.parameter = parameter;
    e.meterKind = options.meterKind;

    size_t i = 0;
    for (auto* s : strings)
        e.strings[i++] = juce::CharPointer_UTF8 (s);

    // A count passed by the caller is stored as it is, even 0 or one that differs from the number
    // of texts written above.
    e.stringCount = stringCount == countOfGiven ? (int) strings.size() : stringCount;

    e.extraParameterCount = (int) options.extras.size();
    // With extras 5 and 6 the count is 2, the first two slots hold 5 and 6, and the rest hold
    // unusedExtra, -1 by default.
    e.extraParameters.fill (options.unusedExtra);
    std::copy (options.extras.begin(), options.extras.end(), e.extraParameters.begin());
    return *this;
}

} // namespace qor::catalogue
