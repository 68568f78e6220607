/*
 * Computes the place of each gauge in the panel picture in one of two ways. The built-in way
 * groups gauges into columns and rows by name, measures them, then walks the rows to turn the
 * measurements into origins. The file way runs in two stages: read_panel_layout parses the JSON
 * and checks what can be judged without gauge sizes, and lay_out_panel later joins the result with
 * the sizes to check bounds and overlaps. Both ways return places in the order of the gauges
 * passed in, so callers can match them by index. Layout checks that fail go through refuse, which
 * throws at the first problem found.
 */
#include "panel_layout.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gauge_list.h"
#include "panel.h"
#include "host_error.h"
#include "quoted.h"

namespace panelhost {
namespace {

// A gauge of the layout, by a name the gauge list has: any other does not compile.
consteval std::string_view gauge(const char* name) {
    // In a consteval function a throw that is reached is not a constant expression, so it stops
    // the build and is never raised at run time.
    if (!panel_gauges::is_module(name)) throw "the panel layout names a gauge that is not on the gauge list";
    return name;
}

// Rows of columns of gauges, top to bottom, left to right; a column stacks its gauges.
using Column = std::vector<std::string_view>;
using Row = std::vector<Column>;
// Built once, on the first call. The views point at string literals, so they stay valid for the
// whole run.
const std::vector<Row>& cockpit_rows() {
    static const std::vector<Row> rows = {
        {{gauge("qNavdsp")}, {gauge("qheightind")}, {gauge("qthr1"), gauge("qthr2")}},
        {{gauge("qcdu")}, {gauge("qswitch")}},
    };
    return rows;
}

// A stack of gauges already measured: width is that of its widest gauge, height includes the gaps
// between gauges but none above or below.
struct PlacedColumn {
    std::vector<size_t> gauges;   // indices into the input
    int width = 0, height = 0;
};

// Takes, for each name, the first gauge not yet placed and marks it in `placed`, which the caller
// shares between calls so that no gauge lands in two columns. A name without a gauge is skipped,
// so the column may come back empty.
PlacedColumn place_column(const Column& names, const std::vector<GaugeBox>& gauges, std::vector<bool>& placed) {
    PlacedColumn column;
    for (std::string_view name : names) {
        for (size_t i = 0; i < gauges.size(); ++i) {
            if (placed[i] || gauges[i].name != name) continue;
            placed[i] = true;
            // The gap goes before every gauge but the first: two gauges 200 high make 200 + 16 +
            // 200 = 416.
            if (!column.gauges.empty()) column.height += PANEL_GAP;
            column.gauges.push_back(i);
            column.width = std::max(column.width, int(gauges[i].size.x));
            column.height += gauges[i].size.y;
            // One gauge for each mention of a name; a second gauge of the same name stays unplaced
            // and ends up in the bottom row.
            break;
        }
    }
    return column;
}

int row_width(const std::vector<PlacedColumn>& row) {
    int width = 0;
    for (const PlacedColumn& c : row) width += c.width;
    // size() is unsigned, so an empty row must not reach size() - 1, which would wrap round. Three
    // columns add two gaps, 32 pixels.
    return width + PANEL_GAP * int(row.size() > 0 ? row.size() - 1 : 0);
}

int row_height(const std::vector<PlacedColumn>& row) {
    int height = 0;
    for (const PlacedColumn& c : row) height = std::max(height, c.height);
    return height;
}

}  // namespace

// Works in two passes, because centring needs the widest row and the height of each row before any
// origin can be set.
PanelLayout lay_out_panel(const std::vector<GaugeBox>& gauges) {
    std::vector<bool> placed(gauges.size(), false);
    std::vector<std::vector<PlacedColumn>> rows;
    for (const Row& row : cockpit_rows()) {
        std::vector<PlacedColumn> columns;
        for (const Column& names : row) {
            PlacedColumn column = place_column(names, gauges, placed);
            // Empty columns and rows are dropped here; kept, they would still add a gap to the
            // picture.
            if (!column.gauges.empty()) columns.push_back(std::move(column));
        }
        if (!columns.empty()) rows.push_back(std::move(columns));
    }
    std::vector<PlacedColumn> others;
    // Gauges before i are all placed by now, so place_column's search by name finds gauge i
    // itself, even when a name occurs twice.
    for (size_t i = 0; i < gauges.size(); ++i)
        if (!placed[i]) others.push_back(place_column({gauges[i].name}, gauges, placed));
    if (!others.empty()) rows.push_back(std::move(others));

    int width = 0;
    for (const auto& row : rows) width = std::max(width, row_width(row));
    PanelLayout layout;
    // Filled by index below, since rows visit the gauges in another order than the input. The
    // scale keeps its default of 1.
    layout.places.assign(gauges.size(), GaugePlace{});
    int y = PANEL_MARGIN;
    for (const auto& row : rows) {
        // Rows are centred across the panel, columns on the row's middle line.
        int x = PANEL_MARGIN + (width - row_width(row)) / 2;
        const int height = row_height(row);
        for (const PlacedColumn& column : row) {
            // Centres the stack in the row: a column 300 high in a row of 400 starts 50 below the
            // row's top.
            int gy = y + (height - column.height) / 2;
            for (size_t index : column.gauges) {
                const PIXPOINT size = gauges[index].size;
                layout.places[index].origin = {x + (column.width - size.x) / 2, gy};
                gy += size.y + PANEL_GAP;
            }
            x += column.width + PANEL_GAP;
        }
        y += height + PANEL_GAP;
    }
    // After the last row y is one gap too far, so that gap is taken back before the margin is
    // added. One row 300 high leaves y at 16 + 300 + 16 = 332, and the panel is 332 - 16 + 16 =
    // 332 high. With no gauges it is two margins each way, 32 x 32.
    layout.size = {width + 2 * PANEL_MARGIN, rows.empty() ? 2 * PANEL_MARGIN : y - PANEL_GAP + PANEL_MARGIN};
    return layout;
}

PIXPOINT placed_size(PIXPOINT size, double scale) {
    // A hair's allowance, so that 180 x 1.2 is 216 pixels, not 217.
    const auto side = [scale](int length) { return int(std::ceil(length * scale - 1e-6)); };
    return {side(size.x), side(size.y)};
}

// Keeps the file's order, which panel_gauges_asked compares and hands on as the panel's order.
std::vector<std::string> PanelLayoutFile::gauge_names() const {
    std::vector<std::string> names;
    for (const Gauge& g : gauges) names.push_back(g.name);
    return names;
}

namespace {

using Json = nlohmann::json;

// A layout file is a few hundred bytes; one this large is not a layout.
constexpr std::uintmax_t MAX_LAYOUT_BYTES = 1 << 20;

// Gives "gauges[1]" while the name is unknown or unchecked, and "gauges[1] (qcdu)" once it has
// been read.
std::string item_name(size_t index, std::string_view gauge = {}) {
    std::string item = "gauges[" + std::to_string(index) + "]";
    if (!gauge.empty()) item += " (" + std::string(gauge) + ")";
    return item;
}

// An empty item means the complaint concerns the file as a whole. Callers rely on this not
// returning: the code after a refusal takes the check as passed.
[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& item, const std::string& what) {
    throw HostError(file.string() + ": " + (item.empty() ? "" : item + ": ") + what);
}

std::string read_layout_text(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) refuse(file, "", "no such layout file");
    // Checked before opening, since opening a named pipe could block and a directory has no text
    // to read.
    if (!std::filesystem::is_regular_file(status)) refuse(file, "", "not a regular file");
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec || bytes > MAX_LAYOUT_BYTES) refuse(file, "", "too large for a layout file (more than 1 MiB)");
    std::ifstream in(file, std::ios::binary);
    if (!in) refuse(file, "", std::string("cannot read it (") + std::strerror(errno) + ")");
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of `text`, but str() still gives an
    // empty string, which the parser then refuses as not JSON.
    text << in.rdbuf();
    return text.str();
}

