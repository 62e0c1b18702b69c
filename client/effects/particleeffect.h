// What a particle effect is to the particle system: the IParticleEffect
// contract with the manager and its binding, the counted CParticleEffect base
// that embeds the binding and attaches itself to the manager at
// construction, EffectRefPtr (a holder of one reference), and the effect
// factories registered at load.
//
// An effect is given one UpdateEffect a frame (frame time at most 0.1 s),
// one StepParticles per batch a frame (none while not simulating, none in
// the manager update right after construction unless views were rendered in
// between), draws with the manager's model-view matrix prepared, and
// OnDetached exactly once. It allocates particles only through its binding
// (records of at most 96 bytes that begin with a ParticleHeader) and
// accepts a null result.
//
// A CParticleEffect lives from its construction until its holders have
// released it and its last particle has died (or at the release when it
// holds none): the manager then detaches it at the end of its next update,
// and the detach deletes it. An owner that embeds an effect clears
// auto-delete and destroys the effect with itself.
#pragma once

#include "client/effects/particleeffectbinding.h"
#include "client/effects/particlemgr.h"
#include "tier1/vector.h"

class IParticleEffect
{
public:
	virtual ~IParticleEffect() = default;
	// Once per frame before the particle step; nothing by default.
	virtual void UpdateEffect(float frameTime) {}
	// Once per draw with the manager's model-view matrix; nothing by default.
	virtual void BeginDraw(const Matrix4x4 &modelView) {}
	virtual bool IsSimulating() const = 0;
	virtual void SetSimulating(bool simulating) = 0;
	virtual void StepParticles(ParticleSimulateCursor *cursor) = 0;
	virtual void DrawParticles(ParticleRenderCursor *cursor) = 0;
	// The manager dropped the effect (or shut down); nothing by default.
	virtual void OnDetached() {}
	// After a particle is unlinked, before its memory is freed.
	virtual void OnParticleFreed(ParticleHeader *particle) {}
	// The draw origin, render bounds and bounds of an empty effect.
	virtual const Vector &GetSortPosition() = 0;
	virtual const Vector *GetParticlePosition(ParticleHeader *particle) { return &particle->m_Pos; }
	virtual const char *GetDebugName() { return "???"; }
};

class CParticleEffect : public IParticleEffect
{
public:
	// Flags.
	enum
	{
		FLAG_DELETE_WHEN_DETACHED = 2,
		FLAG_STAY_WHEN_EMPTIED = 4,
	};

	// The name is kept, not copied. Attaches to the manager.
	explicit CParticleEffect(const char *debugName);

	void AddReference() { ++m_nReferences; }
	// At 0 references, with auto-delete and no particles, the binding is
	// flagged for removal.
	void ReleaseReference();
	int GetReferenceCount() const { return m_nReferences; }

	// With automatic bounds the position is stored only when it grew the
	// box (or the effect has no particles).
	void SetSortPosition(const Vector &position);
	void SetAutoDelete(bool autoDelete);
	void SetStayWhenEmptied(bool stay);
	void SetDrawInViewModelPass(bool draw) { m_ParticleEffect.SetDrawInViewModelPass(draw); }
	// Null without a manager or for an unknown material.
	ParticleMaterialHandle FindMaterial(const char *name);
	int GetToolRecordingId() const { return m_nToolParticleEffectId; }
	void SetToolRecordingId(int id) { m_nToolParticleEffectId = id; }

	bool IsSimulating() const override { return m_bSimulate; }
	void SetSimulating(bool simulating) override { m_bSimulate = simulating; }
	void OnDetached() override;
	void OnParticleFreed(ParticleHeader *particle) override;
	const Vector &GetSortPosition() override { return m_vSortOrigin; }
	const char *GetDebugName() override { return m_pDebugName; }

	virtual const char *GetClassLabel() { return "CParticleEffect"; }
	virtual void SetRenderMargin(float margin) { m_ParticleEffect.SetRenderMargin(margin); }

	CParticleEffectBinding &GetBinding() { return m_ParticleEffect; }

	// Clears the flags first (the detach cannot delete it again), posts
	// "ParticleSystem_Destroy" while the tools record it, then the binding
	// detaches and frees every particle. Owners delete only effects they
	// made without auto-delete.
	~CParticleEffect() override;

protected:

	const char *m_pDebugName;
	CParticleEffectBinding m_ParticleEffect;
	Vector m_vSortOrigin{0, 0, 0};
	int m_Flags = FLAG_DELETE_WHEN_DETACHED;
	bool m_bSimulate = true;
	int m_nToolParticleEffectId = -1;

private:
	int m_nReferences = 0;
};

// A holder of one reference to an effect: assigning another adds a
// reference to it before releasing the old one; destroying or clearing
// releases.
template <class T>
class EffectRefPtr
{
public:
	EffectRefPtr() = default;
	EffectRefPtr(T *effect) { Assign(effect); }
	EffectRefPtr(const EffectRefPtr &other) { Assign(other.m_pObject); }
	EffectRefPtr(EffectRefPtr &&other) noexcept : m_pObject(other.m_pObject) { other.m_pObject = nullptr; }
	template <class U>
	EffectRefPtr(EffectRefPtr<U> &&other) noexcept : m_pObject(other.Detach())
	{
	}
	~EffectRefPtr() { Assign(nullptr); }
	EffectRefPtr &operator=(T *effect)
	{
		Assign(effect);
		return *this;
	}
	EffectRefPtr &operator=(const EffectRefPtr &other)
	{
		Assign(other.m_pObject);
		return *this;
	}
	EffectRefPtr &operator=(EffectRefPtr &&other) noexcept
	{
		if (this != &other)
		{
			Assign(nullptr);
			m_pObject = other.m_pObject;
			other.m_pObject = nullptr;
		}
		return *this;
	}
	void Clear() { Assign(nullptr); }
	T *Get() const { return m_pObject; }
	T *operator->() const { return m_pObject; }
	explicit operator bool() const { return m_pObject != nullptr; }
	bool IsValid() const { return m_pObject != nullptr; }
	// Gives up the held reference without releasing it.
	T *Detach()
	{
		T *object = m_pObject;
		m_pObject = nullptr;
		return object;
	}

private:
	void Assign(T *effect)
	{
		if (effect == m_pObject)
			return;
		if (effect)
			effect->AddReference();
		T *old = m_pObject;
		m_pObject = effect;
		if (old)
			old->ReleaseReference();
	}
	T *m_pObject = nullptr;
};

// An effect factory registered with the manager at load, under a class's
// run-time type name.
class CParticleEffectFactoryRegistration
{
public:
	CParticleEffectFactoryRegistration(const char *typeName, ParticleEffectFactory factory);
};
