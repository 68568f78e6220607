// What `panelhost demo` leaves in its folder, made once for this suite by
// the ctest fixture demo_outputs_made: the film decodes to one frame a cycle
// that matches `panelhost render` of that cycle, the preview GIF draws every
// colour of the artwork as itself, and the summary tells the flight to the
// stand. Then the output paths the command must refuse, one row each.
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bmp_reader.h"
#include "demo_run.h"
#include "image_io.h"
#include "panel_fixture.h"
#include "panel_renderer.h"

namespace {

using paneltest::read_file;
using paneltest::run_panelhost;
using paneltest::run_program;
using paneltest::scratch_dir;

// The build passes the folder in as the macro DEMO_OUT_DIR, and the film, preview and summary
// tests read what is already there. They must leave it unchanged, since they share it.
const std::filesystem::path OUT = DEMO_OUT_DIR;
const std::filesystem::path TRACE = OUT / "flight.csv";

// The suffix is joined to the folder's own name, not put inside the folder: an OUT of "x/demo" is
// summarised in "x/demo.summary.txt". That is why the summary is not among the files looked up
// under OUT.
std::string summary() { return read_file(OUT.string() + ".summary.txt"); }

// One row less than the reader returns: 1001 rows mean 1000 cycles. Cycles are numbered from 1, so
// this is also the last one that can be rendered.
uint64_t trace_cycles() { return paneltest::read_csv(TRACE).size() - 1; }

// Drops the alpha byte, so 0xFF102030 becomes 0x102030 and can be compared with the colours of the
// artwork and the GIF, which carry none.
uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFF; }

// ---- the film ----------------------------------------------------------------------

std::map<std::string, std::string> probe_film() {
    // With -count_frames ffprobe decodes the whole stream, so nb_read_frames is what can really be
    // read and not a number taken from the container. noprint_wrappers leaves bare key=value
    // lines, the form split below.
    const auto probe = run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                    "stream=codec_name,width,height,nb_read_frames,r_frame_rate:format=duration", "-of",
                                    "default=noprint_wrappers=1", (OUT / "panel.mp4").string()});
    // EXPECT and not ASSERT, because googletest's ASSERT macros can only be used in functions
    // returning void. After a failed probe the caller's at() throws on the missing field, so the
    // test still fails.
    EXPECT_EQ(probe.status, 0) << probe.err;
    std::map<std::string, std::string> fields;
    std::istringstream lines(probe.out);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

// Runs the real command on the demo's trace and reads its PNG back, giving the reference picture
// for both the film and the preview.
panelhost::Image rendered(uint64_t cycle) {
    const auto file = scratch_dir() / ("render-" + std::to_string(cycle) + ".png");
    // The demo's panel: its trace works the switch panel by clicks.
    const auto r = run_panelhost({"render", TRACE.string(), "--cycle", std::to_string(cycle), "--out", file.string(),
                                  "--gauges", panelhost::demo::demo_panel_list()});
    EXPECT_EQ(r.status, 0) << r.err;
    return panelhost::read_png(file);
}

