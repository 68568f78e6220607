// The trace reader on its own: numbers read exactly as strtod reads them,
// and rows cut right wherever they fall in the reader's blocks.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "../frame/random_double.h"
#include "trace.h"
#include "trace_numbers.h"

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
        "+1.5",      "0x1p4",       "1e999",         "1e-400",     "-1e-400",       "1e-310",
        "nan",       "-nan",        "nan(123)",      "INF",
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

// Integers read whole in either base, with a minus at most; too many digits
// read as the nearest end of the range, so that a range check names them.
TEST(TraceNumbers, IntegersReadWholeOrNotAtAll) {
    struct Case {
        const char* text;
        int base;
        bool read;
        long long value;
    };
    const Case cases[] = {
        {"0", 10, true, 0},
        {"-2147483648", 10, true, -2147483648LL},
        {"007", 10, true, 7},
        {"1130", 16, true, 0x1130},
        {"ffffFFFF", 16, true, 0xffffffffLL},
        {"99999999999999999999", 10, true, LLONG_MAX},
        {"-99999999999999999999", 10, true, LLONG_MIN},
        {"", 10, false, 0},
        {"-", 10, false, 0},
        {"+1", 10, false, 0},
        {" 1", 10, false, 0},
        {"1 ", 10, false, 0},
        {"1.0", 10, false, 0},
        {"0x10", 16, false, 0},
        {"12a", 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long long value = 0;
        EXPECT_EQ(panelhost::read_whole_integer(c.text, c.base, value), c.read);
        if (c.read) { EXPECT_EQ(value, c.value); }
    }
}

// A line is cut at its commas, a quoted cell unquoted, and an open quote told.
TEST(TraceCells, LinesAreCutIntoTheirCells) {
    struct Case {
        const char* line;
        bool closed;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"", true, {""}},
        {"a", true, {"a"}},
        {",", true, {"", ""}},
        {"1.5,,x,", true, {"1.5", "", "x", ""}},
        {"\"a,b\",c", true, {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",2", true, {"say \"hi\"", "2"}},
        {"\"\",\"\"", true, {"", ""}},
        {"x\"y\"z,1", true, {"xyz", "1"}},
        {"\"open,1", false, {"open,1"}},
    };
    panelhost::LineCutter cutter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(cutter.cut(c.line), c.closed);
        EXPECT_EQ(std::vector<std::string>(cutter.cells().begin(), cutter.cells().end()), c.cells);
        std::vector<std::string> split;
        EXPECT_EQ(panelhost::split_csv_line(c.line, split), c.closed);
        EXPECT_EQ(split, c.cells);
    }
}

// A cell of one of the shapes strtod reads, or one it reads only in part.
std::string random_number_cell(std::mt19937_64& random) {
    auto pick = [&](int n) { return int(random() % uint64_t(n)); };
    auto digits = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += char('0' + pick(10));
        return text;
    };
    auto sign = [&] { return std::string(pick(3) == 0 ? "-" : ""); };
    auto fraction = [&](int most) { return pick(3) ? "." + digits(pick(most + 1)) : std::string(); };
    char text[64];
    switch (pick(8)) {
    case 0:   // what recorded flights hold: a few digits each side of the point
        return sign() + digits(pick(10)) + fraction(9);
    case 1:   // long digit strings, past what a double holds
        return sign() + digits(pick(32)) + fraction(32);
    case 2: {   // exponents of every size and spelling
        const char* signs[] = {"", "+", "-"};
        return sign() + digits(1 + pick(20)) + fraction(10) + (pick(2) ? "e" : "E") + signs[pick(3)] + digits(pick(5));
    }
    case 3:   // any double's own text, at every precision
        std::snprintf(text, sizeof text, "%.*g", 1 + pick(17), random_double_bits(random));
        return text;
    case 4: {   // subnormals and the smallest normals
        const uint64_t bits = random() % (uint64_t(1) << 53);
        std::snprintf(text, sizeof text, "%.*e", pick(25), std::bit_cast<double>(bits));
        return text;
    }
    case 5:   // hex forms
        if (pick(2)) {
            std::snprintf(text, sizeof text, "%a", random_double_bits(random));
            return text;
        }
        return sign() + (pick(2) ? "0x" : "0X") + digits(pick(6)) + "." + digits(pick(6)) + "p" + (pick(2) ? "-" : "") +
               digits(pick(4));
    case 6: {   // NaN and the infinities, spelt every way
        const char* words[] = {"nan", "NaN", "-nan", "nan(123)", "inf", "-inf", "INF", "+inf", "Infinity", "-infinity", "infin"};
        return words[pick(int(std::size(words)))];
    }
    default: {   // near misses and edge shapes
        const char* shapes[] = {" 1", "1 ", "1e", "1e+", ".", "-", "+", "--1", "1..2", "0x", "1.5x", ".5", "5.", "-.5", "+.5",
                                "-0", "0", "00000000", "12345678", "1234567.1234567", "12345678.1", "1.12345678", "-",
                                "9999999.9999999", "0000001.0000001"};
        return shapes[pick(int(std::size(shapes)))];
    }
    }
}

