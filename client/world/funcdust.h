// Dust: the mote volume C_Func_Dust ("CFunc_Dust", table "DT_Func_Dust")
// fills its brush with motes that drift with the map's wind and fade in and
// out over their life, drawn as flat squares up to m_DistMax away; and the
// dust temp entity C_TEDust ("CTEDust", table "DT_TEDust") plays FX_Dust,
// a burst of puffs that spread along a direction (muzzleeffects.h).
//
// DT_Func_Dust carries no base table: the colour, the rate (motes a second,
// or the one burst's size), sizes, lives, flags (1 continuous, 2 constant
// on-screen size, 4 one burst that never ages or moves), the speed, the
// draw distance, the brush model, the fall speed and the collision box.
// A mote is placed at a random point of the box that lies inside the brush
// (ten tries); a rate that is not positive spawns nothing continuously.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/basetempentity.h"
#include "client/effects/particleeffect.h"
#include "client/effects/teparticles.h"

class C_Func_Dust;

// The record of one mote.
struct DustMote : ParticleHeader
{
	Vector m_vecVelocity;  // units per second
	float m_flAge;         // seconds
	float m_flLife;        // seconds
	float m_flSize;        // half size, units (or per unit of distance)
	unsigned char m_Color[4];
};

class CDustEffect : public CParticleEffect
{
public:
	explicit CDustEffect(C_Func_Dust *dust);

	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const char *GetClassLabel() override { return "CParticleEffect"; }

	// The fade over a mote's life: 0 at birth and death, 1 at mid-life
	// (always 1 in burst mode).
	float LifeFade(const DustMote &mote) const;

	C_Func_Dust *m_pDust;
};

class C_Func_Dust : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	enum
	{
		DUST_FLAG_CONTINUOUS = 0x1,
		DUST_FLAG_CONSTANT_SIZE = 0x2,
		DUST_FLAG_FROZEN = 0x4,
	};

	C_Func_Dust();
	// The effect goes with the entity (its binding detaches itself).
	~C_Func_Dust() override;

	const char *GetDeclaredClassName() override { return "C_Func_Dust"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_Func_Dust"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	void RunClientThink() override;
	bool WantsToBeDrawn() override { return false; }

	// One mote at a random point inside the brush; false when none was
	// placed (ten points outside it, or the binding refused).
	bool AttemptSpawnMote();

	uint32 m_Color = 0;
	int m_SpawnRate = 0;
	float m_flSizeMin = 0.0f;
	float m_flSizeMax = 0.0f;
	int m_LifetimeMin = 0;
	int m_LifetimeMax = 0;
	int m_DustFlags = 0;
	int m_SpeedMax = 0;
	int m_DistMax = 0;
	float m_FallSpeed = 0.0f;

	CDustEffect m_Effect;
	ParticleMaterialHandle m_hMaterial = nullptr;
	float m_flSpawnInterval = -1.0f;
	float m_flAccumulator = 0.0f;
};

class C_TEDust : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TEDust"; }
	const char *GetNetworkClassName() override { return "C_TEDust"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;

	float m_flSize = 0.0f;
	float m_flSpeed = 0.0f;
	Vector m_vecDirection{0, 0, 0};
};

extern C_TEDust g_TEDust;
