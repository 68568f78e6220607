// Reading the gauges' bitmaps: the 8-bit format is enforced, and the colours
// that mean something (black, the mask window) are split out as drawn.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "bitmap_store.h"
#include "bmp_builder.h"
#include "host_error.h"
#include "image_io.h"
#include "panel_fixture.h"
#include "panel_renderer.h"
#include "render_support.h"

namespace panelhost {
namespace {

using rendertest::BmpSpec;
using rendertest::bmp_bytes;

// Returns the message of the HostError that decode_bmp throws, or an empty string when the bytes
// are accepted. An accepted bitmap therefore fails a caller's search for the expected words. Any
// other exception type passes through and fails the test.
std::string refusal(const std::vector<uint8_t>& bytes) {
    try {
        decode_bmp(bytes, "art/x/0x1100.bmp");
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

TEST(BmpReader, ReadsEightBitPalettizedRowsTopFirst) {
    for (bool top_down : {false, true}) {
        SCOPED_TRACE(top_down ? "top-down file" : "bottom-up file");
        BmpSpec spec;
        spec.top_down = top_down;
        std::vector<uint8_t> bytes = bmp_bytes(spec);
        // Mark the first row stored in the file with colour 1.
        const size_t first_stored_row = 14 + 40 + spec.palette.size() * 4;
        // Pixel data follows the 14-byte file header, the 40-byte info header and four bytes for
        // each palette entry; with 4 colours that is offset 70. One byte is one pixel here, so
        // this marks only column 0 of the first stored row.
        bytes[first_stored_row] = 1;
        const IndexedBitmap b = decode_bmp(bytes, "test.bmp");
        EXPECT_EQ(b.width, 4);
        EXPECT_EQ(b.height, 3);
        // A bottom-up file stores the lowest row first, so its first stored row must come out as
        // row 2 of 3, while a top-down file's comes out as row 0.
        const int marked_row = top_down ? 0 : 2;
        EXPECT_EQ(b.at(0, marked_row), (Rgb{1, 1, 1}));
        // The neighbouring pixel still has the builder's fill, which shows that the mark landed on
        // a single pixel.
        EXPECT_EQ(b.at(1, marked_row), (Rgb{255, 0, 0}));
    }
}

TEST(BmpReader, RefusesWhatIsNotAnUncompressedEightBitBitmap) {
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> truncated = bmp_bytes({});
    // Five bytes off the end leave the headers and palette whole, so only the pixel rows run
    // short.
    truncated.resize(truncated.size() - 5);
    std::vector<uint8_t> header_only = bmp_bytes({});
    // 30 bytes end inside the 54 bytes of the two headers.
    header_only.resize(30);
    BmpSpec rle;
    // Compression 1 in a BMP info header is RLE8.
    rle.compression = 1;
    BmpSpec true_colour;
    true_colour.bits = 24;
    BmpSpec four_bit;
    four_bit.bits = 4;
    BmpSpec bad_index;
    bad_index.fill = 7;   // the palette has 4 colours
    // The signature is PK instead of BM. At 16 bytes this is even shorter than the cut header
    // above, yet the expected message is not "truncated", so the signature has to be judged before
    // the length of the headers.
    std::vector<uint8_t> not_bmp = {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Row rows[] = {
        {"pixel rows cut short", truncated, "truncated"},
        {"header cut short", header_only, "truncated"},
        {"RLE8", bmp_bytes(rle), "compressed (RLE8)"},
        {"24-bit", bmp_bytes(true_colour), "24-bit pixels, not 8-bit"},
        {"4-bit", bmp_bytes(four_bit), "4-bit pixels, not 8-bit"},
        {"index beyond the palette", bmp_bytes(bad_index), "wrong palette"},
        {"not a bitmap", not_bmp, "not a bitmap file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string message = refusal(row.bytes);
        // The name given to refusal() must prefix the message in every row, so that a fault can be
        // traced to its file.
        EXPECT_NE(message.find("art/x/0x1100.bmp: "), std::string::npos) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

// Reads column x of the top row only, with no bounds check. An A8 surface holds one byte per pixel
// and gives a bare coverage value; other formats are read as 32-bit pixels. The flush is needed
// before cairo's memory is read directly.
uint32_t pixel(cairo_surface_t* s, int x) {
    cairo_surface_flush(s);
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_A8) return cairo_image_surface_get_data(s)[x];
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s))[x];
}

// A bitmap whose pixels land one on one on the picture's is copied pixel for
// pixel instead of filtered: the picture must be the filtered one exactly, at
// the bitmap's own size and drawn at a whole scale, over whatever lies below;
// off whole pixels or at another scale the filter stays.
TEST(BitmapDrawing, ABitmapLandingOnWholePixelsIsCopiedAsFilteringWouldGive) {
    struct Row {
        int scale;          // of the picture and of the bitmap's surface
        double x, y;        // where the bitmap goes, gauge pixels
        int surface_scale;  // 0: as the picture's
    } rows[] = {{1, 3, 4, 0}, {2, 3, 4, 0}, {3, 1, 2, 0}, {1, 2.5, 4, 0}, {2, 3.25, 1, 0}, {2, 3, 4, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << row.scale << " at " << row.x << "," << row.y);
        // The last row gives the bitmap a surface of scale 1 in a picture of scale 2. Its pixels
        // are then stretched, so copying would be wrong even though the position is whole.
        const int k = row.surface_scale ? row.surface_scale : row.scale;
        Surface bitmap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 9 * k, 7 * k));
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bitmap.get()));
        // Cairo gives the stride in bytes; dividing by 4 makes it an index step in 32-bit pixels.
        const int stride = cairo_image_surface_get_stride(bitmap.get()) / 4;
        uint32_t seed = 12345;
        for (int y = 0; y < 7 * k; ++y)
            for (int x = 0; x < 9 * k; ++x) {
                // The fixed seed gives the same noise on every run, and unsigned arithmetic makes
                // the overflow well defined.
                seed = seed * 1103515245u + 12345u;
                const uint32_t a = (seed >> 24) & 0xFF;
                const uint32_t c = (seed >> 8) & 0xFF;
                // ARGB32 is premultiplied, so no colour channel may exceed alpha. With a = 0x40
                // and c = 0x90, red is cut to 0x40 and green from 0x48 to 0x40; masking alpha
                // itself keeps blue within it.
                data[y * stride + x] = a << 24 | std::min(a, c) << 16 | std::min(a, c / 2) << 8 | (a & 0x3F);
            }
        // Cairo has to be told about pixels written behind its back before the surface is used as
        // a source.
        cairo_surface_mark_dirty(bitmap.get());
        // The device scale makes the surface measure 9 by 7 gauge pixels whatever k is, so both
        // ways of drawing can use the same coordinates.
        cairo_surface_set_device_scale(bitmap.get(), k, k);
        // Draws the same picture either way; only the call that sets the source differs. The
        // opaque background makes blending of the partly transparent noise part of the comparison.
        const auto draw = [&](bool copied) {
            Surface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16 * row.scale, 12 * row.scale));
            cairo_t* cr = cairo_create(picture.get());
            cairo_set_source_rgb(cr, 0.16, 0.17, 0.18);
            cairo_paint(cr);
            cairo_scale(cr, row.scale, row.scale);
            if (copied)
                set_source_at(cr, bitmap.get(), row.x, row.y);
            else
                cairo_set_source_surface(cr, bitmap.get(), row.x, row.y);
            cairo_paint(cr);
            // The pattern belongs to the context, so its filter has to be read before
            // cairo_destroy.
            const bool nearest = cairo_pattern_get_filter(cairo_get_source(cr)) == CAIRO_FILTER_NEAREST;
            cairo_destroy(cr);
            return std::make_pair(image_of(picture.get()), nearest);
        };
        const auto [filtered, filtered_nearest] = draw(false);
        const auto [copied, copied_nearest] = draw(true);
        EXPECT_FALSE(filtered_nearest);
        // The nearest filter is the visible sign that the copying path was taken. The test looks
        // at gauge coordinates, and the fractional rows also miss whole picture pixels: 2.5 at
        // scale 1, and 3.25 at scale 2, which is 6.5.
        EXPECT_EQ(copied_nearest, row.x == std::floor(row.x) && row.y == std::floor(row.y) && k == row.scale);
        // Equality is required in every row, including those where the filter stays.
        EXPECT_EQ(copied.pixels, filtered.pixels);
    }
}

