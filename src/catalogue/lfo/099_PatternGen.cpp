/*
 * Builds, on first request, the catalogue description of a clocked pattern generator: its
 * parameters, clock, reset and modulation inputs, single control output and panel layout. The
 * chain declares parameters first, and the widgets after them refer back by index.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType099()
{
    // The index after a widget's four geometry figures ties it to a parameter, whatever the call
    // order: the stepper and the third value display both carry 3, the step parameter. Step is
    // stored from zero, so its default 15 reads as 16 through valuePlusOne.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("PatternGen", "Clocked Pattern generator", 4, { 2.34375, 1.53125, 0.5, 0.34375, 0.875, 0.46875 })
            .param (0, "pattern", 7, 0, 127, 0, { F::plainValue })
            .param (1, "bank", 7, 0, 127, 0, { F::plainValue })
            .param (2, "lowDelta", 1, 0, 1, 0, { F::plainValue })
            .param (3, "step", 7, 0, 127, 15, { F::valuePlusOne })
            .param (4, "mono", 1, 0, 1, 0, { F::plainValue })
            .input (0, S::logic, 8, 41, "Clock")
            .input (1, S::logic, 35, 41, "Reset")
            .input (2, S::control, 73, 25, "Pattern mod")
            .output (0, S::control, 238, 42, "out")
            .label (8, 31, 12, 9, -1, { "Clk" })
            .label (34, 31, 14, 9, -1, { "Rst" })
            .label (97, 4, 32, 9, -1, { "Pattern" })
            .label (143, 4, 20, 9, -1, { "Bank" })
            .label (180, 9, 19, 9, -1, { "Step" })
            .label (229, 5, 21, 9, -1, { "Delta" })
            .label (237, 32, 14, 9, -1, { "Out" })
            .valueDisplay (101, 14, 25, 15, 0, { " 0" })
            .valueDisplay (140, 14, 25, 15, 1, { " 0" })
            .valueDisplay (177, 19, 25, 15, 3, { " 0" })
            .knob (103, 31, 21, 21, 0)
            .knob (142, 31, 21, 21, 1)
            .toggle (227, 14, 25, 15, 2, { "High", "Low" })
            .stepper (203, 16, 11, 21, 3)
            .toggle (181, 41, 28, 15, 4, { "Mono" }, 0);
    return d;
}
