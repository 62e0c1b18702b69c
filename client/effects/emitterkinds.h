// Five kinds of the simple emitter that change one or two of its
// per-particle rules:
// - CEmberEffect: particles wander, slow down and darken with age;
// - CFireSmokeEffect: alpha swells and dies along a half sine, velocity
//   never changes;
// - CFireParticle: the simple rules under a class of its own;
// - CParticleAttractor: particles pulled ever faster towards a point, alpha
//   and size along a half sine;
// - CLocalSpaceEmitter: particles kept in the space of an entity's
//   attachment, following it every frame, optionally drawn in the view
//   model's field of view.
#pragma once

#include "client/effects/simpleemitter.h"
#include "engine/basehandle.h"

class CEmberEffect : public CSimpleEmitter
{
public:
	explicit CEmberEffect(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CEmberEffect> Create(const char *debugName);

	// Speed drops by 12 a second (not held at 0) and the direction is jittered
	// by up to 0.125 on each axis.
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;
	// The colour darkens to black over the life.
	Vector ParticleColour(const SimpleEmitterParticle *particle) override;

	~CEmberEffect() override = default;
};

class CFireSmokeEffect : public CSimpleEmitter
{
public:
	explicit CFireSmokeEffect(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CFireSmokeEffect> Create(const char *debugName);

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	// The velocity never changes (no wind).
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override {}

	~CFireSmokeEffect() override = default;
};

class CFireParticle : public CSimpleEmitter
{
public:
	explicit CFireParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CFireParticle> Create(const char *debugName);

	Vector ParticleColour(const SimpleEmitterParticle *particle) override
	{
		return CSimpleEmitter::ParticleColour(particle);
	}

	~CFireParticle() override = default;
};

class CParticleAttractor : public CSimpleEmitter
{
public:
	CParticleAttractor(const Vector &attractor, const char *debugName)
		: CSimpleEmitter(debugName), m_vecAttractorOrigin(attractor)
	{
	}
	// Held by the returned holder (one reference).
	static EffectRefPtr<CParticleAttractor> Create(const Vector &attractor, const char *debugName);
	void SetAttractorPosition(const Vector &position) { m_vecAttractorOrigin = position; }

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	float ParticleSize(const SimpleEmitterParticle *particle) override;
	// Each step the particle keeps its old direction as a unit vector and
	// gains 1.2 times its old speed (at most 1024) towards the attractor.
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;

	~CParticleAttractor() override = default;

private:
	Vector m_vecAttractorOrigin;
};

class CLocalSpaceEmitter : public CSimpleEmitter
{
public:
	// Flag: draw in the view model's field of view.
	enum
	{
		FLE_VIEWMODEL = 0x1,
	};

	explicit CLocalSpaceEmitter(const char *debugName) : CSimpleEmitter(debugName) {}
	// Follows the attachment once before it is returned.
	static EffectRefPtr<CLocalSpaceEmitter> Create(const char *debugName, CBaseHandle entity, int attachment,
		int flags = 0);

	void UpdateEffect(float frameTime) override { FollowAttachment(); }
	void StepParticles(ParticleSimulateCursor *cursor) override { CSimpleEmitter::StepParticles(cursor); }
	// Positions are taken from attachment space to world space (and to the
	// view model's field of view with FLE_VIEWMODEL) before the simple draw.
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetClassLabel() override { return "CLocalSpaceEmitter"; }

	// The binding's local transform, sort position and bounds from the
	// entity's attachment; without the entity they stay as they were.
	virtual void FollowAttachment();

	~CLocalSpaceEmitter() override = default;

private:
	CBaseHandle m_hEntity;
	int m_nAttachment = 0;
	int m_fFlags = 0;
};