// `cells` two to a row under a two-column `header`, every third line ended
// with CRLF: each row read is handed to `check` with its first cell's index.
template <typename Check>
void read_in_pairs(const std::string& header, const std::vector<std::string>& cells, Check check) {
    std::string trace = header + "\n";
    for (size_t i = 0; i + 1 < cells.size(); i += 2) trace += cells[i] + "," + cells[i + 1] + (i % 6 == 0 ? "\r\n" : "\n");
    const auto file = paneltest::scratch_dir() / "pairs.csv";
    paneltest::write_file(file, trace);
    TraceReader reader(file);
    TraceRow row;
    for (size_t i = 0; i + 1 < cells.size(); i += 2) {
        ASSERT_TRUE(reader.next(row));
        check(row, i);
    }
    EXPECT_FALSE(reader.next(row));
}

// Each cell alone in a one-column trace is refused by the reader.
void expect_each_refused(const std::string& header, const std::vector<std::string>& cells) {
    const auto file = paneltest::scratch_dir() / "refused_cell.csv";
    TraceRow row;
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        paneltest::write_file(file, header + "\n" + cell + "\n");
        TraceReader reader(file);
        EXPECT_THROW(reader.next(row), panelhost::HostError);
    }
}

bool strtod_reads_whole(const std::string& cell, double& value) {
    char* end = nullptr;
    value = std::strtod(cell.c_str(), &end);
    return !cell.empty() && end == cell.c_str() + cell.size();
}

// Many thousands of cells of every class, two to a row so that a cell is
// followed by a comma or by the line's end: each reads bit for bit as strtod
// reads it, and each that strtod reads only in part is refused.
TEST(TraceReader, EveryClassOfNumberReadsAsStrtodReadsIt) {
    std::mt19937_64 random(20);
    std::vector<std::string> accepted, refused;
    while (accepted.size() < 200000) {
        const std::string cell = random_number_cell(random);
        // An empty cell is no number but a value kept (alone on the last
        // line, a blank line that ends the file).
        if (cell.empty()) continue;
        double value;
        (strtod_reads_whole(cell, value) ? accepted : refused).push_back(cell);
    }
    ASSERT_GT(refused.size(), 1000u) << "the near misses are tried";

    read_in_pairs("altitude,ias", accepted, [&](const TraceRow& row, size_t i) {
        for (size_t k = 0; k < 2; ++k) {
            double expected;
            strtod_reads_whole(accepted[i + k], expected);
            ASSERT_EQ(std::bit_cast<uint64_t>(row.cells[k].number), std::bit_cast<uint64_t>(expected)) << accepted[i + k];
        }
    });
    refused.resize(std::min<size_t>(refused.size(), 400));
    expect_each_refused("altitude", refused);
}

