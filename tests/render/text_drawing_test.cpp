// String elements: without a style of their own the font cell fills the box
// height and the text starts at the box's left edge; a style sets the face,
// the cell, a right-hand column and a room. Text stays inside its box, at any
// scale and in any order.
#include <gtest/gtest.h>

#include <cairo.h>

#include <set>
#include <string>

#include "bitmap_store.h"
#include "image_io.h"
#include "text_drawing.h"

namespace panelhost {
namespace {

ELEMENT_STRING string_element(PIXPOINT at, PIXPOINT box, const char* face, int weight, uint32_t bg = 0) {
    ELEMENT_STRING e{};
    e.header.element_type = ELEMENT_TYPE_STRING;
    e.header.position = at;
    e.img_size = box;
    e.fg_color = 0xFFFFFF;
    e.bg_color = bg;
    e.font_face = face;
    e.font_weight = weight;
    return e;
}

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
    int height() const { return bottom - top + 1; }
};

// Where white-ish ink lies (picture pixels).
Ink ink_of(const Image& image) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            if ((p >> 24) < 128 || (p & 0xFF) < 128) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// Draws the strings in order on a transparent 200 x 100 gauge at `scale`.
Image draw_strings(ElementTextDrawer& drawer, std::vector<std::pair<const ELEMENT_STRING*, const char*>> strings,
                   double scale) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(200 * scale), int(100 * scale)));
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    for (const auto& [element, text] : strings) drawer.draw(cr, *element, text, 256);
    cairo_destroy(cr);
    return image_of(surface.get());
}

// One string in a style of its own, on a fresh drawer and a 200 x 100 gauge at scale 1.
Image draw_styled(const ELEMENT_STRING& element, const char* text, const TextStyle& style) {
    ElementTextDrawer drawer;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100));
    cairo_t* cr = cairo_create(surface.get());
    drawer.draw(cr, element, text, 256, style);
    cairo_destroy(cr);
    return image_of(surface.get());
}

TEST(CaptionDrawer, TheFontCellIsAsHighAsTheBoxAndTheTextStartsAtItsLeftEdge) {
    struct Row {
        const char* face;
        int weight;
        int box_height;
    } rows[] = {{"Courier New", 100, 18}, {"Courier New", 100, 50}, {"Arial", 200, 12}, {"Arial", 200, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.face << " " << row.box_height);
        ElementTextDrawer drawer;
        const ELEMENT_STRING e = string_element({20, 10}, {170, row.box_height}, row.face, row.weight);
        const Ink ink = ink_of(draw_strings(drawer, {{&e, "0123"}}, 1.0));
        ASSERT_TRUE(ink.any());
        // Digits take roughly 55 to 75 per cent of the cell in both faces.
        EXPECT_GE(ink.height(), 0.5 * row.box_height);
        EXPECT_LE(ink.height(), 0.8 * row.box_height);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.bottom, 10 + row.box_height - 1);
        EXPECT_GE(ink.left, 20);
        EXPECT_LE(ink.left, 20 + row.box_height / 4);
    }
}

TEST(CaptionDrawer, TextKeepsItsPlaceAtEveryScaleWhateverWasDrawnBefore) {
    ElementTextDrawer drawer;
    const ELEMENT_STRING first = string_element({80, 4}, {100, 16}, "Arial", 200);
    const ELEMENT_STRING second = string_element({30, 40}, {150, 12}, "Arial", 200);
    const Ink alone = ink_of(draw_strings(drawer, {{&second, "10.0"}}, 1.0));
    for (double scale : {1.0, 3.0, 0.5, 2.0}) {
        SCOPED_TRACE(scale);
        ElementTextDrawer fresh;
        const Image picture = draw_strings(fresh, {{&first, "090"}, {&second, "10.0"}}, scale);
        // Only the second string's rows.
        Image rows_of_second = picture;
        for (int y = 0; y < int(32 * scale); ++y)
            for (int x = 0; x < picture.width; ++x) rows_of_second.pixels[size_t(y) * size_t(picture.width) + size_t(x)] = 0;
        const Ink ink = ink_of(rows_of_second);
        ASSERT_TRUE(ink.any());
        EXPECT_NEAR(ink.top, alone.top * scale, 2.0);
        EXPECT_NEAR(ink.height(), alone.height() * scale, 2.0 + scale);
        EXPECT_NEAR(ink.left, alone.left * scale, 2.0);
    }
}

