// The close-caption display's switch. The display itself is not built yet;
// the switch is registered already because the server library reads it
// through the engine's console before it sends a caption at all, and the
// engine hands it to the server as this client's "closecaption" setting
// (user info), so a player who turns captions off gets none.
#include "tier1/convar.h"

ConVar closecaption("closecaption", "0", FCVAR_ARCHIVE | FCVAR_USERINFO, "Enable close captioning.");
