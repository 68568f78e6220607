#include "turned_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "turned_rows.h"

namespace panelhost {
namespace {

// sin 3 degrees.
constexpr double NEAR_QUARTER_TURN = 0.0523;
// Beyond this the fixed-point sample grid could overflow.
constexpr double MAX_MATRIX_ENTRY = 8192;
constexpr int MAX_PIXELS = 1 << 14;

// A double to 16.16 fixed point, rounded as the drawing library rounds it:
// the low 32 bits of d + 1.5 * 2^36.
int32_t fixed_16_16(double d) {
    const double biased = d + 103079215104.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &biased, sizeof bits);
    return int32_t(uint32_t(bits));
}

// The library's fixed-point transform: device pixels to the source's, 16.16.
struct SampleGrid {
    int64_t m[2][3] = {};
};

// The sample point of a 16.16 point under the fixed transform, rounded as
// the library's 3D point transform rounds it.
struct FixedPoint {
    int64_t x = 0, y = 0;
};
FixedPoint fixed_transform(const SampleGrid& g, int64_t x, int64_t y) {
    FixedPoint p;
    int64_t* out[2] = {&p.x, &p.y};
    for (int i = 0; i < 2; ++i) {
        const int64_t whole = g.m[i][0] * (x >> 16) + g.m[i][1] * (y >> 16) + g.m[i][2];
        const int64_t part = g.m[i][0] * (x & 0xFFFF) + g.m[i][1] * (y & 0xFFFF);
        *out[i] = whole + ((part + 0x8000) >> 16);
    }
    return p;
}

// Within a few degrees of a quarter turn the library picks other sample
// grids (and without a turn other paths altogether): left to it.
bool near_quarter_turn(const cairo_matrix_t& m) {
    const double along = std::fabs(m.xx) + std::fabs(m.yy), across = std::fabs(m.xy) + std::fabs(m.yx);
    return std::min(along, across) < NEAR_QUARTER_TURN * (along + across);
}

bool in_range(const cairo_matrix_t& m) {
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
        if (!std::isfinite(v) || std::fabs(v) > MAX_MATRIX_ENTRY) return false;
    return true;
}

// The whole-pixel shift the library takes out of the translation before it
// goes to fixed point (spread evenly over the two axes); `m` keeps the rest.
void take_out_offset(cairo_matrix_t& m, int& ix, int& iy) {
    ix = iy = 0;
    if (m.x0 == 0.0 && m.y0 == 0.0) return;
    double tx = m.x0, ty = m.y0;
    double norm = std::max(std::fabs(tx), std::fabs(ty));
    for (int i = -1; i < 2; i += 2)
        for (int j = -1; j < 2; j += 2) {
            double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
            if (std::fabs(den) < std::numeric_limits<double>::epsilon()) continue;
            double x = m.xy * m.y0 - (m.yy + j) * m.x0;
            double y = m.yx * m.x0 - (m.xx + i) * m.y0;
            den = 1 / den;
            x *= den;
            y *= den;
            const double new_norm = std::max(std::fabs(x), std::fabs(y));
            if (norm > new_norm) {
                norm = new_norm;
                tx = x;
                ty = y;
            }
        }
    tx = std::floor(tx);
    ty = std::floor(ty);
    ix = int(-tx);
    iy = int(-ty);
    cairo_matrix_translate(&m, tx, ty);
}

// The fixed-point grid for `m`, its translation corrected so that it agrees
// with `m` at the centre (xc, yc) of what is painted.
SampleGrid fixed_grid(const cairo_matrix_t& m, double xc, double yc) {
    SampleGrid g;
    g.m[0][0] = fixed_16_16(m.xx);
    g.m[0][1] = fixed_16_16(m.xy);
    g.m[0][2] = fixed_16_16(m.x0);
    g.m[1][0] = fixed_16_16(m.yx);
    g.m[1][1] = fixed_16_16(m.yy);
    g.m[1][2] = fixed_16_16(m.y0);
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return g;
    for (int iteration = 0; iteration < 5; ++iteration) {
        const FixedPoint p = fixed_transform(g, fixed_16_16(xc), fixed_16_16(yc));
        double x = double(p.x) / 65536.0, y = double(p.y) / 65536.0;
        cairo_matrix_transform_point(&inv, &x, &y);
        x -= xc;
        y -= yc;
        cairo_matrix_transform_distance(&m, &x, &y);
        const int32_t dx = fixed_16_16(x), dy = fixed_16_16(y);
        g.m[0][2] -= dx;
        g.m[1][2] -= dy;
        if (dx == 0 && dy == 0) break;
    }
    return g;
}

// A whole device coordinate, held within reach: a transform that shrinks a
// great deal carries the bitmap's corners far off (and one beyond all reach
// gives no number, taken as 0).
int to_pixel(double v) { return std::isnan(v) ? 0 : int(std::clamp(v, double(-MAX_PIXELS), double(MAX_PIXELS))); }

// The pixels a source or mask can reach on the device: its size padded by
// `pad` (what the filter reads beyond the edge), carried to the device.
DeviceBox reach_of(const cairo_matrix_t& device_to_pattern, int width, int height, double pad) {
    cairo_matrix_t to_device = device_to_pattern;
    if (cairo_matrix_invert(&to_device) != CAIRO_STATUS_SUCCESS) return {};
    double xs[4] = {-pad, width + pad, -pad, width + pad};
    double ys[4] = {-pad, -pad, height + pad, height + pad};
    for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&to_device, &xs[i], &ys[i]);
    return {to_pixel(std::floor(*std::min_element(xs, xs + 4))), to_pixel(std::floor(*std::min_element(ys, ys + 4))),
            to_pixel(std::ceil(*std::max_element(xs, xs + 4))), to_pixel(std::ceil(*std::max_element(ys, ys + 4)))};
}

