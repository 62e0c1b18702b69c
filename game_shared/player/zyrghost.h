// CWeaponGhost ("weapon_ghost"): the carried objective of the
// capture-the-ghost game type. A game weapon that cannot fire: a player
// picks it up like any weapon (or by using it, dropping his primary weapons
// to make room) and carries it into one of his team's retrieval points to
// win the round. Every live ghost is in g_Ghosts, in construction order;
// the rules use the first one. The ghost is always transmitted, never
// removed as a spare weapon, never removed by a round clean-up, and a
// dropped ghost stays in the world.
//
// Compiled into both libraries: the client's ghost (C_WeaponGhost,
// receiving "DT_WeaponGhost", the weapon base's table) keeps every ghost it
// knows in its own g_Ghosts, which the HUD walks to mark each ghost and its
// carrier's team.
#pragma once

#include "game_shared/player/zyrweaponbase.h"
#include "tier1/utlvector.h"

#ifdef CLIENT_DLL
#define CWeaponGhost C_WeaponGhost
#endif

class CWeaponGhost : public CWeaponZYRBase
{
public:
	typedef CWeaponZYRBase BaseClass;

	// Joins g_Ghosts.
	CWeaponGhost();
	// Leaves g_Ghosts.
	~CWeaponGhost() override;

	const char *GetDeclaredClassName() override { return "CWeaponGhost"; }
#ifdef CLIENT_DLL
	const char *GetNetworkClassName() override { return "C_WeaponGhost"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_WeaponGhost".
	static ReceivePropTable *GetReceiveTable();
#else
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
	bool IsRemoveable() override { return false; }
#endif
	// Attack buttons do nothing with the ghost in hand.
	void FirePrimary() override {}
	void FireSecondary() override {}
	// Plays the idle animation again whenever the last one has run out.
	void IdleUpdate() override;

	int GetWeaponId() override { return ZYR_WEAPON_GHOST; }
	bool CanAim() override { return false; }
	bool ShowsCrosshair() override { return false; }
	bool AllowsAimZoom() override { return false; }
	bool IsSpecialItem() override { return true; }
	int GetBulletCharacter() override { return ' '; }

	// The team number of the player who owns the ghost; -1 when no player
	// owns it.
	int GetCarrierTeam() const;
#ifdef CLIENT_DLL
	// The ghost's one operation of its own beyond the weapon base's: 0.
	virtual int ReservedQuery(int) { return 0; }
#endif

	// The weapon identifier of the ghost in shots, scripts and the HUD.
	static constexpr int ZYR_WEAPON_GHOST = 18;
};

// Every live ghost, in construction order.
extern CUtlVector<CWeaponGhost *> g_Ghosts;

// The ghost as a ghost; none for anything else.
#ifdef CLIENT_DLL
C_WeaponGhost *ToGhost(C_BaseEntity *entity);
#else
CWeaponGhost *ToGhost(CBaseEntity *entity);
#endif