TEST(BitmapColours, BlackIsTransparentAndAMaskSplitsIntoWindowAndArtwork) {
    IndexedBitmap b;
    b.width = 4;
    b.height = 1;
    // The third colour guards against a loose threshold: (8, 8, 8) is dark but must be neither
    // transparent nor part of the window. Only exact black and exact (1, 1, 1) are special.
    b.palette = {{0, 0, 0}, {1, 1, 1}, {8, 8, 8}, {40, 255, 49}};
    b.indices = {0, 1, 2, 3};
    const Surface image = image_surface(b), window = window_surface(b), artwork = artwork_surface(b);
    struct Row {
        const char* colour;
        uint32_t image, window, artwork;
    } rows[] = {
        {"pure black", 0x00000000, 0, 0x00000000},
        {"window (1, 1, 1)", 0xFF010101, 0xFF, 0x00000000},
        {"near-black (8, 8, 8)", 0xFF080808, 0, 0xFF080808},
        {"green", 0xFF28FF31, 0, 0xFF28FF31},
    };
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(rows[x].colour);
        EXPECT_EQ(pixel(image.get(), x), rows[x].image);
        EXPECT_EQ(pixel(window.get(), x), rows[x].window);
        EXPECT_EQ(pixel(artwork.get(), x), rows[x].artwork);
    }
}

