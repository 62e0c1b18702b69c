/*
 * Plays a burst of spark trails both for a received temp entity and for direct calls, through one
 * shared effect function. A static object fills the receive table at load, and a data update then
 * plays the received fields at once. The temp-entity system's route first asks whether the effect
 * is suppressed and turns away null vectors; the other routes go straight to the burst.
 */
#include "client/effects/tegaussexplosion.h"

#include <cstddef>

#include "client/core/receivetable.h"
#include "client/effects/tetable.h"
#include "client/effects/particlemgr.h"
#include "client/effects/sparks.h"
#include "client/effects/tempentssystem.h"
#include "client/effects/trailparticles.h"
#include "engine/irecipientfilter.h"
#include "game/clientclass.h"
#include "tier1/mathlib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Room for the base table entry and the two fields of this class; a field added to
// TE_PROPS_GAUSSEXPLOSION needs a larger array.
ReceiveProp s_Props[3];
ReceivePropTable s_Table;

struct GaussExplosionTable
{
	GaussExplosionTable()
	{
		ReceiveProp *p = s_Props;
		int n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_TEParticleSystem::GetReceiveTable());
		n = AddTempEntityFields(s_Props, n, {TE_PROPS_GAUSSEXPLOSION(TE_RECEIVE_PROP, C_TEGaussExplosion)});
		s_Table.Setup(p, n, "DT_TEGaussExplosion");
	}
} s_GaussExplosionTable;

Vector RandomOffset(float range)
{
	return Vector(ParticleRandomFloat(-range, range), ParticleRandomFloat(-range, range),
		ParticleRandomFloat(-range, range));
}
} // namespace

C_TEGaussExplosion g_TEGaussExplosion;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEGaussExplosion, "CTEGaussExplosion", g_TEGaussExplosion, &s_Table)

ReceivePropTable *C_TEGaussExplosion::GetReceiveTable()
{
	return &s_Table;
}

void C_TEGaussExplosion::PostDataUpdate(int /*updateType*/)
{
	GaussExplosionEffect(m_vecOrigin, m_vecDirection, m_nType);
}

void GaussExplosionEffect(const Vector &position, const Vector &direction, int /*kind*/)
{
	// Tilts the axis once for the whole burst: given (0, 0, 1), x and y move by up to 1 and z
	// lands between 0 and 2 before normalizing. The trails, the collision setup and the closing
	// spark share this tilted axis.
	Vector v = direction + RandomOffset(1.0f);
	VectorNormalize(v);

	EffectRefPtr<CTrailParticles> trails = CTrailParticles::Create("FX_ElectricSpark");
	if (!trails)
		return;
	ParticleMaterialHandle material = trails->FindMaterial("effects/spark");
	trails->SetSortPosition(position);
	trails->SetGravity(800.0f);
	trails->SetFlags(TRAIL_DAMPEN | TRAIL_COLLIDE);
	trails->GetCollision().Setup(position, &v, 0.8f, 128.0f, 512.0f, 800.0f, 0.3f);

	const int count = ParticleRandomInt(16, 32);
	for (int i = 0; i < count; ++i)
	{
		auto *trail = static_cast<TrailEmitterParticle *>(
			trails->AddParticleAt(sizeof(TrailEmitterParticle), material, position));
		// A refused trail ends the burst: no spark follows.
		if (!trail)
			return;
		trail->m_flLifetime = 0.0f;
		// A second, smaller spread for each trail around the shared axis, normalized so that the
		// random factor below alone sets the speed, 128 to 512.
		Vector heading = v + RandomOffset(0.6f);
		VectorNormalize(heading);
		trail->m_flLength = ParticleRandomFloat(1.0f, 4.0f);
		trail->m_flWidth = ParticleRandomFloat(0.01f, 0.1f);
		trail->m_flDieTime = ParticleRandomFloat(0.25f, 1.0f);
		trail->m_vecVelocity = heading * ParticleRandomFloat(128.0f, 512.0f);
		for (unsigned char &c : trail->m_color)
			c = 255;
	}
	FX_ElectricSpark(position, 1, 1, &v);
}

void GaussExplosionTempEnt(IRecipientFilter & /*filter*/, float /*delay*/, const Vector &position,
	const Vector &direction, int kind)
{
	GaussExplosionEffect(position, direction, kind);
}

void C_TempEntsSystem::GaussExplosion(IRecipientFilter &filter, float delay, const Vector *position,
	const Vector *direction, int type)
{
	if (SuppressTempEntity(filter) || !position || !direction)
		return;
	GaussExplosionTempEnt(filter, delay, *position, *direction, type);
}