// A layout nests three deep (the file, its gauges, a gauge); a little room
// beyond that for a value the checks then refuse by name.
constexpr size_t MAX_LAYOUT_DEPTH = 8;

// Follows the parse as it goes, so that no value is built deeper than
// MAX_LAYOUT_DEPTH (what shows or frees a value goes as deep as it nests),
// and refuses a key an object gives twice (the parser would keep the last).
// Names each place as the checks do: gauges[1].x.
class LayoutShapeCheck {
public:
    explicit LayoutShapeCheck(const std::filesystem::path& file) : file_(file) {}

    // Called by the parser at each event. Returning true keeps the value; a refusal leaves by
    // exception and so ends the parse at once. The parser's own depth argument is unused because
    // levels_ holds the same nesting along with the keys and counts.
    bool operator()(int, Json::parse_event_t event, const Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            // Must come before the push: the new object or array is an item of the level around
            // it, not of itself.
            count_item();
            // With eight levels open, a ninth opening bracket is refused before anything is built
            // for it.
            if (levels_.size() == MAX_LAYOUT_DEPTH)
                refuse(file_, place(levels_.size()),
                       "nested more than " + std::to_string(MAX_LAYOUT_DEPTH) + " deep (a layout nests 3 deep)");
            levels_.push_back({event == Json::parse_event_t::object_start, {}, {}, 0});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            levels_.pop_back();
            break;
        case Json::parse_event_t::key:
            take_key(parsed.get_ref<const std::string&>());
            break;
        case Json::parse_event_t::value:
            count_item();
            break;
        }
        return true;
    }

