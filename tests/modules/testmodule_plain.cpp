// A module without CreateInterface: it exports only a function that names
// the copy it was built as.
#include "tier0/platform.h"

#ifndef TEST_MODULE_IDENTITY
#define TEST_MODULE_IDENTITY "plain"
#endif

DLL_EXPORT const char *ZyrTestModuleIdentity()
{
	return TEST_MODULE_IDENTITY;
}
