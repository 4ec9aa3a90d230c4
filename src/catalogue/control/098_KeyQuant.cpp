/*
 * Describes a key quantizer with a range, a Cont switch and one on/off switch for each of the
 * twelve notes. The note switches are laid out like a piano octave, with naturals at height 35 and
 * sharps at height 20. Parameter order and panel order differ, so the index ties a switch to its
 * note.
 */
#include "../QORCatalogueEntry.h"
#include "../QORCatalogueTypes.h"

using namespace qor::catalogue;

const QORModuleDefinition& moduleType098()
{
    // Note parameters start at E, not C: E is 2, B is 9, then C to D# take 10 to 13. Counting
    // semitones from C, the index is 2 + (note + 8) mod 12, so C gives 2 + 8 = 10. On the panel C
    // comes first, at the left. Parameter 8 is named A# but captioned Bb.
    static const QORModuleDefinition d = QORCatalogueEntry ("KeyQuant", "Key quantizer", 4,
                                                            { 1.34375, 1.1875, 1.03125, 1.03125, 0.875, 0.90625 })
        .param (0, "range", 7, 0, 127, 127, { F::quantizeRange })
        .param (1, "cont", 1, 0, 1, 0, { F::plainValue })
        .param (2, "E", 1, 0, 1, 0, { F::plainValue })
        .param (3, "F", 1, 0, 1, 0, { F::plainValue })
        .param (4, "F#", 1, 0, 1, 0, { F::plainValue })
        .param (5, "G", 1, 0, 1, 0, { F::plainValue })
        .param (6, "G#", 1, 0, 1, 0, { F::plainValue })
        .param (7, "A", 1, 0, 1, 0, { F::plainValue })
        .param (8, "A#", 1, 0, 1, 0, { F::plainValue })
        .param (9, "B", 1, 0, 1, 0, { F::plainValue })
        .param (10, "C", 1, 0, 1, 0, { F::plainValue })
        .param (11, "C#", 1, 0, 1, 0, { F::plainValue })
        .param (12, "D", 1, 0, 1, 0, { F::plainValue })
        .param (13, "D#", 1, 0, 1, 0, { F::plainValue })
        .input (0, S::control, 200, 42, "---")
        .output (0, S::control, 238, 42, "--- ")
        .label (164, 9, 25, 9, -1, { "Range" })
        .valueDisplay (192, 6, 35, 15, 0, { " 0" })
        .knob (229, 3, 21, 21, 0)
        .toggle (196, 23, 28, 15, 1, { "Cont" }, 0)
        .toggle (63, 35, 20, 15, 2, { "E" }, 0)
        .toggle (85, 35, 20, 15, 3, { "F" }, 0)
        .toggle (96, 20, 20, 15, 4, { "F#" }, 0)
        .toggle (107, 35, 20, 15, 5, { "G" }, 0)
        .toggle (118, 20, 20, 15, 6, { "G#" }, 0)
        .toggle (129, 35, 20, 15, 7, { "A" }, 0)
        .toggle (140, 20, 20, 15, 8, { "Bb" }, 0)
        .toggle (151, 35, 20, 15, 9, { "B" }, 0)
        .toggle (19, 35, 20, 15, 10, { "C" }, 0)
        .toggle (29, 20, 20, 15, 11, { "C#" }, 0)
        .toggle (41, 35, 20, 15, 12, { "D" }, 0)
        .toggle (51, 20, 20, 15, 13, { "D#" }, 0);
    return d;
}
