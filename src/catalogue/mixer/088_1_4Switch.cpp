/*
 * Describes a one-to-four audio switch that sends its input to a selected output.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType088()
{
    // A single level and a single mute serve all four outputs, whereas moduleType079 has a level
    // for each input. The stored choice equals the output index: 0 is the output captioned 1, and
    // 3 is the one captioned 4.
    static const QORModuleDefinition d = QORCatalogueEntry ("1-4Switch", "1-4 Switch", 3,
                                                            { 0.90625, 0.21875, 0.09375, 0, 3.5, 0.375 })
        .param (0, "switch in", 2, 0, 3, 0, { F::plainValue })
        .param (1, "level", 7, 0, 127, 127, { F::plainValue })
        .param (2, "mute", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 121, 25, "in")
        .output (0, S::audio, 178, 25, "out:1")
        .output (1, S::audio, 198, 25, "out:2")
        .output (2, S::audio, 218, 25, "out:3")
        .output (3, S::audio, 238, 25, "out:4")
        .label (139, 10, 28, 9, -1, { "Output" })
        .selector (171, 7, 81, 15, 0, { "1", "2", "3", "4" }, 4, horizontal())
        .knob (95, 21, 19, 19, 1)
        .toggle (158, 24, 15, 15, 2, { "M" }, 0);
    return d;
}
