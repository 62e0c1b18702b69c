// Developer commands at the point the issuing player aims at: creating an NPC
// there ("npc_create", "npc_create_aimed"), moving the first selected NPC
// there ("npc_teleport"), and acting on the NPC under the crosshair (think
// now, heal, halve its clip).
#include "engine/contents.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

namespace
{
// Handed to each NPC these commands create as its "additionalequipment" key value.
ConVar npc_create_equipment("npc_create_equipment", "", 0);

constexpr float kCreateTraceLength = 56755.84f;

// The issuer's view ray and where it first hits something solid.
struct AimTrace
{
	Vector forward;
	CTraceResult trace;
	// A fraction of 1 means the ray ran its full length without touching anything.
	bool Hit() const { return trace.m_flFraction < 1.0f; }
};

// The issuer is excluded from the trace, since the ray starts inside their own body.
AimTrace TraceFromEye(CBasePlayer *player)
{
	AimTrace aim;
	AnglesToForward(player->GetEyeOrientation(), aim.forward);
	const Vector start = player->GetEyePoint();
	UTIL_TraceLineIgnore(start, start + aim.forward * kCreateTraceLength, MASK_NPCSOLID, player, 0, &aim.trace);
	return aim;
}

// Null when there is no issuer, nothing is under the crosshair, or the thing there is not an NPC;
// the callers below do nothing in that case.
CAI_BaseNPC *NpcUnderAim()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	CBaseEntity *aimed = issuer ? FindEntityUnderAim(issuer) : nullptr;
	return aimed ? dynamic_cast<CAI_BaseNPC *>(aimed->AsNonPlayerCharacter()) : nullptr;
}

// Creates, spawns and places an NPC of the class named by argument 1; an NPC
// that cannot stand where the issuer aims is removed again.
void CreateNpcAtAim(bool aimed)
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	if (!engine || !issuer)
		return;
	CModelCacheLock lock;
	// The earlier setting is put back at the end of the function. A return added between the two
	// would leave precaching allowed for the rest of the session.
	const bool previousPrecache = PrecacheAllowedNow();
	SetPrecacheAllowed(true);

	CBaseEntity *entity = CreateEntityByName(engine->Cmd_Argv(1));
	CAI_BaseNPC *npc = entity ? dynamic_cast<CAI_BaseNPC *>(entity->AsNonPlayerCharacter()) : nullptr;
	if (npc)
	{
		// Key values go in before the spawn call, so that the NPC's spawn code can already see its
		// equipment and name.
		npc->ApplyKeyValue("additionalequipment", npc_create_equipment.GetString());
		npc->PrecacheAssets();
		// The argument count includes the command itself, so a class plus a name makes 3. The
		// aimed form ignores a name.
		if (!aimed && engine->Cmd_Argc() == 3)
			npc->ApplyKeyValue("targetname", engine->Cmd_Argv(2));
		RunEntitySpawn(npc);

		const AimTrace aim = TraceFromEye(issuer);
		// Only the yaw is taken, so the NPC stays upright even when the issuer looks steeply up or
		// down.
		if (aimed)
			npc->SetAbsoluteAngles(QAngle(0.0f, issuer->GetEyeOrientation().y, 0.0f));
		bool placed = true;
		// When the ray hits nothing, placement and the room test are both skipped, and the NPC is
		// activated where its spawn left it.
		if (aim.Hit())
		{
			// A flyer is pulled 36 units back along the view ray instead of being put on the
			// ground: aiming straight down at a floor of height 0 leaves it at height 36.
			if (npc->CapabilityBits() & bits_CAP_MOVE_FLY)
				npc->SetAbsoluteOrigin(aim.trace.m_vecEnd - aim.forward * 36.0f);
			else
			{
				// Starting 12 units above the hit point keeps the origin off the surface before
				// the NPC is lowered onto the floor.
				npc->SetAbsoluteOrigin(aim.trace.m_vecEnd + Vector(0.0f, 0.0f, 12.0f));
				UTIL_SettleOnFloor(npc, MASK_NPCSOLID);
			}
			// Read after settling, so the test below uses the final position rather than the aimed
			// one.
			const Vector origin = npc->CurrentAbsOrigin();
			const Vector &mins = AI_HullMins(npc->GetHullType());
			const Vector &maxs = AI_HullMaxs(npc->GetHullType());
			CTraceResult room;
			// Sweeps the NPC's hull up by one unit, ignoring the NPC itself. Starting in solid or
			// being stopped within that unit means there is no room to stand.
			UTIL_TraceHullIgnore(origin, origin + Vector(0.0f, 0.0f, 1.0f), mins, maxs, MASK_NPCSOLID, npc, 0, &room);
			if (room.m_bStartSolid || room.m_flFraction < 1.0f)
			{
				DevMsg("Can't create %s.  Bad Position!\n", npc->GetClassname());
				DebugDraw::Box(origin, mins, maxs, 255, 0, 0, 0, 0.0f);
				UTIL_RemoveEntity(npc);
				placed = false;
			}
		}
		// Activation waits until the position is accepted, so an NPC just marked for removal is
		// not activated.
		if (placed)
			npc->ActivateOnLevelStart();
	}
	SetPrecacheAllowed(previousPrecache);
}

