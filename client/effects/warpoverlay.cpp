#include "client/effects/warpoverlay.h"

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/itempents.h"
#include "client/effects/localtempentity.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/traces.h"
#include "tier1/appsystems.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

namespace
{
// The glow system's view cone: cos 40 degrees.
const float kViewConeCosine = std::cos(0.6981317f);
constexpr unsigned int kBoltTraceMask = 0x400B;
constexpr float kSkyProbeLength = 16.0f;
constexpr float kBoltDepth = 8.0f;
constexpr float kMultiplayerBoltLife = 30.0f;
// The local temp entity lives until its die time is set to 0.

const char *const kWarpMaterials[] = {"sun/overlay", nullptr};
CClientEffectMaterials PrecacheEffectWarp(kWarpMaterials);

ClientEffectRegistration s_BoltImpactEffect("BoltImpact", BoltImpactCallback);
} // namespace

void CWarpOverlay::DrawSprites(bool cacheFullSceneState)
{
	Vector direction = m_bDirectional ? m_vDirection : m_vPos - ActiveViewOrigin();
	VectorNormalize(direction);
	const float dot = DotProduct(direction, ActiveViewForward());
	if (dot <= kViewConeCosine)
		return;
	UpdateGlowObstruction(direction, cacheFullSceneState);
	if (m_flGlowObstructionScale == 0.0f || !g_pActiveMaterialSystem)
		return;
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
	UTIL_TraceLineIgnore(origin, origin + normal * kSkyProbeLength, kBoltTraceMask, nullptr, 0, &trace);
	if (trace.m_Surface.m_nFlags & TRACE_SURF_SKY)
		return;
	PlaceStuckBolt(origin, normal);
}

void PlaceStuckBolt(const Vector &origin, const Vector &normal)
{
	if (!g_pTempEntityManager)
		return;
	const EngineModel *model = engine ? engine->LoadModel("models/crossbow_bolt.mdl", false) : nullptr;
	QAngle angles;
	DirectionToAngles(normal, angles);
	const bool multiplayer = gpGlobals && gpGlobals->m_nMaxClients > 1;
	g_pTempEntityManager->SpawnModelTent(model, origin - normal * kBoltDepth, angles, Vector(0.0f, 0.0f, 0.0f),
		multiplayer ? kMultiplayerBoltLife : 1.0f, multiplayer ? 0 : TENT_IMMORTAL);
}
