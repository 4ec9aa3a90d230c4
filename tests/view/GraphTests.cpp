/*
 * Feeds plain integers and a view size straight to the graph functions and compares the resulting
 * paths, lines and rectangles with coordinates worked out by hand; no component, editor or
 * instrument takes part. A test packs its numbers with valuesOf, calls one function of QORGraphs,
 * and flattens a returned path with outlineOf so that its vertices can be compared in order. The
 * sequencer tests go from layout through note mapping to clicks, where a hit part and the current
 * zoom and offset give the next pair. The tests share no state, so their order does not matter.
 */
#include "view/graphs/QORGraphEnvelopes.h"
#include "view/graphs/QORGraphFilters.h"
#include "view/graphs/QORGraphLfo.h"
#include "view/graphs/QORGraphSequencer.h"
#include "view/graphs/QORGraphShapers.h"

#include <gtest/gtest.h>

#include <functional>

/*  The geometry of the module-face graphs: the points and paths each kind
    makes of its values and size, guarded against missing parameters and wild
    values, and the note sequencer's layout and stepping of zoom and offset.
*/
namespace
{
using Pt = juce::Point<float>;

/** The vertices of a path, in order, and whether its last sub-path is closed. */
struct Outline
{
    std::vector<Pt> points;
    bool closed = false;
};

Outline outlineOf (const juce::Path& path)
{
    Outline o;

    // A quadratic curve adds only its end point, since x1 and y1 are its control point there.
    // Cubic curves add nothing, so a graph drawn with them would come out short of vertices. One
    // close anywhere in the path sets the flag for good.
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            o.points.push_back ({ it.x1, it.y1 });
        else if (it.elementType == juce::Path::Iterator::quadraticTo)
            o.points.push_back ({ it.x2, it.y2 });
        else if (it.elementType == juce::Path::Iterator::closePath)
            o.closed = true;
    }

    return o;
}

QORGraphValues valuesOf (std::initializer_list<int> list)
{
    QORGraphValues v;
    int i = 0;

    for (auto x : list)
    {
        // The position in the list is the parameter's position in the graph, and both arrays must
        // be filled in step: a value without its present flag counts as missing. Slots after the
        // list keep their initial state.
        v.values[(size_t) i] = x;
        v.present[(size_t) i++] = true;
    }

    return v;
}

