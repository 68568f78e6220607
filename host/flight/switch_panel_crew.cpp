/*
 * Turns wanted switch settings into clicks on the gauge that publishes them. The constructor
 * stores the centre of each named mouse area; add_clicks compares wanted with published values,
 * and its helpers find the matching control by its words. Without such a gauge no clicks are
 * added.
 */
#include "switch_panel_crew.h"

#include "element_names.h"
#include "host_error.h"

namespace panelhost::demo {
namespace {

// The selector's position the inertial reference state it publishes stands
// for: OFF, ALIGN, then NAV while aligning and once aligned.
int32_t irs_position(int32_t irs) { return irs <= 0 ? 0 : (irs == 1 ? 1 : 2); }

// A switch with no published value counts as 0.
int32_t value_of(const Registry& published, const char* name) { return published.value(name).value_or(0); }

}  // namespace

SwitchPanelCrew::SwitchPanelCrew(Panel& panel) : gauge_(panel.registry().publisher("power")) {
    // Must come before the lookup below, which needs a gauge name.
    if (gauge_.empty()) return;
    for (const NamedArea& area : named_mouse_areas(panel.gauge(panel.gauge_index(gauge_)))) {
        const PIXBOX& box = area.rect->relative_box;
        controls_.push_back({area.does, Click{gauge_, box.x + box.w / 2, box.y + box.h / 2}});
    }
}

// The words must match the gauge's exactly; a missing control raises an error instead of dropping
// the click.
Click SwitchPanelCrew::at(const std::string& words) const {
    for (const Control& c : controls_)
        if (c.words == words) return c.at;
    throw HostError(gauge_ + ": no control '" + words + "' to click");
}

void SwitchPanelCrew::toggle(int32_t wanted, const char* name, const char* words, const Registry& published,
                             std::vector<Click>& clicks) const {
    if (wanted != value_of(published, name)) clicks.push_back(at(words));
}

void SwitchPanelCrew::turn(int32_t steps, const std::string& knob, std::vector<Click>& clicks) const {
    if (steps == 0) return;
    // Looked up only when the knob has to move. From 3 to 1 the steps are -2, giving two
    // anticlockwise clicks.
    const Click step = at(knob + (steps > 0 ? ": clockwise" : ": anticlockwise"));
    for (int32_t i = 0; i < (steps > 0 ? steps : -steps); ++i) clicks.push_back(step);
}

// Works from the published values alone, so a second call before earlier clicks show up there adds
// them again.
void SwitchPanelCrew::add_clicks(const CycleInputs::Switches& wanted, const Registry& published,
                                 std::vector<Click>& clicks) const {
    if (!on_panel()) return;
    toggle(wanted.power, "power", "POWER switch", published, clicks);
    toggle(wanted.stbypoweron, "stbypoweron", "STBY POWER switch", published, clicks);
    toggle(wanted.vf, "vf", "CALLOUTS switch", published, clicks);
    toggle(wanted.navaid, "navaid", "NAVAID switch", published, clicks);
    // A rating is selected by its button; none wanted leaves the last one lit.
    const struct {
        int32_t wanted;
        const char* name;
        const char* words;
    } ratings[] = {{wanted.toga, "toga", "TO/GA button"},
                   {wanted.clb, "clb", "CLB button"},
                   {wanted.crz, "crz", "CRZ button"},
                   {wanted.con, "con", "CON button"}};
    // A button already lit is not pressed again.
    for (const auto& r : ratings)
        if (r.wanted == 1 && value_of(published, r.name) != 1) clicks.push_back(at(r.words));
    turn(wanted.mfd - value_of(published, "mfd"), "ND MODE knob", clicks);
    turn(wanted.rangeb - value_of(published, "rangeb"), "ND RANGE knob", clicks);
    // Both sides are mapped to selector positions first: states 2 and 3 are both NAV, so going
    // between them takes no click.
    turn(irs_position(wanted.irs) - irs_position(value_of(published, "irs")), "IRS selector", clicks);
}

}  // namespace panelhost::demo
