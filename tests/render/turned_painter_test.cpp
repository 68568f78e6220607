// The turned-bitmap painter against the drawing library: the same bitmaps,
// transforms, clips and pictures painted both ways must give the same bytes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "turned_painter.h"

namespace panelhost {
namespace {

// Paints each random Case twice onto copies of one random background, first with cairo's own clip,
// pattern and paint calls and then with paint_turned, and counts the bytes that differ. Both sides
// get the same pattern matrix, and prepare gives both the same clip and scale, so only the
// painting itself can make a difference. When paint_turned returns false, cairo finishes that
// copy, so a refusal that had already drawn something would show up as well. The second test gives
// paint_turned one unsuitable input at a time and expects false with the picture unchanged. The
// random draws come from seeded generators in a fixed order, so a run repeats exactly.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Selects only how alpha is drawn. The colour channels are then drawn under that alpha, so
// whichever value is used the pixels stay valid for cairo's premultiplied formats.
enum class Content { random_premultiplied, opaque_or_clear, opaque, clear };

uint32_t random_pixel(std::mt19937& rng, Content content) {
    // With opaque_or_clear about one pixel in three is clear, which puts many hard edges between
    // full and empty pixels for the filter to blend.
    const uint32_t a = content == Content::clear                          ? 0
                       : content == Content::opaque                       ? 255
                       : content == Content::opaque_or_clear              ? (rng() % 3 == 0 ? 0 : 255)
                                                                          : uint32_t(rng() % 256);
    uint32_t p = a << 24;
    // A premultiplied channel may not exceed its alpha, hence the remainder by a + 1: an alpha of
    // 128 gives channels from 0 to 128. A clear pixel gets zero channels and takes no further
    // numbers from the generator.
    for (int shift = 0; shift < 24; shift += 8) p |= (a == 0 ? 0 : uint32_t(rng() % (a + 1))) << shift;
    return p;
}

Surface random_surface(std::mt19937& rng, int width, int height, Content content, cairo_format_t format) {
    Surface s(cairo_image_surface_create(format, width, height));
    // cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards;
    // without the pair it may work from a stale copy.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    // Rows are stepped by the stride and not by the width, because cairo may pad them: an A8 row
    // of 10 pixels does not have to be 10 bytes long.
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A whole pixel is drawn for A8 too, and only its alpha byte is kept. This way both
            // formats take the same numbers from the generator.
            const uint32_t p = random_pixel(rng, content);
            if (format == CAIRO_FORMAT_A8)
                data[y * stride + x] = uint8_t(p >> 24);
            else
                std::memcpy(data + y * stride + 4 * x, &p, 4);
        }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The same surface drawn k times as large, marked to draw at its own size
// (as the renderer keeps its bitmaps for whole scales).
Surface enlarged(cairo_surface_t* source, int k) {
    // These are sizes in stored pixels. The source is expected to have no device scale of its own,
    // which holds for what random_surface returns.
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    Surface s(cairo_image_surface_create(cairo_image_surface_get_format(source), w * k, h * k));
    cairo_t* cr = cairo_create(s.get());
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // SOURCE stores the filtered pixels as they are, alpha included, instead of blending them over
    // what the new surface holds.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // This has to come after the drawing, since a context made on a surface with a device scale
    // applies it by itself and k would count twice. With k = 3 a bitmap 20 wide is stored 60
    // pixels wide and still measures 20 units as a source.
    cairo_surface_set_device_scale(s.get(), k, k);
    return s;
}

// Copies all rows as one block, which works only while both strides are equal. The argument must
// therefore be an ARGB32 surface; an A8 one has shorter rows and would be read past its end. A
// device scale is not carried over.
Surface copy_of(cairo_surface_t* s) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    Surface c(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(s);
    cairo_surface_flush(c.get());
    std::memcpy(cairo_image_surface_get_data(c.get()), cairo_image_surface_get_data(s),
                size_t(cairo_image_surface_get_stride(s)) * size_t(h));
    cairo_surface_mark_dirty(c.get());
    return c;
}

struct Case {
    double angle = 0;          // degrees
    double stretch = 1;        // the bitmap's own scale before the turn
    double picture_scale = 1;  // the user-to-device scale
    bool prescaled = false;    // the bitmap enlarged beforehand, as whole scales draw
    double x = 0, y = 0;       // where the bitmap's pivot lands (user space)
    DeviceBox outer;           // the clip already set (device pixels)
    // The area to paint, in device pixels whatever the picture's scale. The library side turns it
    // into a second clip, the painter takes it as an argument.
    DeviceBox box;
    std::vector<DeviceBox> pieces;   // where the painter is told to look (none: the whole box)
    bool masked = false;
    // Where the mask's top left corner goes, in user space, so the picture's scale multiplies it.
    double mask_x = 0, mask_y = 0;
};

cairo_matrix_t pattern_matrix_of(const Case& c, int width, int height) {
    // The bitmap's centre on (x, y), turned and stretched about it.
    cairo_matrix_t m;
    // Each of these calls puts its step before the ones already in the matrix, so a bitmap point
    // meets them from the bottom up: centre to the origin, stretch, turn, then move to (x, y).
    // Another order would turn the bitmap about its corner.
    cairo_matrix_init_translate(&m, c.x, c.y);
    cairo_matrix_rotate(&m, c.angle * M_PI / 180);
    cairo_matrix_scale(&m, c.stretch, c.stretch);
    cairo_matrix_translate(&m, -width / 2.0, -height / 2.0);
    // A cairo pattern matrix leads from user space to the bitmap, the opposite of the steps above.
    // For a 40x40 bitmap at (30, 30) without a turn, user point (30, 30) gives bitmap point (20,
    // 20). The stretch must not be zero, or there is no inverse.
    cairo_matrix_invert(&m);
    return m;
}

void prepare(cairo_t* cr, const Case& c) {
    // The clip is set before the scale because outer is given in device pixels; after the scale it
    // would grow with the picture.
    cairo_rectangle(cr, c.outer.x0, c.outer.y0, c.outer.x1 - c.outer.x0, c.outer.y1 - c.outer.y0);
    cairo_clip(cr);
    cairo_scale(cr, c.picture_scale, c.picture_scale);
}

// How the renderer drew before: clipped to the boxes, the bitmap a filtered
// source, painted (or shown through the mask).
void paint_with_library(cairo_surface_t* picture, cairo_surface_t* bitmap, cairo_surface_t* mask,
                        const Case& c, const cairo_matrix_t& pattern_matrix) {
    cairo_t* cr = cairo_create(picture);
    prepare(cr, c);
    cairo_save(cr);
    // The identity matrix lets the box be given in device pixels. Restoring brings back the user
    // scale but keeps the path, which cairo does not save with the state. The clip is taken only
    // after the restore, which would otherwise undo it.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, c.box.x0, c.box.y0, c.box.x1 - c.box.x0, c.box.y1 - c.box.y0);
    cairo_restore(cr);
    cairo_clip(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap);
    // The matrix starts from the user space in force when the source is set, so the scale from
    // prepare must already be in place by then.
    cairo_pattern_set_matrix(pattern, &pattern_matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so this one can be dropped at once.
    cairo_pattern_destroy(pattern);
    if (mask)
        cairo_mask_surface(cr, mask, c.mask_x, c.mask_y);
    else
        cairo_paint(cr);
    // A cairo context keeps its first error and ignores the drawing after it, so one look at the
    // end covers all the calls above.
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
}

bool paint_with_painter(cairo_surface_t* picture, cairo_surface_t* bitmap, cairo_surface_t* mask, const Case& c,
                        const cairo_matrix_t& pattern_matrix) {
    cairo_t* cr = cairo_create(picture);
    prepare(cr, c);
    // Only the outer clip is set on the context here. The box, the mask (null for none) and the
    // pieces are passed as arguments, and an empty list of pieces stands for the whole box.
    const bool painted = paint_turned(cr, bitmap, pattern_matrix, c.box, {mask, c.mask_x, c.mask_y}, c.pieces);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    return painted;
}

struct Outcome {
    bool painted = false;
    long differing_bytes = 0;
    long changed_pixels = 0;   // by the library: proof that the case paints something
    std::string first_difference;
};

Outcome compare(std::mt19937& rng, const Case& c, int width, int height, Content content, Content under) {
    const Surface plain = random_surface(rng, width, height, content, CAIRO_FORMAT_ARGB32);
    // The enlargement takes the scale as an integer, so a Case may be prescaled only when its
    // picture scale is whole.
    const Surface bitmap = c.prescaled ? enlarged(plain.get(), int(c.picture_scale)) : copy_of(plain.get());
    // The picture covers 96 user units at any scale, rounded up to whole pixels: a scale of 1.25
    // gives 120 and 2.2375 gives 215.
    const int side = int(std::ceil(96 * c.picture_scale));
    const Surface mask = c.masked ? random_surface(rng, side / 2, side / 2, Content::random_premultiplied,
                                                   CAIRO_FORMAT_A8)
                                  : nullptr;
    // At a whole scale the mask is kept at the picture's pixels, as the
    // renderer keeps it; elsewhere it falls between them.
    if (mask) cairo_surface_set_device_scale(mask.get(), c.picture_scale, c.picture_scale);
    const Surface before = random_surface(rng, side, side, under, CAIRO_FORMAT_ARGB32);
    const Surface by_library = copy_of(before.get()), by_painter = copy_of(before.get());
    const cairo_matrix_t pm = pattern_matrix_of(c, width, height);
    paint_with_library(by_library.get(), bitmap.get(), mask.get(), c, pm);
    Outcome out;
    out.painted = paint_with_painter(by_painter.get(), bitmap.get(), mask.get(), c, pm);
    // What it leaves is the library's, as in the renderer.
    if (!out.painted) paint_with_library(by_painter.get(), bitmap.get(), mask.get(), c, pm);
    const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(by_library.get()));
    const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(by_painter.get()));
    const auto* o = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(before.get()));
    // One index runs over the whole picture because ARGB32 rows are four bytes a pixel with no
    // padding. With a side of 120, index 250 is pixel (10, 2).
    for (int i = 0; i < side * side; ++i) {
        out.changed_pixels += a[i] != o[i];
        if (a[i] == b[i]) continue;
        // The count is still zero only at the first unequal pixel, as each such pixel adds at
        // least one below. The text must therefore be made before the count is raised.
        if (out.differing_bytes == 0) {
            char text[128];
            std::snprintf(text, sizeof text, "pixel (%d, %d): library %08x, painter %08x", i % side, i / side, a[i],
                          b[i]);
            out.first_difference = text;
        }
        // Counts channels and not pixels: ff102030 against ff112031 adds two.
        for (int shift = 0; shift < 32; shift += 8) out.differing_bytes += ((a[i] >> shift) & 255) != ((b[i] >> shift) & 255);
    }
    return out;
}