private:
    // An object or array that is open at this point of the parse. Keys are kept per level, so two
    // gauges may both have an "x" while one gauge may not have it twice.
    struct Level {
        bool object;
        std::set<std::string> keys;
        std::string key;    // objects: the key being read
        size_t items;       // arrays: the items begun
    };

    void count_item() {
        // Objects are tracked by key instead, and the file's outermost value has no level around
        // it.
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().items;
    }

    void take_key(const std::string& key) {
        Level& level = levels_.back();
        // Names the object that holds the key, one level short of the full depth, because its
        // `key` still has the previous key at this point. A second "x" in the second gauge is
        // reported at gauges[1].
        if (!level.keys.insert(key).second) refuse(file_, place(levels_.size() - 1), "key " + quoted_text(key) + " given twice");
        level.key = key;
    }

    // Where the value being read in the level `depth` deep sits (0: the file's own).
    std::string place(size_t depth) const {
        // With levels of an object at key "gauges", an array with 2 items begun and an object at
        // key "x", depth 3 gives gauges[1].x and depth 2 gives gauges[1]. An array's count is at
        // least 1 here, since an item is counted before anything inside it opens.
        std::string path;
        for (size_t i = 0; i < depth; ++i) {
            const Level& level = levels_[i];
            if (level.object)
                path += (path.empty() ? "" : ".") + level.key;
            else
                path += "[" + std::to_string(level.items - 1) + "]";
        }
        return path;
    }

    // A reference, so the path must outlive the check; parse_layout_json's caller holds it
    // throughout.
    const std::filesystem::path& file_;
    std::vector<Level> levels_;
};

// The parser's message after its own prefix, with the text it read last
// (a whole string, however long) cut to an excerpt.
std::string parse_error_text(const Json::parse_error& e) {
    std::string what = e.what();
    if (const size_t end = what.find("] "); what.starts_with("[json.exception") && end != std::string::npos)
        what = what.substr(end + 2);
    constexpr std::string_view LAST_READ = "; last read: '";
    const size_t start = what.find(LAST_READ);
    if (start == std::string::npos) return what;
    const size_t token = start + LAST_READ.size();
    // What follows the text is "; expected ..." with a token's short name, or nothing.
    size_t close = what.rfind("'; expected ");
    // Searched from the end because the text read last may itself contain the same words. A
    // remainder above 64 characters means the match lay inside that text, so the message's final
    // character is taken as the closing quote instead.
    if (close == std::string::npos || close < token || what.size() - close > 64) close = what.size() - 1;
    // Leaves out the message's own quotes on both sides of the text, as quoted_text supplies the
    // excerpt in their place.
    return what.substr(0, token - 1) + quoted_text(std::string_view(what).substr(token, close - token)) +
           what.substr(close + 1);
}

