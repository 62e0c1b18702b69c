/*
 * Implements point entities and console commands that act on a player, and the pickers that find
 * what a player looks at. The delayed entities share one pattern: a start method stores the place,
 * owner or timing and schedules a think, and the think does the work. The spray and the splat then
 * remove themselves. The pickers start from the player's eye point and view direction and compare
 * candidates by trace, angle or distance. Static objects register the class factories, the console
 * commands and the aim picker at load.
 */
#include "server/player/playerpointentities.h"

#include <cstdio>
#include <cstdlib>

#include "engine/contents.h"
#include "game_shared/util/screenfademessage.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/utileffects.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "server/core/level/mapentities.h"
#include "engine/iengineserver.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/net/clientconnections.h"

REGISTER_ENTITY_FACTORY(player_weaponstrip, CStripWeapons);
REGISTER_ENTITY_FACTORY(player_speedmod, CMovementSpeedMod);
REGISTER_ENTITY_FACTORY(player_loadsaved, CRevertSaved);
REGISTER_ENTITY_FACTORY(spraycan, CSprayCan);

BEGIN_DATADESC(CStripWeapons)
	DEFINE_INPUTFUNC(FIELD_VOID, "Strip", InputStripWeapons),
	DEFINE_INPUTFUNC(FIELD_VOID, "StripWeaponsAndSuit", InputStripWeaponsAndSuit),
END_DATADESC()

BEGIN_DATADESC(CMovementSpeedMod)
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ModifySpeed", InputSpeedMod),
END_DATADESC()

BEGIN_DATADESC(CRevertSaved)
	DEFINE_KEYFIELD(m_loadTime, FIELD_FLOAT, "loadtime"),
	DEFINE_KEYFIELD(m_Duration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_HoldTime, FIELD_FLOAT, "holdtime"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Reload", InputReload),
	DEFINE_FUNCTION(LoadThink),
END_DATADESC()

BEGIN_DATADESC(CSprayCan)
	DEFINE_FUNCTION(SprayThink),
END_DATADESC()

BEGIN_DATADESC(CBloodSplat)
	DEFINE_FUNCTION(SplatThink),
END_DATADESC()

namespace
{
const float kSprayReach = 128.0f;
const float kSprayLift = 32.0f;
// The line from the entity 128 units along the angles, passing over the
// owner.
CTraceResult SprayTrace(CBaseEntity *from, const QAngle &angles, CBaseEntity *owner)
{
	Vector forward;
	AnglesToForward(angles, forward);
	const Vector start = from->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, start + forward * kSprayReach, MASK_SOLID_BRUSHONLY, owner, COLLISION_GROUP_NONE, &trace);
	return trace;
}

// The host is frozen and no one's target while it waits for the reload.
const int kFrozenNoTarget = 0x8020;

const float kAimTraceLength = 16384.0f;
// A cosine of 0.95 is a half angle of about 18 degrees around the view direction.
const float kAimConeCosine = 0.95f;
// The entity list's picker is this one.
struct AimPickerInstaller
{
	// Lets the entity list call the picker through a function pointer, without depending on player
	// code.
	AimPickerInstaller() { g_EntityListServices.m_pfnFindEntityUnderAim = FindEntityUnderAim; }
} s_AimPickerInstaller;
} // namespace

CBasePlayer *PointEntityTargetPlayer(CBaseEntity *activator)
{
	if (activator && activator->IsPlayerClass())
		return ToBasePlayer(activator);
	// The fallback needs game rules to be present; without them a non-player activator yields
	// null, so callers must test the result.
	if (g_pGameRules && !g_pGameRules->IsDeathmatchGame())
		return UTIL_SinglePlayerHost();
	return nullptr;
}

void CStripWeapons::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// False leaves the suit on; only StripWeaponsAndSuit passes true.
	if (CBasePlayer *player = PointEntityTargetPlayer(activator))
		player->StripAllItems(false);
}