// A box within the bitmap's turned bounds (the box the renderer passes:
// where its content lands), a pixel inside them, or cut smaller.
DeviceBox random_box(std::mt19937& rng, const Case& c, int width, int height) {
    // Inverting the pattern matrix again gives the way from the bitmap to user space, and the
    // picture scale below leads on to device pixels.
    cairo_matrix_t to_device = pattern_matrix_of(c, width, height);
    cairo_matrix_invert(&to_device);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& [u, v] : {std::pair{0, 0}, {width, 0}, {0, height}, {width, height}}) {
        double x = u, y = v;
        cairo_matrix_transform_point(&to_device, &x, &y);
        x0 = std::min(x0, x * c.picture_scale);
        y0 = std::min(y0, y * c.picture_scale);
        x1 = std::max(x1, x * c.picture_scale);
        y1 = std::max(y1, y * c.picture_scale);
    }
    const auto cut = [&](double from, double to, int& a, int& b) {
        // Leaves out the partly covered pixels at the ends: bounds of 10.3 and 50.6 give 11 and
        // 50, a span of 39. The span is held at one or more because it divides below.
        const int lo = int(std::floor(from)) + 1, hi = int(std::ceil(to)) - 1, span = std::max(1, hi - lo);
        // Half the time an end is moved inwards by less than half the span. With a span of 39 that
        // is at most 19 pixels from either end, so the two cannot cross.
        a = lo + (rng() % 2 ? int(rng() % unsigned(span)) / 2 : 0);
        b = hi - (rng() % 2 ? int(rng() % unsigned(span)) / 2 : 0);
    };
    DeviceBox box;
    cut(x0, x1, box.x0, box.x1);
    cut(y0, y1, box.y0, box.y1);
    return box;
}

