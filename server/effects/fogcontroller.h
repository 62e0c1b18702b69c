// env_fog_controller: the level's distance fog. The controller is a
// server-only entity; every server frame the player code copies its fog
// record into each player's own (networked) fog record
// (ApplyLevelFogToPlayer). The first controller constructed is the level's;
// a second one only warns ("Found multiple fog controllers in the same
// level.") and is never used, even after the first is removed (kept as maps
// were made with it). A transition publishes the target values and its end
// time for the clients; the server sets the current values to the targets
// when the transition's time has passed.
#pragma once

#include "game_shared/player/playerviewparams.h"
#include "server/core/entity/pointentity.h"

// m_iChangedVariables: values with a pending transition.
#define FOG_CONTROLLER_COLORPRIMARY_LERP 0x1
#define FOG_CONTROLLER_COLORSECONDARY_LERP 0x2
#define FOG_CONTROLLER_START_LERP 0x4
#define FOG_CONTROLLER_END_LERP 0x8

class CFogController : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	// Becomes the level's controller unless there is one already.
	CFogController();
	~CFogController() override;

	const char *GetDeclaredClassName() override { return "CFogController"; }
	// The lerp-to colours start as the current ones.
	void SpawnEntity() override;
	// "use_angles": the fog direction from the entity's angles.
	void ActivateOnLevelStart() override;
	int DrawDebugText() override;

	void InputSetStartDist(inputdata_t &data);
	void InputSetEndDist(inputdata_t &data);
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputSetColor(inputdata_t &data);
	void InputSetColorSecondary(inputdata_t &data);
	void InputSetFarZ(inputdata_t &data);
	void InputSetAngles(inputdata_t &data);
	void InputSetColorLerpTo(inputdata_t &data);
	void InputSetColorSecondaryLerpTo(inputdata_t &data);
	void InputSetStartDistLerpTo(inputdata_t &data);
	void InputSetEndDistLerpTo(inputdata_t &data);
	void InputStartFogTransition(inputdata_t &data);
	// Think: the pending values take their targets.
	void SetLerpValues();

	fogparams_t m_fog;
	bool m_bUseAngles = false;
	int32 m_iChangedVariables = 0;
};

// The level's fog controller, none without one.
CFogController *LevelFogController();

// Brings a player's fog record in line with the level's fog: the
// controller's record, or fog off and no far clip without a controller.
// Whether the record changed.
bool ApplyLevelFogToPlayer(fogparams_t &fog);