// A complete, plain art folder for qthr1 in a scratch folder, so each case
// can spoil one file of it.
class ArtChecks : public paneltest::PanelTest {
protected:
    // Writes all five files anew, so a test may call it again to undo the damage of its previous
    // case.
    void SetUp() override {
        load({"qthr1"});
        art_ = paneltest::scratch_dir();
        std::filesystem::create_directories(art_ / "qthr1");
        const struct {
            int32_t id;
            int w, h;
        } files[] = {{0x1600, 193, 167}, {0x1100, 84, 12}, {0x1700, 105, 12}, {0x1800, 193, 167}, {0x1801, 193, 167}};
        for (const auto& f : files) {
            BmpSpec spec;
            spec.width = f.w;
            spec.height = f.h;
            rendertest::write_bytes(file(f.id), bmp_bytes(spec));
        }
    }
    std::filesystem::path file(int32_t id) const { return art_ / "qthr1" / bitmap_file_name(id); }
    // Builds a renderer only to see whether its constructor accepts the art folder, and drops it
    // at once. An empty string means it was accepted.
    std::string construction_error() {
        try {
            PanelRenderer renderer(panel(), art_);
        } catch (const HostError& e) {
            return e.what();
        }
        return "";
    }
    std::filesystem::path art_;
};

TEST_F(ArtChecks, BadBitmapsAreRefusedNamingTheFileAndTheFault) {
    BmpSpec rle;
    // The size matches the good 0x1100 file, so the compression is the only thing wrong with it.
    rle.width = 84;
    rle.height = 12;
    rle.compression = 1;
    BmpSpec true_colour = rle;
    // The copy inherits the RLE setting, which must be cleared or the file would have two faults.
    true_colour.compression = 0;
    true_colour.bits = 24;
    struct Row {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* fault;
    } rows[] = {
        {"missing", [](const auto& f) { std::filesystem::remove(f); }, "missing"},
        {"truncated", [](const auto& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); },
         "truncated"},
        {"24-bit", [&](const auto& f) { rendertest::write_bytes(f, bmp_bytes(true_colour)); }, "not 8-bit"},
        {"RLE-compressed", [&](const auto& f) { rendertest::write_bytes(f, bmp_bytes(rle)); }, "compressed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Restores the whole folder before each case. It also assigns art_ again, so paths are
        // taken only after this call.
        SetUp();
        row.spoil(file(0x1100));
        const std::string message = construction_error();
        EXPECT_NE(message.find((art_ / "qthr1" / "0x1100.bmp").string()), std::string::npos) << message;
        EXPECT_NE(message.find(row.fault), std::string::npos) << message;
        // The message must also name the element that needs the bitmap, not just the file.
        EXPECT_NE(message.find("qthr1 element 3, needle"), std::string::npos) << message;
    }
}

TEST_F(ArtChecks, AnIconStateWithoutABitmapIsAllowedAnIconWithoutAnyIsNot) {
    // The untouched folder must pass first; otherwise a later refusal could not be put down to the
    // removed file.
    EXPECT_EQ(construction_error(), "");
    std::filesystem::remove(file(0x1801));
    EXPECT_EQ(construction_error(), "");
    // With 0x1801 already gone, this takes the icon's last bitmap.
    std::filesystem::remove(file(0x1800));
    const std::string message = construction_error();
    EXPECT_NE(message.find("0x1800.bmp: missing"), std::string::npos) << message;
}

// Sets of the same art drawn larger beside the plain folder: each bitmap of
// a set in a colour of its own, so that a picture shows which one it took.
class DrawnSets : public ArtChecks {
protected:
    static constexpr Rgb RED{255, 0, 0};
    static inline const Rgb SET_COLOUR[] = {{}, {}, {0, 0, 255}, {0, 255, 0}};   // 2x blue, 3x green

