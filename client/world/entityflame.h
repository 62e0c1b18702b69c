// The flame that burns on an entity (least form): attached to the burning
// entity, it holds what the ragdoll routines hand it (the entity it burns,
// whether it follows the entity's hit boxes, the ten flame elements' three
// settings each) and is not drawn until the flame's own effect exists.
#pragma once

#include "client/core/entity/baseentity.h"

class C_EntityFlame : public C_BaseEntity
{
public:
	static constexpr int NUM_FLAME_ELEMENTS = 10;

	struct FlameElement
	{
		bool present = false;   // an element that exists holds settings
		float scaleEnd = 0.0f;
		float scaleTimeStart = 0.0f;
		float scaleTimeEnd = 0.0f;
	};

	const char *GetDeclaredClassName() override { return "C_EntityFlame"; }
	const char *GetNetworkClassName() override { return "C_EntityFlame"; }

	CBaseHandle m_hEntAttached;
	bool m_bUseHitboxes = false;
	FlameElement m_Elements[NUM_FLAME_ELEMENTS];
};
