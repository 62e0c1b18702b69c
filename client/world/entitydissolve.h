// The dissolve of a model, C_EntityDissolve ("CEntityDissolve", table
// "DT_EntityDissolve"). Attached to the dissolving model (its move parent),
// it darkens the model to black and fades it out, covers every hit box with
// small glowing sprite particles that drift and fade, and for kinds 1 and 2
// sends bursts of electric arcs from random bones to nearby surfaces. A
// ragdoll of kind 0 floats weightless, its speed held to 50 units a second.
//
// Kinds: 0 plain, 1 and 2 arcing (1 arcs faster towards the end), 3
// bursting (its particles blown out from m_vDissolverOrigin at m_nMagnitude
// units a second once the model has faded to a fifth). Any other received
// kind draws as a plain one. Every time field but m_flStartTime is seconds
// after it.
//
// A client ragdoll makes client-owned dissolves (m_bServerOwned false): they
// remove themselves, and release the ragdoll, when the particles have faded.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/simpleemitter.h"
#include "engine/ivphysics.h"

struct Matrix3x4;
struct StudioHitbox;

class C_EntityDissolve : public C_BaseEntity, public IMotionEvent
{
public:
	typedef C_BaseEntity BaseClass;

	C_EntityDissolve();
	~C_EntityDissolve() override;

	const char *GetDeclaredClassName() override { return "C_EntityDissolve"; }
	const char *GetNetworkClassName() override { return "C_EntityDissolve"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The creating update starts the arcs' clock and thinks every frame.
	void OnDataChanged(int updateType) override;
	// Colours the model, makes a kind-0 ragdoll weightless once, and ends
	// the dissolve when the particles have faded.
	void RunClientThink() override;
	// The hit-box particles and arcs; 1 when drawn.
	int DrawModelNow(int flags) override;
	bool WantsToBeDrawn() override { return true; }
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	// Removal destroys the motion controller first.
	void PrepareForRemoval() override;

	// The weightless motion of each attached physics object.
	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;
	static simresult_e ApplyWeightlessMotion(IPhysicsObject *object, float deltaTime, Vector &linear,
		Vector &angular);

	// 0 before the darkening, rising to 1 over it, 1 after.
	float GetDarkenFraction() const;
	// 1 until the particles' fade-out, falling to 0 over it.
	float GetParticleFadeFraction() const;
	// 1 until the model's fade-out, falling to 0 over it.
	float GetModelFadeFraction() const;
	void EnsureEmitter();
	// The hit box's world centre and two half-axes facing the view.
	static void ComputeHitboxSprite(const StudioHitbox &box, const Matrix3x4 &bone, const Vector &viewOrigin,
		Vector &centre, Vector &xAxis, Vector &yAxis);
	// Three arcs from random hit boxes' bones, paced by m_flNextArcTime.
	void EmitArcBurst(const Matrix3x4 *const *bones, int boneCount, const StudioHitbox *const *boxes, int boxCount);
	void EmitArc(const Matrix3x4 &bone, bool randomDirection, float yawOffset);
	void CreateArcBeam(const Vector &start, const Vector &end);

	// Networked, in the table's order.
	float m_flStartTime = 0.0f;
	float m_flFadeOutStart = 0.0f;
	float m_flFadeOutLength = 0.0f;
	float m_flFadeOutModelStart = 0.0f;
	float m_flFadeOutModelLength = 0.0f;
	float m_flFadeInStart = 0.0f;
	float m_flFadeInLength = 0.0f;
	int m_nDissolveType = 0;
	Vector m_vDissolverOrigin{0.0f, 0.0f, 0.0f};
	int m_nMagnitude = 0;

	float m_flNextArcTime = 0.0f;
	bool m_bBurstOutward = false;
	EffectRefPtr<CSimpleEmitter> m_pParticleEmitter;
	bool m_bServerOwned = true;
	IPhysicsMotionController *m_pMotionController = nullptr;
	// Looked up once, on the first draw. Held by the dissolve rather than the
	// library: a handle outlives no restart of the particle manager.
	ParticleMaterialHandle m_hSparkMaterial = nullptr;
	ParticleMaterialHandle m_hGlowMaterial = nullptr;

private:
	float Elapsed() const;
	bool Bursting() const { return m_nDissolveType == 3 && m_bBurstOutward; }
};
