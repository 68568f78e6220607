#include "sounds.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace panelhost {

const std::vector<Callout>& callouts() {
    static const std::vector<Callout> list = {
        {"rw30280knots", "sound\\rw30280knots.wav", "rw30280knots.wav"},
        {"rw302v1", "sound\\rw302v1.wav", "rw302v1.wav"},
        {"rw302vr", "sound\\rw302vr.wav", "rw302vr.wav"},
        {"rw302onetogo", "sound\\rw302onetogo.wav", "rw302onetogo.wav"},
    };
    return list;
}

std::optional<std::string_view> callout_for_path(std::string_view gauge_path) {
    for (const Callout& c : callouts())
        if (c.gauge_path == gauge_path) return c.name;
    return std::nullopt;
}

namespace {

std::optional<std::string> read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace

CalloutSounds::CalloutSounds(const std::filesystem::path& art_dir) {
    for (const Callout& c : callouts()) {
        const std::filesystem::path file = art_dir / "sound" / std::string(c.file);
        data_.push_back(read_whole(file));
        if (!data_.back()) std::fprintf(stderr, "panelhost serve: cannot read %s; that callout stays silent\n", file.string().c_str());
    }
}

const std::string* CalloutSounds::find(std::string_view name) const {
    const auto& list = callouts();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return data_[i] ? &*data_[i] : nullptr;
    return nullptr;
}

}  // namespace panelhost
