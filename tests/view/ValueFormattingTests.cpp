/*
 * Calls formatParameterValue with a format id, a raw value and a linked value, and compares the
 * juce::String it returns with expected text. Two constant tables of Case rows feed the first two
 * tests, which decode the expected bytes through utf8 and label a failing row through describe.
 * The later tests sweep ranges of ids and values instead, and check properties of the text rather
 * than exact readings. The last two hold isValueFormat against the formatter and against the
 * formats listed in the module definitions. No test leaves anything behind for another, so they
 * can run in any order or alone.
 */
#include "view/QORValueFormatting.h"

#include "catalogue/QORModuleCatalogue.h"
#include "model/QORModuleTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

/*  The text of each display format, checked against the instrument's own
    read-outs: every value the instrument's documentation shows, and the values
    that sit so close to a rounding edge that computing in the wrong precision,
    or rounding an exact half the other way, reads differently.
*/
namespace
{
using F = QORValueFormat;

// One row of a table, filled in member order by the braces. A row may stop after text, which
// leaves otherwise null; a row of edgeCases must give it, because the loop over that table decodes
// it without a check.
struct Case
{
    int format;
    // The raw value, as a rule 0 to 127. Some rows step outside on purpose: noteName at 128 reads
    // "--", while drumSlaveRatio at -48 still reads "1:2".
    int value;
    // A second value that picks the scale in some formats. With lfoRate and value 64 it turns 0
    // into "10.7s", 1 into "0.64Hz" and 2 into "10.30Hz"; rows of formats that take no scale give
    // 0.
    int linked;
    // The plus-minus sign is written as its two bytes in a literal of its own, as in "\xc2\xb1"
    // "1". Joined to the digit, the hex escape would swallow it, since such an escape runs on for
    // as long as hex digits follow.
    const char* text;                // UTF-8
    const char* otherwise = nullptr; // what a wrong precision or tie rule would read
};

// Both expected columns go through here before a comparison, so that text is compared by character
// and not by byte.
juce::String utf8 (const char* text)
{
    // The pointer type names the encoding. A juce::String made straight from a const char* expects
    // plain ASCII, so the two bytes of the plus-minus sign would not become one character.
    return juce::String (juce::CharPointer_UTF8 (text));
}

// clang-format off
const Case documentedCases[] = {
    { F::plainValue, 0, 0, "0" }, { F::plainValue, 127, 0, "127" }, { F::plainValue, -5, 0, "-5" },

    { F::noteName, 0, 0, "C-1" }, { F::noteName, 10, 0, "Bb-1" }, { F::noteName, 60, 0, "C4" },
    { F::noteName, 64, 0, "E4" }, { F::noteName, 69, 0, "A4" }, { F::noteName, 127, 0, "G9" },
    { F::noteName, 128, 0, "--" }, { F::noteName, -1, 0, "--" },

    { F::pitchFrequency, 0, 0, "8.2Hz" }, { F::pitchFrequency, 64, 0, "329.6Hz" }, { F::pitchFrequency, 69, 0, "440.0Hz" },
    { F::pitchFrequency, 83, 0, "987.8Hz" }, { F::pitchFrequency, 84, 0, "1.05KHz" }, { F::pitchFrequency, 127, 0, "12.54KHz" },

    { F::frequencyRatio, 0, 0, "x0.025" }, { F::frequencyRatio, 4, 0, "1:32" }, { F::frequencyRatio, 52, 0, "1:2" },
    { F::frequencyRatio, 63, 0, "x0.944" }, { F::frequencyRatio, 64, 0, "1:1" }, { F::frequencyRatio, 65, 0, "x1.059" },
    { F::frequencyRatio, 76, 0, "2:1" }, { F::frequencyRatio, 112, 0, "16:1" }, { F::frequencyRatio, 113, 0, "x16.95" },
    { F::frequencyRatio, 127, 0, "x38.05" },

    { F::partialRatio, 52, 0, "1:2" }, { F::partialRatio, 53, 0, "0.530" }, { F::partialRatio, 64, 0, "1:1" },
    { F::partialRatio, 88, 0, "4:1" }, { F::partialRatio, 113, 0, "16.95" }, { F::partialRatio, 127, 0, "38.05" },

    { F::partialRange, 0, 0, "0" }, { F::partialRange, 1, 0, "\xc2\xb1" "1" }, { F::partialRange, 2, 0, "\xc2\xb1" "1" },
    { F::partialRange, 3, 0, "\xc2\xb1" "2" }, { F::partialRange, 64, 0, "\xc2\xb1" "32" },
    { F::partialRange, 65, 0, "\xc2\xb1" "33*" }, { F::partialRange, 127, 0, "\xc2\xb1" "64*" },

    { F::vowelName, 0, 0, "A" }, { F::vowelName, 6, 0, "AA" }, { F::vowelName, 8, 0, "OE" },
    { F::vowelName, 9, 0, "--" }, { F::vowelName, -1, 0, "--" },

    { F::semitoneOffset, 0, 0, "-64" }, { F::semitoneOffset, 6, 0, "-58 (7th)" }, { F::semitoneOffset, 57, 0, "-7 (5th)" },
    { F::semitoneOffset, 64, 0, "+0 (Oct)" }, { F::semitoneOffset, 71, 0, "+7 (5th)" }, { F::semitoneOffset, 74, 0, "+10 (7th)" },
    { F::semitoneOffset, 76, 0, "+12 (Oct)" }, { F::semitoneOffset, 127, 0, "+63" },

    { F::valuePlusOne, 0, 0, "1" }, { F::valuePlusOne, 15, 0, "16" }, { F::valuePlusOne, 127, 0, "128" },

    { F::envelopeTime, 0, 0, "0.5m" }, { F::envelopeTime, 7, 0, "0.9m" }, { F::envelopeTime, 8, 0, "1m" },
    { F::envelopeTime, 64, 0, "157m" }, { F::envelopeTime, 84, 0, "946m" }, { F::envelopeTime, 85, 0, "1.0s" },
    { F::envelopeTime, 127, 0, "45.0s" },

    { F::envelopeLevel, 0, 0, "0" }, { F::envelopeLevel, 1, 0, "0.5" }, { F::envelopeLevel, 63, 0, "31.5" },
    { F::envelopeLevel, 126, 0, "63" }, { F::envelopeLevel, 127, 0, "64" },

    { F::sustainSegment, 0, 0, "--" }, { F::sustainSegment, 1, 0, "L1" }, { F::sustainSegment, 7, 0, "L7" },

    { F::logicTime, 0, 0, "1.0m" }, { F::logicTime, 29, 0, "9.3m" }, { F::logicTime, 30, 0, "10m" },
    { F::logicTime, 64, 0, "138m" }, { F::logicTime, 89, 0, "946m" }, { F::logicTime, 90, 0, "1.0s" },
    { F::logicTime, 119, 0, "9.5s" }, { F::logicTime, 120, 0, "10s" }, { F::logicTime, 127, 0, "18s" },

    { F::clockTempo, 0, 0, "24 BPM" }, { F::clockTempo, 32, 0, "88 BPM" }, { F::clockTempo, 33, 0, "89 BPM" },
    { F::clockTempo, 96, 0, "152 BPM" }, { F::clockTempo, 97, 0, "154 BPM" }, { F::clockTempo, 127, 0, "214 BPM" },

    { F::lfoRate, 0, 0, "691.1s" }, { F::lfoRate, 62, 0, "11.5s" }, { F::lfoRate, 63, 0, "10.9s" },
    { F::lfoRate, 64, 0, "10.7s" }, { F::lfoRate, 127, 0, "5.4s" },
    { F::lfoRate, 0, 1, "62.9s" }, { F::lfoRate, 47, 1, "4.2s" }, { F::lfoRate, 48, 1, "0.25Hz" },
    { F::lfoRate, 64, 1, "0.64Hz" }, { F::lfoRate, 127, 1, "24.40Hz" },
    { F::lfoRate, 0, 2, "0.26Hz" }, { F::lfoRate, 64, 2, "10.30Hz" }, { F::lfoRate, 91, 2, "49.00Hz" },
    { F::lfoRate, 92, 2, "52Hz" }, { F::lfoRate, 127, 2, "392Hz" },

    { F::phaseDegrees, 0, 0, "-180" }, { F::phaseDegrees, 1, 0, "-177" }, { F::phaseDegrees, 63, 0, "-2" },
    { F::phaseDegrees, 64, 0, "0" }, { F::phaseDegrees, 65, 0, "2" }, { F::phaseDegrees, 127, 0, "177" },

    { F::timbre, 0, 0, "1" }, { F::timbre, 64, 0, "65" }, { F::timbre, 126, 0, "127" }, { F::timbre, 127, 0, "Rnd" },

    { F::attackTime, 0, 0, "Fast" }, { F::attackTime, 1, 0, "0.53m" }, { F::attackTime, 51, 0, "9.51m" },
    { F::attackTime, 52, 0, "10.1m" }, { F::attackTime, 91, 0, "95.9m" }, { F::attackTime, 92, 0, "102m" },
    { F::attackTime, 127, 0, "767m" },

    { F::releaseTime, 0, 0, "Fast" }, { F::releaseTime, 1, 0, "41.8m" }, { F::releaseTime, 26, 0, "99.2m" },
    { F::releaseTime, 27, 0, "103m" }, { F::releaseTime, 92, 0, "972m" }, { F::releaseTime, 93, 0, "1.01s" },
    { F::releaseTime, 127, 0, "3.26s" },

    { F::morphValue, 0, 0, "" }, { F::morphValue, 64, 0, "" },

    { F::drumMasterTune, 0, 0, "19.8Hz" }, { F::drumMasterTune, 55, 0, "97.4Hz" }, { F::drumMasterTune, 56, 0, "100Hz" },
    { F::drumMasterTune, 127, 0, "784Hz" },

    { F::drumSlaveRatio, 0, 0, "1:1" }, { F::drumSlaveRatio, 1, 0, "x1.01" }, { F::drumSlaveRatio, 48, 0, "2:1" },
    { F::drumSlaveRatio, 64, 0, "x2.52" }, { F::drumSlaveRatio, 96, 0, "4:1" }, { F::drumSlaveRatio, 127, 0, "x6.26" },
    { F::drumSlaveRatio, -48, 0, "1:2" },

    { F::filterFrequency, 0, 0, "11Hz" }, { F::filterFrequency, 64, 0, "475Hz" }, { F::filterFrequency, 76, 0, "968Hz" },
    { F::filterFrequency, 77, 0, "1.0KHz" }, { F::filterFrequency, 127, 0, "20.0KHz" },

    { F::cutoffFrequency, 0, 0, "10Hz" }, { F::cutoffFrequency, 65, 0, "440Hz" }, { F::cutoffFrequency, 79, 0, "988Hz" },
    { F::cutoffFrequency, 80, 0, "1.0KHz" }, { F::cutoffFrequency, 127, 0, "15.8KHz" },

    { F::cutoffNoteName, 0, 0, "E-1" }, { F::cutoffNoteName, 61, 0, "F4" }, { F::cutoffNoteName, 65, 0, "A4" },
    { F::cutoffNoteName, 124, 0, "G#9" }, { F::cutoffNoteName, 127, 0, "B9" }, { F::cutoffNoteName, 128, 0, "--" },
    { F::cutoffNoteName, -1, 0, "--" },

    { F::eqFrequency, 0, 0, "20Hz" }, { F::eqFrequency, 1, 0, "22Hz" }, { F::eqFrequency, 64, 0, "581Hz" },
    { F::eqFrequency, 74, 0, "984Hz" }, { F::eqFrequency, 75, 0, "1.0KHz" }, { F::eqFrequency, 127, 0, "16.0KHz" },

    { F::eqGain, 0, 0, "-18.0dB" }, { F::eqGain, 1, 0, "-17.7dB" }, { F::eqGain, 24, 0, "-11.2dB" },
    { F::eqGain, 64, 0, "0.0dB" }, { F::eqGain, 126, 0, "17.4dB" }, { F::eqGain, 127, 0, "18.0dB" },

    { F::eqBandwidth, 0, 0, "2.00oct" }, { F::eqBandwidth, 24, 0, "1.62oct" }, { F::eqBandwidth, 64, 0, "1.00oct" },
    { F::eqBandwidth, 127, 0, "0.02oct" },

    { F::levelMultiplier, 0, 0, "-127" }, { F::levelMultiplier, 1, 0, "-126" }, { F::levelMultiplier, 64, 0, "0" },
    { F::levelMultiplier, 65, 0, "2" }, { F::levelMultiplier, 126, 0, "124" }, { F::levelMultiplier, 127, 0, "127" },
    { F::levelMultiplier, 0, 1, "0" }, { F::levelMultiplier, 127, 1, "127" },

    { F::levelValue, 0, 0, "-64" }, { F::levelValue, 63, 0, "-1" }, { F::levelValue, 64, 0, "0" },
    { F::levelValue, 65, 0, "+1" }, { F::levelValue, 126, 0, "+62" }, { F::levelValue, 127, 0, "+64" },
    { F::levelValue, 0, 1, "0.0" }, { F::levelValue, 1, 1, "0.5" }, { F::levelValue, 64, 1, "32.0" },
    { F::levelValue, 126, 1, "63.0" }, { F::levelValue, 127, 1, "64.0" },

    { F::amplifierGain, 0, 0, "x0.25" }, { F::amplifierGain, 63, 0, "x0.98" }, { F::amplifierGain, 64, 0, "x1.00" },
    { F::amplifierGain, 96, 0, "x2.00" }, { F::amplifierGain, 126, 0, "x3.83" }, { F::amplifierGain, 127, 0, "x4.00" },

    { F::quantizerBits, 0, 0, "1" }, { F::quantizerBits, 11, 0, "12" }, { F::quantizerBits, 12, 0, "off" },
    { F::quantizerBits, 13, 0, "14" }, { F::quantizerBits, 127, 0, "128" },

    { F::delayTime, 0, 0, "0.00ms" }, { F::delayTime, 1, 0, "0.02ms" }, { F::delayTime, 48, 0, "1.00ms" },
    { F::delayTime, 127, 0, "2.65ms" },

    { F::phaserFrequency, 0, 0, "100Hz" }, { F::phaserFrequency, 57, 0, "976Hz" }, { F::phaserFrequency, 58, 0, "1.02KHz" },
    { F::phaserFrequency, 115, 0, "9.91KHz" }, { F::phaserFrequency, 116, 0, "10.3KHz" }, { F::phaserFrequency, 127, 0, "16.0KHz" },

    { F::sampleRate, 0, 0, "32.70Hz" }, { F::sampleRate, 19, 0, "98.00Hz" }, { F::sampleRate, 20, 0, "103.8Hz" },
    { F::sampleRate, 45, 0, "440.0Hz" }, { F::sampleRate, 59, 0, "987.8Hz" }, { F::sampleRate, 60, 0, "1.046KHz" },
    { F::sampleRate, 99, 0, "9.956KHz" }, { F::sampleRate, 100, 0, "10.55KHz" }, { F::sampleRate, 127, 0, "50.17KHz" },

    { F::transposeSemitones, 0, 0, "\xc2\xb1" "0.0 (Oct)" }, { F::transposeSemitones, 7, 0, "\xc2\xb1" "3.5" },
    { F::transposeSemitones, 14, 0, "\xc2\xb1" "7.0 (5th)" }, { F::transposeSemitones, 20, 0, "\xc2\xb1" "10.0 (7th)" },
    { F::transposeSemitones, 24, 0, "\xc2\xb1" "12.0 (Oct)" }, { F::transposeSemitones, 127, 0, "\xc2\xb1" "63.5" },

    { F::quantizeRange, 0, 0, "\xc2\xb1" "0.0" }, { F::quantizeRange, 1, 0, "\xc2\xb1" "0.5" },
    { F::quantizeRange, 24, 0, "\xc2\xb1" "12.0" }, { F::quantizeRange, 126, 0, "\xc2\xb1" "63.0" },
    { F::quantizeRange, 127, 0, "\xc2\xb1" "64.0" },

    { F::quantizeNotes, 0, 0, "off" }, { F::quantizeNotes, 1, 0, "1" }, { F::quantizeNotes, 12, 0, "12" },

    { F::velocityGain, 0, 0, "-24dB" }, { F::velocityGain, 23, 0, "-1dB" }, { F::velocityGain, 24, 0, "0dB" },
    { F::velocityGain, 25, 0, "1dB" }, { F::velocityGain, 48, 0, "24dB" }, { F::velocityGain, 127, 0, "103dB" },

    { F::signedSemitones, 0, 0, "-64" }, { F::signedSemitones, 52, 0, "-12" }, { F::signedSemitones, 63, 0, "-1" },
    { F::signedSemitones, 64, 0, "+0" }, { F::signedSemitones, 76, 0, "+12" }, { F::signedSemitones, 127, 0, "+63" },

    { F::dynamicsReleaseTime, 0, 0, "125m" }, { F::dynamicsReleaseTime, 59, 0, "966m" },
    { F::dynamicsReleaseTime, 60, 0, "1.00s" }, { F::dynamicsReleaseTime, 126, 0, "9.85s" },
    { F::dynamicsReleaseTime, 127, 0, "10.2s" },

    { F::compressorLevel, 0, 0, "0dB" }, { F::compressorLevel, 11, 0, "11dB" }, { F::compressorLevel, 12, 0, "off" },
    { F::compressorLevel, 13, 0, "13dB" }, { F::compressorLevel, 42, 0, "42dB" },

    { F::expanderLevel, 0, 0, "off" }, { F::expanderLevel, 1, 0, "-83dB" }, { F::expanderLevel, 84, 0, "0dB" },
    { F::expanderLevel, 85, 0, "1dB" }, { F::expanderLevel, 127, 0, "43dB" },

    { F::ratio, 0, 0, "1.0:1" }, { F::ratio, 9, 0, "1.9:1" }, { F::ratio, 10, 0, "2.0:1" }, { F::ratio, 24, 0, "4.8:1" },
    { F::ratio, 25, 0, "5.0:1" }, { F::ratio, 34, 0, "9.5:1" }, { F::ratio, 35, 0, "10.0:1" }, { F::ratio, 36, 0, "11:1" },
    { F::ratio, 45, 0, "20:1" }, { F::ratio, 60, 0, "50:1" }, { F::ratio, 127, 0, "385:1" },

    { F::holdTime, 0, 0, "0m" }, { F::holdTime, 1, 0, "4m" }, { F::holdTime, 127, 0, "508m" },

    // Ids that name no format.
    { 0, 64, 0, "--" }, { 0x30007, 64, 0, "--" }, { 0x30008, 64, 0, "--" }, { 0x3000A, 64, 0, "--" },
    { 0x30000, 64, 0, "--" }, { 0x30031, 64, 0, "--" }, { -1, 64, 0, "--" }, { INT_MAX, 64, 0, "--" },
};
// clang-format on

// Values near a rounding edge: single against double precision, and exact
// halves, which go to the even digit in the fixed-decimal formats.
// clang-format off
const Case edgeCases[] = {
    { F::pitchFrequency, 75, 0, "622.2Hz", "622.3Hz" },     // in double
    { F::lfoRate, 4, 0, "530.7s", "530.8s" },               // in double
    { F::sampleRate, 51, 0, "622.3Hz", "622.2Hz" },         // in single
    { F::sampleRate, 99, 0, "9.956KHz", "9.955KHz" },       // in single
    { F::eqGain, 24, 0, "-11.2dB", "-11.3dB" },             // -11.25, half away from zero
    { F::eqGain, 56, 0, "-2.2dB", "-2.3dB" },               // -2.25
    { F::eqGain, 72, 0, "2.2dB", "2.3dB" },                 // 2.25
    { F::eqGain, 104, 0, "11.2dB", "11.3dB" },              // 11.25
    { F::eqBandwidth, 24, 0, "1.62oct", "1.63oct" },        // 1.625
    { F::eqBandwidth, 56, 0, "1.12oct", "1.13oct" },        // 1.125
    { F::eqBandwidth, 88, 0, "0.62oct", "0.63oct" },        // 0.625
    { F::eqBandwidth, 120, 0, "0.12oct", "0.13oct" },       // 0.125
};
// clang-format on

std::string describe (const Case& c)
{
    std::ostringstream s;
    // std::hex stays in force until it is changed, so std::dec must come before the value, or
    // value 64 would print as 40. A negative id prints as its unsigned bit pattern: -1 becomes
    // 0xffffffff with a 32-bit int.
    s << "format 0x" << std::hex << c.format << std::dec << " value " << c.value << " linked " << c.linked;
    return s.str();
}
} // namespace

