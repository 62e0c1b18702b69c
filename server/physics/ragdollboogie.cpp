/*
 * Creates, runs and ends the entity that makes a ragdoll twitch. StartOn fills in the fields and
 * attaches the entity before spawning it; SpawnEntity then starts BoogieThink, which applies the
 * forces, and, for electrical boogies, ZapThink, which sends the arcs. Both thinks read the
 * suppression count, which IncrementSuppression and DecrementSuppression change on the boogies
 * among a target's move children. The ragdoll is looked up through the move parent on each think,
 * not kept in a field.
 */
#include "server/physics/ragdollboogie.h"

#include <cmath>

#include "engine/ivphysics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/effectparams.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/physics/ragdollprop.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(env_ragdoll_boogie, CRagdollBoogie);

namespace
{
const char kZapContext[] = "ZapContext";

float RandomFloatOrLow(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : low;
}

// Each component uniformly from -limit to +limit.
Vector RandomBoogieForce(float limit)
{
	Vector force;
	// A random word of 0 gives -limit and 32767 gives +limit, so a limit of 50 spans -50 to 50
	// with both ends included.
	for (int i = 0; i < 3; ++i)
		force[i] = -limit + 2.0f * limit * static_cast<float>(RandomWord15()) / 32767.0f;
	return force;
}
} // namespace

int RandomWord15()
{
	return RandomInt(0, 0x7FFF);
}

BEGIN_DATADESC(CRagdollBoogie)
	DEFINE_FIELD(m_flStartTime, FIELD_TIME),
	DEFINE_FIELD(m_flBoogieLength, FIELD_FLOAT),
	DEFINE_FIELD(m_flMagnitude, FIELD_FLOAT),
	DEFINE_FUNCTION(BoogieThink),
	DEFINE_FUNCTION(ZapThink),
END_DATADESC()

CRagdollBoogie *CRagdollBoogie::StartOn(CBaseEntity *target, float magnitude, float startTime, float length,
	int spawnFlags)
{
	if (!dynamic_cast<CRagdollProp *>(target))
		return nullptr;
	auto *boogie = dynamic_cast<CRagdollBoogie *>(CreateEntityByName("env_ragdoll_boogie"));
	if (!boogie)
		return nullptr;
	// The flags must be set before SpawnEntity, which reads them to decide whether to start the
	// arcs.
	boogie->m_spawnflags = spawnFlags;
	boogie->AttachToRagdoll(target);
	boogie->m_flStartTime = startTime;
	boogie->m_flBoogieLength = length;
	boogie->m_flMagnitude = magnitude;
	boogie->SpawnEntity();
	return boogie;
}

void CRagdollBoogie::AttachToRagdoll(CBaseEntity *target)
{
	m_nSuppressionCount = 0;
	// One boogie a ragdoll: the newest takes over the old one's suppression.
	for (CBaseEntity *child = target->FirstMoveChild(); child;)
	{
		CBaseEntity *next = child->NextMovePeer();
		if (auto *older = dynamic_cast<CRagdollBoogie *>(child); older && older != this)
		{
			m_nSuppressionCount = older->m_nSuppressionCount;
			UTIL_RemoveEntity(older);
		}
		child = next;
	}
	AttachAndFollow(target, false);
}

void CRagdollBoogie::SpawnEntity()
{
	BaseClass::SpawnEntity();
	const float now = gpGlobals->m_flCurTime;
	SetThinkContext(static_cast<BASEPTR>(&CRagdollBoogie::BoogieThink), 0.0f, nullptr);
	ScheduleThink(now + 0.01f);
	// The arcs run in a named context of their own, so rescheduling one think leaves the other's
	// time alone.
	if (m_spawnflags & SF_RAGDOLL_BOOGIE_ELECTRICAL)
		SetThinkContext(static_cast<BASEPTR>(&CRagdollBoogie::ZapThink), now + RandomFloatOrLow(0.1f, 0.3f),
			kZapContext);
}

