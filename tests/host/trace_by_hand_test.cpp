// Traces as people write them: key frames with a time column, and what
// editors and spreadsheets save. Each case reads the trace through the
// reader and compares the cycles it gives, or its refusal to the letter.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host_error.h"
#include "panel_fixture.h"
#include "trace.h"

namespace {

using panelhost::TraceReader;
using panelhost::TraceRow;

// Every cycle of a trace, one line each: "cycle: header=value ...", the
// columns the row lists as having a value, in column order, and the clicks
// (as gauge:x:y joined by ';'); or "refused: message" with the file's name
// taken off the message.
std::string cycles_of(const std::string& trace, const std::string& name = "trace.csv") {
    const auto file = paneltest::scratch_dir() / name;
    paneltest::write_file(file, trace);
    std::ostringstream out;
    try {
        TraceReader reader(file);
        reader.set_known_gauges({"qthr1", "qcdu"});
        TraceRow row;
        while (reader.next(row)) {
            out << row.cycle << ":";
            // Clicks as the panel is given them: every click cell's, whether
            // or not the cell counts as present.
            for (size_t i = 0; i < row.cells.size(); ++i) {
                const panelhost::TraceColumn& column = reader.columns()[i];
                const panelhost::TraceCell& cell = row.cells[i];
                const bool listed = std::find(row.present_columns.begin(), row.present_columns.end(), i) !=
                                    row.present_columns.end();
                if (column.kind == panelhost::TraceColumn::Kind::click ? cell.clicks.empty() : !listed) continue;
                out << " " << column.header << "=";
                if (column.kind == panelhost::TraceColumn::Kind::click) {
                    for (size_t c = 0; c < cell.clicks.size(); ++c)
                        out << (c ? ";" : "") << cell.clicks[c].gauge << ":" << cell.clicks[c].x << ":" << cell.clicks[c].y;
                } else if (column.kind == panelhost::TraceColumn::Kind::named || column.form == TokenForm::integer) {
                    out << cell.integer;
                } else if (column.form == TokenForm::text) {
                    out << cell.text;
                } else {
                    out << cell.number;
                }
            }
            out << "\n";
        }
    } catch (const panelhost::HostError& e) {
        std::string message = e.what();
        const std::string prefix = file.string() + ":";
        if (message.starts_with(prefix)) message.erase(0, prefix.size());
        return "refused: " + message;
    }
    return out.str();
}

// Key frames at 0, 0.5 and 1 s fall on cycles 1, 10 and 19 (a cycle is
// 1/18 s). Between them a
// number ramps, an angle turns the short way (across north, and across
// south for a bearing written from -180 to 180), and a flag, a switch, the
// frequency, a text and the clicks change only at their key frame.
TEST(KeyFrames, NumbersRampAnglesTurnTheShortWayAndTheRestHold) {
    const std::string cycles = cycles_of(
        "time,ias,heading,nav1_relative_bearing,on_ground,power,nav1_frequency,waypoint_id,click\n"
        "0,0,350,170,1,1,0x1130,ALPHA,qcdu:1:1\n"
        "0.5,90,10,-170,0,,,,\n"
        "1,,,,,0,0x1140,BRAVO,qcdu:2:2;qthr1:3:3\n");
    EXPECT_EQ(cycles,
              "1: ias=0 heading=350 nav1_relative_bearing=170 on_ground=1 power=1 nav1_frequency=4400 "
              "waypoint_id=ALPHA click=qcdu:1:1\n"
              "2: ias=10 heading=352.222 nav1_relative_bearing=172.222\n"
              "3: ias=20 heading=354.444 nav1_relative_bearing=174.444\n"
              "4: ias=30 heading=356.667 nav1_relative_bearing=176.667\n"
              "5: ias=40 heading=358.889 nav1_relative_bearing=178.889\n"
              "6: ias=50 heading=1.11111 nav1_relative_bearing=-178.889\n"
              "7: ias=60 heading=3.33333 nav1_relative_bearing=-176.667\n"
              "8: ias=70 heading=5.55556 nav1_relative_bearing=-174.444\n"
              "9: ias=80 heading=7.77778 nav1_relative_bearing=-172.222\n"
              "10: ias=90 heading=10 nav1_relative_bearing=-170 on_ground=0\n"
              // the third key frame gives no numbers: they hold, and the trace ends with it
              "11:\n12:\n13:\n14:\n15:\n16:\n17:\n18:\n"
              "19: power=0 nav1_frequency=4416 waypoint_id=BRAVO click=qcdu:2:2;qthr1:3:3\n");
}

// What each cell does between key frames, and where the trace begins and
// ends: a row is a key frame at the cycle nearest its time.
TEST(KeyFrames, TheCyclesAroundKeyFrames) {
    struct Case {
        const char* what;
        std::string trace;
        std::string cycles;
    };
    const Case cases[] = {
        {"a first key frame after the start: nothing is set before it", "time,ias\n0.1,5\n", "1:\n2:\n3: ias=5\n"},
        {"an empty cell holds the value, and the ramp starts at the key frame before the next value",
         "ias,time\n0,0\n,0.1\n6,0.2\n", "1: ias=0\n2:\n3:\n4: ias=3\n5: ias=6\n"},
        {"a number before its first value does not ramp", "time,altitude\n0,\n0.1,100\n", "1:\n2:\n3: altitude=100\n"},
        {"times between cycles fall on the nearest", "time,ias\n0.02,0\n0.07,10\n", "1: ias=0\n2: ias=10\n"},
        {"a held token, a clock minute", "time,gmt_minute\n0,10\n0.1,12\n", "1: gmt_minute=10\n2:\n3: gmt_minute=12\n"},
        {"a token the catalogue does not list ramps", "time,0x100\n0,0\n0.1,4\n", "1: 0x100=0\n2: 0x100=2\n3: 0x100=4\n"},
        {"an angle exactly opposite turns one way", "time,heading\n0,0\n0.1,180\n", "1: heading=0\n2: heading=90\n3: heading=180\n"},
        {"a header without rows has no cycles", "time,ias\n", ""},
        {"blank lines after the last key frame", "time,ias\n0,1\n\n\n", "1: ias=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cycles_of(c.trace), c.cycles);
    }
}

TEST(KeyFrames, TimesThatDoNotIncreaseAreRefusedAtTheirCell) {
    struct Case {
        const char* what;
        std::string trace;
        std::string refusal;
    };
    const Case cases[] = {
        {"a time before the row before", "time,ias\n0,1\n2,2\n1,3\n",
         "refused: 4:1: time 1 does not increase: the row before is at 2"},
        {"the same time again", "ias,time\n1,0\n2,0.5\n3,0.5\n",
         "refused: 4:2: time 0.5 does not increase: the row before is at 0.5"},
        {"two times in one cycle", "time,ias\n0,1\n0.02,2\n",
         "refused: 3:1: time 0.02 falls on the cycle of the row before, at 0 (key frames are a cycle, 1/18 s, apart at "
         "least)"},
        {"a negative time", "time,ias\n-1,1\n", "refused: 2:1: time -1 is not seconds from 0 to 1e9"},
        {"a time past any flight", "time,ias\n1e10,1\n", "refused: 2:1: time 1e+10 is not seconds from 0 to 1e9"},
        {"no time", "time,ias\n0,1\n,2\n",
         "refused: 3:1: no time; with a time column every row is a key frame and gives its time"},
        {"a time that is not a number", "time,ias\nnan,1\n", "refused: 2:1: time nan is not seconds from 0 to 1e9"},
        {"a decimal comma", "time,ias\n\"0,5\",1\n", "refused: 2:1: bad time '0,5' for time: decimals take a point (0.5)"},
        {"a second time column", "time,ias,time\n", "refused: 1:3: column 'time' appears twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cycles_of(c.trace), c.refusal);
    }
}

// What editors and spreadsheets save: refused with a message that says the
// fix, or read as meant.
TEST(SpreadsheetsAndEditors, EachSaveIsReadOrNamesTheFix) {
    struct Case {
        const char* what;
        std::string trace;
        std::string cycles;
    };
    const Case cases[] = {
        {"semicolons between columns", "power;altitude;ias\n1;2;3\n",
         "refused: 1:1: the header uses ';' between columns; traces are comma-separated"},
        {"tabs between columns", "power\taltitude\tias\n1\t2\t3\n",
         "refused: 1:1: the header uses tabs between columns; traces are comma-separated"},
        {"a decimal comma", "power,baro_mb\n1,\"1013,25\"\n",
         "refused: 2:2: bad number '1013,25' for baro_mb: decimals take a point (1013.25)"},
        {"a trailing comma in the header", "power,altitude,\n1,2,\n", "refused: 1:3: empty column name (a trailing comma?)"},
        {"two commas in the header", "power,,altitude\n1,,2\n", "refused: 1:2: empty column name"},
        {"blank lines at the end", "power,altitude\n1,2\n\n\n", "1: power=1 altitude=2\n"},
        {"blank CRLF lines at the end", "power,altitude\r\n1,2\r\n\r\n\r\n", "1: power=1 altitude=2\n"},
        {"a blank line before a row", "power\n1\n\n2\n",
         "refused: 3:1: blank line; a row has 1 cells (blank lines may only end the file)"},
        {"blanks around header names", "power, altitude ,\tias\n1,2,3\n", "1: power=1 altitude=2 ias=3\n"},
        {"UTF-16 with its mark", std::string("\xFF\xFEp\0o\0w\0e\0r\0\r\0\n\0001\0\r\0\n\0", 22),
         "refused: 1:1: this file is UTF-16; save it as UTF-8"},
        {"UTF-16 big-endian without a mark", std::string("\0p\0o\0w\0e\0r\0\n\0001\0\n", 16),
         "refused: 1:1: this file is UTF-16; save it as UTF-8"},
        {"CR-only line endings", "power,altitude\r1,2\r3,4\r",
         "refused: 1:1: lines end with CR only; save the file with LF or CRLF line endings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cycles_of(c.trace), c.cycles);
    }
}

}  // namespace