TEST(CaptionDrawer, TextIsClippedToItsBox) {
    ElementTextDrawer drawer;
    const ELEMENT_STRING e = string_element({20, 10}, {54, 12}, "Arial", 200);
    std::string long_text = "TO" + std::string(200, ' ') + "0";
    const Ink to = ink_of(draw_strings(drawer, {{&e, long_text.c_str()}}, 1.0));
    ASSERT_TRUE(to.any());
    EXPECT_LT(to.right, 20 + 54);
    const Ink wide = ink_of(draw_strings(drawer, {{&e, "WWWWWWWWWWWWWWWWWW"}}, 1.0));
    EXPECT_EQ(wide.right, 20 + 54 - 1);
}

TEST(CaptionDrawer, AReadoutALittleTooWideIsDrawnSmallerWithAllItsDigits) {
    ElementTextDrawer drawer;
    // The EPR readout's box: four digits at the 50-pixel cell need some 106 pixels.
    const ELEMENT_STRING e = string_element({10, 10}, {86, 50}, "Courier New", 100);
    const Ink fits = ink_of(draw_strings(drawer, {{&e, "1.3"}}, 1.0));
    const Ink shrunk = ink_of(draw_strings(drawer, {{&e, "1.32"}}, 1.0));
    ASSERT_TRUE(fits.any() && shrunk.any());
    EXPECT_LE(shrunk.right, 10 + 86 - 1);
    EXPECT_GT(shrunk.right, 10 + 86 - 8) << "the last digit ends at the box's edge, not cut off";
    EXPECT_LT(shrunk.height(), fits.height()) << "smaller characters";
    EXPECT_GT(shrunk.top, fits.top) << "centred on the box's height";
}

TEST(CaptionDrawer, ARightAlignedTextEndsAtItsColumnWhateverItsPadding) {
    // "%3.0f" pads with spaces narrower than the digits in a proportional face.
    const TextStyle style{"Liberation Sans Narrow", 11, TextAlign::right, 90, {}};
    const ELEMENT_STRING e = string_element({60, 20}, {100, 12}, "Arial", 200);
    struct Row {
        const char* text;
        int digits;
    } rows[] = {{"  5", 1}, {" 80", 2}, {"160", 3}};
    int previous_left = 1 << 30;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Ink ink = ink_of(draw_styled(e, row.text, style));
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.right, 88);
        EXPECT_LE(ink.right, 89);
        EXPECT_LT(ink.left, previous_left) << "more digits reach further left";
        previous_left = ink.left;
    }
}

TEST(CaptionDrawer, TextStaysInsideItsRoomWhereTheBoxReachesFurther) {
    // A box past the screen's edge: the room ends the text, shrinking a readout a little too wide.
    // Five characters 7.4 pixels wide need 37 pixels; the room gives 33.
    const TextStyle style{{}, 14, TextAlign::left, 0, {20, 10, 55, 40}};
    const ELEMENT_STRING e = string_element({22, 12}, {150, 18}, "Courier New", 100);
    const Ink wide = ink_of(draw_styled(e, "35000", style));
    const Ink narrow = ink_of(draw_styled(e, "350", style));
    ASSERT_TRUE(wide.any() && narrow.any());
    EXPECT_LE(wide.right, 54);
    EXPECT_GT(wide.right, 48) << "all five digits, not cut off";
    EXPECT_LT(wide.height(), narrow.height()) << "drawn smaller";
}

