/*
 * Spawns a plain NPC and plays its scripted gun shot. The spawn settles model, box and solidity
 * first, because the overlap test after the base set-up uses that box. The test's result is kept
 * as the spawn flag, so a single branch serves both a bad placement and the map's own choice. The
 * shot takes its line from two model attachments rather than from any aim.
 */
#include "server/ai/npc_generic.h"

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/player/viewvectors.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/effects/utileffects.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(monster_generic, CGenericNPC);

namespace
{
// The human hull, which generic NPCs stand in unless they use a player model.
const Vector kHumanHullMins(-13.0f, -13.0f, 0.0f);
const Vector kHumanHullMaxs(13.0f, 13.0f, 72.0f);
} // namespace

void CGenericNPC::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	if (m_ModelName && m_ModelName[0])
		PrecacheModelFile(m_ModelName);
	PrecacheScriptSound("GenericNPC.GunSound");
}

void CGenericNPC::SpawnEntity()
{
	PrecacheAssets();
	if (IsMarkedForDeletion())
		return;
	if (m_ModelName && m_ModelName[0])
		AssignModel(m_ModelName);

	const bool playerModel = m_ModelName && (!V_CompareNoCaseCrt(m_ModelName, "models/player.mdl") ||
												!V_CompareNoCaseCrt(m_ModelName, "models/holo.mdl"));
	const CViewVectors *view = g_pGameRules ? g_pGameRules->PlayerViewVectors() : nullptr;
	// Without game rules there are no view vectors, and a player model then gets the human hull
	// too.
	if (playerModel && view)
		UTIL_SetEntitySize(this, view->m_vHullMin, view->m_vHullMax);
	else
		UTIL_SetEntitySize(this, kHumanHullMins, kHumanHullMaxs);

	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	SetMoveKind(MOVETYPE_STEP);
	SetBloodColor(BLOOD_COLOR_RED);
	StoreHealth(8);
	// This is a cosine: 0.5 means 60 degrees to either side of the facing direction.
	SetFieldOfViewCosine(0.5f);
	m_NPCState = NPC_STATE_NONE;
	m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_AUTO_DOORS;

	InitializeNPC();
	if (IsMarkedForDeletion())
		return;

	if (!(m_spawnflags & SF_GENERICNPC_NOTSOLID))
	{
		CTraceResult trace;
		const Vector origin = CurrentAbsOrigin();
		// Start and end are the same point, so the trace only tests whether the box already
		// overlaps something solid.
		UTIL_TraceHullIgnore(origin, origin, CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), MASK_SOLID_BASE,
			this, m_CollisionGroup, &trace);
		if (trace.m_bStartSolid)
		{
			Warning("Placed npc_generic in solid!!! (%s)\n", m_ModelName ? m_ModelName : "");
			OrSpawnFlags(SF_GENERICNPC_NOTSOLID);
		}
	}
	if (m_spawnflags & SF_GENERICNPC_NOTSOLID)
	{
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		StoreTakeDamageMode(0);
		ReleasePhysicsObject();
	}
}

void CGenericNPC::OnAnimEvent(AnimEvent *event)
{
	// The numbered event 1 only: a named event (a footstep) may have been
	// given the same number by the event registry.
	if (event->m_nEvent != 1 || (event->m_nType & AE_TYPE_NAMED))
	{
		BaseClass::OnAnimEvent(event);
		return;
	}
	Vector muzzle, breech;
	QAngle angles;
	// The line from attachment 3 to attachment 2 gives the direction of fire; if either is
	// missing, there is neither tracer nor sound.
	if (!AttachmentOriginAngles(2, muzzle, angles) || !AttachmentOriginAngles(3, breech, angles))
		return;
	Vector direction = muzzle - breech;
	const float length = direction.Length();
	// Attachments at the same spot leave a zero direction instead of dividing by zero.
	if (length > 0.0f)
		direction = direction * (1.0f / length);
	// The tracer runs from 64 to 4096 units ahead of the muzzle. RandomInt includes both ends, so
	// the last argument is true for about one shot in four.
	UTIL_MakeTracer(muzzle + direction * 64.0f, muzzle + direction * 4096.0f, EntityIndex(), -1, 5500.0f,
		RandomInt(0, 3) == 0);
	CPASAttenuationFilter filter(this, "GenericNPC.GunSound");
	EmitSound(filter, EntityIndex(), "GenericNPC.GunSound");
}
