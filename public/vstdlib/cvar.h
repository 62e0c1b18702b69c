// The console-variable registry of vstdlib, handed out by the host as the
// engine's console-variable interface.
#pragma once

#include "engine/icvar.h"
#include "vstdlib/vstdlib.h"

VSTDLIB_API ICvar *GetCVarIF();
