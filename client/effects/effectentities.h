// The client classes of the effect entities the server sends that carry no
// client behaviour yet: bullets under water
// ("CWaterBullet"), smoke trails ("SmokeTrail") and the stretched core ball
// ("CPropCoreBall"). Each receives its table into its fields and otherwise
// behaves as its base entity does until the client's effects come.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/effects/baseparticleentity.h"
#include "client/core/entity/baseentity.h"

class C_WaterBullet : public C_BaseAnimating
{
public:
	const char *GetDeclaredClassName() override { return "C_WaterBullet"; }
	const char *GetNetworkClassName() override { return "C_WaterBullet"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
};

// The values a smoke trail holds before its first update are its own
// defaults.
class C_SmokeTrail : public C_BaseParticleEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_SmokeTrail"; }
	const char *GetNetworkClassName() override { return "C_SmokeTrail"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	float m_SpawnRate = 10.0f;          // puffs a second
	Vector m_StartColor{0.5f, 0.5f, 0.5f}; // channels 0..1
	Vector m_EndColor{0, 0, 0};
	float m_ParticleLifetime = 5.0f;    // seconds
	float m_StopEmitTime = 0.0f;        // absolute; 0 never
	float m_MinSpeed = 2.0f;
	float m_MaxSpeed = 4.0f;
	float m_MinDirectedSpeed = 0.0f;
	float m_MaxDirectedSpeed = 0.0f;
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	float m_SpawnRadius = 2.0f;
	bool m_bEmit = true;
	int m_nAttachment = -1;             // -1 none
	float m_Opacity = 0.5f;             // 0..1
};

class C_PropCoreBall : public C_BaseAnimating
{
public:
	const char *GetDeclaredClassName() override { return "C_PropCoreBall"; }
	const char *GetNetworkClassName() override { return "C_PropCoreBall"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Per axis: the target scale, the seconds the change takes and the
	// world time it starts.
	float m_flScaleX = 0.0f, m_flScaleY = 0.0f, m_flScaleZ = 0.0f;
	float m_flLerpTimeX = 0.0f, m_flLerpTimeY = 0.0f, m_flLerpTimeZ = 0.0f;
	float m_flGoalTimeX = 0.0f, m_flGoalTimeY = 0.0f, m_flGoalTimeZ = 0.0f;
};
