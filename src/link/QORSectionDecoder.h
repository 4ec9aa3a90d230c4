#pragma once

#include "QORBitStream.h"
#include "QORFrameParser.h"
#include "QORInstrumentMessages.h"
#include "QORPatchReportMessages.h"

/** The patch-data section decoder: one command-code-30 frame (the whole frame,
    F0 to F7) into one dump message (a reply), without slot and patch id.
*/
QORParseResult decodeSectionFrame (const QORFrameView& frame);

/*  Field readers shared by the section decoder and the 7-bit coded reports,
    which carry the same settings and header layouts.
*/
namespace QORSectionReader
{
/** Longest name a name field holds. */
constexpr int maxNameLength = 16;

/** A name field: 8-bit characters (Latin-1) up to a 0 byte, which is consumed,
    or 16 characters. With lowSevenBits each character is the low 7 bits of its
    group (the synth name of the settings section).
*/
juce::String readName (QORBitStream& stream, bool lowSevenBits = false);

/** The global settings from bit 8 to the end of the name. The settings section
    (fromSection) takes the name's characters from the low 7 bits of each group.
    The master tune is turned into its signed form.
*/
void readSettings (QORBitStream& stream, QORSynthSettingsFields& settings, bool fromSection);

/** The patch header from bit 8 to bit 87. The header section (fromSection)
    holds headerExtra2 in 7 bits; the 7-bit coded reply splits them 4 + 3 into
    headerExtra2 and headerExtra3.
*/
void readHeader (QORBitStream& stream, QORPatchHeaderFields& header, bool fromSection);
} // namespace QORSectionReader