// cr's clip as one box of device pixels; false when it is not one.
bool clip_box(cairo_t* cr, DeviceBox& out) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
    if (whole) {
        const cairo_rectangle_t& r = list->rectangles[0];
        whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                r.height == std::floor(r.height) && std::fabs(r.x) < MAX_PIXELS && std::fabs(r.y) < MAX_PIXELS &&
                r.width < MAX_PIXELS && r.height < MAX_PIXELS;
        if (whole) out = {int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height)};
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

// What cr's source matrix becomes at painting time for `pattern_matrix` on
// `surface`: user space to the surface's pixels, from the device.
cairo_matrix_t device_to_pixels(cairo_t* cr, cairo_surface_t* surface, const cairo_matrix_t& pattern_matrix) {
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_matrix_t device_transform, to_pixels;
    cairo_matrix_init(&device_transform, sx, 0, 0, sy, ox, oy);
    cairo_matrix_multiply(&to_pixels, &pattern_matrix, &device_transform);
    // The inverse of the user-to-device transform, as cr keeps it.
    cairo_matrix_t ctm_inverse;
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    cairo_device_to_user_distance(cr, &xx, &yx);
    cairo_device_to_user_distance(cr, &xy, &yy);
    cairo_device_to_user(cr, &x0, &y0);
    cairo_matrix_init(&ctm_inverse, xx, yx, xy, yy, x0, y0);
    cairo_matrix_t out;
    cairo_matrix_multiply(&out, &ctm_inverse, &to_pixels);
    return out;
}

bool is_image(cairo_surface_t* s, cairo_format_t format) {
    return s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_format(s) == format;
}

PixelPlane plane_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    return {cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
            cairo_image_surface_get_stride(s)};
}

}  // namespace

DeviceBox device_box_of(const cairo_matrix_t& user_to_device, double x0, double y0, double x1, double y1) {
    cairo_matrix_transform_point(&user_to_device, &x0, &y0);
    cairo_matrix_transform_point(&user_to_device, &x1, &y1);
    const double left = std::floor(std::min(x0, x1)), top = std::floor(std::min(y0, y1));
    const double right = std::ceil(std::max(x0, x1)), bottom = std::ceil(std::max(y0, y1));
    return {to_pixel(left), to_pixel(top), to_pixel(right), to_pixel(bottom)};
}

// The source's occupancy, worked out at its first painting and kept with it.
const SquareOccupancy& occupancy_of(cairo_surface_t* source, const PixelPlane& plane) {
    static const cairo_user_data_key_t key{};
    auto* kept = static_cast<SquareOccupancy*>(cairo_surface_get_user_data(source, &key));
    if (kept) return *kept;
    auto made = std::make_unique<SquareOccupancy>(SquareOccupancy::of(plane));
    kept = made.get();
    if (cairo_surface_set_user_data(source, &key, made.get(),
                                    [](void* p) { delete static_cast<SquareOccupancy*>(p); }) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    made.release();
    return *kept;
}

// The mask must land on whole pixels one to one; its top left on the device.
bool mask_origin(cairo_t* cr, const TurnedMask& mask, int& x, int& y) {
    cairo_matrix_t placed;
    cairo_matrix_init_translate(&placed, -mask.x, -mask.y);
    const cairo_matrix_t m = device_to_pixels(cr, mask.surface, placed);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != std::floor(m.x0) || m.y0 != std::floor(m.y0) ||
        std::fabs(m.x0) > MAX_PIXELS || std::fabs(m.y0) > MAX_PIXELS)
        return false;
    x = -int(m.x0);
    y = -int(m.y0);
    return true;
}

