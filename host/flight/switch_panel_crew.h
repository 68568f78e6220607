// The crew's hands on a switch panel: where a gauge on the panel publishes
// the panel's switches, the switches the script wants are set by clicks on
// its controls instead of being published by the host.
#pragma once

#include <string>
#include <vector>

#include "cycle_inputs.h"
#include "panel.h"

namespace panelhost::demo {

class SwitchPanelCrew {
public:
    // Finds the gauge that publishes "power", and where its controls are by
    // what a click on each does; none on the panel leaves the crew idle.
    explicit SwitchPanelCrew(Panel& panel);
    bool on_panel() const { return !gauge_.empty(); }

    // The clicks that bring the published switches to `wanted`: a toggle
    // that differs, the rating button wanted, each knob's steps.
    void add_clicks(const CycleInputs::Switches& wanted, const Registry& published, std::vector<Click>& clicks) const;

private:
    struct Control {
        std::string words;
        Click at;
    };
    Click at(const std::string& words) const;
    void toggle(int32_t wanted, const char* name, const char* words, const Registry& published,
                std::vector<Click>& clicks) const;
    void turn(int32_t steps, const std::string& knob, std::vector<Click>& clicks) const;

    std::string gauge_;
    std::vector<Control> controls_;
};

}  // namespace panelhost::demo
