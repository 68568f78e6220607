// The trace reader on its own: numbers read exactly as strtod reads them,
// and rows cut right wherever they fall in the reader's blocks.
#include <bit>
#include <cstdlib>
#include <string>

#include "panel_fixture.h"
#include "trace.h"

namespace {

using panelhost::TraceReader;
using panelhost::TraceRow;

TEST(TraceReader, NumbersAreReadBitForBitAsStrtodReadsThem) {
    const char* cells[] = {
        "1.5",       "-0",          "-0.0",          "0.1",        "1e22",          "1e23",
        "1e-22",     "123.456e-5",  "1e-310",        "0x1p3",      "0x1.8p-1",      "9007199254740992",
        "9007199254740993",         "1234567890123456789",         "0.30000000000000004",
        "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
        "1e400",     "-1e400",      "inf",           "-Infinity",  "+2.5",          ".5",
        "5.",        "00012.5000",  "4.9406564584124654e-324",     "2.2250738585072011e-308",
    };
    std::string trace = "altitude\n";
    for (const char* cell : cells) trace += std::string(cell) + "\n";
    const auto file = paneltest::scratch_dir() / "numbers.csv";
    paneltest::write_file(file, trace);

    TraceReader reader(file);
    TraceRow row;
    for (const char* cell : cells) {
        SCOPED_TRACE(cell);
        ASSERT_TRUE(reader.next(row));
        ASSERT_TRUE(row.cells[0].present);
        EXPECT_EQ(std::bit_cast<uint64_t>(row.cells[0].number), std::bit_cast<uint64_t>(std::strtod(cell, nullptr)));
    }
    EXPECT_FALSE(reader.next(row));
}

// Rows of every length across several blocks, with CRLF and LF endings, a
// quoted cell now and then, and no newline after the last row.
TEST(TraceReader, RowsAreCutRightAcrossBlockEdges) {
    const int rows = 120000;
    std::string trace = "altitude,waypoint_id,power\n";
    for (int i = 0; i < rows; ++i) {
        const std::string text = i % 7 == 0 ? "\"A,\"\"" + std::to_string(i % 100) + "\"" : "W" + std::to_string(i % 1000);
        trace += std::to_string(i) + "." + std::string(size_t(i % 13), '5') + "," + text + "," + std::to_string(-i);
        if (i + 1 < rows) trace += i % 3 == 0 ? "\r\n" : "\n";
    }
    ASSERT_GT(trace.size(), size_t(2) << 20) << "more than a few of the reader's blocks";
    const auto file = paneltest::scratch_dir() / "long.csv";
    paneltest::write_file(file, trace);

    TraceReader reader(file);
    TraceRow row;
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(reader.next(row)) << "row " << i;
        const std::string number = std::to_string(i) + "." + std::string(size_t(i % 13), '5');
        ASSERT_EQ(row.cycle, uint64_t(i + 1));
        ASSERT_EQ(row.cells[0].number, std::strtod(number.c_str(), nullptr)) << "row " << i;
        const std::string text = i % 7 == 0 ? "A,\"" + std::to_string(i % 100) : "W" + std::to_string(i % 1000);
        ASSERT_EQ(row.cells[1].text, text) << "row " << i;
        ASSERT_EQ(row.cells[2].integer, -i) << "row " << i;
    }
    EXPECT_FALSE(reader.next(row));
}

TEST(TraceReader, ALineLongerThanABlockIsReadWhole) {
    const int clicks = 150000;   // some 1.8 MB in one cell
    std::string list;
    for (int i = 0; i < clicks; ++i) list += (i ? ";" : "") + std::string("qcdu:") + std::to_string(i % 300) + ":7";
    const auto file = paneltest::scratch_dir() / "clicks.csv";
    paneltest::write_file(file, "click,altitude\n" + list + ",12\n,13\n");

    TraceReader reader(file);
    reader.set_known_gauges({"qcdu"});
    TraceRow row;
    ASSERT_TRUE(reader.next(row));
    ASSERT_EQ(row.cells[0].clicks.size(), size_t(clicks));
    EXPECT_EQ(row.cells[0].clicks.back().x, (clicks - 1) % 300);
    EXPECT_EQ(row.cells[1].number, 12);
    ASSERT_TRUE(reader.next(row));
    EXPECT_FALSE(row.cells[0].present);
    EXPECT_EQ(row.cells[1].number, 13);
    EXPECT_FALSE(reader.next(row));
}

