// The players' collision and effect test commands ("cast_ray", "cast_hull",
// "drawline", "drawcross", "test_dispatcheffect"), the weapon swaps
// ("phys_swap", "bug_swap") and the ground-link listing ("groundlist").
// Each but "groundlist" acts for the player of the client that issued it
// (UTIL_CommandIssuer) and does nothing from the server console.
#include <cstdio>
#include <cstdlib>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/physics/physicshook.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

namespace
{
// Shared by both casts: a surface more than 16384 units from the eye is not found, and the command
// then ends without printing or drawing.
constexpr float kCastLength = 16384.0f;
constexpr float kCastShowTime = 10.0f;
// The half size of the cube "cast_hull" sweeps, and the half size of the
// cube whose diagonals "drawcross" draws.
constexpr float kCastHullHalf = 16.0f;
constexpr float kCrossHalf = 5.0f;

// The command word counts too, so a command with one argument gives 2. Without the engine the
// count is 0, which the callers treat as no arguments.
int DebugArgumentCount()
{
	return engine ? engine->Cmd_Argc() : 0;
}

// Index 0 is the command word and 1 its first argument. The empty text returned without the engine
// reads as 0 through atoi and atof.
const char *DebugArgument(int index)
{
	return engine ? engine->Cmd_Argv(index) : "";
}

// The hit of a cast: what was hit, where it stands, and the trace's
// details, at developer level 1; then the cast line or box and the normal.
void ReportCastHit(const CTraceResult &trace)
{
	// The trace may carry no entity. Zero position and angles, an empty class name and solid 0
	// then stand in, so both messages are still printed.
	CBaseEntity *hit = trace.m_pEnt;
	const Vector origin = hit ? hit->CurrentAbsOrigin() : Vector(0.0f, 0.0f, 0.0f);
	const QAngle angles = hit ? hit->CurrentAbsAngles() : QAngle(0.0f, 0.0f, 0.0f);
	DevMsg("Hit %s\nposition %.2f, %.2f, %.2f\nangles %.2f, %.2f, %.2f\n", hit ? hit->GetClassname() : "",
		origin.x, origin.y, origin.z, angles.x, angles.y, angles.z);
	// Both the surface interface and the name it returns may be null, and so may the surface's own
	// name; each becomes an empty text because "%s" must not be given a null pointer.
	const char *surfaceProp = g_pSurfaceProps ? g_pSurfaceProps->GetPropName(trace.m_Surface.m_nSurfaceProps) : nullptr;
	DevMsg("Hit: hitbox %d, hitgroup %d, physics bone %d, solid %d, surface %s, surfaceprop %s\n", trace.m_nHitbox,
		trace.m_nHitGroup, trace.m_nPhysicsBone, hit ? static_cast<int>(hit->CollisionProp()->SolidKind()) : 0,
		trace.m_Surface.m_pszName ? trace.m_Surface.m_pszName : "", surfaceProp ? surfaceProp : "");
}

void CastRayCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	Vector eye, forward;
	player->EyePositionAndAxes(&eye, &forward, nullptr, nullptr);
	CTraceResult trace;
	// The ray starts at the eye, inside the player's own hull, so the player is ignored; otherwise
	// the cast could end on the one who issued it.
	UTIL_TraceLineIgnore(eye, eye + forward * kCastLength, MASK_SOLID_BASE, player, COLLISION_GROUP_NONE, &trace);
	// The fraction is the share of the path covered before the hit: 0.25 means a hit 4096 units
	// away, 1.0 means the whole length was free.
	if (trace.m_flFraction >= 1.0f)
		return;
	ReportCastHit(trace);
	DebugDraw::Line(eye, trace.m_vecEnd, 0, 255, 0, true, kCastShowTime);
	DebugDraw::Line(trace.m_vecEnd, trace.m_vecEnd + trace.m_Plane.normal * 12.0f, 255, 255, 0, true,
		kCastShowTime);
}

void CastHullCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	Vector eye, forward;
	player->EyePositionAndAxes(&eye, &forward, nullptr, nullptr);
	const Vector mins(-kCastHullHalf, -kCastHullHalf, -kCastHullHalf);
	const Vector maxs(kCastHullHalf, kCastHullHalf, kCastHullHalf);
	CTraceResult trace;
	// Sweeps a cube 32 units wide centred on the eye. The end position is the cube's centre at the
	// moment of contact, so it lies 16 units short of a wall met face on.
	UTIL_TraceHullIgnore(eye, eye + forward * kCastLength, mins, maxs, MASK_SOLID_BASE, player, COLLISION_GROUP_NONE,
		&trace);
	if (trace.m_flFraction >= 1.0f)
		return;
	ReportCastHit(trace);
	DebugDraw::SweptBox(eye, trace.m_vecEnd, mins, maxs, QAngle(0.0f, 0.0f, 0.0f), 0, 255, 0, 0, kCastShowTime);
	// The line starts at the cube's centre, not on the surface. With 24 units against a half size
	// of 16, it sticks out 8 units on the far side from a wall met face on; the ray's 12 units
	// would stay hidden inside.
	DebugDraw::Line(trace.m_vecEnd, trace.m_vecEnd + trace.m_Plane.normal * 24.0f, 255, 255, 64, true,
		kCastShowTime);
}

// The three arguments from first on as a point.
Vector ReadPoint(int first)
{
	// Reads the arguments first, first+1 and first+2. A word that does not start with a number
	// counts as 0.
	return Vector(static_cast<float>(atof(DebugArgument(first))), static_cast<float>(atof(DebugArgument(first + 1))),
		static_cast<float>(atof(DebugArgument(first + 2))));
}

void DrawLineCommand()
{
	// The player is not used further; the test only keeps the command from running for the server
	// console.
	if (!UTIL_CommandIssuer())
		return;
	// Arguments 1 to 3 are the start of the line, 4 to 6 its end.
	AddDebugLine(ReadPoint(1), ReadPoint(4), true, true);
}

void DrawCrossCommand()
{
	if (!UTIL_CommandIssuer())
		return;
	const Vector centre = ReadPoint(1);
	const float h = kCrossHalf;
	// The four lines start at the four lower corners of the cube in turn and end at the opposite
	// upper corner, so they all cross at the centre. With h at 5 the first runs from centre - (5,
	// 5, 5) to centre + (5, 5, 5), about 17.3 units.
	AddDebugLine(centre + Vector(-h, -h, -h), centre + Vector(h, h, h), true, true);
	AddDebugLine(centre + Vector(-h, h, -h), centre + Vector(h, -h, h), true, true);
	AddDebugLine(centre + Vector(h, h, -h), centre + Vector(-h, -h, h), true, true);
	AddDebugLine(centre + Vector(h, -h, -h), centre + Vector(-h, h, h), true, true);
}

void TestDispatchEffectCommand()
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	const int count = DebugArgumentCount();
	if (count < 2)
	{
		Msg(" Usage: test_dispatcheffect <effect name> <distance away> <flags> <magnitude> <scale>\n ");
		Msg("\t\t defaults are: <distance 1024> <flags 0> <magnitude 0> <scale 0>\n");
		return;
	}
	// Arguments are read by position, so a later one can be given only with all those before it.
	// "test_dispatcheffect name 512" has a count of 3: distance 512, while flags, magnitude and
	// scale stay 0.
	const int distance = count > 2 ? atoi(DebugArgument(2)) : 1024;
	const int flags = count > 3 ? atoi(DebugArgument(3)) : 0;
	const float magnitude = count > 4 ? static_cast<float>(atof(DebugArgument(4))) : 0.0f;
	const float scale = count > 5 ? static_cast<float>(atof(DebugArgument(5))) : 0.0f;

	Vector eye, forward;
	player->EyePositionAndAxes(&eye, &forward, nullptr, nullptr);
	CTraceResult trace;
	UTIL_TraceLineIgnore(eye, eye + forward * static_cast<float>(distance), MASK_ALL, player, COLLISION_GROUP_NONE,
		&trace);
	CEffectParams params;
	// On a hit the effect lies on the surface and faces out of it, its angles derived from the
	// same normal so that both agree.
	if (trace.m_flFraction < 1.0f)
	{
		params.m_vOrigin = trace.m_vecEnd;
		params.m_vNormal = trace.m_Plane.normal;
		DirectionToAngles(trace.m_Plane.normal, params.m_vAngles);
	}
	else
	{
		// Nothing was hit, so the end position is the full distance ahead in free space. With no
		// surface to give a normal, the view direction and eye angles take its place.
		params.m_vOrigin = trace.m_vecEnd;
		params.m_vNormal = forward;
		params.m_vAngles = player->GetEyeOrientation();
	}
	params.m_nEntIndex = player->EntityIndex();
	params.m_fFlags = flags;
	params.m_flMagnitude = magnitude;
	params.m_flScale = scale;
	DispatchEffectToClients(DebugArgument(1), params);
}

