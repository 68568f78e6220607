// Where a picture changed from the one drawn before it, as a few boxes: a
// needle that turned a little changes a thin arc, and one box around it
// would send the still face inside it again every cycle.
#pragma once

#include <vector>

#include "image_io.h"

namespace panelhost {

// Boxes that hold every pixel where `before` and `now` differ, and few
// others: two parts stay apart unless one box around both costs less to send
// than the pair (every PNG costs about as much as a thousand pixels).
// Empty when the two are the same; all of `now` when their sizes differ.
std::vector<ImageBox> changed_parts(const Image& before, const Image& now);

}  // namespace panelhost
