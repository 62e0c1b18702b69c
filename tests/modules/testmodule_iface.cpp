// A module like a game library: it carries the foundation library and
// answers through CreateInterface. Built twice: plain, and as a debug build
// that exports "BuiltDebug".
#include "testmodule_iface.h"
#include "tier1/interface.h"

#ifndef TEST_MODULE_IDENTITY
#define TEST_MODULE_IDENTITY "iface"
#endif

namespace
{
class CTestModule final : public ITestModule
{
public:
	const char *Identity() override { return TEST_MODULE_IDENTITY; }
	int Touch() override { return ++m_nTouches; }
	void Destroy() override { delete this; }

private:
	int m_nTouches = 0;
};
} // namespace

REGISTER_INTERFACE_SINGLETON(CTestModule, ITestModule, TEST_MODULE_INTERFACE_VERSION);
REGISTER_INTERFACE_FACTORY(CTestModule, ITestModule, TEST_MODULE_FACTORY_VERSION);

#ifdef TEST_MODULE_BUILT_DEBUG
extern "C"
{
DLL_GLOBAL_EXPORT int BuiltDebug = 1;
}
#endif
