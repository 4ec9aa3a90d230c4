/*
 * Draws the graph of a module's panel element, such as an envelope, a filter response, an LFO wave
 * or a note sequencer, from copies of the module's values. update takes the model lock and
 * refreshes the copies through copyFromModel, asking for a repaint only when something differs;
 * paint works from the copies alone and takes no lock. A sequencer also gets a scroll bar, and
 * clicks on it change zoom and offset here at once, before they go to the editor. Geometry that
 * depends on the component's size is prepared in resized.
 */
#include "QORCustomView.h"

#include "editor/QOREditor.h"
#include "graphs/QORGraphEnvelopes.h"
#include "graphs/QORGraphFilters.h"
#include "graphs/QORGraphLfo.h"
#include "graphs/QORGraphSequencer.h"
#include "graphs/QORGraphShapers.h"
#include "graphs/QORGraphValues.h"
#include "model/QORSection.h"
#include "model/QORSynth.h"

using Sub = QORPanelElementSubKind;

namespace
{
const juce::Colour lightGrey (0xffd3d3d3);
const juce::Colour lightGreen (0xff90ee90);
const juce::Colour cyan (0xff00ffff);
} // namespace

QORCustomView::QORCustomView (QOREditor* editorToUse, QORSlot* slotToUse, QORSection* sectionToUse, QORModule* moduleToUse,
                              const QORPanelElement& elementToShow)
    : editor (editorToUse), element (elementToShow), parameterNumbers (elementToShow, maxParameters),
      binding (editorToUse, slotToUse, sectionToUse, moduleToUse)
{
    // JUCE does not paint what lies behind an opaque component, so paint must cover the whole
    // area; both of its branches start with fillAll.
    setOpaque (true);

    if (isSequencer())
        scrollBar = std::make_unique<QORNoteScrollBar> (this);

    {
        const QORModuleFaceBinding::ScopedModelLock sl (binding);
        copyFromModel();
    }

    sineShape = QORGraphs::makeLfoShape (QORGraphs::LfoShape::sine);
    triangleShape = QORGraphs::makeLfoShape (QORGraphs::LfoShape::triangle);
    sawDownShape = QORGraphs::makeLfoShape (QORGraphs::LfoShape::sawDown);
    sawUpShape = QORGraphs::makeLfoShape (QORGraphs::LfoShape::sawUp);
    squareShape = QORGraphs::makeLfoShape (QORGraphs::LfoShape::square);
}

QORCustomView::~QORCustomView() = default;

bool QORCustomView::isSequencer() const noexcept { return element.subKind == Sub::noteSequencerB; }

int QORCustomView::getShownZoom() const noexcept { return QORGraphs::shownZoom (zoom); }

// The index is the value of the LFO's first parameter, in the same order as the arrays in resized.
// Outside 0 to 4 the result is nullptr and paint draws no wave.
const juce::Path* QORCustomView::getLfoShape (int index) const noexcept
{
    switch (index)
    {
        case 0: return &sineShape;
        case 1: return &triangleShape;
        case 2: return &sawDownShape;
        case 3: return &sawUpShape;
        case 4: return &squareShape;
        default: return nullptr;
    }
}

bool QORCustomView::update()
{
    const QORModuleFaceBinding::ScopedModelLock sl (binding);

    if (! copyFromModel())
        return false;

    repaint();
    return true;
}

// Callers must hold the model lock, as the constructor and update do, because the module is read
// directly. Returns true if a copied value changed; when the module is gone, the old copies stay
// on show.
bool QORCustomView::copyFromModel()
{
    // A module deleted since the canvas last rebuilt its faces is not read, nor
    // one made since where it stood.
    auto* module = binding.findModule();

    if (module == nullptr)
        return false;

    bool changed = false;

    for (int i = 0; i < parameterNumbers.count; ++i)
    {
        auto* p = parameterNumbers.find (*module, i);
        const auto present = p != nullptr;
        const auto value = present ? p->value : 0;

        // Presence is compared as well as value, so a parameter that appears with value 0 still
        // counts as a change. A missing one is stored as 0.
        if (present != shownPresent[(size_t) i] || (present && value != shownValues[(size_t) i]))
        {
            shownPresent[(size_t) i] = present;
            shownValues[(size_t) i] = value;
            changed = true;
        }
    }

    // Custom value 0 is the zoom and 1 the offset. The count is checked first, so a module holding
    // fewer than two leaves both as they are.
    if (isSequencer() && module->customValueCount >= 2
        && (module->customValues[0] != zoom || module->customValues[1] != offset))
    {
        zoom = module->customValues[0];
        offset = module->customValues[1];
        changed = true;
    }

    return changed;
}

