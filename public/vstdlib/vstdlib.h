// Export marker of the vstdlib platform library.
#pragma once

#include "tier0/platform.h"

#ifdef VSTDLIB_BUILD
#define VSTDLIB_API __attribute__((visibility("default")))
#else
#define VSTDLIB_API
#endif
