// `panelhost demo`: the built-in demo flight through the whole panel, as a
// film of every cycle, a short preview of where the panel moves as a GIF, a
// contact sheet of its key moments, plots of the flight, the replay formats'
// events and published values, and (on request) the flight as a trace.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "command_options.h"
#include "demo_film.h"
#include "demo_gif.h"
#include "demo_plot.h"
#include "demo_run.h"
#include "demo_sheet.h"
#include "element_names.h"
#include "host_error.h"
#include "host_paths.h"
#include "image_io.h"
#include "output_file.h"
#include "panel_renderer.h"
#include "token_catalogue.h"

namespace panelhost {
namespace {

using demo::DemoMoment;
using demo::DemoRecording;
using demo::Snapshot;

// The preview's palette is made from this many of its pictures.
constexpr int PREVIEW_PALETTE_SAMPLES = 30;
constexpr const char* THRUST_GAUGES[] = {"qthr1", "qthr2"};
// The EPR gauges' elements the plots follow, by their names in the chain.
constexpr std::string_view THRUST_LIMIT_MARKER = "limit_marker";
constexpr std::string_view THRUST_NEEDLE = "epr_needle";

// With hours the clock wraps at midnight, so 90000 s gives 01:00:00. Without them the minutes run
// on past 59, so 3725 s gives 62:05. Fractions are cut, not rounded, so a second shows only once
// it is reached.
std::string clock_text(double seconds, bool hours) {
    const long s = long(std::floor(seconds));
    char text[32];
    if (hours)
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", s / 60, s % 60);
    return text;
}

// Rounds before taking the remainder: 359.6 becomes 360 and then 0, so the caption reads 000 and
// not 360.
double heading_shown(const Snapshot& s) { return std::fmod(std::round(s.heading_magnetic), 360.0); }

// What the caption strip and the summary say of a moment: the aircraft's
// airspeed and altitude, then what the gauges showed.
std::string state_line(const DemoMoment& m) {
    return demo::aircraft_line(m.state) + "   " + demo::gauges_line(m.shown);
}

std::string time_line(const Snapshot& s) {
    return "t+" + clock_text(s.time_s, false) + "   UTC " + clock_text(s.utc_s, true) + "   cycle " + std::to_string(s.cycle) +
           "   " + s.phase;
}

// A progress bar on the terminal; silent when stdout is a file or a pipe.
class Progress {
public:
    Progress() : shown_(isatty(STDOUT_FILENO) == 1) {}
    // Also runs when an exception unwinds run_demo with the bar still on screen, so that later
    // output does not start behind it.
    ~Progress() { clear(); }
    void update(const char* stage, uint64_t done, uint64_t total) {
        if (!shown_ || total == 0) return;
        const int percent = int(done * 100 / total);
        // A call that changes neither the percentage nor the stage prints nothing, which keeps
        // terminal writes few over a long flight. The stage is kept and compared as a pointer, so
        // callers must pass text that outlives this object, such as a literal.
        if (percent == last_percent_ && stage == last_stage_) return;
        last_percent_ = percent, last_stage_ = stage;
        constexpr int WIDTH = 40;
        char bar[WIDTH + 1];
        // Multiplying before dividing keeps the integer arithmetic useful: 37 percent gives 37 *
        // 40 / 100 = 14 marks, and 100 percent fills all 40.
        for (int i = 0; i < WIDTH; ++i) bar[i] = i < percent * WIDTH / 100 ? '#' : '-';
        bar[WIDTH] = '\0';
        std::printf("\r%-10s [%s] %3d%%", stage, bar, percent);
        std::fflush(stdout);
    }
    void clear() {
        if (!shown_ || last_percent_ < 0) return;
        // The drawn line is 58 columns wide for a stage name of up to 10 characters, so 60 blanks
        // cover it. A wider bar or a longer name needs more.
        std::printf("\r%*s\r", 60, "");
        std::fflush(stdout);
        // Marks the line as empty: a second clear does nothing, and the next update draws even at
        // the percentage just erased.
        last_percent_ = -1;
    }

private:
    bool shown_;
    int last_percent_ = -1;
    const char* last_stage_ = nullptr;
};

// ---- the moments' tiles ---------------------------------------------------------

// The focus gauges in columns: the two EPR gauges share one, as on the panel.
std::vector<std::vector<int>> focus_columns(const Panel& panel, const demo::Focus& focus) {
    std::vector<std::vector<int>> columns;
    for (const std::string& name : focus) {
        const int gauge = panel.gauge_index(name);
        // A gauge that is not on this panel is left out; when none is left, tile_for shows the
        // whole panel instead.
        if (gauge < 0) continue;
        // The pair forms only when qthr2 follows qthr1 among the gauges found. A focus of qthr2,
        // qthr1 gives two columns.
        const bool pairs = name == THRUST_GAUGES[1] && !columns.empty() &&
                           panel.gauge(columns.back().back()).name() == THRUST_GAUGES[0];
        if (pairs)
            columns.back().push_back(gauge);
        else
            columns.push_back({gauge});
    }
    return columns;
}

// The largest scale (up to the sheet's limit) at which the columns fit the tile.
double focus_scale(const PanelRenderer& renderer, const std::vector<std::vector<int>>& columns) {
    // The gaps between pictures keep their size at every scale, so they are taken off the space
    // before dividing. If the tile were 300 high with gaps of 10, two gauges of 200 each would
    // allow (300 - 10) / 400 = 0.725. The tightest column sets the height's limit, and the sum of
    // the widest gauges sets the width's.
    double width = 0, scale = SHEET_MAX_SCALE;
    for (const auto& column : columns) {
        double column_w = 0, column_h = 0;
        for (int gauge : column) {
            column_w = std::max(column_w, double(renderer.gauge_size(gauge).x));
            column_h += renderer.gauge_size(gauge).y;
        }
        width += column_w;
        scale = std::min(scale, (SHEET_PICTURE_HEIGHT - SHEET_PICTURE_GAP * (double(column.size()) - 1)) / column_h);
    }
    const double gaps = SHEET_PICTURE_GAP * (double(columns.size()) - 1);
    return width > 0 ? std::min(scale, (SHEET_PICTURE_WIDTH - gaps) / width) : 1.0;
}

SheetTile tile_for(const PanelRenderer& renderer, const Panel& panel, const DemoMoment& m) {
    SheetTile tile;
    std::vector<std::vector<int>> columns = focus_columns(panel, m.focus);
    const double scale = focus_scale(renderer, columns);
    for (const auto& column : columns) {
        tile.pictures.emplace_back();
        for (int gauge : column) tile.pictures.back().push_back(renderer.render_gauge(gauge, scale));
    }
    if (columns.empty()) {
        const PIXPOINT size = renderer.panel_size();
        const double fit = std::min(double(SHEET_PICTURE_WIDTH) / size.x, double(SHEET_PICTURE_HEIGHT) / size.y);
        tile.pictures.push_back({renderer.render_panel(fit)});
    }
    tile.title = m.title;
    tile.lines.push_back(demo::aircraft_line(m.state));
    tile.lines.push_back(demo::gauges_line(m.shown));
    if (!m.detail.empty()) tile.lines.push_back(m.detail);
    tile.lines.push_back(time_line(m.state));
    return tile;
}

// ---- plot data --------------------------------------------------------------------

const char* nd_mode_name(int32_t mfd) {
    // Indexed by the mfd switch value, so the order is fixed; a value outside 0 to 3 reads as a
    // question mark.
    static const char* const names[] = {"centred rose", "expanded arc", "heading-up map", "north-up map"};
    return mfd >= 0 && mfd < 4 ? names[mfd] : "?";
}

std::string nd_range_name(int32_t rangeb) {
    // Each step doubles the range: 0 gives 5 NM, 3 gives 40 NM and 5 gives 160 NM. The test comes
    // first, so a negative value is never used as a shift count.
    return rangeb >= 0 && rangeb < 6 ? std::to_string(5 << rangeb) + " NM" : "?";
}

// Cycles count from 1 and snapshots from 0, so cycle 18 is snapshot 17. A cycle outside the
// recording makes at() throw.
double minutes_at(const DemoRecording& rec, uint64_t cycle) { return rec.snapshots.at(size_t(cycle - 1)).time_s / 60.0; }

// What the timeline shows, from the recording; the key events are added as
// the playback meets them.
std::vector<PlotEvent> recorded_events(const DemoRecording& rec) {
    std::vector<PlotEvent> events;
    for (const demo::Callout& c : rec.callouts) events.push_back({minutes_at(rec, c.cycle), PlotEvent::callout, c.name});
    // pages_visited and page_cycles run in parallel: entry i of one belongs to entry i of the
    // other.
    for (size_t i = 0; i < rec.pages_visited.size(); ++i)
        events.push_back({minutes_at(rec, rec.page_cycles[i]), PlotEvent::page, rec.pages_visited[i]});
    const Snapshot* before = nullptr;
    for (const Snapshot& s : rec.snapshots) {
        const bool shown = s.switches.power == 1;
        // Mode and range are marked only while the power switch is at 1. Each is marked on the
        // first powered snapshot, on a change, and again when power returns, even if the setting
        // stayed the same.
        if (shown && (!before || before->switches.power != 1 || before->switches.mfd != s.switches.mfd))
            events.push_back({s.time_s / 60, PlotEvent::nd_mode, nd_mode_name(s.switches.mfd)});
        if (shown && (!before || before->switches.power != 1 || before->switches.rangeb != s.switches.rangeb))
            events.push_back({s.time_s / 60, PlotEvent::nd_range, nd_range_name(s.switches.rangeb)});
        if (!before || before->phase != s.phase) events.push_back({s.time_s / 60, PlotEvent::flight, s.phase});
        // Points into the recording itself, which is why the loop takes its snapshots by
        // reference; a copy would be gone by the next turn.
        before = &s;
    }
    return events;
}

std::string key_label(const std::string& detail) {
    // strtoul stops at the first character that is not a digit, so a detail with text after the
    // key number still gets its short label. Keys other than the two baro keys show their detail
    // unchanged.
    const uint32_t id = uint32_t(std::strtoul(detail.c_str(), nullptr, 10));
    if (id == KEY_BARO_UP) return "baro +1";
    if (id == KEY_BARO_DOWN) return "baro -1";
    return detail;
}

// Runs of the same key close together are one mark: "baro -1 x5".
void add_key_event(std::vector<PlotEvent>& events, double minutes, const std::string& label) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        // Other rows are stepped over, because the recorded events were put in the list before any
        // key. Only the newest key mark is considered; the break below ends the search there.
        if (it->row != PlotEvent::key) continue;
        // The mark keeps the time of its first press, so a run covers less than a minute from
        // there. Presses at 2.0, 2.5 and 2.9 minutes become one mark with x3; another at 3.0
        // starts a new one.
        if (it->label.starts_with(label) && minutes - it->minutes < 1.0) {
            const size_t times = it->label.find(" x");
            const int count = times == std::string::npos ? 1 : std::stoi(it->label.substr(times + 2));
            it->label = label + " x" + std::to_string(count + 1);
            return;
        }
        break;
    }
    events.push_back({minutes, PlotEvent::key, label});
}

