#pragma once

#include "QORGraphValues.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*  The response graphs of the filters, equalisers and phaser, and the band
    routing of the vocoder. Each returns nothing (an empty path or no lines)
    when a parameter it reads is missing, which the view draws as the
    background alone.
*/
namespace QORGraphs
{
enum class FilterResponse
{
    lowPass = 0,
    bandPass = 1,
    highPass = 2,
    bandStop = 3
};

/** Slope p0 (flanks (2 - p0) x 5 pixels wide), cut-off p1, resonance p2.
    The low-pass and high-pass outlines are left open: the edge that closes
    them is filled but not stroked.
*/
juce::Path makeFilterResponse (const QORGraphValues& v, FilterResponse response, float w, float h);

/** The response that filter E's type p3 selects, or an empty path for a type
    outside 0..3.
*/
juce::Path makeFilterEResponse (const QORGraphValues& v, float w, float h);

/** Notches p0 + 1, depth p1, spread p2. */
juce::Path makePhaser (const QORGraphValues& v, float w, float h);

/** A bell at frequency p0 with gain p1 (64 flat) and bandwidth p2. */
juce::Path makeEqMid (const QORGraphValues& v, float w, float h);

/** A shelf at frequency p0 with gain p1 (64 flat), below (p2 = 0) or above the corner. */
juce::Path makeEqShelving (const QORGraphValues& v, float w, float h);

/** One line per routed band b (value pb above 0) from analysis band b at the
    bottom to synthesis band pb - 1 at the top; a band whose parameter is
    missing, or whose value names no band (above 16), draws nothing.
*/
std::vector<juce::Line<float>> makeVocoderLines (const QORGraphValues& v, float h);
} // namespace QORGraphs
