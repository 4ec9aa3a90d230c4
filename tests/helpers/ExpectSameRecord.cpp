/*
 * Compares two module definitions field by field with non-fatal GoogleTest checks, so one run
 * reports all the compared fields that differ instead of stopping at the first. The plain fields
 * come first, then the four lists, walked by index. Inside a list a scoped trace adds the entry's
 * position to each failure. A field added to the definition goes unnoticed until a check for it is
 * added here.
 */
#include "ExpectSameRecord.h"

#include <gtest/gtest.h>

// a is the actual record and e the expected one. Failure texts quote the expressions, so p, c and
// x stand for the actual side and q, d and y for the expected one.
void expectSameRecord (const QORModuleDefinition& a, const QORModuleDefinition& e)
{
    EXPECT_EQ (a.resources, e.resources);
    EXPECT_EQ (a.height, e.height);
    EXPECT_EQ (a.shortName, e.shortName);
    EXPECT_EQ (a.longName, e.longName);
    EXPECT_EQ (a.parameterCount, e.parameterCount);
    EXPECT_EQ (a.customValueCount, e.customValueCount);
    EXPECT_EQ (a.inputCount, e.inputCount);
    EXPECT_EQ (a.outputCount, e.outputCount);
    EXPECT_EQ (a.hasLeds, e.hasLeds);
    EXPECT_EQ (a.hasMeters, e.hasMeters);
    EXPECT_EQ (a.elementCount, e.elementCount);

    // The bound is the list's size, not parameterCount, so entries past the count are compared
    // too. The lists of e must be at least as long as those of a.
    for (size_t i = 0; i < a.parameters.size(); ++i)
    {
        SCOPED_TRACE ("parameter " + std::to_string (i));
        const auto &p = a.parameters[i], &q = e.parameters[i];
        EXPECT_EQ (p.bits, q.bits);
        EXPECT_EQ (p.maximum, q.maximum);
        EXPECT_EQ (p.minimum, q.minimum);
        EXPECT_EQ (p.number, q.number);
        EXPECT_EQ (p.name, q.name);
        EXPECT_EQ (p.defaultValue, q.defaultValue);
        EXPECT_EQ (p.formatCount, q.formatCount);
        EXPECT_EQ (p.formats, q.formats);
    }

    for (size_t i = 0; i < a.customValues.size(); ++i)
    {
        SCOPED_TRACE ("custom value " + std::to_string (i));
        EXPECT_EQ (a.customValues[i].number, e.customValues[i].number);
        EXPECT_EQ (a.customValues[i].maximum, e.customValues[i].maximum);
        EXPECT_EQ (a.customValues[i].minimum, e.customValues[i].minimum);
        EXPECT_EQ (a.customValues[i].defaultValue, e.customValues[i].defaultValue);
    }

    for (size_t i = 0; i < a.connectors.size(); ++i)
    {
        SCOPED_TRACE ("connector " + std::to_string (i));
        const auto &c = a.connectors[i], &d = e.connectors[i];
        EXPECT_EQ (c.isOutput, d.isOutput);
        EXPECT_EQ (c.signalKind, d.signalKind);
        EXPECT_EQ (c.index, d.index);
        EXPECT_EQ (c.x, d.x);
        EXPECT_EQ (c.y, d.y);
        EXPECT_EQ (c.name, d.name);
    }

    for (size_t i = 0; i < a.elements.size(); ++i)
    {
        SCOPED_TRACE ("element " + std::to_string (i));
        const auto &x = a.elements[i], &y = e.elements[i];
        EXPECT_EQ (x.kind, y.kind);
        EXPECT_EQ (x.subKind, y.subKind);
        EXPECT_EQ (x.x, y.x);
        EXPECT_EQ (x.y, y.y);
        EXPECT_EQ (x.width, y.width);
        EXPECT_EQ (x.height, y.height);
        EXPECT_EQ (x.usesImages, y.usesImages);
        EXPECT_EQ (x.stringCount, y.stringCount);
        EXPECT_EQ (x.horizontal, y.horizontal);
        EXPECT_EQ (x.strings, y.strings);
        EXPECT_EQ (x.parameter, y.parameter);
        EXPECT_EQ (x.extraParameterCount, y.extraParameterCount);
        EXPECT_EQ (x.extraParameters, y.extraParameters);
        EXPECT_EQ (x.meterKind, y.meterKind);
    }
}
