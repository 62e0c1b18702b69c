// The client halves of the server's physics prop and physics box.
//
// C_PhysicsProp ("CPhysicsProp", "DT_PhysicsProp": the breakable prop's
// table and "m_bAwake") draws like any studio model while it moves; once it
// falls asleep, with "r_PhysPropStaticLighting" on, the model renderer
// computes the instance's lighting once and the prop draws with that cached
// lighting (draw flag STUDIO_STATIC_LIGHTING) until it wakes. With
// "r_visualizeproplightcaching" the colour modulation turns green when the
// lighting is cached and red when the prop wakes. Classes of other props
// (vehicles, multiplayer props) derive from it.
//
// C_PhysBox ("CPhysBox", "DT_PhysBox": the base entity's table and
// "m_mass") casts a rendered-to-texture shadow unless its effects hide the
// entity or its shadow (0x20, 0x10).
#pragma once

#include "client/world/worldentities.h"

class C_PhysicsProp : public C_BreakableProp
{
public:
	const char *GetDeclaredClassName() override { return "C_PhysicsProp"; }
	const char *GetNetworkClassName() override { return "C_PhysicsProp"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int RenderStudioModel(int flags) override;

	// Received: whether the server's physics object is awake.
	bool m_bAwake = false;
	// The awake state at the last draw (1 at construction, so that a prop
	// that arrives asleep caches its lighting at its first draw).
	unsigned char m_bAwakeLastTime = 1;
};

class C_PhysBox : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_PhysBox"; }
	const char *GetNetworkClassName() override { return "C_PhysBox"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int GetShadowKind() override;

	float m_mass = 0.0f;
};
