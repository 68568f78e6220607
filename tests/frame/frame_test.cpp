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
    EXPECT_EQ(round_to_float(3.4028235677973366e38), INFINITY) << "halfway rounds to even: infinity";
    EXPECT_EQ(round_to_float(-1e39), -INFINITY);
    EXPECT_EQ(round_to_float(1e300), INFINITY);
    EXPECT_TRUE(std::isnan(round_to_float(NAN)));
    EXPECT_EQ(round_to_float(1e-50), 0.0f);
}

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

TEST(WrappingAdd, WrapsAsTheHardwareDoes) {
    EXPECT_EQ(wrapping_add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrapping_add(-1, 1), 0);
    EXPECT_EQ(wrapping_add(5, 1), 6);
}

TEST(TextPrint, BoundedSignlessNanAndReprintedWhenTheNumberChanges) {
    char buffer[6];
    ELEMENT_STRING element{};
    element.string = buffer;
    element.string_size = int32_t(sizeof buffer);
    print_text(&element, "%.2f", -std::nan(""));
    EXPECT_STREQ(buffer, "nan") << "the same on every C library";
    print_text(&element, "%.2f", 1234.5678);
    EXPECT_STREQ(buffer, "1234.") << "cut at the buffer's size, NUL inside it";
    buffer[0] = 'x';
    print_text(&element, "%.2f", 1234.5678);
    EXPECT_EQ(buffer[0], 'x') << "an identical print is skipped";
    print_text(&element, "%.2f", 1.5);
    EXPECT_STREQ(buffer, "1.50");
    element.string = nullptr;
    print_text(&element, "%.2f", 2.5);   // no buffer: nothing to write into
}

// Every print leaves the text snprintf gives, whether it printed or found
// the same text remembered: numbers on and around the rounding edges.
TEST(TextPrint, RememberedTextsAreAlwaysTheTextOfTheLatestNumber) {
    const char* formats[] = {"%3.0f", "TO%200.0f", "%02.0fZ", "%4.1f", "%.2f", "%5.3f", "%+.0f", "%.1fNM", "%5.1e"};
    const double values[] = {2.4,   2.5,    2.6,    3.5,    3.49999, -0.3,  0.3,   -0.0,  0.0,    -0.5,  0.5,
                             1e300, 1e300,  2.45,   2.449,  2.451,   99.5,  99.4,  100.5, 100.4,  -1.5,  -2.5,
                             1.0,   1.0 + 1e-12,    0.05,   0.15,    0.25,  0.35,  1.005, 1.015,  2.675, 2.665,
                             0.0005, 0.0015, -0.05, -0.04,  -0.06,   1e17,  1e17 + 16, 4503599627370497.0,
                             INFINITY, -INFINITY, NAN, 7.25,  7.35,  7.45,   0.125, 0.375, 0.625};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        char buffer[256];
        ELEMENT_STRING element{};
        element.string = buffer;
        element.string_size = int32_t(sizeof buffer);
        for (double v : values) {
            print_text(&element, format, v);
            char expected[256];
            snprintf(expected, sizeof expected, format, std::isnan(v) ? std::fabs(v) : v);
            ASSERT_STREQ(buffer, expected) << v;
        }
    }
}

}  // namespace
