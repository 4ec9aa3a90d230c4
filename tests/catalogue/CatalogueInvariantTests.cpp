#include "catalogue/QORCatalogueEntry.h"
#include "catalogue/QORModuleCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

/*  Invariants over every catalogue type at once. They catch transcription slips
    (a parameter row skipped, a connector typed as an output, an element bound to
    a parameter that does not exist) without restating the tables.

    A few types break an invariant on purpose; each such case is named below with
    the check it is exempt from and why.
*/
namespace
{
enum class Check
{
    defaultInRange,
    valueFitsBits,
    toggleMaximumOne,
    selectorCells,
    ledFlag,
    meterFlag,
    unusedExtrasMinusOne,
};

struct Exception
{
    int type;
    Check check;
    const char* why;
};

const Exception deliberateExceptions[] = {
    // In | Out and Oscillators
    { 97, Check::defaultInRange, "MasterOsc's KBT toggle ranges 0..1 but travels in 7 bits and starts at 64, as the instrument expects" },
    // (end In | Out and Oscillators)


    // LFO, Envelope and Sequencer
    // Elements that bind further parameters keep 0, not -1, in the slots behind
    // the used ones; nothing reads those slots.
    { 15, Check::unusedExtrasMinusOne, "the Clr button's unused further-parameter slots hold 0" },
    { 20, Check::unusedExtrasMinusOne, "the envelope graph's unused further-parameter slots hold 0" },
    { 23, Check::unusedExtrasMinusOne, "the envelope graph's unused further-parameter slots hold 0" },
    { 24, Check::unusedExtrasMinusOne, "the rate read-out and the wave graph hold 0 in unused further-parameter slots" },
    { 25, Check::unusedExtrasMinusOne, "the rate read-out holds 0 in its unused further-parameter slots" },
    { 26, Check::unusedExtrasMinusOne, "the rate read-out holds 0 in its unused further-parameter slots" },
    { 46, Check::unusedExtrasMinusOne, "the envelope graph's unused further-parameter slots hold 0" },
    // LFO B's range goes to 3, one more than its selector's three cells; 3 marks no cell.
    { 25, Check::selectorCells, "range 0..3 under a three-cell selector" },
    // (end LFO, Envelope and Sequencer)


    // Filter and Audio
    // (end Filter and Audio)


    // Mixer, Control and Logic
    // (end Mixer, Control and Logic)
    { -1, Check::defaultInRange, "no type: ends the list" },
};

bool isExempt (int type, Check check)
{
    for (auto& e : deliberateExceptions)
        if (e.type == type && e.check == check)
            return true;

    return false;
}

bool usesParameter (int kind)
{
    switch (kind)
    {
        case QORPanelElementKind::knob:
        case QORPanelElementKind::toggle:
        case QORPanelElementKind::selector:
        case QORPanelElementKind::stepper:
        case QORPanelElementKind::verticalSlider:
        case QORPanelElementKind::defaultMarker:
        case QORPanelElementKind::valueDisplay:
        case QORPanelElementKind::customView:
            return true;
        default:
            return false;
    }
}

struct Catalogue : ::testing::Test
{
    static void SetUpTestSuite() { buildModuleCatalogue(); }
};
} // namespace

TEST_F (Catalogue, EveryRowFitsItsRecord)
{
    EXPECT_EQ (qor::catalogue::QORCatalogueEntry::getRowsLeftOut(), 0);
}

TEST_F (Catalogue, EachTypeIsInExactlyOneFamily)
{
    std::map<int, int> familyCount;

    for (auto& f : moduleFamilies)
        for (int i = 0; i < f.count; ++i)
            if (auto id = f.typeIds[(size_t) i]; id != 0)
                ++familyCount[id];

    for (auto id : getCatalogueTypeIds())
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (moduleDefinitions.isDefined (id));
        EXPECT_EQ (familyCount[id], 1);
    }

    // No type is registered twice.
    auto ids = getCatalogueTypeIds();
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), (size_t) ids.size());
}

