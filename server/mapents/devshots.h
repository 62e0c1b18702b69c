// Unattended screenshots of maps. Only with the command-line option
// "-makedevshots": 5 s into each level the system CDevShotSystem adds the
// cameras listed in "maps/<map>.txt" (root "MapCameras", one block per
// camera named after it, keys "origin", "angles", "FOV" defaulting to 75)
// to those the map places (point_devshot_camera: "cameraname", "FOV", 0 for
// the player's own). The cameras take turns 5 s apart: each makes itself
// the served player's view, sends the player's client
// `devshots_screenshot "<name>"`, gives the view back 4 s later, and the
// last one sends "devshots_nextmap"; a level without cameras moves on at
// once. A camera name goes into a file name and a command, so one with
// anything but letters, digits, '_' and '-' is skipped with a warning.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "server/core/entity/baseentity.h"

class CBasePlayer;

class CPointDevShotCamera : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointDevShotCamera"; }
	int RecomputeTransmitState() override;
	void SpawnEntity() override;

	void DevShotThink_Setup();
	void DevShotThink_TakeShot();
	void DevShotThink_PostShot();

	string_t m_iszCameraName = nullptr;
	int32 m_iFOV = 0;
};

class CDevShotSystem : public CAutoGameSystemPerFrame
{
public:
	CDevShotSystem() : CAutoGameSystemPerFrame("CDevShotSystem") {}

	void OnLevelLoadBeforeEntities() override;
	void RemoveSelfIfRequested() override;
	void FrameUpdatePostEntityThink() override;

	bool m_bIssuedNextMapCommand = false;
	bool m_bParsedMapFile = false;
};

// The cameras still to shoot in this level.
int DevShots_CameraCount();
// Whether a camera name may go into a screenshot's file name.
bool DevShots_IsSafeCameraName(const char *name);
// The player whose client takes the screenshots (none on a dedicated server).
CBasePlayer *DevShots_Player();
