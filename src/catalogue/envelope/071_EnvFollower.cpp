/*
 * Describes an envelope follower that turns an audio input into a control output, with attack and
 * release settings.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType071()
{
    // Attack and release use different time formats, so equal stored values need not read the
    // same. Release starts at 20, attack at 0. No flags are passed, as the panel has neither LED
    // nor meter.
    static const QORModuleDefinition d =
        QORCatalogueEntry ("EnvFollower", "Envelope Follower", 3, { 2.3125, 0.5, 0.21875, 0.15625, 0.875, 0.34375 })
            .param (0, "Attack", 7, 0, 127, 0, { F::attackTime })
            .param (1, "Release", 7, 0, 127, 20, { F::releaseTime })
            .input (0, S::audio, 200, 27, "---")
            .output (0, S::control, 238, 27, "--- ")
            .label (88, 28, 16, 9, -1, { "Atk" })
            .label (147, 28, 12, 9, -1, { "Rel" })
            .valueDisplay (99, 3, 36, 15, 0, { " 0" })
            .valueDisplay (154, 3, 36, 15, 1, { " 0" })
            .knob (108, 19, 21, 21, 0)
            .knob (163, 19, 21, 21, 1);
    return d;
}
