#include "client/effects/impactdebris.h"

#include <algorithm>
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/effectprecache.h"
#include "client/effects/fleckparticles.h"
#include "client/effects/particlesingletons.h"
#include "client/effects/simple3demitter.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/istaticpropmgr.h"
#include "game_shared/util/effectparams.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"

namespace
{
const char *const kImpactMaterials[] = {"effects/fleck_cement1", "effects/fleck_cement2", "effects/fleck_veduvud1",
	"effects/fleck_veduvud2", "effects/fleck_wood1", "effects/fleck_wood2", "effects/blood", "effects/blood2",
	"sprites/bloodspray", "particle/particle_noisesphere", "particle/particle_sphere", nullptr};
CClientEffectMaterials s_PrecacheEffectImpacts(kImpactMaterials);



// A simple-particle record, all fields cleared, for the shared singleton.
SimpleEmitterParticle BlankSimpleParticle(const Vector &position)
{
	SimpleEmitterParticle particle = {};
	particle.m_Pos = position;
	return particle;
}

// A puff drifting along the surface: life 1..1.5 s, sizes 4..8 growing
// fourfold, speed up to maxSpeed with a small vertical drift, alpha drawn
// from alphaLow..alphaHigh fading out (colour the caller's).
SimpleEmitterParticle SlowPuff(const Vector &point, const Vector &normal, float maxSpeed, int alphaLow, int alphaHigh)
{
	SimpleEmitterParticle puff = BlankSimpleParticle(point);
	puff.m_flDieTime = ParticleRandomFloat(1.0f, 1.5f);
	const Vector direction = normal + RandomSpread(0.8f);
	const int startSize = ParticleRandomInt(4, 8);
	puff.m_uchStartSize = ParticleByte(startSize);
	puff.m_uchEndSize = ParticleByte(startSize * 4);
	puff.m_vecVelocity = direction * ParticleRandomFloat(2.0f, maxSpeed);
	puff.m_vecVelocity.z = ParticleRandomFloat(-2.0f, 2.0f);
	puff.m_uchStartAlpha = ParticleByte(ParticleRandomInt(alphaLow, alphaHigh));
	puff.m_uchEndAlpha = 0;
	puff.m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
	puff.m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
	return puff;
}
} // namespace

void GetColorForSurface(const CTraceResult *trace, Vector *colour)
{
	const Vector end = trace->m_vecStart + (trace->m_vecEnd - trace->m_vecStart) * 1.1f;
	Vector light(1.0f, 1.0f, 1.0f), base(1.0f, 1.0f, 1.0f);
	if (trace->HitWorld())
	{
		if (trace->m_nHitbox == 0)
		{
			if (engine)
				engine->TraceLineMaterialAndLighting(trace->m_vecStart, end, light, base);
		}
		else if (staticpropmgr)
		{
			staticpropmgr->GetStaticPropMaterialColorAndLighting(trace, trace->m_nHitbox - 1, light, base);
		}
	}
	else if (!trace->m_pEnt)
	{
		Msg("Couldn't find surface in GetColorForSurface()\n");
		colour->Init(255.0f, 255.0f, 255.0f);
		return;
	}
	else if (modelinfoclient)
	{
		C_BaseEntity *entity = reinterpret_cast<C_BaseEntity *>(trace->m_pEnt);
		ICollideable *collideable = entity->GetCollisionObject();
		const EngineModel *model = modelinfoclient->GetModel(collideable->GetModelIndexForCollision());
		modelinfoclient->GetModelMaterialColorAndLighting(model, collideable->CollisionOrigin(),
			collideable->CollisionAngles(), trace, light, base);
	}
	for (int i = 0; i < 3; ++i)
		(*colour)[i] = powf(light[i], 1.0f / 2.2f) * base[i];
}