void CStripWeapons::InputStripWeapons(inputdata_t &data)
{
	if (CBasePlayer *player = PointEntityTargetPlayer(data.pActivator))
		player->StripAllItems(false);
}

void CStripWeapons::InputStripWeaponsAndSuit(inputdata_t &data)
{
	if (CBasePlayer *player = PointEntityTargetPlayer(data.pActivator))
		player->StripAllItems(true);
}

void CMovementSpeedMod::InputSpeedMod(inputdata_t &data)
{
	// The value is passed on without a clamp: 0.5 has the player move through half the frame time,
	// and 0 through none of it.
	if (CBasePlayer *player = PointEntityTargetPlayer(data.pActivator))
		player->SetLaggedMovement(data.ValueAsFloat());
}

void CRevertSaved::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	StartReload();
}

void CRevertSaved::InputReload(inputdata_t &data)
{
	StartReload();
}

// Shared by use and the Reload input. It only begins the sequence; LoadThink asks for the reload
// once m_loadTime seconds have gone by.
void CRevertSaved::StartReload()
{
	UTIL_FadeAllScreens(m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a, m_Duration, m_HoldTime,
		FFADE_OUT);
	SetThinkContext(static_cast<BASEPTR>(&CRevertSaved::LoadThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + m_loadTime);
	// The fade and the think are already under way here, so a missing host only skips the
	// freezing.
	if (CBasePlayer *host = UTIL_SinglePlayerHost())
	{
		host->pl.deadflag = true;
		host->m_fFlags |= kFrozenNoTarget;
	}
}

void CRevertSaved::LoadThink()
{
	// Missing game rules count as not deathmatch here, so the reload still goes out. The newline
	// ends the command in the engine's command buffer.
	if (engine && !(g_pGameRules && g_pGameRules->IsDeathmatchGame()))
		engine->ServerCommand("reload\n");
}

void CSprayCan::PrecacheAssets()
{
	PrecacheScriptSound("SprayCan.Paint");
}

// The owner must not be null, since it is read at once. Place and angles are copied now, so the
// spray line does not follow later movement of the owner.
void CSprayCan::StartFor(CBasePlayer *owner)
{
	SetAbsoluteOrigin(owner->GetWorldCentre() + Vector(0.0f, 0.0f, kSprayLift));
	SetAbsoluteAngles(owner->GetEyeOrientation());
	m_hOwnerEntity = owner;
	SetThinkContext(static_cast<BASEPTR>(&CSprayCan::SprayThink), 0.0f, nullptr);
	// Due at the current time, so the decal is made when the entity thinks and not inside this
	// call.
	ScheduleThink(gpGlobals->m_flCurTime);
	EmitSound("SprayCan.Paint");
}

void CSprayCan::SprayThink()
{
	// The owner may have gone since the start; then no decal is made, but the can is still removed
	// below.
	CBaseEntity *owner = OwnerEntity();
	if (owner)
	{
		const CTraceResult trace = SprayTrace(this, CurrentAbsAngles(), owner);
		// The owner's entity index tells the decal code whose spray to paint.
		UTIL_SprayPlayerDecal(trace, owner->EntityIndex());
	}
	UTIL_RemoveEntity(this);
}

// Like the spray can's start, but it takes the owner's body angles instead of the eye angles, and
// waits a tenth of a second. The owner must not be null.
void CBloodSplat::StartFor(CBaseEntity *owner)
{
	SetAbsoluteOrigin(owner->GetWorldCentre() + Vector(0.0f, 0.0f, kSprayLift));
	SetAbsoluteAngles(owner->CurrentAbsAngles());
	m_hOwnerEntity = owner;
	SetThinkContext(static_cast<BASEPTR>(&CBloodSplat::SplatThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CBloodSplat::SplatThink()
{
	// Blood is left out only when the variable exists and is 1; if it cannot be found, the splat
	// is drawn.
	const ConVar *language = g_pCVar ? g_pCVar->FindVar("g_Language") : nullptr;
	if (!language || language->GetInt() != 1)
	{
		// The line starts from the splat's own place and angles as StartFor stored them, not from
		// where the owner stands by now.
		const CTraceResult trace = SprayTrace(this, CurrentAbsAngles(), OwnerEntity());
		UTIL_PlaceBloodDecal(trace, BLOOD_COLOR_RED);
	}
	UTIL_RemoveEntity(this);
}

CRevertSaved *CreateRevertSaved(const Vector &origin, float duration, float holdTime, float loadTime)
{
	// The cast gives null both when the factory makes nothing and when it makes another class, so
	// one test covers both.
	CRevertSaved *revert = dynamic_cast<CRevertSaved *>(CreateEntityByName("player_loadsaved"));
	if (!revert)
		return nullptr;
	revert->SetAbsoluteOrigin(origin);
	revert->SpawnEntity();
	// StartReload is what reads these fields, so setting them after the spawn is early enough. The
	// caller still has to trigger the entity through use or Reload.
	revert->m_Duration = duration;
	revert->m_HoldTime = holdTime;
	revert->m_loadTime = loadTime;
	return revert;
}

CBaseEntity *FindEntityUnderAim(CBaseEntity *entity)
{
	CBasePlayer *player = entity && entity->IsPlayerClass() ? ToBasePlayer(entity) : nullptr;
	if (!player)
		return nullptr;
	Vector forward;
	player->EyeAxes(&forward, nullptr, nullptr);
	const Vector eye = player->GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * kAimTraceLength, MASK_SOLID_BASE, player, COLLISION_GROUP_NONE, &trace);
	// A fraction of 1 means the line ran its full length without a hit. A hit on the world does
	// not count either, so aiming at a wall goes on to the cone search.
	if (trace.m_flFraction < 1.0f && trace.HitNonWorldEntity())
		return trace.m_pEnt;
	return gEntList.FindNearestFacing(eye, forward, kAimConeCosine);
}

namespace
{
// The eye point and view direction of a player; false for any other entity.
bool EyeRay(CBaseEntity *entity, Vector &eye, Vector &forward)
{
	// On failure both outputs stay unset, so callers must not read them after a false.
	CBasePlayer *player = entity && entity->IsPlayerClass() ? ToBasePlayer(entity) : nullptr;
	if (!player)
		return false;
	player->EyeAxes(&forward, nullptr, nullptr);
	eye = player->GetEyePoint();
	return true;
}
} // namespace

CBaseEntity *FindEntityOfClassUnderAim(CBaseEntity *player, const char *classname)
{
	Vector eye, forward;
	if (!classname || !EyeRay(player, eye, forward))
		return nullptr;
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * kAimTraceLength, MASK_SOLID_BASE, player, COLLISION_GROUP_NONE, &trace);
	// A hit on an entity of another class does not end the search; the cone search below may still
	// find one of the wanted class.
	if (trace.m_flFraction < 1.0f && trace.m_pEnt && trace.m_pEnt->ClassnameMatches(classname))
		return trace.m_pEnt;
	return gEntList.FindNearestFacingOfClass(eye, forward, kAimConeCosine, classname);
}

CBaseEntity *FindAICharacterAlong(CBaseEntity *player, const Vector &direction)
{
	// Only the eye point is used from here on; the line follows the caller's direction, and
	// forward just fills EyeRay's second output.
	Vector eye, forward;
	if (!EyeRay(player, eye, forward))
		return nullptr;
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + direction * 1024.0f, 0x4600400B, player, COLLISION_GROUP_NONE, &trace);
	return trace.m_pEnt ? trace.m_pEnt->AsNonPlayerCharacter() : nullptr;
}

bool CBasePlayer::IsAllyCharacter(CBaseEntity *entity)
{
	// Two steps, each of which may give null: the entity as a non-player character, then that as a
	// CAI_BaseNPC. Either null makes the answer false.
	CAI_BaseNPC *character = entity ? dynamic_cast<CAI_BaseNPC *>(entity->AsNonPlayerCharacter()) : nullptr;
	return character && character->IsPlayerAllyOf(this);
}

CBaseEntity *CBasePlayer::RecheckAllyUseTarget(CBaseEntity *ally, const Vector &forward)
{
	// A character hit directly by the line takes the place of the one passed in, and is not itself
	// tested for being an ally. With no hit the passed one stays, which may be null.
	CBaseEntity *along = FindAICharacterAlong(this, forward);
	return along ? along : ally;
}

CAI_GraphNode *FindAINodeUnderAim(CBaseEntity *player, int nodeType)
{
	Vector eye, forward;
	CAI_Network *network = g_pLevelNetwork;
	if (!network || !EyeRay(player, eye, forward))
		return nullptr;
	CAI_GraphNode *best = nullptr;
	// Starting the best value at the limit makes it the cone test as well: about 26 degrees. A
	// node 100 ahead and 30 to the side scores 0.96 and passes; one 60 to the side scores 0.86 and
	// does not.
	float bestDot = 0.9f;
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_GraphNode *node = network->GetNode(i);
		if (!node || node->GetType() == NODE_DELETED || (nodeType != NODE_ANY && node->GetType() != nodeType))
			continue;
		Vector direction = node->GetOrigin() - eye;
		// Unit length makes the dot product a pure cosine, so a node's distance has no influence
		// on the choice.
		VectorNormalize(direction);
		const float dot = DotProduct(direction, forward);
		// Strictly greater, so of two nodes with equal scores the earlier index is kept.
		if (dot > bestDot)
		{
			best = node;
			bestDot = dot;
		}
	}
	return best;
}