panelhost::Image film_frame(uint64_t cycle) {
    const auto file = scratch_dir() / ("frame-" + std::to_string(cycle) + ".png");
    // ffmpeg's n counts frames from 0 while cycles count from 1, so cycle 1 selects n = 0. The
    // comma is escaped because a bare one would end the filter and start another.
    const std::string select = "select=eq(n\\," + std::to_string(cycle - 1) + ")";
    const auto r = run_program({"ffmpeg", "-v", "error", "-i", (OUT / "panel.mp4").string(), "-vf", select, "-frames:v",
                                "1", "-y", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return panelhost::read_png(file);
}

// Peak signal to noise over the three colour channels, decibels.
double psnr(const panelhost::Image& a, const panelhost::Image& b) {
    // Pictures that cannot be compared get the worst score, which fails the caller's lower limit
    // instead of reading past the shorter one.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
    double squares = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            // Both channel values become double before the subtraction; as unsigned numbers, 10 -
            // 20 would wrap round to a huge value.
            const double d = double((a.pixels[i] >> shift) & 255) - double((b.pixels[i] >> shift) & 255);
            squares += d * d;
        }
    const double mse = squares / (3.0 * double(a.pixels.size()));
    // Equal pictures would divide by zero, so they get a finite 99 that the caller can still
    // subtract a margin from. For scale, a mean squared error of 65.025, about 8 levels a channel,
    // gives 10 * log10(1000) = 30 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(DemoFilm, HoldsOneH264FrameForEveryCycleAtEighteenAFrameSecond) {
    const auto film = probe_film();
    const panelhost::Image first = rendered(1);
    EXPECT_EQ(film.at("codec_name"), "h264");
    // H.264 with the usual halved colour planes needs even sides, so an odd side is expected one
    // pixel larger: 801 becomes 802, 800 stays.
    EXPECT_EQ(std::stoi(film.at("width")), first.width + first.width % 2);
    EXPECT_EQ(std::stoi(film.at("height")), first.height + first.height % 2);
    EXPECT_EQ(film.at("r_frame_rate"), "18/1");
    EXPECT_EQ(std::stoull(film.at("nb_read_frames")), trace_cycles());
    // Allows one frame of slack: 1800 cycles should last 100 s, give or take 1/18 s.
    EXPECT_NEAR(std::stod(film.at("duration")), double(trace_cycles()) / 18.0, 1.0 / 18.0);
}

TEST(DemoFilm, EachFrameIsThePanelAsRenderAfterThatCycleDrawsIt) {
    // The divisions below work on whole cycles. With 900 cycles the samples are 1, 180, 450, 720
    // and 900.
    const uint64_t cycles = trace_cycles();
    // Spread over the flight, one in the takeoff roll where every cycle moves.
    for (const uint64_t cycle : {uint64_t(1), cycles / 5, cycles / 2, cycles * 4 / 5, cycles}) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const panelhost::Image frame = film_frame(cycle);
        const double same = psnr(frame, rendered(cycle));
        EXPECT_GT(same, 30.0);
        // Another moment of the flight looks clearly different.
        const uint64_t other = cycle > cycles / 2 ? cycle - cycles / 3 : cycle + cycles / 3;
        // Guards against a film whose frames all look alike and so pass the 30 dB limit. The other
        // cycle lies a third of the flight away, towards the middle so that it stays in range: of
        // 900 cycles, 180 is set against 480 and 900 against 600. A gap of 3 dB means about twice
        // the squared error.
        EXPECT_LT(psnr(frame, rendered(other)), same - 3.0);
    }
}

// ---- the preview ------------------------------------------------------------------------

struct PreviewClip {
    // Both ends are included, so a clip from 10 to 14 holds five frames.
    uint64_t first = 0, last = 0;
};

// The clips the summary names: "panel.gif (preview, cycles A to B, C to D; ...".
std::vector<PreviewClip> preview_clips() {
    std::smatch m;
    // Kept in a named variable because the matches in m point into this string and must not
    // outlive it.
    const std::string text = summary();
    // A summary without this line gives no clips, which the callers' assertions on the counts turn
    // into a failure.
    if (!std::regex_search(text, m, std::regex("panel\\.gif \\(preview, cycles ([0-9 to,]+);"))) return {};
    std::vector<PreviewClip> clips;
    // The iterator below keeps positions in the string it searches, so the captured text is copied
    // into one that lasts through the loop. "10 to 14, 30 to 32" yields two clips.
    const std::string list = m[1];
    const std::regex clip("([0-9]+) to ([0-9]+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), clip); it != std::sregex_iterator(); ++it)
        clips.push_back({std::stoull((*it)[1]), std::stoull((*it)[2])});
    return clips;
}

// The cycle each frame of the preview shows, clip after clip.
std::vector<uint64_t> preview_cycles(const std::vector<PreviewClip>& clips) {
    // The position in this list is the frame's index in the GIF: clips 10 to 14 and 30 to 32 give
    // eight entries, and entry 5 is cycle 30.
    std::vector<uint64_t> cycles;
    for (const PreviewClip& clip : clips)
        for (uint64_t c = clip.first; c <= clip.last; ++c) cycles.push_back(c);
    return cycles;
}

// The GIF's frames as whole pictures (each frame only holds what changed).
struct GifFrames {
    int width = 0, height = 0;
    // Colours from the GIF's screen-wide map, packed as 0xRRGGBB like those of rgb() and
    // art_colours().
    std::set<uint32_t> palette;
    // Each picture has width * height pixels, top row first, so pictures can be compared index by
    // index.
    std::vector<std::vector<uint32_t>> frames;
    // One entry for each frame, in hundredths of a second, the unit GIF stores.
    std::vector<int> delays_cs;
};

GifFrames decode_gif(const std::filesystem::path& file) {
    GifFrames out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    // A file that cannot be opened or decoded comes back with no frames. The callers must check
    // the count before they index into them.
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK && gif->SColorMap) {
        out.width = gif->SWidth, out.height = gif->SHeight;
        const ColorMapObject* map = gif->SColorMap;
        auto colour = [map](int i) {
            const GifColorType& c = map->Colors[i];
            return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        };
        for (int i = 0; i < map->ColorCount; ++i) out.palette.insert(colour(i));
        // Carried from frame to frame: each one paints only its own rectangle over what the
        // earlier ones left.
        std::vector<uint32_t> screen(size_t(out.width) * size_t(out.height), 0);
        for (int f = 0; f < gif->ImageCount; ++f) {
            const SavedImage& image = gif->SavedImages[f];
            GraphicsControlBlock gcb{};
            // For a frame without a control block giflib reports no transparent colour as -1,
            // which matches no index, so the whole rectangle is painted.
            DGifSavedExtensionToGCB(gif, f, &gcb);
            const GifImageDesc& d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const int index = image.RasterBits[y * d.Width + x];
                    // A transparent pixel means "as before", so the earlier colour must stay on
                    // the screen.
                    if (index == gcb.TransparentColor) continue;
                    // The rectangle's offset is added to reach the place on the screen. On a
                    // screen 400 wide, Top 10, Left 20, y 2 and x 5 give 12 * 400 + 25 = 4825.
                    screen[size_t(d.Top + y) * size_t(out.width) + size_t(d.Left + x)] = colour(index);
                }
            // Stores a copy of the whole screen, so painting the next frame does not alter this
            // one.
            out.frames.push_back(screen);
            out.delays_cs.push_back(gcb.DelayTime);
        }
    }
    // Closing frees the colour map and the saved images, so it must come after everything needed
    // has been copied out.
    DGifCloseFile(gif, &error);
    return out;
}

