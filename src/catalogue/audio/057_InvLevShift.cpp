/*
 * Describes a one-in, one-out audio module with a three-way mode selector and an invert toggle.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType057()
{
    // The selector's three images stand for mode values 0 to 2, so the image list and the
    // parameter's range have to change together.
    static const QORModuleDefinition d = QORCatalogueEntry ("InvLevShift", "Level shifter / Inverter", 2,
                                                            { 0.53125, 0.15625, 0.09375, 0.09375, 0.875, 0.34375 })
        .param (0, "mode", 2, 0, 2, 2, { F::plainValue })
        .param (1, "invert", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 200, 8, "---")
        .output (0, S::audio, 238, 8, "--- ")
        .selector (119, 6, 74, 15, 0, { "lev_shift_noshift", "lev_shift_down", "lev_shift_up" }, countOfGiven,
                   images().horizontal())
        .toggle (87, 6, 25, 15, 1, { "Inv" }, 0);
    return d;
}
