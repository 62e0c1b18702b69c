/*
 * Runs two particle entities from creation to removal. The creation update starts an entity, which
 * binds it to the particle manager and finds its material; from then on UpdateEffect spawns
 * particles, StepParticles ages, moves and frees them, and DrawParticles turns age into colour and
 * alpha. RunTimer paces spawning with countdowns kept per emitter or fire point. m_pParticleMgr
 * doubles as the started flag: while it is null, updating, drawing and detaching do nothing.
 */
#include "client/effects/movieexplosion.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/particlemgr.h"
#include "engine/ienginetrace.h"
#include "game/clientclass.h"
#include "game_shared/util/traces.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// These stand above s_MovieExplosionTables because statics in one source file are constructed in
// order, and its constructor fills them.
ReceiveProp s_MovieExplosionProps[2];
ReceivePropTable s_MovieExplosionTable;
ReceiveProp s_ParticleFireProps[3];
ReceivePropTable s_ParticleFireTable;

struct MovieExplosionTables
{
	MovieExplosionTables()
	{
		ReceiveProp *p = s_MovieExplosionProps;
		// Slot 0 stays out of the table: Setup gets p + 1 and a count without it.
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		s_MovieExplosionTable.Setup(p + 1, 1, "DT_MovieExplosion");

		p = s_ParticleFireProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropVector(p[1], "m_vOrigin", static_cast<int>(offsetof(C_ParticleFire, m_vOrigin)), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[2], "m_vDirection", static_cast<int>(offsetof(C_ParticleFire, m_vDirection)), 12, 0,
			ReceiveProxy_VectorToVector);
		s_ParticleFireTable.Setup(p + 1, 2, "DT_ParticleFire");
	}
} s_MovieExplosionTables;

CClientClassRecord s_MovieExplosionClass("MovieExplosion", CreateNetworkedEntityOf<C_MovieExplosion>, nullptr,
	&s_MovieExplosionTable);
CClientClassRecord s_ParticleFireClass("CParticleFire", CreateNetworkedEntityOf<C_ParticleFire>, nullptr,
	&s_ParticleFireTable);

// 0..1 from one full-range draw of vstdlib's stream.
float FullRangeUnit()
{
	return static_cast<float>(RandomInt(0, 32767)) / 32767.0f;
}

// The eight spread directions, index bits x, y, z.
const Vector kSpreadDirections[8] = {Vector(-1, -1, -1), Vector(1, -1, -1), Vector(-1, 1, -1), Vector(1, 1, -1),
	Vector(-1, -1, 1), Vector(1, -1, 1), Vector(-1, 1, 1), Vector(1, 1, 1)};
const Vector kFireRamps[2][2] = {{Vector(1, 0, 0), Vector(1, 1, 0)}, {Vector(0.5f, 0.5f, 0), Vector(0, 0, 0)}};
constexpr float kFlameRiseSpeed = 15.0f;
constexpr float kHalfPi = 1.570795f;
constexpr float kPi = 3.14159f;

// Runs the fixed-rate timer on a copy of the frame time: the number of
// events (each resetting the timer to the interval). An interval that is
// not a positive number lets no event through after the first.
template <class Event>
void RunTimer(float frameTime, float &timer, float interval, Event &&event)
{
	// timer holds the time left to the next event. With timer 0, interval 1/15 and a frame of 0.1
	// s, events fire at 0 and 0.067 s; the remaining 0.033 s comes off the countdown, leaving
	// 0.033 s for the next frame.
	float dt = frameTime;
	while (dt >= timer)
	{
		dt -= timer;
		// A zero interval would keep dt >= timer true forever; infinity ends the loop and stays
		// infinite when frame time is taken off it.
		timer = interval > 0.0f ? interval : INFINITY;
		event();
	}
	timer -= dt;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_MovieExplosion, s_MovieExplosionClass, s_MovieExplosionTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ParticleFire, s_ParticleFireClass, s_ParticleFireTable)

// ---------------------------------------------------------------------------
// C_MovieExplosion

C_MovieExplosion::~C_MovieExplosion()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_MovieExplosion::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
}

void C_MovieExplosion::StartEffect(CParticleMgr *manager, void *)
{
	// A refused binding leaves m_pParticleMgr null, so the entity stays idle with nothing to
	// detach.
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	for (MovieExplosionEmitter &emitter : m_Emitters)
	{
		emitter.m_Pos = GetAbsoluteOrigin();
		// Separate statements fix the order of the draws; as constructor arguments it would be
		// unspecified. Each velocity component ends up within -200..200.
		const float x = -1.0f + 2.0f * FullRangeUnit();
		const float y = -1.0f + 2.0f * FullRangeUnit();
		const float z = -1.0f + 2.0f * FullRangeUnit();
		emitter.m_Velocity = Vector(x, y, z) * 200.0f;
		emitter.m_flSpare = 0.0f;
		emitter.m_flSpawnInterval = 1.0f / 15.0f;
		emitter.m_flTimeToNextSpawn = 0.0f;
	}
	m_flElapsed = 0.0f;
	m_hMaterial = manager->FindMaterial("particle/particle_sphere");
	m_pParticleMgr = manager;
}