// The union of `boxes` within `area`, row by row: each row's runs sorted
// and not overlapping. Each box is walked once (a row of a turned bitmap
// meets a few of its tiles, out of many).
class RowRuns {
public:
    RowRuns(std::span<const DeviceBox> boxes, const DeviceBox& area) : area_(area) {
        const size_t rows = size_t(area.y1 - area.y0);
        start_.assign(rows + 1, 0);
        std::vector<DeviceBox> kept;
        for (const DeviceBox& b : boxes) {
            const DeviceBox c = intersection(b, area);
            if (c.empty()) continue;
            kept.push_back(c);
            for (int y = c.y0; y < c.y1; ++y) ++start_[size_t(y - area.y0) + 1];
        }
        for (size_t r = 0; r < rows; ++r) start_[r + 1] += start_[r];
        runs_.resize(start_[rows]);
        std::vector<size_t> next(start_.begin(), start_.end() - 1);
        for (const DeviceBox& c : kept)
            for (int y = c.y0; y < c.y1; ++y) runs_[next[size_t(y - area.y0)]++] = {c.x0, c.x1};
        for (size_t r = 0; r < rows; ++r) merge(r);
    }
    // The runs of row y.
    std::span<const std::pair<int, int>> row(int y) const {
        const size_t r = size_t(y - area_.y0);
        return {runs_.data() + start_[r], ends_[r] - start_[r]};
    }

private:
    void merge(size_t r) {
        auto* first = runs_.data() + start_[r];
        auto* last = runs_.data() + start_[r + 1];
        std::sort(first, last);
        auto* kept = first;
        for (auto* run = first; run != last; ++run) {
            if (kept != first && run->first <= (kept - 1)->second)
                (kept - 1)->second = std::max((kept - 1)->second, run->second);
            else
                *kept++ = *run;
        }
        ends_.push_back(start_[r] + size_t(kept - first));
    }

    DeviceBox area_;
    std::vector<size_t> start_, ends_;
    std::vector<std::pair<int, int>> runs_;
};

bool paint_turned(cairo_t* cr, cairo_surface_t* source, const cairo_matrix_t& pattern_matrix, const DeviceBox& box,
                  const TurnedMask& mask, std::span<const DeviceBox> content) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (!is_image(target, CAIRO_FORMAT_ARGB32) || !is_image(source, CAIRO_FORMAT_ARGB32)) return false;
    if (mask.surface && !is_image(mask.surface, CAIRO_FORMAT_A8)) return false;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    double tx = 0, ty = 0, tsx = 1, tsy = 1;
    cairo_surface_get_device_offset(target, &tx, &ty);
    cairo_surface_get_device_scale(target, &tsx, &tsy);
    if (tx != 0 || ty != 0 || tsx != 1 || tsy != 1) return false;

    cairo_matrix_t m = device_to_pixels(cr, source, pattern_matrix);
    cairo_matrix_t check = m;
    if (!in_range(m) || near_quarter_turn(m) || cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return false;
    int mask_x = 0, mask_y = 0;
    if (mask.surface && !mask_origin(cr, mask, mask_x, mask_y)) return false;
    DeviceBox clip;
    if (!clip_box(cr, clip)) return false;

    // What the library paints: the box within the clip, the picture and the
    // source's (and mask's) reach; the sample grid is set up for its centre.
    // The box must lie a pixel inside the source's reach, whose edge the
    // library may round another way.
    const PixelPlane target_plane = plane_of(target);
    const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
    const DeviceBox reach = reach_of(m, width, height, 0.5);
    if (box.x0 <= reach.x0 || box.y0 <= reach.y0 || box.x1 >= reach.x1 || box.y1 >= reach.y1) return false;
    DeviceBox painted = intersection(intersection(box, clip), DeviceBox{0, 0, target_plane.width, target_plane.height});
    if (mask.surface)
        painted = intersection(painted, DeviceBox{mask_x, mask_y, mask_x + cairo_image_surface_get_width(mask.surface),
                                               mask_y + cairo_image_surface_get_height(mask.surface)});
    if (painted.empty()) return true;
    int ix = 0, iy = 0;
    take_out_offset(m, ix, iy);
    const SampleGrid grid = fixed_grid(m, painted.x0 + (painted.x1 - painted.x0) / 2.,
                                       painted.y0 + (painted.y1 - painted.y0) / 2.);

    TurnedRows rows;
    rows.target = target_plane;
    rows.source = plane_of(source);
    rows.occupancy = &occupancy_of(source, rows.source);
    if (mask.surface) {
        rows.mask = plane_of(mask.surface);
        rows.mask_x = mask_x;
        rows.mask_y = mask_y;
    }
    const DeviceBox whole[] = {painted};
    const RowRuns runs(content.empty() ? std::span<const DeviceBox>(whole) : content, painted);
    for (int y = painted.y0; y < painted.y1; ++y) {
        for (const auto& [x0, x1] : runs.row(y)) {
            const FixedPoint start =
                fixed_transform(grid, (int64_t(x0 + ix) << 16) + 0x8000, (int64_t(y + iy) << 16) + 0x8000);
            rows.paint_run(y, x0, x1, start.x, start.y, grid.m[0][0], grid.m[1][0]);
        }
    }
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace panelhost