// Where each engine's needle and limit marker are: gauge and chain
// positions, a position 0 when the gauge is not on the panel or has no such
// element.
struct ThrustElements {
    int gauge[2] = {-1, -1};
    int needle[2] = {0, 0};
    int marker[2] = {0, 0};
};

ThrustElements thrust_elements(const Panel& panel) {
    ThrustElements t;
    for (int i = 0; i < 2; ++i) {
        t.gauge[i] = panel.gauge_index(THRUST_GAUGES[i]);
        if (t.gauge[i] < 0) continue;
        const ElementList list = element_list_of(panel.gauge(t.gauge[i]));
        t.needle[i] = list.position(THRUST_NEEDLE);
        t.marker[i] = list.position(THRUST_LIMIT_MARKER);
    }
    return t;
}

// The EPR as its needle shows it: not a number while the gauge hides it.
double shown_epr(const Panel& panel, const ThrustElements& t, int engine) {
    if (t.needle[engine] == 0) return std::nan("");
    const ElementState& needle = panel.element(t.gauge[engine], t.needle[engine]);
    return needle.hidden ? std::nan("") : needle.values[0];
}

PlotSample plot_sample(const Panel& panel, const ThrustElements& thrust, const Snapshot& s) {
    PlotSample p;
    p.minutes = s.time_s / 60.0;
    p.altitude_ft = s.altitude_ft;
    p.selected_altitude_ft = s.selected_altitude_ft;
    p.indicated_kt = s.indicated_kt;
    p.heading = heading_shown(s);
    for (int i = 0; i < 2; ++i) {
        p.epr[i] = shown_epr(panel, thrust, i);
        if (thrust.marker[i] > 0) p.epr_limit[i] = panel.element(thrust.gauge[i], thrust.marker[i]).values[0];
    }
    return p;
}

