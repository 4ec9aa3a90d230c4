/*
 * Turns one click of an extra button into a list of parameter numbers and values. computeValues
 * walks the button's positions, takes one draw for each and asks computeValue for the result,
 * which comes from the parameter's own limits and default or, for the routing actions, from
 * routingValue. The parameters are only read here, so the caller holds whatever lock they need and
 * does the storing afterwards.
 */
#include "QORExtraButtonActions.h"

#include <ctime>

namespace QORExtraButtonActions
{
namespace
{
// The vocoder's band parameters: 0 is a silent band, 1..16 the band that feeds it.
constexpr int bandCount = 16;

// Position i counts from 0 and bands from 1, so straight is i + 1 and the shifts are measured from
// there. At i = 15, shiftUp1 would need band 17 and gives 0; at i = 0, invert gives 16. shiftDown1
// needs no test, as i = 0 is already the silent value.
int routingValue (int action, int i) noexcept
{
    switch (action)
    {
        case QORPanelElementSubKind::shiftDown2: return i >= 2 ? i - 1 : 0;
        case QORPanelElementSubKind::shiftDown1: return i;
        case QORPanelElementSubKind::straight: return i + 1;
        case QORPanelElementSubKind::shiftUp1: return i + 2 <= bandCount ? i + 2 : 0;
        case QORPanelElementSubKind::shiftUp2: return i + 3 <= bandCount ? i + 3 : 0;
        case QORPanelElementSubKind::invert: return bandCount - i;
        default: return 0;
    }
}
} // namespace

RandomSource::RandomSource (std::uint32_t seed) noexcept : generator (seed) {}

std::uint32_t RandomSource::next() noexcept
{
    return (std::uint32_t) generator();
}

std::uint32_t seedForNow() noexcept
{
    return (std::uint32_t) std::time (nullptr);
}

int computeValue (int action, int i, const QORParameter& p, std::uint32_t randomDraw) noexcept
{
    int v = 0;

    switch (action)
    {
        case QORPanelElementSubKind::setMinimum: v = p.minimum; break;
        case QORPanelElementSubKind::setMaximum: v = p.maximum; break;
        case QORPanelElementSubKind::clear: v = p.defaultValue; break;

        case QORPanelElementSubKind::randomise:
        {
            // The ratio is taken in double, since an integer division would give 0 for every draw
            // but the largest. With a range of 0 to 127, the draw 0x80000000 gives about 63.5, cut
            // to 63.
            const double range = (double) juce::jmax (0, p.maximum - p.minimum);
            v = p.minimum + (int) (range * ((double) randomDraw / (double) RandomSource::largest));
            break;
        }

        default: v = routingValue (action, i); break;
    }

    // A value outside the parameter's range is one the instrument cannot hold;
    // the editor core would refuse it, leaving the group half set.
    return p.clampToRange (v);
}

std::vector<Assignment> computeValues (int action, const std::array<QORParameter*, maxParameters>& parameters,
                                       int count, RandomSource& random)
{
    std::vector<Assignment> values;
    count = juce::jlimit (0, maxParameters, count);
    values.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        // Drawn before the null test, so an empty entry uses up its draw too and later positions
        // get the same random number whether or not it is there.
        const auto draw = random.next();

        if (auto* p = parameters[(size_t) i])
            values.push_back ({ p->number, computeValue (action, i, *p, draw) });
    }

    return values;
}

const char* getActionLabel (int action) noexcept
{
    switch (action)
    {
        case QORPanelElementSubKind::setMinimum: return "Min";
        case QORPanelElementSubKind::setMaximum: return "Max";
        case QORPanelElementSubKind::randomise: return "Rnd";
        case QORPanelElementSubKind::clear: return "Clr";
        case QORPanelElementSubKind::shiftDown2: return "-2";
        case QORPanelElementSubKind::shiftDown1: return "-1";
        case QORPanelElementSubKind::straight: return "0";
        case QORPanelElementSubKind::shiftUp1: return "+1";
        case QORPanelElementSubKind::shiftUp2: return "+2";
        case QORPanelElementSubKind::invert: return "Inv";
        default: return "";
    }
}
} // namespace QORExtraButtonActions
