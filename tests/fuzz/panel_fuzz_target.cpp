// Fuzz target over the whole panel: the input picks token values from a pool
// rich in hazards and boundaries, switch values from the whole 32-bit range
// and clicks inside, on the edges of and outside every mouse rectangle, cycle
// after cycle. After every cycle it checks what must hold for any input:
// every text ends inside its buffer, the image flags change only in the bits
// the gauges may touch, and every visibility decision is made afresh.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "panel.h"

namespace {

using panelhost::Panel;

const double hazard_pool[] = {
    NAN, -NAN, INFINITY, -INFINITY, 1e308, -1e308, DBL_MAX, -DBL_MAX, 1e-310, -1e-310, 4.9e-324, DBL_MIN,
    0.0, -0.0, 1.0, -1.0, 0.5, 0.999, 2.0, 3.0, 5.0, 10.0, 10.5, 20.0, 20.9, 21.0, 26.6, 44.0, 50.0, 59.9,
    60.0, 78.0, 80.0, 82.0, 83.0, 90.0, 99.0, 100.0, 127.0, -127.0, 128.0, 140.9, 141.0, 180.0, 250.0,
    251.0, 300.0, 301.0, 359.0, 359.6, 360.0, 899.0, 900.0, 1000.0, 1013.25, 1500.0, 1501.0, 16384.0,
    20480.0, 28000.0, 30000.0, 32000.0, 34000.0, 36000.0, 38000.0, 40000.0, 55500.0, 185000.0, -49.0,
    -49.5, -50.0, 29.92, 30.0, 29.999999999999996, 9999.5, 10000.0, 12340.0, 2147483647.0, 2147483648.0,
    -2147483648.0, -2147483649.0, 4294967296.0, 1e10, -1e10, 3.4028235677973366e38, 1e39,
};

const int32_t switch_pool[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, INT32_MAX, INT32_MIN, INT32_MAX - 1, 100, -100};

struct FuzzPanel {
    Panel& panel;
    std::vector<std::vector<char>> ever_hidden, ever_shown;   // per gauge, per element
};

bool is_nav_display(Panel& panel, int gauge) { return panel.gauge(gauge).name() == "qNavdsp"; }

void check_texts_and_flags(Panel& panel) {
    for (int g = 0; g < panel.gauge_count(); ++g) {
        const uint32_t allowed = IMAGE_FLAG_HIDDEN | (is_nav_display(panel, g) ? IMAGE_FLAG_UPDATED : 0u);
        int position = 0;
        for (const panelhost::ElementState& e : panel.elements(g)) {
            ++position;
            if (e.text && !std::memchr(e.text, 0, panelhost::TEXT_BUFFER_SIZE)) fuzz_fail(panel, g, position, "text not terminated in its buffer");
            if ((e.element->image_flags & ~allowed) != IMAGE_FLAGS_DEFAULT) fuzz_fail(panel, g, position, "image flags changed outside the hidden bit");
        }
    }
}

// A callback that hides under a condition must also show when it does not
// hold: flipping the flag of every element seen in both states and walking
// again must give the same visibility.
void check_visibility_is_recomputed(FuzzPanel& fp) {
    Panel& panel = fp.panel;
    for (int g = 0; g < panel.gauge_count(); ++g) {
        auto elements = panel.elements(g);
        std::vector<char> before(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            before[i] = elements[i].hidden;
            (before[i] ? fp.ever_hidden : fp.ever_shown)[size_t(g)][i] = 1;
        }
        for (size_t i = 0; i < elements.size(); ++i)
            if (fp.ever_hidden[size_t(g)][i] && fp.ever_shown[size_t(g)][i])
                elements[i].element->image_flags ^= IMAGE_FLAG_HIDDEN;
        panel.walk_elements(g);
        for (size_t i = 0; i < elements.size(); ++i)
            if (bool(before[i]) != elements[i].hidden)
                fuzz_fail(panel, g, int(i + 1), "visibility depends on the previous hidden flag");
    }
}

void deliver_click(Panel& panel, FuzzInput& in) {
    const int g = int(in.byte() % uint8_t(panel.gauge_count()));
    std::vector<const MOUSERECT*> children;
    for (const MOUSERECT* r = panel.gauge(g).header().mouse_rect; r->rect_type != MOUSE_RECT_EOL; ++r)
        if (r->rect_type == MOUSE_RECT_CHILD) children.push_back(r);
    const uint8_t how = in.byte();
    if (children.empty() || how % 8 == 7) {
        panel.click(g, int32_t(in.u32()), int32_t(in.u32()));
        return;
    }
    const PIXBOX& b = children[in.byte() % children.size()]->relative_box;
    // inside, the four edges just in and just out, and a corner
    const int32_t xs[] = {b.x + b.w / 2, b.x, b.x + b.w - 1, b.x + b.w, b.x - 1, b.x + b.w / 2, b.x + b.w / 2, b.x - 1};
    const int32_t ys[] = {b.y + b.h / 2, b.y + b.h / 2, b.y + b.h / 2, b.y + b.h / 2, b.y + b.h / 2, b.y, b.y + b.h, b.y - 1};
    panel.click(g, xs[how % 8], ys[how % 8]);
}

void set_token(Panel& panel, FuzzInput& in) {
    // Every token of the catalogue: the gauges read them all.
    const TokenInfo& info = TOKEN_CATALOGUE[in.byte() % TOKEN_CATALOGUE_SIZE];
    const int32_t token = info.number;
    const uint8_t how = in.byte();
    if (info.form == TokenForm::text) {
        panel.tokens().set_text(token, in.text(panelhost::TOKEN_TEXT_MAX));
    } else if (info.form == TokenForm::integer) {
        panel.tokens().set_integer(token, int32_t(in.u32()));
    } else if (how < 200) {
        panel.tokens().set_number(token, hazard_pool[how % (sizeof hazard_pool / sizeof hazard_pool[0])]);
    } else {
        panel.tokens().set_number(token, in.f64());
    }
}

void set_switch(Panel& panel, FuzzInput& in) {
    const auto& names = panelhost::panel_switch_names();
    const std::string& name = names[in.byte() % names.size()];
    const uint8_t how = in.byte();
    panel.set_switch(name, how < 200 ? switch_pool[how % (sizeof switch_pool / sizeof switch_pool[0])] : int32_t(in.u32()));
}

}  // namespace

