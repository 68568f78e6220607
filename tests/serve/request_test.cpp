// The bench's request fields: each text is read whole or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "request.h"
#include "token_catalogue.h"

namespace panelhost {
namespace {

// Short lists of texts go through the request field parsers and the host check, and each result is
// compared with the expected value, or with nullopt for a refusal. A stray character after a
// number refuses the whole text rather than giving the part before it. The tests share no state,
// so their order does not matter.
struct Int32Case {
    const char* text;
    std::optional<int32_t> value;
};

// Hex is read as a 32-bit pattern and decimal as a signed value. 0x80000000 is therefore
// INT32_MIN, while 2147483648, the same bits, is refused.
TEST(ServeRequest, ReadsA32BitWholeNumberOrNothing) {
    const Int32Case cases[] = {
        {"0", 0},
        {"-7", -7},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0x1130", 0x1130},
        {"0XFFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"0x", std::nullopt},
        {"+-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"0x-1", std::nullopt},
    };
    for (const Int32Case& c : cases) EXPECT_EQ(parse_int32(c.text), c.value) << "'" << c.text << "'";
}

TEST(ServeRequest, ReadsANumberAsATraceCellDoes) {
    EXPECT_EQ(parse_number("1500.25"), 1500.25);
    // This lies below the smallest normal double, about 2.2e-308, and must come back exactly, not
    // as zero or a refusal.
    EXPECT_EQ(parse_number("-1e-310"), -1e-310);
    EXPECT_EQ(parse_number("inf"), INFINITY);
    EXPECT_TRUE(std::isnan(*parse_number("nan")));
    for (const char* bad : {"", " 1", "1 ", "1x", "0x", "--1", "1e"})
        EXPECT_EQ(parse_number(bad), std::nullopt) << "'" << bad << "'";
    // Sixty-five ones fit a double's range, so it is the length that refuses them.
    EXPECT_EQ(parse_number(std::string(65, '1')), std::nullopt);
    // The explicit length keeps the zero byte in the text; a plain C string would end before it
    // and pass as 1.
    EXPECT_EQ(parse_number(std::string_view("1\0", 2)), std::nullopt);
}

TEST(ServeRequest, TokenNumbersStayInTheStoresRange) {
    // 0x4a is 74, the same token as the next line's decimal text. Without the prefix, 4a below is
    // refused and not taken for hex.
    EXPECT_EQ(parse_token_number("0x4a"), token_number("altitude"));
    EXPECT_EQ(parse_token_number("74"), 74);
    EXPECT_EQ(parse_token_number("0xfff"), 0xfff);
    for (const char* bad : {"0", "-1", "0x1000", "0xffffffff", "4a", ""})
        EXPECT_EQ(parse_token_number(bad), std::nullopt) << "'" << bad << "'";
}

TEST(ServeRequest, CountsAndPlainText) {
    EXPECT_EQ(parse_count("0"), 0u);
    EXPECT_EQ(parse_count("18446744073709551615"), UINT64_MAX);
    for (const char* bad : {"", "-1", "+1", "18446744073709551616", "1a"})
        EXPECT_EQ(parse_count(bad), std::nullopt) << "'" << bad << "'";
    // The second argument is the longest length allowed: the sixteen letters below fail by one.
    EXPECT_TRUE(is_plain_text("QZXW 22L", 15));
    EXPECT_TRUE(is_plain_text("", 15));
    EXPECT_FALSE(is_plain_text("ABCDEFGHIJKLMNOP", 15));
    EXPECT_FALSE(is_plain_text("A\tB", 15));
    EXPECT_FALSE(is_plain_text("caf\xc3\xa9", 15));
}

struct HostCase {
    const char* host;     // as the Host header gives it
    const char* listen;   // the address the bench listens on
    bool trusted;
};

TEST(ServeRequest, TrustsOnlyNamesNoDnsAnswerCanMove) {
    const HostCase cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1:8018", "127.0.0.1", true},
        {"127.3.4.5:8018", "127.0.0.1", true},
        {"localhost:8018", "127.0.0.1", true},
        {"[::1]:8018", "127.0.0.1", true},
        {"[::1]", "::1", true},
        {"192.0.2.7:8018", "192.0.2.7", true},
        {"bench.example:8018", "bench.example", true},
        {"192.0.2.7:8018", "0.0.0.0", true},
        {"[2001:db8::1]:8018", "::", true},
        {"127.evil.example", "127.0.0.1", false},
        {"127.0.0.1.evil.example:80", "127.0.0.1", false},
        {"localhost.evil.example", "127.0.0.1", false},
        {"evil.example", "0.0.0.0", false},
        {"192.0.2.7:8018", "127.0.0.1", false},
        {"[2001:db8::1]:8018", "127.0.0.1", false},
        {"127.0.0.1:http", "127.0.0.1", false},
        {"127.0.0.1:", "127.0.0.1", false},
        {"[::1", "127.0.0.1", false},
        {"[127.0.0.1]:80", "127.0.0.1", false},
        {"[::1]x", "127.0.0.1", false},
        {"0x7f.1", "127.0.0.1", false},
        {"2130706433", "127.0.0.1", false},
        {"", "127.0.0.1", false},
    };
    for (const HostCase& c : cases) EXPECT_EQ(is_trusted_host(c.host, c.listen), c.trusted) << c.host << " on " << c.listen;
    // The length of 23 counts the zero byte and the 13 characters after it, so the text does not
    // end at the valid address.
    EXPECT_FALSE(is_trusted_host(std::string_view("127.0.0.1\0.evil.example", 23), "127.0.0.1"));
}

}  // namespace
}  // namespace panelhost
