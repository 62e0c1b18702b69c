// What the particle manager knows of a particle effect: the effect interface
// it calls (IParticleEffect, with the defaults every effect inherits), the
// particle record, and the binding that ties an effect to the manager.
//
// The manager simulates a bound effect only while the effect says it is
// simulating, and drops every bound effect at RemoveAllEffects (telling it
// through OnEffectRemoved). A binding detaches itself when it is destroyed,
// so an effect may be destroyed at any time.
#pragma once

#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class CParticleSimulateIterator;
class CParticleRenderIterator;

// One particle; its position is where an effect's particle is by default.
struct Particle
{
	Vector m_Pos;
};

class IParticleEffect
{
public:
	virtual ~IParticleEffect() = default;
	// The frame's step before simulation; nothing by default.
	virtual void UpdateFrame(float frameTime) {}
	// Before drawing, with the effect's transform; nothing by default.
	virtual void BeginRender(const Matrix3x4 &transform) {}
	virtual bool IsSimulating() const = 0;
	virtual void SetSimulating(bool simulating) = 0;
	virtual void SimulateBatch(CParticleSimulateIterator *iterator) = 0;
	virtual void RenderBatch(CParticleRenderIterator *iterator) = 0;
	// The manager dropped the effect; nothing by default.
	virtual void OnEffectRemoved() {}
	// Before a particle's memory is freed; nothing by default.
	virtual void OnParticleFreed(Particle *particle) {}
	// The point by which effects are sorted and bounded.
	virtual const Vector &SortOrigin() = 0;
	virtual const Vector *ParticlePosition(const Particle *particle) { return &particle->m_Pos; }
	// Shown in the manager's debug listing.
	virtual const char *EffectName() { return "???"; }
};

class CParticleEffectBinding
{
public:
	CParticleEffectBinding() = default;
	// Detaches the effect from the manager.
	~CParticleEffectBinding();
	CParticleEffectBinding(const CParticleEffectBinding &) = delete;
	CParticleEffectBinding &operator=(const CParticleEffectBinding &) = delete;

	// Ties the effect to the manager (once).
	void BindEffect(IParticleEffect *effect);
	// Leaves the manager; the effect is told.
	void Detach();
	IParticleEffect *GetEffect() const { return m_pEffect; }
	bool IsBound() const { return m_bBound; }

private:
	IParticleEffect *m_pEffect = nullptr;
	bool m_bBound = false;
};

// An effect factory registered at load under a class's run-time type name.
typedef IParticleEffect *(*ParticleEffectFactoryFn)();
class CParticleEffectFactoryRegistration
{
public:
	CParticleEffectFactoryRegistration(const char *typeName, ParticleEffectFactoryFn factory);

	const char *m_pTypeName;
	ParticleEffectFactoryFn m_pFactory;
	CParticleEffectFactoryRegistration *m_pNext;
};
// A new effect of the registered type name; null for an unknown name or a
// failed allocation.
IParticleEffect *CreateParticleEffectByTypeName(const char *typeName);

// A particle material's handle from the manager (CParticleMgr::GetPMaterial).
typedef int PMaterialHandle;

// A particle effect held by counted references: the last release frees it.
// Until the particle system is built it keeps its sort position and the
// particles added to it (the newest kMaxKeptParticles of them) and counts
// every one.
class CParticleEffect : public IParticleEffect
{
public:
	explicit CParticleEffect(const char *name);
	void AddReference() { ++m_nReferences; }
	void ReleaseReference();
	void SetSortPosition(const Vector &position) { m_SortOrigin = position; }

	bool IsSimulating() const override { return m_bSimulating; }
	void SetSimulating(bool simulating) override { m_bSimulating = simulating; }
	void SimulateBatch(CParticleSimulateIterator *iterator) override {}
	void RenderBatch(CParticleRenderIterator *iterator) override {}
	const Vector &SortOrigin() override { return m_SortOrigin; }
	const char *EffectName() override { return m_szName; }

protected:
	~CParticleEffect() override = default;

private:
	char m_szName[32];
	int m_nReferences = 0;
	bool m_bSimulating = true;
	Vector m_SortOrigin{0, 0, 0};
};

// The simple emitter's particle: what its creator sets.
struct SimpleParticle : Particle
{
	Vector m_vecVelocity;
	float m_flRoll;
	float m_flDieTime;
	float m_flLifetime;
	unsigned char m_uchColor[3];
	unsigned char m_uchStartAlpha;
	unsigned char m_uchEndAlpha;
	unsigned char m_uchStartSize;
	unsigned char m_uchEndSize;
	float m_flRollDelta;
	PMaterialHandle m_Material;
};

class CSimpleEmitter : public CParticleEffect
{
public:
	static constexpr int kMaxKeptParticles = 256;

	explicit CSimpleEmitter(const char *name) : CParticleEffect(name) {}
	// A new particle of the material at the position (its other fields
	// zero); null for a record size other than a simple particle's.
	SimpleParticle *AddParticleAt(int recordSize, PMaterialHandle material, const Vector &position);
	// Particles added since creation, and the newest still kept (0 is the
	// oldest kept).
	int AddedCount() const { return m_nAdded; }
	int KeptCount() const;
	const SimpleParticle &KeptAt(int index) const;

private:
	SimpleParticle m_Kept[kMaxKeptParticles] = {};
	int m_nAdded = 0;
};

// The water-debris emitter: flecks drifting in the water around a diver.
class WaterDebrisEffect : public CSimpleEmitter
{
public:
	// A new emitter (its creator takes a reference), null when it cannot be
	// made.
	static WaterDebrisEffect *Create(const char *name);

private:
	explicit WaterDebrisEffect(const char *name) : CSimpleEmitter(name) {}
};
