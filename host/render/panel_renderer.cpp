#include "panel_renderer.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "bitmap_store.h"
#include "element_list.h"
#include "element_names.h"
#include "image_io.h"
#include "panel_layout.h"
#include "render_geometry.h"
#include "text_drawing.h"

namespace panelhost {
namespace {

// Bounds within which the host trusts a module's element declarations.
constexpr int MAX_CALIBRATION_ENTRIES = 64;
constexpr int MAX_ICON_STATES = 64;
constexpr double MAX_SCALE = 16.0;

// The panel's own colour behind the gauges.
constexpr double PANEL_BACKGROUND[3] = {0.16, 0.17, 0.18};

void paint_background(cairo_t* cr) {
    cairo_set_source_rgb(cr, PANEL_BACKGROUND[0], PANEL_BACKGROUND[1], PANEL_BACKGROUND[2]);
    cairo_paint(cr);
}

// The bitmap laid over the panel's colour once, as drawing it there gives,
// at the pixel size (and scale) of its surface.
Surface surface_on_panel(const RenderBitmap& bitmap) {
    cairo_surface_t* image = bitmap.image.get();
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(image),
                                               cairo_image_surface_get_height(image)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw HostError("out of memory for a bitmap");
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(image, &sx, &sy);
    cairo_surface_set_device_scale(surface.get(), sx, sy);
    cairo_t* cr = cairo_create(surface.get());
    paint_background(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

template <typename E>
const E& as(const ElementState& state) {
    return *reinterpret_cast<const E*>(state.element);
}

}  // namespace

// The state's own types, named rather than in the file's anonymous
// namespace, as PanelRenderer::State (declared in the header) holds them.
namespace rendered_art {

// The bitmaps one element can show, looked up once.
struct ElementArt {
    const RenderBitmap* image = nullptr;
    const RenderBitmap* mask = nullptr;               // moving image and sprite: id + 1
    std::vector<const RenderBitmap*> states;          // icon: id + state, null where there is none
    TextStyle text;                                   // string: how the panel sets it on this gauge
};

struct GaugeArt {
    std::filesystem::path folder;
    PIXPOINT size{0, 0};
    std::vector<ElementArt> elements;
};

// What a gauge's elements gave when its box in the panel picture was drawn
// (empty: not drawn).
struct GaugePicture {
    std::string drawn;
};

}  // namespace rendered_art

using rendered_art::ElementArt;
using rendered_art::GaugeArt;
using rendered_art::GaugePicture;

namespace {

int icon_state_count(const ELEMENT_ICON& icon) { return std::clamp(int(icon.switch_count), 0, MAX_ICON_STATES); }

ElementArt load_element_art(BitmapStore& store, const std::filesystem::path& folder, const ElementState& state) {
    ElementArt art;
    const int32_t id = state.element->resource_id;
    if (id == RESOURCE_NONE) return art;   // nothing to draw
    switch (state.kind) {
    case ELEMENT_TYPE_STATIC_IMAGE:
    case ELEMENT_TYPE_NEEDLE:
    case ELEMENT_TYPE_SLIDER: art.image = &store.load(folder, id, false); break;
    case ELEMENT_TYPE_MOVING_IMAGE:
    case ELEMENT_TYPE_SPRITE:
        art.image = &store.load(folder, id, false);
        art.mask = &store.load(folder, id + 1, true);
        break;
    case ELEMENT_TYPE_ICON: {
        // A state may have no artwork (it then draws nothing), but an icon
        // with none at all is a missing file.
        const int count = icon_state_count(as<ELEMENT_ICON>(state));
        for (int s = 0; s < count; ++s) art.states.push_back(store.load_optional(folder, id + s, false));
        if (count > 0 && std::none_of(art.states.begin(), art.states.end(), [](auto* b) { return b != nullptr; }))
            store.load(folder, id, false);   // reports the first state's file as missing
        break;
    }
    default: break;
    }
    return art;
}

// art/<gauge>/, or the folder of the unnumbered name for gauges built from
// one definition under numbered names (qthr1, qthr2 -> art/qthr/).
std::filesystem::path gauge_art_folder(const std::filesystem::path& art_dir, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path own = art_dir / name;
    if (std::filesystem::is_directory(own, ec)) return own;
    const std::string family(gauge_family(name));
    if (!family.empty() && std::filesystem::is_directory(art_dir / family, ec)) return art_dir / family;
    return own;
}

GaugeArt load_gauge_art(BitmapStore& store, const std::filesystem::path& art_dir, Panel& panel, int gauge) {
    GaugeArt art;
    const std::string& name = panel.gauge(gauge).name();
    art.folder = gauge_art_folder(art_dir, name);
    const auto elements = panel.elements(gauge);
    const ElementList list = element_list_of(panel.gauge(gauge));
    for (size_t i = 0; i < elements.size(); ++i) {
        try {
            art.elements.push_back(load_element_art(store, art.folder, elements[i]));
            if (elements[i].kind == ELEMENT_TYPE_STRING) art.elements.back().text = text_style(name, list.name(int(i + 1)));
        } catch (const HostError& e) {
            throw HostError(std::string(e.what()) + " (bitmap of " + name + " element " + std::to_string(i + 1) + ", " +
                            element_kind_name(elements[i].kind) + ")");
        }
    }
    if (elements.empty() || !art.elements[0].image)
        throw HostError(name + ": the root element has no bitmap to take the gauge's size from");
    art.size = {art.elements[0].image->width, art.elements[0].image->height};
    return art;
}

// A bitmap's content box placed at (x, y), or carried by a transform
// (its bounding box, a pixel wider for the filtering at its edges).
PixelBox placed_box(const PixelBox& box, double x, double y) {
    return {int(std::floor(x)) + box.x0, int(std::floor(y)) + box.y0, int(std::ceil(x)) + box.x1,
            int(std::ceil(y)) + box.y1};
}

PixelBox transformed_box(const PixelBox& box, const Affine& m) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Point corner : {Point{double(box.x0), double(box.y0)}, Point{double(box.x1), double(box.y0)},
                               Point{double(box.x0), double(box.y1)}, Point{double(box.x1), double(box.y1)}}) {
        const Point p = m.apply(corner);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // The transforms are bounded (sprite_transform refuses far-off values).
    return {int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1};
}

void draw_mask_artwork(cairo_t* cr, const RenderBitmap& mask, PIXPOINT at) {
    if (mask.artwork_box.empty()) return;
    set_source_at(cr, mask.artwork.get(), at.x, at.y);
    cairo_rectangle(cr, at.x + mask.artwork_box.x0, at.y + mask.artwork_box.y0, mask.artwork_box.width(),
                    mask.artwork_box.height());
    cairo_fill(cr);
}

void fill_box(cairo_t* cr, const PixelBox& box, double x, double y) {
    cairo_rectangle(cr, x + box.x0, y + box.y0, box.width(), box.height());
    cairo_fill(cr);
}

void paint_at(cairo_t* cr, const RenderBitmap& bitmap, double x, double y) {
    if (bitmap.image_box.empty()) return;
    set_source_at(cr, bitmap.image.get(), x, y);
    fill_box(cr, bitmap.image_box, x, y);
}

// A clip made of boxes (gauge pixels), each rounded out to whole pixels of
// the picture: the drawing library then composites box by box, never through
// a coverage mask, at any scale.
class PixelBoxClip {
public:
    explicit PixelBoxClip(cairo_t* cr) : cr_(cr) {
        cairo_get_matrix(cr, &user_);
        cairo_identity_matrix(cr);
    }
    void add(const PixelBox& box) {
        if (box.empty()) return;
        double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
        cairo_matrix_transform_point(&user_, &x0, &y0);
        cairo_matrix_transform_point(&user_, &x1, &y1);
        const double left = std::floor(std::min(x0, x1)), top = std::floor(std::min(y0, y1));
        cairo_rectangle(cr_, left, top, std::ceil(std::max(x0, x1)) - left, std::ceil(std::max(y0, y1)) - top);
        any_ = true;
    }
    // Clips to the boxes added; false (and no clip) when there were none.
    bool apply() {
        cairo_set_matrix(cr_, &user_);
        if (!any_) {
            cairo_new_path(cr_);
            return false;
        }
        cairo_clip(cr_);
        return true;
    }

private:
    cairo_t* cr_;
    cairo_matrix_t user_;
    bool any_ = false;
};

// Where a bitmap's content lands under `transform`: each of `tiles` turned,
// within `limit`.
void add_turned_tiles(PixelBoxClip& clip, std::span<const PixelBox> tiles, const Affine& transform,
                      const PixelBox& limit) {
    for (const PixelBox& tile : tiles) clip.add(intersection(transformed_box(tile, transform), limit));
}

// The mask's window with the mask's top left at `at`.
PixelBox window_at(const RenderBitmap& mask, PIXPOINT at) {
    const PixelBox& w = mask.window_box;
    return {at.x + w.x0, at.y + w.y0, at.x + w.x1, at.y + w.y1};
}

// Shows the source set on cr where the mask's window is and where
// `add_reach(clip, window)` adds boxes (gauge pixels), then the mask's own
// artwork over it.
template <typename AddReach>
void show_through_mask(cairo_t* cr, const RenderBitmap& mask, PIXPOINT at, AddReach&& add_reach) {
    cairo_save(cr);
    PixelBoxClip clip(cr);
    add_reach(clip, window_at(mask, at));
    if (clip.apply()) mask_with_surface_at(cr, mask.window.get(), at.x, at.y);
    cairo_restore(cr);
    draw_mask_artwork(cr, mask, at);
}

cairo_matrix_t cairo_matrix_of(const Affine& m) { return cairo_matrix_t{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// The bitmap as the source of cr, carried by `transform`; false when the
// transform cannot be undone.
bool set_turned_source(cairo_t* cr, const RenderBitmap& bitmap, const Affine& transform) {
    cairo_matrix_t m = cairo_matrix_of(transform);
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return false;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap.image.get());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);   // cr keeps it
    return true;
}

constexpr PixelBox NO_LIMIT{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

// A turned bitmap is painted only where its content tiles land: the turned
// box of a needle or symbol is mostly transparent, and the drawing library's
// turning costs the same for every pixel painted.
void draw_transformed(cairo_t* cr, const RenderBitmap& bitmap, const Affine& transform,
                      std::span<const PixelBox> tiles) {
    cairo_save(cr);
    PixelBoxClip clip(cr);
    add_turned_tiles(clip, tiles, transform, NO_LIMIT);
    if (clip.apply() && set_turned_source(cr, bitmap, transform)) cairo_paint(cr);
    cairo_restore(cr);
}

void draw_needle(cairo_t* cr, const ElementState& state, const ElementArt& art, std::span<const PixelBox> tiles) {
    const auto& needle = as<ELEMENT_NEEDLE>(state);
    if (!needle.nonlinearity_table || needle.nonlinearity_table_size <= 0) return;
    const std::span<const NONLINEARITY> table(needle.nonlinearity_table,
                                              size_t(std::min(needle.nonlinearity_table_size, MAX_CALIBRATION_ENTRIES)));
    const auto direction = needle_direction(table, needle.header.position, state.values[0]);
    if (!direction) return;
    draw_transformed(cr, *art.image, needle_transform(needle.header.position, needle.header.ofs, *direction), tiles);
}

void draw_moving_image(cairo_t* cr, const ElementState& state, const ElementArt& art) {
    const auto& e = as<ELEMENT_MOVING_IMAGE>(state);
    const PIXPOINT at = e.header.position;
    const double dx = strip_offset(state.values[0], e.min_x, e.max_x, art.image->width, art.mask->width);
    const double dy = strip_offset(state.values[1], e.min_y, e.max_y, art.image->height, art.mask->height);
    cairo_save(cr);
    // Whole pixels keep the drum labels crisp.
    const double x = at.x + std::round(dx), y = at.y + std::round(dy);
    set_source_at(cr, art.image->image.get(), x, y);
    show_through_mask(cr, *art.mask, at, [&](PixelBoxClip& clip, const PixelBox& window) {
        clip.add(intersection(placed_box(art.image->image_box, x, y), window));
    });
    cairo_restore(cr);
}

void draw_sprite(cairo_t* cr, const ElementState& state, const ElementArt& art, std::span<const PixelBox> tiles) {
    const auto& e = as<ELEMENT_SPRITE>(state);
    const SpriteChannels channels{state.values[0], state.values[1], state.values[2], e.scale_x,
                                  e.scale_y,       e.scale_0,       e.texture_scale_x, e.texture_scale_y};
    const PIXPOINT at = sprite_mask_origin(e.header);
    const auto transform = sprite_transform(sprite_centre(e.header), art.image->width, art.image->height, channels);
    cairo_save(cr);
    // The mask's frame belongs to the element even where the symbol cannot be placed.
    if (!transform || !set_turned_source(cr, *art.image, *transform)) {
        cairo_restore(cr);
        draw_mask_artwork(cr, *art.mask, at);
        return;
    }
    show_through_mask(cr, *art.mask, at, [&](PixelBoxClip& clip, const PixelBox& window) {
        add_turned_tiles(clip, tiles, *transform, window);
    });
    cairo_restore(cr);
}

void draw_slider(cairo_t* cr, const ElementState& state, const ElementArt& art) {
    const auto& e = as<ELEMENT_SLIDER>(state);
    const auto at = slider_position(e.header.position, state.values[0], e.scale_x, state.values[1], e.scale_y);
    if (at) paint_at(cr, *art.image, at->x, at->y);
}

void draw_icon(cairo_t* cr, const ElementState& state, const ElementArt& art) {
    const auto s = icon_state(state.values[0], int(art.states.size()));
    if (!s || !art.states[size_t(*s)]) return;
    paint_at(cr, *art.states[size_t(*s)], state.element->position.x, state.element->position.y);
}

// Whether the element has the bitmaps its kind draws with (an id of -1 has none).
bool has_art(int32_t kind, const ElementArt& art) {
    switch (kind) {
    case ELEMENT_TYPE_STRING: return true;
    case ELEMENT_TYPE_ICON: return !art.states.empty();
    case ELEMENT_TYPE_MOVING_IMAGE:
    case ELEMENT_TYPE_SPRITE: return art.image && art.mask;
    default: return art.image != nullptr;
    }
}

// The surface drawn k times as large as the bitmap (of `width` x `height`
// bitmap pixels, whatever scale `source` was drawn at), filtered as drawing
// it at that scale would, and marked with the scale so that it draws at the
// bitmap's size.
Surface scaled_surface(cairo_surface_t* source, int width, int height, int k) {
    if (!source) return nullptr;
    Surface surface(cairo_image_surface_create(cairo_image_surface_get_format(source), width * k, height * k));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw HostError("out of memory for a bitmap");
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    cairo_surface_set_device_scale(surface.get(), k, k);
    return surface;
}

std::unique_ptr<RenderBitmap> scale_bitmap(const RenderBitmap& bitmap, int k) {
    auto scaled = std::make_unique<RenderBitmap>();
    scaled->width = bitmap.width;
    scaled->height = bitmap.height;
    scaled->file = bitmap.file;
    scaled->scale = k;
    scaled->image_box = bitmap.image_box;
    scaled->window_box = bitmap.window_box;
    scaled->artwork_box = bitmap.artwork_box;
    scaled->image_tiles = bitmap.fine_image_tiles;
    scaled->fine_image_tiles = bitmap.fine_image_tiles;
    scaled->image = scaled_surface(bitmap.image.get(), bitmap.width, bitmap.height, k);
    scaled->window = scaled_surface(bitmap.window.get(), bitmap.width, bitmap.height, k);
    scaled->artwork = scaled_surface(bitmap.artwork.get(), bitmap.width, bitmap.height, k);
    return scaled;
}

// The scales the art kit drew sets of bitmaps at: <sets>/<k>x/ (k from 2 to
// MAX_DRAWN_SET), each holding art folders as the art folder does.
constexpr int MAX_DRAWN_SET = 8;

std::vector<int> drawn_set_scales(const std::filesystem::path& sets) {
    std::vector<int> scales{1};
    if (sets.empty()) return scales;
    std::error_code ec;
    for (int k = 2; k <= MAX_DRAWN_SET; ++k)
        if (std::filesystem::is_directory(sets / (std::to_string(k) + "x"), ec)) scales.push_back(k);
    return scales;
}

// The set nearest `scale` among those up to `largest` (the larger one of
// two as near: drawn smaller, a bitmap keeps its sharpness).
int nearest_set(const std::vector<int>& scales, double scale, double largest) {
    int best = 1;
    for (int k : scales)
        if (k <= largest && std::abs(k - scale) <= std::abs(best - scale)) best = k;
    return best;
}

// What a gauge's elements give, as one text: each one's values bit for bit
// (so that a NaN that stays NaN is no change), hidden flag and text. Two
// equal texts draw the same picture; the live bench compares them too.
void write_looks(std::span<const ElementState> elements, std::string& out) {
    out.clear();
    for (const ElementState& state : elements) {
        out.append(reinterpret_cast<const char*>(state.values), sizeof state.values);
        out += state.hidden ? '\1' : '\0';
        if (state.text) out.append(state.text, strnlen(state.text, TEXT_BUFFER_SIZE));
        out += '\0';
    }
}

}  // namespace

struct PanelRenderer::State {
    Panel& panel;
    BitmapStore store;
    std::vector<GaugeArt> gauges;
    PanelLayout layout;
    mutable ElementTextDrawer text;
    // The latest panel picture, at `picture_scale` (0: none), and what each
    // gauge's box in it shows.
    double picture_scale = 0;
    std::vector<GaugePicture> pictures;
    mutable std::string looks_now;   // picture_is_current's, kept for its memory
    Image panel_picture;
    Image whole_picture;   // the last one drawn at a fraction of a pixel
    // The bitmaps drawn at the sets' scales, where a set has one (null
    // where it has none), and every bitmap scaled once for a whole scale.
    std::filesystem::path drawn_sets;
    std::vector<int> set_scales{1};
    std::map<std::pair<int, const RenderBitmap*>, std::unique_ptr<RenderBitmap>> drawn_bitmaps;
    std::map<std::pair<int, bool>, std::vector<GaugeArt>> scaled_art;
    std::map<std::pair<int, const RenderBitmap*>, std::unique_ptr<RenderBitmap>> scaled_bitmaps;
    std::map<const RenderBitmap*, Surface> roots_on_panel;   // see draw_gauge_on_panel
    bool tiled_turns = true;
    double largest_prescaled = MAX_SCALE;

    explicit State(Panel& p) : panel(p) {}

    // Where a turned bitmap's content lies: its tiles, or (for holding the
    // tiles to it) its whole content box.
    std::span<const PixelBox> turned_content(const RenderBitmap& bitmap) const {
        if (tiled_turns) return bitmap.image_tiles;
        return {&bitmap.image_box, bitmap.image_box.empty() ? 0u : 1u};
    }

    void draw_element(cairo_t* cr, const ElementState& state, const ElementArt& art) const {
        if (!has_art(state.kind, art)) return;
        switch (state.kind) {
        case ELEMENT_TYPE_STATIC_IMAGE: paint_at(cr, *art.image, state.element->position.x, state.element->position.y); break;
        case ELEMENT_TYPE_NEEDLE: draw_needle(cr, state, art, turned_content(*art.image)); break;
        case ELEMENT_TYPE_STRING:
            text.draw(cr, as<ELEMENT_STRING>(state), state.text, TEXT_BUFFER_SIZE, art.text);
            break;
        case ELEMENT_TYPE_SLIDER: draw_slider(cr, state, art); break;
        case ELEMENT_TYPE_ICON: draw_icon(cr, state, art); break;
        case ELEMENT_TYPE_MOVING_IMAGE: draw_moving_image(cr, state, art); break;
        case ELEMENT_TYPE_SPRITE: draw_sprite(cr, state, art, turned_content(*art.image)); break;
        default: break;
        }
    }

    // Whether the gauge's kept picture still shows what its elements give.
    bool picture_is_current(int gauge) const {
        const GaugePicture& picture = pictures[size_t(gauge)];
        write_looks(panel.elements(gauge), looks_now);
        return !picture.drawn.empty() && picture.drawn == looks_now;
    }
    void keep_looks(int gauge) { write_looks(panel.elements(gauge), pictures[size_t(gauge)].drawn); }

    // The gauges' art for drawing at `scale`: the bitmaps of the set drawn
    // nearest that scale, or the bitmaps themselves where a gauge has no set
    // (art of its own); at a whole scale above 1 every one of them scaled
    // once to it, so that drawing it is a copy and no filtering.
    const std::vector<GaugeArt>& art_at(double scale) {
        // Only the sets up to the largest scale kept prescaled are kept (each
        // takes its scale squared times the art's memory).
        const int set = nearest_set(set_scales, scale, largest_prescaled);
        // Beyond the largest picture scale (a gauge enlarged on a large
        // picture) the bitmaps would take too much memory: filtered instead.
        const bool prescaled = scale > 1 && scale == std::floor(scale) && scale <= largest_prescaled;
        if (!prescaled && set == 1) return gauges;
        const int k = prescaled ? int(scale) : set;
        auto found = scaled_art.find({k, prescaled});
        if (found != scaled_art.end()) return found->second;
        const auto art_for = [&](const RenderBitmap* bitmap) {
            const RenderBitmap* drawn = drawn_bitmap(bitmap, set);
            return prescaled ? scaled_bitmap(drawn ? drawn : bitmap, k) : drawn ? drawn : bitmap;
        };
        std::vector<GaugeArt> scaled = gauges;
        for (GaugeArt& gauge : scaled)
            for (ElementArt& element : gauge.elements) {
                element.image = art_for(element.image);
                element.mask = art_for(element.mask);
                for (const RenderBitmap*& state : element.states) state = art_for(state);
            }
        return scaled_art.emplace(std::make_pair(k, prescaled), std::move(scaled)).first->second;
    }

    // The bitmap as the set of `scale` draws it; null when that set has no
    // such bitmap.
    const RenderBitmap* drawn_bitmap(const RenderBitmap* bitmap, int scale) {
        if (!bitmap || scale == 1) return nullptr;
        const auto key = std::make_pair(scale, bitmap);
        auto found = drawn_bitmaps.find(key);
        if (found != drawn_bitmaps.end()) return found->second.get();
        const std::filesystem::path file = drawn_sets / (std::to_string(scale) + "x") /
                                           bitmap->file.parent_path().filename() / bitmap->file.filename();
        std::error_code ec;
        auto drawn = std::filesystem::exists(file, ec) ? load_drawn_bitmap(file, *bitmap, scale) : nullptr;
        return drawn_bitmaps.emplace(key, std::move(drawn)).first->second.get();
    }

    // The bitmap scaled to k (it is itself when it is drawn at k).
    const RenderBitmap* scaled_bitmap(const RenderBitmap* bitmap, int k) {
        if (!bitmap || bitmap->scale == k) return bitmap;
        auto& made = scaled_bitmaps[{k, bitmap}];
        if (!made) made = scale_bitmap(*bitmap, k);
        return made.get();
    }

    // Draws one gauge with its top left at the current origin of cr, from
    // element `first` on.
    void draw_gauge(cairo_t* cr, int gauge, const std::vector<GaugeArt>& all_art, size_t first = 0) const {
        const GaugeArt& art = all_art[size_t(gauge)];
        const auto elements = panel.elements(gauge);
        within_gauge(cr, gauge, [&] {
            for (size_t i = first; i < elements.size() && i < art.elements.size(); ++i)
                if (!elements[i].hidden) draw_element(cr, elements[i], art.elements[i]);
        });
    }

    // Draws one gauge over its whole box in the panel picture. A root image
    // that covers the box is copied from its copy laid over the panel's
    // colour: the same pixels as the colour and the image over it, for one
    // plain copy.
    void draw_gauge_on_panel(cairo_t* cr, int gauge, const std::vector<GaugeArt>& all_art) {
        const ElementState& root = panel.elements(gauge)[0];
        const RenderBitmap* image = all_art[size_t(gauge)].elements[0].image;
        const bool covers = root.kind == ELEMENT_TYPE_STATIC_IMAGE && !root.hidden && image &&
                            root.element->position.x == 0 && root.element->position.y == 0;
        if (!covers) {
            paint_background(cr);
            draw_gauge(cr, gauge, all_art);
            return;
        }
        Surface& on_panel = roots_on_panel[image];
        if (!on_panel) on_panel = surface_on_panel(*image);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        set_source_at(cr, on_panel.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        draw_gauge(cr, gauge, all_art, 1);
    }

    // Draws one gauge where the layout puts it, at its size there, on a
    // panel picture drawn at `picture_scale`; with `over_box` the panel's
    // colour under it too, over the gauge's whole box (the caller's clip).
    void draw_placed(cairo_t* cr, int gauge, double picture_scale, bool over_box = false) {
        const GaugePlace& place = layout.places[size_t(gauge)];
        const std::vector<GaugeArt>& all_art = art_at(picture_scale * place.scale);
        cairo_save(cr);
        cairo_translate(cr, place.origin.x, place.origin.y);
        cairo_scale(cr, place.scale, place.scale);
        // A gauge drawn at another size than its own may not fill its box
        // to whole pixels: its box takes the colour first.
        if (over_box && place.scale == 1) {
            draw_gauge_on_panel(cr, gauge, all_art);
        } else {
            if (over_box) paint_background(cr);
            draw_gauge(cr, gauge, all_art);
        }
        cairo_restore(cr);
    }

    template <typename Draw>
    void within_gauge(cairo_t* cr, int gauge, Draw&& draw) const {
        const GaugeArt& art = gauges[size_t(gauge)];
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, art.size.x, art.size.y);
        cairo_clip(cr);
        draw();
        cairo_restore(cr);
    }
};

namespace {

void check_scale(double scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale > MAX_SCALE)
        throw HostError("scale " + std::to_string(scale) + " is outside (0, " + std::to_string(int(MAX_SCALE)) + "]");
}

int scaled(int length, double scale) { return std::max(1, int(std::lround(length * scale))); }

// Runs `draw` on the pixels of `image`, in its own pixel coordinates, drawing
// straight into them (ARGB32 rows are exactly width * 4 bytes, so no copy is
// needed).
template <typename Draw>
void draw_on(Image& image, Draw&& draw) {
    static_assert(sizeof(uint32_t) == 4);
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width) != image.width * 4)
        throw HostError("unexpected row layout for a " + std::to_string(image.width) + "-pixel picture");
    Surface surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                                        CAIRO_FORMAT_ARGB32, image.width, image.height,
                                                        image.width * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw HostError("cannot draw a picture");
    // Held so that a drawing that throws (a bad bitmap met on the way)
    // still lets its context go.
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    draw(context.get());
    const cairo_status_t status = cairo_status(context.get());
    cairo_surface_flush(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) throw HostError(std::string("drawing failed: ") + cairo_status_to_string(status));
}

// Runs `draw` on a fresh transparent picture of `size` gauge pixels at `scale`.
template <typename Draw>
Image draw_picture(PIXPOINT size, double scale, Draw&& draw) {
    check_scale(scale);
    Image image;
    image.width = scaled(size.x, scale);
    image.height = scaled(size.y, scale);
    image.pixels.assign(size_t(image.width) * size_t(image.height), 0u);
    draw_on(image, [&](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        draw(cr);
    });
    return image;
}

}  // namespace