void FX_DebrisFlecks(const Vector &origin, const CTraceResult &trace, char materialType, int scale, bool noFlecks)
{
	CVProfScope scope("FX_DebrisFlecks", 0, "Particle/Effect Rendering");
	Vector colour;
	GetColorForSurface(&trace, &colour);
	const Vector &normal = trace.m_Plane.normal;
	CParticleMgr *manager = ParticleMgr();

	if (!noFlecks)
	{
		const Vector spawn = trace.m_vecEnd + normal;
		EffectRefPtr<CFleckParticles> flecks = CFleckParticles::Create("FX_DebrisFlecks", spawn);
		if (flecks)
		{
			flecks->SetSortPosition(spawn);
			const float spread = std::max(0.6f - 0.2f * scale, 0.2f);
			flecks->SetupCollision(spawn, &normal, spread, 64.0f, 128.0f * scale, 800.0f, 0.3f);
			const bool wood = materialType == 'W';
			const ParticleMaterialHandle materials[2] = {
				manager->FindMaterial(wood ? "effects/fleck_wood1" : "effects/fleck_cement1"),
				manager->FindMaterial(wood ? "effects/fleck_wood2" : "effects/fleck_cement2")};
			const int count = BoundedParticleCount(static_cast<long long>(ParticleRandomInt(4, 16)) * scale);
			for (int i = 0; i < count; ++i)
			{
				const ParticleMaterialHandle material = materials[ParticleRandomInt(0, 1)];
				auto *fleck =
					static_cast<FleckParticle *>(flecks->AddParticleAt(sizeof(FleckParticle), material, spawn));
				if (!fleck)
					break;
				fleck->m_flDieTime = 3.0f;
				fleck->m_flLifetime = 0.0f;
				const int size = ParticleRandomInt(1, 2);
				fleck->m_uchSize = static_cast<unsigned char>(size);
				Vector direction = normal + RandomSpread(spread);
				fleck->m_vecVelocity = direction * ParticleRandomFloat(64.0f, 128.0f * scale) * (3 - size);
				fleck->m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
				fleck->m_flRollDelta = ParticleRandomFloat(0.0f, 360.0f);
				ScaledColourBytes(ParticleRandomFloat(0.75f, 1.25f), colour, fleck->m_uchColor);
			}
		}
	}

	const Vector dustPoint = trace.m_vecEnd + normal * 2.0f;
	const ParticleMaterialHandle smoke = manager->FindMaterial("particle/particle_smokegrenade");
	// Two dust puffs, the second twice as fast.
	for (int k = 1; k <= 2; ++k)
	{
		SimpleEmitterParticle puff = BlankSimpleParticle(dustPoint);
		puff.m_flDieTime = 1.0f;
		const Vector direction = normal + RandomSpread(0.8f);
		const int size = ParticleRandomInt(2, 4);
		puff.m_uchStartSize = ParticleByteProduct(size, scale);
		puff.m_uchEndSize = ParticleByteProduct(size * 8, scale, scale);
		puff.m_vecVelocity = direction * ParticleRandomFloat(2.0f, 24.0f) * static_cast<float>(k);
		puff.m_vecVelocity.z -= ParticleRandomFloat(8.0f, 32.0f) * k;
		puff.m_uchStartAlpha = ParticleByte(ParticleRandomInt(100, 200));
		puff.m_uchEndAlpha = 0;
		puff.m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
		puff.m_flRollDelta = ParticleRandomFloat(-1.0f, 1.0f);
		ScaledColourBytes(ParticleRandomFloat(0.5f, 1.25f), colour, puff.m_uchColor);
		SingletonAddSimple(puff, smoke, 0);
	}
	// Four chips.
	const ParticleMaterialHandle chipMaterial = manager->FindMaterial("effects/blood");
	for (int i = 0; i < 4; ++i)
	{
		SimpleEmitterParticle chip = BlankSimpleParticle(dustPoint);
		chip.m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
		const Vector direction = normal + RandomSpread(0.8f);
		const int startSize = ParticleRandomInt(1, 4);
		chip.m_uchStartSize = ParticleByte(startSize);
		chip.m_uchEndSize = ParticleByte(startSize * 4);
		chip.m_vecVelocity = direction * ParticleRandomFloat(8.0f, 32.0f);
		chip.m_vecVelocity.z -= ParticleRandomFloat(8.0f, 64.0f);
		chip.m_uchStartAlpha = 255;
		chip.m_uchEndAlpha = 0;
		chip.m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
		chip.m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
		ScaledColourBytes(ParticleRandomFloat(0.5f, 1.25f), colour, chip.m_uchColor);
		SingletonAddSimple(chip, chipMaterial, 0);
	}
	// One slow puff drifting along the surface.
	SimpleEmitterParticle slow = SlowPuff(dustPoint, normal, 24.0f, 100, 200);
	ScaledColourBytes(ParticleRandomFloat(0.5f, 1.25f), colour, slow.m_uchColor);
	SingletonAddSimple(slow, smoke, 0);
}