// The plain decimal of every length from 1 to 19 digits, with the point at
// each place or none, with and without a minus, and leading zeros: read bit
// for bit as strtod reads it, in a plain cell and in a quoted one.
TEST(TraceReader, PlainDecimalsOfEveryLengthAndPointPlaceReadAsStrtod) {
    std::mt19937_64 random(19);
    std::vector<std::string> cells;
    for (int count = 1; count <= 19; ++count)
        for (int whole = 0; whole <= count + 1; ++whole)   // count + 1: no point
            for (const char* sign : {"", "-"})
                for (int sample = 0; sample < 12; ++sample) {
                    const int zeros = int(random() % uint64_t(count + 1));
                    std::string digits(size_t(zeros), '0');
                    while (int(digits.size()) < count) digits += char('0' + random() % 10);
                    if (whole <= count) digits.insert(size_t(whole), ".");
                    cells.push_back(sign + digits);
                }
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted ? "quoted" : "plain");
        std::vector<std::string> written = cells;
        if (quoted)
            for (std::string& cell : written) cell = "\"" + cell + "\"";
        read_in_pairs("altitude,ias", written, [&](const TraceRow& row, size_t i) {
            for (size_t k = 0; k < 2; ++k) {
                ASSERT_TRUE(row.cells[k].present) << cells[i + k];
                ASSERT_EQ(std::bit_cast<uint64_t>(row.cells[k].number), std::bit_cast<uint64_t>(std::strtod(cells[i + k].c_str(), nullptr)))
                    << cells[i + k];
            }
        });
    }
}

// Lines whose end falls on each of the last 40 bytes of the reader's first
// block, the last cell a number or a switch, short or long: each reads
// whole, and nothing is read past what the reader holds (the sanitizer build
// sees that).
TEST(TraceReader, CellsAtTheEndOfTheReadAheadReadWhole) {
    constexpr size_t BLOCK = size_t(1) << 20;
    const auto file = paneltest::scratch_dir() / "block_end.csv";
    const std::vector<std::string> numbers = {"7", "-0.5", "123456789012345", "-1234567.12345678", ".25", "9."};
    const std::vector<std::string> switches = {"1", "-12", "123456789", "-2147483648"};
    for (const std::string header : {"ias,power,altitude", "ias,altitude,power"}) {
        const bool number_last = header.ends_with("altitude");
        for (size_t back = 0; back < 40; ++back) {
            const std::string& number = numbers[back % numbers.size()];
            const std::string& value = switches[back % switches.size()];
            const std::string last_row = "3.5," + (number_last ? value + "," + number : number + "," + value) + "\n";
            // The header, rows of 6 bytes, one row of 6 to 11 bytes that
            // makes up the rest, then the row whose line feed sits `back`
            // bytes before the block's end, then one more row after it.
            std::string trace = header + "\n";
            const size_t before = BLOCK - back - last_row.size() - trace.size();
            const size_t rows = before / 6 - 1;
            for (size_t r = 0; r < rows; ++r) trace += "1,1,1\n";
            trace += std::string(before - rows * 6 - 5, '1') + ",1,1\n";
            trace += last_row;
            ASSERT_EQ(trace.size(), BLOCK - back);
            trace += "2,2,2";
            paneltest::write_file(file, trace);
            SCOPED_TRACE(header + " ending " + last_row + " " + std::to_string(back) + " bytes before the block's end");

            TraceReader reader(file);
            TraceRow row, previous;
            uint64_t rows_read = 0;
            while (reader.next(row)) {
                ++rows_read;
                if (rows_read == rows + 2) previous = row;
            }
            ASSERT_EQ(rows_read, rows + 3);
            const size_t number_column = number_last ? 2 : 1;
            const size_t switch_column = number_last ? 1 : 2;
            EXPECT_EQ(previous.cells[0].number, 3.5);
            EXPECT_EQ(std::bit_cast<uint64_t>(previous.cells[number_column].number),
                      std::bit_cast<uint64_t>(std::strtod(number.c_str(), nullptr)));
            EXPECT_EQ(previous.cells[switch_column].integer, std::strtoll(value.c_str(), nullptr, 10));
            EXPECT_EQ(row.cells[0].number, 2);
            EXPECT_EQ(row.cells[switch_column].integer, 2);
        }
    }
}

