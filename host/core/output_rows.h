// The rows of the dump, published and events files, for every command that
// writes them (replay, demo): one format, so their files compare equal.
#pragma once

#include <cstdint>
#include <string>

#include "panel.h"

namespace panelhost {

inline constexpr const char* DUMP_HEADER = "cycle,gauge,element,channel,value,hidden,text\n";
inline constexpr const char* PUBLISHED_HEADER = "cycle,name,value\n";
inline constexpr const char* EVENTS_HEADER = "cycle,gauge,event,detail\n";

// One update-callback result.
void append_dump_row(std::string& out, const Panel& panel, const CallbackRecord& record);
// Every published named variable after `cycle`, in registration order.
void append_published_rows(std::string& out, const Panel& panel, uint64_t cycle);
// The sound and key events of the cycle just run.
void append_event_rows(std::string& out, const Panel& panel);

}  // namespace panelhost
