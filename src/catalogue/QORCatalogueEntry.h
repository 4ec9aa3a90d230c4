#pragma once

#include "../model/QORModuleDefinition.h"

#include <initializer_list>
#include <vector>

/*  The shared builder that every module type's file uses to fill its record.

    A type's file holds only data: one call per row of the type's tables, with the
    values in the order of the table's columns. The builder starts from the
    default record, appends each row at the next free position and keeps the
    counts, so a file never repeats a position or a count by hand.

        const QORModuleDefinition& moduleType019()
        {
            static const QORModuleDefinition d = QORCatalogueEntry ("Mixer", "3 inputs mixer", 2,
                                                                    { 0.8890625, 0.21875, 0.15625, 0.09375, 0.875, 0.875 })
                .param (0, "in sense 1", 7, 0, 127, 127, { F::plainValue })
                .input (0, S::audio, 91, 8, "in:1")
                .output (0, S::audio, 238, 8, "out")
                .label (84, 11, 3, 9, -1, { "1" })
                .knob (110, 5, 19, 19, 0);
            return d;
        }

    A row that does not fit the record's capacity is not stored; it is counted
    (getRowsLeftOut) so that the catalogue tests fail on it.
*/
namespace qor::catalogue
{
using F = QORValueFormat;
using S = QORSignalKind;
using K = QORPanelElementKind;
using Sub = QORPanelElementSubKind;
using M = QORMeterKind;

/** The further columns of a panel-element row. */
struct ElementOptions
{
    int subKind = QORPanelElementSubKind::none;
    bool usesImages = false;
    bool isHorizontal = false;
    std::vector<int> extras;
    int meterKind = 0;
    int unusedExtra = -1; // what the further-parameter slots beyond the used ones hold

    // clang-format off
    ElementOptions& images() noexcept { usesImages = true; return *this; }
    ElementOptions& horizontal() noexcept { isHorizontal = true; return *this; }
    ElementOptions& sub (int kind) noexcept { subKind = kind; return *this; }
    ElementOptions& extra (std::initializer_list<int> parameters) { extras = parameters; return *this; }
    ElementOptions& meter (int kind) noexcept { meterKind = kind; return *this; }
    ElementOptions& unusedExtras (int filler) noexcept { unusedExtra = filler; return *this; }
    // clang-format on
};

inline ElementOptions images() { return ElementOptions().images(); }
inline ElementOptions horizontal() { return ElementOptions().horizontal(); }
inline ElementOptions sub (int kind) { return ElementOptions().sub (kind); }
inline ElementOptions extra (std::initializer_list<int> parameters) { return ElementOptions().extra (parameters); }
inline ElementOptions meter (int kind) { return ElementOptions().meter (kind); }

/** Strings of an element row: the texts in slot order. */
using Strings = std::initializer_list<const char*>;

/** Passed as a string count: the number of texts given. */
constexpr int countOfGiven = -1;

//==============================================================================
class QORCatalogueEntry
{
public:
    /** Starts a record from the default record with its type-table values. */
    QORCatalogueEntry (const char* shortName, const char* longName, int height,
                       std::array<double, 6> resources, bool hasLeds = false, bool hasMeters = false);

    /** A parameter row: number, name, bits, minimum, maximum, default, formats.
        Format slots beyond those given keep unusedFormat.
    */
    QORCatalogueEntry& param (int number, const char* name, int bits, int minimum, int maximum,
                              int defaultValue, std::initializer_list<int> formats,
                              int unusedFormat = QORValueFormat::plainValue);

    /** A custom-value row: number, maximum, minimum, default. */
    QORCatalogueEntry& custom (int number, int maximum, int minimum, int defaultValue);

    /** Connector rows; every input must come before the first output. */
    QORCatalogueEntry& input (int index, int signalKind, int x, int y, const char* name);
    QORCatalogueEntry& output (int index, int signalKind, int x, int y, const char* name);

    /** A panel-element row of any kind. */
    QORCatalogueEntry& element (int kind, int x, int y, int width, int height, int parameter,
                                Strings strings = {}, int stringCount = countOfGiven,
                                const ElementOptions& options = {});

    // One helper per element kind, each taking the columns of element().
    QORCatalogueEntry& knob (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::knob, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& toggle (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::toggle, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& selector (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::selector, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& stepper (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::stepper, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& verticalSlider (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::verticalSlider, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& defaultMarker (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::defaultMarker, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& extraButton (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::extraButton, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& led (int x, int y, int w, int h, int parameter = -1, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::led, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& meter (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::meter, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& label (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::label, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& valueDisplay (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::valueDisplay, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& customView (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::customView, x, y, w, h, parameter, s, count, o); }
    QORCatalogueEntry& image (int x, int y, int w, int h, int parameter, Strings s = {}, int count = countOfGiven, const ElementOptions& o = {}) { return element (K::image, x, y, w, h, parameter, s, count, o); }

    /** For the rare value no row form carries (a format slot, a flag set later). */
    QORModuleDefinition& record() noexcept { return definition; }

    /** How many rows, over all entries ever built, did not fit and were left out. */
    static int getRowsLeftOut() noexcept;

    operator QORModuleDefinition() const { return definition; }

private:
    QORCatalogueEntry& connector (bool isOutput, int index, int signalKind, int x, int y, const char* name);

    void leaveOut() noexcept;

    QORModuleDefinition definition;
};

} // namespace qor::catalogue
