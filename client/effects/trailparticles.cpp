/*
 * Moves, ages and draws streak particles. SetupEmission stores the flags and prepares the
 * collision object that StepParticles later moves each particle through. DrawParticles then takes
 * the position, velocity and age left by the step and turns them into one view-space quad per
 * particle.
 */
#include "client/effects/trailparticles.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/core/viewlinequad.h"
#include "client/effects/effecthelpers.h"
#include "client/world/meshbuilder.h"
#include "engine/ienginetrace.h"

CTrailParticles::CTrailParticles(const char *debugName) : CSimpleEmitter(debugName)
{
}

EffectRefPtr<CTrailParticles> CTrailParticles::Create(const char *debugName)
{
	CTrailParticles *emitter = new (std::nothrow) CTrailParticles(debugName);
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<CTrailParticles>(emitter);
}

void CTrailParticles::SetupEmission(const Vector &origin, const Vector *direction, float angularSpread,
	float minSpeed, float maxSpeed, float gravity, float dampen, int flags, bool notCollideable)
{
	// Flags only accumulate here: a later call with notCollideable set does not remove a
	// TRAIL_COLLIDE given earlier.
	m_fFlags |= flags;
	if (!notCollideable)
		m_fFlags |= TRAIL_COLLIDE;
	m_ParticleCollision.Setup(origin, direction, angularSpread, minSpeed, maxSpeed, gravity, dampen);
}

void CTrailParticles::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	if (!(m_fFlags & TRAIL_COLLIDE))
		m_ParticleCollision.ClearPlanes();
	// With a dampening of 2 and a 0.1 s step the factor is 0.8; the floor at 0 keeps a long frame
	// from reversing the velocity.
	const float dampen = std::max(0.0f, 1.0f - t * m_flVelocityDampen);
	for (auto *p = static_cast<TrailEmitterParticle *>(cursor->GetFirst()); p;
		 p = static_cast<TrailEmitterParticle *>(cursor->GetNext()))
	{
		// The successor is stored before the particle can be freed, because its link must not be
		// read afterwards.
		cursor->m_pNextParticle = p->m_pNext;
		CTraceResult trace;
		trace.m_flFraction = 1.0f;
		trace.m_bAllSolid = false;
		m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, nullptr, t, &trace);
		// Dampening follows the move, so it slows the next step and not this one.
		if (m_fFlags & TRAIL_DAMPEN)
			p->m_vecVelocity = p->m_vecVelocity * (dampen);
		p->m_flLifetime += t;
		if (p->m_flLifetime >= p->m_flDieTime)
			cursor->FreeParticle(p);
	}
}

void CTrailParticles::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	for (auto *p = static_cast<TrailEmitterParticle *>(cursor->GetFirst()); p;)
	{
		Vector viewPosition;
		ModelViewTransform(modelView, p->m_Pos, viewPosition);
		// The velocity turned into view space (no translation).
		Vector viewVelocity;
		viewVelocity.x = modelView[0][0] * p->m_vecVelocity.x + modelView[0][1] * p->m_vecVelocity.y +
			modelView[0][2] * p->m_vecVelocity.z;
		viewVelocity.y = modelView[1][0] * p->m_vecVelocity.x + modelView[1][1] * p->m_vecVelocity.y +
			modelView[1][2] * p->m_vecVelocity.z;
		viewVelocity.z = modelView[2][0] * p->m_vecVelocity.x + modelView[2][1] * p->m_vecVelocity.y +
			modelView[2][2] * p->m_vecVelocity.z;
		// A die time of 0 or less counts as fully aged, which also avoids the division.
		const float life = p->m_flDieTime > 0.0f ? p->m_flLifetime / p->m_flDieTime : 1.0f;
		// A length of 0.2 s at half life shows 0.1 s of travel: 30 units at 300 units per second.
		// The 0.01 floor keeps some streak at the end of life.
		const float streakScale = std::max(0.01f, (1.0f - life) * p->m_flLength);
		float colourScale = 1.0f;
		// With both fade flags set, the fade-in rules the first 0.3 s and the fade-out takes over
		// after it.
		if ((m_fFlags & TRAIL_FADE_IN) && p->m_flLifetime <= 0.3f)
			colourScale = p->m_flLifetime;
		else if (m_fFlags & TRAIL_FADE_OUT)
			colourScale = 1.0f - life;
		const float colour[4] = {p->m_color[0] * colourScale / 255.0f, p->m_color[1] * colourScale / 255.0f,
			p->m_color[2] * colourScale / 255.0f, p->m_color[3] * colourScale / 255.0f};
		const Vector streak = viewVelocity * streakScale;
		// The width never exceeds the streak's length, so a slow or old particle shrinks instead
		// of turning broader than it is long.
		const float width = std::min(streak.Length(), p->m_flWidth);
		DrawViewLineQuad(cursor->GetDrawContext(), viewPosition, streak, width, colour, 0.0f, 1.0f);
		p = static_cast<TrailEmitterParticle *>(cursor->GetNext(viewPosition.z));
	}
}