// Unlike the node picker this has no cone limit: as long as the network holds a link with both
// nodes present, some link is returned, even one behind the player.
CAI_GraphLink *FindAILinkUnderAim(CBaseEntity *player)
{
	Vector eye, forward;
	CAI_Network *network = g_pLevelNetwork;
	if (!network || !EyeRay(player, eye, forward))
		return nullptr;
	CAI_GraphLink *best = nullptr;
	float bestDistance = 0.0f;
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_GraphNode *node = network->GetNode(i);
		if (!node)
			continue;
		for (int j = 0; j < node->NumLinks(); ++j)
		{
			CAI_GraphLink *link = node->GetLinkByIndex(j);
			// Each link is listed by both its nodes: take it once.
			if (!link || link->m_iSrcID != node->GetId())
				continue;
			CAI_GraphNode *other = network->GetNode(link->m_iDestID, false);
			if (!other)
				continue;
			// The distance of the link's middle from the ray (from the eye
			// for a middle behind it).
			const Vector middle = (node->GetOrigin() + other->GetOrigin()) * 0.5f;
			const Vector toMiddle = middle - eye;
			// The length of toMiddle along the view. With the view along x, a middle at (100, 30,
			// 0) from the eye has along 100 and lies 30 from the ray; one at (-40, 30, 0) is
			// behind and counts its full 50 from the eye.
			const float along = DotProduct(toMiddle, forward);
			const float distance = along > 0.0f ? (toMiddle - forward * along).Length() : toMiddle.Length();
			// The test for no best yet accepts the first link at any distance, so the starting 0
			// in bestDistance is never compared.
			if (!best || distance < bestDistance)
			{
				best = link;
				bestDistance = distance;
			}
		}
	}
	return best;
}

