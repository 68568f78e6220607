// The text print and its memo: the text a string element is left with is
// always the text snprintf gives for the latest print, whether the print ran
// or was skipped as one that must give the same text.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "print_memo.h"

namespace {

struct TextBuffer {
    char text[256] = {};
    ELEMENT_STRING element{};
    PRINT_MEMO memo;
    TextBuffer() {
        element.string = text;
        element.string_size = int32_t(sizeof text);
    }
};

TEST(TextPrint, BoundedSignlessNanAndReprintedWhenTheNumberChanges) {
    char buffer[6];
    ELEMENT_STRING element{};
    element.string = buffer;
    element.string_size = int32_t(sizeof buffer);
    PRINT_MEMO memo;
    print_text(memo, &element, "%.2f", -std::nan(""));
    EXPECT_STREQ(buffer, "nan") << "the same on every C library";
    print_text(memo, &element, "%.2f", 1234.5678);
    EXPECT_STREQ(buffer, "1234.") << "cut at the buffer's size, NUL inside it";
    buffer[0] = 'x';
    print_text(memo, &element, "%.2f", 1234.5678);
    EXPECT_EQ(buffer[0], 'x') << "an identical print is skipped";
    print_text(memo, &element, "%.2f", 1.5);
    EXPECT_STREQ(buffer, "1.50");
    element.string = nullptr;
    print_text(memo, &element, "%.2f", 2.5);   // no buffer: nothing to write into
    print_text(&element, "%.2f", 2.5);
}

// Without a memo every print is made, an identical one too.
TEST(TextPrint, APrintWithoutAMemoIsAlwaysMade) {
    char buffer[16];
    ELEMENT_STRING element{};
    element.string = buffer;
    element.string_size = int32_t(sizeof buffer);
    auto print_twice = [&](const char* format, auto value) {
        SCOPED_TRACE(format);
        char expected[16];
        snprintf(expected, sizeof expected, format, value);
        print_text(&element, format, value);
        EXPECT_STREQ(buffer, expected);
        strcpy(buffer, "mark");
        print_text(&element, format, value);
        EXPECT_STREQ(buffer, expected);
    };
    print_twice("%.2f", 1.25);
    print_twice("%5.1e", 1.25);
    print_twice("%s", "abc");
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
        PRINT_MEMO memo;
        for (double v : values) {
            print_text(memo, &element, format, v);
            char expected[256];
            snprintf(expected, sizeof expected, format, std::isnan(v) ? std::fabs(v) : v);
            ASSERT_STREQ(buffer, expected) << v;
        }
    }
}

