// The Windows API for the host's own files, on Windows only.
#pragma once

#if defined(_WIN32)
// Lean: the full header declares PlaySoundA its own way, unlike the modules'
// declaration that reaches the host through gauge_records.h.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