Json parse_layout_json(const std::filesystem::path& file) {
    const std::string text = read_layout_text(file);
    LayoutShapeCheck check(file);
    try {
        // Passed by reference so that the parser works on this very object rather than on a copy
        // of it. A HostError from the check is not a parse_error and passes the handler below
        // unchanged.
        return Json::parse(text, std::ref(check));
    } catch (const Json::parse_error& e) {
        // Its text says where ("at line 3, column 14").
        refuse(file, "", "not JSON: " + parse_error_text(e));
    }
}

// Keys outside these are refused: a misspelt "scael" must not pass unnoticed.
void check_keys(const std::filesystem::path& file, const std::string& item, const Json& object,
                std::initializer_list<std::string_view> known) {
    // Comes first because items() on an array would offer its indices as keys, and the message
    // would then complain of an unknown key "0".
    if (!object.is_object()) refuse(file, item, "must be a JSON object, not " + quoted_text(object.dump()));
    for (const auto& entry : object.items()) {
        if (std::find(known.begin(), known.end(), entry.key()) != known.end()) continue;
        std::string names;
        for (std::string_view k : known) names += (names.empty() ? "" : ", ") + std::string(k);
        refuse(file, item, "unknown key " + quoted_text(entry.key()) + " (known: " + names + ")");
    }
}

// The reference points into `object` and is good only as long as that lives.
const Json& member(const std::filesystem::path& file, const std::string& item, const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) refuse(file, item, std::string("has no \"") + key + "\"");
    return *found;
}

int whole_number(const std::filesystem::path& file, const std::string& item, const Json& object, const char* key,
                 int low, int high) {
    const Json& value = member(file, item, object, key);
    // Looks at how the number is written: 3 passes, 3.0 is a floating-point value and is refused.
    if (!value.is_number_integer())
        refuse(file, item, std::string(key) + " must be a whole number, not " + quoted_text(value.dump()));
    // Read so that no value, however large, is converted out of range.
    const int64_t n = value.is_number_unsigned() ? int64_t(std::min<uint64_t>(value.get<uint64_t>(), uint64_t(high) + 1))
                                                 : value.get<int64_t>();
    // A gentler message for coordinates, where low is 0. With a low of 1, as for the panel's
    // sides, a negative number falls to the range check below.
    if (n < 0 && low == 0) refuse(file, item, std::string(key) + " " + std::to_string(n) + " is negative");
    // An unsigned value too big for int64_t was cut to high + 1 above, so 9223372036854775808
    // against 4096 arrives as 4097 and fails here. The message prints the value as the file gave
    // it, not the cut one.
    if (n < low || n > high)
        refuse(file, item, std::string(key) + " " + value.dump() + " is outside " + std::to_string(low) + " to " +
                               std::to_string(high));
    return int(n);
}

double read_scale(const std::filesystem::path& file, const std::string& item, const Json& gauge) {
    if (!gauge.contains("scale")) return 1.0;
    const Json& value = gauge["scale"];
    if (!value.is_number()) refuse(file, item, "scale must be a number, not " + quoted_text(value.dump()));
    const double scale = value.get<double>();
    static_assert(MIN_GAUGE_SCALE == 0.25 && MAX_GAUGE_SCALE == 4.0, "the message names the range");
    // Phrased as "not inside" so that a value that compares false with everything would be refused
    // as well.
    if (!(scale >= MIN_GAUGE_SCALE && scale <= MAX_GAUGE_SCALE))
        refuse(file, item, "scale " + value.dump() + " is outside 0.25 to 4");
    return scale;
}

