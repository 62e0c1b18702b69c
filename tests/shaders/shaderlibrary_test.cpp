// The shader library object, its export and the built library's walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "elfreader.h"
#include "shaders/shaderlibrary.h"
#include "shaders/shadertest.h"
#include "testcvar.h"
#include "testpaths.h"
#include "tier1/convar.h"

namespace
{
// The order is part of the contract, as ShaderAt hands shaders out by index. The spellings must
// match exactly, mixed prefixes and "thermalvison" included.
const char *const SHADER_ORDER[] = {"zyr_camfx_blur", "zyr_camfx_brightpass", "zyr_camfx_camera", "zyr_gaussx",
	"zyr_gaussy", "zyr_motionvision", "zyr_nightvision_brightpass", "zyr_nightvision_nv", "ZYR_PPTest",
	"zyrkaven_thermalvision_modelshader", "zyrkaven_thermalvision_noiseblur", "zyr_thermalvison_tpass",
	"zyr_thermalvison_tv", "zyrkaven_motionvision_modelshader"};
// Runs parallel to SHADER_ORDER, so a shader added there needs its count at the same index here.
// The 12 standard parameters are included: ZYR_PPTest at 12 has none of its own, the blur at 16
// has four.
const int PARAM_COUNTS[] = {16, 16, 18, 14, 14, 21, 13, 21, 12, 15, 18, 16, 17, 15};
} // namespace

TEST(ShaderLibrary, CreateInterfaceAnswersOnlyTheLibraryObjectAlwaysTheSame)
{
	int32 status = -1;
	void *first = CreateInterface(SHADER_DLL_INTERFACE_VERSION, &status);
	EXPECT_EQ(status, 0);
	ASSERT_NE(first, nullptr);
	// The result travels as a void pointer and callers cast it back to IShaderDLL, so it must be
	// the address of that base and not merely of the whole object.
	EXPECT_EQ(first, static_cast<IShaderDLL *>(CShaderLibrary::Instance()));
	// The status pointer is optional.
	EXPECT_EQ(CreateInterface(SHADER_DLL_INTERFACE_VERSION, nullptr), first);
	// Near misses in number, case and length: the name has to match as a whole.
	for (const char *other : {"ShaderDLL001", "shaderdll002", "ShaderDLL0020", ""})
	{
		SCOPED_TRACE(other);
		// Reset so that the 1 below must have been written by this call.
		status = -1;
		EXPECT_EQ(CreateInterface(other, &status), nullptr);
		EXPECT_EQ(status, 1);
	}
}

TEST(ShaderLibrary, ListsItsFourteenShadersInOrderWithTheirParameterCounts)
{
	IShaderDLL *library = static_cast<IShaderDLL *>(CreateInterface(SHADER_DLL_INTERFACE_VERSION, nullptr));
	ASSERT_EQ(library->CountShaders(), 14);
	for (int i = 0; i < 14; ++i)
	{
		SCOPED_TRACE(i);
		ASSERT_NE(library->ShaderAt(i), nullptr);
		EXPECT_STREQ(library->ShaderAt(i)->GetShaderName(), SHADER_ORDER[i]);
		EXPECT_EQ(library->ShaderAt(i)->GetParamCount(), PARAM_COUNTS[i]);
		EXPECT_EQ(library->ShaderAt(i)->GetShaderFlags(), 0);
	}
	// Indexes just outside 0 to 13, on either side, give null.
	EXPECT_EQ(library->ShaderAt(-1), nullptr);
	EXPECT_EQ(library->ShaderAt(14), nullptr);
}

TEST(ShaderLibrary, ConnectingNeedsTheThreeMaterialSystemInterfacesButNotTheConsole)
{
	struct Case
	{
		const char *omitted;
		bool connects;
	};
	const Case cases[] = {{"MaterialSystemHardwareConfig012", false}, {"VMaterialSystemConfig002", false},
		{"ShaderSystem002", false}, {"VEngineCvar002", true}, {"", true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.omitted);
		CShaderCallRecorder calls;
		calls.m_Omitted = {c.omitted};
		EXPECT_EQ(CShaderLibrary::Instance()->ConnectInterfaces(CShaderCallRecorder::Factory), c.connects);
		// Called after a failed connect too, so it must cope with a partly connected library and
		// leave all three pointers null in every case.
		CShaderLibrary::Instance()->DisconnectInterfaces();
		EXPECT_EQ(g_pHardwareConfig, nullptr);
		EXPECT_EQ(g_pConfig, nullptr);
		EXPECT_EQ(g_pSLShaderSystem, nullptr);
	}
}

// Disconnecting keeps the engine's console (the library's entries stay
// registered with it).
TEST(ShaderLibrary, DisconnectingKeepsTheConsole)
{
	CTestCvar registry;
	CShaderCallRecorder calls;
	calls.m_pCvar = &registry;
	ASSERT_TRUE(CShaderLibrary::Instance()->ConnectInterfaces(CShaderCallRecorder::Factory));
	EXPECT_EQ(g_pShaderCVar, &registry);
	CShaderLibrary::Instance()->DisconnectInterfaces();
	EXPECT_EQ(g_pShaderCVar, &registry);
	// The registry is a local object and disconnecting leaves the global pointing at it, so the
	// pointer is cleared here before it would dangle into later tests.
	g_pShaderCVar = nullptr;
}

#ifdef ZYR_SHADER_LIBRARY
// Reads a finished library from the path in ZYR_SHADER_LIBRARY; without that macro the test is not
// built.
TEST(ShaderLibrary, TheBuiltLibraryExportsOnlyCreateInterfaceAndNeedsOnlyThePlatformAndRuntimes)
{
	std::vector<char> file;
	ASSERT_TRUE(ReadWholeFile(ZYR_SHADER_LIBRARY, file)) << ZYR_SHADER_LIBRARY;
	std::vector<std::string> names;
	std::string error;
	ASSERT_TRUE(DefinedDynamicSymbols(file, names, error)) << error;
	// Compares the complete list, so one more symbol leaking out of the library fails the test.
	EXPECT_EQ(names, std::vector<std::string>{"CreateInterface"});

	std::vector<std::string> needed;
	ASSERT_TRUE(NeededLibraries(file, needed, error)) << error;
	EXPECT_NE(std::find(needed.begin(), needed.end(), "libtier0.so"), needed.end());
	EXPECT_NE(std::find(needed.begin(), needed.end(), "libvstdlib.so"), needed.end());
	// The C and C++ runtimes (and a sanitized build's runtimes) only.
	const char *const allowed[] = {"libtier0.so", "libvstdlib.so", "libstdc++.so.", "libm.so.", "libgcc_s.so.",
		"libc.so.", "libasan.so.", "libubsan.so.", "ld-linux-x86-64.so."};
	for (const std::string &library : needed)
	{
		bool known = false;
		// A search that may start only at position 0 is a prefix test: "libm.so." accepts
		// "libm.so.6" and other version suffixes.
		for (const char *prefix : allowed)
			known = known || library.rfind(prefix, 0) == 0;
		EXPECT_TRUE(known) << library;
	}
}
#endif