void CRagdollBoogie::IncrementSuppression(CBaseEntity *target)
{
	if (!target)
		return;
	for (CBaseEntity *child = target->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (auto *boogie = dynamic_cast<CRagdollBoogie *>(child))
			++boogie->m_nSuppressionCount;
	}
}

void CRagdollBoogie::DecrementSuppression(CBaseEntity *target)
{
	if (!target)
		return;
	const float now = gpGlobals->m_flCurTime;
	for (CBaseEntity *child = target->FirstMoveChild(); child;)
	{
		CBaseEntity *next = child->NextMovePeer();
		if (auto *boogie = dynamic_cast<CRagdollBoogie *>(child))
		{
			// The count is held at 0 after an unmatched decrement: both thinks test for exactly 0,
			// so a negative count would silence the boogie.
			if (--boogie->m_nSuppressionCount <= 0)
			{
				boogie->m_nSuppressionCount = 0;
				if (now - boogie->m_flStartTime >= boogie->m_flBoogieLength)
					UTIL_RemoveEntity(boogie);
			}
		}
		child = next;
	}
}

void CRagdollBoogie::BoogieThink()
{
	auto *ragdoll = dynamic_cast<CRagdollProp *>(MoveParentEntity());
	if (!ragdoll)
	{
		UTIL_RemoveEntity(this);
		return;
	}
	const float now = gpGlobals->m_flCurTime;
	bool push = true;
	if (m_flBoogieLength != 0.0f)
	{
		const float elapsed = now - m_flStartTime;
		if (elapsed >= m_flBoogieLength)
		{
			// An expired boogie that is still suppressed stops thinking but stays on the ragdoll;
			// DecrementSuppression removes it when the count falls to 0.
			if (m_nSuppressionCount <= 0)
				UTIL_RemoveEntity(this);
			SetThinkContext(nullptr, 0.0f, nullptr);
			ScheduleThink(-1.0f);
			return;
		}
		// A start time still ahead gives a negative elapsed time: no push yet, but the think goes
		// on.
		push = elapsed >= 0.0f;
	}
	// A magnitude that is not finite would throw the ragdoll out of the world.
	if (push && m_nSuppressionCount == 0 && std::isfinite(m_flMagnitude))
	{
		const RagdollRecord &record = ragdoll->m_ragdoll;
		for (int i = 0; i < record.listCount; ++i)
		{
			IPhysicsObject *object = record.list[i].pObject;
			// Scaling by mass gives light and heavy elements the same range of acceleration:
			// magnitude 5 and mass 10 allow -50 to 50 on each axis.
			if (object)
				object->ApplyForceCenter(RandomBoogieForce(m_flMagnitude * object->GetMass()));
		}
	}
	ScheduleThink(now + RandomFloatOrLow(0.1f, 0.2f));
}

void CRagdollBoogie::ZapThink()
{
	auto *animating = dynamic_cast<CBaseAnimating *>(MoveParentEntity());
	// Returning here, or at the hitbox check below, sets no further think, so the arcs end.
	// Suppression only skips the effect and keeps the timer running, so the arcs can resume.
	if (!animating)
		return;
	StudioModelHeader *model = animating->StudioHeader();
	const int set = animating->HitboxSetIndex();
	if (!model || set < 0 || set >= model->HitboxSetCount() || model->HitboxSetAt(set)->m_nHitboxCount <= 0)
		return;
	if (m_nSuppressionCount == 0)
	{
		CEffectParams data;
		data.m_nEntIndex = animating->EntityIndex();
		data.m_flMagnitude = 4.0f;
		data.m_flScale = (m_spawnflags & SF_RAGDOLL_BOOGIE_ELECTRICAL_NARROW_BEAM) ? 1.0f : 2.0f;
		DispatchEffectToClients("TeslaHitboxes", data);
	}
	SetThinkContext(static_cast<BASEPTR>(&CRagdollBoogie::ZapThink),
		gpGlobals->m_flCurTime + RandomFloatOrLow(0.1f, 0.3f), kZapContext);
}
