// The interface a test module exposes through its CreateInterface.
#pragma once

#define TEST_MODULE_INTERFACE_VERSION "ZyrTestModule001"
#define TEST_MODULE_FACTORY_VERSION "ZyrTestModuleObject001"

class ITestModule
{
public:
	// Fixed text naming the module, to tell modules apart.
	virtual const char *Identity() = 0;
	// Counts calls on this object.
	virtual int Touch() = 0;
	virtual void Destroy() = 0;

protected:
	~ITestModule() = default;
};