// The altimeter's reference-marker knob is the crew's too, though its clicks
// make no key event: the keys row takes them from the flight's rows.
std::string knob_label(const demo::KeyClicks& keys, const Click& c) {
    const auto is = [&](demo::Key key) {
        const Click& k = keys[size_t(key)];
        return !k.gauge.empty() && k.gauge == c.gauge && k.x == c.x && k.y == c.y;
    };
    if (is(demo::Key::marker_up)) return "marker +1";
    if (is(demo::Key::marker_down)) return "marker -1";
    return {};
}

void add_knob_events(std::vector<PlotEvent>& events, const demo::KeyClicks& keys, const TraceRow& row, double minutes) {
    for (const uint32_t column : row.present_columns)
        for (const Click& c : row.cells[column].clicks)
            if (const std::string label = knob_label(keys, c); !label.empty()) add_key_event(events, minutes, label);
}

// Picks the three speeds by name from the values published at rotation; one that was not published
// keeps its default in the marks.
TakeoffSpeedMarks takeoff_marks(const DemoRecording& rec) {
    TakeoffSpeedMarks marks;
    for (const auto& [name, value] : rec.published_at_rotation) {
        if (name == "v1") marks.v1 = value;
        if (name == "vr") marks.vr = value;
        if (name == "v2") marks.v2 = value;
    }
    return marks;
}