// A switch's cell: digits with a minus at most, inside 32 bits; every other
// spelling is refused.
TEST(TraceReader, SwitchCellsReadAsWholeDecimalIntegers) {
    std::mt19937_64 random(7);
    auto pick = [&](int n) { return int(random() % uint64_t(n)); };
    const char* prefixes[] = {"", "", "", "-", "+", " ", "0", "--"};
    const char* suffixes[] = {"", "", "", "", " ", "x", ".0", "-"};
    std::vector<std::string> good, refused;
    std::vector<long long> values;
    for (int i = 0; i < 100000; ++i) {
        std::string cell = prefixes[pick(8)];
        for (int n = pick(13); n > 0; --n) cell += char('0' + pick(10));
        cell += suffixes[pick(8)];
        const bool shaped = !cell.empty() && cell.find_first_not_of("0123456789", cell[0] == '-' ? 1 : 0) == std::string::npos &&
                            cell != "-";
        const long long value = shaped ? std::strtoll(cell.c_str(), nullptr, 10) : 0;
        if (shaped && value >= INT32_MIN && value <= INT32_MAX)
            good.push_back(cell), values.push_back(value);
        else if (refused.size() < 300 && !cell.empty())   // an empty cell keeps the value
            refused.push_back(cell);
    }
    read_in_pairs("power,mfd", good, [&](const TraceRow& row, size_t i) {
        ASSERT_EQ(row.cells[0].integer, values[i]) << good[i];
        ASSERT_EQ(row.cells[1].integer, values[i + 1]) << good[i + 1];
    });
    expect_each_refused("power", refused);
}

// The columns a row lists as having a value are exactly those whose cells
// have one, each once, whichever way the line was read (quoted or not).
TEST(TraceReader, ARowListsTheColumnsThatHaveAValue) {
    const std::vector<std::string> filled = {"12.5", "1", "WPT1", "qcdu:1:2", "0x1130", "-3"};
    std::mt19937_64 random(3);
    std::string trace = "altitude,power,waypoint_id,click,0x18,ias\n";
    std::vector<std::vector<bool>> given;
    for (int r = 0; r < 2000; ++r) {
        std::vector<bool> row(filled.size());
        for (size_t c = 0; c < filled.size(); ++c) {
            row[c] = random() % 2;
            const bool quoted = r % 5 == 0 && c == 2;
            trace += (c ? "," : "") + (row[c] ? (quoted ? "\"" + filled[c] + "\"" : filled[c]) : std::string());
        }
        trace += "\n";
        given.push_back(row);
    }
    const auto file = paneltest::scratch_dir() / "present.csv";
    paneltest::write_file(file, trace);
    TraceReader reader(file);
    reader.set_known_gauges({"qcdu"});
    TraceRow row;
    for (const std::vector<bool>& expected : given) {
        ASSERT_TRUE(reader.next(row));
        std::vector<bool> listed(filled.size());
        for (const uint32_t c : row.present_columns) {
            ASSERT_LT(c, listed.size());
            EXPECT_FALSE(listed[c]) << "column " << c << " listed twice";
            listed[c] = true;
        }
        EXPECT_EQ(listed, expected) << "row " << row.cycle;
        for (size_t c = 0; c < filled.size(); ++c) EXPECT_EQ(row.cells[c].present, expected[c]) << "row " << row.cycle;
    }
}

// The last cell of a file without a final line feed, after more than a
// block: the bytes left behind it in the reader's memory (short rows of
// digits, so that some of every length start with digits) are no part of it.
TEST(TraceReader, TheLastCellEndsWhereTheFileEnds) {
    const std::pair<const char*, const char*> endings[] = {{"7", "7"}, {"-3", "-3"}, {"4.5", "12"}, {".5", "0"}, {"1234567", "-1234567"}};
    const auto file = paneltest::scratch_dir() / "last_cell.csv";
    for (const char* filler : {"1,1\n", "1,12\n", "12,12\n", "1.5,123\n", "12.5,1234\n"})
        for (const auto& [number, integer] : endings) {
            SCOPED_TRACE(std::string(number) + " after rows of " + filler);
            std::string trace = "altitude,power\n";
            while (trace.size() < (size_t(9) << 17)) trace += filler;
            trace += std::string(number) + "," + integer;
            paneltest::write_file(file, trace);
            TraceReader reader(file);
            TraceRow row, previous;
            while (reader.next(row)) previous = row;
            EXPECT_EQ(previous.cells[0].number, std::strtod(number, nullptr));
            EXPECT_EQ(previous.cells[1].integer, std::strtol(integer, nullptr, 10)) << "a switch reads its own digits only";
        }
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
        {"irs", Kind::named, 0},           {"click", Kind::click, 0},      {"time", Kind::time, 0},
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
        {"alt\x01itude", "1:1: unknown column 'alt\\x01itude' (did you mean 'altitude'?)"},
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
