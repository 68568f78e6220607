// String elements drawn with Pango in the style the panel gives the gauge's
// texts (face, font cell, alignment, the room they may show in): the font
// cell centred on the box's height, the text clipped to the box and its room,
// on its background colour (behind the characters; 0 is none). Without a
// style of its own a text takes the face the element names, a cell as high
// as the box and the box's left edge.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "gauge_records.h"
#include "text_layout.h"

namespace panelhost {

// The installed face that stands in for a face the gauges name.
std::string_view resolve_font_family(std::string_view face);

// The gauge's text as UTF-8: the buffer holds single-byte characters, read
// as Latin-1, up to its NUL or `max_length`.
std::string text_as_utf8(const char* text, size_t max_length);

class ElementTextDrawer {
public:
    ElementTextDrawer();
    ~ElementTextDrawer();
    ElementTextDrawer(const ElementTextDrawer&) = delete;
    ElementTextDrawer& operator=(const ElementTextDrawer&) = delete;

    // Draws `text` for `element` at its box (gauge coordinates on `cr`). An
    // element keeps the style it was first drawn with.
    void draw(cairo_t* cr, const ELEMENT_STRING& element, const char* text, size_t max_length,
              const TextStyle& style = {});

    // On: every text is laid out for each drawing and goes through Pango's
    // renderer, instead of being laid out only when it or the scale changes
    // and its glyphs drawn straight (the same picture; for the tests that
    // hold the one to the other).
    void draw_through_pango(bool on) { through_pango_ = on; }

    // The absolute font size (Pango units) that gives a cell `cell_height` pixels high.
    int font_size_for_cell(std::string_view family, int weight, int cell_height);

private:
    struct CachedLayout;
    CachedLayout& layout_for(const ELEMENT_STRING& element, const TextStyle& style);
    PangoContext* new_context() const;

    PangoFontMap* font_map_ = nullptr;
    PangoContext* context_ = nullptr;
    std::map<std::tuple<std::string, int, int>, int> font_sizes_;
    std::map<const ELEMENT_STRING*, std::unique_ptr<CachedLayout>> layouts_;
    bool through_pango_ = false;
};

}  // namespace panelhost