namespace {

std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> items;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::vector<std::string> built_gauges_in_panel_order() {
    const std::vector<std::string> built = split_list(PANEL_FUZZ_GAUGES);
    std::vector<std::string> ordered;
    for (const std::string& name : panelhost::default_panel_order())
        if (std::find(built.begin(), built.end(), name) != built.end()) ordered.push_back(name);
    return ordered;
}

}  // namespace

const std::vector<std::string>& fuzz_gauges() {
    static const std::vector<std::string> gauges = built_gauges_in_panel_order();
    return gauges;
}

int fuzz_one_input(const uint8_t* data, size_t size) {
    const std::vector<std::string>& gauges = fuzz_gauges();
    FuzzInput in(data, size);
    Panel panel(gauges, fuzz_module_dir());
    for (const std::string& name : panelhost::panel_switch_names()) panel.publish_switch(name);
    panel.start();
    FuzzPanel fp{panel, {}, {}};
    for (int g = 0; g < panel.gauge_count(); ++g) {
        fp.ever_hidden.emplace_back(panel.elements(g).size(), 0);
        fp.ever_shown.emplace_back(panel.elements(g).size(), 0);
    }
    constexpr int MAX_CYCLES = 48;
    for (int cycle = 0; cycle < MAX_CYCLES && !in.empty(); ++cycle) {
        for (int step = 0; step < 16 && !in.empty(); ++step) {
            const uint8_t op = in.byte();
            if (op < 150)
                set_token(panel, in);
            else if (op < 220)
                set_switch(panel, in);
            else if (op < 250)
                deliver_click(panel, in);
            else
                break;
        }
        panel.run_cycle();
        check_texts_and_flags(panel);
        check_visibility_is_recomputed(fp);
        panel.clear_events();
    }
    return 0;
}
