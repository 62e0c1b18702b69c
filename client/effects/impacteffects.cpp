#include "client/effects/impacteffects.h"

#include <cstring>

#include "client/animation/clientragdoll.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/dustimpacts.h"
#include "client/effects/impactdebris.h"
#include "client/effects/sparks.h"
#include "client/physics/clientphysics.h"
#include "client/physics/ragdoll.h"
#include "engine/contents.h"
#include "engine/ienginerandom.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ispatialpartition.h"
#include "engine/istaticpropmgr.h"
#include "game/ihandleentity.h"
#include "game_shared/util/decalemitter.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/convar.h"

namespace
{
// Sky, not drawn, hint and skip surfaces show no impact.
constexpr int kNoImpactSurfaceFlags = TRACE_SURF_SKY | TRACE_SURF_NODRAW | TRACE_SURF_HINT | TRACE_SURF_SKIP;
constexpr float kPastTheHit = 8.0f;
// The partition list of the client entities that answer queries of their
// own (ragdolls among them).
constexpr int kRagdollPartitionList = PARTITION_CLIENT_RESPONSIVE_EDICTS;

ImpactSoundRouteFn s_pImpactSoundRoute = nullptr;

float RandomFromEngine(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : low;
}


// Walks the entities along a shot and gives the impact to the first one
// with a physics object the shot hits.
class CRagdollEnumerator : public IPartitionEnumerator
{
public:
	CRagdollEnumerator(const CTraceRay &ray, int damageType) : m_Ray(ray), m_nDamageType(damageType) {}

	IterationRetval_t EnumerateElement(IHandleEntity *handleEntity) override
	{
		C_BaseEntity *entity =
			handleEntity && cl_entitylist ? cl_entitylist->GetEntityFromHandle(handleEntity->GetEntityHandle()) : nullptr;
		if (!entity || WasRagdollCreatedThisTick(entity) || !entity->PhysicsObject() || !enginetrace)
			return ITERATION_CONTINUE;
		CTraceResult trace;
		enginetrace->ClipRayToEntity(m_Ray, MASK_SHOT_GRATE, handleEntity, &trace);
		if (trace.m_flFraction >= 1.0f)
			return ITERATION_CONTINUE;
		entity->ApplyImpactTrace(&trace, m_nDamageType, nullptr);
		m_bHit = true;
		return ITERATION_STOP;
	}

	bool HitSomething() const { return m_bHit; }

private:
	CTraceRay m_Ray;
	int m_nDamageType;
	bool m_bHit = false;
};
} // namespace

C_BaseEntity *ReadImpactRecord(const CEffectParams &data, Vector &origin, Vector &start, Vector &shotDirection,
	short &surfaceProp, int &material, int &damageType, int &hitbox)
{
	C_BaseEntity *entity = data.m_hEntity == -1 || !cl_entitylist
		? nullptr
		: cl_entitylist->GetEntityFromHandle(CBaseHandle(static_cast<uint32>(data.m_hEntity)));
	origin = data.m_vOrigin;
	start = data.m_vStart;
	surfaceProp = data.m_nSurfaceProp;
	// A received surface the table does not hold reads as the default one.
	if (surfaceProp < 0 || (physprops && surfaceProp >= physprops->SurfacePropCount()))
		surfaceProp = 0;
	damageType = data.m_nDamageType;
	hitbox = data.m_nHitBox;
	shotDirection = origin - start;
	VectorNormalize(shotDirection);
	material = physprops ? physprops->GetGameMaterial(surfaceProp) : 0;
	return entity;
}

bool ImpactRagdollsAlongRay(const Vector &origin, const Vector &start, int damageType)
{
	if (ClientRagdollLRU().SimulatingCount() > 1 || !partition)
		return false;
	CTraceRay ray;
	ray.InitLine(start, origin);
	CRagdollEnumerator ragdolls(ray, damageType);
	partition->EnumerateElementsAlongRay(kRagdollPartitionList, ray, false, &ragdolls);
	return ragdolls.HitSomething();
}

const char *ImpactDecalName(C_BaseEntity *entity, int material, int damageType)
{
	const char *name = entity ? entity->GetDamageDecalName(damageType, static_cast<char>(material)) : "Impact.Concrete";
	return g_pDecalEmitterSystem ? g_pDecalEmitterSystem->GroupForMaterial(name, static_cast<char>(material)) : name;
}

