/*
 * Draws a glow overlay as refracting quads and, separately, carries out the impact of a bolt.
 * DrawSprites rejects what is outside the view cone, refreshes the obstruction and then builds a
 * quad per sprite. An impact runs from BoltImpactCallback to BoltImpactEffect, which stops at sky,
 * offers the entities along the path to CRagdollBoltEnumerator and finally calls PlaceStuckBolt
 * whether or not a ragdoll was pinned.
 */
#include "client/effects/warpoverlay.h"

#include <cmath>

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/itempents.h"
#include "client/effects/localtempentity.h"
#include "client/physics/clientphysics.h"
#include "client/physics/ragdoll.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game/ihandleentity.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "tier1/appsystems.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

namespace
{
// The glow system's view cone: cos 40 degrees.
const float kViewConeCosine = std::cos(0.6981317f);
constexpr float kSkyProbeLength = 16.0f;
// How far behind the impact a ragdoll may hang and still be pinned.
constexpr float kPinReach = 128.0f;
// Measured from the impact point against the given normal: an impact at x = 100 with normal (1, 0,
// 0) puts the model at x = 92.
constexpr float kBoltDepth = 8.0f;
constexpr float kMultiplayerBoltLife = 30.0f;
// The local temp entity lives until its die time is set to 0.

const char *const kWarpMaterials[] = {"sun/overlay", nullptr};
CClientEffectMaterials PrecacheEffectWarp(kWarpMaterials);

ClientEffectRegistration s_BoltImpactEffect("BoltImpact", BoltImpactCallback);
} // namespace

void CWarpOverlay::DrawSprites(bool cacheFullSceneState)
{
	// A directional overlay has a fixed direction; any other is seen along the line from the eye
	// to its position. Either must be normalized before the dot product can be compared with a
	// cosine.
	Vector direction = m_bDirectional ? m_vDirection : m_vPos - ActiveViewOrigin();
	VectorNormalize(direction);
	const float dot = DotProduct(direction, ActiveViewForward());
	if (dot <= kViewConeCosine)
		return;
	// Must come before the scale is read below. An overlay outside the cone has already returned,
	// so its obstruction is not refreshed.
	UpdateGlowObstruction(direction, cacheFullSceneState);
	if (m_flGlowObstructionScale == 0.0f || !g_pActiveMaterialSystem)
		return;
	// The second bound keeps the index below MAX_SPRITES even if m_nSprites is larger.
	for (int i = 0; i < m_nSprites && i < MAX_SPRITES; ++i)
	{
		float horzSize, vertSize;
		Vector colour;
		ComputeSpriteLook(dot, i, horzSize, vertSize, colour);
		Vector base, up, right;
		ComputeSpriteBasis(direction, horzSize, vertSize, base, up, right);
		IMaterial *material = g_pActiveMaterialSystem->FindMaterial("sun/overlay", "ClientEffect textures", true, nullptr);
		if (!material)
			continue;
		IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(false, nullptr, nullptr, material);
		if (!mesh)
			continue;
		static const float kTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
		// Listed around the quad's edge in the same order as kTexCoords; changing one order
		// without the other would twist or mirror the image.
		const Vector corners[4] = {base - right + up, base + right + up, base + right - up, base - right - up};
		MeshBuilder builder;
		builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
		for (int corner = 0; corner < 4; ++corner)
		{
			builder.SetColor4f(colour.x, colour.y, colour.z, 1.0f);
			builder.SetTexCoord2f(0, kTexCoords[corner][0], kTexCoords[corner][1]);
			builder.SetPosition(corners[corner]);
			builder.NextVertex();
		}
		builder.FinishMesh(true);
	}
}

void BoltImpactCallback(const CEffectParams &params)
{
	BoltImpactEffect(params.m_vOrigin, params.m_vNormal);
}

void BoltImpactEffect(const Vector &origin, const Vector &normal)
{
	CTraceResult trace;
	// The sky probe runs 16 units along the normal, while the ragdoll search below runs 128 units
	// the opposite way from the same point.
	UTIL_TraceLineIgnore(origin, origin + normal * kSkyProbeLength, MASK_SOLID_BRUSHONLY, nullptr, 0, &trace);
	if (trace.m_Surface.m_nFlags & TRACE_SURF_SKY)
		return;
	if (partition)
	{
		CTraceRay ray;
		ray.InitLine(origin, origin - normal * kPinReach);
		CRagdollBoltEnumerator ragdolls(ray, origin);
		partition->EnumerateElementsAlongRay(PARTITION_CLIENT_RESPONSIVE_EDICTS, ray, false, &ragdolls);
	}
	PlaceStuckBolt(origin, normal);
}

