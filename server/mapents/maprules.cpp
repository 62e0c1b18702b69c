/*
 * Lets a map award points, end the match, show text, count players in a zone, hand out items and
 * change teams. The entities share one gate, a named master that can refuse an activator, but each
 * path decides whether to ask it. Point entities have no shape and are not drawn, while brush
 * entities keep their shape for tests without blocking anything. Uses, touches and inputs lead to
 * one worker method per entity, which checks the activator before it calls the game rules or the
 * player.
 */
#include "server/mapents/maprules.h"

#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/movekinds.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/textparsing.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(game_score, CGameScore);
REGISTER_ENTITY_FACTORY(game_end, CGameEnd);
REGISTER_ENTITY_FACTORY(game_text, CGameText);
REGISTER_ENTITY_FACTORY(game_zone_player, CGamePlayerZone);
REGISTER_ENTITY_FACTORY(game_player_equip, CGamePlayerEquip);
REGISTER_ENTITY_FACTORY(game_player_team, CGamePlayerTeam);

// The master is a key of the shared base, so the entities derived from it read it without
// declaring it again.
BEGIN_DATADESC(CRuleEntity)
	DEFINE_KEYFIELD(m_iszMaster, FIELD_STRING, "master"),
END_DATADESC()

BEGIN_DATADESC(CRulePointEntity)
	DEFINE_FIELD(m_Score, FIELD_INTEGER),
END_DATADESC()

BEGIN_DATADESC(CGameScore)
	DEFINE_INPUTFUNC(FIELD_VOID, "ApplyScore", InputApplyScore),
END_DATADESC()

BEGIN_DATADESC(CGameEnd)
	DEFINE_INPUTFUNC(FIELD_VOID, "EndGame", InputGameEnd),
END_DATADESC()

BEGIN_DATADESC(CGameText)
	DEFINE_KEYFIELD(m_iszMessage, FIELD_STRING, "message"),
	DEFINE_KEYFIELD(m_textParms.channel, FIELD_INTEGER, "channel"),
	DEFINE_KEYFIELD(m_textParms.x, FIELD_FLOAT, "x"),
	DEFINE_KEYFIELD(m_textParms.y, FIELD_FLOAT, "y"),
	DEFINE_KEYFIELD(m_textParms.effect, FIELD_INTEGER, "effect"),
	DEFINE_KEYFIELD(m_textParms.fadeinTime, FIELD_FLOAT, "fadein"),
	DEFINE_KEYFIELD(m_textParms.fadeoutTime, FIELD_FLOAT, "fadeout"),
	DEFINE_KEYFIELD(m_textParms.holdTime, FIELD_FLOAT, "holdtime"),
	DEFINE_KEYFIELD(m_textParms.fxTime, FIELD_FLOAT, "fxtime"),
	DEFINE_FIELD(m_textParms.r1, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.g1, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.b1, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.a1, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.r2, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.g2, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.b2, FIELD_CHARACTER),
	DEFINE_FIELD(m_textParms.a2, FIELD_CHARACTER),
	DEFINE_INPUTFUNC(FIELD_VOID, "Display", InputDisplay),
END_DATADESC()

BEGIN_DATADESC(CGamePlayerZone)
	DEFINE_INPUTFUNC(FIELD_VOID, "CountPlayersInZone", InputCountPlayersInZone),
	DEFINE_OUTPUT(m_OnPlayerInZone, "OnPlayerInZone"),
	DEFINE_OUTPUT(m_OnPlayerOutZone, "OnPlayerOutZone"),
	DEFINE_OUTPUT(m_PlayersInCount, "PlayersInCount"),
	DEFINE_OUTPUT(m_PlayersOutCount, "PlayersOutCount"),
END_DATADESC()

BEGIN_DATADESC(CGamePlayerEquip)
	DEFINE_ARRAY(m_weaponNames, FIELD_STRING, MAX_EQUIP),
	DEFINE_ARRAY(m_weaponCount, FIELD_INTEGER, MAX_EQUIP),
END_DATADESC()

// ---------------------------------------------------------------------------
// Bases

bool CRuleEntity::CanFireForActivator(CBaseEntity *activator)
{
	// Without a master every activator passes, a null one included, so callers that need an
	// activator check for it themselves.
	return !m_iszMaster || UTIL_IsMasterTriggered(m_iszMaster, activator);
}

void CRulePointEntity::PointSpawn()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	AddEffectFlags(EF_NODRAW);
	m_ModelName = nullptr;
	RefreshTransmitState();
}

// Clears the score at spawn; a class that reads its score from a key has to bypass this, as
// CGameScore does.
void CRulePointEntity::SpawnEntity()
{
	PointSpawn();
	m_Score = 0;
}

void CRuleBrushEntity::SpawnEntity()
{
	AssignModel(m_ModelName);
	CollisionProp()->SetSolidKind(SOLID_BSP);
	// The brush model still gives the entity a shape that a ray can be clipped against, as the
	// player zone does, while this flag keeps it from blocking movement.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	AddEffectFlags(EF_NODRAW);
}

