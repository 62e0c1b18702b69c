/*
 * Ages, moves and draws the flecks of one emitter. StepParticles frees expired flecks and sends
 * the rest through the collision object, so SetupCollision has to come before the first step.
 * DrawParticles then reads the position, roll and lifetime which that step left behind.
 */
#include "client/effects/fleckparticles.h"

#include <new>

#include "client/effects/effecthelpers.h"
#include "engine/ienginetrace.h"

CFleckParticles::CFleckParticles(const char *debugName) : CSimpleEmitter(debugName)
{
}

EffectRefPtr<CFleckParticles> CFleckParticles::Create(const char *debugName, const Vector &position)
{
	CFleckParticles *emitter = new (std::nothrow) CFleckParticles(debugName);
	if (!emitter)
		return EffectRefPtr<CFleckParticles>();
	emitter->SetAutoDelete(true);
	const Vector extent(5.0f, 5.0f, 5.0f);
	emitter->GetBinding().SetBounds(position - extent, position + extent, true);
	return EffectRefPtr<CFleckParticles>(emitter);
}

void CFleckParticles::SetupCollision(const Vector &origin, const Vector *direction, float angularSpread,
	float minSpeed, float maxSpeed, float gravity, float dampen)
{
	m_ParticleCollision.Setup(origin, direction, angularSpread, minSpeed, maxSpeed, gravity, dampen);
}

void CFleckParticles::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<FleckParticle *>(cursor->GetFirst()); p;
		 p = static_cast<FleckParticle *>(cursor->GetNext()))
	{
		// The successor goes into the cursor before FreeParticle can release this record, so the
		// walk never depends on a freed fleck's link.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flLifetime += t;
		if (p->m_flLifetime >= p->m_flDieTime)
		{
			cursor->FreeParticle(p);
			continue;
		}
		p->m_flRoll += p->m_flRollDelta * t;
		CTraceResult trace;
		// Preset to an unobstructed move, so the all-solid test below reads a defined value even
		// if the move leaves the trace untouched.
		trace.m_flFraction = 1.0f;
		trace.m_bAllSolid = false;
		m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, &p->m_flRollDelta, t, &trace);
		if (trace.m_bAllSolid)
		{
			p->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
			p->m_flRollDelta = 0.0f;
		}
	}
}

void CFleckParticles::DrawParticles(ParticleRenderCursor *cursor)
{
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	for (auto *p = static_cast<FleckParticle *>(cursor->GetFirst()); p;)
	{
		Vector viewPosition;
		ModelViewTransform(modelView, p->m_Pos, viewPosition);
		const Vector colour(p->m_uchColor[0] / 255.0f, p->m_uchColor[1] / 255.0f, p->m_uchColor[2] / 255.0f);
		// A fleck 0.5 seconds into a 2 second life is drawn at alpha 0.75.
		const float alpha = 1.0f - p->m_flLifetime / p->m_flDieTime;
		DrawRotatedParticleQuad(cursor->GetDrawContext(), viewPosition, colour, alpha, p->m_uchSize, p->m_flRoll);
		// The view depth handed on is cut to whole units: -12.7 becomes -12.
		p = static_cast<FleckParticle *>(cursor->GetNext(static_cast<float>(static_cast<int>(viewPosition.z))));
	}
}
