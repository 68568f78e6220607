// `panelhost demo`: the built-in demo flight through the whole panel, as an
// animation, a contact sheet of its key moments, the replay formats' events
// and published values, and (on request) the flight as a trace.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "commands.h"
#include "demo_gif.h"
#include "demo_run.h"
#include "demo_sheet.h"
#include "host_error.h"
#include "host_paths.h"
#include "output_file.h"
#include "panel_renderer.h"

namespace panelhost {
namespace {

using demo::DemoMoment;
using demo::DemoRecording;
using demo::Snapshot;

// Filled by the command line parser and then only read by run_demo and its helpers. An unset
// trace_out or dump means that file is not written.
struct DemoCommandOptions {
    std::filesystem::path out = "out/demo";
    std::optional<std::filesystem::path> trace_out;
    std::optional<std::filesystem::path> dump;
    int every = 4;
    bool no_gif = false;
    demo::DemoOptions panel;
    std::filesystem::path art;
};

// Sets the step between palette samples; because the step is rounded down, a short flight can give
// a few more than this.
constexpr int PALETTE_SAMPLES = 24;

// Fractions of a second are dropped, not rounded. With hours the clock wraps at midnight, so 90061
// s reads 01:01:01; without them the minutes run on past 59, so 3725 s reads 62:05.
std::string clock_text(double seconds, bool hours) {
    const long s = long(std::floor(seconds));
    char text[32];
    if (hours)
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", s / 60, s % 60);
    return text;
}

std::string state_line(const Snapshot& s) {
    char text[128];
    // The heading is rounded before the wrap, so 359.6 prints as 000 and not as 360.
    std::snprintf(text, sizeof text, "IAS %.0f kt  ALT %.0f ft  HDG %03.0f  %s", s.indicated_kt, s.altitude_ft,
                  std::fmod(std::round(s.heading_magnetic), 360.0), s.phase.c_str());
    return text;
}

std::string time_line(const Snapshot& s) {
    return "t+" + clock_text(s.time_s, false) + "  UTC " + clock_text(s.utc_s, true) + "  cycle " + std::to_string(s.cycle);
}

// A progress bar on the terminal; silent when stdout is a file or a pipe.
class Progress {
public:
    Progress() : shown_(isatty(STDOUT_FILENO) == 1) {}
    ~Progress() { clear(); }
    void update(const char* stage, uint64_t done, uint64_t total) {
        if (!shown_ || total == 0) return;
        const int percent = int(done * 100 / total);
        // Redraws only when the percentage or the stage changes, as update is called on each
        // cycle. Stages are compared by pointer, which works for the string literals passed here;
        // the pointer is kept, so the text must stay alive.
        if (percent == last_percent_ && stage == last_stage_) return;
        last_percent_ = percent, last_stage_ = stage;
        constexpr int WIDTH = 40;
        char bar[WIDTH + 1];
        // At 37 percent, 37 * 40 / 100 gives 14 filled places out of 40.
        for (int i = 0; i < WIDTH; ++i) bar[i] = i < percent * WIDTH / 100 ? '#' : '-';
        bar[WIDTH] = '\0';
        std::printf("\r%-10s [%s] %3d%%", stage, bar, percent);
        std::fflush(stdout);
    }
    void clear() {
        if (!shown_ || last_percent_ < 0) return;
        // Sixty blanks cover the bar's 58 characters, and the second carriage return leaves the
        // cursor at the start of the line for whatever is printed next.
        std::printf("\r%*s\r", 60, "");
        std::fflush(stdout);
        // Marks the line as empty, so that a second clear, such as the destructor's, prints
        // nothing.
        last_percent_ = -1;
    }

private:
    bool shown_;
    int last_percent_ = -1;
    const char* last_stage_ = nullptr;
};

Image focus_picture(const PanelRenderer& renderer, const Panel& panel, const DemoMoment& m) {
    // A negative index stands for the whole panel, which is what a moment without a focus shows.
    const int gauge = m.focus.empty() ? -1 : panel.gauge_index(m.focus);
    const PIXPOINT size = gauge >= 0 ? renderer.gauge_size(gauge) : renderer.panel_size();
    const double fit = std::min(1.5, double(SHEET_PICTURE_SIZE) / double(std::max(size.x, size.y)));
    return gauge >= 0 ? renderer.render_gauge(gauge, fit) : renderer.render_panel(fit);
}

SheetTile tile_for(const PanelRenderer& renderer, const Panel& panel, const DemoMoment& m) {
    SheetTile tile{focus_picture(renderer, panel, m), m.title, {}};
    // A moment's own detail takes the place of the flight state; the time line follows in either
    // case.
    tile.lines.push_back(m.detail.empty() ? state_line(m.state) : m.detail);
    tile.lines.push_back(time_line(m.state));
    return tile;
}

// Pictures of the moments, and of the whole panel at some of them and at
// even steps through the flight for the animation's palette.
struct StillPictures {
    std::vector<SheetTile> tiles;
    std::vector<Image> palette_samples;
};

// Plays the recording through once and draws each moment when the panel reaches its cycle. Tiles
// therefore come out in cycle order, whatever the order of rec.moments.
StillPictures draw_stills(const DemoRecording& rec, const DemoCommandOptions& options, Progress& progress) {
    demo::DemoPlayback playback(rec, options.panel);
    const PanelRenderer renderer(playback.panel(), options.art);
    // Several moments may share a cycle, and those keep their recorded order. The pointers refer
    // into rec, which must stay unchanged while the map is used.
    std::multimap<uint64_t, const DemoMoment*> by_cycle;
    for (const DemoMoment& m : rec.moments) by_cycle.emplace(m.cycle, &m);
    // A flight of 1200 cycles is sampled every 50. One shorter than 24 cycles would give a step of
    // 0 and a division by zero below, hence the minimum of 1.
    const uint64_t sample_step = std::max<uint64_t>(1, rec.cycles() / PALETTE_SAMPLES);
    StillPictures out;
    while (playback.next()) {
        const uint64_t cycle = playback.cycle();
        for (auto [it, end] = by_cycle.equal_range(cycle); it != end; ++it)
            out.tiles.push_back(tile_for(renderer, playback.panel(), *it->second));
        if (!options.no_gif && cycle % sample_step == 0) out.palette_samples.push_back(renderer.render_panel());
        progress.update("moments", cycle, rec.cycles());
    }
    return out;
}

// Replays the flight a second time, because the palette has to be known before the first frame is
// added and its samples come from the pass in draw_stills. The animation is returned unfinished;
// run_demo calls finish on it.
std::unique_ptr<GifAnimation> draw_animation(const DemoRecording& rec, const DemoCommandOptions& options,
                                             const GifPalette& palette, Progress& progress) {
    demo::DemoPlayback playback(rec, options.panel);
    const PanelRenderer renderer(playback.panel(), options.art);
    const PIXPOINT size = renderer.panel_size();
    // GIF delays are in hundredths of a second: at 18 cycles a second, a frame every 4 cycles
    // gives 22.2, rounded to 22.
    const int delay_cs = std::max(2, int(std::lround(100.0 * options.every / demo::PANEL_CYCLE_HZ)));
    auto gif = std::make_unique<GifAnimation>(options.out / "panel.gif", size.x, size.y, delay_cs, palette);
    while (playback.next()) {
        // Counts from cycle 1, so with every at 4 the frames are cycles 1, 5, 9 and so on. The
        // option's range check keeps the divisor above zero.
        if ((playback.cycle() - 1) % uint64_t(options.every) == 0) gif->add_frame(renderer.render_panel());
        progress.update("animation", playback.cycle(), rec.cycles());
    }
    return gif;
}

// Writes the text but does not commit it: the open file joins the caller's list, and run_demo
// commits the whole list at the end. On a short write it throws before the file is added.
void write_text(const std::filesystem::path& file, const std::string& text, std::vector<std::unique_ptr<OutputFile>>& files) {
    auto out = std::make_unique<OutputFile>(file);
    if (std::fwrite(text.data(), 1, text.size(), out->stream()) != text.size())
        throw HostError(file.string() + ": cannot write");
    files.push_back(std::move(out));
}

// Needs at least one snapshot, since the first and last are read unconditionally. A gif_frames of
// 0 leaves the animation out of the list of written files.
void print_summary(const DemoRecording& rec, const DemoCommandOptions& options, int gif_frames) {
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
    std::printf("\nwrote %s: ", options.out.string().c_str());
    if (gif_frames > 0) std::printf("panel.gif (%d frames, one every %d cycles), ", gif_frames, options.every);
    std::printf("moments.png (%zu moments), events.csv, published.csv", rec.moments.size());
    if (options.trace_out) std::printf("; trace %s", options.trace_out->string().c_str());
    std::printf("\n");
}

int run_demo(const DemoCommandOptions& options) {
    // Flies before the output folder is created, so an exception from the flight leaves no new
    // folder behind.
    const DemoRecording rec = demo::fly_demo(options.panel, options.dump.has_value());
    std::filesystem::create_directories(options.out);
    std::vector<std::unique_ptr<OutputFile>> files;
    write_text(options.out / "events.csv", rec.events_csv, files);
    write_text(options.out / "published.csv", rec.published_csv, files);
    if (options.trace_out) write_text(*options.trace_out, rec.trace_csv(), files);
    if (options.dump) write_text(*options.dump, rec.dump_csv, files);

    Progress progress;
    StillPictures stills = draw_stills(rec, options, progress);
    const Image sheet = contact_sheet("Demo flight: key moments", stills.tiles);
    std::unique_ptr<GifAnimation> gif;
    if (!options.no_gif) {
        const GifPalette palette(stills.palette_samples);
        // The palette is built by now, so the full panel pictures are dropped before the second
        // pass draws more.
        stills.palette_samples.clear();
        gif = draw_animation(rec, options, palette, progress);
    }
    // Takes the bar off the terminal before the summary is printed on the same stream.
    progress.clear();

    // Everything is drawn: only now do the files take their names.
    if (gif) gif->finish();
    // Comes before the commits below, so an exception while writing the picture leaves the text
    // files uncommitted.
    write_png(sheet, options.out / "moments.png");
    for (auto& file : files) file->commit();
    print_summary(rec, options, gif ? gif->frames() : 0);
    return 0;
}

}  // namespace

// Only registers the command: parsing fills the options and stores the action, and the flight runs
// when the caller invokes that action.
void add_demo_command(CLI::App& app, CommandAction& action) {
    auto options = std::make_shared<DemoCommandOptions>();
    auto* cmd = app.add_subcommand("demo", "Fly the built-in demo flight through the whole panel");
    cmd->add_option("--out", options->out, "Folder for panel.gif, moments.png, events.csv and published.csv")
        ->capture_default_str();
    cmd->add_option("--trace-out", options->trace_out, "Also write the flight as a trace that `replay` reproduces");
    cmd->add_option("--every", options->every, "A frame of the animation every N panel cycles")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cmd->add_flag("--no-gif", options->no_gif, "Leave out the animation");
    cmd->add_option("--dump", options->dump, "Also write every update-callback result, as `replay --dump` does");
    add_modules_option(cmd, options->panel.modules);
    add_art_option(cmd, options->art, "the gauges' bitmaps");
    // The options are held by shared pointer in both lambdas, so they outlive this function. The
    // action is captured by reference and must still exist when the command line is parsed.
    cmd->callback([&action, options] { action = [options] { return run_demo(*options); }; });
}

}  // namespace panelhost
