// The readouts' own fixed-point printer against snprintf: for every format
// the gauges print and every class of number, the buffer is left byte for
// byte as snprintf leaves a buffer of the same size, cut short included.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixed_text.h"
#include "print_memo.h"
#include "random_double.h"

namespace {

namespace fs = std::filesystem;

// Every string literal holding a '%' in the gauges' sources (their art
// excepted): the formats the readouts can be handed.
std::set<std::string> gauge_formats() {
    std::set<std::string> formats;
    // The list is split at commas and each name is taken as a folder under PANEL_SOURCE_DIR. A
    // name without a folder makes directory_iterator throw, so a wrong list fails the test rather
    // than shortening the scan.
    std::stringstream folders(PANEL_GAUGE_FOLDER_LIST);
    for (std::string folder; std::getline(folders, folder, ',');) {
        for (const auto& entry : fs::directory_iterator(fs::path(PANEL_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Quotes are taken in pairs. Moving open to the closing quote makes the next search
            // start behind it; otherwise the code between two literals would be read as a literal
            // too.
            for (size_t open = source.find('"'); open != std::string::npos; open = source.find('"', open + 1)) {
                const size_t close = source.find('"', open + 1);
                if (close == std::string::npos) break;
                const std::string literal = source.substr(open + 1, close - open - 1);
                // The text is read as it stands in the source, with no escapes decoded, so a
                // literal with a backslash would not match the string the program prints with and
                // is left out.
                if (literal.find('%') != std::string::npos && literal.find('\\') == std::string::npos)
                    formats.insert(literal);
                open = close;
            }
        }
    }
    return formats;
}

// The formats print_fixed takes on, from the gauges and a few more shapes.
std::vector<std::string> fixed_formats() {
    std::vector<std::string> formats;
    for (const std::string& f : gauge_formats())
        if (fixed_made_here(fixed_format_of(f.c_str()))) formats.push_back(f);
    // These are added without asking fixed_made_here, so if print_fixed stops taking one of them
    // on, same_text reports it as not made.
    for (const char* extra : {"%9.9f", "%07.3f", "%1.0f", "%0000012.2f:", "%.5f"}) formats.push_back(extra);
    return formats;
}

// The buffer sizes the panel hands out, the two the display tests for its
// TO/FROM texts, and small ones that cut every text short.
constexpr int32_t SIZES[] = {256, 205, 203, 1, 2, 3, 4, 5, 6, 8, 11};

// The arrays are four bytes longer than the largest entry in SIZES, so even a buffer of 256 has
// guard bytes behind it. A larger size needs larger arrays.
struct Outcome {
    bool made = false;
    char ours[260];
    char theirs[260];
};

// Both printers into buffers of `size` inside larger ones filled alike, so
// a byte written past what snprintf writes shows too.
void print_both(const std::string& format, double value, int32_t size, Outcome& out) {
    // Both arrays start with the same fill, so bytes neither printer touches compare equal. With a
    // size of 4, bytes 4 to 259 must still hold 0x7f in both.
    memset(out.ours, 0x7f, sizeof out.ours);
    memset(out.theirs, 0x7f, sizeof out.theirs);
    out.made = print_fixed(out.ours, size, format.c_str(), fixed_format_of(format.c_str()), value);
    snprintf(out.theirs, size_t(size), format.c_str(), value);
}

::testing::AssertionResult same_text(const std::string& format, double value, int32_t size) {
    Outcome out;
    print_both(format, value, size, out);
    // A refusal counts as a failure, so callers may pass only formats print_fixed takes on and
    // only finite values.
    if (!out.made) return ::testing::AssertionFailure() << format << " not made for " << value;
    // The whole arrays are compared, not just the text up to its NUL, which also catches
    // differences behind the end of the string.
    if (memcmp(out.ours, out.theirs, sizeof out.ours) == 0) return ::testing::AssertionSuccess();
    char shown[64];
    // The hexadecimal form shows the exact double; in decimal, two neighbours on either side of a
    // half could look the same.
    snprintf(shown, sizeof shown, "%a", value);
    return ::testing::AssertionFailure() << format << " of " << shown << " in " << size << " bytes: '" << out.ours
                                         << "' against '" << out.theirs << "'";
}

// Halves at each precision and the doubles either side of them, for the
// integers around zero and a few larger ones.
std::vector<double> rounding_edges() {
    std::vector<double> values;
    // One scale for each precision from zero to nine decimals.
    const double scales[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    for (double scale : scales) {
        for (double k : {0.0, 1.0, 2.0, 3.0, 4.0, 9.0, 10.0, 99.0, 124.0, 999.0, 1e4, 12345.0, 1e6 + 1, 4503599627.0}) {
            for (double sign : {1.0, -1.0}) {
                // The half lies between two neighbouring last digits: k = 2 at scale 100 gives
                // 0.025, midway between 0.02 and 0.03. Few such decimals are exact in binary, so
                // the stored double is often slightly to one side, and its neighbours make sure
                // both sides are tried. With k = 0 the negative sign also yields minus zero.
                const double half = sign * (k + 0.5) / scale;
                values.insert(values.end(), {half, std::nextafter(half, INFINITY), std::nextafter(half, -INFINITY),
                                             sign * k / scale, sign * (k + 0.05) / scale, sign * (k + 0.95) / scale});
            }
        }
    }
    return values;
}

std::vector<double> value_classes() {
    // Hand-picked cases: signed zeros, negatives that round to zero, ties, the largest and the
    // subnormal doubles, and whole numbers around 2^52 and 2^53. 9007199254740993 has no double of
    // its own and is stored as 9007199254740992.
    std::vector<double> values = {0.0,       -0.0,     -0.001,    -0.004,     -0.0049,    -0.049,    -0.49,
                                  -0.5,      0.5,      1.5,       2.5,        -2.5,       0.125,     0.375,
                                  1.005,     2.675,    1e15,      1e17,       1e17 + 16,  1e21,      1e22,
                                  1e300,     -1e300,   DBL_MAX,   -DBL_MAX,   1e-300,     DBL_MIN,   -DBL_MIN,
                                  DBL_MIN / 3, 4.9e-324, -4.9e-324, 4503599627370497.0, 9007199254740993.0,
                                  123.0,     -123.0,   100000.0,  -100000.0,  59.0,       60.0,      23.0,
                                  // where whole-number rounding hands over to std::to_chars, and
                                  // where the shifted product has no bits left
                                  9007199254740991.0, 9007199254740992.0, -9007199254740991.0,
                                  4503599627370495.5, 0.00048828125, std::ldexp(1.0, -12), std::ldexp(3.0, -13),
                                  std::ldexp(1.0, -64), std::ldexp(1.0, -1022)};
    const std::vector<double> edges = rounding_edges();
    values.insert(values.end(), edges.begin(), edges.end());
    return values;
}

TEST(FixedText, TheGaugesFormatsAreFound) {
    // Without this check a scan that found nothing would go unnoticed, since fixed_formats would
    // still return its extra shapes and the comparisons would pass on those alone.
    const std::set<std::string> formats = gauge_formats();
    for (const char* known : {"%.2f", "%3.0f", "TO%200.0f", "FROM%200.0f", "%02.0fZ", "%00.0f", "290/.%03.0f",
                              "%.1fNM", "%5.1f", "%02.0f:"}) {
        EXPECT_TRUE(formats.count(known)) << known;
        EXPECT_TRUE(fixed_made_here(fixed_format_of(known))) << known << " is made by print_fixed";
    }
}

TEST(FixedText, TheGaugesTextFormatIsFound) {
    EXPECT_TRUE(gauge_formats().count("%.15s"));
    // A prefix of zero or more marks a format as taken on; a negative one marks it as refused.
    EXPECT_GE(text_format_of("%.15s").prefix, 0) << "made by print_text_field";
}

TEST(FixedText, OnlyFormatsOfOneFixedNumberAreTakenOn) {
    // Each entry breaks the accepted shape in some way: a flag other than zero, a missing, starred
    // or too large precision, a width of 1000, a length modifier, another conversion, a second
    // conversion or a literal percent sign.
    for (const char* other : {"%+.0f", "%-6.1f", "% .2f", "%0-4.1f", "%#.0f", "%f", "%.f", "%5.1e", "%3.0g", "%d", "%s",
                              "%.15s", "1%d%d.%d%d", "no number", "%.0f:%.0f", "%%.1f", "%.1f%%", "%1000.0f", "%.10f",
                              "%*.1f", "%.*f", "%l.1f", "%.1Lf", "%.1F"}) {
        char buffer[16] = "mark";
        // A refusal must also leave the buffer untouched, because the caller then prints by
        // another route.
        EXPECT_FALSE(print_fixed(buffer, int32_t(sizeof buffer), other, fixed_format_of(other), 1.5)) << other;
        EXPECT_STREQ(buffer, "mark") << other;
    }
    for (const std::string& f : gauge_formats())
        if (!fixed_made_here(fixed_format_of(f.c_str())) && text_format_of(f.c_str()).prefix < 0) {
            // A gauge format that neither printer takes on must hold %d. A new format of any other
            // kind fails here instead of quietly going to the C library.
            EXPECT_NE(f.find("%d"), std::string::npos) << f << ": a gauge's format left to the C library";
        }
}

TEST(TextField, OnlyFormatsOfOneCutTextAreTakenOn) {
    // The limit on the precision lies between %.999s, which the next test prints, and %.1000s,
    // which is refused here.
    for (const char* other : {"%s", "%5.3s", "%-.3s", "%.s", "%.15s%d", "%.1000s", "%.*s", "%.3ls", "%%.3s", "%.3d",
                              "%.3f", "%.0001s", "no text"})
        EXPECT_LT(text_format_of(other).prefix, 0) << other;
    EXPECT_GE(text_format_of("%.15s").prefix, 0);
    EXPECT_EQ(text_format_of("ID %.3s!").precision, 3);
}

// The cut texts against snprintf, byte for byte, at every buffer size.
TEST(TextField, CutTextsAgainstSnprintf) {
    std::vector<std::string> formats = {"%.15s", "ID %.3s!", "%.1s", "%.0s", "%.999s", "%.15sNM"};
    for (const std::string& f : gauge_formats())
        if (text_format_of(f.c_str()).prefix >= 0) formats.push_back(f);
    // The texts of 15 and 16 letters lie on either side of the cut %.15s makes, and the one of 300
    // is longer than every buffer. The accented text has two-byte characters, which a cut may
    // split, since snprintf counts bytes.
    const std::string texts[] = {"", "A", "WPT01", "NIKOL", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP",
                                 std::string(300, 'x'), "\xc3\xa9t\xc3\xa9", "tab\there", "end\x7f"};
    for (const std::string& format : formats) {
        const TextFormat shape = text_format_of(format.c_str());
        for (const std::string& text : texts) {
            for (int32_t size : SIZES) {
                char ours[260], theirs[260];
                memset(ours, 0x7f, sizeof ours);
                memset(theirs, 0x7f, sizeof theirs);
                ASSERT_TRUE(print_text_field(ours, size, format.c_str(), shape, text.c_str())) << format;
                snprintf(theirs, size_t(size), format.c_str(), text.c_str());
                ASSERT_EQ(memcmp(ours, theirs, sizeof ours), 0) << format << " of '" << text << "' in " << size;
            }
        }
    }
    char untouched[8] = "mark";
    // A null text is refused before anything is written, so the mark survives.
    EXPECT_FALSE(print_text_field(untouched, 8, "%.15s", text_format_of("%.15s"), nullptr)) << "left to the C library";
    EXPECT_STREQ(untouched, "mark");
}

TEST(FixedText, NonFiniteNumbersAreLeftToTheCLibrary) {
    char buffer[16] = "mark";
    for (double v : {INFINITY, -INFINITY, NAN, -NAN})
        EXPECT_FALSE(print_fixed(buffer, int32_t(sizeof buffer), "%3.0f", fixed_format_of("%3.0f"), v)) << v;
    // One check after all four calls is enough, since a write by any of them would have spoiled
    // the mark.
    EXPECT_STREQ(buffer, "mark");
    for (double v : {INFINITY, -INFINITY, NAN, -NAN}) {
        for (const char* format : {"%05.1f", "%3.0f", "TO%200.0f"}) {
            char ours[256], theirs[256];
            ELEMENT_STRING element{};
            element.string = ours;
            element.string_size = int32_t(sizeof ours);
            print_text(&element, format, v);
            // C libraries may print a NaN with its sign bit set as "-nan", while print_text gives
            // it no sign, so the expected text is made from the absolute value. Infinities keep
            // their sign.
            snprintf(theirs, sizeof theirs, format, std::isnan(v) ? std::fabs(v) : v);
            EXPECT_STREQ(ours, theirs) << format << " of " << v;
        }
    }
}

TEST(FixedText, EveryValueClassAtEveryBufferSize) {
    const std::vector<double> values = value_classes();
    for (const std::string& format : fixed_formats())
        for (double v : values)
            for (int32_t size : SIZES) ASSERT_TRUE(same_text(format, v, size));
}

// Millions of numbers: uniform in the ranges the readouts show, and any
// bit pattern that is a finite double.
TEST(FixedText, RandomNumbersAgainstSnprintf) {
    // The seed is fixed, so a failing number turns up again on the next run.
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> readout(-100000.0, 100000.0);
    std::uniform_real_distribution<double> small(-2.0, 2.0);
    std::uniform_real_distribution<double> tiny(-0.01, 0.01);
    const std::vector<std::string> formats = fixed_formats();
    constexpr int PER_FORMAT = 40000;
    for (const std::string& format : formats) {
        for (int i = 0; i < PER_FORMAT; ++i) {
            // Random bits can also form an infinity or a NaN, which print_fixed refuses and
            // same_text would report as a failure, so those are drawn again.
            double any = random_double_bits(random);
            while (!std::isfinite(any)) any = random_double_bits(random);
            // The loop goes through all the sizes in turn. Only the rounded numbers and the random
            // bit patterns use them; the other three draws print into the full 256 bytes so that
            // every digit is compared.
            const int32_t size = SIZES[size_t(i) % std::size(SIZES)];
            ASSERT_TRUE(same_text(format, readout(random), 256));
            ASSERT_TRUE(same_text(format, small(random), 256));
            ASSERT_TRUE(same_text(format, tiny(random), 256));
            ASSERT_TRUE(same_text(format, std::round(readout(random)), size));
            ASSERT_TRUE(same_text(format, any, size));
        }
    }
}

// Through the element's print, remembered or not, the text is snprintf's.
TEST(FixedText, TheElementsPrintLeavesSnprintfsText) {
    const std::vector<double> values = value_classes();
    for (const std::string& format : fixed_formats()) {
        for (int32_t size : {256, 4}) {
            char ours[256], theirs[256];
            ELEMENT_STRING element{};
            element.string = ours;
            element.string_size = size;
            // One memo serves all values of a format and size, so it meets neighbouring values
            // that round to the same text as well as ones that don't. A print skipped wrongly
            // would leave the previous value's text in the buffer and fail the comparison.
            PRINT_MEMO memo;
            for (double v : values) {
                snprintf(theirs, size_t(size), format.c_str(), v);
                print_text(memo, &element, format.c_str(), v);
                ASSERT_STREQ(ours, theirs) << format << " of " << v << ", remembered";
                // This print goes past the memo but into the same buffer. It writes the same text
                // again, so what the memo remembers still holds for the next value.
                print_text(&element, format.c_str(), v);
                ASSERT_STREQ(ours, theirs) << format << " of " << v;
            }
        }
    }
}

// A count of hundredths reads as strtod reads its text: every count below
// two million (every radio frequency among them), then counts of every size
// up to 2^53.
TEST(FixedText, HundredthsReadAsStrtodReadsTheirText) {
    auto same_as_strtod = [](uint64_t hundredths) {
        char text[32];
        // The hundredths are padded to two digits: 12345 becomes "123.45", and 5 becomes "0.05"
        // where an unpadded print would give "0.5".
        std::snprintf(text, sizeof text, "%llu.%02llu", (unsigned long long)(hundredths / 100),
                      (unsigned long long)(hundredths % 100));
        const double theirs = std::strtod(text, nullptr);
        const double ours = value_of_hundredths(hundredths);
        // The bits are compared, so a result off by one unit in the last place fails.
        return std::memcmp(&ours, &theirs, sizeof ours) == 0;
    };
    for (uint64_t n = 0; n < 2000000; ++n) ASSERT_TRUE(same_as_strtod(n)) << n;
    std::mt19937_64 random(100);
    for (int i = 0; i < 2000000; ++i) {
        // The shift runs from 11 to 63, which leaves between 53 bits and one bit of the random
        // number. Small counts therefore come up as well as large ones, where a plain draw would
        // be nearly always large.
        const uint64_t n = random() >> (11 + random() % 53);
        ASSERT_TRUE(same_as_strtod(n)) << n;
    }
    // The shifted numbers end at 2^53 - 1, so the limit itself is checked on its own.
    EXPECT_TRUE(same_as_strtod(uint64_t(1) << 53));
}

}  // namespace