// ---------------------------------------------------------------------------
// game_score

void CGameScore::SpawnEntity()
{
	// Calls PointSpawn instead of the base SpawnEntity, which would reset the score already read
	// from "points" to 0.
	PointSpawn();
}

bool CGameScore::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "points"))
	{
		int points = 0;
		UTIL_ParseInts(&points, 1, value);
		m_Score = points;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CGameScore::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	Award(activator);
}

void CGameScore::InputApplyScore(inputdata_t &data)
{
	Award(data.pActivator);
}

void CGameScore::Award(CBaseEntity *activator)
{
	// Nothing is awarded without an activator, when the master refuses, or when the activator is
	// not a player.
	if (!activator || !CanFireForActivator(activator) || !activator->IsPlayerClass())
		return;
	// The team flag decides first: a team award does not look at the negative flag, which is
	// passed on only for a single player.
	if (m_spawnflags & SF_SCORE_TEAM)
		AddPlayerTeamScore(activator, m_Score);
	else
		AddPlayerScore(activator, m_Score, (m_spawnflags & SF_SCORE_NEGATIVE) != 0);
}

// ---------------------------------------------------------------------------
// game_end

void CGameEnd::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	if (CanFireForActivator(activator) && g_pGameRules)
		g_pGameRules->EndMatch();
}

// The input ends the match without asking the master; only a use does.
void CGameEnd::InputGameEnd(inputdata_t &)
{
	if (g_pGameRules)
		g_pGameRules->EndMatch();
}

// ---------------------------------------------------------------------------
// game_text

bool CGameText::ApplyKeyValue(const char *key, const char *value)
{
	// Colours need their own parsing because one key fills four separate byte fields. For "color",
	// a value starting "255 128 0" sets r1 to 255, g1 to 128 and b1 to 0; "color2" fills the
	// second set.
	if (!V_CompareNoCase(key, "color") || !V_CompareNoCase(key, "color2"))
	{
		color32 color;
		UTIL_ParseColor32(color, value);
		if (!V_CompareNoCase(key, "color"))
		{
			m_textParms.r1 = color.r;
			m_textParms.g1 = color.g;
			m_textParms.b1 = color.b;
			m_textParms.a1 = color.a;
		}
		else
		{
			m_textParms.r2 = color.r;
			m_textParms.g2 = color.g;
			m_textParms.b2 = color.b;
			m_textParms.a2 = color.a;
		}
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CGameText::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	Display(activator);
}

void CGameText::InputDisplay(inputdata_t &data)
{
	Display(data.pActivator);
}

// Asks the master first, then picks the audience: everyone with the spawn flag, otherwise one
// player.
void CGameText::Display(CBaseEntity *activator)
{
	if (!CanFireForActivator(activator))
		return;
	if (m_spawnflags & SF_ENVTEXT_ALLPLAYERS)
	{
		UTIL_ShowHudMessageToAll(m_textParms, m_iszMessage);
		return;
	}
	// The HUD call takes no player as every player: only a real one is given.
	CBaseEntity *player = nullptr;
	// In a single-player game the text goes to player 1 whoever activated it, so it also works
	// without an activator. With more slots, an activator that is not a connected client shows
	// nothing.
	if (gpGlobals && gpGlobals->m_nMaxClients == 1)
		player = UTIL_PlayerAtIndex(1);
	else if (activator && activator->IsConnectedClient())
		player = activator;
	if (player)
		UTIL_ShowHudMessage(player, m_textParms, m_iszMessage);
}

// ---------------------------------------------------------------------------
// game_zone_player

bool CGamePlayerZone::IsPlayerInZone(CBaseEntity *player)
{
	// A zone that collides with nothing, or a missing trace interface, counts every player as
	// outside.
	if (!CollidesWithGroup(0, MASK_ALL) || !enginetrace)
		return false;
	// The box follows the player's stance, so a ducking player is tested with the smaller hull and
	// may be outside where a standing one would be inside.
	const int hull = (player->m_fFlags & FL_DUCKING) ? SMALL_CENTERED_HULL : HUMAN_HULL;
	const Vector &origin = player->CurrentAbsOrigin();
	CTraceRay ray;
	ray.InitBox(origin, origin, AI_HullMins(hull), AI_HullMaxs(hull));
	CTraceResult trace;
	// Start and end are the same point, so this is an overlap test: the trace starts solid exactly
	// when the player's box already touches the zone's brushes. Only this entity is tested, so
	// other geometry cannot affect the result.
	enginetrace->ClipRayToEntity(ray, MASK_ALL, this, &trace);
	return trace.m_bStartSolid;
}

void CGamePlayerZone::InputCountPlayersInZone(inputdata_t &data)
{
	// An input without an activator skips the master and is counted.
	if (data.pActivator && !CanFireForActivator(data.pActivator))
		return;
	int inside = 0;
	int outside = 0;
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	// Player slots start at 1, and empty ones count on neither side. With 4 slots, 3 players and
	// one of them in the zone, the counts are 1 and 2.
	for (int i = 1; i <= maxClients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player)
			continue;
		if (IsPlayerInZone(player))
		{
			++inside;
			// The player is the activator here, so the connected actions can act on that player;
			// the totals below carry the activator of the input instead.
			m_OnPlayerInZone.FireWithoutValue(player, this);
		}
		else
		{
			++outside;
			m_OnPlayerOutZone.FireWithoutValue(player, this);
		}
	}
	m_PlayersInCount.Set(inside, data.pActivator, this);
	m_PlayersOutCount.Set(outside, data.pActivator, this);
}

