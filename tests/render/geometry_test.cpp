// Placement rules of each element kind, checked on the geometry functions
// with hand-made declarations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_geometry.h"

namespace panelhost {
namespace {

// Calls the functions of render_geometry.h with hand-made numbers and compares where needles,
// strips, sprites, sliders and icons end up with results worked out by hand. The tests loop over
// small cases and share only the constants and the angle helper below, so they can run in any
// order and need no panel, module or bitmap file. Screen y grows downwards, and coordinates ending
// in .5 are the centres of pixels.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Takes the shorter way round the circle, so angles that differ by whole turns count as equal:
// 718.8542 and 358.8542 are 0 apart, 359.9995 and 0 only 0.0005.
double angle_between(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// From (10, 10) the point (20, 0) lies 10 right and 10 up, hence 45. The plain EXPECT_NEAR also
// fixes the range: (0, 0) must give 315, and an equivalent -45 would fail.
TEST(Direction, MeasuredClockwiseFromUp) {
    struct Row {
        PIXPOINT to;
        double degrees;
    } rows[] = {{{10, 0}, 0}, {{20, 10}, 90}, {{10, 20}, 180}, {{0, 10}, 270}, {{20, 0}, 45}, {{0, 0}, 315}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "to (" << row.to.x << ", " << row.to.y << ")");
        EXPECT_NEAR(direction_degrees({10, 10}, row.to), row.degrees, 1e-9);
    }
}

// In right_to_up the clockwise way covers 270 degrees in 30 units, so 10 units reach 90 + 90 =
// 180; the short way back would give 60.
TEST(NeedleDirection, FollowsTheTableClockwiseAndContinuesBeyondItsEnds) {
    // Pivot (100, 100); entries up (0), right (10), down (20): 9 degrees per unit.
    const NONLINEARITY quarter_turns[] = {{{100, 0}, 0, 0}, {{200, 100}, 10, 0}, {{100, 200}, 20, 0}};
    // A two-point table whose points lie almost on one ray: nearly a full turn.
    const NONLINEARITY full_turn[] = {{{100, 0}, 0, 0}, {{99, 0}, 359, 0}};
    // Going clockwise from right to up is three quarters of a turn, never the short way back.
    const NONLINEARITY right_to_up[] = {{{200, 100}, 0, 0}, {{100, 0}, 30, 0}};
    // The second full_turn point is 1 px left at a height of 100, so it stops atan(1/100) = 0.5729
    // degrees short of a whole turn, and 359 units span 359.4271 degrees. Outside quarter_turns,
    // -10 gives 0 - 90, the same as 270, and 30 gives 180 + 90.
    struct Row {
        const char* what;
        std::span<const NONLINEARITY> table;
        double value;
        double degrees;
    } rows[] = {
        {"first entry", quarter_turns, 0, 0},
        {"middle entry", quarter_turns, 10, 90},
        {"between entries", quarter_turns, 5, 45},
        {"second segment", quarter_turns, 15, 135},
        {"last entry", quarter_turns, 20, 180},
        {"below the first entry, first rate", quarter_turns, -10, 270},
        {"beyond the last entry, last rate", quarter_turns, 30, 270},
        {"full turn, half way", full_turn, 179.5, 179.5 * (360.0 - 0.5729) / 359.0},
        {"full turn, beyond", full_turn, 718, 2 * (360.0 - 0.5729)},
        {"clockwise the long way", right_to_up, 10, 180},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto d = needle_direction(row.table, {100, 100}, row.value);
        ASSERT_TRUE(d.has_value());
        // The margin absorbs the four-decimal rounding of 0.5729, and angle_between accepts the
        // result for 718 whether or not it is reduced below 360.
        EXPECT_LT(angle_between(*d, row.degrees), 1e-3) << *d;
    }
}

TEST(NeedleDirection, NoDirectionWithoutAFiniteValueOrATable) {
    const NONLINEARITY table[] = {{{100, 0}, 0, 0}, {{200, 100}, 10, 0}};
    for (double value : {NaN, Inf, -Inf}) EXPECT_FALSE(needle_direction(table, {100, 100}, value).has_value());
    EXPECT_FALSE(needle_direction({}, {100, 100}, 1.0).has_value());
    // A single entry has no segment to take a rate from, so 123 gets that entry's own direction,
    // straight up.
    EXPECT_NEAR(*needle_direction(std::span(table, 1), {100, 100}, 123.0), 0.0, 1e-9);
}

TEST(NeedleTransform, TheBitmapPointsAlongTheDirectionAndTurnsAboutItsPivot) {
    const PIXPOINT dial{130, 130}, bitmap_pivot{10, 11};
    for (double direction : {0.0, 37.5, 90.0, 200.0, 325.3}) {
        SCOPED_TRACE(direction);
        const Affine m = needle_transform(dial, bitmap_pivot, direction);
        // The centre of bitmap pixel (10, 11) must land on the centre of dial pixel (130, 130) at
        // every direction tried.
        const Point pivot = m.apply({10.5, 11.5});
        EXPECT_NEAR(pivot.x, 130.5, 1e-9);
        EXPECT_NEAR(pivot.y, 130.5, 1e-9);
        const Point tip = m.apply({110.5, 11.5});   // 100 px along the bitmap's pointing axis
        // The bitmap points along its own +x, while directions count clockwise from up, hence sine
        // for x and minus cosine for y: at 90 the tip lands on (230.5, 130.5).
        const double rad = direction * std::acos(-1.0) / 180;
        EXPECT_NEAR(tip.x, 130.5 + 100 * std::sin(rad), 1e-9);
        EXPECT_NEAR(tip.y, 130.5 - 100 * std::cos(rad), 1e-9);
    }
}

TEST(StripOffset, RangeEndsBringTheStripEndsIntoTheWindow) {
    // A 440-row strip behind a 40-row window: 400 rows of travel.
    struct Row {
        const char* what;
        double value, first, second;
        double offset;
    } rows[] = {
        {"first value: top end", 9.9, 9.9, 0, 0},
        {"second value: bottom end", 0, 9.9, 0, -400},
        {"half way", 4.95, 9.9, 0, -200},
        {"rising range", 4.5, 0, 9, -200},
        {"beyond the second value, held", -5, 9.9, 0, -400},
        {"beyond the first value, held", 20, 9.9, 0, 0},
        {"not a number: top end", NaN, 9.9, 0, 0},
        {"infinite: held at the end", Inf, 0, 9, -400},
        {"empty range: top end", 3, 0, 0, 0},
    };
    // The offset is -400 times the share of the range covered, held to 0..1: 4.5 in 0 to 9 is one
    // half, so -200. An empty range has no share to compute and must still give 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(strip_offset(row.value, row.first, row.second, 440, 40), row.offset, 1e-9);
    }
}

TEST(SpriteTransform, OffsetsMoveTheContentAndTheAngleTurnsItAboutTheCentre) {
    const PIXPOINT centre{90, 171};
    const Point c{90.5, 171.5};
    // A positive scaled y moves the content up, a positive scaled x moves it left, and a positive
    // scaled angle turns the shifted content counterclockwise. With y 10 and angle 30 at scale -1,
    // the 34.375 px ahead become 17.1875 right and about 29.77 up.
    struct Row {
        const char* what;
        SpriteChannels channels;
        Point symbol;   // where the bitmap's centre lands
    } rows[] = {
        {"no offset", {0, 0, 0, 1, 1, 1}, c},
        {"y 10 at 3.4375: ahead", {0, 10, 0, 1, 3.4375, 1}, {c.x, c.y - 34.375}},
        {"x 2 at -3.4375: to the right", {2, 0, 0, -3.4375, 1, 1}, {c.x + 6.875, c.y}},
        {"y 10, 90 at scale -1: turned clockwise to the right", {0, 10, 90, 1, 3.4375, -1}, {c.x + 34.375, c.y}},
        {"y 10, 30 at scale -1", {0, 10, 30, 1, 3.4375, -1},
         {c.x + 34.375 * 0.5, c.y - 34.375 * std::sqrt(3.0) / 2}},
        {"y 10, 90 at scale 1: counterclockwise to the left", {0, 10, 90, 1, 3.4375, 1}, {c.x - 34.375, c.y}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto m = sprite_transform(centre, 161, 275, row.channels);
        ASSERT_TRUE(m.has_value());
        const Point p = m->apply({161 / 2.0, 275 / 2.0});
        EXPECT_NEAR(p.x, row.symbol.x, 1e-9);
        EXPECT_NEAR(p.y, row.symbol.y, 1e-9);
    }
}

// The mask origin is position minus ofs: (100 - 50, 100 - 60) = (50, 40) in the last row, and the
// gauge's corner where the two are equal.
TEST(SpritePlacement, PositionIsTheCentreAndTheMaskLiesOffsetBackFromIt) {
    struct Row {
        PIXPOINT position, ofs, centre, mask;
    } rows[] = {
        {{90, 171}, {90, 171}, {90, 171}, {0, 0}},
        {{90, 112}, {90, 112}, {90, 112}, {0, 0}},
        {{100, 100}, {50, 60}, {100, 100}, {50, 40}},
    };
    for (const Row& row : rows) {
        ELEMENT_HEADER header{};
        header.position = row.position;
        header.ofs = row.ofs;
        EXPECT_EQ(sprite_centre(header).x, row.centre.x);
        EXPECT_EQ(sprite_centre(header).y, row.centre.y);
        EXPECT_EQ(sprite_mask_origin(header).x, row.mask.x);
        EXPECT_EQ(sprite_mask_origin(header).y, row.mask.y);
    }
}

// The last case has finite channels, but 1e300 * 1e10 overflows to infinity, so checking the
// inputs alone would not refuse it.
TEST(SpriteTransform, RefusesValuesThatPlaceNothing) {
    for (SpriteChannels c : {SpriteChannels{NaN, 0, 0}, SpriteChannels{0, Inf, 0}, SpriteChannels{0, 0, NaN},
                             SpriteChannels{0, 1e300, 0, 1, 1e10}}) {
        EXPECT_FALSE(sprite_transform({90, 171}, 275, 275, c).has_value());
    }
}

// Rounding is to the nearest pixel: 168 + 10 * 0.2677 is 170.68 and must give 171, where
// truncation would give 170.
TEST(SliderPosition, MovesByValueTimesScaleToWholePixels) {
    struct Row {
        double x, sx, y, sy;
        std::optional<PIXPOINT> at;
    } rows[] = {
        {0, 1, 0, 1, PIXPOINT{65, 168}},
        {0, 1, 20, -3.35, PIXPOINT{65, 101}},
        {2, 3, 10, 0.267716535433071, PIXPOINT{71, 171}},
        {NaN, 1, 0, 1, std::nullopt},
        {0, 1, Inf, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << " " << row.y);
        const auto at = slider_position({65, 168}, row.x, row.sx, row.y, row.sy);
        // Has to end the test on a mismatch, because the block below reads row.at as soon as the
        // result holds a value.
        ASSERT_EQ(at.has_value(), row.at.has_value());
        if (at) {
            EXPECT_EQ(at->x, row.at->x);
            EXPECT_EQ(at->y, row.at->y);
        }
    }
}

// The fraction is dropped, so 1.9 is state 1, but -0.5 must be refused although truncation would
// make it 0.
TEST(IconState, OnlyStatesWithinTheCount) {
    struct Row {
        double value;
        std::optional<int> state;
    } rows[] = {{0, 0}, {1, 1}, {1.9, 1}, {2, std::nullopt}, {-1, std::nullopt}, {-0.5, std::nullopt},
                {NaN, std::nullopt}, {Inf, std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(icon_state(row.value, 2), row.state);
    }
}

}  // namespace
}  // namespace panelhost
