// The server's level-wide low-violence switch for ragdolls, recomputed at
// every level load from the violence settings and the map's name.
#include "game_shared/physics/ragdoll.h"

#include "server/core/entity/baseentity.h"
#include "server/core/levellifecycle.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
bool s_bRagdollLowViolence = false;

// The maps on which ragdolls stay whatever the violence settings.
const char *const kEpisodicKeepRagdollMaps[] = {"ep1_citadel_02", "ep1_citadel_02b", "ep1_citadel_03"};
const char *const kKeepRagdollMaps[] = {"d3_citadel_03", "d3_citadel_04", "d3_citadel_05", "d3_breen_01"};

bool InList(const char *mapName, const char *const *names, int count)
{
	for (int i = 0; i < count; ++i)
	{
		if (!V_CompareNoCase(mapName, names[i]))
			return true;
	}
	return false;
}

// Level load recomputes the switch with the new map's name.
struct CRagdollLevelSetupInstaller
{
	CRagdollLevelSetupInstaller() { g_LevelLifecycleServices.m_pfnRagdollLevelSetup = &UpdateRagdollLowViolence; }
} s_RagdollLevelSetupInstaller;
} // namespace

bool RagdollLowViolenceState()
{
	return s_bRagdollLowViolence;
}

void SetRagdollLowViolenceState(bool lowViolence)
{
	s_bRagdollLowViolence = lowViolence;
}

void UpdateRagdollLowViolence(const char *mapName)
{
	s_bRagdollLowViolence = !violence_hblood.GetInt() || !violence_hgibs.GetInt() ||
							!(violence_ablood.GetInt() && violence_agibs.GetInt());
	if (g_pGameRules && g_pGameRules->IsMultiplayerGame())
		s_bRagdollLowViolence = false;
	if (!mapName)
		return;
	const bool keep = zu2_episodic.GetInt() != 0
						  ? InList(mapName, kEpisodicKeepRagdollMaps, 3)
						  : InList(mapName, kKeepRagdollMaps, 4);
	if (keep)
		s_bRagdollLowViolence = false;
}
