/*
 * Describes a one-in, one-out audio shaper whose curve is picked from five images.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType083()
{
    // Images follow the mode values 0 to 4, so the default 2 lands on the third, shaper_lin, in
    // the middle of the row.
    static const QORModuleDefinition d = QORCatalogueEntry ("Shaper", "Signal shaper", 2,
                                                            { 1.90625, 0.46875, 0.21875, 0.09375, 0.875, 0.28125 })
        .param (0, "mode", 3, 0, 4, 2, { F::plainValue })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .selector (85, 7, 111, 15, 0, { "shaper_log2", "shaper_log1", "shaper_lin", "shaper_exp1", "shaper_exp2" },
                   countOfGiven, images().horizontal());
    return d;
}
