/*
 * Moves, settles and draws flat quads that live in world space. Create clears the view-space
 * binding flag, which is why DrawParticles can pass world positions straight to Simple3DQuad. Each
 * step ages and spins a particle, moves it through m_ParticleCollision, and then uses the spin and
 * trace left by that move to decide whether to ease it flat. Drawing picks one of two colours by
 * the side that faces the view, and fades by the time left.
 */
#include "client/effects/simple3demitter.h"

#include <cmath>
#include <new>

#include "client/effects/effecthelpers.h"
#include "client/view/iviewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/ienginetrace.h"
#include "engine/viewsetup.h"
#include "tier1/matrix3x4.h"

namespace
{
// An angle reduced to 0..360 through a 16-bit angle (units of 360/65536).
float ReduceAngle(float degrees)
{
	// 450 degrees scales to about 81920 units, which the mask below cuts to 16384, or about 90
	// degrees. -90 becomes 49152, or about 270.
	const float scaled = degrees * (65536.0f / 360.0f);
	// Out of the integer's range (or NaN): the angle is lost, 0.
	if (!(std::fabs(scaled) < 9e18f))
		return 0.0f;
	const long long units = static_cast<long long>(scaled);
	return static_cast<float>(units & 0xFFFF) * (360.0f / 65536.0f);
}

} // namespace

EffectRefPtr<CSimple3DEmitter> CSimple3DEmitter::Create(const char *debugName)
{
	CSimple3DEmitter *emitter = new (std::nothrow) CSimple3DEmitter(debugName);
	if (!emitter)
		return EffectRefPtr<CSimple3DEmitter>();
	emitter->SetAutoDelete(true);
	emitter->GetBinding().ClearFlags(BINDING_VIEW_SPACE);
	return EffectRefPtr<CSimple3DEmitter>(emitter);
}

void CSimple3DEmitter::StepParticles(ParticleSimulateCursor *cursor)
{
	const float t = cursor->m_flFrameTime;
	for (auto *p = static_cast<Simple3DParticle *>(cursor->GetFirst()); p;
		 p = static_cast<Simple3DParticle *>(cursor->GetNext()))
	{
		// The successor is noted while p is still valid, since p may be freed below.
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flTimeLeft -= t;
		// A particle with exactly 0 seconds left survives this step, but its alpha is then 0 and
		// Simple3DQuad skips it.
		if (p->m_flTimeLeft < 0.0f)
		{
			cursor->FreeParticle(p);
			continue;
		}
		p->m_flPitch += t * p->m_flAngSpeed;
		p->m_flYaw += t * p->m_flAngSpeed;
		p->m_flRoll += t * p->m_flAngSpeed;

		CTraceResult trace;
		trace.m_flFraction = 1.0f;
		// The spin goes in by pointer, so the test below reads the value the collision left. The
		// fraction preset to 1 means "no hit" unless the move changes it.
		m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, &p->m_flAngSpeed, t, &trace);
		if (p->m_flAngSpeed != 0.0f && trace.m_flFraction == 1.0f)
			continue;
		// At rest or hitting something: ease towards lying flat.
		p->m_flPitch = ReduceAngle(p->m_flPitch);
		// Each settling step halves the distance to 90 or 270, whichever half the pitch is in: 30
		// goes to 60, 75, 82.5, and 200 goes to 235, 252.5. The easing is per step and is not
		// scaled by the frame time.
		if (p->m_flPitch < 180.0f)
		{
			if (std::fabs(p->m_flPitch - 90.0f) > 0.5f)
				p->m_flPitch = p->m_flPitch * 0.5f + 45.0f;
		}
		else if (std::fabs(p->m_flPitch - 270.0f) > 0.5f)
		{
			p->m_flPitch = p->m_flPitch * 0.5f + 135.0f;
		}
		p->m_flYaw = ReduceAngle(p->m_flYaw);
		if (std::fabs(p->m_flYaw) > 0.5f)
			p->m_flYaw *= 0.5f;
	}
}

void CSimple3DEmitter::DrawParticles(ParticleRenderCursor *cursor)
{
	const CViewSetupRecord *view = TheViewRender ? TheViewRender->GetCurrentRenderView() : nullptr;
	Vector viewOrigin(0, 0, 0), viewForward(1, 0, 0);
	if (view)
	{
		viewOrigin = view->origin;
		AnglesToForward(view->angles, viewForward);
	}
	for (auto *p = static_cast<Simple3DParticle *>(cursor->GetFirst()); p;)
	{
		// Negative for particles in front of the view and lower the farther they are, the same
		// sense as the view-space z that CSimpleEmitter uses.
		const float sortKey = DotProduct(viewOrigin - p->m_Pos, viewForward);
		const QAngle angles(p->m_flPitch, p->m_flYaw, p->m_flRoll);
		Vector forward;
		AnglesToForward(angles, forward);
		const unsigned char *c =
			DotProduct(forward, p->m_Pos - viewOrigin) <= 0.0f ? p->m_uchFrontColor : p->m_uchBackColor;
		const Vector colour(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
		const float alpha = p->m_flTimeLeft >= 2.0f ? 1.0f : p->m_flTimeLeft * 0.5f;
		Simple3DQuad(cursor->GetDrawContext(), p->m_Pos, colour, alpha, p->m_uchSize, angles);
		p = static_cast<Simple3DParticle *>(cursor->GetNext(sortKey));
	}
}

void Simple3DQuad(ParticleDrawContext *context, const Vector &position, const Vector &colour, float alpha,
	float size, const QAngle &angles)
{
	// Written as a negated comparison so that a NaN alpha is rejected too.
	if (!(alpha >= 0.001f) || !context || !context->m_pMeshBuilder)
		return;
	Vector right, up;
	AnglesToVectors(angles, nullptr, &right, &up);
	const uint8 r = RoundParticleColourByte(colour.x * 254.9f), g = RoundParticleColourByte(colour.y * 254.9f),
			  b = RoundParticleColourByte(colour.z * 254.9f), a = RoundParticleColourByte(alpha * 254.9f);
	const ParticleMaterialHandle entry = context->m_pSubTexture;
	const float u0 = entry ? entry->m_flUMin : 0.0f, v0 = entry ? entry->m_flVMin : 0.0f;
	const float u1 = entry ? entry->m_flUMax : 1.0f, v1 = entry ? entry->m_flVMax : 1.0f;
	// The position is one corner of the quad, not its centre.
	const Vector corners[4] = {position, position + right * size, position + right * size + up * size,
		position + up * size};
	const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
	MeshBuilder *builder = context->m_pMeshBuilder;
	for (int i = 0; i < 4; ++i)
	{
		builder->SetPosition(corners[i]);
		builder->SetColor4ub(r, g, b, a);
		builder->SetTexCoord2f(0, uv[i][0], uv[i][1]);
		builder->NextVertex();
	}
}
