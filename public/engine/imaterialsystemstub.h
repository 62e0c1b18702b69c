// The material system's stub, which tools use to switch rendering off
// ("VMaterialSystemStub001"); optional for the client. No operation of it is
// called yet.
#pragma once

#define MATERIAL_SYSTEM_STUB_INTERFACE_VERSION "VMaterialSystemStub001"

class IMaterialSystemStub
{
protected:
	~IMaterialSystemStub() = default;
};
