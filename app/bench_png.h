// A drawn picture as PNG bytes in memory, for sending to the browser.
#pragma once

#include <string>

#include "panel_renderer.h"

namespace panelhost {

// Throws HostError when the picture is empty or Cairo cannot encode it.
std::string encode_png(const Image& image);

}  // namespace panelhost
