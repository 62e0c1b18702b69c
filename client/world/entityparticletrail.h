// The networked particle trail, C_EntityParticleTrail ("CEntityParticleTrail",
// table "DT_EntityParticleTrail"): parented to another entity, it fills that
// entity's volume with faint blue sprites at 150 a second, inside random hit
// boxes of an animated model whose bones are set up, otherwise inside the
// parent's collision box. With a constraint entity only points that start
// inside it get a particle. The trail is its own particle effect: it spawns,
// steps and draws its particles through its binding.
//
// Particles: colour (64, 140, 225), alpha 64 fading to 0, sizes from the
// received info held to a byte (0..255), still, rolled at random. A trail
// without a material name (or that the manager refused) spawns nothing; a
// particle lifetime that is not a positive number gives particles that die
// at their first step.
#pragma once

#include "client/core/entityparticletrailinfo.h"
#include "client/effects/baseparticleentity.h"
#include "client/effects/particlemgr.h"
#include "engine/basehandle.h"

struct Matrix3x4;

class C_EntityParticleTrail : public C_BaseParticleEntity
{
public:
	typedef C_BaseParticleEntity BaseClass;
	// Particles a second while the trail has a material.
	static constexpr float kSpawnRate = 150.0f;

	C_EntityParticleTrail() = default;
	// Detaches its binding from the manager it attached to.
	~C_EntityParticleTrail() override;

	const char *GetDeclaredClassName() override { return "C_EntityParticleTrail"; }
	const char *GetNetworkClassName() override { return "C_EntityParticleTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The creating update starts the trail (attach, material, timer).
	void OnDataChanged(int updateType) override;

	// IParticleEffect
	void UpdateEffect(float frameTime) override;
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetDebugName() override { return "C_EntityParticleTrail"; }

	// Networked, in the table's order.
	int m_iMaterialName = 0;
	EntityParticleTrailInfo_t m_Info; // the particles' look
	CBaseHandle m_hConstraintEntity;

	ParticleMaterialHandle m_hParticleMaterial = nullptr;
	// Spawn timer: seconds between particles (-1 until a material is
	// found) and seconds to the next.
	struct Timer
	{
		float m_flInterval = -1.0f;
		float m_flNextEvent = 0.0f;
	} m_tSpawnTimer;
	// The manager the binding is attached to; null when the start failed.
	CParticleMgr *m_pParticleMgr = nullptr;

private:
	void Start();
	// One particle at a random point of the box, aged by the rest of the
	// frame.
	void SpawnInBox(const Vector &mins, const Vector &maxs, const Matrix3x4 &boxToWorld, float age);
	// Runs the timer over the frame, one box per particle from the picker.
	template <class PickBox>
	void SpawnOverFrame(float frameTime, PickBox pick);
};