IterationRetval_t CRagdollBoltEnumerator::EnumerateElement(IHandleEntity *handleEntity)
{
	C_BaseEntity *entity =
		handleEntity && cl_entitylist ? cl_entitylist->GetEntityFromHandle(handleEntity->GetEntityHandle()) : nullptr;
	if (!entity || !enginetrace)
		return ITERATION_CONTINUE;
	CTraceResult trace;
	// Clips the ray against this one entity to learn which physics bone it meets and where.
	enginetrace->ClipRayToEntity(m_rayShot, MASK_SHOT, handleEntity, &trace);
	C_BaseAnimating *animating = entity->AsAnimating();
	CRagdoll *ragdoll = animating ? animating->m_pRagdoll : nullptr;
	const int bone = trace.m_nPhysicsBone;
	// Both ends of the range are checked because the bone number indexes the ragdoll's elements; a
	// negative number means no bone was met.
	if (bone < 0 || !ragdoll || bone >= ragdoll->ElementCount())
		return ITERATION_CONTINUE;
	IPhysicsObject *boneObject = ragdoll->ElementObject(bone);
	if (!boneObject || trace.m_flFraction >= 1.0f)
		return ITERATION_CONTINUE;
	IPhysicsObject *world = GetClientWorldPhysicsObject();
	if (!world || !g_pPhysicsEnvironment)
		return ITERATION_CONTINUE;

	// Changes begin here, after every test has passed, so a rejected entity is left as it was. The
	// doubling adds up when the same bone is pinned again: 5 becomes 10, then 20.
	boneObject->SetMass(boneObject->GetMass() * 2.0f);
	BallSocketParams ball = {};
	// Each anchor is in its own body's space: index 0 is the impact point on the world, index 1
	// the point where the ray met the bone. The joint draws the two together, and the indices must
	// match the order of the bodies passed to CreateBallsocketConstraint.
	world->WorldToLocal(&ball.constraintPosition[0], m_vWorld);
	boneObject->WorldToLocal(&ball.constraintPosition[1], trace.m_vecEnd);
	ball.constraint.strength = 1.0f;
	ball.constraint.forceLimit = 0.0f;  // unbreakable
	ball.constraint.torqueLimit = 0.0f;
	ball.constraint.bodyMassScale[0] = 1.0f;
	ball.constraint.bodyMassScale[1] = 1.0f;
	ball.constraint.isActive = true;
	g_pPhysicsEnvironment->CreateBallsocketConstraint(world, boneObject, nullptr, ball);

	const Vector soundOrigin = entity->GetAbsoluteOrigin();
	EmitSoundParams params;
	params.m_nChannel = CHAN_VOICE;
	params.m_pSoundName = "Weapon_Crossbow.BoltSkewer";
	params.m_flVolume = 1.0f;
	params.m_SoundLevel = 75;
	// Holds a pointer to the local soundOrigin, which therefore has to outlive the EmitSound call.
	params.m_pOrigin = &soundOrigin;
	CPASAttenuationFilter filter(entity, 1.0f);
	C_BaseEntity::EmitSound(filter, 0, params);
	// One ragdoll per bolt.
	return ITERATION_STOP;
}

void PlaceStuckBolt(const Vector &origin, const Vector &normal)
{
	if (!g_pTempEntityManager)
		return;
	const EngineModel *model = engine ? engine->LoadModel("models/crossbow_bolt.mdl", false) : nullptr;
	QAngle angles;
	DirectionToAngles(normal, angles);
	const bool multiplayer = gpGlobals && gpGlobals->m_nMaxClients > 1;
	// With more than one client the bolt gets 30 seconds and no flags; otherwise TENT_IMMORTAL
	// keeps it, and the lifetime of 1 does not end it.
	g_pTempEntityManager->SpawnModelTent(model, origin - normal * kBoltDepth, angles, Vector(0.0f, 0.0f, 0.0f),
		multiplayer ? kMultiplayerBoltLife : 1.0f, multiplayer ? 0 : TENT_IMMORTAL);
}
