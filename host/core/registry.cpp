/*
 * Maps names to storage the publishers own, by a linear search over the entries. Reads follow the
 * stored pointer and so see the latest value. A pointer from bind() is not redirected by a later
 * publish(), so names are published before they are bound.
 */
#include "registry.h"

#include <algorithm>

namespace panelhost {

const Registry::Entry* Registry::find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
}

void Registry::publish(std::string_view name, int32_t* storage, std::string_view publisher) {
    // Null storage never enters the list, so value() can dereference without a test.
    if (!storage) return;
    if (auto* existing = const_cast<Entry*>(find(name))) {
        existing->storage = storage;
        existing->publisher = publisher;
        return;
    }
    Entry entry{std::string(name), storage, std::string(publisher)};
    if (!publisher.empty()) {
        entries_.push_back(std::move(entry));
        return;
    }
    // With host A and gauge G listed, a new host name B gives A, B, G.
    const auto first_gauge_entry =
        std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.publisher.empty(); });
    entries_.insert(first_gauge_entry, std::move(entry));
}

std::string Registry::publisher(std::string_view name) const {
    const Entry* entry = find(name);
    return entry ? entry->publisher : std::string();
}

void Registry::withdraw(std::string_view name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
}

int32_t* Registry::bind(std::string_view name) {
    if (const Entry* entry = find(name)) return entry->storage;
    // A deque keeps earlier cells in place as it grows, so pointers handed out stay valid.
    return &unpublished_cells_.emplace_back(0);
}

std::optional<int32_t> Registry::value(std::string_view name) const {
    if (const Entry* entry = find(name)) return *entry->storage;
    return std::nullopt;
}

}  // namespace panelhost
