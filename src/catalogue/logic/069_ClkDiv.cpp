/*
 * Describes a clock divider with clock and reset inputs, one logic output and an adjustable
 * divisor.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType069()
{
    // The divider is stored from zero and shown through valuePlusOne, so 0 reads as 1 and 127
    // reads as 128.
    static const QORModuleDefinition d = QORCatalogueEntry ("ClkDiv", "Clock divider", 2,
                                                            { 0.625, 0.5625, 0.5, 0.09375, 0.875, 0.28125 })
        .param (0, "divider", 7, 0, 127, 0, { F::valuePlusOne })
        .input (0, S::logic, 113, 8, "---")
        .input (1, S::logic, 154, 8, "---")
        .output (0, S::logic, 238, 8, "--- ")
        .label (84, 10, 24, 9, -1, { "Clock" })
        .label (134, 10, 14, 9, -1, { "Rst" })
        .label (179, 3, 29, 9, -1, { "Divider" })
        .valueDisplay (180, 12, 26, 15, 0, { " 0" })
        .stepper (213, 6, 11, 21, 0);
    return d;
}