// Every colour the gauges' bitmaps use.
std::set<uint32_t> art_colours() {
    std::set<uint32_t> colours;
    for (const auto& gauge : std::filesystem::directory_iterator(paneltest::art_dir())) {
        if (!gauge.is_directory() || gauge.path().filename() == "sound") continue;
        for (const auto& file : std::filesystem::directory_iterator(gauge.path())) {
            if (file.path().extension() != ".bmp") continue;
            const panelhost::IndexedBitmap bmp = panelhost::read_bmp(file.path());
            // Reduces the pixels to the distinct indices in use. Palette entries that no pixel
            // refers to are left out, so the GIF is not required to hold them.
            std::set<uint8_t> used(bmp.indices.begin(), bmp.indices.end());
            for (uint8_t i : used)
                if (i < bmp.palette.size())
                    colours.insert(uint32_t(bmp.palette[i].r) << 16 | uint32_t(bmp.palette[i].g) << 8 | bmp.palette[i].b);
        }
    }
    return colours;
}

// The cycle of each moment the preview is there to show, from the summary.
uint64_t summary_cycle(const std::string& pattern) {
    std::smatch m;
    const std::string text = summary();
    // The pattern becomes part of a regular expression and the first match wins. Since cycles
    // start at 1, 0 can stand for a moment the summary does not mention.
    return std::regex_search(text, m, std::regex("cycle +([0-9]+) +" + pattern)) ? std::stoull(m[1]) : 0;
}

// How many pixels differ between two whole frames.
size_t pixels_changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    // Takes its length from the first picture, so both must have the same size, as all frames of
    // one decoded GIF do.
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST(DemoPreview, IsAFewClipsWhereThePanelMovesAtTheFilmsPace) {
    const std::vector<PreviewClip> clips = preview_clips();
    ASSERT_GE(clips.size(), 2u);
    const std::vector<uint64_t> cycles = preview_cycles(clips);
    const GifFrames gif = decode_gif(OUT / "panel.gif");
    // Pairs frame f with cycles[f]. The clip loop below indexes the frames by clip lengths, so a
    // mismatch must stop the test here.
    ASSERT_EQ(gif.frames.size(), cycles.size());
    int total_cs = 0;
    for (int d : gif.delays_cs) total_cs += d;
    // A frame at 18 a second lasts 5.56 hundredths, which GIF cannot store, so the total is
    // checked and not each delay: 450 frames should take 2500. The 20 to 30 seconds required next
    // amount to about 360 to 540 frames.
    EXPECT_NEAR(total_cs, 100.0 * double(gif.frames.size()) / 18.0, 1.0);
    EXPECT_GE(total_cs / 100.0, 20.0);
    EXPECT_LE(total_cs / 100.0, 30.0);
    // Thrust set, rotation and the climb, the one-to-go, a change of the display's mode.
    for (const char* moment : {"Takeoff thrust set", "VR ", "Lift-off", "one to go ", "ND north-up map"}) {
        // The trailing space in some moments is part of the pattern: "VR " does not match a longer
        // word that begins with VR.
        const uint64_t at = summary_cycle(moment);
        ASSERT_NE(at, 0u) << moment;
        const auto holds = [at](const PreviewClip& c) { return at >= c.first && at <= c.last; };
        const bool shown = std::any_of(clips.begin(), clips.end(), holds);
        EXPECT_TRUE(shown) << moment << " at cycle " << at;
    }
    // In every clip most frames move something larger than a line's
    // sub-pixel wobble: a needle, a drum, a lamp, the map.
    constexpr size_t MOVED_PIXELS = 200;
    // Index in the GIF of the current clip's first frame, moved on by each clip's length.
    size_t first_frame = 0;
    for (const PreviewClip& clip : clips) {
        SCOPED_TRACE("clip from cycle " + std::to_string(clip.first));
        const size_t frames = clip.last - clip.first + 1;
        size_t moving = 0;
        for (size_t f = first_frame + 1; f < first_frame + frames; ++f)
            moving += pixels_changed(gif.frames[f - 1], gif.frames[f]) >= MOVED_PIXELS;
        // Counting starts at the clip's second frame, so the jump from the clip before is no
        // movement. Ten frames make nine changes, of which five must move: 5 * 2 > 9, but 4 * 2 is
        // not.
        EXPECT_GT(moving * 2, frames - 1) << moving << " of " << frames - 1 << " frame changes move";
        first_frame += frames;
    }
}

