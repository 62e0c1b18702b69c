// C_ZYRGameRules: the game's rules on the client ("CZYRGameRules"). It keeps
// the round state the server sends through the rules proxy (game type, round
// time left, round number, game state, what the HUD shows, the round's most
// valuable player, the attacking team of a VIP round and the freeze period),
// the level's control points, the game's hulls and eyes and three more
// non-colliding group pairs, and answers the loadout menu from the game's
// loadout lists. The server operations it shares answer fixed values on the
// client.
//
// C_ZYRGameRulesProxy ("CZYRGameRulesProxy", map classname "zyr_gamerules")
// receives "DT_ZYRGameRulesProxy": its nested "zyr_gamerules_data"
// ("DT_ZYRGameRules") is written into the current C_ZYRGameRules, not into
// the proxy, and is dropped while the current rules are not the game's.
//
// Loadout queries take a team (not used), class, rank, entry index and a VIP
// flag: the VIP list when the flag is set, else the list of class 1, 2 or 3
// (no list for any other class). The rank is compared unsigned, as the menu
// always did: rank -1 counts every entry of the list. Engine main client
// thread only.
#pragma once

#include <string>

#include "client/game/gamerules.h"
#include "tier1/utlvector.h"

class C_ZyrControlPoint;

class C_ZYRGameRules : public C_TeamplayRules
{
public:
	C_ZYRGameRules();
	~C_ZYRGameRules() override;

	const char *GetDeclaredClassName() override { return "CZYRGameRules"; }
	// The pairs (5, 8), (5, 11) and (8, 11) never collide; then the table.
	bool CollisionGroupsCollide(int groupA, int groupB) override;
	// g_ZYRViewVectors: eyes at 60 (50 ducked), a 70 and 59-unit hull.
	const CViewVectors *PlayerViewVectors() override;

	virtual bool CanPlayerBeHurtBy(C_BasePlayer *player, C_BaseEntity *attacker) { return true; }
	virtual int RelationBetweenPlayers(C_BaseEntity *player, C_BaseEntity *target) { return 0; }
	virtual bool IsTeamGame() { return true; }
	virtual float FallDamageAmount(C_BasePlayer *player) { return 0.0f; }
	// The level ends: empties the control-point list.
	virtual void LevelShutdown();
	virtual void AnnounceDeath(C_BasePlayer *player) {}

	// Appends a control point (it does so when set up); null is ignored.
	void AddControlPoint(C_ZyrControlPoint *point);
	// Takes a destroyed control point out of the list.
	void RemoveControlPoint(C_ZyrControlPoint *point);
	int ControlPointCount() const { return m_ControlPoints.Count(); }
	C_ZyrControlPoint *ControlPointAt(int index) const { return m_ControlPoints[index]; }

	int LoadoutCount(int team, int classType, int rank, bool vip) const;
	std::string LoadoutName(int team, int classType, int rank, int index, bool vip) const;
	std::string LoadoutImage(int team, int classType, int rank, int index, bool vip) const;
	std::string LoadoutClassname(int team, int classType, int rank, int index, bool vip) const;
	// "AMMO_PRI" outside the list.
	std::string LoadoutAmmoType(int team, int classType, int rank, int index, bool vip) const;
	// 0 outside the list.
	int LoadoutAmmoAmount(int team, int classType, int rank, int index, bool vip) const;

	// Received through the proxy ("DT_ZYRGameRules", in this order).
	int m_iGameType = 0;           // 1 capture the ghost, 2 VIP
	float m_fRoundTimeLeft = 0.0f; // seconds
	int m_iRoundNumber = 0;
	int m_iGameState = 0;
	int m_iGameHud = 0;            // 0 running, 3 draw, 4 team 2 won, 5 team 3 won
	int m_iMVP = 0;
	int m_iAttackingTeam = 0;
	bool m_bFreezePeriod = false;  // players neither move nor fire

	static ReceivePropTable *GetReceiveTable();

private:
	CUtlVector<C_ZyrControlPoint *> m_ControlPoints;
};

// The current rules when they are the game's, else none.
C_ZYRGameRules *ZYRGameRules();

class C_ZYRGameRulesProxy : public C_GameRulesProxy
{
public:
	const char *GetDeclaredClassName() override { return "CZYRGameRulesProxy"; }
	const char *GetNetworkClassName() override { return "C_ZYRGameRulesProxy"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
};