// One test walks the whole table: a test process per row would cost more to
// start than the rows cost to check, and each failure names its row.
TEST (ValueFormats, ReadAsTheInstrumentShowsThem)
{
    // EXPECT_EQ does not stop the loop, so a single run reports every row that differs, which
    // shows whether one entry or a whole format is off.
    for (auto& c : documentedCases)
        EXPECT_EQ (formatParameterValue (c.format, c.value, c.linked), utf8 (c.text)) << describe (c);
}

// The ties in the table, such as -11.25 and 1.625, are exact in binary, so they are true halves
// and only the tie rule decides the digit. Value 24 of eqGain is -11.25 and must read "-11.2dB",
// as 2 is even; rounding away from zero would give "-11.3dB".
TEST (ValueFormats, ReadInTheInstrumentsPrecisionAtRoundingEdges)
{
    for (auto& c : edgeCases)
    {
        const auto text = formatParameterValue (c.format, c.value, c.linked);
        EXPECT_EQ (text, utf8 (c.text)) << describe (c);
        // Tells a known mistake from any other wrong text: when this fails along with the check
        // above, the formatter used the wrong precision or tie rule. Failing alone, it means the
        // row gives the same text in both columns and proves nothing.
        EXPECT_NE (text, utf8 (c.otherwise)) << describe (c);
    }
}