// Overlapping pieces whose union is the box, one of them twice: the painter
// must visit each pixel once however its boxes overlap.
std::vector<DeviceBox> overlapping_pieces(std::mt19937& rng, const DeviceBox& box) {
    const int cx = box.x0 + int(rng() % unsigned(box.x1 - box.x0 + 1));
    const int cy = box.y0 + int(rng() % unsigned(box.y1 - box.y0 + 1));
    // Each piece reaches up to three pixels past the dividing point, and the clamps keep it inside
    // the box. With the point at 30, a left piece ending at 32 and a right one starting at 27
    // share columns 27 to 31.
    const auto spill = [&] { return int(rng() % 4); };
    std::vector<DeviceBox> pieces = {
        {box.x0, box.y0, std::min(box.x1, cx + spill()), std::min(box.y1, cy + spill())},
        {std::max(box.x0, cx - spill()), box.y0, box.x1, std::min(box.y1, cy + spill())},
        {box.x0, std::max(box.y0, cy - spill()), std::min(box.x1, cx + spill()), box.y1},
        {std::max(box.x0, cx - spill()), std::max(box.y0, cy - spill()), box.x1, box.y1},
    };
    pieces.push_back(pieces[rng() % pieces.size()]);
    return pieces;
}

std::string describe(const Case& c, int width, int height) {
    char text[240];
    std::snprintf(text, sizeof text, "%dx%d bitmap at %.4f degrees, stretch %.3f, scale %.2f%s, at (%.3f, %.3f)%s%s",
                  width, height, c.angle, c.stretch, c.picture_scale, c.prescaled ? " prescaled" : "", c.x, c.y,
                  c.masked ? " through a mask" : "", c.pieces.empty() ? "" : ", in overlapping pieces");
    return text;
}

