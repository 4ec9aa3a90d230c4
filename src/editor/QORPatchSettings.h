#pragma once

#include "model/QORPatch.h"

/*  The header settings of a patch that the user edits one at a time (voices,
    ranges, bend, portamento, pedal, octave, retrigger and the seven cable
    visibility flags), with the range each can take on the instrument: the
    header frame gives every field a fixed number of bits, so a value outside
    its range would spill into the next field.
*/
enum class QORPatchSetting : int
{
    keyboardRangeMin,
    keyboardRangeMax,
    velocityRangeMin,
    velocityRangeMax,
    bendRange,
    portamentoTime,
    portamentoAuto,
    pedalMode,
    requestedVoices,
    octaveShift,
    voiceRetriggerCommon,
    voiceRetriggerPoly,
    cableVisibleFirst, // then one for each cable colour
};

namespace QORPatchSettings
{
constexpr int count = (int) QORPatchSetting::cableVisibleFirst + QORCableColour::count;

/** The visibility flag of cable colour 0..6. */
constexpr QORPatchSetting cableVisible (int colour) noexcept
{
    return (QORPatchSetting) ((int) QORPatchSetting::cableVisibleFirst + colour);
}

/** The lowest and highest value the instrument holds for a setting. */
juce::Range<int> getLimits (QORPatchSetting setting) noexcept;

/** The setting's value in a patch (a flag as 0 or 1); 0 for an unknown setting. */
int get (const QORPatch& patch, QORPatchSetting setting) noexcept;

/** Stores a value limited to the setting's range; the requested voices go
    through QORPatch::setVoices. An unknown setting changes nothing.
*/
void set (QORPatch& patch, QORPatchSetting setting, int value);
} // namespace QORPatchSettings
