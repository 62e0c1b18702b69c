/*
 * Brings the networked view data of players up to date with the current sky camera and the level's
 * fog. The sky values are copied only when the camera differs from the one remembered in the
 * player's local data, so a change to the values of the same camera does not start a copy. The fog
 * is applied on each call for a player.
 */
#include "server/player/playerskyandfog.h"

#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/effects/fogcontroller.h"
#include "server/mapents/skycamera.h"
#include "server/player/baseplayer.h"

namespace
{
// The sky area of a view without a sky camera.
constexpr int kNoSkyArea = 255;

} // namespace

void UpdatePlayerSkyAndFog(CBasePlayer *player)
{
	if (!player)
		return;
	CPlayerLocalData &local = player->m_Local;
	CSkyCamera *camera = CurrentSkyCamera();
	// When the camera goes away, this pass only stores the null handle; the next one finds both
	// null and sets the area to 255.
	if (camera != local.m_hLastSkyCamera.Get())
	{
		local.m_hLastSkyCamera = camera;
		player->MarkEdictChanged();
		if (camera)
		{
			local.m_skybox3d.scale = camera->m_skyboxData.scale;
			local.m_skybox3d.origin = camera->m_skyboxData.origin;
			local.m_skybox3d.area = camera->m_skyboxData.area;
			const fogparams_t &fog = camera->m_skyboxData.fog;
			fogparams_t &to = local.m_skybox3d.fog;
			to.enable = fog.enable;
			to.blend = fog.blend;
			to.dirPrimary = fog.dirPrimary;
			to.colorPrimary = fog.colorPrimary;
			to.colorSecondary = fog.colorSecondary;
			to.start = fog.start;
			to.end = fog.end;
			to.farz = fog.farz;
			to.colorPrimaryLerpTo = fog.colorPrimaryLerpTo;
			to.colorSecondaryLerpTo = fog.colorSecondaryLerpTo;
			to.startLerpTo = fog.startLerpTo;
			to.endLerpTo = fog.endLerpTo;
			to.lerptime = fog.lerptime;
			to.duration = fog.duration;
		}
	}
	else if (!camera && local.m_skybox3d.area != kNoSkyArea)
	{
		player->NoteNetworkVarChanged(&local.m_skybox3d.area);
		local.m_skybox3d.area = kNoSkyArea;
	}
	if (ApplyLevelFogToPlayer(local.m_fog))
		player->MarkEdictChanged();
}

void UpdateAllPlayersSkyAndFog()
{
	if (!gpGlobals)
		return;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		if (CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i)))
			UpdatePlayerSkyAndFog(player);
	}
}