// ---- the preview's clips ------------------------------------------------------------

struct CycleWindow {
    uint64_t first = 0, last = 0;   // inclusive
    bool contains(uint64_t cycle) const { return cycle >= first && cycle <= last; }
    uint64_t cycles() const { return last - first + 1; }
};

// A few clips of the flight where the panel moves, played one after the
// other at the film's pace.
struct Preview {
    std::vector<CycleWindow> clips;   // in cycle order, apart

    // Where a cycle's picture stands among the preview's cycles, if it is one.
    std::optional<uint64_t> position(uint64_t cycle) const {
        uint64_t before = 0;
        for (const CycleWindow& clip : clips) {
            if (clip.contains(cycle)) return before + (cycle - clip.first);
            before += clip.cycles();
        }
        return std::nullopt;
    }
    uint64_t cycles() const {
        uint64_t n = 0;
        for (const CycleWindow& clip : clips) n += clip.cycles();
        return n;
    }
    uint64_t last() const { return clips.empty() ? 0 : clips.back().last; }
};

uint64_t cycles_in(double seconds) { return uint64_t(std::lround(seconds * demo::PANEL_CYCLE_HZ)); }

// The clip from `before_s` ahead of the cycle to `after_s` past it, inside the flight.
CycleWindow clip_around(const DemoRecording& rec, uint64_t cycle, double before_s, double after_s) {
    const uint64_t before = cycles_in(before_s);
    return {cycle > before ? cycle - before : 1, std::min(rec.cycles(), cycle + cycles_in(after_s))};
}

// The first cycle after `from` that passes the test of it and the cycle
// before (0: none).
using CycleTest = std::function<bool(const Snapshot& before, const Snapshot& now)>;
uint64_t first_cycle(const DemoRecording& rec, uint64_t from, const CycleTest& found) {
    for (size_t i = std::max<size_t>(1, size_t(from)); i < rec.snapshots.size(); ++i)
        if (found(rec.snapshots[i - 1], rec.snapshots[i])) return rec.snapshots[i].cycle;
    return 0;
}

uint64_t callout_cycle(const DemoRecording& rec, const std::string& name) {
    for (const demo::Callout& c : rec.callouts)
        if (c.name == name) return c.cycle;
    return 0;
}

