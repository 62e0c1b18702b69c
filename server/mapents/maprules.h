// Map entities that act on players and the match: "game_score" awards
// points to a player or the player's team, "game_end" ends the match,
// "game_text" shows a HUD text, "game_zone_player" counts the players in
// its brush volume, "game_player_equip" gives items, "game_player_team"
// moves a player to another team. Each may name a master ("master") that
// must allow the activator; a master that cannot be found warns and allows.
// They have edicts but are never drawn nor solid, so clients never get them.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/util/playermessages.h"

// game_score.
#define SF_SCORE_NEGATIVE 0x0001  // the award may take a score below 0
#define SF_SCORE_TEAM 0x0002      // the player's team gets the points
// game_text.
#define SF_ENVTEXT_ALLPLAYERS 0x0001
// game_player_equip.
#define SF_PLAYEREQUIP_USEONLY 0x0001
#define MAX_EQUIP 32
// game_player_team.
#define SF_PTEAM_FIRE_ONCE 0x0001
#define SF_PTEAM_KILL 0x0002
#define SF_PTEAM_GIB 0x0004

class CRuleEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CRuleEntity() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CRuleEntity"; }
	// No master, or the master allows the activator.
	bool CanFireForActivator(CBaseEntity *activator);

	string_t m_iszMaster = nullptr;
};

class CRulePointEntity : public CRuleEntity
{
public:
	typedef CRuleEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRulePointEntity"; }
	// Not solid, not moving, not drawn, no model; the score back to 0.
	void SpawnEntity() override;

	int32 m_Score = 0;

protected:
	void PointSpawn();
};

class CRuleBrushEntity : public CRuleEntity
{
public:
	typedef CRuleEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CRuleBrushEntity"; }
	// Its own brush model, not solid, not moving, not drawn.
	void SpawnEntity() override;
};

class CGameScore : public CRulePointEntity
{
public:
	typedef CRulePointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGameScore"; }
	// The point spawn, keeping the score from "points".
	void SpawnEntity() override;
	// "points": a whole number (C-style integer text).
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputApplyScore(inputdata_t &data);
	void Award(CBaseEntity *activator);
};

class CGameEnd : public CRulePointEntity
{
public:
	typedef CRulePointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGameEnd"; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	// Ends the match without asking the master.
	void InputGameEnd(inputdata_t &data);
};

class CGameText : public CRulePointEntity
{
public:
	typedef CRulePointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGameText"; }
	// "color" and "color2": up to four integers, each stored as a byte.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputDisplay(inputdata_t &data);
	// To every player with spawn flag 1; else to the one player of a
	// one-slot server, else to the activator when it is a connected client.
	void Display(CBaseEntity *activator);

	string_t m_iszMessage = nullptr;
	HudTextParams m_textParms = {};
};

class CGamePlayerZone : public CRuleBrushEntity
{
public:
	typedef CRuleBrushEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGamePlayerZone"; }

	void InputCountPlayersInZone(inputdata_t &data);
	// Whether the player's hull (crouched: the small centred one) at its
	// origin meets the zone's brush.
	bool IsPlayerInZone(CBaseEntity *player);

	CBaseEntityOutput m_OnPlayerInZone;
	CBaseEntityOutput m_OnPlayerOutZone;
	IntEntityOutput m_PlayersInCount;
	IntEntityOutput m_PlayersOutCount;
};

class CGamePlayerEquip : public CRulePointEntity
{
public:
	typedef CRulePointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGamePlayerEquip"; }
	// A key no one else takes names an item (the text before its first
	// "#") and its count (at least 1); beyond 32 items keys are dropped.
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Equips the activator, without asking the master.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Equips the toucher when allowed and not use-only.
	void HandleTouch(CBaseEntity *other) override;

	void EquipPlayer(CBaseEntity *entity);

	string_t m_weaponNames[MAX_EQUIP] = {};
	int32 m_weaponCount[MAX_EQUIP] = {};
};

class CGamePlayerTeam : public CRulePointEntity
{
public:
	typedef CRulePointEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CGamePlayerTeam"; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	// The team name of the first "game_team_master" of the target's name;
	// null when there is none.
	const char *TargetTeamName(CBaseEntity *activator);
};
