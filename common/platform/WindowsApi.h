// The one place where the platform layer brings in the Windows API: lean, and without the min and
// max macros that would break std::min and std::max. Only the layer's own sources include it.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