void QORCustomView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    horizontalAxis = { 0.0f, h / 2.0f, w, h / 2.0f };
    verticalAxis = { w / 2.0f, 0.0f, w / 2.0f, h };
    area = { 0.0f, 0.0f, w, h };
    bottomRight = { w, h };
    centre = { w / 2.0f, h / 2.0f };

    // The two arrays pair up by index, and both need at least lfoShapeCount entries for the loop
    // below.
    const QORGraphs::LfoShape kinds[] = { QORGraphs::LfoShape::sine, QORGraphs::LfoShape::triangle, QORGraphs::LfoShape::sawDown,
                                          QORGraphs::LfoShape::sawUp, QORGraphs::LfoShape::square };
    juce::Path* shapes[] = { &sineShape, &triangleShape, &sawDownShape, &sawUpShape, &squareShape };

    // Each shape is made afresh before it is fitted, since fitting an already fitted path at the
    // next resize would compound the scaling.
    for (int i = 0; i < QORGraphs::lfoShapeCount; ++i)
    {
        *shapes[i] = QORGraphs::makeLfoShape (kinds[i]);
        QORGraphs::fitLfoShape (*shapes[i], w, h);
    }

    if (scrollBar != nullptr)
        scrollBar->layout (getWidth(), getHeight());
}

void QORCustomView::mouseDown (const juce::MouseEvent& e)
{
    handleClick (e.getPosition(), e.mods.isCtrlDown());
}

// Turns a click on the scroll bar into a new zoom and offset. The local copies change and repaint
// first; the editor gets the values only if they differ and the module can still be edited. The
// result is the editor's answer, so false also covers a click that merely redrew.
bool QORCustomView::handleClick (juce::Point<int> position, bool controlDown)
{
    if (! isSequencer() || scrollBar == nullptr)
        return false;

    // The thumb stands where the current offset puts it, whether or not it was painted there yet.
    scrollBar->setPosition (offset, QORGraphs::zoomLimit (zoom));
    const QORGraphs::ScrollBarLayout bar { scrollBar->upButton, scrollBar->downButton, scrollBar->thumb };
    const QORGraphs::SequencerRange before { zoom, offset };
    const auto after = QORGraphs::stepSequencerRange (before, QORGraphs::hitTestScrollBar (bar, position), controlDown);

    // Should the model not take the change, the next update that finds the module sees its values
    // differ from these and puts them back.
    zoom = after.zoom;
    offset = after.offset;
    repaint();

    // zoom and offset mirror the module's custom values as of the last refresh.
    if (after == before || editor == nullptr)
        return false;

    // Read under the lock and kept in a local, so that the editor can be called after the lock is
    // released.
    int patchId = 0;
    {
        const QORModuleFaceBinding::ScopedModelLock sl (binding);

        // Another patch in the slot, or the module gone: nothing of it to store.
        if (! binding.isEditable())
            return false;

        patchId = binding.getPatchId();
    }

    // Zoom goes first and offset second, the order in which copyFromModel reads them back.
    QORCustomValues values;
    values.location = binding.location;
    values.moduleIndex = binding.moduleIndex;
    values.count = 2;
    values.values = { { after.zoom, after.offset } };
    return editor->setCustomValues (binding.slotIndex, patchId, values);
}

//==============================================================================
namespace
{
QORGraphValues copyValues (const std::array<int, QORCustomView::maxParameters>& shown,
                           const std::array<bool, QORCustomView::maxParameters>& present, int count)
{
    QORGraphValues v;

    // jmin keeps the loop inside the arrays should count exceed maxParameters; entries past count
    // keep their defaults.
    for (int i = 0; i < juce::jmin (count, QORCustomView::maxParameters); ++i)
    {
        v.values[(size_t) i] = shown[(size_t) i];
        v.present[(size_t) i] = present[(size_t) i];
    }

    return v;
}
} // namespace

void QORCustomView::fillAndOutline (juce::Graphics& g, const juce::Path& path, juce::Colour fill) const
{
    // The open outlines (low- and high-pass) leave their closing edge unstroked, but fill as if closed.
    auto closed = path;
    closed.closeSubPath();
    g.setColour (fill);
    g.fillPath (closed);
    g.setColour (juce::Colours::black);
    g.strokePath (path, strokeType);
}

void QORCustomView::drawAxes (juce::Graphics& g, bool vertical) const
{
    g.setColour (lightGrey);
    g.drawLine (horizontalAxis, 1.0f);

    if (vertical)
        g.drawLine (verticalAxis, 1.0f);
}