// ---------------------------------------------------------------------------
// game_player_equip

bool CGamePlayerEquip::ApplyKeyValue(const char *key, const char *value)
{
	// The base goes first because any key it does not know is taken as an item name; otherwise
	// ordinary keys would fill the item slots.
	if (BaseClass::ApplyKeyValue(key, value))
		return true;
	for (int i = 0; i < MAX_EQUIP; ++i)
	{
		// Items take the first free slot, so the list has no gaps and EquipPlayer can stop at the
		// first empty name. Once all slots are taken, the key is reported as unhandled.
		if (m_weaponNames[i])
			continue;
		char name[256];
		UTIL_CopyBeforeHash(key, name, sizeof(name));
		int count = 0;
		UTIL_ParseInts(&count, 1, value);
		// The name is pooled because the local buffer ends with this call.
		m_weaponNames[i] = MakePooledString(name);
		// More gives of one item in one equip than there can be entities
		// means nothing but a long stall: a count is at most MAX_EDICTS.
		if (count > MAX_EDICTS)
		{
			Warning("game_player_equip: count %d of %s is more than %d; giving %d\n", count, name, MAX_EDICTS,
				MAX_EDICTS);
			count = MAX_EDICTS;
		}
		// A count below 1 still gives one item, so "0" and "1" mean the same.
		m_weaponCount[i] = count < 1 ? 1 : count;
		return true;
	}
	return false;
}

// A use gives the items without asking the master, and works whether or not the use-only flag is
// set.
void CGamePlayerEquip::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	EquipPlayer(activator);
}

void CGamePlayerEquip::HandleTouch(CBaseEntity *other)
{
	// The use-only flag turns off giving by touch.
	if (!CanFireForActivator(other) || (m_spawnflags & SF_PLAYEREQUIP_USEONLY))
		return;
	EquipPlayer(other);
}

void CGamePlayerEquip::EquipPlayer(CBaseEntity *entity)
{
	CBasePlayer *player = entity && entity->IsPlayerClass() ? ToBasePlayer(entity) : nullptr;
	if (!player)
		return;
	// A break in the inner loop gives up only the current item; the next slot is still tried. A
	// failed give of a class that has a factory does not stop the count.
	for (int i = 0; i < MAX_EQUIP && m_weaponNames[i]; ++i)
	{
		for (int j = 0; j < m_weaponCount[i]; ++j)
		{
			// An item no factory makes fails every time: the first failure
			// reports it, the rest of a count (up to billions) would only
			// repeat it.
			if (!player->GiveNamedItem(m_weaponNames[i]) &&
				!GetEntityFactoryDictionary()->FactoryForClassname(m_weaponNames[i]))
				break;
		}
	}
}

// ---------------------------------------------------------------------------
// game_player_team

const char *CGamePlayerTeam::TargetTeamName(CBaseEntity *activator)
{
	if (!m_target)
		return nullptr;
	// Several entities can share the target name, so the search goes on past other classes until
	// it meets a team master. The first one found decides the team.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_target, nullptr, activator); entity;
		 entity = gEntList.FindEntityNamed(entity, m_target, nullptr, activator))
	{
		if (!V_CompareNoCase(entity->GetClassname(), "game_team_master"))
			return entity->TeamNameText();
	}
	return nullptr;
}

void CGamePlayerTeam::ReceiveUse(CBaseEntity *activator, CBaseEntity *, int, float)
{
	if (!CanFireForActivator(activator))
		return;
	if (activator && activator->IsPlayerClass())
	{
		CBasePlayer *player = ToBasePlayer(activator);
		const char *teamName = TargetTeamName(activator);
		// Without a team master behind the target there is no name, and the player stays where
		// they are.
		if (player && teamName && g_pGameRules)
			g_pGameRules->MovePlayerToTeam(player, teamName, (m_spawnflags & SF_PTEAM_KILL) != 0,
				(m_spawnflags & SF_PTEAM_GIB) != 0);
	}
	// Reached even when nobody was moved, for instance when the activator is not a player. Only a
	// refusal by the master keeps a fire-once entity for another try.
	if (m_spawnflags & SF_PTEAM_FIRE_ONCE)
		UTIL_RemoveEntity(this);
}