// "mp_disable_autokick <userid>": the server's admin spares a player the
// rules' auto-kick.
namespace
{
void PrintToIssuer(const char *text)
{
	// Without an issuing player the text goes to the server's own console. It is passed there as
	// an argument to "%s", so a percent sign in a player's name is not read as a format.
	if (CBasePlayer *issuer = UTIL_CommandIssuer())
		UTIL_PrintToClient(issuer, HUD_PRINTCONSOLE, text);
	else
		Msg("%s", text);
}

void DisableAutoKickCommand()
{
	if (!UTIL_CommandFromServerOwner())
	{
		PrintToIssuer("You must be a server admin to use mp_disable_autokick\n");
		return;
	}
	// The count includes the command's own name, so 2 means exactly one argument.
	if (!engine || engine->Cmd_Argc() != 2)
	{
		PrintToIssuer("Usage: mp_disable_autokick <userid>\n");
		return;
	}
	// atoi gives 0 for text that is not a number, and that is then looked up like any other id. An
	// id that matches no player ends the command without a message.
	CBasePlayer *player = UTIL_PlayerByUserId(atoi(engine->Cmd_Argv(1)));
	if (!player)
		return;
	char text[128];
	// snprintf cuts a long name to fit the buffer and still terminates the text.
	snprintf(text, sizeof(text), "autokick is disabled for %s\n", player->GetPlayerName());
	PrintToIssuer(text);
	player->m_bAutoKickDisabled = true;
}
} // namespace