void QORCustomView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto v = copyValues (shownValues, shownPresent, parameterNumbers.count);

    if (isSequencer())
    {
        paintSequencer (g, v);
        return;
    }

    g.fillAll (backgroundColour);

    // Where axes are wanted they are drawn before the curve, so that the curve lies on top of
    // them.
    switch (element.subKind)
    {
        case Sub::adsr: fillAndOutline (g, QORGraphs::makeAdsr (v, w, h), fillColour); break;
        case Sub::ahd: fillAndOutline (g, QORGraphs::makeAhd (v, w, h), fillColour); break;
        case Sub::ad: fillAndOutline (g, QORGraphs::makeAd (v, w, h), fillColour); break;
        case Sub::multiEnvelope: fillAndOutline (g, QORGraphs::makeMultiEnvelope (v, w, h), fillColour); break;
        case Sub::filterE: fillAndOutline (g, QORGraphs::makeFilterEResponse (v, w, h), cyan); break;
        case Sub::filterF: fillAndOutline (g, QORGraphs::makeFilterResponse (v, QORGraphs::FilterResponse::lowPass, w, h), cyan); break;
        case Sub::phaser: fillAndOutline (g, QORGraphs::makePhaser (v, w, h), cyan); break;

        case Sub::overdrive:
            drawAxes (g, true);
            g.setColour (lightGreen);
            g.strokePath (QORGraphs::makeOverdrive (v, w, h), strokeType);
            break;

        case Sub::clip:
            drawAxes (g, true);
            g.setColour (lightGreen);

            for (auto& line : QORGraphs::makeClipLines (v, w, h))
                g.drawLine (line, 1.0f);

            break;

        case Sub::waveWrap:
            drawAxes (g, true);
            g.setColour (lightGreen);
            g.strokePath (QORGraphs::makeWaveWrap (v, w, h), strokeType);
            break;

        case Sub::vocoder:
            g.setColour (lightGreen);

            for (auto& line : QORGraphs::makeVocoderLines (v, h))
                g.drawLine (line, 1.0f);

            break;

        case Sub::lfoA:
        case Sub::lfoB:
        {
            const auto isA = element.subKind == Sub::lfoA;
            // LFO A takes its wave from value 0 and its phase from value 1, so it needs both; LFO
            // B is always a square with its phase in value 0. With values 2 and 64, A draws
            // sawDownShape shifted by what lfoPhaseShift gives for 64.
            const auto* shape = isA ? (v.hasFirst (2) ? getLfoShape (v.values[0]) : nullptr)
                                    : (v.hasFirst (1) ? &squareShape : nullptr);

            if (shape != nullptr)
            {
                g.setColour (fillColour);
                g.strokePath (*shape, strokeType, juce::AffineTransform::translation (QORGraphs::lfoPhaseShift (v[isA ? 1 : 0], h), 0.0f));
            }

            break;
        }

        case Sub::noteVelocityScale:
            drawAxes (g, false);
            g.setColour (lightGreen);
            g.strokePath (QORGraphs::makeNoteVelocityScale (v, w, h), strokeType);
            break;

        case Sub::eqMid:
            drawAxes (g, false);
            fillAndOutline (g, QORGraphs::makeEqMid (v, w, h), cyan);
            break;

        case Sub::eqShelving:
            drawAxes (g, false);
            fillAndOutline (g, QORGraphs::makeEqShelving (v, w, h), cyan);
            break;

        // Any other kind of element shows just the background.
        default:
            break;
    }
}

// Grid and steps are laid out from the same width and share one transform for zoom and offset,
// which keeps them aligned. strokePath applies the transform before stroking, so the grid lines
// keep their thickness at every zoom.
void QORCustomView::paintSequencer (juce::Graphics& g, const QORGraphValues& notes)
{
    const auto w = (float) getWidth();
    const auto z = getShownZoom();
    const auto transform = QORGraphs::noteTransform (z, offset);

    g.fillAll (juce::Colours::white);

    g.setColour (lightGrey);
    g.strokePath (QORGraphs::makeSequencerGrid (w), strokeType, transform);
    g.setColour (juce::Colours::black);
    g.fillPath (QORGraphs::makeSequencerSteps (notes, w), transform);

    if (scrollBar != nullptr)
    {
        // The thumb is placed anew at each paint, because zoom or offset may have changed since
        // the last one.
        scrollBar->setPosition (offset, QORGraphs::zoomLimit (z));
        scrollBar->paint (g, getWidth(), getHeight());
    }
}
