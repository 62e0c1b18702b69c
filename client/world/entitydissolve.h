// The dissolve effect on an entity (least form): attached to the dissolving
// entity, it holds the timing and kind the ragdoll routines hand it and is
// not drawn until the dissolve's own effect exists.
#pragma once

#include "client/core/entity/baseentity.h"

class C_EntityDissolve : public C_BaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_EntityDissolve"; }
	const char *GetNetworkClassName() override { return "C_EntityDissolve"; }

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
};