// Takeoff thrust coming up to its setting, rotation and the first climb, the
// one-to-go call with the alert lamp, and the first change of the display's
// mode in the air.
Preview preview_clips(const DemoRecording& rec) {
    const uint64_t advance =
        first_cycle(rec, 1, [](const Snapshot& a, const Snapshot& b) { return a.phase != b.phase && b.phase == "takeoff"; });
    const uint64_t lift_off =
        first_cycle(rec, 1, [](const Snapshot& a, const Snapshot& b) { return a.on_ground && !b.on_ground; });
    // Set: within a hundredth of what the engines give at the lift-off.
    const double takeoff_epr = lift_off ? rec.snapshots[size_t(lift_off - 1)].epr[0] : 0;
    const uint64_t thrust_set =
        first_cycle(rec, advance, [takeoff_epr](const Snapshot&, const Snapshot& b) { return b.epr[0] >= takeoff_epr - 0.01; });
    const uint64_t rotate = callout_cycle(rec, "VR"), one_to_go = callout_cycle(rec, "one to go");
    const uint64_t mode = first_cycle(rec, lift_off, [](const Snapshot& a, const Snapshot& b) {
        return a.switches.power == 1 && b.switches.power == 1 && a.switches.mfd != b.switches.mfd;
    });
    // From `before_s` ahead of one cycle to `after_s` past another.
    const auto clip = [&rec](uint64_t from, double before_s, uint64_t to, double after_s) {
        return CycleWindow{clip_around(rec, from, before_s, 0).first, clip_around(rec, to, 0, after_s).last};
    };
    std::vector<CycleWindow> clips;
    if (advance && thrust_set) clips.push_back(clip(advance, 0.5, thrust_set, 0.5));
    if (rotate && lift_off) clips.push_back(clip(rotate, 1, lift_off, 6));
    if (one_to_go) clips.push_back(clip_around(rec, one_to_go, 2, 3));
    if (mode) clips.push_back(clip_around(rec, mode, 1, 3));
    std::sort(clips.begin(), clips.end(), [](const CycleWindow& a, const CycleWindow& b) { return a.first < b.first; });
    // Clips that meet are one.
    Preview preview;
    for (const CycleWindow& clip : clips) {
        if (!preview.clips.empty() && clip.first <= preview.clips.back().last + 1)
            preview.clips.back().last = std::max(preview.clips.back().last, clip.last);
        else
            preview.clips.push_back(clip);
    }
    return preview;
}

// Frame i of a film at 18 frames a second stands from i * 100 / 18 to
// (i + 1) * 100 / 18 hundredths: 5 or 6, so the preview keeps real time.
int preview_delay_cs(uint64_t frame, int every) {
    const double per_frame = 100.0 * every / demo::PANEL_CYCLE_HZ;
    // Rounding the running times, not each delay, stops the error from adding up. With every at 1
    // the frames end at 6, 11 and 17 hundredths, so the delays are 6, 5 and 6, and 18 frames make
    // exactly 100.
    return int(std::lround(double(frame + 1) * per_frame) - std::lround(double(frame) * per_frame));
}

// ---- the passes over the flight -----------------------------------------------------------

struct Outputs {
    // Null when no film is wanted. play_flight adds the frames but leaves the film open; run_demo
    // finishes it.
    std::unique_ptr<FilmEncoder> film;
    std::vector<SheetTile> tiles;
    std::vector<PlotSample> samples;
    std::vector<PlotEvent> events;
    // Full copies of panel pictures, held until draw_preview has made its palette; empty under
    // no_gif.
    std::vector<Image> palette_samples;
};

// One playback of the whole flight: every cycle a frame of the film, the
// moments' tiles, the plots' samples and the preview palette's samples.
Outputs play_flight(const DemoRecording& rec, const DemoCommandOptions& options, const std::optional<PanelLayoutFile>& layout,
                    const Preview& preview, OutputFile* film_file, Progress& progress) {
    demo::DemoPlayback playback(rec, options.panel);
    const PanelRenderer renderer(playback.panel(), options.art, layout);
    Outputs out;
    if (film_file) {
        const PIXPOINT size = renderer.panel_size();
        out.film = std::make_unique<FilmEncoder>(*film_file, size.x, size.y, demo::PANEL_CYCLE_HZ);
    }
    out.events = recorded_events(rec);
    std::multimap<uint64_t, const DemoMoment*> by_cycle;
    for (const DemoMoment& m : rec.moments) by_cycle.emplace(m.cycle, &m);
    const uint64_t sample_step = std::max<uint64_t>(1, preview.cycles() / PREVIEW_PALETTE_SAMPLES);
    const ThrustElements thrust = thrust_elements(playback.panel());
    const demo::KeyClicks keys = demo::key_clicks(playback.panel());
    while (playback.next()) {
        const uint64_t cycle = playback.cycle();
        const Panel& panel = playback.panel();
        const Snapshot& state = rec.snapshots[size_t(cycle - 1)];
        for (auto [it, end] = by_cycle.equal_range(cycle); it != end; ++it)
            out.tiles.push_back(tile_for(renderer, panel, *it->second));
        add_knob_events(out.events, keys, rec.rows[size_t(cycle - 1)], state.time_s / 60.0);
        for (const Event& e : panel.events())
            if (e.kind == "key") add_key_event(out.events, state.time_s / 60.0, key_label(e.detail));
        out.samples.push_back(plot_sample(panel, thrust, state));
        const std::optional<uint64_t> in_preview = preview.position(cycle);
        const bool sampled = !options.no_gif && in_preview && *in_preview % sample_step == 0;
        if (out.film || sampled) {
            const Image& picture = renderer.render_panel();
            if (out.film) out.film->add_frame(picture);
            if (sampled) out.palette_samples.push_back(picture);
        }
        progress.update(out.film ? "film" : "moments", cycle, rec.cycles());
    }
    return out;
}