// Swaps the active weapon for the named one, or back to the last weapon
// when the named one is active.
void SwapWeapon(const char *weaponName)
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player)
		return;
	CBaseCombatWeapon *active = player->ActiveWeapon();
	if (!active)
		return;
	engine->ClientCommand(player->GetEdict(), "cancelselect\n");
	// No state is kept between calls: the active weapon's name, compared without regard to case,
	// alone decides which way the swap goes.
	if (V_CompareNoCase(active->GetWeaponScriptName(), weaponName) == 0)
		player->ClearUseEntity();
	else
		player->SelectWeaponByName(weaponName);
}

// The entities standing on the entity, one line each, after a line for the
// entity itself; the count of links (0, printing nothing, without a list).
int PrintGroundLinks(CBaseEntity *entity)
{
	// The data object is the head of a ring of links and stands for no entity itself. An entity
	// that has a head but no links still gets its own line printed and returns 0.
	auto *head = static_cast<groundlink_t *>(entity->FindAttachedDataObject(DATAOBJECT_GROUNDLINK));
	if (!head)
		return 0;
	CBaseEntity *ground = entity->GroundEntity();
	Msg("%i : %s (ground %i %s)\n", entity->EntityIndex(), entity->GetClassname(),
		ground ? ground->EntityIndex() : -1, ground ? ground->GetClassname() : "NULL");
	int count = 0;
	// The ring has no null end; the walk is over when it comes back to the head.
	for (groundlink_t *link = head->nextLink; link != head; link = link->nextLink)
	{
		++count;
		// The link holds a handle, which gives null once its entity is gone. Such a link is
		// reported and still counted.
		CBaseEntity *stander = link->entity.Get();
		if (!stander)
		{
			Msg("  %02i:  NULL link\n", count);
			continue;
		}
		Msg("  %02i:  %i %s\n", count, stander->EntityIndex(), stander->GetClassname());
		// The relation is stored on both sides: the link here and the ground entity of the one
		// standing. This reports a link whose stander names another ground, or none.
		if (stander->GroundEntity() != entity)
			Msg("   mismatched!!!\n");
	}
	return count;
}

void GroundListCommand()
{
	// With exactly one argument only that entity is listed, or the world when the index has no
	// entity. Any other count lists all entities and prints the total.
	if (DebugArgumentCount() == 2)
	{
		CBaseEntity *entity = UTIL_EntityAtIndex(atoi(DebugArgument(1)));
		if (!entity)
			entity = WorldEntityOrNone();
		if (entity)
			PrintGroundLinks(entity);
		return;
	}
	int total = 0;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		total += PrintGroundLinks(entity);
	Msg("--- %i links\n", total);
}
} // namespace

ConCommand cast_ray("cast_ray", CastRayCommand, "Tests collision detection", FCVAR_CHEAT);
ConCommand cast_hull("cast_hull", CastHullCommand, "Tests hull collision detection", FCVAR_CHEAT);
ConCommand drawline("drawline", DrawLineCommand,
	"Draws line between two 3D Points.\n\tGreen if no collision\n\tRed is collides with something\n\tArguments: x1 y1 z1 "
	"x2 y2 z2",
	FCVAR_CHEAT);
ConCommand drawcross("drawcross", DrawCrossCommand, "Draws a cross at the given location\n\tArguments: x y z",
	FCVAR_CHEAT);
ConCommand test_dispatcheffect("test_dispatcheffect", TestDispatchEffectCommand,
	"Test a clientside dispatch effect.\n\tUsage: test_dispatcheffect <effect name> <distance away> <flags> <magnitude> "
	"<scale>\n\tDefaults are: <distance 1024> <flags 0> <magnitude 0> <scale 0>\n",
	FCVAR_CHEAT);
// The lambda captures nothing, so it serves as a plain callback while fixing the weapon name. With
// flags 0 this command also runs without cheats, unlike "bug_swap".
ConCommand phys_swap("phys_swap", [] { SwapWeapon("weapon_physcannon"); },
	"Automatically swaps the current weapon for the physcannon and back again.", 0);
ConCommand bug_swap("bug_swap", [] { SwapWeapon("weapon_bugbait"); },
	"Automatically swaps the current weapon for the bug bait and back again.", FCVAR_CHEAT);
ConCommand groundlist("groundlist", GroundListCommand, "Display ground entity list <index>", 0);