std::string read_name(const std::filesystem::path& file, const std::string& item, const Json& gauge) {
    const Json& value = member(file, item, gauge, "name");
    if (!value.is_string()) refuse(file, item, "name must be a text, not " + quoted_text(value.dump()));
    const std::string name = value.get<std::string>();
    // The same list the built-in arrangement is checked against when compiling, applied here at
    // run time.
    if (!panel_gauges::is_module(name))
        refuse(file, item, "unknown gauge " + quoted_text(name) + " (the gauges: " + panel_gauges::MODULE_NAMES + ")");
    return name;
}

// Keys are checked first, so a misspelt key is reported as such and not as a missing one. The name
// follows, so that later messages can carry it.
PanelLayoutFile::Gauge read_gauge(const std::filesystem::path& file, size_t index, const Json& gauge) {
    check_keys(file, item_name(index), gauge, {"name", "x", "y", "scale"});
    PanelLayoutFile::Gauge read;
    read.name = read_name(file, item_name(index), gauge);
    const std::string item = item_name(index, read.name);
    // Braces evaluate left to right, so a bad x is reported before a bad y. An origin of 4096
    // passes here; whether the gauge fits is decided in lay_out_panel.
    read.place.origin = {whole_number(file, item, gauge, "x", 0, MAX_PANEL_SIDE),
                         whole_number(file, item, gauge, "y", 0, MAX_PANEL_SIDE)};
    read.place.scale = read_scale(file, item, gauge);
    return read;
}

}  // namespace

PanelLayoutFile read_panel_layout(const std::filesystem::path& file) {
    const Json json = parse_layout_json(file);
    check_keys(file, "", json, {"panel", "gauges"});
    PanelLayoutFile layout;
    layout.file = file;
    // operator[] on a const object requires the key to exist, hence the contains test. Without
    // "panel" the size stays unset and lay_out_panel derives it.
    if (json.contains("panel")) {
        const Json& panel = json["panel"];
        check_keys(file, "panel", panel, {"width", "height"});
        layout.size = PIXPOINT{whole_number(file, "panel", panel, "width", 1, MAX_PANEL_SIDE),
                               whole_number(file, "panel", panel, "height", 1, MAX_PANEL_SIDE)};
    }
    const Json& gauges = member(file, "", json, "gauges");
    if (!gauges.is_array() || gauges.empty()) refuse(file, "gauges", "must be a list of one gauge or more");
    for (size_t i = 0; i < gauges.size(); ++i) {
        PanelLayoutFile::Gauge gauge = read_gauge(file, i, gauges[i]);
        // Compares with the gauges already accepted, so the later of two entries is refused and
        // the message points back to the earlier one.
        for (size_t j = 0; j < layout.gauges.size(); ++j)
            if (layout.gauges[j].name == gauge.name)
                refuse(file, item_name(i, gauge.name), "placed twice (also " + item_name(j) + "): one module has one state");
        layout.gauges.push_back(std::move(gauge));
    }
    return layout;
}

std::optional<PanelLayoutFile> read_panel_layout(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    // Dereferencing gives a plain path, which selects the overload above rather than this one
    // again.
    return read_panel_layout(*file);
}

namespace {

// A gauge's box in panel pixels after scaling, with the name that messages use for it.
struct PlacedBox {
    std::string item;
    PIXPOINT origin, size;
};

// Boxes exclude their right and bottom edges, so neighbours may touch: one at x 0, 100 wide, and
// one at x 100 do not overlap. All four comparisons must hold, as boxes that share only columns or
// only rows lie apart.
bool overlap(const PlacedBox& a, const PlacedBox& b) {
    return a.origin.x < b.origin.x + b.size.x && b.origin.x < a.origin.x + a.size.x && a.origin.y < b.origin.y + b.size.y &&
           b.origin.y < a.origin.y + a.size.y;
}

std::string size_text(PIXPOINT size) { return std::to_string(size.x) + " x " + std::to_string(size.y); }

}  // namespace

