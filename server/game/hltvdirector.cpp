#include "server/game/hltvdirector.h"

#include "tier1/convar.h"

namespace
{
CHLTVDirector g_HLTVDirector;
}

// The director's settings (read by its shot planning).
ConVar tv_delay("tv_delay", "30", 0, "VevEZ broadcast delay in seconds");
ConVar tv_allow_static_shots("tv_allow_static_shots", "1", 0, "Auto director uses fixed level cameras for shots");
ConVar tv_allow_camera_man("tv_allow_camera_man", "1", 0, "Auto director allows spectators to become camera man");

CHLTVDirector *HLTVDirector()
{
	return &g_HLTVDirector;
}
