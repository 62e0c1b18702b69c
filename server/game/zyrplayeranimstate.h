// CZYRPlayerAnimState: the game's player animation state over the base
// player animation state. It chooses the main activity from the jump and
// the horizontal speed (idle, walk, run, crouched, hop), the ground speed
// of each, the upper-body aim sequence named after the weapon's animation
// prefix ("idle_upper_Pistol" ...), and handles the fire, jump and reload
// events and the grenade-throw question.
#pragma once

#include "game_shared/weaponinfo.h"
#include "game_shared/animation/playeranimstate.h"

class CWeaponZYRBase;
class CZYRPlayer;
class IZYRPlayerAnimStateHelpers;

// Player animation events.
enum ZyrPlayerAnimEvent
{
	PLAYERANIMEVENT_FIRE_GUN_PRIMARY = 0,
	PLAYERANIMEVENT_FIRE_GUN_SECONDARY = 1,
	PLAYERANIMEVENT_THROW_GRENADE = 2,
	PLAYERANIMEVENT_JUMP = 3,
	PLAYERANIMEVENT_RELOAD = 4,
};

class IZYRPlayerAnimState : public virtual IPlayerAnimState
{
public:
	virtual void DoAnimationEvent(int event) = 0;
	virtual bool IsThrowingGrenade() = 0;
};

// Activities the game's player plays.
#define ZYR_ACT_IDLE 1
#define ZYR_ACT_WALK 6
#define ZYR_ACT_RUN 10
#define ZYR_ACT_RUN_CROUCH 12
#define ZYR_ACT_HOP 30
#define ZYR_ACT_CROUCHIDLE 45
#define ZYR_ACT_PLAYER_CROUCH_FIRE 476
#define ZYR_ACT_PLAYER_CROUCH_WALK_FIRE 477
#define ZYR_ACT_PLAYER_WALK_FIRE 478
#define ZYR_ACT_PLAYER_RUN_FIRE 479
#define ZYR_ACT_IDLETORUN 480
#define ZYR_ACT_RUNTOIDLE 481

class CZYRPlayerAnimState : public CBasePlayerAnimState, public IZYRPlayerAnimState
{
public:
	CZYRPlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers);

	// Jump tracking, then hop, crouched or standing by speed.
	int ChooseMainActivity() override;
	// The aim sequence of the activity and the weapon prefix.
	int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) override;
	// 100 idle and walk, 250 run, 85 crouched run, else 0.
	float CurrentMaxGroundSpeed() override;
	void ShowDebugState(int firstLine) override {}
	// Eight layers; every layer not yet free (order 15) becomes free, its
	// cycle left as it is.
	void TurnOffAllLayers() override;
	// Clears the event layers, notes the throw counter, then the base reset.
	void ResetState() override;

	void DoAnimationEvent(int event) override;
	bool IsThrowingGrenade() override;

	// The active weapon's animation prefix ("Pistol" without a game weapon).
	const char *WeaponPrefix();

	CZYRPlayer *m_pZyrPlayer;
	IZYRPlayerAnimStateHelpers *m_pHelpers;
	bool m_bJumping = false;
	bool m_bFirstJumpFrame = false;
	float m_flJumpStartTime = 0.0f;
	bool m_bReloading = false;
	float m_flReloadCycle = 0.0f;
	int32 m_iReloadSequence = -1;
	bool m_bFiring = false;
	int32 m_iFireSequence = -1;
	float m_flFireCycle = 0.0f;
	bool m_bThrowing = false;
	float m_flThrowCycle = 0.0f;
	int32 m_iLastThrowGrenadeCounter = 0;

private:
	int ThrowCounter();
	// The upper-body sequence of an activity prefix with the weapon's prefix:
	// looked up by name (formatted, then searched among the model's
	// sequences) only when the prefix, the weapon's prefix or the model
	// changed since the last lookup of that prefix.
	int UpperBodySequence(const char *prefix);

	struct UpperBodyLookup
	{
		const char *m_pszPrefix = nullptr;
		const void *m_pModel = nullptr;
		int m_nModelNumber = -1;
		char m_szWeaponPrefix[MAX_WEAPON_PREFIX] = {};
		int m_nSequence = 0;
	};
	// Idle and moving upper bodies alternate: two lookups are kept.
	UpperBodyLookup m_UpperBodyLookups[2];
	int m_nNextUpperBodyLookup = 0;
};

// The state with the maximum body yaw 90, the movement mode and the
// upper-body-layer option.
IZYRPlayerAnimState *CreatePlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers,
	int movementMode, bool upperBodyLayers);