bool near_quarter_turn(double angle) {
    // Takes the distance to the nearest multiple of 90: 269.5 leaves 89.5, which is 0.5 short of
    // the next one and so near, while 7.3 is not.
    const double r = std::fmod(std::fabs(angle), 90.0);
    return std::min(r, 90 - r) < 3.5;
}

TEST(TurnedPainter, GivesTheLibrarysBytesForManyBitmapsAnglesOffsetsScalesAndClips) {
    std::mt19937 rng(20261223);
    const double angles[] = {0, 90, 180, 270, 0.1, 0.3, 89.6, 90.4, 179.9, 269.5, 1.5, 7.3, 17.3, 30, 45,
                             60, 123.4, 200.25, 333.3, 359.4};
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {3, 7}, {116, 23}, {40, 40}, {9, 60}};
    const Content contents[] = {Content::random_premultiplied, Content::opaque_or_clear, Content::opaque,
                                Content::clear};
    long cases = 0, painted = 0, painting_something = 0;
    // The round selects the kind of case: its remainder by three gives a whole scale, a whole
    // scale with a prescaled bitmap, or a scale of 1 to 2.2375. Odd rounds add pieces, so each
    // kind runs once with them and once without. From round 3 on the angles are shifted by up to a
    // degree. Six rounds of 20 angles and 5 sizes make 600 cases.
    for (int round = 0; round < 6; ++round)
        for (double angle : angles)
            for (const auto& size : sizes) {
                Case c;
                c.angle = angle + (round >= 3 ? double(rng() % 1000) / 1000.0 : 0);
                const int scale = 1 + int(rng() % 4);
                c.picture_scale = round % 3 == 2 ? 1.0 + double(rng() % 100) / 80.0 : scale;
                c.prescaled = round % 3 == 1 && c.picture_scale == std::floor(c.picture_scale);
                c.stretch = rng() % 3 == 0 ? 0.6 + double(rng() % 100) / 50.0 : 1.0;
                c.x = 20 + double(rng() % 5600) / 100.0;
                c.y = 20 + double(rng() % 5600) / 100.0;
                const int side = int(std::ceil(96 * c.picture_scale));
                // Up to 19 pixels are taken off each side, so the clip can cut through the bitmap
                // or its box.
                c.outer = {int(rng() % 20), int(rng() % 20), side - int(rng() % 20), side - int(rng() % 20)};
                c.box = random_box(rng, c, size.width, size.height);
                if (round % 2 == 1) c.pieces = overlapping_pieces(rng, c.box);
                c.masked = rng() % 4 == 0;
                c.mask_x = double(rng() % 40);
                c.mask_y = double(rng() % 40);
                const Content content = contents[rng() % 4];
                const Outcome o = compare(rng, c, size.width, size.height, content,
                                          rng() % 2 ? Content::random_premultiplied : Content::opaque);
                SCOPED_TRACE(describe(c, size.width, size.height));
                EXPECT_EQ(o.differing_bytes, 0) << o.first_difference;
                ++cases;
                painted += o.painted;
                painting_something += o.painted && o.changed_pixels > 0;
                // Every turn away from the axes is the painter's.
                const bool mask_on_pixels = !c.masked || c.picture_scale == std::floor(c.picture_scale);
                // The mask's offsets are whole user units, so a whole scale puts them on whole
                // pixels: 7 lands on 21 at scale 3 but on 8.75 at 1.25. Only the first kind must
                // be painted; for the others either answer is accepted.
                if (!near_quarter_turn(c.angle) && mask_on_pixels) {
                    EXPECT_TRUE(o.painted);
                }
            }
    // The comparison saw the painter at work (half the angles are near a
    // quarter turn, left to the library), on pictures that changed.
    EXPECT_GT(painted, cases / 3);
    // About a quarter of the bitmaps are wholly clear and cannot change the picture, and a clip or
    // mask can hide others, so half is asked for and not all.
    EXPECT_GT(painting_something, painted / 2);
}

