// The client classes of the effect entities the server sends that carry no
// client behaviour yet: bullets under water ("CWaterBullet") and the
// stretched core ball ("CPropCoreBall"). Each receives its table into its
// fields and otherwise behaves as its base entity does until the client's effects come.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/baseentity.h"

class C_WaterBullet : public C_BaseAnimating
{
public:
	const char *GetDeclaredClassName() override { return "C_WaterBullet"; }
	const char *GetNetworkClassName() override { return "C_WaterBullet"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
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