PanelRenderer::PanelRenderer(Panel& panel, const std::filesystem::path& art_dir, const std::optional<PanelLayoutFile>& layout,
                             const std::filesystem::path& drawn_sets)
    : state_(std::make_unique<State>(panel)) {
    state_->drawn_sets = drawn_sets;
    state_->set_scales = drawn_set_scales(drawn_sets);
    std::vector<GaugeBox> boxes;
    for (int g = 0; g < panel.gauge_count(); ++g) {
        state_->gauges.push_back(load_gauge_art(state_->store, art_dir, panel, g));
        boxes.push_back({panel.gauge(g).name(), state_->gauges.back().size});
    }
    state_->layout = layout ? lay_out_panel(boxes, *layout) : lay_out_panel(boxes);
}

PanelRenderer::~PanelRenderer() = default;

void PanelRenderer::check_gauge(int gauge) const {
    if (gauge < 0 || gauge >= int(state_->gauges.size())) throw HostError("no gauge " + std::to_string(gauge) + " on the panel");
}

Image PanelRenderer::render_gauge(int gauge, double scale) const {
    check_gauge(gauge);
    return draw_picture(gauge_size(gauge), scale,
                        [&](cairo_t* cr) { state_->draw_gauge(cr, gauge, state_->art_at(scale)); });
}

