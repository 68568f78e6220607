// The callouts the browser may fetch: a fixed list of names, each tied to
// the path a gauge plays and to one file of art/sound/. No text from a
// request ever becomes a path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panelhost {

struct Callout {
    std::string_view name;         // as the browser asks for it: /sound/<name>.wav
    std::string_view gauge_path;   // as the gauge passes it to PlaySoundA
    std::string_view file;         // under art/sound/
};

const std::vector<Callout>& callouts();

// The callout a gauge's sound path stands for, if any.
std::optional<std::string_view> callout_for_path(std::string_view gauge_path);

class CalloutSounds {
public:
    // Reads the four files once; a missing one is reported on stderr and
    // answered with 404 later (the bench still runs without sound).
    explicit CalloutSounds(const std::filesystem::path& art_dir);
    // The file's bytes, or null for a name outside the list or a file that
    // could not be read.
    const std::string* find(std::string_view name) const;
    // Whether `name` is one of the callouts, read or not.
    bool lists(std::string_view name) const;

private:
    std::vector<std::optional<std::string>> data_;   // one per callout, in list order
};

}  // namespace panelhost
