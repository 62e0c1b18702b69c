// Two small logic entities:
// - env_texturetoggle (CTextureToggle): sets the texture frame of the brush
//   entities its "target" names: "IncrementTextureIndex" (255 wraps to 0),
//   "SetTextureIndex" n (its low byte: 300 gives 44).
// - env_player_surface_trigger (CEnvPlayerSurfaceTrigger): fires
//   "OnSurfaceChangedToTarget" when the player steps onto the surface of game
//   material "gamematerial", and "OnSurfaceChangedFromTarget" when the
//   player leaves it (the outputs fire from the trigger's think, in the same
//   frame). "Disable" and "Enable" switch it. The movement and the vehicles
//   report the material under a player with SetPlayerSurface.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

class CTextureToggle : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTextureToggle"; }
	void InputIncrementBrushTexIndex(inputdata_t &data);
	void InputSetBrushTexIndex(inputdata_t &data);
};

class CEnvPlayerSurfaceTrigger : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	~CEnvPlayerSurfaceTrigger() override;

	const char *GetDeclaredClassName() override { return "CEnvPlayerSurfaceTrigger"; }
	void SpawnEntity() override;
	void AfterRestore() override;

	// The player is on the material now (never 0).
	void PlayerSurfaceChanged(CBaseEntity *player, char material);
	void UpdateMaterialThink();
	void InputDisable(inputdata_t &data);
	void InputEnable(inputdata_t &data);

	int32 m_iTargetGameMaterial = 0;
	int32 m_iCurrentGameMaterial = 0;
	bool m_bDisabled = false;
	CBaseEntityOutput m_OnSurfaceChangedToTarget;
	CBaseEntityOutput m_OnSurfaceChangedFromTarget;

private:
	void JoinList();
};

// Tells every surface trigger that the player now stands on the game
// material (0, in the air: nothing).
void SetPlayerSurface(CBaseEntity *player, char material);
