// "prop_sphere": a physics prop whose physics object is a sphere of radius
// 12 whatever its model; its prop data is never checked.
#pragma once

#include "server/physics/physicsprop.h"

class CPhysSphere : public CPhysicsProp
{
public:
	typedef CPhysicsProp BaseClass;

	static constexpr float kRadius = 12.0f;

	const char *GetDeclaredClassName() override { return "CPhysSphere"; }
	bool BuildPhysicsObject() override;
	bool OverridesPropData() override { return true; }
};