PanelLayout lay_out_panel(const std::vector<GaugeBox>& gauges, const PanelLayoutFile& file) {
    // First half of matching the two lists: each gauge in the file must be on the panel. The loop
    // below checks the other direction.
    for (size_t i = 0; i < file.gauges.size(); ++i)
        if (std::none_of(gauges.begin(), gauges.end(), [&](const GaugeBox& g) { return g.name == file.gauges[i].name; }))
            refuse(file.file, item_name(i, file.gauges[i].name), "this gauge is not on the panel");
    PanelLayout layout;
    std::vector<PlacedBox> boxes;
    PIXPOINT extent{0, 0};
    for (const GaugeBox& gauge : gauges) {
        const auto found = std::find_if(file.gauges.begin(), file.gauges.end(),
                                        [&](const PanelLayoutFile::Gauge& g) { return g.name == gauge.name; });
        if (found == file.gauges.end()) refuse(file.file, "", "places no " + gauge.name + ", which is on the panel");
        const GaugePlace& place = found->place;
        // Pushed in the order of `gauges`, not the file's, so that places keep the caller's
        // indices. The item name uses the position in the file, where the reader will look for it.
        layout.places.push_back(place);
        boxes.push_back({item_name(size_t(found - file.gauges.begin()), gauge.name), place.origin,
                         placed_size(gauge.size, place.scale)});
        extent.x = std::max(extent.x, place.origin.x + boxes.back().size.x);
        extent.y = std::max(extent.y, place.origin.y + boxes.back().size.y);
    }
    // Without a size of its own the panel ends a margin beyond its last
    // gauges (or at the largest panel, the margin cut).
    const auto side = [](int end) { return std::min(end + PANEL_MARGIN, MAX_PANEL_SIDE); };
    // A last edge at 600 gives a side of 616, one at 4090 gives 4096.
    layout.size = file.size.value_or(PIXPOINT{side(extent.x), side(extent.y)});
    // Without a size in the file, boxes are held to the largest panel, since the derived size is
    // itself cut there and a gauge could reach past it.
    const PIXPOINT limit = file.size ? *file.size : PIXPOINT{MAX_PANEL_SIDE, MAX_PANEL_SIDE};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const PlacedBox& box = boxes[i];
        if (box.origin.x + box.size.x > limit.x || box.origin.y + box.size.y > limit.y)
            refuse(file.file, box.item,
                   "falls off the panel: its " + size_text(box.size) + " box at (" + std::to_string(box.origin.x) + ", " +
                       std::to_string(box.origin.y) + ") reaches past the panel's " + size_text(limit) +
                       (file.size ? "" : " (the largest panel)"));
        // Looking only at earlier boxes tests each pair once and never a box against itself.
        for (size_t j = 0; j < i; ++j)
            if (overlap(box, boxes[j])) refuse(file.file, box.item, "overlaps " + boxes[j].item);
    }
    return layout;
}

std::vector<std::string> panel_gauges_asked(const std::vector<std::string>& asked,
                                            const std::optional<PanelLayoutFile>& layout) {
    // Without a layout an empty request means the default panel; otherwise the request is taken as
    // it stands.
    if (!layout) return asked.empty() ? default_panel_order() : asked;
    const std::vector<std::string> placed = layout->gauge_names();
    // Vector comparison covers length and order as well as names: qcdu,qswitch against a layout
    // listing qswitch,qcdu is refused.
    if (!asked.empty() && asked != placed) {
        const auto joined = [](const std::vector<std::string>& names) {
            std::string text;
            for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
            return text;
        };
        throw HostError("--gauges " + joined(asked) + " differs from the gauges of " + layout->file.string() + " (" +
                        joined(placed) + "): give the same gauges in the same order, or leave --gauges out");
    }
    return placed;
}

}  // namespace panelhost