TEST(FixedDecimals, OnlyFormatsOfOneFixedNumber) {
    struct Case {
        const char* format;
        int32_t decimals;
    };
    const Case cases[] = {
        {"%3.0f", 0},    {"%4.1f", 1},   {"%.2f", 2},     {"%5.3f", 3},      {"TO%200.0f", 0}, {"%02.0fZ", 0},
        {"%+.0f", 0},    {"%-6.1f", 1},  {"% .2f", 2},    {"%.1fNM", 1},     {"%.4f", -1},     {"%f", -1},
        {"%5.1e", -1},   {"%d", -1},     {"%s", -1},      {"no number", -1}, {"%.0f:%.0f", -1}, {"%3.0g", -1},
        {"290/.%03.0f", 0}, {"%%.1f", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_decimals(c.format), c.decimals) << c.format;
}

// The key is the sign and the exact value rounded as printf rounds: a tie
// goes to the even neighbour, a double just below a decimal half (1.005 is
// 1.00499999...) rounds down.
TEST(FixedKey, SignAndRoundedValueAndNoKeyForNonFiniteOrHugeNumbers) {
    struct Case {
        int32_t decimals;
        double value;
        bool keyed;
        uint64_t rounded;   // when keyed
        bool negative;
    };
    const Case cases[] = {
        {0, 2.4, true, 2, false},      {0, 2.6, true, 3, false},       {0, -2.4, true, 2, true},
        {0, 2.5, true, 2, false},      {0, 3.5, true, 4, false},       {0, -0.5, true, 0, true},
        {0, -0.001, true, 0, true},    {0, -0.0, true, 0, true},       {0, 0.0, true, 0, false},
        {1, 0.25, true, 2, false},     {1, 0.26, true, 3, false},      {2, 1.005, true, 100, false},
        {2, 1.2345, true, 123, false}, {3, 0.0005, true, 1, false},    {3, 0.0004, true, 0, false},
        {3, 4.9e-324, true, 0, false}, {0, 9007199254740991.0, true, 9007199254740991u, false},
        {0, 9007199254740992.0, false, 0, false}, {0, NAN, false, 0, false},
        {0, INFINITY, false, 0, false}, {0, -INFINITY, false, 0, false},
    };
    for (const Case& c : cases) {
        uint64_t key = 1;
        EXPECT_EQ(fixed_key(c.decimals, c.value, key), c.keyed) << c.value << " to " << c.decimals;
        if (c.keyed) {
            EXPECT_EQ(key >> 1, c.rounded) << c.value;
            EXPECT_EQ((key & 1) != 0, c.negative) << c.value;
        }
    }
}

// Whether a second print into the same element is skipped: the buffer is
// marked between the two, so a skipped print leaves the mark.
TEST(PrintMemo, SkipsOnlyAPrintThatMustGiveTheSameText) {
    struct Case {
        const char* why;
        const char* format;
        double first;
        double second;
        bool skipped;
    };
    static const char* const ONE_DECIMAL = "%.1f";
    static const char* const NO_DECIMALS = "%3.0f";
    static const char* const EXPONENT = "%5.1e";
    const Case cases[] = {
        {"the same number", ONE_DECIMAL, 1.25, 1.25, true},
        {"another number, the same rounded text", ONE_DECIMAL, 1.21, 1.24, true},
        {"another rounded text", ONE_DECIMAL, 1.21, 1.26, false},
        {"a half that rounds to the same text", NO_DECIMALS, 2.2, 2.5, true},
        {"a half that rounds to another text", NO_DECIMALS, 2.5, 3.5, false},
        {"minus zero after a negative that rounds to it", NO_DECIMALS, -0.3, -0.0, true},
        {"zero after a negative that rounds to minus zero", NO_DECIMALS, -0.3, 0.0, false},
        {"not a number after a number", NO_DECIMALS, 2.2, NAN, false},
        {"a format without a key, another number", EXPONENT, 1.21, 1.22, false},
        {"a format without a key, the same number", EXPONENT, 1.21, 1.21, true},
        {"minus zero after zero", ONE_DECIMAL, 0.0, -0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TextBuffer b;
        print_text(b.memo, &b.element, c.format, c.first);
        strcpy(b.text, "mark");
        print_text(b.memo, &b.element, c.format, c.second);
        if (c.skipped) {
            EXPECT_STREQ(b.text, "mark");
        } else {
            char expected[256];
            snprintf(expected, sizeof expected, c.format, std::isnan(c.second) ? std::fabs(c.second) : c.second);
            EXPECT_STREQ(b.text, expected);
        }
    }
}

TEST(PrintMemo, AnotherFormatBufferOrSizePrintsAgain) {
    TextBuffer b;
    char other[256];
    print_text(b.memo, &b.element, "%.1f", 3.0);
    strcpy(b.text, "mark");
    print_text(b.memo, &b.element, "%.2f", 3.0);
    EXPECT_STREQ(b.text, "3.00") << "another format";

    b.element.string = other;
    print_text(b.memo, &b.element, "%.2f", 3.0);
    EXPECT_STREQ(other, "3.00") << "another buffer";

    strcpy(other, "mark");
    b.element.string_size = 3;
    print_text(b.memo, &b.element, "%.2f", 3.0);
    EXPECT_STREQ(other, "3.") << "another size";
}

// A print of another count of numbers is not the remembered print even
// where the bytes it shares with it agree.
TEST(PrintMemo, AnotherCountOfNumbersPrintsAgain) {
    TextBuffer b;
    print_text(b.memo, &b.element, "%d", int32_t(0));
    strcpy(b.text, "mark");
    print_text(b.memo, &b.element, "%d", int32_t(0), int32_t(0));
    EXPECT_STREQ(b.text, "0") << "two numbers";
    strcpy(b.text, "mark");
    print_text(b.memo, &b.element, "%d", int32_t(0));
    EXPECT_STREQ(b.text, "0") << "one number again";
    print_text(b.memo, &b.element, "no number");
    EXPECT_STREQ(b.text, "no number");
    strcpy(b.text, "mark");
    print_text(b.memo, &b.element, "no number");
    EXPECT_STREQ(b.text, "mark") << "the same print without numbers";
}

TEST(TextPrint, ATextArgumentAlwaysPrints) {
    TextBuffer b;
    char ident[8] = "ABC";
    print_text(&b.element, "%.15s", static_cast<const char*>(ident));
    EXPECT_STREQ(b.text, "ABC");
    strcpy(ident, "XYZ");   // the same pointer, new contents
    print_text(&b.element, "%.15s", static_cast<const char*>(ident));
    EXPECT_STREQ(b.text, "XYZ");
}

// Each element keeps a memo of its own: two elements printing in turn never
// take each other's last text for their own.
TEST(PrintMemo, ElementsKeepTheirOwnMemo) {
    TextBuffer a, b;
    for (double v : {1.0, 2.0, 1.0, 2.0}) {
        print_text(a.memo, &a.element, "%.0f", v);
        print_text(b.memo, &b.element, "%.0f", v + 10);
        EXPECT_EQ(std::atof(a.text), v);
        EXPECT_EQ(std::atof(b.text), v + 10);
    }
}

// A memo handed to an element it did not print for remembers another
// buffer, so the same print is made into this element's own.
TEST(PrintMemo, AMemoHandedToAnotherElementPrintsForIt) {
    TextBuffer a, b;
    PRINT_MEMO shared;
    for (double v : {7.0, 7.0, 8.0}) {
        strcpy(a.text, "mark");
        strcpy(b.text, "mark");
        print_text(shared, &a.element, "%.0f", v);
        print_text(shared, &b.element, "%.0f", v);
        EXPECT_EQ(std::atof(a.text), v);
        EXPECT_EQ(std::atof(b.text), v);
    }
}

}  // namespace