// The second, short playback: the preview's clips, with a palette made from
// the artwork and from the preview's own pictures.
std::unique_ptr<GifAnimation> draw_preview(const DemoRecording& rec, const DemoCommandOptions& options,
                                           const std::optional<PanelLayoutFile>& layout, const Preview& preview,
                                           std::span<const Image> samples, OutputFile& gif_file, Progress& progress) {
    demo::DemoPlayback playback(rec, options.panel);
    const PanelRenderer renderer(playback.panel(), options.art, layout);
    const GifPalette palette(art_colours(options.art, options.panel.gauges), samples);
    const PIXPOINT size = renderer.panel_size();
    auto gif = std::make_unique<GifAnimation>(gif_file, size.x, size.y, preview_delay_cs(0, options.every), palette);
    uint64_t frame = 0;
    while (playback.next() && playback.cycle() <= preview.last()) {
        const uint64_t cycle = playback.cycle();
        const std::optional<uint64_t> position = preview.position(cycle);
        if (position && *position % uint64_t(options.every) == 0) {
            gif->add_frame(renderer.render_panel(), preview_delay_cs(frame, options.every));
            ++frame;
        }
        progress.update("preview", cycle, preview.last());
    }
    gif->finish();
    return gif;
}

// ---- files and summary -----------------------------------------------------------------

// The output folder, made when missing; anything else in its place is refused.
void make_out_folder(const std::filesystem::path& out) {
    std::error_code ec;
    const auto status = std::filesystem::status(out, ec);
    // status follows links, so a link to a folder is accepted. Its error code is not looked at: a
    // missing path is no failure here, and create_directories sets the code afresh, making missing
    // parents as well.
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        throw HostError(out.string() + ": not a folder");
    std::filesystem::create_directories(out, ec);
    if (ec) throw HostError(out.string() + ": cannot make the folder (" + ec.message() + ")");
}

void print_summary(const DemoRecording& rec, const DemoCommandOptions& options, const Outputs& out, const GifAnimation* gif,
                   const Preview& preview) {
    const Snapshot& first = rec.snapshots.front();
    const Snapshot& last = rec.snapshots.back();
    std::printf("demo flight: %llu cycles at 18 Hz (%s on the panel), %s of simulated flight, UTC %s to %s\n",
                static_cast<unsigned long long>(rec.cycles()), clock_text(double(rec.cycles()) / demo::PANEL_CYCLE_HZ, false).c_str(),
                clock_text(last.time_s, false).c_str(), clock_text(first.utc_s, true).c_str(),
                clock_text(last.utc_s, true).c_str());
    std::printf("callouts:\n");
    for (const demo::Callout& c : rec.callouts)
        std::printf("  t+%s  cycle %5llu  %-10s IAS %5.1f kt  altitude %5.0f ft  (%s)\n", clock_text(c.state.time_s, false).c_str(),
                    static_cast<unsigned long long>(c.cycle), c.name.c_str(), c.state.indicated_kt, c.state.altitude_ft,
                    c.gauge.c_str());
    if (!rec.published_at_rotation.empty()) {
        std::printf("published by qcdu at VR:");
        for (const auto& [name, value] : rec.published_at_rotation) std::printf(" %s %d", name.c_str(), value);
        std::printf("\n");
    }
    std::printf("qcdu pages:");
    for (size_t i = 0; i < rec.pages_visited.size(); ++i) std::printf("%s %s", i ? "," : "", rec.pages_visited[i].c_str());
    std::printf("\ngate to gate:\n");
    for (const DemoMoment& m : rec.moments)
        if (m.detail.empty() && !m.title.starts_with("CDU page"))
            std::printf("  t+%s  cycle %5llu  %-52s %s\n", clock_text(m.state.time_s, false).c_str(),
                        static_cast<unsigned long long>(m.cycle), m.title.c_str(), state_line(m).c_str());
    std::printf("wrote %s: ", options.out.string().c_str());
    if (out.film)
        std::printf("panel.mp4 (%llu frames, one a cycle, %s at 18 fps), ", static_cast<unsigned long long>(out.film->frames()),
                    clock_text(double(out.film->frames()) / demo::PANEL_CYCLE_HZ, false).c_str());
    if (gif) {
        std::printf("panel.gif (preview, cycles");
        for (size_t i = 0; i < preview.clips.size(); ++i)
            std::printf("%s %llu to %llu", i ? "," : "", static_cast<unsigned long long>(preview.clips[i].first),
                        static_cast<unsigned long long>(preview.clips[i].last));
        std::printf("; %d frames, %s at 18 fps), ", gif->frames(),
                    clock_text(double(preview.cycles()) / demo::PANEL_CYCLE_HZ, false).c_str());
    }
    std::printf("moments.png (%zu moments), flight.png, flight.svg, events.csv, published.csv", rec.moments.size());
    if (options.trace_out) std::printf("; trace %s", options.trace_out->string().c_str());
    std::printf("\n");
}