TEST(CaptionDrawer, ABackgroundLiesBehindTheCharactersOnlyAndZeroIsNone) {
    struct Row {
        uint32_t bg;
        uint32_t inside_text, beyond_text;   // pixel at the box's bottom row
    } rows[] = {{0x080808, 0xFF080808, 0}, {0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bg);
        ElementTextDrawer drawer;
        const ELEMENT_STRING e = string_element({30, 17}, {152, 12}, "Arial", 200, row.bg);
        const Image picture = draw_strings(drawer, {{&e, "10.0"}}, 1.0);
        auto at = [&](int x, int y) { return picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)]; };
        EXPECT_EQ(at(31, 28), row.inside_text);
        EXPECT_EQ(at(150, 28), row.beyond_text);
        EXPECT_EQ(at(31, 29), 0u) << "below the box";
    }
}

// Texts are drawn from their layout's glyphs straight with Cairo, laid out
// again only when their characters or the picture's scale change; the
// pictures must be Pango's own, pixel for pixel: both faces, shrunk and
// right-aligned readouts, a background, a character the faces lack (which
// only Pango draws), texts and scales changing on one drawer.
TEST(CaptionDrawer, GlyphsDrawnStraightGiveThePicturePangoDraws) {
    const TextStyle right{"Liberation Sans Narrow", 11, TextAlign::right, 90, {}};
    const TextStyle room{{}, 14, TextAlign::left, 0, {20, 10, 55, 40}};
    const ELEMENT_STRING mono = string_element({10, 10}, {86, 50}, "Courier New", 100);
    const ELEMENT_STRING sans = string_element({60, 70}, {100, 12}, "Arial", 200, 0x080808);
    const ELEMENT_STRING roomy = string_element({22, 12}, {150, 18}, "Courier New", 100);
    struct Row {
        const ELEMENT_STRING* element;
        TextStyle style;
        std::vector<const char*> texts;   // drawn one after the other
    } rows[] = {
        {&mono, {}, {"1.3", "1.32", "0.98"}},
        {&sans, right, {"  5", "160", "270\xb0/45"}},
        {&roomy, room, {"35000", "350"}},
        {&sans, {}, {"TO", "\x01\x7f"}},
    };
    for (const Row& row : rows) {
        // Two drawers through the same texts and scales.
        ElementTextDrawer straight, pango;
        pango.draw_through_pango(true);
        for (double scale : {1.0, 2.0, 1.5, 1.0})
            for (const char* text : row.texts) {
                SCOPED_TRACE(testing::Message() << "'" << text << "' at " << scale);
                const auto draw = [&](ElementTextDrawer& drawer) {
                    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(200 * scale), int(100 * scale)));
                    cairo_t* cr = cairo_create(surface.get());
                    cairo_scale(cr, scale, scale);
                    drawer.draw(cr, *row.element, text, 256, row.style);
                    cairo_destroy(cr);
                    return image_of(surface.get());
                };
                const Image expected = draw(pango);
                EXPECT_TRUE(ink_of(expected).any() || row.element->bg_color != 0);
                EXPECT_EQ(draw(straight).pixels, expected.pixels);
            }
    }
}

// The styles name these faces; a missing one would fall back unseen to some other face.
TEST(CaptionDrawer, TheFacesTheStylesNameAreInstalled) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    std::set<std::string> installed;
    for (int i = 0; i < count; ++i) installed.insert(pango_font_family_get_name(families[i]));
    g_free(families);
    for (const char* face : {"Liberation Mono", "Liberation Sans", "Liberation Sans Narrow"})
        EXPECT_EQ(installed.count(face), 1u) << face << " (fonts-liberation)";
}

TEST(CaptionDrawer, FacesAndCharacters) {
    EXPECT_EQ(resolve_font_family("Courier New"), "Liberation Mono");
    EXPECT_EQ(resolve_font_family("Arial"), "Liberation Sans");
    EXPECT_EQ(resolve_font_family("DejaVu Sans"), "DejaVu Sans");
    struct Row {
        const char* text;
        size_t max;
        std::string utf8;
    } rows[] = {{"270\xb0/45", 256, "270\xc2\xb0/45"}, {"ABCDEF", 3, "ABC"}, {"", 256, ""}};
    for (const Row& row : rows) EXPECT_EQ(text_as_utf8(row.text, row.max), row.utf8);
    EXPECT_EQ(text_as_utf8(nullptr, 10), "");
}

}  // namespace
}  // namespace panelhost