void CC_NPC_Create()
{
	CreateNpcAtAim(false);
}
ConCommand npc_create("npc_create", CC_NPC_Create,
	"Creates an NPC of the given type where the player is looking (if the given NPC can actually stand at that "
	"location).  Note that this only works for npc classes that are already in the world.  You can not create an "
	"entity that doesn't have an instance in the level.\n\tArguments:\t{npc_class_name}",
	FCVAR_CHEAT);

void CC_NPC_CreateAimed()
{
	// The flag turns the NPC to the issuer's yaw.
	CreateNpcAtAim(true);
}
ConCommand npc_create_aimed("npc_create_aimed", CC_NPC_CreateAimed,
	"Creates an NPC aimed away from the player of the given type where the player is looking (if the given NPC can "
	"actually stand at that location).  Note that this only works for npc classes that are already in the world.  "
	"You can not create an entity that doesn't have an instance in the level.\n\tArguments:\t{npc_class_name}",
	FCVAR_CHEAT);

void CC_NPC_Teleport()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	if (!issuer)
		return;
	const AimTrace aim = TraceFromEye(issuer);
	if (!aim.Hit())
		return;
	// Walks the entity list and stops at the first selected NPC, so with several selected only one
	// moves. It goes to the exact hit point, without the settling and room test used in creation.
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity);
		if (npc && npc->IsSelected())
		{
			npc->TeleportTo(&aim.trace.m_vecEnd, nullptr, nullptr);
			return;
		}
	}
}
ConCommand npc_teleport("npc_teleport", CC_NPC_Teleport,
	"Selected NPC will teleport to the location that the player is looking (shown with a purple box)\n\tArguments:"
	"\t-none-",
	FCVAR_CHEAT);

// The next three change an NPC's state, so like every other NPC command they
// are for cheating sessions only.
void CC_NPC_ThinkNow()
{
	if (CAI_BaseNPC *npc = NpcUnderAim())
	{
		// The NPC does not think inside the command; its normal think function is installed and
		// made due at the current time.
		npc->SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);
		npc->ScheduleThink(gpGlobals->m_flCurTime);
	}
}
ConCommand npc_thinknow("npc_thinknow", CC_NPC_ThinkNow, "Trigger NPC to think", FCVAR_CHEAT);

void CC_NPC_Heal()
{
	if (CAI_BaseNPC *npc = NpcUnderAim())
		npc->StoreHealth(npc->m_iMaxHealth);
}
ConCommand npc_heal("npc_heal", CC_NPC_Heal, "Heals the target back to full health", FCVAR_CHEAT);

void CC_NPC_AmmoDeplete()
{
	CAI_BaseNPC *npc = NpcUnderAim();
	CBaseCombatWeapon *weapon = npc ? npc->ActiveWeapon() : nullptr;
	// The cast drops the fraction: a clip of 7 becomes 3, and a clip of 1 becomes 0.
	if (weapon)
		weapon->SetClip1(static_cast<int>(weapon->m_iClip1 * 0.5f));
}
ConCommand npc_ammo_deplete("npc_ammo_deplete", CC_NPC_AmmoDeplete, "Subtracts half of the target's ammo", FCVAR_CHEAT);
} // namespace