void C_MovieExplosion::UpdateEffect(float frameTime)
{
	if (!m_pParticleMgr)
		return;
	m_flElapsed += frameTime;
	// The negated test also stops emission when the elapsed time is not a number.
	if (!(m_flElapsed <= kLifetime))
		return;
	// Half a sine over the three seconds: 0 at the start, 1 at 1.5 s, about 0 at the end.
	// DrawParticles multiplies it into the alpha of old and new spheres alike.
	m_flFlareScale = std::sin(m_flElapsed * 1.0471967f);
	for (MovieExplosionEmitter &emitter : m_Emitters)
	{
		emitter.m_Pos += emitter.m_Velocity * frameTime;
		emitter.m_Velocity = emitter.m_Velocity * 0.9f;
		RunTimer(frameTime, emitter.m_flTimeToNextSpawn, emitter.m_flSpawnInterval, [&] {
			// A refused particle is skipped; the timer runs on.
			auto *particle = static_cast<MovieExplosionParticle *>(
				m_EffectBinding.NewParticle(sizeof(MovieExplosionParticle), m_hMaterial));
			if (!particle)
				return;
			particle->m_Pos = emitter.m_Pos;
			const float x = FullRangeUnit() * 40.0f - 20.0f;
			const float y = FullRangeUnit() * 40.0f - 20.0f;
			const float z = FullRangeUnit() * 40.0f - 20.0f;
			particle->m_Velocity = Vector(x, y, z) + emitter.m_Velocity * 0.2f;
			particle->m_flAge = 0.0f;
		});
	}
}

void C_MovieExplosion::StepParticles(ParticleSimulateCursor *cursor)
{
	const float dt = cursor->m_flFrameTime;
	for (auto *p = static_cast<MovieExplosionParticle *>(cursor->GetFirst()); p;
		 p = static_cast<MovieExplosionParticle *>(cursor->GetNext()))
	{
		// The link is read before FreeParticle can take p, so the walk does not need a freed
		// particle.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flAge += dt;
		if (p->m_flAge > kParticleLife)
			cursor->FreeParticle(p);
		else
			p->m_Pos += p->m_Velocity * dt;
	}
}

void C_MovieExplosion::DrawParticles(ParticleRenderCursor *cursor)
{
	if (!m_pParticleMgr)
		return;
	const Matrix4x4 &modelView = m_pParticleMgr->m_mModelView;
	for (auto *p = static_cast<MovieExplosionParticle *>(cursor->GetFirst()); p;)
	{
		Vector view;
		ModelViewTransform(modelView, p->m_Pos, view);
		// Half a sine over the one-second life, for colour and alpha. At 0.25 s x is 0.71, giving
		// colour (0.71, 0.35, 0) and, with a flare scale of 1, alpha 0.71.
		const float x = std::sin(p->m_flAge * kPi);
		DrawRotatedParticleQuad(cursor->GetDrawContext(), view, Vector(x, x * 0.5f, 0.0f), x * m_flFlareScale, 10.0f,
			0.0f);
		p = static_cast<MovieExplosionParticle *>(cursor->GetNext(view.z));
	}
}

// ---------------------------------------------------------------------------
// C_ParticleFire

C_ParticleFire::~C_ParticleFire()
{
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
}

void C_ParticleFire::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
}

void C_ParticleFire::StartEffect(CParticleMgr *manager, void *)
{
	if (!manager)
		return;
	m_pParticleMgr = manager;
	manager->AttachEffect(&m_EffectBinding, this);
	m_hMaterial = manager->FindMaterial("particle/particle_fire");
	m_nFirePoints = 0;
	m_flSpreadInterval = 1.0f / 15.0f;
	m_flSpreadTimer = 0.0f;
}