TEST(TurnedPainter, LeavesWhatItDoesNotCoverToTheLibrary) {
    std::mt19937 rng(7);
    const Surface bitmap = random_surface(rng, 20, 10, Content::opaque, CAIRO_FORMAT_ARGB32);
    const Surface a8 = random_surface(rng, 20, 10, Content::opaque, CAIRO_FORMAT_A8);
    const Surface picture = random_surface(rng, 64, 64, Content::opaque, CAIRO_FORMAT_ARGB32);
    const Surface before = copy_of(picture.get());
    // This turn is far from the axes and its box fits the picture, so what a row changes is the
    // only reason left for a refusal.
    Case turned;
    turned.angle = 33;
    turned.x = turned.y = 30;
    turned.outer = {0, 0, 64, 64};
    turned.box = {0, 0, 64, 64};
    const cairo_matrix_t pm = pattern_matrix_of(turned, 20, 10);
    struct Row {
        const char* what;
        std::function<bool(cairo_t*)> paint;
    };
    const cairo_matrix_t unturned = [] {
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, -3.5, -2.25);
        return m;
    }();
    // The determinant is 1 * 1 - 1 * 1 = 0: every point lands on one line, so no inverse exists.
    const cairo_matrix_t flat = [] {
        cairo_matrix_t m;
        cairo_matrix_init(&m, 1, 1, 1, 1, 0, 0);   // cannot be undone
        return m;
    }();
    const Row rows[] = {
        {"a source that is not ARGB32", [&](cairo_t* cr) { return paint_turned(cr, a8.get(), pm, turned.box); }},
        {"a transform without a turn", [&](cairo_t* cr) { return paint_turned(cr, bitmap.get(), unturned, turned.box); }},
        {"a transform that cannot be undone", [&](cairo_t* cr) { return paint_turned(cr, bitmap.get(), flat, turned.box); }},
        {"a clip between pixels",
         [&](cairo_t* cr) {
             // The left edge covers half of pixel column 0, so this clip cannot be written as a
             // box of whole pixels.
             cairo_rectangle(cr, 0.5, 0, 30, 30);
             cairo_clip(cr);
             return paint_turned(cr, bitmap.get(), pm, turned.box);
         }},
        {"another operator",
         [&](cairo_t* cr) {
             cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
             return paint_turned(cr, bitmap.get(), pm, turned.box);
         }},
        {"a mask placed between pixels",
         [&](cairo_t* cr) { return paint_turned(cr, bitmap.get(), pm, turned.box, {a8.get(), 0.5, 0}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        cairo_t* cr = cairo_create(picture.get());
        // Each row starts from a clip on whole pixels, and a row that sets its own clip narrows
        // this one.
        cairo_rectangle(cr, 0, 0, 64, 64);
        cairo_clip(cr);
        EXPECT_FALSE(row.paint(cr));
        cairo_destroy(cr);
        cairo_surface_flush(picture.get());
        // The rows share one picture that is never restored, so each must leave it as it was for
        // the next. Comparing all the bytes also catches a painter that draws first and refuses
        // afterwards.
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(picture.get()), cairo_image_surface_get_data(before.get()),
                              size_t(cairo_image_surface_get_stride(picture.get())) * 64),
                  0)
            << "nothing may be drawn";
    }
}

}  // namespace
}  // namespace panelhost