ConCommand mp_disable_autokick("mp_disable_autokick", DisableAutoKickCommand,
	"Prevents a userid from being auto-kicked", 0);

// "ch_createjeep" and "ch_createairboat": a vehicle 256 units in front of
// the issuing player, 64 up, turned to face where the player looks.
namespace
{
// What differs between the two commands; the strings go to the new entity as key values.
struct VehicleInFront
{
	const char *classname;
	const char *model;
	const char *targetname;
	const char *script;
};

const VehicleInFront kJeep = {"prop_vehicle_jeep", "models/buggy.mdl", "jeep", "scripts/vehicles/jeep_test.txt"};
// No library registers an airboat class: the factory reports the unknown
// class and nothing is made.
const VehicleInFront kAirboat = {"prop_vehicle_airboat", "models/airboat.mdl", "airboat",
	"scripts/vehicles/airboat.txt"};

void CreateVehicleInFront(const VehicleInFront &kind)
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	Vector forward;
	AnglesToVectors(player->GetEyeOrientation(), &forward, nullptr, nullptr);
	// The full view direction is used, pitch included, so looking up or down moves the spot as
	// well. A player at the origin with level view and yaw 90 gets the position (0, 256, 64) and
	// the vehicle yaw 0.
	const Vector position = player->CurrentAbsOrigin() + forward * 256.0f + Vector(0, 0, 64);
	const QAngle angles(0.0f, player->GetEyeOrientation().y - 90.0f, 0.0f);
	CBaseEntity *vehicle = CreateEntityByName(kind.classname);
	if (!vehicle)
		return;
	// The key values have to be in place before RunEntitySpawn, as they are for an entity read
	// from a map.
	vehicle->ApplyKeyValue("model", kind.model);
	vehicle->ApplyKeyValue("solid", "6");
	vehicle->ApplyKeyValue("targetname", kind.targetname);
	vehicle->ApplyKeyValue("vehiclescript", kind.script);
	RunEntitySpawn(vehicle);
	// The spawn can reject the entity by marking it for deletion; it must then be neither
	// activated nor moved.
	if (vehicle->IsMarkedForDeletion())
		return;
	vehicle->ActivateOnLevelStart();
	vehicle->TeleportTo(&position, &angles, nullptr);
}

void CreateJeepCommand()
{
	CreateVehicleInFront(kJeep);
}

void CreateAirboatCommand()
{
	CreateVehicleInFront(kAirboat);
}
} // namespace

// The cheat flag makes the engine refuse these two commands unless cheats are on.
ConCommand ch_createjeep("ch_createjeep", CreateJeepCommand, "Spawn jeep in front of the player.", FCVAR_CHEAT);
ConCommand ch_createairboat("ch_createairboat", CreateAirboatCommand, "Spawn airboat in front of the player.",
	FCVAR_CHEAT);