// The caller must make sure m_FirePoints has room: UpdateEffect tests the bound, this method does
// not.
void C_ParticleFire::Spread()
{
	FirePoint *lit = nullptr;
	if (m_nFirePoints == 0)
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(m_vOrigin, m_vOrigin + m_vDirection * 1000.0f, kFireTraceMask, nullptr,
			COLLISION_GROUP_NONE, &trace);
		if (trace.m_flFraction >= 1.0f)
			return;
		lit = &m_FirePoints[m_nFirePoints];
		// The point stands 19 units (20 - 1) off the surface, along its normal.
		lit->m_vPos = trace.m_vecEnd + trace.m_Plane.normal * (kFlameSize - 1.0f);
		lit->m_TriedDirections = 0;
	}
	else
	{
		bool found = false;
		FirePoint candidate;
		// The attempts run on after a find, so the last position that qualifies wins. A tested
		// direction is marked on its source, and drawing it again uses up an attempt.
		for (int attempt = 0; attempt < kSpreadAttempts; ++attempt)
		{
			FirePoint &source = m_FirePoints[RandomInt(0, 32767) % m_nFirePoints];
			const int d = RandomInt(0, 32767) % 8;
			if (source.m_TriedDirections & (1 << d))
				continue;
			const Vector position = source.m_vPos + kSpreadDirections[d] * kSpreadDistance;
			// Probes the corners of a cube reaching 15 units each way. None solid means open space
			// and eight mean buried; a mix means a surface passes through, so fire may go there.
			// Without enginetrace the count stays 0 and nothing qualifies.
			int solid = 0;
			for (const Vector &direction : kSpreadDirections)
			{
				if (enginetrace && (enginetrace->GetPointContents(position + direction * kSpreadDistance) & 0x1))
					++solid;
			}
			source.m_TriedDirections |= static_cast<unsigned char>(1 << d);
			if (solid != 0 && solid != 8)
			{
				candidate.m_vPos = position;
				// 7 - d flips the three index bits and so gives the opposite direction: 1 (1, -1,
				// -1) becomes 6 (-1, 1, 1). The way back to the source thus counts as tried.
				candidate.m_TriedDirections = static_cast<unsigned char>(1 << (7 - d));
				found = true;
			}
		}
		if (!found)
			return;
		lit = &m_FirePoints[m_nFirePoints];
		*lit = candidate;
	}
	lit->m_flSpawnInterval = 1.0f;
	// Due at once: UpdateEffect runs the points after spreading, so a new point's first flame
	// comes in the same update.
	lit->m_flTimeToNextSpawn = 0.0f;
	lit->m_flSpare = 0.0f;
	++m_nFirePoints;
}

void C_ParticleFire::UpdateEffect(float frameTime)
{
	if (!m_pParticleMgr)
		return;
	if (m_nFirePoints < kMaxFirePoints)
	{
		RunTimer(frameTime, m_flSpreadTimer, m_flSpreadInterval, [&] {
			// The points are bounded: a step that finds them all lit lights
			// none.
			if (m_nFirePoints < kMaxFirePoints)
				Spread();
		});
	}
	for (int i = 0; i < m_nFirePoints; ++i)
	{
		FirePoint &point = m_FirePoints[i];
		RunTimer(frameTime, point.m_flTimeToNextSpawn, point.m_flSpawnInterval, [&] {
			auto *particle =
				static_cast<FireParticle *>(m_EffectBinding.NewParticle(sizeof(FireParticle), m_hMaterial));
			if (!particle)
				return;
			particle->m_Pos = point.m_vPos;
			particle->m_StartPos = point.m_vPos;
			const float x = FullRangeUnit() * 7.5f;
			const float y = FullRangeUnit() * 7.5f;
			const float z = FullRangeUnit() * 7.5f;
			// The displacement over the whole life, not a velocity: 15 to 22.5 units up.
			// StepParticles scales it by 0..1.
			particle->m_Direction = Vector(x, y, z) + Vector(0, 0, 1) * kFlameRiseSpeed;
			particle->m_iRamp = static_cast<unsigned char>(RandomInt(0, 32767) & 1);
			particle->m_flAge = 0.0f;
		});
	}
}

void C_ParticleFire::StepParticles(ParticleSimulateCursor *cursor)
{
	const float dt = cursor->m_flFrameTime;
	for (auto *p = static_cast<FireParticle *>(cursor->GetFirst()); p;
		 p = static_cast<FireParticle *>(cursor->GetNext()))
	{
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flAge += dt;
		if (p->m_flAge > kParticleLife)
		{
			cursor->FreeParticle(p);
			continue;
		}
		// Eases from 0 to 1 over two seconds: 0.15 at 0.5 s, 0.5 at 1 s. Starting from m_StartPos
		// each time keeps rounding errors from adding up.
		const float rise = 1.0f - (std::cos(p->m_flAge * kHalfPi) + 1.0f) * 0.5f;
		p->m_Pos = p->m_StartPos + p->m_Direction * rise;
	}
}

void C_ParticleFire::DrawParticles(ParticleRenderCursor *cursor)
{
	if (!m_pParticleMgr)
		return;
	const Matrix4x4 &modelView = m_pParticleMgr->m_mModelView;
	for (auto *p = static_cast<FireParticle *>(cursor->GetFirst()); p;)
	{
		const Vector *ramp = kFireRamps[p->m_iRamp & 1];
		const float t = 1.0f - (std::cos(p->m_flAge * kHalfPi) + 1.0f) * 0.5f;
		const Vector colour = ramp[0] + (ramp[1] - ramp[0]) * t;
		// A whole cosine wave: alpha is 0 at birth, 1 at 1 s and 0 again at 2 s, while t only
		// climbs. At 0.5 s ramp 0 gives (1, 0.15, 0) at alpha 0.5.
		const float alpha = 1.0f - (std::cos(p->m_flAge * kPi) + 1.0f) * 0.5f;
		Vector view;
		ModelViewTransform(modelView, p->m_Pos, view);
		DrawRotatedParticleQuad(cursor->GetDrawContext(), view, colour, alpha, kFlameSize, 0.0f);
		p = static_cast<FireParticle *>(cursor->GetNext(view.z));
	}
}
