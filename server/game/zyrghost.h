// CWeaponGhost ("weapon_ghost"): the carried objective of the
// capture-the-ghost game type. A game weapon that cannot fire: a player
// picks it up like any weapon (or by using it, dropping his primary weapons
// to make room) and carries it into one of his team's retrieval points to
// win the round. Every live ghost is in g_Ghosts, in construction order;
// the rules use the first one. The ghost is always transmitted, never
// removed as a spare weapon, never removed by a round clean-up, and a
// dropped ghost stays in the world.
#pragma once

#include "game_shared/player/zyrweaponbase.h"
#include "tier1/utlvector.h"

class CWeaponGhost : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	// Joins g_Ghosts.
	CWeaponGhost();
	// Leaves g_Ghosts.
	~CWeaponGhost() override;

	const char *GetDeclaredClassName() override { return "CWeaponGhost"; }
	const char *GetNetworkClassName() override { return "CWeaponGhost"; }
	CServerClassRecord *GetNetworkClass() override;

	// Every client receives the ghost wherever it is.
	int RecomputeTransmitState() override;
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	// A player using the ghost takes it, dropping his bucket-0 weapons when
	// that is what stands in the way.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// The pickup touch only: no removal think for a dropped ghost.
	void SetPickupTouch() override;
	void FirePrimary() override {}
	void FireSecondary() override {}
	// Plays the idle animation again whenever the last one has run out.
	void IdleUpdate() override;
	bool IsRemoveable() override { return false; }

	int GetWeaponId() override { return ZYR_WEAPON_GHOST; }
	bool CanAim() override { return false; }
	bool ShowsCrosshair() override { return false; }
	bool AllowsAimZoom() override { return false; }
	bool IsSpecialItem() override { return true; }
	int GetBulletCharacter() override { return ' '; }

	// The team number of the player who owns the ghost; -1 when no player
	// owns it.
	int GetCarrierTeam() const;

	// The weapon identifier of the ghost in shots, scripts and the HUD.
	static constexpr int ZYR_WEAPON_GHOST = 18;
};

// Every live ghost, in construction order.
extern CUtlVector<CWeaponGhost *> g_Ghosts;

// The ghost as a ghost; none for anything else.
CWeaponGhost *ToGhost(CBaseEntity *entity);