void FX_GlassImpact(const Vector &position, const Vector &normal)
{
	CVProfScope scope("FX_GlassImpact", 0, "Particle/Effect Rendering");
	EffectRefPtr<CSimple3DEmitter> shards = CSimple3DEmitter::Create("FX_GlassImpact");
	if (!shards)
		return;
	shards->SetSortPosition(position);
	Vector light = engine ? engine->GetLightForPoint(position, true) : Vector(1.0f, 1.0f, 1.0f);
	for (int i = 0; i < 3; ++i)
		light[i] += (1.0f - light[i]) * 0.3f;
	const ParticleMaterialHandle materials[2] = {
		shards->FindMaterial("effects/fleck_glass1"), shards->FindMaterial("effects/fleck_glass2")};
	const float size = ParticleRandomFloat(2.0f, 6.0f);
	const int count = ParticleRandomInt(2, 4);
	for (int i = 0; i < count; ++i)
	{
		const ParticleMaterialHandle material = materials[ParticleRandomInt(0, 1)];
		auto *shard =
			static_cast<Simple3DParticle *>(shards->AddParticleAt(sizeof(Simple3DParticle), material, position));
		if (!shard)
			break;
		shard->m_flTimeLeft = ParticleRandomFloat(2.5f, 5.0f);
		for (int axis = 0; axis < 3; ++axis)
		{
			const float heading = normal[axis] + ParticleRandomFloat(-0.8f, 0.8f);
			shard->m_vecVelocity[axis] = heading * ParticleRandomFloat(1.0f, 300.0f);
		}
		shard->m_uchSize = ParticleByte(static_cast<int>(size + ParticleRandomFloat(-size * 0.5f, size * 0.5f)));
		shard->m_flPitch = ParticleRandomFloat(0.0f, 360.0f);
		shard->m_flYaw = ParticleRandomFloat(0.0f, 360.0f);
		shard->m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
		shard->m_flAngSpeed = ParticleRandomFloat(-800.0f, 800.0f);
		const unsigned char colour[3] = {static_cast<unsigned char>(light.x * 200.0f),
			static_cast<unsigned char>(light.y * 200.0f), static_cast<unsigned char>(light.z * 210.0f)};
		for (int c = 0; c < 3; ++c)
			shard->m_uchFrontColor[c] = shard->m_uchBackColor[c] = colour[c];
		shard->m_uchSpare = 0;
	}
	shards->m_ParticleCollision.Setup(position, &normal, 0.8f, 1.0f, 300.0f, 800.0f, 0.3f);

	const Vector speckPoint = position + normal * 2.0f;
	CParticleMgr *manager = ParticleMgr();
	const ParticleMaterialHandle speckMaterial = manager->FindMaterial("effects/blood");
	for (int k = 1; k <= 4; ++k)
	{
		SimpleEmitterParticle speck = BlankSimpleParticle(speckPoint);
		speck.m_flDieTime = ParticleRandomFloat(0.1f, 0.25f);
		const Vector direction = normal + RandomSpread(0.8f);
		const int startSize = ParticleRandomInt(1, 4);
		speck.m_uchStartSize = ParticleByte(startSize);
		speck.m_uchEndSize = ParticleByte(startSize * 8);
		speck.m_vecVelocity = direction * ParticleRandomFloat(8.0f, 16.0f) * static_cast<float>(k);
		speck.m_vecVelocity.z -= ParticleRandomFloat(16.0f, 32.0f) * k;
		speck.m_uchStartAlpha = ParticleByte(ParticleRandomInt(128, 255));
		speck.m_uchEndAlpha = 0;
		speck.m_flRoll = ParticleRandomFloat(0.0f, 360.0f);
		speck.m_flRollDelta = ParticleRandomFloat(-1.0f, 1.0f);
		speck.m_uchColor[0] = speck.m_uchColor[1] = speck.m_uchColor[2] = 255;
		SingletonAddSimple(speck, speckMaterial, 0);
	}
	SimpleEmitterParticle puff = SlowPuff(speckPoint, normal, 8.0f, 32, 64);
	puff.m_uchColor[0] = puff.m_uchColor[1] = puff.m_uchColor[2] = 255;
	SingletonAddSimple(puff, manager->FindMaterial("particle/particle_smokegrenade"), 0);
}

namespace
{
void GlassImpactCallback(const CEffectParams &data)
{
	FX_GlassImpact(data.m_vOrigin, data.m_vNormal);
}

ClientEffectRegistration s_GlassImpactEffect("GlassImpact", GlassImpactCallback);
} // namespace