TEST(DemoPreview, DrawsEveryColourOfTheArtworkAsItself) {
    const std::set<uint32_t> art = art_colours();
    // Without a minimum, an art folder that yielded no colours would let the palette loop pass
    // without checking anything.
    ASSERT_GT(art.size(), 20u);
    const GifFrames gif = decode_gif(OUT / "panel.gif");
    ASSERT_FALSE(gif.frames.empty());
    for (uint32_t colour : art) EXPECT_TRUE(gif.palette.count(colour)) << std::hex << colour;
    // Where the panel shows an artwork colour, the GIF shows that very colour.
    const std::vector<uint64_t> cycles = preview_cycles(preview_clips());
    ASSERT_EQ(cycles.size(), gif.frames.size());
    for (const uint64_t offset : {uint64_t(0), uint64_t(gif.frames.size() / 2), uint64_t(gif.frames.size() - 1)}) {
        SCOPED_TRACE("cycle " + std::to_string(cycles[offset]));
        const panelhost::Image panel = rendered(cycles[offset]);
        // The sizes must agree before pixels are compared, since one index i is used for both
        // pictures.
        ASSERT_EQ(panel.width, gif.width);
        ASSERT_EQ(panel.height, gif.height);
        size_t checked = 0, wrong = 0;
        for (size_t i = 0; i < panel.pixels.size(); ++i) {
            // A GIF colour map holds at most 256 colours, so others on the panel may be
            // approximated. Only pixels showing an exact artwork colour are held to account.
            if (!art.count(rgb(panel.pixels[i]))) continue;
            ++checked;
            wrong += gif.frames[offset][i] != rgb(panel.pixels[i]);
        }
        // Makes the zero below mean something: more than a quarter of the panel must have been
        // compared.
        EXPECT_GT(checked, panel.pixels.size() / 4);
        EXPECT_EQ(wrong, 0u);
    }
}

// ---- the summary, the sheet and the plots ---------------------------------------------------

