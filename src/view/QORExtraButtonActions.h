#pragma once

#include "model/QORModule.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

/*  What the extra buttons of module panels write: all of a group of parameters
    to their minimum, maximum, default or a random value, or the vocoder's
    sixteen band-routing parameters to a shifted, straight or reversed routing
    (a band parameter holds 0 for a silent band or the number 1..16 of the band
    that feeds it). Pure functions, apart from the component and the editor core.
*/
namespace QORExtraButtonActions
{
constexpr int maxParameters = 32;

/** The random draws of one click: the same seed gives the same values. */
class RandomSource
{
public:
    explicit RandomSource (std::uint32_t seed) noexcept;

    std::uint32_t next() noexcept;

    static constexpr std::uint32_t largest = 0xffffffffu;

private:
    std::mt19937 generator;
};

/** The seed of a click made now: the current time in whole seconds, so that the
    clicks of one second draw the same values.
*/
std::uint32_t seedForNow() noexcept;

/** The value an action gives the button's parameter at position i (0 is the
    element's own parameter) of the module parameter p.

    @param randomDraw  read by the randomise action only: the value is the
                       parameter's minimum plus its range times randomDraw / largest,
                       truncated, so the maximum comes only with the largest draw
    @returns the value within the parameter's range (the routing values 0..16 and
             the random values always lie within the vocoder's and sequencers'
             ranges; a definition with a narrower range gets them limited to it);
             an action this system does not know gives 0, limited the same way
*/
int computeValue (int action, int i, const QORParameter& p, std::uint32_t randomDraw) noexcept;

/** One value to set: the parameter's number and the value. */
struct Assignment
{
    int parameterNumber;
    int value;

    bool operator== (const Assignment& o) const noexcept { return parameterNumber == o.parameterNumber && value == o.value; }
};

/** The values of one click, in order, for the first `count` parameters of the
    button (at most 32); an empty entry (a number the module has no parameter
    for) is skipped but keeps its position. Draws one random value per parameter
    from the source, whatever the action.
*/
std::vector<Assignment> computeValues (int action, const std::array<QORParameter*, maxParameters>& parameters,
                                       int count, RandomSource& random);

/** The label the module definitions give each action ("Min", "Max", "Rnd", "Clr",
    "-2", "-1", "0", "+1", "+2", "Inv"); empty for any other.
*/
const char* getActionLabel (int action) noexcept;
} // namespace QORExtraButtonActions
