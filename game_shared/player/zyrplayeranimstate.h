// CZYRPlayerAnimState: the game's player animation state over the base
// player animation state, one source for both libraries. It chooses the main
// activity from the jump and the horizontal speed (idle, walk, run, crouched,
// hop), the ground speed of each, the upper-body aim sequence named after the
// weapon's animation prefix ("idle_upper_Pistol" ...), and handles the fire,
// jump and reload events and the grenade-throw question.
//
// The client also plays what the server only decides: three gesture layers
// over the base's five (5 fire, 6 reload, 7 grenade), each advancing its
// sequence's cycle by the model's rate every frame, and for players other
// than the local one its frame update is where the player's lean, thermoptic
// and muzzle flash are updated (the local player updates them in its
// predicted movement steps instead).
#pragma once

#include "game_shared/player/weaponinfo.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/animation/playeranimstate.h"

#ifdef CLIENT_DLL
class C_ZYRPlayer;
class C_WeaponZYRBase;
#define CZYRPlayer C_ZYRPlayer
#define CWeaponZYRBase C_WeaponZYRBase
#else
class CZYRPlayer;
class CWeaponZYRBase;
#endif

// Player animation events.
enum ZyrPlayerAnimEvent
{
	PLAYERANIMEVENT_FIRE_GUN_PRIMARY = 0,
	PLAYERANIMEVENT_FIRE_GUN_SECONDARY = 1,
	PLAYERANIMEVENT_THROW_GRENADE = 2,
	PLAYERANIMEVENT_JUMP = 3,
	PLAYERANIMEVENT_RELOAD = 4,
};

// The questions the animation state asks its player.
class IZYRPlayerAnimStateHelpers
{
public:
	// The active weapon when it is one of the game's weapons, else none.
	virtual CWeaponZYRBase *ZYRAnim_GetActiveWeapon() = 0;
	// Whether the movement drives the main sequence's rate (always).
	virtual bool ZYRAnim_CanMove() = 0;

protected:
	~IZYRPlayerAnimStateHelpers() = default;
};

class IZYRPlayerAnimState : public virtual IPlayerAnimState
{
public:
	virtual void DoAnimationEvent(int event) = 0;
	virtual bool IsThrowingGrenade() = 0;
};

// The game's gesture layers (the base fills 0 to 4).
#define ZYR_LAYER_FIRE 5
#define ZYR_LAYER_RELOAD 6
#define ZYR_LAYER_GRENADE 7
#define ZYR_LAYER_COUNT 8

class CZYRPlayerAnimState : public CBasePlayerAnimState, public IZYRPlayerAnimState
{
public:
	CZYRPlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers);

#ifdef CLIENT_DLL
	const char *StateClassName() override { return "CZYRPlayerAnimState"; }
	// The base update, then the fire, reload and grenade layers; for a
	// player other than the local one, then its lean, thermoptic and muzzle
	// flash (and the time of that update).
	void Update(float eyeYaw, float eyePitch) override;
	// "fire  : ..." and "reload: ..." on the first two lines, the base's
	// from the third.
	void ShowDebugState(int firstLine) override;
#else
	void ShowDebugState(int firstLine) override {}
#endif
	// Jump tracking, then hop, crouched or standing by speed.
	int ChooseMainActivity() override;
	// The aim sequence of the activity and the weapon prefix.
	int ChooseUpperBodySequence(float &cycle, float &weight, bool idle) override;
	// 100 idle and walk, 250 run, 85 crouched run, else 0.
	float CurrentMaxGroundSpeed() override;
	// Asks the player (always true).
	bool MovementDrivesRate() override;
	// Eight layers; every layer not yet free (order 15) becomes free, its
	// cycle left as it is.
	void TurnOffAllLayers() override;
	// Clears the event layers, notes the throw counter, then the base reset.
	void ResetState() override;

	void DoAnimationEvent(int event) override;
	bool IsThrowingGrenade() override;

	// The active weapon's animation prefix ("Pistol" without a game weapon).
	const char *WeaponPrefix();
	// The reload gesture's sequence: "reload_<prefix>" on the model, else
	// "reload_m4" when the model has it (above 0), else -1; -1 without a
	// game weapon.
	int ReloadSequence();
	// The fire gesture's sequence for an event (0, 1 or 2: "Gren" for 2):
	// the shoot sequence of the main activity; 0 without a weapon.
	int FireSequence(int event);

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
#ifdef CLIENT_DLL
	// The grenade hold before a throw (layer 7).
	bool m_bHoldingGrenade = false;
	float m_flGrenadeCycle = 0.0f;
	int32 m_iGrenadeSequence = 0;
#endif

private:
	int ThrowCounter();
	bool HoldsArmedGrenade();
#ifdef CLIENT_DLL
	// One gesture layer's frame: its cycle advances by the sequence's rate;
	// past 1 a gesture ends (inactive, sequence 0) unless it loops, which
	// stays at 1; a running gesture shows on its layer at full weight.
	void AdvanceGesture(int layer, bool &active, int &sequence, float &cycle, bool looping);
	void UpdateGrenadeLayer();
#endif
	// The upper-body sequence of an activity prefix with the weapon's prefix
	// (WeaponPrefix's answer: a field of MAX_WEAPON_PREFIX bytes): looked up by name (formatted, then searched
	// among the model's sequences) only when the prefix, the weapon's prefix
	// or the model changed since the last lookup of that prefix.
	int UpperBodySequence(const char *prefix, const char *weaponPrefix);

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
// upper-body-layer option (the game's player passes 0 and true).
IZYRPlayerAnimState *CreatePlayerAnimState(CZYRPlayer *player, IZYRPlayerAnimStateHelpers *helpers,
	int movementMode, bool upperBodyLayers);