TEST(DemoSummary, TellsTheFlightFromGateToGate) {
    const std::string text = summary();
    // In this order, each once.
    size_t at = 0;
    for (const char* step : {"At the gate, power off", "Lift-off", "Flare", "Touchdown", "Rollout below 60 kt",
                             "At the stand", "Engines off", "Power off, gate to gate"}) {
        // Searches only after the previous step's start, so a step that appears only before its
        // predecessor counts as missing.
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found + 1;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Touchdown +Aircraft: IAS ([0-9.]+) kt +ALT ([0-9]+) ft")));
    EXPECT_GT(std::stod(m[1]), 100);
    EXPECT_LT(std::stod(m[1]), 145);
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Engines off +Aircraft: IAS ([0-9.]+) kt")));
    // An exact comparison is sound here, as printed zeros such as "0.0" parse to exactly 0.
    EXPECT_EQ(std::stod(m[1]), 0.0);
    EXPECT_NE(text.find("made in "), std::string::npos);
}

TEST(DemoSummary, NamesEveryFileItWroteAndEachIsThere) {
    const std::string text = summary();
    for (const char* file : {"panel.mp4", "panel.gif", "moments.png", "flight.png", "flight.svg", "events.csv", "published.csv"}) {
        EXPECT_NE(text.find(file), std::string::npos) << file;
        EXPECT_GT(std::filesystem::file_size(OUT / file), 0u) << file;
    }
    // The eight bytes every PNG starts with, so a file that merely has some content does not pass.
    EXPECT_EQ(read_file(OUT / "flight.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(read_file(OUT / "flight.svg").find("<svg"), std::string::npos);
    // The whole path is searched, so the name of OUT itself must not contain ".partial" either.
    for (const auto& entry : std::filesystem::directory_iterator(OUT))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// ---- output paths it refuses -----------------------------------------------------------------

// The regular files under a folder, with their contents.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
    // Keyed by path, so comparing two of these maps finds added, removed and changed files alike.
    // Folders are not recorded.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path());
    return files;
}

// arrange is a plain function pointer, so the lambdas in the table cannot capture; everything they
// need comes through dir.
struct BadOutputCase {
    const char* name;
    // Prepares the case in a fresh folder; returns the arguments and the
    // path the message must name.
    std::pair<std::vector<std::string>, std::string> (*arrange)(const std::filesystem::path& dir);
    // Sends the command's standard output to /dev/full, where every write fails for lack of space.
    bool summary_to_full_disk = false;
    bool needs_permissions = false;   // root writes anywhere
};

std::vector<std::string> quick_demo(const std::filesystem::path& out) {
    // Leaves out the film and the GIF, so a row does not wait for them if the command gets past
    // its path checks.
    return {"demo", "--no-film", "--no-gif", "--out", out.string()};
}

const BadOutputCase BAD_OUTPUTS[] = {
    {"the folder is a file",
     [](const std::filesystem::path& dir) {
         // The known content shows up in the before and after comparison if the command overwrites
         // or removes the file.
         paneltest::write_file(dir / "out", "keep me\n");
         return std::pair{quick_demo(dir / "out"), (dir / "out").string()};
     }},
    {"the folder would be inside a file",
     [](const std::filesystem::path& dir) {
         paneltest::write_file(dir / "file", "keep me\n");
         return std::pair{quick_demo(dir / "file" / "out"), (dir / "file" / "out").string()};
     }},
    {"the folder cannot be made on a read-only file system",
     [](const std::filesystem::path&) {
         // Nobody can make a folder in /proc, not even root, so this row needs no permissions
         // flag.
         return std::pair{quick_demo("/proc/panel-demo-out"), std::string("/proc/panel-demo-out")};
     }},
    {"the folder is not writable",
     [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir / "locked");
         // Everyone may list and enter the folder but not create files in it. Root is not held by
         // these bits, hence the second flag at the end of this row.
         chmod((dir / "locked").c_str(), 0555);
         return std::pair{quick_demo(dir / "locked"), (dir / "locked").string()};
     },
     false, true},
    {"the trace's folder is missing",
     [](const std::filesystem::path& dir) {
         // The output folder itself is usable here, so only the trace's path can be the reason for
         // refusal, and the message must name that one.
         auto args = quick_demo(dir / "out");
         args.insert(args.end(), {"--trace-out", (dir / "missing" / "flight.csv").string()});
         return std::pair{args, (dir / "missing" / "flight.csv").string()};
     }},
    {"the summary goes to a full disk",
     [](const std::filesystem::path& dir) { return std::pair{quick_demo(dir / "out"), std::string("standard output")}; },
     true},
};

TEST(DemoCommandOutputs, RefusesEveryBadOutputPathWithItsNameAndLeavesNoFile) {
    for (const BadOutputCase& c : BAD_OUTPUTS) {
        SCOPED_TRACE(c.name);
        if (c.needs_permissions && geteuid() == 0) continue;   // root may write there
        const auto dir = scratch_dir();
        const auto [args, named] = c.arrange(dir);
        // Taken after arrange, so the files the row itself puts there belong to the expected
        // state.
        const auto before = files_under(dir);
        const auto result = c.summary_to_full_disk ? run_panelhost(args, "/dev/full") : run_panelhost(args);
        EXPECT_EQ(result.status, 2);
        // The prefix ties the path to the command's own message, so the path appearing elsewhere
        // in the error output is not enough.
        EXPECT_NE(result.err.find("panelhost: " + named), std::string::npos) << result.err;
        // Nothing written, nothing clobbered: the folder holds what it held
        // (empty folders the command made aside).
        EXPECT_EQ(files_under(dir), before);
    }
}

}  // namespace
