// The dump's numbers are printed without the C library's printf; they must
// read exactly as "%.17g" would print them, for every class of double.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "output_file.h"

namespace {

// What the dump printed before: "%.17g", with the non-finite values spelled
// inf, -inf and nan (no sign on nan).
std::string printf_text(double v) {
    if (std::isnan(v)) return "nan";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string dump_text(double v) {
    std::string out;
    panelhost::append_number(out, v);
    return out;
}

// Counts the values whose texts differ and reports the first few.
class Comparison {
public:
    void check(double v) {
        ++checked_;
        const std::string want = printf_text(v), got = dump_text(v);
        if (want == got) return;
        if (++differing_ <= 10)
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<uint64_t>(v) << ": printf '" << want << "', dump '"
                          << got << "'";
    }
    ~Comparison() { EXPECT_EQ(differing_, 0u) << "of " << checked_ << " values"; }

private:
    uint64_t checked_ = 0;
    uint64_t differing_ = 0;
};

TEST(DumpNumber, SpecialValuesReadAsPrintfPrintsThem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,     -0.0,    inf,      -inf,       std::nan(""),  -std::nan(""),
                             DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,   DBL_TRUE_MIN, -DBL_TRUE_MIN,
                             DBL_EPSILON, 1.0, -1.0, 0.1, 1.0 / 3.0, 2.0 / 3.0, 9007199254740992.0, 9007199254740993.0,
                             1e16, 1e17, 1e-5, 1e-4, 123456789012345678.0, 0.30000000000000004, 1013.25, 29.92};
    Comparison comparison;
    for (double v : values) comparison.check(v);
    EXPECT_EQ(dump_text(-0.0), "-0");
    EXPECT_EQ(dump_text(-std::nan("")), "nan");
    EXPECT_EQ(dump_text(-inf), "-inf");
}

// Whole numbers, powers of two and ten and their neighbours: where %g changes
// between fixed and exponent notation, and where rounding to 17 digits carries.
TEST(DumpNumber, IntegersPowersAndTheirNeighboursReadAsPrintfPrintsThem) {
    Comparison comparison;
    for (int64_t i = -100000; i <= 100000; ++i) comparison.check(double(i));
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) {
            comparison.check(v);
            comparison.check(-v);
        }
    }
    for (int e = -324; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY), 9.5 * p, 9.9999999999999999 * p})
            comparison.check(v);
    }
}

// Random bit patterns cover every exponent, subnormals included, equally;
// random values of the sizes the gauges give cover the usual digits.
TEST(DumpNumber, RandomValuesOfEveryClassReadAsPrintfPrintsThem) {
    std::mt19937_64 random(20);
    Comparison comparison;
    for (int i = 0; i < 1000000; ++i) comparison.check(std::bit_cast<double>(random()));
    for (int i = 0; i < 200000; ++i) {
        // subnormals: the exponent field all zero
        comparison.check(std::bit_cast<double>(random() & 0x800FFFFFFFFFFFFFu));
    }
    std::uniform_real_distribution<double> gauge_range(-100000.0, 100000.0);
    for (int i = 0; i < 1000000; ++i) {
        const double v = gauge_range(random);
        comparison.check(v);
        comparison.check(std::round(v * 100) / 100);   // a value with two decimals
    }
}

}  // namespace
