#pragma once

#include "QORModuleFaceBinding.h"
#include "QORNoteScrollBar.h"
#include "graphs/QORGraphSequencer.h"
#include "model/QORModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QOREditor;
class QORSlot;
class QORSection;
struct QORGraphValues;

/*  The graph on a module face: an envelope, a filter or equaliser response, a
    transfer curve, an LFO wave, the vocoder's band routing or the steps of the
    note sequencer, selected by the element's sub-kind.

    It paints the values copied into shownValues (and, for the sequencer, zoom
    and offset), never the live parameters: those may be written by the MIDI
    input thread, and the module they belong to may be gone by the time the
    view paints. update() copies them, on the message thread and under the
    editor's lock, once per refresh, finding the module and its parameters
    anew each time by the numbers it keeps.

    Only the note-sequencer graph takes clicks: it scrolls and zooms its note
    range and stores both as the module's two custom values through the
    editor core.
*/
class QORCustomView final : public juce::Component
{
public:
    static constexpr int maxParameters = 16;
    static constexpr int defaultZoom = 3;
    static constexpr int defaultOffset = 52;

    QORCustomView (QOREditor* editor, QORSlot* slot, QORSection* section, QORModule* module, const QORPanelElement& element);
    ~QORCustomView() override;

    /** The polled refresh: copies the parameter values (and the sequencer's
        custom values) that differ from what was last shown and repaints when
        anything did. Message thread; it takes the editor's lock, which a caller
        may hold already.
        @returns true when the view will repaint
    */
    bool update();

    /** What a click at a position (in the view's pixels) does to the
        sequencer's zoom and offset, and the store it leads to. The mouse
        handler forwards here; a graph other than the sequencer ignores it.
        @returns true when new custom values were handed to the editor core
    */
    bool handleClick (juce::Point<int> position, bool controlDown);

    /** The zoom used for drawing and stepping: the stored zoom kept within 1..6. */
    int getShownZoom() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    QOREditor* editor;
    QORPanelElement element;
    juce::Colour backgroundColour { 0xff009090 };
    juce::Colour fillColour { 0xff99ff00 };

    /** The parameters it draws, by number: found again at each refresh. */
    QORElementParameterNumbers parameterNumbers;

    /** The value of each bound parameter as last drawn, and whether the module
        had that parameter at the last refresh.
    */
    std::array<int, maxParameters> shownValues {};
    std::array<bool, maxParameters> shownPresent {};
    std::unique_ptr<QORNoteScrollBar> scrollBar;
    int zoom = defaultZoom;
    int offset = defaultOffset;
    std::array<int, 7> zoomLimits { { QORGraphs::zoomLimits[0], QORGraphs::zoomLimits[1], QORGraphs::zoomLimits[2], QORGraphs::zoomLimits[3],
                                      QORGraphs::zoomLimits[4], QORGraphs::zoomLimits[5], QORGraphs::zoomLimits[6] } };
    juce::Path sineShape, triangleShape, sawDownShape, sawUpShape, squareShape;
    juce::Line<float> horizontalAxis;
    juce::Line<float> verticalAxis;
    juce::Rectangle<float> area;
    juce::Point<float> bottomRight;
    juce::Point<float> centre;
    juce::PathStrokeType strokeType { 0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };

private:
    bool isSequencer() const noexcept;

    // Copies what differs from what was last shown; hold the lock.
    bool copyFromModel();
    void fillAndOutline (juce::Graphics& g, const juce::Path& path, juce::Colour fill) const;
    void drawAxes (juce::Graphics& g, bool vertical) const;
    void paintSequencer (juce::Graphics& g, const QORGraphValues& notes);
    const juce::Path* getLfoShape (int index) const noexcept;

    // Reaches the module only while it stands, and edits only the patch the
    // view was built for.
    QORModuleFaceBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QORCustomView)
};
