/*
 * Reads, limits and writes a patch's settings through one enum, with every value passed as an int
 * and flags as 0 or 1. The enum's number picks a row in a table of member pointers and ranges; a
 * number outside the table is tried as a cable colour's visibility.
 */
#include "QORPatchSettings.h"

namespace
{
// Each row sets exactly one of the two pointers: get and set use flag whenever number is null.
struct Field
{
    int QORPatch::*number;
    bool QORPatch::*flag;
    int minimum, maximum;
};

// Bend and octave hold less than their bits allow: the instrument knows 0..24
// semitones and five octaves (-2..+2 as 0..4).
const Field* findField (QORPatchSetting setting) noexcept
{
    // Rows are found by position, so their order must follow the enum's.
    static const Field fields[] = {
        { &QORPatch::keyboardRangeMin, nullptr, 0, 127 },
        { &QORPatch::keyboardRangeMax, nullptr, 0, 127 },
        { &QORPatch::velocityRangeMin, nullptr, 0, 127 },
        { &QORPatch::velocityRangeMax, nullptr, 0, 127 },
        { &QORPatch::bendRange, nullptr, 0, 24 },
        { &QORPatch::portamentoTime, nullptr, 0, 127 },
        { nullptr, &QORPatch::portamentoAuto, 0, 1 },
        { nullptr, &QORPatch::pedalMode, 0, 1 },
        { &QORPatch::requestedVoices, nullptr, 1, 32 },
        { &QORPatch::octaveShift, nullptr, 0, 4 },
        { nullptr, &QORPatch::voiceRetriggerCommon, 0, 1 },
        { nullptr, &QORPatch::voiceRetriggerPoly, 0, 1 },
    };

    const auto i = (int) setting;
    return juce::isPositiveAndBelow (i, (int) std::size (fields)) ? &fields[i] : nullptr;
}

int cableColourOf (QORPatchSetting setting) noexcept
{
    const auto colour = (int) setting - (int) QORPatchSetting::cableVisibleFirst;
    return juce::isPositiveAndBelow (colour, QORCableColour::count) ? colour : -1;
}
} // namespace

namespace QORPatchSettings
{
juce::Range<int> getLimits (QORPatchSetting setting) noexcept
{
    if (auto* f = findField (setting))
        return { f->minimum, f->maximum };

    return { 0, 1 };
}

int get (const QORPatch& patch, QORPatchSetting setting) noexcept
{
    if (auto* f = findField (setting))
        return f->number != nullptr ? patch.*(f->number) : (patch.*(f->flag) ? 1 : 0);

    if (auto colour = cableColourOf (setting); colour >= 0)
        return patch.cableVisible[(size_t) colour] ? 1 : 0;

    // A setting that is neither a row nor a colour reads as 0, and set ignores it.
    return 0;
}

void set (QORPatch& patch, QORPatchSetting setting, int value)
{
    // Voices go to setVoices as given, before any limiting here; their row serves get and
    // getLimits.
    if (setting == QORPatchSetting::requestedVoices)
    {
        patch.setVoices (value);
        return;
    }

    const auto limits = getLimits (setting);
    // The range's end is itself an allowed value: a bend of 30 becomes 24, and a flag given 5
    // becomes 1, hence true.
    const auto limited = juce::jlimit (limits.getStart(), limits.getEnd(), value);

    if (auto* f = findField (setting))
    {
        if (f->number != nullptr)
            patch.*(f->number) = limited;
        else
            patch.*(f->flag) = limited != 0;
    }
    else if (auto colour = cableColourOf (setting); colour >= 0)
    {
        patch.cableVisible[(size_t) colour] = limited != 0;
    }
}
} // namespace QORPatchSettings