bool ResolveImpact(const Vector &origin, const Vector &start, int material, int damageType, int hitbox,
	C_BaseEntity *entity, CTraceResult &trace, int flags, int decalLod)
{
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 1.0f;
	if (!entity)
		return false;
	Vector direction = origin - start;
	const float length = VectorNormalize(direction);
	const Vector traceEnd = start + direction * (length + kPastTheHit);
	const bool ragdollHit = !entity->WasCreatedByPrediction() && ImpactRagdollsAlongRay(origin, start, damageType);
	// A hit box on the world names the static prop hit (one less).
	const bool staticProp = entity->EntityIndex() == 0 && hitbox != 0;
	if (flags & IMPACT_NODECAL)
	{
		CTraceRay ray;
		ray.InitLine(start, traceEnd);
		if (staticProp)
		{
			ICollideable *prop = staticpropmgr ? staticpropmgr->GetStaticProp(hitbox - 1) : nullptr;
			if (prop && enginetrace)
				enginetrace->ClipRayToCollideable(ray, MASK_SHOT_GRATE, prop, &trace);
		}
		else if (enginetrace)
		{
			enginetrace->ClipRayToEntity(ray, MASK_SHOT_GRATE, static_cast<IHandleEntity *>(entity), &trace);
		}
	}
	else
	{
		const char *decalName = ImpactDecalName(entity, material, damageType);
		const int decalIndex = g_pDecalEmitterSystem ? g_pDecalEmitterSystem->PickDecalIndex(decalName) : -1;
		if (decalIndex == -1)
			return false;
		if (staticProp)
		{
			if (staticpropmgr)
				staticpropmgr->AddDecalToStaticProp(start, traceEnd, hitbox - 1, decalIndex, true, trace);
		}
		else
		{
			entity->AddDecalAlongRay(start, traceEnd, origin, hitbox, decalIndex, true, trace, decalLod);
		}
	}
	if (trace.m_flFraction >= 1.0f)
		return false;
	if (ragdollHit)
		return (flags & IMPACT_REPORT_RAGDOLL) != 0;
	return true;
}

void PlayImpactSurfaceEffect(const Vector &origin, const CTraceResult &trace, const Vector &shotDirection,
	int material, int scale, int flags)
{
	if (trace.m_Surface.m_nFlags & kNoImpactSurfaceFlags)
		return;
	const bool noFlecks = r_drawflecks.GetInt() == 0 || (flags & IMPACT_SURFACE_NOFLECKS);
	const Vector &normal = trace.m_Plane.normal;
	switch (material)
	{
	case 'C':
	case 'T':
	case 'W':
		FX_DebrisFlecks(origin, trace, static_cast<char>(material), scale, noFlecks);
		break;
	case 'D':
	case 'N':
		FX_DustImpact(origin, trace, static_cast<float>(scale));
		break;
	case 'A':
		FX_VeduvudImpact(origin, trace);
		break;
	case 'M':
	case 'V':
	{
		// The shot reflected off the surface, scattered a little.
		Vector reflect = shotDirection - normal * (2.0f * DotProduct(normal, shotDirection));
		reflect.x += RandomFromEngine(-0.2f, 0.2f);
		reflect.y += RandomFromEngine(-0.2f, 0.2f);
		reflect.z += RandomFromEngine(-0.2f, 0.2f);
		FX_MetalSpark(origin, reflect, normal, scale);
		break;
	}
	case 'P':
	{
		if (g_pClientEffects)
			g_pClientEffects->Sparks(origin + normal, 1, 1, nullptr);
		break;
	}
	default:
		break;
	}
}

void PlayBulletImpactSound(C_BaseEntity *entity, const CTraceResult &trace, const Vector &origin, int surfaceProp)
{
	const bool found = trace.m_flFraction < 1.0f || trace.m_bAllSolid || trace.m_bStartSolid;
	if (found && (entity != reinterpret_cast<C_BaseEntity *>(trace.m_pEnt) || surfaceProp == 0))
		surfaceProp = trace.m_Surface.m_nSurfaceProps;
	SurfaceSoundData *sounds = physprops ? physprops->GetSurfaceSounds(surfaceProp) : nullptr;
	if (!sounds)
		return;
	const char *name = sounds->names[SURFACE_SOUND_BULLET_IMPACT];
	if (!name || !name[0])
		return;
	const Vector position = trace.m_flFraction < 1.0f ? trace.m_vecEnd : origin;
	if (s_pImpactSoundRoute)
	{
		s_pImpactSoundRoute(name, position);
		return;
	}
	CLocalPlayerFilter filter;
	// The sound system keeps the entry it looked up in the surface's handle.
	int16 handle = static_cast<int16>(sounds->handles[SURFACE_SOUND_BULLET_IMPACT]);
	C_BaseEntity::EmitSound(filter, 0, name, handle, &position);
	sounds->handles[SURFACE_SOUND_BULLET_IMPACT] = static_cast<uint16>(handle);
}

void SetImpactSoundRoute(ImpactSoundRouteFn route)
{
	s_pImpactSoundRoute = route;
}

ImpactSoundRouteFn ImpactSoundRoute()
{
	return s_pImpactSoundRoute;
}

namespace
{
void RagdollImpactCallback(const CEffectParams &data)
{
	ImpactRagdollsAlongRay(data.m_vOrigin, data.m_vStart, data.m_nDamageType);
}

ClientEffectRegistration s_RagdollImpactEffect("RagdollImpact", RagdollImpactCallback);
} // namespace
