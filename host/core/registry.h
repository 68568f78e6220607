// The named-variable registry: a name maps to the publisher's storage.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panelhost {

class Registry {
public:
    struct Entry {
        std::string name;
        int32_t* storage;
        std::string publisher;   // the gauge that published it; empty for the host's own
    };

    // Publishing a name again replaces its storage and publisher and keeps
    // its place. The host's own names stand before the gauges' in the
    // order, whenever they are published.
    void publish(std::string_view name, int32_t* storage, std::string_view publisher = {});
    void withdraw(std::string_view name);
    // The publisher's storage, or a host-owned cell holding 0 that stays
    // readable for as long as the registry lives (never null).
    int32_t* bind(std::string_view name);

    bool is_published(std::string_view name) const { return find(name) != nullptr; }
    // The gauge that published `name`; empty when the host did or nobody has.
    std::string publisher(std::string_view name) const;
    std::optional<int32_t> value(std::string_view name) const;
    // Published names in registration order.
    const std::vector<Entry>& published() const { return entries_; }

private:
    const Entry* find(std::string_view name) const;

    std::vector<Entry> entries_;
    std::deque<int32_t> unpublished_cells_;
};

}  // namespace panelhost
