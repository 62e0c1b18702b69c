// The material system's stub ("VMaterialSystemStub001"), which tools use to
// switch rendering off: it answers every operation of the material system
// (objects come from the real one it is handed, drawing does nothing).
// Optional for the client.
#pragma once

#include "engine/imaterialsystem.h"

#define MATERIAL_SYSTEM_STUB_INTERFACE_VERSION "VMaterialSystemStub001"

class IMaterialSystemStub : public IMaterialSystem
{
public:
	// The real material system the stub stands in for.
	virtual void SetRealMaterialSystem(IMaterialSystem *materials) = 0;

protected:
	~IMaterialSystemStub() = default;
};
