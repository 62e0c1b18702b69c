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
#pragma once

#include "server/animation/baseanimating.h"

class CBasePlayer;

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