Image PanelRenderer::render_gauge_box(int gauge, double scale) const {
    Image image;
    render_gauge_box(gauge, scale, image);
    return image;
}

void PanelRenderer::render_gauge_box(int gauge, double scale, Image& into) const {
    check_gauge(gauge);
    check_scale(scale);
    const PIXPOINT origin = gauge_origin(gauge), box = gauge_box(gauge);
    const int width = scaled(box.x, scale), height = scaled(box.y, scale);
    if (into.width != width || into.height != height || into.pixels.size() != size_t(width) * size_t(height))
        into = Image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0u)};
    draw_on(into, [&](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -origin.x, -origin.y);
        state_->draw_placed(cr, gauge, scale, true);
    });
}

std::string PanelRenderer::gauge_looks(int gauge) const {
    check_gauge(gauge);
    std::string looks;
    write_looks(state_->panel.elements(gauge), looks);
    return looks;
}

// The art chosen for each scale may change with the limit.
void PanelRenderer::set_largest_prescaled_scale(int scale) const {
    state_->largest_prescaled = scale;
    state_->scaled_art.clear();
    discard_pictures();
}

// The pictures' memory is kept for the next ones (the panel picture's
// background stays as it is: every gauge's box is drawn over whole).
void PanelRenderer::discard_pictures() const {
    for (GaugePicture& picture : state_->pictures) picture.drawn.clear();
}

