/*
 * Gives five particle emitters the rules that set them apart from the simple emitter they derive
 * from. Each factory returns a counted holder, which is empty when memory runs out. The
 * per-particle overrides work out velocity, colour, alpha or size, the last three from the share
 * of life already spent. The local space emitter works on the whole effect instead:
 * FollowAttachment stores the attachment's matrix in the binding, and DrawParticles reads it back
 * to place each particle in the world.
 */
#include "client/effects/emitterkinds.h"

#include <cmath>
#include <new>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseviewmodel.h"
#include "tier1/mathlib.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Runs from 0 at birth to 1 when the lifetime reaches the die time. It divides by the die time, so
// a particle needs one other than 0.
float LifeFraction(const SimpleEmitterParticle *particle)
{
	return particle->m_flLifetime / particle->m_flDieTime;
}

template <class T>
EffectRefPtr<T> MakeAutoDeleting(T *emitter)
{
	if (emitter)
		emitter->SetAutoDelete(true);
	return EffectRefPtr<T>(emitter);
}
} // namespace

EffectRefPtr<CEmberEffect> CEmberEffect::Create(const char *debugName)
{
	return MakeAutoDeleting(new (std::nothrow) CEmberEffect(debugName));
}

void CEmberEffect::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	Vector direction = particle->m_vecVelocity;
	// The old length less 12 a second: a speed of 100 over a frame of 0.05 becomes 99.4. The
	// jitter then acts on a unit vector, so it turns the particle by the same amount at any speed.
	const float speed = VectorNormalize(direction) - 12.0f * frameTime;
	direction.x += ParticleRandomFloat(-0.125f, 0.125f);
	direction.y += ParticleRandomFloat(-0.125f, 0.125f);
	direction.z += ParticleRandomFloat(-0.125f, 0.125f);
	VectorNormalize(direction);
	particle->m_vecVelocity = direction * speed;
}

Vector CEmberEffect::ParticleColour(const SimpleEmitterParticle *particle)
{
	const float k = 1.0f - LifeFraction(particle);
	return CSimpleEmitter::ParticleColour(particle) * k;
}

EffectRefPtr<CFireSmokeEffect> CFireSmokeEffect::Create(const char *debugName)
{
	return MakeAutoDeleting(new (std::nothrow) CFireSmokeEffect(debugName));
}

float CFireSmokeEffect::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	// The half sine is 0 at both ends of the life and 1 in the middle, so a start alpha of 128
	// peaks at about 0.5. The end alpha takes no part.
	return sinf(kPi * LifeFraction(particle)) * particle->m_uchStartAlpha / 255.0f;
}

EffectRefPtr<CFireParticle> CFireParticle::Create(const char *debugName)
{
	return MakeAutoDeleting(new (std::nothrow) CFireParticle(debugName));
}

EffectRefPtr<CParticleAttractor> CParticleAttractor::Create(const Vector &attractor, const char *debugName)
{
	// Unlike the other factories here, this one does not switch auto delete on.
	return EffectRefPtr<CParticleAttractor>(new (std::nothrow) CParticleAttractor(attractor, debugName));
}

float CParticleAttractor::ParticleAlpha(const SimpleEmitterParticle *particle)
{
	return sinf(kPi * LifeFraction(particle)) * particle->m_uchStartAlpha / 255.0f;
}

float CParticleAttractor::ParticleSize(const SimpleEmitterParticle *particle)
{
	return sinf(kPi * LifeFraction(particle)) * particle->m_uchStartSize;
}

void CParticleAttractor::StepVelocity(SimpleEmitterParticle *particle, float frameTime)
{
	// The velocity is left at length 1 and its old length sets the pull. At speed 100 the pull is
	// 120, so a particle already heading for the attractor leaves at 121. frameTime takes no part:
	// the gain is per step.
	float pull = VectorNormalize(particle->m_vecVelocity) * 1.2f;
	if (pull < 0.0f)
		pull = 0.0f;
	else if (pull > 1024.0f)
		pull = 1024.0f;
	Vector direction = m_vecAttractorOrigin - particle->m_Pos;
	VectorNormalize(direction);
	particle->m_vecVelocity += direction * pull;
}

EffectRefPtr<CLocalSpaceEmitter> CLocalSpaceEmitter::Create(const char *debugName, CBaseHandle entity,
	int attachment, int flags)
{
	CLocalSpaceEmitter *emitter = new (std::nothrow) CLocalSpaceEmitter(debugName);
	if (!emitter)
		return EffectRefPtr<CLocalSpaceEmitter>();
	emitter->SetAutoDelete(true);
	emitter->m_hEntity = entity;
	emitter->m_nAttachment = attachment;
	emitter->m_fFlags = flags;
	// The holder comes first so that the emitter is already referenced while FollowAttachment
	// works on it. The entity and attachment must be set by then, as it reads both.
	EffectRefPtr<CLocalSpaceEmitter> holder(emitter);
	emitter->FollowAttachment();
	return holder;
}

void CLocalSpaceEmitter::FollowAttachment()
{
	// Looked up from the handle on every call, because the entity may go while its particles are
	// still alive.
	IClientRenderable *renderable = cl_entitylist ? cl_entitylist->GetRenderableFromHandle(m_hEntity) : nullptr;
	if (renderable)
	{
		Matrix3x4 attachment;
		if (renderable->GetAttachmentMatrix(m_nAttachment, attachment))
		{
			const Vector origin(attachment[0][3], attachment[1][3], attachment[2][3]);
			m_ParticleEffect.SetLocalTransform(attachment);
			SetSortPosition(origin);
			IClientUnknown *unknown = renderable->GetUnknownObject();
			if (C_BaseEntity *entity = unknown ? unknown->GetEntityObject() : nullptr)
			{
				// A radius of 30 gives a box 60 on a side, centred on the attachment and not on
				// the entity.
				const float radius = entity->CollisionProp()->BoundingRadius();
				const Vector extent(radius, radius, radius);
				m_ParticleEffect.SetBounds(origin - extent, origin + extent, true);
			}
		}
	}
	// This emitter takes its particles to world space itself.
	m_ParticleEffect.ClearFlags(BINDING_LOCAL_TO_MODELVIEW);
}

void CLocalSpaceEmitter::DrawParticles(ParticleRenderCursor *cursor)
{
	// Drops the last row of the 4x4 matrix, which TransformPoint3x4 has no use for.
	const Matrix3x4 local = [this] {
		Matrix3x4 m;
		const Matrix4x4 &t = m_ParticleEffect.GetLocalTransform();
		for (int r = 0; r < 3; ++r)
		{
			for (int c = 0; c < 4; ++c)
				m[r][c] = t[r][c];
		}
		return m;
	}();
	ViewModelFOVView view;
	const bool remap = (m_fFlags & FLE_VIEWMODEL) && MainViewForRemap(view);
	const Matrix4x4 &modelView = m_ParticleEffect.GetManager()->m_mModelView;
	for (auto *p = static_cast<SimpleEmitterParticle *>(cursor->GetFirst()); p;)
	{
		Vector world;
		// The particle's own position stays in attachment space, so particles already in flight
		// move along with the attachment.
		TransformPoint3x4(p->m_Pos, local, world);
		if (remap)
			RemapPointForViewModelFOV(world, false, view);
		Vector viewPosition;
		ModelViewTransform(modelView, world, viewPosition);
		// The draw comes before the step to the next particle, since GetNext needs the sort key it
		// returns.
		const float sortKey = DrawParticleAt(cursor, p, viewPosition);
		p = static_cast<SimpleEmitterParticle *>(cursor->GetNext(sortKey));
	}
}
