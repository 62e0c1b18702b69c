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