Image PanelRenderer::render_text(int gauge, int element, std::string_view text, double scale) const {
    check_gauge(gauge);
    const auto elements = state_->panel.elements(gauge);
    if (element < 1 || element > int(elements.size()) || elements[size_t(element - 1)].kind != ELEMENT_TYPE_STRING)
        throw HostError("element " + std::to_string(element) + " of " + state_->panel.gauge(gauge).name() +
                        " is not a string");
    const ElementState& state = elements[size_t(element - 1)];
    const std::string buffer(text.substr(0, TEXT_BUFFER_SIZE - 1));
    return draw_picture(gauge_size(gauge), scale, [&](cairo_t* cr) {
        state_->within_gauge(cr, gauge, [&] {
            state_->text.draw(cr, as<ELEMENT_STRING>(state), buffer.c_str(), TEXT_BUFFER_SIZE,
                              state_->gauges[size_t(gauge)].elements[size_t(element - 1)].text);
        });
    });
}

const Image& PanelRenderer::render_panel(double scale) const {
    check_scale(scale);
    State& s = *state_;
    // At a fraction of a pixel the gauges' edges would fall between pixels:
    // such pictures are drawn whole.
    if (scale != std::floor(scale)) return s.whole_picture = draw_whole_panel(scale);
    if (scale != s.picture_scale) {
        s.picture_scale = scale;
        s.pictures.assign(s.gauges.size(), GaugePicture{});
        s.panel_picture = draw_picture(panel_size(), scale, paint_background);
    }
    std::vector<int> redrawn;
    for (int g = 0; g < int(s.gauges.size()); ++g)
        if (!s.picture_is_current(g)) redrawn.push_back(g);
    if (!redrawn.empty()) {
        // Each changed gauge's box, panel colour first, drawn over in place:
        // the gauges do not overlap, so the others' pixels stay as they are.
        // The box is whole panel pixels, so no edge pixel keeps a trace of
        // the picture before.
        draw_on(s.panel_picture, [&](cairo_t* cr) {
            cairo_scale(cr, scale, scale);
            for (int g : redrawn) {
                const PIXPOINT origin = gauge_origin(g), box = gauge_box(g);
                cairo_save(cr);
                cairo_rectangle(cr, origin.x, origin.y, box.x, box.y);
                cairo_clip(cr);
                s.draw_placed(cr, g, scale, true);
                cairo_restore(cr);
                s.keep_looks(g);
            }
        });
    }
    return s.panel_picture;
}

Image PanelRenderer::draw_whole_panel(double scale) const {
    return draw_picture(panel_size(), scale, [&](cairo_t* cr) {
        paint_background(cr);
        for (int g = 0; g < int(state_->gauges.size()); ++g) state_->draw_placed(cr, g, scale);
    });
}

void PanelRenderer::set_tiled_turns(bool on) const {
    state_->tiled_turns = on;
    discard_pictures();
}

PIXPOINT PanelRenderer::gauge_origin(int gauge) const { return state_->layout.places.at(size_t(gauge)).origin; }

double PanelRenderer::gauge_scale(int gauge) const { return state_->layout.places.at(size_t(gauge)).scale; }

PIXPOINT PanelRenderer::gauge_box(int gauge) const { return placed_size(gauge_size(gauge), gauge_scale(gauge)); }

PIXPOINT PanelRenderer::gauge_size(int gauge) const { return state_->gauges.at(size_t(gauge)).size; }

PIXPOINT PanelRenderer::panel_size() const { return state_->layout.size; }

size_t PanelRenderer::bitmap_count() const { return state_->store.size(); }

}  // namespace panelhost
