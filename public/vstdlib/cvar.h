// The console-variable registry of vstdlib, handed out by the host as the
// engine's console-variable interface.
#pragma once

#include "vstdlib/vstdlib.h"

// The engine's console-variable interface (engine/icvar.h).
class ICvar;

VSTDLIB_API ICvar *GetCVarIF();
