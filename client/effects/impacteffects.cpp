#include "client/effects/impacteffects.h"

#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/physics/clientphysics.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"

namespace
{
// The shot's contents: solid, window, grate, moveable, monster, debris and
// hit boxes.
constexpr uint32 kShotContents = 0x4600400B;
// Sky, not drawn, hint and skip surfaces show no impact.
constexpr int kNoImpactSurfaceFlags = 0x384;
constexpr float kPastTheHit = 8.0f;

ImpactSoundRouteFn s_pImpactSoundRoute = nullptr;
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
	damageType = data.m_nDamageType;
	hitbox = data.m_nHitBox;
	shotDirection = origin - start;
	VectorNormalize(shotDirection);
	material = physprops ? physprops->GetGameMaterial(surfaceProp) : 0;
	return entity;
}

bool ResolveImpact(const Vector &origin, const Vector &start, int /*material*/, int /*damageType*/, int /*hitbox*/,
	C_BaseEntity *entity, CTraceResult &trace, int /*flags*/, int /*decalLod*/)
{
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 1.0f;
	if (!entity || !enginetrace)
		return false;
	Vector direction = origin - start;
	const float length = VectorNormalize(direction);
	CTraceRay ray;
	ray.InitLine(start, start + direction * (length + kPastTheHit));
	enginetrace->ClipRayToEntity(ray, kShotContents, static_cast<IHandleEntity *>(entity), &trace);
	return trace.m_flFraction < 1.0f;
}

void PlayImpactSurfaceEffect(const Vector &origin, const CTraceResult &trace, const Vector &shotDirection,
	int material, int scale, int flags)
{
	if (trace.m_Surface.m_nFlags & kNoImpactSurfaceFlags)
		return;
	CEffectParams params;
	params.m_vOrigin = origin;
	params.m_vNormal = shotDirection;
	params.m_flScale = static_cast<float>(scale);
	params.m_fFlags = flags;
	params.m_nMaterial = material;
	const char letter[2] = {static_cast<char>(material), 0};
	RecordClientEffect("PlayImpactSurfaceEffect", letter, params);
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
