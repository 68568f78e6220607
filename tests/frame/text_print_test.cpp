// The string elements' print: every call prints, bounded by the buffer the
// panel gave, and a NaN prints the same on every C library.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "text_print.h"

namespace {

struct TextBuffer {
    char text[8] = {};
    ELEMENT_STRING element{};
    explicit TextBuffer(int32_t size = int32_t(sizeof text)) {
        element.string = text;
        element.string_size = size;
    }
};

TEST(TextPrint, TheFormatsTextCutAtTheBuffersSize) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"%.2f", 1.5, "1.50"},         {"%03.0f", 5.4, "005"},      {"%3.0f", -6, " -6"},
        {"%02.0fZ", 5, "05Z"},         {"%.2f", 12345.678, "12345.6"},   // 7 bytes and the NUL
        {"%.1fNM", 123456.7, "123456."}, {"TO%200.0f", 3, "TO     "},
    };
    for (const Case& c : cases) {
        TextBuffer b;
        print_text(&b.element, c.format, c.value);
        EXPECT_STREQ(b.text, c.text) << c.format << " " << c.value;
    }
}

TEST(TextPrint, ANanPrintsWithoutItsSign) {
    for (double nan : {std::nan(""), -std::nan("")}) {
        TextBuffer b;
        print_text(&b.element, "%.2f", nan);
        EXPECT_STREQ(b.text, "nan");
        print_text(&b.element, "%3.0f", nan);
        EXPECT_STREQ(b.text, "nan");
    }
    TextBuffer b;
    print_text(&b.element, "%.0f", -0.4);
    EXPECT_STREQ(b.text, "-0") << "only a NaN loses its sign";
}

// The buffer is the panel's: whatever it holds, every call leaves the text
// of that call's print.
TEST(TextPrint, EveryCallPrints) {
    TextBuffer b;
    char ident[8] = "ABC";
    for (int round = 0; round < 2; ++round) {
        std::strcpy(b.text, "mark");
        print_text(&b.element, "%.2f", 1.25);
        EXPECT_STREQ(b.text, "1.25") << "round " << round;
        std::strcpy(b.text, "mark");
        print_text(&b.element, "%.15s", static_cast<const char*>(ident));
        EXPECT_STREQ(b.text, ident) << "round " << round;
        std::strcpy(ident, "XYZ");   // the same pointer, new contents
    }
}

TEST(TextPrint, NoBufferOrNoRoomWritesNothing) {
    for (int32_t size : {0, -1}) {
        TextBuffer b(size);
        std::strcpy(b.text, "mark");
        print_text(&b.element, "%.2f", 1.25);
        EXPECT_STREQ(b.text, "mark") << "size " << size;
    }
    ELEMENT_STRING missing{};
    missing.string_size = 8;
    print_text(&missing, "%.2f", 1.25);   // no buffer: nothing to write into, and no crash
}

}  // namespace
