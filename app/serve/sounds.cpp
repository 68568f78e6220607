/*
 * Turns the catalogue's fixed paths into a list of callouts, built once on first use, and reads
 * each one's file into memory when a CalloutSounds is made. Later lookups touch no disk. Entry i
 * of data_ belongs to entry i of callouts(), and that shared order ties a name to its bytes.
 */
#include "sounds.h"

#include "token_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace panelhost {

namespace {

// sound\rw302v1.wav: the file rw302v1.wav of art/sound/, asked for as rw302v1.
Callout callout_of(std::string_view gauge_path) {
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0: the whole path is then the
    // file.
    const std::string_view file = gauge_path.substr(gauge_path.rfind('\\') + 1);
    return {file.substr(0, file.rfind('.')), gauge_path, file};
}

}  // namespace

const std::vector<Callout>& callouts() {
    static const std::vector<Callout> list = [] {
        std::vector<Callout> made;
        for (const char* path : CALLOUT_PATHS) made.push_back(callout_of(path));
        return made;
    }();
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
    // An empty file sets the fail bit of `bytes`, not of `in`, so it reads as an empty string.
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace

CalloutSounds::CalloutSounds(const std::filesystem::path& art_dir) {
    for (const Callout& c : callouts()) {
        const std::filesystem::path file = art_dir / "sound" / std::string(c.file);
        // A failed read is stored too, as an empty optional, so that later files keep their index.
        data_.push_back(read_whole(file));
        if (!data_.back()) std::fprintf(stderr, "panelhost: serve: cannot read %s; that callout stays silent\n", file.string().c_str());
    }
}

const std::string* CalloutSounds::find(std::string_view name) const {
    const auto& list = callouts();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return data_[i] ? &*data_[i] : nullptr;
    return nullptr;
}

bool CalloutSounds::lists(std::string_view name) const {
    const auto& list = callouts();
    return std::any_of(list.begin(), list.end(), [&](const Callout& c) { return c.name == name; });
}

}  // namespace panelhost