TEST_F (Catalogue, RecordsKeepTheirInvariants)
{
    for (auto type : getCatalogueTypeIds())
    {
        const auto& d = moduleDefinitions[type];
        SCOPED_TRACE ("type " + std::to_string (type) + " " + d.shortName.toStdString());

        EXPECT_FALSE (d.shortName.isEmpty());
        EXPECT_GT (d.height, 0);
        EXPECT_LE (d.parameterCount, QORModuleDefinition::maxParameters);
        EXPECT_LE (d.customValueCount, QORModuleDefinition::maxCustomValues);
        EXPECT_LE (d.getConnectorCount(), QORModuleDefinition::maxConnectors);
        EXPECT_LE (d.elementCount, QORModuleDefinition::maxElements);

        for (int i = 0; i < d.parameterCount; ++i)
        {
            const auto& p = d.parameters[(size_t) i];
            SCOPED_TRACE ("parameter " + std::to_string (i) + " " + p.name.toStdString());
            EXPECT_EQ (p.number, i);
            EXPECT_EQ (p.minimum, 0);
            EXPECT_GT (p.bits, 0);
            EXPECT_GE (p.formatCount, 1);
            EXPECT_LE (p.formatCount, 4);

            if (! isExempt (type, Check::defaultInRange))
            {
                EXPECT_GE (p.defaultValue, p.minimum);
                EXPECT_LE (p.defaultValue, p.maximum);
            }

            if (! isExempt (type, Check::valueFitsBits))
            {
                EXPECT_LT (p.maximum, 1 << p.bits);
            }
        }

        // Inputs first, each direction numbered 0, 1, 2 ...
        for (int i = 0; i < d.getConnectorCount(); ++i)
        {
            const auto& c = d.connectors[(size_t) i];
            SCOPED_TRACE ("connector " + std::to_string (i));
            EXPECT_EQ (c.isOutput, i >= d.inputCount);
            EXPECT_EQ (c.index, c.isOutput ? i - d.inputCount : i);
            EXPECT_GE (c.signalKind, QORSignalKind::audio);
            EXPECT_LE (c.signalKind, QORSignalKind::slave);
        }

        bool hasLedElement = false, hasMeterElement = false;

        for (int i = 0; i < d.elementCount; ++i)
        {
            const auto& e = d.elements[(size_t) i];
            SCOPED_TRACE ("element " + std::to_string (i));
            EXPECT_NE (e.kind, QORPanelElementKind::none);
            EXPECT_LE (e.stringCount, QORPanelElement::maxStrings);
            EXPECT_GE (e.parameter, -1);
            EXPECT_LT (e.parameter, d.parameterCount);

            if (usesParameter (e.kind) && e.kind != QORPanelElementKind::customView)
            {
                EXPECT_GE (e.parameter, 0);
            }

            for (int x = 0; x < e.extraParameterCount; ++x)
            {
                EXPECT_GE (e.extraParameters[(size_t) x], 0);
                EXPECT_LT (e.extraParameters[(size_t) x], d.parameterCount);
            }

            if (! isExempt (type, Check::unusedExtrasMinusOne))
            {
                for (int x = e.extraParameterCount; x < QORPanelElement::maxExtraParameters; ++x)
                    EXPECT_EQ (e.extraParameters[(size_t) x], -1);
            }

            if (e.kind == QORPanelElementKind::toggle && e.parameter >= 0 && ! isExempt (type, Check::toggleMaximumOne))
            {
                EXPECT_EQ (d.parameters[(size_t) e.parameter].maximum, 1);
            }

            if (e.kind == QORPanelElementKind::selector && e.parameter >= 0 && ! isExempt (type, Check::selectorCells))
            {
                EXPECT_EQ (e.stringCount, d.parameters[(size_t) e.parameter].maximum + 1);
            }

            hasLedElement = hasLedElement || e.kind == QORPanelElementKind::led;
            hasMeterElement = hasMeterElement || e.kind == QORPanelElementKind::meter;
        }

        if (! isExempt (type, Check::ledFlag))
        {
            EXPECT_EQ (d.hasLeds, hasLedElement);
        }

        if (! isExempt (type, Check::meterFlag))
        {
            EXPECT_EQ (d.hasMeters, hasMeterElement);
        }

        // Nothing is left behind the counts.
        for (int i = d.parameterCount; i < QORModuleDefinition::maxParameters; ++i)
            EXPECT_EQ (d.parameters[(size_t) i].name, "noname");

        for (int i = d.elementCount; i < QORModuleDefinition::maxElements; ++i)
            EXPECT_EQ (d.elements[(size_t) i].kind, QORPanelElementKind::none);
    }
}
