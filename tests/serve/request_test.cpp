// The bench's request fields: each text is read whole or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "request.h"
#include "token_catalogue.h"

namespace panelhost {
namespace {

// Puts the bench's text parsers and request checks through tables of inputs, where an empty
// optional, false or a refusal status stands for text that is not accepted whole. The field
// parsers and the Host check are pure calls on one text. The head check is given the bytes
// received so far and has three outcomes: a length when the head is whole, a status when it is
// refused, and neither when more bytes are needed. The last test cuts heads at successive lengths
// to show that the outcome does not depend on how the bytes arrive.
struct Int32Case {
    const char* text;
    std::optional<int32_t> value;
};

TEST(ServeRequest, ReadsA32BitWholeNumberOrNothing) {
    // Hexadecimal spells the 32 bits themselves, so 0x80000000 is accepted and comes out as
    // INT32_MIN. Decimal spells a value, so 2147483648, the same number, is out of range and
    // refused.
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
    // Below the smallest normal double, about 2.2e-308, yet still a number that can be held. Some
    // conversions report a range error for it, which must not turn into a refusal.
    EXPECT_EQ(parse_number("-1e-310"), -1e-310);
    EXPECT_EQ(parse_number("inf"), INFINITY);
    // A NaN equals nothing, itself included, so it can't be compared with an expected value as the
    // others are.
    EXPECT_TRUE(std::isnan(*parse_number("nan")));
    for (const char* bad : {"", " 1", "1 ", "1x", "0x", "--1", "1e"})
        EXPECT_EQ(parse_number(bad), std::nullopt) << "'" << bad << "'";
    // 65 ones are a valid number well inside a double's range; the text is refused for its length.
    EXPECT_EQ(parse_number(std::string(65, '1')), std::nullopt);
    // The explicit length keeps the zero byte in the view. A conversion working on a C string
    // would stop there and take this for "1".
    EXPECT_EQ(parse_number(std::string_view("1\0", 2)), std::nullopt);
}

// The accepted numbers run from 1 to 0xfff. As a 32-bit number 0xffffffff reads as -1, so it falls
// below the range and does not wrap into it.
TEST(ServeRequest, TokenNumbersStayInTheStoresRange) {
    EXPECT_EQ(parse_token_number("0x4a"), token_number("altitude"));
    EXPECT_EQ(parse_token_number("74"), 74);
    EXPECT_EQ(parse_token_number("0xfff"), 0xfff);
    for (const char* bad : {"0", "-1", "0x1000", "0xffffffff", "4a", ""})
        EXPECT_EQ(parse_token_number(bad), std::nullopt) << "'" << bad << "'";
}

TEST(ServeRequest, CountsAndPlainText) {
    EXPECT_EQ(parse_count("0"), 0u);
    EXPECT_EQ(parse_count("18446744073709551615"), UINT64_MAX);
    // A count takes no sign, not even the plus that parse_int32 allows. 18446744073709551616 is
    // one past UINT64_MAX and must be refused, not wrapped to 0.
    for (const char* bad : {"", "-1", "+1", "18446744073709551616", "1a"})
        EXPECT_EQ(parse_count(bad), std::nullopt) << "'" << bad << "'";
    EXPECT_TRUE(is_plain_text("QZXW 22L", 15));
    EXPECT_TRUE(is_plain_text("", 15));
    // Sixteen letters, one over the limit of 15. The two texts after it are short enough and fail
    // by their bytes: a tab, and the two bytes of a UTF-8 letter.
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
    // 23 counts the bytes on both sides of the zero byte. Comparing up to the zero byte would see
    // just 127.0.0.1.
    EXPECT_FALSE(is_trusted_host(std::string_view("127.0.0.1\0.evil.example", 23), "127.0.0.1"));
}

struct HeadCase {
    const char* what;
    std::string received;   // the bytes so far
    size_t length;          // the head's length when whole
    int status;             // a refusal; neither: more bytes needed
    const char* reason = "";
};

const std::string GET_LINE = "GET /api/state HTTP/1.1\r\n";
const std::string HOST = "Host: 127.0.0.1\r\n";

std::string header_lines(size_t count) {
    std::string lines;
    // A line such as "X-Line-0: 1" is 13 bytes with its ending, so nine of them stay far below the
    // byte limits and break the line count alone.
    for (size_t n = 0; n < count; ++n) lines += "X-Line-" + std::to_string(n) + ": 1\r\n";
    return lines;
}

// Lines of 50 bytes, CR LF included.
std::string long_header_lines(size_t count) {
    std::string lines;
    // Eight of these make 400 bytes. With the 25-byte request line the head passes 400 while its
    // lines number no more than 8 and none is over 50 bytes, so the limit on the whole head is
    // what trips.
    for (size_t n = 0; n < count; ++n) lines += "X: " + std::string(45, 'x') + "\r\n";
    return lines;
}

// The limits as the bench has them, smaller where a case would be large.
HeadLimits small_limits() {
    HeadLimits limits;
    limits.request_line_bytes = 100;
    limits.header_line_bytes = 50;
    limits.header_lines = 8;
    limits.head_bytes = 400;
    limits.body_bytes = 1000;
    return limits;
}

TEST(ServeRequest, HeadIsWholeOrRefusedAsSoonAsALimitIsBroken) {
    const std::string get = GET_LINE + HOST + "\r\n";
    const std::string post = "POST /api/switch HTTP/1.1\r\n" + HOST;
    // Expected lengths include the blank line: "Content-Length: 1000" with its two line endings is
    // 24 bytes. Line limits leave out CR LF: 5 + 86 + 9 = 100 bytes of request line pass, one more
    // is a 414. Repeated lengths pass if they agree, whatever the name's case or the spaces round
    // the value. Limits must also trip on lines not yet ended, or a sender could go on without
    // end.
    const HeadCase cases[] = {
        {"a plain GET", get, get.size(), 0},
        {"a GET and the next one's start", get + "GET /", get.size(), 0},
        {"a head cut short", GET_LINE + HOST, 0, 0},
        {"the request line cut short", "GET /api/st", 0, 0},
        {"a body of 1000 bytes", post + "Content-Length: 1000\r\n\r\n", post.size() + 24, 0},
        {"the same length twice", post + "content-length: 5\r\nContent-Length:  5 \r\n\r\n", post.size() + 42, 0},
        {"a request line at the limit", "GET /" + std::string(86, 'a') + " HTTP/1.1\r\n\r\n", 104, 0},
        {"a request line over the limit", "GET /" + std::string(87, 'a') + " HTTP/1.1\r\n\r\n", 0, 414, "request line is over 100 bytes"},
        {"a request line over the limit, not yet ended", "GET /" + std::string(100, 'a'), 0, 414, "over 100 bytes"},
        {"a header line over the limit, not yet ended", GET_LINE + "X: " + std::string(50, 'b'), 0, 431, "a header line is over 50"},
        {"nine header lines", GET_LINE + header_lines(9) + "\r\n", 0, 431, "more than 8 header lines"},
        {"eight header lines", GET_LINE + header_lines(8) + "\r\n", GET_LINE.size() + header_lines(8).size() + 2, 0},
        {"a head over the limit, not yet ended", GET_LINE + long_header_lines(8), 0, 431, "headers are over 400 bytes"},
        {"a negative length", post + "Content-Length: -1\r\n\r\n", 0, 400, "'-1' is not a count of bytes"},
        {"a length with a sign", post + "Content-Length: +5\r\n\r\n", 0, 400, "not a count of bytes"},
        {"an empty length", post + "Content-Length:\r\n\r\n", 0, 400, "not a count of bytes"},
        {"two lengths", post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 0, 400, "differ"},
        {"a length and a coding", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 0, 400, "both"},
        {"a body over the limit", post + "Content-Length: 1001\r\n\r\n", 0, 413, "a body of 1001 bytes: the bench takes 1000 at most"},
        {"a length past 64 bits", post + "Content-Length: 99999999999999999999999\r\n\r\n", 0, 413, "a body of 9999"},
        {"a line ended by LF alone", "GET / HTTP/1.1\n\n", 0, 400, "CR LF"},
        {"an empty first line", "\r\n" + get, 0, 400, "empty line"},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const HeadCheck check = check_request_head(c.received, small_limits());
        EXPECT_EQ(check.length, c.length);
        EXPECT_EQ(check.status, c.status);
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    }
}

// However a head is cut into arrivals, the first part that decides decides
// as the whole does, and no later than the head's blank line.
TEST(ServeRequest, HeadIsDecidedAtTheSameByteHoweverItArrives) {
    const std::string heads[] = {
        GET_LINE + HOST + "\r\n",
        "GET /" + std::string(200, 'a'),
        GET_LINE + header_lines(20),
        "POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n",
    };
    for (const std::string& head : heads) {
        SCOPED_TRACE(head.substr(0, 40));
        const HeadCheck whole = check_request_head(head, small_limits());
        // Each head must lead to a decision when complete, otherwise the loop below would find
        // nothing to compare.
        ASSERT_TRUE(whole.length > 0 || whole.status != 0);
        size_t decided = head.size();
        // Each prefix is checked afresh, from no bytes up to the whole head, as if the bytes had
        // come one at a time. The first prefix that decides is compared with the whole and ends
        // the search.
        for (size_t n = 0; n <= head.size(); ++n) {
            const HeadCheck part = check_request_head(std::string_view(head).substr(0, n), small_limits());
            if (part.length == 0 && part.status == 0) continue;
            decided = n;
            EXPECT_EQ(part.status, whole.status);
            EXPECT_EQ(part.length, whole.length);
            break;
        }
        // For an accepted head the bound is its own length, so the decision may not wait for bytes
        // after the blank line.
        EXPECT_LE(decided, whole.length > 0 ? whole.length : head.size());
    }
}

}  // namespace
}  // namespace panelhost
