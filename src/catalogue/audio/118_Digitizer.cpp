/*
 * Describes a digitizer that sets bit depth and sample rate separately, with a switch for each
 * stage and a control input for rate modulation.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType118()
{
    // Bit depth is stored as 0 to 11 and shown one higher, so the default 11 reads as 12. The
    // captions Sample and Rate frame the display to read as one line: 88 + 30 ends at 118, the
    // display fills 119 to 175, and Rate starts at 176.
    static const QORModuleDefinition d = QORCatalogueEntry ("Digitizer", "Digitizer", 3,
                                                            { 3.4375, 0.78125, 0.28125, 0.21875, 0.4375, 0.46875 })
        .param (0, "quantizeBits", 4, 0, 11, 11, { F::valuePlusOne })
        .param (1, "sampleRate", 7, 0, 127, 64, { F::sampleRate })
        .param (2, "sampleRateMod", 7, 0, 127, 0, { F::plainValue })
        .param (3, "quantOff", 1, 0, 1, 0, { F::plainValue })
        .param (4, "samplingOff", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::audio, 200, 27, "in")
        .input (1, S::control, 128, 23, "in mod")
        .output (0, S::audio, 238, 27, "out")
        .label (6, 17, 24, 9, -1, { "Quant" })
        .label (44, 17, 16, 9, -1, { "Bits" })
        .label (88, 5, 30, 9, -1, { "Sample" })
        .label (176, 5, 19, 9, -1, { "Rate" })
        .valueDisplay (36, 26, 32, 15, 0, { " 0" })
        .valueDisplay (119, 4, 56, 15, 1, { " 0" })
        .stepper (69, 18, 11, 21, 0)
        .knob (175, 15, 21, 21, 1)
        .knob (147, 20, 19, 19, 2)
        .toggle (7, 26, 25, 15, 3, { "Off", "On" })
        .toggle (91, 19, 25, 15, 4, { "Off", "On" });
    return d;
}
