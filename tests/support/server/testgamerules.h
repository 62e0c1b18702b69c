// A game-rules object for tests: the base rules with the answers a test
// sets. Constructing one publishes it through g_pGameRules; destroying it
// clears the pointer again.
//
//   CTestGameRules rules;
//   rules.m_bMultiplayer = true;
//   rules.m_Collide = [](int a, int b) { return a != 5 && b != 5; };
#pragma once

#include <functional>

#include "server/game/gamerules.h"

class CTestGameRules : public CGameRules
{
public:
	bool CollisionGroupsCollide(int groupA, int groupB) override
	{
		return m_Collide ? m_Collide(groupA, groupB) : CGameRules::CollisionGroupsCollide(groupA, groupB);
	}
	bool IsMultiplayerGame() override { return m_bMultiplayer; }
	void FinishFrame() override
	{
		if (m_FinishFrame)
			m_FinishFrame();
		else
			CGameRules::FinishFrame();
	}
	bool IsTeamGame() override { return m_bTeamGame; }
	void Think() override
	{
		if (m_Think)
			m_Think();
		else
			CGameRules::Think();
	}
	float FallDamageAmount(CBasePlayer *) override { return m_flFallDamage; }
	float AmmoTypeDamage(CBaseEntity *shooter, CBaseEntity *hit, int ammoType) override
	{
		return m_AmmoTypeDamage ? m_AmmoTypeDamage(shooter, hit, ammoType)
								: CGameRules::AmmoTypeDamage(shooter, hit, ammoType);
	}
	bool AllowsDamage(CBaseEntity *victim, const CTakeDamageInfo &info) override
	{
		return m_AllowsDamage ? m_AllowsDamage(victim, info) : CGameRules::AllowsDamage(victim, info);
	}
	void OnPlayerThink(CBasePlayer *) override { ++m_nPlayerThinks; }
	bool CanPlayerBeHurtBy(CBasePlayer *, CBaseEntity *attacker) override
	{
		return !m_pUnhurtingAttacker || attacker != m_pUnhurtingAttacker;
	}
	bool CanPlayerRespawn(CBasePlayer *) override { return m_bPlayerRespawn; }
	void OnPlayerKilled(CBasePlayer *, const CTakeDamageInfo &) override { ++m_nPlayersKilled; }

	bool m_bMultiplayer = false;
	bool m_bTeamGame = false;
	float m_flFallDamage = 0.0f;
	int m_nPlayerThinks = 0;
	// Player damage and death: an attacker the rules keep from hurting
	// players, whether the dead may respawn, the deaths told.
	CBaseEntity *m_pUnhurtingAttacker = nullptr;
	bool m_bPlayerRespawn = true;
	int m_nPlayersKilled = 0;
	// Replace the base collision rule and end of frame when set.
	std::function<bool(int, int)> m_Collide;
	std::function<void()> m_FinishFrame;
	std::function<void()> m_Think;
	// Replace the bullet damage of an ammunition type and the veto of a hit.
	std::function<float(CBaseEntity *, CBaseEntity *, int)> m_AmmoTypeDamage;
	std::function<bool(CBaseEntity *, const CTakeDamageInfo &)> m_AllowsDamage;
};