    void SetUp() override {
        // The base set-up has to run first, because sets_ is derived from art_.
        ArtChecks::SetUp();
        sets_ = art_.parent_path() / (art_.filename().string() + "-sets");
        // Sets left over from another run would supply bitmaps that the case did not draw.
        std::filesystem::remove_all(sets_);
    }
    // The folder is chosen by k and the bitmap size by scale_of_files. They are separate so that a
    // test can put bitmaps of the wrong size into a set.
    void draw_set(int k, int scale_of_files) {
        for (const auto& entry : std::filesystem::directory_iterator(art_ / "qthr1")) {
            const IndexedBitmap one = read_bmp(entry.path());
            BmpSpec spec;
            spec.width = one.width * scale_of_files;
            spec.height = one.height * scale_of_files;
            // Entry 3 is the one the builder's fill shows, so changing it recolours the whole
            // bitmap.
            spec.palette[3] = SET_COLOUR[k];
            rendertest::write_bytes(set_file(k, entry.path().filename()), bmp_bytes(spec));
        }
    }
    // Creates the folder as a side effect, so the path can be written to at once.
    std::filesystem::path set_file(int k, const std::filesystem::path& name) const {
        const std::filesystem::path folder = sets_ / (std::to_string(k) + "x") / "qthr1";
        std::filesystem::create_directories(folder);
        return folder / name;
    }
    // The colour of the root's top left corner at `scale`.
    uint32_t corner_at(double scale, int largest_kept = 16) {
        // A new renderer for each call makes changes to the set folders between calls take effect.
        const PanelRenderer renderer(panel(), art_, std::nullopt, sets_);
        renderer.set_largest_prescaled_scale(largest_kept);
        return rendertest::rgb_at(renderer.render_gauge(0, scale), 0, 0);
    }
    static uint32_t rgb(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
    std::filesystem::path sets_;
};

TEST_F(DrawnSets, APictureTakesTheSetNearestItsScale) {
    draw_set(2, 2);
    draw_set(3, 3);
    cycle();
    // Halfway between two sets the larger wins: 1.5 takes the 2x set and 2.5 the 3x set, while
    // 1.25 stays with the plain art. Above 3 the largest set goes on serving.
    const struct {
        double scale;
        Rgb from;
    } rows[] = {
        {1, RED}, {1.25, RED}, {1.5, SET_COLOUR[2]}, {2, SET_COLOUR[2]}, {2.5, SET_COLOUR[3]},
        {3, SET_COLOUR[3]}, {4, SET_COLOUR[3]}, {7.5, SET_COLOUR[3]},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("scale " + std::to_string(row.scale));
        EXPECT_EQ(corner_at(row.scale), rgb(row.from));
    }
    // With art kept only up to scale 2, larger pictures filter the 2x set.
    for (double scale : {2.5, 3.0, 4.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale) + ", art kept up to 2");
        EXPECT_EQ(corner_at(scale, 2), rgb(SET_COLOUR[2]));
    }
}

TEST_F(DrawnSets, AGaugeOrABitmapWithoutASetScalesItsOwn) {
    draw_set(2, 2);
    // The dial and the cover over it, both at the corner.
    for (const char* name : {"0x1600.bmp", "0x1800.bmp", "0x1801.bmp"}) std::filesystem::remove(set_file(2, name));
    cycle();
    // The 2x folder still holds the gauge's other bitmaps, so the fallback has to work for each
    // bitmap separately.
    EXPECT_EQ(corner_at(2), rgb(RED));
    // Now the gauge has no folder in the set at all, and the plain art must serve again.
    std::filesystem::remove_all(sets_ / "2x" / "qthr1");
    EXPECT_EQ(corner_at(2), rgb(RED));
}

TEST_F(DrawnSets, ASetBitmapOfAnotherSizeIsRefusedNamingIt) {
    // Files three times the plain size go into the 2x folder: the 84 by 12 bitmap becomes 252 by
    // 36 where 168 by 24 belongs.
    draw_set(2, 3);
    cycle();
    try {
        corner_at(2);
        // Reached only if nothing was thrown; without it, an accepted bitmap would let the test
        // pass silently.
        ADD_FAILURE() << "a 3x bitmap in the 2x set was taken";
    } catch (const HostError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find((sets_ / "2x" / "qthr1").string()), std::string::npos) << message;
        EXPECT_NE(message.find("must be"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace panelhost
