// Explosion visuals: a fireball of smoke, embers and fire cloud, debris
// streaks and cement flecks, and the sound. Three kinds share one base: the
// ordinary explosion, the explosion at or under water (splash ring and
// columns, bubbles deep down, splash streaks and droplets, its own sounds)
// and a short fire-cloud burst without sound or debris. The objects are not
// entities: each Create probes the surroundings, fills new emitters and
// lets go of them. Named effects "Explosion", "WaterSurfaceExplosion",
// "HelicopterMegaBomb".
//
// Flags: 2 no flash light, 4 no sound, 8 no debris (nor bubbles), 0x40 no
// fireball (nor the water's ring and columns), 0x80 a fireball without its
// smoke. Main client thread only.
#pragma once

#include "client/effects/effectstorage.h"
#include "client/effects/simpleemitter.h"

enum
{
	TE_EXPLFLAG_NODLIGHTS = 0x2,
	TE_EXPLFLAG_NOSOUND = 0x4,
	TE_EXPLFLAG_NOPARTICLES = 0x8,
	TE_EXPLFLAG_NOFIREBALL = 0x40,
	TE_EXPLFLAG_NOFIREBALLSMOKE = 0x80,
};

class C_BaseExplosionEffect
{
public:
	C_BaseExplosionEffect() = default;

	// force: the length of the six probes; scale: any non-zero value makes a
	// fireball.
	virtual void Create(const Vector &position, float force, float scale, int flags);
	virtual void PlayExplosionSound();
	virtual void CreateFireball();
	virtual void CreateDebris();
	virtual void CreateExtras() {}
	virtual void CreateFlashLight();

	// Direction away from the surfaces around the origin (up in the open)
	// and how boxed-in it is (1 + what the probes did not travel).
	void FindBlastDirection(const Vector &origin, float force, Vector &direction, float &confinement);
	// Traces origin → origin + axis × length; the axis becomes −axis × (1 −
	// fraction), which is answered.
	float ProbeAxis(const Vector &origin, Vector &axis, float length);

	const Vector &Origin() const { return m_vecOrigin; }
	const Vector &BlastDirection() const { return m_vecDirection; }
	float Confinement() const { return m_flConfinement; }

	virtual ~C_BaseExplosionEffect() = default;

protected:
	Vector m_vecOrigin{0, 0, 0};
	Vector m_vecDirection{0, 0, 0};
	float m_flConfinement = 0.0f;
	int m_fFlags = 0;
	// Looked up at each explosion (a handle kept from an earlier start of
	// the particle manager would name a freed entry).
	ParticleMaterialHandle m_Material_Smoke = nullptr;
	ParticleMaterialHandle m_Material_Embers[2] = {nullptr, nullptr};
	ParticleMaterialHandle m_Material_FireCloud = nullptr;
};

class C_WaterExplosionEffect : public C_BaseExplosionEffect
{
public:
	void Create(const Vector &position, float force, float scale, int flags) override;
	void PlayExplosionSound() override;
	void CreateFireball() override;
	void CreateDebris() override;
	void CreateExtras() override;

	const Vector &WaterSurface() const { return m_vecWaterSurface; }
	float Depth() const { return m_flDepth; }

private:
	Vector m_vecWaterSurface{0, 0, 0};
	float m_flDepth = 0.0f;
	Vector m_vecColor{0, 0, 0};
	float m_flLuminosity = 0.0f;
};

class C_MegaBombExplosionEffect : public C_BaseExplosionEffect
{
public:
	void PlayExplosionSound() override {}
	void CreateFireball() override;
	void CreateDebris() override {}
	void CreateExtras() override {}
};

// The fire and smoke emitter: alpha (1 − t)², colour fading to black, roll
// slowing to at least 0.5 a second, speed decaying towards 32 a second.
// Every explosion makes one: they are built in pooled storage.
class CExplosionParticle : public CSimpleEmitter
{
public:
	explicit CExplosionParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	DECLARE_EFFECT_STORAGE(CExplosionParticle)
	static EffectRefPtr<CExplosionParticle> Create(const char *debugName);

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	Vector ParticleColour(const SimpleEmitterParticle *particle) override;
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;

protected:
	~CExplosionParticle() override = default;
};

// The underwater bubbles: alpha x² below 0.75 else x (x = 1 − t), roll at
// least 0.25, speed towards 8.
class CWaterExplosionParticle : public CSimpleEmitter
{
public:
	explicit CWaterExplosionParticle(const char *debugName) : CSimpleEmitter(debugName) {}
	static EffectRefPtr<CWaterExplosionParticle> Create(const char *debugName);

	float ParticleAlpha(const SimpleEmitterParticle *particle) override;
	float StepRoll(SimpleEmitterParticle *particle, float frameTime) override;
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;

protected:
	~CWaterExplosionParticle() override = default;
};

// |a · b| × factor (the value, when given, multiplied by it); 1 when either
// vector is zero.
float ScaleByAlignment(const Vector &a, const Vector &b, float factor, float *value = nullptr);

C_BaseExplosionEffect &GetBaseExplosionEffect();
C_WaterExplosionEffect &GetWaterExplosionEffect();
C_MegaBombExplosionEffect &GetMegaBombExplosionEffect();
