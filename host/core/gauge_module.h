// One gauge module (<gauge>.gau) opened from disk and checked.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gauge_records.h"
#include "host_error.h"

namespace panelhost {

// A gauge is named by letters, digits and '_' (never a path): its module is
// <name>.gau in the modules folder and nowhere else.
bool is_gauge_name(const std::string& name);

class GaugeModule {
public:
    // The module file of gauge `name` in `modules_dir`; throws HostError when
    // `name` is not a gauge name.
    static std::filesystem::path file_in(const std::filesystem::path& modules_dir, const std::string& name);
    // Opens and checks the module; throws HostError naming the file and what is wrong.
    static std::unique_ptr<GaugeModule> open(const std::filesystem::path& file);
    ~GaugeModule();
    GaugeModule(const GaugeModule&) = delete;
    GaugeModule& operator=(const GaugeModule&) = delete;

    const std::filesystem::path& file() const { return file_; }
    const std::string& name() const { return name_; }
    GAUGESLINKAGE& linkage() { return *linkage_; }
    GAUGESIMPORT& import_table() { return *import_table_; }
    GAUGEHDR& header() { return *linkage_->gauge_header_list[0]; }
    ELEMENT_HEADER* root() { return *header().elements_list; }
    // The mouse table's child rectangles, in table order (the clickable areas).
    std::vector<const MOUSERECT*> child_rects();
    // The native handle (dlopen's or LoadLibrary's).
    void* handle() const { return handle_; }

    // Bounds the host trusts a module's declarations within.
    static constexpr int MAX_ELEMENTS = 256;
    static constexpr int MAX_MOUSE_ENTRIES = 256;

private:
    GaugeModule() = default;
    void check();

    std::filesystem::path file_;
    std::string name_;
    void* handle_ = nullptr;
    GAUGESLINKAGE* linkage_ = nullptr;
    GAUGESIMPORT* import_table_ = nullptr;
};

// The elements of a gauge in chain order, root first.
std::vector<ELEMENT_HEADER*> element_chain(ELEMENT_HEADER* root);

}  // namespace panelhost
