// world_items (CWorldItem): a legacy placeholder that replaces itself, at
// its own spawn, by an item of a numbered kind ("type" 44: item_battery, 45:
// item_suit) and deletes itself at once. No factory of this game answers
// those item classnames, so every type prints
// "unable to create world_item <type>" and leaves nothing behind.
//
// UTIL_ItemReachableByPlayer is the line-of-sight test of item and weapon
// pick-ups: a player in a vehicle always reaches; otherwise the line from
// the item's centre (its physics object's position when it has one) to the
// player's eye must hit nothing but the two of them.
//
// CItem is the base of pick-up items: a small physics object (or a box
// dropped to the floor) that a player takes by touching it, with the game
// rules deciding whether the player may take it and whether and where it
// comes back. No item class of this game derives from it yet.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/io/entityoutput.h"
#include "server/player/playerpickup.h"

class CBasePlayer;

class CItem : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CItem"; }
	// Refused by the rules: removed. Otherwise a falling box with widened
	// trigger bounds that takes damage events, on a physics object from its
	// model when it can have one, else dropped to the floor (removed with a
	// warning when nothing lies below).
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetCapabilityFlags() override;
	// Event 0 (it starts touching water): it comes to rest a tenth of a
	// second later.
	void HandleEntityEvent(int event, int data) override;
	// A player's use picks it up.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Reuses the item: hidden, untouchable, at the rules' respawn place,
	// materializing after the rules' respawn time.
	CBaseEntity *RespawnCopy() override;

	// Think: touchable again, shown (with its sound and a muzzle-flash
	// parity change) when it was hidden.
	virtual void Materialize();
	// The item's own test of a touching player: true when the player took
	// it. None takes a bare item.
	virtual bool PlayerTouchTest(CBasePlayer *player) { return false; }

	// Picked up (reason 0) the trigger bounds widen to 48 units; dropped,
	// back to 24.
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;

	void ItemTouch(CBaseEntity *other);
	void ComeToRest();

	bool m_bActivateWhenAtRest = false;
	CBaseEntityOutput m_OnPlayerTouch;

private:
	// The physics set-up; false when the item fell out of the level and
	// removed itself.
	bool SetUpPhysics();
};

class CWorldItem : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CWorldItem"; }
	// "type" (any case) is read as an integer.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;

	int32 m_iType = 0;
};

bool UTIL_ItemReachableByPlayer(CBaseEntity *item, CBasePlayer *player);