void expectPoints (const juce::Path& path, const std::vector<Pt>& expected, bool closed, float tolerance = 0.01f)
{
    const auto o = outlineOf (path);
    // The sizes must match before the loop indexes both vectors. A fatal failure here leaves only
    // this helper, so the calling test goes on with its next case.
    ASSERT_EQ (o.points.size(), expected.size());
    EXPECT_EQ (o.closed, closed);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (o.points[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR (o.points[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

struct GeometryCase
{
    const char* name;
    // Held as a function so that the path is made inside the loop, under the trace that names the
    // case.
    std::function<juce::Path()> make;
    std::vector<Pt> points;
    bool closed;
};
} // namespace

//==============================================================================
TEST (GraphGeometry, OutlinesFollowTheValues)
{
    // The shares of the width that single segments may take: 17.5 pixels is a quarter of the 70
    // wide adsr, and 24 is a third of the 72 wide ahd. s77 is the height of level 77 in a view 28
    // high, 28 - 16.98 = 11.02, counted from the top.
    const float q = 70.0f / 4.0f;
    const float s77 = 28.0f - 77.0f * 28.0f / 127.0f;
    const float t = 72.0f / 3.0f;

    // Times add up from left to right: in the first ahd case the hold ends at 32 x 24 / 127 = 6.05
    // and the decay at (32 + 77) x 24 / 127 = 20.6. For the filters the first value picks a flank
    // of 10 pixels (0) or 5 (1), the second places the centre, 127 being the right edge at 55, and
    // the third lifts the peak from the middle line at 18 up to 0. Points may lie outside the
    // view, as the flank at 60 does.
    const GeometryCase cases[] = {
        { "adsr at a new module's values", []
          { return QORGraphs::makeAdsr (valuesOf ({ 0, 0, 77, 127, 0 }), 70, 28); },
          { { 0, 28 }, { 0, 0 }, { 0, s77 }, { 70 - q, s77 }, { 70, 28 } },
          true },
        { "adsr with every time at the top takes three quarters", []
          { return QORGraphs::makeAdsr (valuesOf ({ 127, 127, 64, 127, 0 }), 70, 28); },
          { { 0, 28 }, { q, 0 }, { 2 * q, 28 - 64 * 28 / 127.0f }, { 70 - q, 28 - 64 * 28 / 127.0f }, { 70, 28 } },
          true },
        { "adsr inverted is the same shape upside down", []
          { return QORGraphs::makeAdsr (valuesOf ({ 0, 0, 77, 127, 1 }), 70, 28); },
          { { 0, 0 }, { 0, 28 }, { 0, 28 - s77 }, { 70 - q, 28 - s77 }, { 70, 0 } },
          true },
        { "ahd at a new module's values", []
          { return QORGraphs::makeAhd (valuesOf ({ 0, 32, 77 }), 72, 28); },
          { { 0, 28 }, { 0, 0 }, { 32 * t / 127, 0 }, { 109 * t / 127, 28 }, { 72, 28 } },
          true },
        { "ahd at the top reaches the bottom at the right edge", []
          { return QORGraphs::makeAhd (valuesOf ({ 127, 127, 127 }), 72, 28); },
          { { 0, 28 }, { t, 0 }, { 2 * t, 0 }, { 72, 28 }, { 72, 28 } },
          true },
        { "ad", []
          { return QORGraphs::makeAd (valuesOf ({ 127, 64 }), 41, 25); },
          { { 0, 25 }, { 20.5f, 0 }, { 20.5f + 64 * 20.5f / 127, 25 }, { 41, 25 } },
          true },
        { "filter low-pass is open", []
          { return QORGraphs::makeFilterResponse (valuesOf ({ 1, 127, 127 }), QORGraphs::FilterResponse::lowPass, 55, 36); },
          { { 0, 18 }, { 50, 18 }, { 55, 0 }, { 60, 36 }, { 0, 36 } },
          false },
        { "filter band-pass with the wide slope", []
          { return QORGraphs::makeFilterResponse (valuesOf ({ 0, 0, 0 }), QORGraphs::FilterResponse::bandPass, 55, 36); },
          { { -10, 36 }, { 0, 18 }, { 10, 36 } },
          true },
        { "filter high-pass is open", []
          { return QORGraphs::makeFilterResponse (valuesOf ({ 1, 127, 0 }), QORGraphs::FilterResponse::highPass, 55, 36); },
          { { 55, 18 }, { 60, 18 }, { 55, 18 }, { 50, 36 }, { 55, 36 } },
          false },
        { "filter band-stop at resonance 0 is a V touching the bottom", []
          { return QORGraphs::makeFilterResponse (valuesOf ({ 1, 127, 0 }), QORGraphs::FilterResponse::bandStop, 55, 36); },
          { { 0, 18 }, { 50, 18 }, { 55, 36 }, { 55, 36 }, { 60, 18 }, { 55, 18 }, { 55, 36 }, { 0, 36 } },
          true },
        { "phaser with two notches", []
          { return QORGraphs::makePhaser (valuesOf ({ 1, 127, 127 }), 64, 34); },
          { { 0, 17 }, { 25, 17 }, { 28.5f, 17 + 34 - 34 / 3.0f }, { 32, 17 }, { 35.5f, 17 + 34 - 34 / 3.0f }, { 39, 17 }, { 64, 17 }, { 64, 34 }, { 0, 34 } },
          true },
        { "eq mid bell", []
          { return QORGraphs::makeEqMid (valuesOf ({ 127, 0, 0 }), 56, 31); },
          { { 0, 15.5f }, { 53, 15.5f }, { 56, 15.5f + 64 * 31 / 127.0f }, { 59, 15.5f }, { 56, 15.5f }, { 56, 31 }, { 0, 31 } },
          false },
        { "eq shelving low shelf", []
          { return QORGraphs::makeEqShelving (valuesOf ({ 127, 127, 0 }), 56, 31); },
          { { 0, 15.5f - 63 * 29 / 127.0f }, { 54, 15.5f - 63 * 29 / 127.0f }, { 58, 15.5f }, { 56, 15.5f }, { 56, 31 }, { 0, 31 } },
          false },
        { "eq shelving high shelf", []
          { return QORGraphs::makeEqShelving (valuesOf ({ 0, 0, 1 }), 56, 31); },
          { { 0, 15.5f }, { 0, 15.5f }, { 4, 15.5f + 64 * 29 / 127.0f }, { 56, 15.5f + 64 * 29 / 127.0f }, { 56, 31 }, { 0, 31 } },
          false },
        { "note velocity scale flat at 24", []
          { return QORGraphs::makeNoteVelocityScale (valuesOf ({ 24, 64, 24 }), 56, 31); },
          { { 64 * 56 / 127.0f - 56, 15.5f }, { 64 * 56 / 127.0f, 15.5f }, { 64 * 56 / 127.0f + 56, 15.5f } },
          false },
        { "note velocity scale raised right", []
          { return QORGraphs::makeNoteVelocityScale (valuesOf ({ 12, 0, 36 }), 56, 31); },
          { { -56, 15.5f + 31 }, { 0, 15.5f }, { 56, 15.5f - 31 } },
          false },
        { "overdrive ends at the corners through the centre", []
          { return QORGraphs::makeOverdrive (valuesOf ({ 0 }), 39, 39); },
          { { 0, 39 }, { 19.5f, 19.5f }, { 39, 0 } },
          false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tolerance is in pixels and absorbs the rounding of the thirds and 127ths in the
        // table.
        expectPoints (c.make(), c.points, c.closed, 0.02f);
    }
}

TEST (GraphGeometry, MultiEnvelopeInsertsTheHoldAfterTheSustainedLevel)
{
    // Levels 127, 64, 64, 0; times 16, 16, 16, 16, 16 (each 2.2 pixels at width 84 / 6 / 127 x 16).
    const float u = 84.0f / 6.0f * 16.0f / 127.0f;
    const float y2 = 28.0f - 64.0f * 28.0f / 127.0f;

    struct Case
    {
        int sustain;
        std::vector<Pt> points;
    };

    // The hold takes what the five times leave over, 84 - 8.82 = 75.18 pixels, which moves the
    // last point to the right edge. It repeats the level of the point it follows: sustain 3 adds a
    // second point at y2 after 3 * u. Sustain 0 and 7 name no such level, so those curves keep six
    // points and stop at 5 * u.
    const float g = 84.0f - 5 * u;
    const Case cases[] = {
        { 0, { { 0, 28 }, { u, 0 }, { 2 * u, y2 }, { 3 * u, y2 }, { 4 * u, 28 }, { 5 * u, 28 } } },
        { 1, { { 0, 28 }, { u, 0 }, { u + g, 0 }, { 2 * u + g, y2 }, { 3 * u + g, y2 }, { 4 * u + g, 28 }, { 84, 28 } } },
        { 3, { { 0, 28 }, { u, 0 }, { 2 * u, y2 }, { 3 * u, y2 }, { 3 * u + g, y2 }, { 4 * u + g, 28 }, { 84, 28 } } },
        { 4, { { 0, 28 }, { u, 0 }, { 2 * u, y2 }, { 3 * u, y2 }, { 4 * u, 28 }, { 4 * u + g, 28 }, { 84, 28 } } },
        { 7, { { 0, 28 }, { u, 0 }, { 2 * u, y2 }, { 3 * u, y2 }, { 4 * u, 28 }, { 5 * u, 28 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.sustain);
        // The tenth value is the sustain point. The eleventh selects the baseline: 1 rests the
        // curve on the bottom edge, and the 0 used further down rests it on the middle line.
        expectPoints (QORGraphs::makeMultiEnvelope (valuesOf ({ 127, 64, 64, 0, 16, 16, 16, 16, 16, c.sustain, 1 }), 84, 28), c.points, true);
    }

    // The bipolar curve starts and ends on the middle line, in whole pixels.
    const auto bipolar = outlineOf (QORGraphs::makeMultiEnvelope (valuesOf ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), 84, 27));
    EXPECT_FLOAT_EQ (bipolar.points.front().y, 13.0f);
    EXPECT_FLOAT_EQ (bipolar.points.back().y, 13.0f);
}

TEST (GraphGeometry, VocoderDrawsOneLinePerRoutedBand)
{
    // Position is the band at the bottom edge and value the band at the top, counted from 1, with
    // 0 for no line. A band's x is 5.5 + 12 x band: the 16 in third place runs from band 2 at 29.5
    // to band 15 at 185.5. The 0 and the 17 draw nothing, which leaves three lines of five values.
    auto v = valuesOf ({ 1, 0, 16, 4 });
    v.values[4] = 17; // names no band
    v.present[4] = true;

    const auto lines = QORGraphs::makeVocoderLines (v, 47);
    ASSERT_EQ (lines.size(), 3u);

    // Band 0 feeds itself: a vertical line.
    EXPECT_EQ (lines[0], juce::Line<float> (5.5f, 47, 5.5f, 0));
    EXPECT_EQ (lines[1], juce::Line<float> (29.5f, 47, 185.5f, 0));
    EXPECT_EQ (lines[2], juce::Line<float> (41.5f, 47, 41.5f, 0));
}

TEST (GraphGeometry, ClipAndWaveWrap)
{
    // At 127 the diagonal from the lower left corner is cut at the centre of the view and runs on
    // level to the right edge.
    const auto clip = QORGraphs::makeClipLines (valuesOf ({ 127 }), 39, 39);
    ASSERT_EQ (clip.size(), 2u);
    EXPECT_EQ (clip[0], juce::Line<float> (0, 39, 19.5f, 19.5f));
    EXPECT_EQ (clip[1], juce::Line<float> (19.5f, 19.5f, 39, 19.5f));

    // At 127 the folds are 5 % of the width apart and start at the left edge.
    const auto wrap = outlineOf (QORGraphs::makeWaveWrap (valuesOf ({ 127 }), 40, 39));
    // Twenty folds need 21 points. Five percent of 40 is 2 pixels, so the folds cover 20 x 2 = 40,
    // just the width, and their y alternates between top and bottom.
    ASSERT_EQ (wrap.points.size(), 21u);
    EXPECT_NEAR (wrap.points[0].x, 0.0f, 0.01f);
    EXPECT_NEAR (wrap.points[1].x, 2.0f, 0.01f);
    EXPECT_FLOAT_EQ (wrap.points[1].y, 0.0f);
    EXPECT_FLOAT_EQ (wrap.points[2].y, 39.0f);

    // At 0 the zigzag starts ten widths to the left, one width per fold, and ends at the right edge.
    const auto flat = outlineOf (QORGraphs::makeWaveWrap (valuesOf ({ 0 }), 40, 39));
    EXPECT_FLOAT_EQ (flat.points[0].x, -400.0f);
    EXPECT_FLOAT_EQ (flat.points[10].x, 0.0f);
    EXPECT_FLOAT_EQ (flat.points[20].x, 400.0f);
}

TEST (GraphGeometry, LfoShapesSpanTwoWidthsAndTheHeight)
{
    for (int s = 0; s < QORGraphs::lfoShapeCount; ++s)
    {
        SCOPED_TRACE (s);
        auto shape = QORGraphs::makeLfoShape ((QORGraphs::LfoShape) s);
        QORGraphs::fitLfoShape (shape, 49, 20);
        auto once = shape.getBounds();
        // Fitting a second time must change nothing, which is why the bounds are compared exactly.
        // Two widths of 49 centred on the view reach from -24.5 to 73.5.
        QORGraphs::fitLfoShape (shape, 49, 20);

        EXPECT_NEAR (once.getX(), -24.5f, 0.01f);
        EXPECT_NEAR (once.getRight(), 73.5f, 0.01f);
        EXPECT_NEAR (once.getY(), 0.0f, 0.01f);
        EXPECT_NEAR (once.getBottom(), 20.0f, 0.01f);
        EXPECT_EQ (shape.getBounds(), once);
    }

    // The saw down rises on the screen: its y falls as x grows, within a period.
    auto saw = QORGraphs::makeLfoShape (QORGraphs::LfoShape::sawDown);
    QORGraphs::fitLfoShape (saw, 49, 20);
    const auto points = outlineOf (saw).points;
    // Both points belong to the first period; comparing across the jump to the next one would turn
    // the result round.
    EXPECT_GT (points[10].y, points[90].y);

    // The square steps from the bottom to the top at the middle of each period.
    const auto square = outlineOf (QORGraphs::makeLfoShape (QORGraphs::LfoShape::square)).points;
    EXPECT_EQ (square.size(), 203u);
    EXPECT_EQ (square[51], Pt (50, 1));
    EXPECT_EQ (square[52], Pt (50, -1));

    // The shift is (value - 64) x 20 / 64. The centre value 64 gives none and 0 gives the full
    // -20, while 127 stays one 64th short at 19.69.
    EXPECT_FLOAT_EQ (QORGraphs::lfoPhaseShift (64, 20), 0.0f);
    EXPECT_FLOAT_EQ (QORGraphs::lfoPhaseShift (0, 20), -20.0f);
    EXPECT_FLOAT_EQ (QORGraphs::lfoPhaseShift (127, 20), 63.0f * 20.0f / 64.0f);
}

TEST (GraphGeometry, MissingOrWildValuesDrawNothingOrStayInRange)
{
    // Only the third value is missing. The graphs that need it must come back empty even though
    // the other values are there, while makeAd reads just the first two and still draws.
    auto missing = valuesOf ({ 10, 20, 30, 40, 0 });
    missing.present[2] = false;

    EXPECT_TRUE (QORGraphs::makeAdsr (missing, 70, 28).isEmpty());
    EXPECT_TRUE (QORGraphs::makeAhd (missing, 70, 28).isEmpty());
    EXPECT_TRUE (QORGraphs::makeMultiEnvelope (missing, 84, 28).isEmpty());
    EXPECT_TRUE (QORGraphs::makeFilterEResponse (missing, 55, 36).isEmpty());
    EXPECT_TRUE (QORGraphs::makeEqMid (missing, 55, 36).isEmpty());
    EXPECT_TRUE (QORGraphs::makeNoteVelocityScale (missing, 55, 36).isEmpty());
    EXPECT_FALSE (QORGraphs::makeAd (missing, 70, 28).isEmpty());

    // A filter type outside the four draws no response.
    for (int type : { 4, 7, -1 })
        EXPECT_TRUE (QORGraphs::makeFilterEResponse (valuesOf ({ 0, 64, 0, type }), 55, 36).isEmpty()) << type;

    // Values outside seven bits are read as their nearest: no NaN, no endless loop.
    const auto wrap = QORGraphs::makeWaveWrap (valuesOf ({ -5 }), 39, 39).getBounds();
    EXPECT_EQ (wrap, QORGraphs::makeWaveWrap (valuesOf ({ 0 }), 39, 39).getBounds());
    const auto phaser = outlineOf (QORGraphs::makePhaser (valuesOf ({ 1000000, 64, 64 }), 64, 34));
    // A value n gives n + 1 notches, and the wild value is read as 127, hence 128. The path has
    // two points before the notches, two for each notch and three to finish: 2 + 256 + 3 = 261.
    EXPECT_EQ (phaser.points.size(), 2u + 2u * 128u + 3u);
}

//==============================================================================
TEST (SequencerGraph, ScrollBarLayoutAndThumb)
{
    // The bar is 9 pixels wide and keeps one pixel free at the right: 194 + 9 = 203 of 204. The up
    // button ends at y 10, where the thumb's travel starts, and the down button starts at 62.
    const auto l = QORGraphs::layoutScrollBar (204, 72);
    EXPECT_EQ (l.upButton, juce::Rectangle<int> (194, 1, 9, 9));
    EXPECT_EQ (l.thumb, juce::Rectangle<float> (194, 10, 9, 11));
    EXPECT_EQ (l.downButton, juce::Rectangle<int> (194, 62, 9, 9));

    // Too small a view gives empty parts, never negative sizes.
    const auto tiny = QORGraphs::layoutScrollBar (1, 5);
    EXPECT_GE (tiny.upButton.getWidth(), 0);
    EXPECT_GE (tiny.thumb.getHeight(), 0.0f);
    EXPECT_GE (tiny.downButton.getHeight(), 0);

    // The thumb travels 41 pixels, from 51 at offset 0, where its lower edge at 62 meets the down
    // button, up to 10 at the limit. An offset above the limit stays at 10, and a limit of 0 gives
    // the lowest place instead of a division by zero.
    EXPECT_FLOAT_EQ (QORGraphs::thumbTopFor (0, 53), 51.0f);
    EXPECT_FLOAT_EQ (QORGraphs::thumbTopFor (53, 53), 10.0f);
    EXPECT_FLOAT_EQ (QORGraphs::thumbTopFor (117, 53), 10.0f);
    EXPECT_FLOAT_EQ (QORGraphs::thumbTopFor (20, 0), 51.0f);

    // Zooms outside 1 to 6 take the limit of the nearest one: 0 reads as 1 and 9 as 6.
    EXPECT_EQ (QORGraphs::zoomLimit (0), 53);
    EXPECT_EQ (QORGraphs::zoomLimit (9), 117);
}

TEST (SequencerGraph, NotesMapToZoomPixelsAboveTheOffset)
{
    // At zoom 3 and offset 52 a note lands at 72.5 - 3 x (note - 52), so note 64 is at 36.5. The
    // 72 pixels of height hold 24 notes.
    const auto t = QORGraphs::noteTransform (3, 52);
    auto y = [&t] (float note)
    {
        float x = 0, yy = note;
        t.transformPoint (x, yy);
        return yy;
    };

    EXPECT_FLOAT_EQ (y (52), 72.5f);
    EXPECT_FLOAT_EQ (y (76), 0.5f);
    EXPECT_FLOAT_EQ (y (64), 36.5f);

    // Sixteen step bars, each a note thick in note space, one column wide.
    const auto steps = QORGraphs::makeSequencerSteps (valuesOf ({ 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 }), 204);
    // Sixteen columns of 12 pixels make 192, which leaves 12 of the 204 beside them. The bar is
    // centred on its note, from 63.5 to 64.5, and is not yet scaled by the zoom.
    EXPECT_EQ (steps.getBounds(), juce::Rectangle<float> (0, 63.5f, 192, 1));
}

TEST (SequencerGraph, ClicksStepZoomAndOffset)
{
    using P = QORGraphs::ScrollBarPart;

    struct Case
    {
        const char* name;
        int zoom, offset;
        P part;
        bool control;
        int newZoom, newOffset;
    };

    // The new zoom is clamped first and the offset is then held to that zoom's limit: from zoom 2
    // and offset 93, control gives zoom 1, whose limit of 53 pulls the offset down. Buttons move
    // the offset by six and ignore the control key. The thumb returns the range untouched, without
    // any clamping, as the last case shows.
    const Case cases[] = {
        { "up raises by six", 3, 52, P::upButton, false, 3, 58 },
        { "up stops at the limit", 1, 52, P::upButton, false, 1, 53 },
        { "up at the limit stays", 1, 53, P::upButton, false, 1, 53 },
        { "down lowers by six", 3, 52, P::downButton, false, 3, 46 },
        { "down stops at zero", 3, 4, P::downButton, false, 3, 0 },
        { "thumb changes nothing", 3, 52, P::thumb, true, 3, 52 },
        { "graph zooms in", 3, 52, P::none, false, 4, 52 },
        { "graph zooms in up to six", 6, 52, P::none, false, 6, 52 },
        { "control zooms out", 3, 52, P::none, true, 2, 52 },
        { "control zooms out down to one", 1, 52, P::none, true, 1, 52 },
        { "zooming out pulls the offset under the limit", 2, 93, P::none, true, 1, 53 },
        { "a stored zoom above six zooms to six", 9, 117, P::none, false, 6, 117 },
        { "a stored zoom of zero zooms to one with its limit", 0, 100, P::none, true, 1, 53 },
        { "the thumb leaves even a wild zoom alone", 0, 100, P::thumb, false, 0, 100 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = QORGraphs::stepSequencerRange ({ c.zoom, c.offset }, c.part, c.control);
        EXPECT_EQ (r.zoom, c.newZoom);
        EXPECT_EQ (r.offset, c.newOffset);
    }

    const auto l = QORGraphs::layoutScrollBar (204, 72);
    // The column spans x 194 to 203. At y 40 the point is on the bare track between thumb and down
    // button, which counts as none just like the graph itself at x 20, and none is the part that
    // zooms.
    EXPECT_EQ (QORGraphs::hitTestScrollBar (l, { 198, 5 }), P::upButton);
    EXPECT_EQ (QORGraphs::hitTestScrollBar (l, { 198, 65 }), P::downButton);
    EXPECT_EQ (QORGraphs::hitTestScrollBar (l, { 198, 15 }), P::thumb);
    EXPECT_EQ (QORGraphs::hitTestScrollBar (l, { 198, 40 }), P::none);
    EXPECT_EQ (QORGraphs::hitTestScrollBar (l, { 20, 5 }), P::none);
}
