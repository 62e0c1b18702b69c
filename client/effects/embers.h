// Two small map effect entities and the curved beam one of them draws.
//
// C_Embers ("CEmbers", table "DT_Embers"): a brush volume that, while
// m_bEmit is set, releases m_nDensity glowing embers a second from random
// points of its model's bounds. Each flies along the entity's facing at
// m_nSpeed with up to m_nSpeed / 8 (integer eighth) of scatter per axis,
// loses one unit per second of speed every second, wobbles sideways and
// darkens and fades to nothing over m_nLifetime seconds. The interval is
// taken once, on the creating update: a later density has no effect. A
// density of 0 (or one that arrives negative) releases nothing; a release
// stops at the first ember the emitter refuses.
//
// C_QuadraticBeam ("CEnvQuadraticBeam", table "DT_QuadraticBeam"): a beam
// drawn every frame from the entity's origin to m_targetPosition, bent
// towards m_controlPosition, its texture scrolling at m_scrollRate. Its
// draw bounds always hold the world origin as well as both points.
//
// DrawQuadraticBeam: 17 points along the quadratic Bezier curve S, C, E as
// one strip of the given width; the two end points are black, so an
// additive beam fades out at both ends. It binds no material.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/simpleemitter.h"

class CEmberEmitter : public CSimpleEmitter
{
public:
	static EffectRefPtr<CEmberEmitter> Create(const char *debugName);

	// The speed drops by one unit per second every second; the direction
	// wobbles by up to 0.025 sideways each step. No wind.
	void StepVelocity(SimpleEmitterParticle *particle, float frameTime) override;
	// The birth colour scaled by the life left.
	Vector ParticleColour(const SimpleEmitterParticle *particle) override;
	const char *GetClassLabel() override { return "CEmberEmitter"; }

private:
	explicit CEmberEmitter(const char *debugName) : CSimpleEmitter(debugName) {}
};

class C_Embers : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	C_Embers();
	~C_Embers() override;

	const char *GetDeclaredClassName() override { return "C_Embers"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_Embers"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	// The frame's embers (replaces the base's frame effects).
	void UpdateFrameEffects() override;
	bool WantsToBeDrawn() override { return true; }

	// One ember at a random point of the model's bounds; false when the
	// emitter refused it.
	bool SpawnEmber();

	int m_nDensity = 0;     // embers a second
	int m_nLifetime = 0;    // seconds
	int m_nSpeed = 0;       // units per second
	bool m_bEmit = false;

	ParticleMaterialHandle m_hEmberMaterial = nullptr;
	float m_flSpawnInterval = -1.0f;
	float m_flSpawnTimer = 0.0f;
	EffectRefPtr<CEmberEmitter> m_pEmitter;
};

class C_QuadraticBeam : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_QuadraticBeam"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_QuadraticBeam"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int DrawModelNow(int flags) override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	bool WantsToBeDrawn() override { return true; }

	Vector m_targetPosition{0, 0, 0};
	Vector m_controlPosition{0, 0, 0};
	float m_scrollRate = 0.0f;
	float m_flWidth = 0.0f;
};

// The point of the quadratic Bezier curve start, control, end at t (0..1).
Vector QuadraticBezierPoint(const Vector &start, const Vector &control, const Vector &end, float t);
void DrawQuadraticBeam(const Vector &start, const Vector &control, const Vector &end, float width,
	const Vector &colour, float scroll);