TEST(TraceReader, ALeadingByteOrderMarkIsSkipped) {
    const auto file = paneltest::scratch_dir() / "bom.csv";
    paneltest::write_file(file, "\xEF\xBB\xBF" "0x4a,power\n12,1\n");
    TraceReader reader(file);
    ASSERT_EQ(reader.columns().size(), 2u);
    EXPECT_EQ(reader.columns()[0].token, 0x4a);
    TraceRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.cells[0].number, 12);
    EXPECT_EQ(row.cells[1].integer, 1);
}

// Every way a header may name a column, and what it reads as.
TEST(TraceReader, ColumnsAreNamedByCatalogueNameOrHexInEitherCase) {
    using Kind = panelhost::TraceColumn::Kind;
    struct Case {
        const char* header;
        Kind kind;
        int32_t token;
    };
    const Case cases[] = {
        {"altitude", Kind::token, 0x4a},   {"0x4a", Kind::token, 0x4a},    {"0x4A", Kind::token, 0x4a},
        {"0x04A", Kind::token, 0x4a},      {"baro_inhg", Kind::token, 0x4c}, {"0x27F", Kind::token, 0x27f},
        {"0x347", Kind::token, 0x347},     {"waypoint_id", Kind::token, 0x347}, {"power", Kind::named, 0},
        {"irs", Kind::named, 0},           {"click", Kind::click, 0},
    };
    const auto file = paneltest::scratch_dir() / "header.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        for (const char* bom : {"", "\xEF\xBB\xBF"}) {
            paneltest::write_file(file, std::string(bom) + c.header + "\n\n");
            TraceReader reader(file);
            ASSERT_EQ(reader.columns().size(), 1u);
            EXPECT_EQ(reader.columns()[0].kind, c.kind);
            EXPECT_EQ(reader.columns()[0].token, c.token);
            EXPECT_EQ(reader.columns()[0].header, c.header) << "the header as written, without the mark";
        }
    }
}

// A refused header: the message names the culprit so it can be seen, at
// its line and column, and points at the name that was meant.
TEST(TraceReader, AnUnknownColumnIsShownAndTheNearestNameSuggested) {
    struct Case {
        std::string header;
        std::string message;   // after "file:"
    };
    const Case cases[] = {
        {"altitude,altitdue", "1:2: unknown column 'altitdue' (did you mean 'altitude'?)"},
        {"Altitude", "1:1: unknown column 'Altitude' (did you mean 'altitude'?)"},
        {"ias,baro_inHg", "1:2: unknown column 'baro_inHg' (did you mean 'baro_inhg'?)"},
        {"powr", "1:1: unknown column 'powr' (did you mean 'power'?)"},
        {"clicks", "1:1: unknown column 'clicks' (did you mean 'click'?)"},
        {"eng1_epr,\xEF\xBB\xBF" "eng2_epr", "1:2: unknown column '\\xef\\xbb\\xbfeng2_epr' (did you mean 'eng2_epr'?)"},
        {"alt\titude", "1:1: unknown column 'alt\\x09itude' (did you mean 'altitude'?)"},
        {"back\\slash", "1:1: unknown column 'back\\\\slash'"},
        {"windshear", "1:1: unknown column 'windshear'"},
        {"0x4g", "1:1: unknown column '0x4g'"},
        {"0X4a", "1:1: unknown column '0X4a'"},
        {"0x0", "1:1: unknown column '0x0': no such token"},
        {"0xFFFFFFFF", "1:1: unknown column '0xFFFFFFFF': no such token"},
    };
    const auto file = paneltest::scratch_dir() / "bad_header.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        paneltest::write_file(file, c.header + "\n");
        try {
            TraceReader reader(file);
            ADD_FAILURE() << "accepted";
        } catch (const panelhost::HostError& e) {
            const std::string expected = file.string() + ":" + c.message;
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

}  // namespace
