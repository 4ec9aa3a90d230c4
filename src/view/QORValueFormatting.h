#pragma once

#include "model/QORModuleDefinition.h"

#include <juce_core/juce_core.h>

/*  The text of a raw parameter value in one of the display formats that the
    parameter definitions name (the QORValueFormat ids).

    Each format reproduces the instrument's own curve and unit, computed in the
    precision the instrument's panel uses for it (single or double, see the
    comments beside each case), because a value that lies close to a rounding
    edge must read the same here as on the instrument.
*/

/** Returns the text of a raw value in a display format.

    @param format       a QORValueFormat id; an id that names no format (0 or any
                        other number) gives "--"
    @param value        the raw value, normally within 0..127; a value outside a
                        name table (notes, vowels) gives "--", never a read outside it
    @param linkedValue  the value of the parameter that selects the range or mode
                        of this one; read only by lfoRate, levelMultiplier and
                        levelValue (the parameter widgets pass 0)

    Keeps no state and may be called from any thread once the constant tables are
    built (they are built before main).
*/
juce::String formatParameterValue (int format, int value, int linkedValue);

/** True when the id names one of the display formats (0x30001 to 0x30030 except
    0x30007, 0x30008 and 0x3000A).
*/
bool isValueFormat (int format) noexcept;
