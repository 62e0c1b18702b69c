// C_DynamicProp ("CDynamicProp", table "DT_DynamicProp"): the animated prop.
// When the server asks (m_bUseHitboxesForRenderBox) its draw box is the box
// around its hitboxes, evaluated at most once a frame (bone setup is
// costly); with no sequence it is an empty box at the origin. It animates on
// the client only while its sequence moves (a cycle rate other than 0).
//
// C_BasePropDoor ("CBasePropDoor", table "DT_BasePropDoor"): the prop door,
// drawn and animated as a dynamic prop. It keeps a physics shadow in the
// client's physics that follows the door, so that client-only physics
// objects (props, gibs, ragdolls) meet it as it moves, and it answers ray
// tests against its collision model.
#pragma once

#include "client/world/worldentities.h"

class C_DynamicProp : public C_BreakableProp
{
public:
	typedef C_BreakableProp BaseClass;

	const char *GetDeclaredClassName() override { return "C_DynamicProp"; }
	const char *GetNetworkClassName() override { return "C_DynamicProp"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	bool WantsClientAnimation() override;

	bool m_bUseHitboxesForRenderBox = false;
	Vector m_vecCachedRenderMins{0.0f, 0.0f, 0.0f};
	Vector m_vecCachedRenderMaxs{0.0f, 0.0f, 0.0f};
	int m_iCachedFrameCount = -1;
};

class C_BasePropDoor : public C_DynamicProp
{
public:
	typedef C_DynamicProp BaseClass;

	const char *GetDeclaredClassName() override { return "C_BasePropDoor"; }
	const char *GetNetworkClassName() override { return "C_BasePropDoor"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Created: solid kind 6 and a shadow that only follows (the physics
	// neither moves nor turns it). Later updates steer the shadow to the
	// door's placement over one tick.
	void OnDataChanged(int updateType) override;
	// The ray against the shadow's collision model at the door's placement
	// ("VPhysicsCollision007"): a hit is a fraction below 1, or a start or
	// whole in solid, and takes the shadow's surface property. False
	// without a shadow or studio data.
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
};