//==============================================================================
TEST (ValueFormats, ALinkedValueWithoutAScaleReadsNothing)
{
    // All three lie outside 0, 1 and 2, the linked values for which the table has lfoRate rows:
    // one below, one just above and one far above.
    for (int linked : { -1, 3, 127 })
    {
        SCOPED_TRACE (linked);
        // Value 64 has a reading at each of the three scales, so the "--" here can come only from
        // the linked value.
        EXPECT_EQ (formatParameterValue (F::lfoRate, 64, linked), "--");
        // The two level formats know only "1" and everything else.
        EXPECT_EQ (formatParameterValue (F::levelMultiplier, 65, linked), "2");
        // "+1" is the signed reading that linked 0 gives. The scale for linked 1 has no sign and
        // runs in halves, with 64 reading "32.0", so falling into it by mistake would show.
        EXPECT_EQ (formatParameterValue (F::levelValue, 65, linked), "+1");
    }
}

TEST (ValueFormats, EveryValueOfEveryFormatGivesATextWithoutTouchingMemoryOutsideTheTables)
{
    // Raw values far outside 0..127 reach the formats only through a fault
    // elsewhere; they must still give a plain text (run under the sanitizers).
    const int extremes[] = { INT_MIN, INT_MIN + 1, -100000, -129, -128, -1, 128, 131, 132, 1000, 100000, INT_MAX - 1, INT_MAX };

    // The range starts and ends on an id that names no format, so the walk also covers the step
    // past the members on either side. With 50 ids, 3 linked values and 128 + 13 raw values it
    // makes 21150 calls.
    for (int format = 0x30000; format <= 0x30031; ++format)
    {
        // The trace prints the id in decimal: 196608 stands for 0x30000.
        SCOPED_TRACE (format);

        for (int linked : { 0, 1, 2 })
        {
            for (int v = 0; v <= 127; ++v)
            {
                const auto text = formatParameterValue (format, v, linked);
                // Compares two truth values, so it works both ways: morphValue must be empty for
                // each value, and no other id may be, those that name no format included, as they
                // read "--".
                EXPECT_EQ (text.isEmpty(), format == F::morphValue);
                // Infinity and not-a-number turn into words when printed, in a letter case that
                // depends on the platform's library.
                EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << v << " -> " << text;
            }

            // INT_MIN and INT_MAX are there for the integer arithmetic: negating the one or adding
            // 1 to the other overflows an int, which is undefined behaviour. 128, 131 and 132 lie
            // just past the normal range, where a table index would first run over.
            for (int v : extremes)
            {
                const auto text = formatParameterValue (format, v, linked);
                // "--" must be the whole text or not occur at all. That rules out a unit put after
                // it, as in "--Hz", and a minus sign put before a number that is already negative.
                EXPECT_TRUE (text == "--" || ! text.contains ("--")) << v << " -> " << text;
                EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << v << " -> " << text;
            }
        }
    }

    // Each 12 steps above 64 double the ratio, so 820 is 63 octaves up. 2 to the power of 63 is
    // one more than the largest signed 64-bit integer.
    EXPECT_EQ (formatParameterValue (F::frequencyRatio, 64 + 12 * 63, 0), "--"); // an octave past any integer
    // One octave lower, 2 to the power of 62 still fits and must appear with every digit, so the
    // limit above may not be drawn too early.
    EXPECT_EQ (formatParameterValue (F::frequencyRatio, 64 + 12 * 62, 0), "4611686018427387904:1");
    // INT_MAX - 64 leaves 3 when divided by 12, so this is no whole octave and takes the decimal
    // reading, as 65 does with "x1.059".
    EXPECT_EQ (formatParameterValue (F::frequencyRatio, INT_MAX, 0), "--"); // a ratio past any float
    // The table's readings about double every 12 steps (475Hz at 64, 968Hz at 76), so this value
    // lies some 8000 doublings up, beyond a double as well as a float.
    EXPECT_EQ (formatParameterValue (F::filterFrequency, 100000, 0), "--");
    // Small enough that nothing overflows. The sweep above would accept a text such as a
    // plus-minus sign followed by -1, so the refusal of negative ranges is pinned here.
    EXPECT_EQ (formatParameterValue (F::partialRange, -3, 0), "--");
}

