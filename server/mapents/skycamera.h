// sky_camera: where the map's miniature sky scene is drawn from, with the
// scene's scale and the fog inside it. Server-only: its parameters reach the
// clients through each player's local data, which copies the current
// camera's record every frame. Every camera links itself at the head of one
// list at construction (so the current camera is the one made last) and
// leaves it at destruction.
#pragma once

#include "game_shared/player/playerviewparams.h"
#include "server/core/entity/pointentity.h"

class CSkyCamera : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	CSkyCamera();
	~CSkyCamera() override;

	const char *GetDeclaredClassName() override { return "CSkyCamera"; }
	// The sky origin and its area from where the camera stands.
	void SpawnEntity() override;
	// "use_angles": the fog direction against the camera's forward vector.
	void ActivateOnLevelStart() override;

	sky3dparams_t m_skyboxData;
	bool m_bUseAngles = false;
	CSkyCamera *m_pNext = nullptr;
};

// The head of the list (the camera made last), none without one.
CSkyCamera *CurrentSkyCamera();
