// The drums' remainder and digit against the C library's fmod: the same
// double, bit for bit, for every class of number and divisor, and for
// millions of random ones.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "gauge_frame.h"
#include "random_double.h"

namespace {

uint64_t bits_of(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

::testing::AssertionResult same_remainder(double v, double d) {
    const double ours = whole_fmod(v, d);
    const double theirs = std::fmod(v, d);
    if (bits_of(ours) == bits_of(theirs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "fmod(" << v << ", " << d << "): " << ours << " against "
                                         << theirs;
}

constexpr double TWO_52 = 4503599627370496.0;

// The gauges' divisors, other whole ones up to where the short way stops,
// and divisors it must leave to the C library.
const double divisors[] = {10,     50,    100,  1000,        10000, 100000, 1,         2,
                           3,      7,     360,  1e15,        TWO_52 - 1, TWO_52, TWO_52 + 2, 1e300,
                           0.5,    0.1,   2.5,  1 - 1e-16,   0,     -0.0,  -10,       -1000,
                           DBL_MIN, 4.9e-324, INFINITY, -INFINITY, NAN, DBL_MAX};

// Each divisor's multiples and the doubles either side of them, and every
// class of number: zeros, subnormals, the 2^52 edge, huge, non-finite.
std::vector<double> values_for(double d) {
    std::vector<double> values = {0.0,  -0.0,    4.9e-324,  -4.9e-324, DBL_MIN,       -DBL_MIN,     0.5,
                                  -0.5, 1e-300,  9999.5,    -50,       -1250,         12340,        2992,
                                  TWO_52 - 1,    TWO_52 - 0.5, -(TWO_52 - 0.5), TWO_52, -TWO_52, TWO_52 + 2,
                                  2 * TWO_52,    1e17,      -1e17,     1e300,         -1e300,       DBL_MAX,
                                  -DBL_MAX,      INFINITY,  -INFINITY, NAN,           -NAN};
    if (std::isfinite(d) && d != 0) {
        for (double k : {1.0, 2.0, 3.0, 9.0, 10.0, 99.0, 1000.0, 123456.0, 1e9, 4503599627.0}) {
            for (double sign : {1.0, -1.0}) {
                const double multiple = sign * k * d;
                values.insert(values.end(), {multiple, std::nextafter(multiple, INFINITY),
                                             std::nextafter(multiple, -INFINITY), multiple + d / 2, multiple - d / 2});
            }
        }
    }
    return values;
}

TEST(WholeFmod, EveryClassOfNumberAndDivisor) {
    for (double d : divisors)
        for (double v : values_for(d)) ASSERT_TRUE(same_remainder(v, d));
}

// Millions of numbers: in the ranges the drums see (altitudes, hundredths of
// an inch, marker steps), near whole numbers, and any bit pattern at all.
TEST(WholeFmod, RandomNumbersAgainstFmod) {
    std::mt19937_64 random(52);
    std::uniform_real_distribution<double> altitude(-2000.0, 60000.0);
    std::uniform_real_distribution<double> wide(-1e15, 1e15);
    std::uniform_int_distribution<int64_t> whole(-10000000, 10000000);
    const double gauge_divisors[] = {10, 50, 100, 1000, 10000, 100000, 3, 360};
    constexpr int PER_DIVISOR = 250000;
    for (double d : gauge_divisors) {
        for (int i = 0; i < PER_DIVISOR; ++i) {
            const double any = random_double_bits(random);
            const double near_whole = double(whole(random)) + (i % 3 - 1) * 1e-9;
            ASSERT_TRUE(same_remainder(altitude(random), d));
            ASSERT_TRUE(same_remainder(wide(random), d));
            ASSERT_TRUE(same_remainder(near_whole, d));
            ASSERT_TRUE(same_remainder(any, d));
        }
    }
}

// A drum's digit: the remainder by 10 of the number's whole places, as the
// C library's fmod gives it, taken one step at a time.
::testing::AssertionResult same_digit(double v, double place) {
    const double ours = place_digit(v, place);
    const double theirs = std::fmod((v - std::fmod(v, place)) / place, 10.0);
    if (bits_of(ours) == bits_of(theirs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "digit of place " << place << " of " << v << ": " << ours
                                         << " against " << theirs;
}

TEST(PlaceDigit, EveryClassOfNumberAndPlace) {
    for (double place : divisors)
        for (double v : values_for(place)) ASSERT_TRUE(same_digit(v, place));
    // the zeros' signs: a negative number of whole places ending in 0, none at all, a positive one
    EXPECT_TRUE(std::signbit(place_digit(-10000, 1000)));
    EXPECT_FALSE(std::signbit(place_digit(-999, 1000)));
    EXPECT_FALSE(std::signbit(place_digit(-0.0, 1000)));
    EXPECT_FALSE(std::signbit(place_digit(10000, 1000)));
    EXPECT_EQ(place_digit(-12345, 1000), -2.0);
}

TEST(PlaceDigit, RandomNumbersAgainstFmod) {
    std::mt19937_64 random(10);
    std::uniform_real_distribution<double> altitude(-2000.0, 60000.0);
    std::uniform_real_distribution<double> hundredths(2700.0, 3200.0);
    std::uniform_real_distribution<double> wide(-1e15, 1e15);
    std::uniform_int_distribution<int64_t> whole(-10000000, 10000000);
    const double places[] = {10, 100, 1000, 10000, 50, 3};
    constexpr int PER_PLACE = 250000;
    for (double place : places) {
        for (int i = 0; i < PER_PLACE; ++i) {
            const double near_whole = double(whole(random)) + (i % 3 - 1) * 1e-9;
            ASSERT_TRUE(same_digit(altitude(random), place));
            ASSERT_TRUE(same_digit(hundredths(random), place));
            ASSERT_TRUE(same_digit(wide(random), place));
            ASSERT_TRUE(same_digit(near_whole, place));
            ASSERT_TRUE(same_digit(random_double_bits(random), place));
        }
    }
}

}  // namespace