// Holds two separate answers against each other: what isValueFormat says of an id, and whether the
// formatter ever produces a reading for it. A format added to only one of them fails here.
TEST (ValueFormats, KnowsExactlyTheFormatMembers)
{
    int members = 0;

    for (int id = 0x30000; id <= 0x30031; ++id)
    {
        SCOPED_TRACE (id);
        const bool member = isValueFormat (id);
        members += member ? 1 : 0;

        // A member never reads "--" for every value; an id that is none always does.
        bool anyText = false;

        // Stops calling the formatter after the first real reading. The empty text of morphValue
        // counts as one, since it differs from "--"; values without a reading, such as 9 for
        // vowelName, do no harm as long as another value has one.
        for (int v = 0; v <= 127; ++v)
            anyText = anyText || formatParameterValue (id, v, 0) != "--";

        EXPECT_EQ (anyText, member);
    }

    // The 50 ids walked less the five in that range that documentedCases lists as naming no
    // format: 0x30000, 0x30007, 0x30008, 0x3000A and 0x30031. The loop alone would still pass if a
    // format vanished from both functions at once; the count would not. It has to change with the
    // set of formats.
    EXPECT_EQ (members, 45);
    EXPECT_FALSE (isValueFormat (0));
}

TEST (ValueFormats, EveryFormatTheCatalogueNamesIsAMember)
{
    // Called in the test itself, so the result does not hang on another test having run first. The
    // loops below follow the counts in the definitions, and with counts of zero they would pass
    // without checking anything.
    buildModuleCatalogue();

    for (int type = 0; type < QORModuleDefinitionTable::numTypes; ++type)
    {
        const auto& d = moduleDefinitions[type];

        // Only the entries within the counts are checked, here and in the loop over slots. Entries
        // beyond them are not formats in use, and one holding 0 would fail, as isValueFormat
        // refuses 0.
        for (int p = 0; p < d.parameterCount; ++p)
        {
            const auto& parameter = d.parameters[(size_t) p];

            // A parameter with no formats passes without a check. In the message std::hex comes
            // after type, parameter and slot, which therefore print in decimal, and only the id
            // prints in hex.
            for (int slot = 0; slot < parameter.formatCount; ++slot)
                EXPECT_TRUE (isValueFormat (parameter.formats[(size_t) slot]))
                    << "type " << type << " parameter " << p << " slot " << slot << ": 0x" << std::hex
                    << parameter.formats[(size_t) slot];
        }
    }
}