// The summary is the last thing written before the files take their names:
// a summary that cannot be written leaves no file behind.
void check_summary_written() {
    // Printed text may still sit in the buffer, so the flush brings out a failure such as a full
    // disk now. ferror adds failures of earlier writes, which a later flush that succeeds would
    // not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw HostError(std::string("standard output: cannot write the summary (") + std::strerror(errno) + ")");
}

}  // namespace

int run_demo(const DemoCommandOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const std::optional<PanelLayoutFile> layout = read_panel_layout(options.layout);
    make_out_folder(options.out);
    // Every output starts as a temporary now, so that a path it cannot be
    // written to, or one named twice, stops the demo before the flight is
    // drawn; all of them take their names together at the end, or none.
    OutputSet outputs(options.layout ? std::vector<std::filesystem::path>{*options.layout} : std::vector<std::filesystem::path>{});
    OutputFile& events = outputs.add(options.out / "events.csv");
    OutputFile& published = outputs.add(options.out / "published.csv");
    OutputFile& sheet = outputs.add(options.out / "moments.png");
    OutputFile& plot_png = outputs.add(options.out / "flight.png");
    OutputFile& plot_svg = outputs.add(options.out / "flight.svg");
    OutputFile* film_file = options.no_film ? nullptr : &outputs.add(options.out / "panel.mp4");
    OutputFile* gif_file = options.no_gif ? nullptr : &outputs.add(options.out / "panel.gif");
    OutputFile* trace_file = options.trace_out ? &outputs.add(*options.trace_out) : nullptr;
    OutputFile* dump_file = options.dump ? &outputs.add(*options.dump) : nullptr;

    const DemoRecording rec = demo::fly_demo(options.panel, options.dump.has_value());
    events.write(rec.events_csv);
    published.write(rec.published_csv);
    if (trace_file) trace_file->write(rec.trace_csv());
    if (dump_file) dump_file->write(rec.dump_csv);

    Progress progress;
    const Preview preview = preview_clips(rec);
    Outputs out = play_flight(rec, options, layout, preview, film_file, progress);
    if (out.film) out.film->finish();
    std::unique_ptr<GifAnimation> gif;
    if (gif_file) gif = draw_preview(rec, options, layout, preview, out.palette_samples, *gif_file, progress);
    progress.clear();
    sheet.write(encode_png(contact_sheet("Demo flight, gate to gate: key moments", out.tiles)));
    const PlotFiles plots = flight_plots(out.samples, out.events, takeoff_marks(rec));
    plot_png.write(plots.png);
    plot_svg.write(plots.svg);

    print_summary(rec, options, out, gif.get(), preview);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("made in %.1f s\n", seconds);
    check_summary_written();
    // Everything is drawn and said: only now do the files take their names.
    outputs.commit();
    return 0;
}

}  // namespace panelhost
