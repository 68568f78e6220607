// The element chain as a gauge declares it: the records the panel walks are
// the table's rows in order, each linked to the next by a list of one, the
// last by none, all pointing at the one gauge header.
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "gauge_frame.h"

namespace {

// The tests compare the addresses of these three functions with what the records and the header
// hold, and call none of them, so constant results are enough.
double icon_state(ELEMENT_ICON*) { return 1; }
double needle_value(ELEMENT_NEEDLE*) { return 0.5; }
void service(GAUGEHDR*, int32_t, uint32_t) {}

// Two calibration points. The needle's record must hold this array's own address, so a table of
// equal values elsewhere would not pass.
const NONLINEARITY dial[] = {calibration(0, 10, 0.0), calibration(10, 0, 1.0)};
constexpr auto mouse_areas = mouse_table();   // it takes no clicks
// The declaration below takes the address of these records, so they need static storage and must
// come before it.
MouseRecords<mouse_areas.COUNT> mouse = mouse_records(mouse_areas);

// Three icons made from a table of their own, set into the chain as one run.
constexpr int32_t LAMP_IDS[] = {0x500, 0x600, 0x700};
// Parallel to LAMP_IDS: the lambda below reads both arrays with the same index, so their lengths
// and order must stay in step.
constexpr const char* LAMP_NAMES[] = {"lamp_a", "lamp_b", "lamp_c"};
// The lambda is called for 0, 1 and 2, which puts the lamps at x 0, 10 and 20, all with y 5. The
// run's bounds are written out, so a longer table needs a new upper bound here.
constexpr auto lamps = element_run<0, 3>(
    [](auto i) { return element(LAMP_NAMES[i], icon(LAMP_IDS[i], {int32_t(i) * 10, 5}, no_var(), icon_state, 2)); });

constexpr auto chain = element_chain(
    element("face", static_image(0x100, {0, 0})),
    lamps,
    element("pointer", needle(0x200, {50, 50}, {3, 4}, token_var("altitude"), needle_value, dial)));

// The declaration is given its own address because its header and records point into the object
// itself. A copy would still point at this one, so it has to stay where it is declared.
constinit GaugeDeclaration<decltype(chain)> gauge = declare_gauge(&gauge, "probe", chain, mouse.rects, service);

// Names and positions are there to read at compile time.
static_assert(element_count(chain) == 5);
// Positions count from one, which leaves zero to mean that no element has the name. The list of
// names counts from zero, so lamp_c is names[3] though it is the fourth element.
static_assert(element_position(chain, "face") == 1);
static_assert(element_position(chain, "lamp_b") == 3);
static_assert(element_position(chain, "pointer") == 5);
static_assert(element_position(chain, "nothing") == 0);
static_assert(element_names(chain)[3] == "lamp_c");
static_assert(element_names_unique(chain));
static_assert(!element_names_unique(
    element_chain(element("a", static_image(1, {0, 0})), element("a", static_image(2, {0, 0})))));
// An empty name fails the check even when it is the only one.
static_assert(!element_names_unique(element_chain(element("", static_image(1, {0, 0})))));

std::vector<ELEMENT_HEADER*> walk(GAUGEHDR& header) {
    std::vector<ELEMENT_HEADER*> seen;
    for (ELEMENT_HEADER* e = *header.elements_list; e; e = e->next_element ? e->next_element[0] : nullptr) {
        seen.push_back(e);
        if (e->next_element) {
            EXPECT_EQ(e->next_element[1], nullptr) << "a list of one element";
        }
        // A chain linked back on itself would never end, so the walk gives up after eleven records
        // and the size check in the caller fails instead. A test chain of more than ten elements
        // needs a higher limit.
        if (seen.size() > 10) break;
    }
    return seen;
}

TEST(ElementChain, TheHeaderPointsAtTheRootAndKeepsItsValues) {
    const GAUGEHDR& h = gauge.header;
    EXPECT_EQ(h.gauge_header_version, GAUGE_HEADER_VERSION);
    EXPECT_STREQ(h.gauge_name, "probe");
    EXPECT_EQ(h.elements_list, &gauge.root);
    EXPECT_EQ(h.size_x_mm, 100u);
    EXPECT_EQ(h.size_y_mm, 0u);
    EXPECT_EQ(h.mouse_rect, mouse.rects);
    EXPECT_EQ(h.gauge_callback, &service);
    EXPECT_EQ(h.user_data, 0u);
    EXPECT_EQ(h.query_routine, nullptr);
    EXPECT_EQ(h.kill_routine, nullptr);
}

TEST(ElementChain, RowsAreLinkedInTableOrder) {
    const std::vector<ELEMENT_HEADER*> seen = walk(gauge.header);
    struct Want {
        int32_t kind, resource;
        PIXPOINT position;
    };
    const Want want[] = {{ELEMENT_TYPE_STATIC_IMAGE, 0x100, {0, 0}}, {ELEMENT_TYPE_ICON, 0x500, {0, 5}},
                         {ELEMENT_TYPE_ICON, 0x600, {10, 5}},       {ELEMENT_TYPE_ICON, 0x700, {20, 5}},
                         {ELEMENT_TYPE_NEEDLE, 0x200, {50, 50}}};
    // This has to stop the test on a mismatch, because the loop below indexes want by the number
    // of records seen.
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(element_names(chain)[i]);
        EXPECT_EQ(seen[i]->element_type, want[i].kind);
        EXPECT_EQ(seen[i]->resource_id, want[i].resource);
        EXPECT_EQ(seen[i]->position.x, want[i].position.x);
        EXPECT_EQ(seen[i]->position.y, want[i].position.y);
        EXPECT_EQ(seen[i]->gauge_header, &gauge.header);
        EXPECT_EQ(seen[i]->previous_element, nullptr);
        EXPECT_EQ(seen[i]->failure_systems, no_failures);
        EXPECT_EQ(seen[i]->image_flags, IMAGE_FLAGS_DEFAULT);
    }
    EXPECT_EQ(seen.back()->next_element, nullptr) << "nothing after the last element";
}

TEST(ElementChain, EachRecordKeepsItsKindsSettings) {
    // The cast relies on the last record being the needle, which RowsAreLinkedInTableOrder checks
    // by its element type.
    const auto* pointer = reinterpret_cast<const ELEMENT_NEEDLE*>(walk(gauge.header).back());
    EXPECT_EQ(pointer->source_var.id, token_number("altitude"));
    EXPECT_EQ(pointer->update_cb, &needle_value);
    EXPECT_EQ(pointer->nonlinearity_table, dial);
    EXPECT_EQ(pointer->nonlinearity_table_size, 2);
    EXPECT_EQ(pointer->header.ofs.x, 3);
    EXPECT_EQ(pointer->header.ofs.y, 4);
    // Index 2 is lamp_b, the middle of the run, so the settings are checked on a record that came
    // through element_run.
    const auto* lamp = reinterpret_cast<const ELEMENT_ICON*>(walk(gauge.header)[2]);
    EXPECT_EQ(lamp->update_cb, &icon_state);
    EXPECT_EQ(lamp->switch_type, ICON_SWITCH_TYPE_STEP_TO);
    EXPECT_EQ(lamp->switch_count, 2);
}

}  // namespace
