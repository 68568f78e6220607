// The frame's numeric helpers, which every gauge's arithmetic goes through.
#include <cfloat>
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "gauge_frame.h"

namespace {

TEST(Truncation, TowardZeroAndIntMinOutsideTheRange) {
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {0.0, 0},          {-0.0, 0},          {2.9, 2},
        {-2.9, -2},        {2147483647.0, INT32_MAX}, {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MIN}, {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN}, {1e300, INT32_MIN}, {-1e300, INT32_MIN},
        {INFINITY, INT32_MIN}, {-INFINITY, INT32_MIN}, {NAN, INT32_MIN}, {1e-310, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(truncate_to_int(c.in), c.out) << c.in;
}

TEST(FloatRounding, NearestFloatAndOverflowToInfinity) {
    EXPECT_EQ(round_to_float(1.1 * 1.2), 1.32f);
    EXPECT_EQ(round_to_float(double(FLT_MAX)), FLT_MAX);
    EXPECT_EQ(round_to_float(3.4028235677973362e38), FLT_MAX) << "just under the halfway point";
    // FLT_MAX has an odd significand, so this tie between it and 2^128 goes to the even side,
    // which overflows to infinity.
    EXPECT_EQ(round_to_float(3.4028235677973366e38), INFINITY) << "halfway rounds to even: infinity";
    EXPECT_EQ(round_to_float(-1e39), -INFINITY);
    EXPECT_EQ(round_to_float(1e300), INFINITY);
    EXPECT_TRUE(std::isnan(round_to_float(NAN)));
    EXPECT_EQ(round_to_float(1e-50), 0.0f);
}

// The digit is the value less its remainder by place, divided by place, modulo 10: 12340 at 100
// gives 12300, 123, then 3.
TEST(PlaceDigit, WholeDigitKeepingTheSign) {
    struct Case {
        double v, place, digit;
    };
    const Case cases[] = {
        {12340, 10000, 1}, {12340, 1000, 2}, {12340, 100, 3}, {9999.5, 1000, 9}, {9999.5, 10000, 0},
        {10000, 1000, 0},  {-50, 100, -0.0}, {-1250, 1000, -1}, {2992, 10, 9},   {2992, 1000, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(place_digit(c.v, c.place), c.digit) << c.v << " place " << c.place;
}

// Overflow in a plain signed addition is undefined in C++, yet INT32_MAX plus 1 must give
// INT32_MIN here.
TEST(WrappingAdd, WrapsAsTheHardwareDoes) {
    EXPECT_EQ(wrapping_add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrapping_add(-1, 1), 0);
    EXPECT_EQ(wrapping_add(5, 1), 6);
}

}  // namespace
