// game_ui (CGameUI): takes over one player's movement and attack keys.
// "Activate" (the player named by the value, or the activator) fires
// "PlayerOn" and then, every frame, "Pressed..."/"Unpressed..." for each of
// six keys that changed (move right, move left, forward, back, attack,
// secondary attack) and the key axes "XAxis", "YAxis", "AttackAxis",
// "Attack2Axis" whenever they change. It lets go ("PlayerOff" and four zero
// axes) on "Deactivate", when the player looks further away than
// "FieldOfView" allows (-1: never), or on use (spawn flag 128) or jump (256).
// Spawn flag 32 freezes the player while held, 64 puts the weapon away.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"

class CBasePlayer;
class CBaseCombatWeapon;

#define SF_GAMEUI_FREEZE_PLAYER 32
#define SF_GAMEUI_HIDE_WEAPON 64
#define SF_GAMEUI_USE_DEACTIVATES 128
#define SF_GAMEUI_JUMP_DEACTIVATES 256

class CGameUI : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGameUI"; }
	void RunThink() override;

	void ActivateFor(CBasePlayer *player);
	void Deactivate();
	void InputActivate(inputdata_t &data);
	void InputDeactivate(inputdata_t &data);

	float m_flFieldOfView = 0.0f;
	CHandle<CBaseEntity> m_hSaveWeapon;
	bool m_bForceUpdate = false;
	CHandle<CBaseEntity> m_player;
	int32 m_nLastButtonState = 0;

	CBaseEntityOutput m_playerOn;
	CBaseEntityOutput m_playerOff;
	CBaseEntityOutput m_pressedMoveLeft;
	CBaseEntityOutput m_pressedMoveRight;
	CBaseEntityOutput m_pressedForward;
	CBaseEntityOutput m_pressedBack;
	CBaseEntityOutput m_pressedAttack;
	CBaseEntityOutput m_pressedAttack2;
	CBaseEntityOutput m_unpressedMoveLeft;
	CBaseEntityOutput m_unpressedMoveRight;
	CBaseEntityOutput m_unpressedForward;
	CBaseEntityOutput m_unpressedBack;
	CBaseEntityOutput m_unpressedAttack;
	CBaseEntityOutput m_unpressedAttack2;
	FloatEntityOutput m_xaxis;
	FloatEntityOutput m_yaxis;
	FloatEntityOutput m_attackaxis;
	FloatEntityOutput m_attack2axis;
};
