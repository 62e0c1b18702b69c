#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

#include "spewcapture.h"
#include "testmodule_iface.h"
#include "testpaths.h"
#include "tier0/icommandline.h"
#include "tier1/interface.h"

namespace
{
struct IShadowTest
{
	virtual int Which() = 0;
};

struct CShadowEarlier : IShadowTest
{
	int Which() override { return 1; }
};

struct CShadowLater : IShadowTest
{
	int Which() override { return 2; }
};

struct CCounted : IShadowTest
{
	CCounted() { ++s_nLive; }
	virtual ~CCounted() { --s_nLive; }
	int Which() override { return 3; }
	static inline int s_nLive = 0;
};

void *CreateNothing()
{
	return nullptr;
}

// Constructed in this order: the later registration shadows the earlier one.
REGISTER_INTERFACE_SINGLETON(CShadowEarlier, IShadowTest, "ZyrTestShadow001");
REGISTER_INTERFACE_SINGLETON(CShadowLater, IShadowTest, "ZyrTestShadow001");
REGISTER_INTERFACE_FACTORY(CCounted, IShadowTest, "ZyrTestCounted001");
InterfaceRegistration g_NullRegistration(&CreateNothing, "ZyrTestNull001");

CShadowEarlier g_ExistingObject;
REGISTER_INTERFACE_OBJECT(IShadowTest, g_ExistingObject, "ZyrTestExisting001");

} // namespace

TEST(CreateInterface, LaterRegistrationShadowsEarlier)
{
	int32 status = -1;
	auto *found = static_cast<IShadowTest *>(CreateInterface("ZyrTestShadow001", &status));
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->Which(), 2);
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	// A singleton answers with the same object every time.
	EXPECT_EQ(CreateInterface("ZyrTestShadow001", nullptr), found);
	EXPECT_EQ(CreateInterface("ZyrTestExisting001", nullptr), static_cast<IShadowTest *>(&g_ExistingObject));
}

TEST(CreateInterface, NamesMatchExactlyAndCaseSensitively)
{
	const char *misses[] = {"ZYRTESTSHADOW001", "zyrtestshadow001", "ZyrTestShadow00", "ZyrTestShadow0011",
		" ZyrTestShadow001", "", "NoSuchInterface999"};
	for (const char *name : misses)
	{
		int32 status = -1;
		EXPECT_EQ(CreateInterface(name, &status), nullptr) << name;
		EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND) << name;
	}
	EXPECT_EQ(CreateInterface("NoSuchInterface999", nullptr), nullptr);

	int32 status = -1;
	EXPECT_EQ(CreateInterface(nullptr, &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);
}

TEST(CreateInterface, FactoryKindCreatesAnObjectPerRequest)
{
	int32 status = -1;
	auto *a = static_cast<IShadowTest *>(CreateInterface("ZyrTestCounted001", &status));
	auto *b = static_cast<IShadowTest *>(CreateInterface("ZyrTestCounted001", nullptr));
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_NE(a, b);
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	EXPECT_EQ(CCounted::s_nLive, 2);
	delete static_cast<CCounted *>(a);
	delete static_cast<CCounted *>(b);
}

TEST(CreateInterface, CreationReturningNullStillReportsFound)
{
	int32 status = -1;
	EXPECT_EQ(CreateInterface("ZyrTestNull001", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
}

TEST(Module, LocalFactoryIsThisLibrarysCreateInterface)
{
	InterfaceFactory local = Module_GetLocalFactory();
	ASSERT_EQ(local, &CreateInterface);
	EXPECT_NE(local("ZyrTestShadow001", nullptr), nullptr);
}

TEST(Module, NullHandlesAndNamesAreHarmless)
{
	EXPECT_EQ(Module_GetFactory(nullptr), nullptr);
	Module_Unload(nullptr);
	EXPECT_EQ(Module_FindProc("CreateInterface", nullptr), nullptr);
	EXPECT_EQ(Module_Load(nullptr), nullptr);
	EXPECT_EQ(Module_LoadExact(nullptr), nullptr);
	EXPECT_EQ(Module_GetFactoryByName(nullptr), nullptr);
}

// Module tests run inside the folder of test modules and restore the
// current directory and the command line afterwards.
class ModuleLoading : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(getcwd(m_SavedCwd, sizeof(m_SavedCwd)), nullptr);
		ASSERT_EQ(chdir(ZYR_TEST_MODULE_ROOT), 0);
		CommandLine_Tier0()->RemoveParm("-allowdebug");
	}

	void TearDown() override
	{
		CommandLine_Tier0()->RemoveParm("-allowdebug");
		for (SysModuleHandle module : m_Loaded)
			Module_Unload(module);
		EXPECT_EQ(chdir(m_SavedCwd), 0);
	}

	// Keeps a handle to unload at the end of the test.
	SysModuleHandle Keep(SysModuleHandle module)
	{
		if (module)
			m_Loaded.push_back(module);
		return module;
	}

	static std::string Root(const char *rest) { return std::string(ZYR_TEST_MODULE_ROOT) + rest; }

	// The identity of a module without CreateInterface.
	static std::string PlainIdentity(SysModuleHandle module)
	{
		auto fn = reinterpret_cast<const char *(*)()>(Module_FindProc("ZyrTestModuleIdentity", module));
		return fn ? fn() : "<none>";
	}

	char m_SavedCwd[4096];
	std::vector<SysModuleHandle> m_Loaded;
};

TEST_F(ModuleLoading, ExtensionIsAppendedOnlyWhenSoIsAbsent)
{
	struct Case
	{
		const char *name;
		const char *identity;
	} cases[] = {
		{"/bin/zyrtest_plain", "plain"},    // ".so" appended
		{"/bin/zyrtest_plain.so", "plain"}, // no second extension
		{"/bin/zyrtest_upper.SO", "upper"}, // any case counts
		{"/bin/zyrtest_my.sox", "my"},      // ".so" in the middle counts too
	};
	for (const Case &c : cases)
	{
		SysModuleHandle module = Keep(Module_LoadExact(Root(c.name).c_str()));
		ASSERT_NE(module, nullptr) << c.name << ": " << Sys_LastModuleError();
		EXPECT_EQ(PlainIdentity(module), c.identity) << c.name;
	}
}

TEST_F(ModuleLoading, BackslashesSeparateDirectories)
{
	std::string path = Root("\\bin\\zyrtest_plain");
	SysModuleHandle module = Keep(Module_LoadExact(path.c_str()));
	ASSERT_NE(module, nullptr) << Sys_LastModuleError();
	EXPECT_EQ(PlainIdentity(module), "plain");
	// Relative paths are relative to the current directory.
	SysModuleHandle relative = Keep(Module_LoadExact("bin\\zyrtest_plain"));
	EXPECT_EQ(relative, module);
}

TEST_F(ModuleLoading, RelativeNamesTryBinUnderCurrentDirectoryFirst)
{
	// From the root, "./zyrtest_which" names root/zyrtest_which.so, but
	// root/bin/./zyrtest_which.so is tried first.
	SysModuleHandle module = Keep(Module_Load("./zyrtest_which"));
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(PlainIdentity(module), "bin");
	Module_Unload(module);
	m_Loaded.clear();

	// From root/bin there is no bin/ folder: the name as given is used.
	ASSERT_EQ(chdir("bin"), 0);
	module = Keep(Module_Load("../zyrtest_which"));
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(PlainIdentity(module), "cwd");

	// A plain name resolves in bin/ under the current directory.
	ASSERT_EQ(chdir(".."), 0);
	EXPECT_EQ(PlainIdentity(Keep(Module_Load("zyrtest_plain"))), "plain");
}

TEST_F(ModuleLoading, AbsoluteNamesAreLoadedAsGiven)
{
	// Absolute names skip the bin/ folder: from root/bin, the cwd copy is
	// loaded although bin/ would hold one of the same name.
	ASSERT_EQ(chdir("bin"), 0);
	SysModuleHandle module = Keep(Module_Load(Root("/zyrtest_which").c_str()));
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(PlainIdentity(module), "cwd");
}

TEST_F(ModuleLoading, MissingModuleGivesNullQuietly)
{
	CSpewCapture spew;
	EXPECT_EQ(Module_Load("zyrtest_missing"), nullptr);
	EXPECT_EQ(Module_Load(Root("/bin/zyrtest_missing").c_str()), nullptr);
	EXPECT_EQ(Module_LoadExact("zyrtest_missing"), nullptr);
	EXPECT_TRUE(spew.Entries().empty()) << spew.Text();
}

TEST_F(ModuleLoading, FactoryOfAModuleAnswersFromItsOwnList)
{
	SysModuleHandle module = Keep(Module_Load("zyrtest_iface"));
	ASSERT_NE(module, nullptr);
	InterfaceFactory factory = Module_GetFactory(module);
	ASSERT_NE(factory, nullptr);
	EXPECT_NE(factory, Module_GetLocalFactory());

	int32 status = -1;
	auto *object = static_cast<ITestModule *>(factory(TEST_MODULE_INTERFACE_VERSION, &status));
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_FOUND);
	EXPECT_STREQ(object->Identity(), "iface");
	EXPECT_EQ(object->Touch(), 1);
	EXPECT_EQ(static_cast<ITestModule *>(factory(TEST_MODULE_INTERFACE_VERSION, nullptr))->Touch(), 2);

	// A factory-kind registration in the module: a fresh object per request.
	auto *made = static_cast<ITestModule *>(factory(TEST_MODULE_FACTORY_VERSION, nullptr));
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->Touch(), 1);
	made->Destroy();

	// The lists are separate: neither side sees the other's registrations.
	EXPECT_EQ(factory("ZyrTestShadow001", &status), nullptr);
	EXPECT_EQ(status, INTERFACE_STATUS_NOT_FOUND);
	EXPECT_EQ(CreateInterface(TEST_MODULE_INTERFACE_VERSION, nullptr), nullptr);

	// A module without CreateInterface has no factory.
	SysModuleHandle plain = Keep(Module_Load("zyrtest_plain"));
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(Module_GetFactory(plain), nullptr);
	EXPECT_NE(Module_FindProc("ZyrTestModuleIdentity", plain), nullptr);
	EXPECT_EQ(Module_FindProc("ZyrTestNoSuchExport", plain), nullptr);
}

TEST_F(ModuleLoading, LookupsByNameFindOnlyLoadedModules)
{
	EXPECT_EQ(Module_GetFactoryByName("zyrtest_never_loaded"), nullptr);
	EXPECT_EQ(Module_FindProcByName("ZyrTestModuleIdentity", "zyrtest_never_loaded"), nullptr);

	SysModuleHandle module = Keep(Module_Load("zyrtest_iface"));
	ASSERT_NE(module, nullptr);
	// By file name, with or without the extension.
	EXPECT_EQ(Module_GetFactoryByName("zyrtest_iface"), Module_GetFactory(module));
	EXPECT_EQ(Module_GetFactoryByName("zyrtest_iface.so"), Module_GetFactory(module));
	EXPECT_EQ(Module_FindProcByName("CreateInterface", "zyrtest_iface"),
		reinterpret_cast<void *>(Module_GetFactory(module)));
	EXPECT_EQ(Module_FindProcByName("ZyrTestNoSuchExport", "zyrtest_iface"), nullptr);

	// Asking by name loads nothing.
	EXPECT_EQ(Module_GetFactoryByName("zyrtest_debug"), nullptr);
	EXPECT_EQ(Sys_GetModuleHandle(Root("/bin/zyrtest_debug.so").c_str()), nullptr);
}

TEST_F(ModuleLoading, LoadInterface)
{
	SysModuleHandle module = nullptr;
	void *object = nullptr;
	ASSERT_TRUE(Module_LoadInterface("zyrtest_iface", TEST_MODULE_INTERFACE_VERSION, &module, &object));
	Keep(module);
	ASSERT_NE(module, nullptr);
	ASSERT_NE(object, nullptr);
	EXPECT_STREQ(static_cast<ITestModule *>(object)->Identity(), "iface");
	EXPECT_EQ(object, Module_GetFactory(module)(TEST_MODULE_INTERFACE_VERSION, nullptr));

	// The handle out is optional.
	object = nullptr;
	EXPECT_TRUE(Module_LoadInterface("zyrtest_iface", TEST_MODULE_INTERFACE_VERSION, nullptr, &object));
	EXPECT_NE(object, nullptr);
	Module_Unload(module); // the extra count taken by the call above

	// Failures leave the handle out alone and unload the module again.
	SysModuleHandle untouched = reinterpret_cast<SysModuleHandle>(0x1);
	object = reinterpret_cast<void *>(0x1);
	EXPECT_FALSE(Module_LoadInterface("zyrtest_iface", "ZyrTestNoSuchInterface", &untouched, &object));
	EXPECT_EQ(untouched, reinterpret_cast<SysModuleHandle>(0x1));
	EXPECT_EQ(object, nullptr);

	object = reinterpret_cast<void *>(0x1);
	EXPECT_FALSE(Module_LoadInterface("zyrtest_plain", TEST_MODULE_INTERFACE_VERSION, &untouched, &object));
	EXPECT_EQ(untouched, reinterpret_cast<SysModuleHandle>(0x1));
	EXPECT_EQ(object, reinterpret_cast<void *>(0x1));
	EXPECT_EQ(Sys_GetModuleHandle(Root("/bin/zyrtest_plain.so").c_str()), nullptr);

	EXPECT_FALSE(Module_LoadInterface("zyrtest_missing", TEST_MODULE_INTERFACE_VERSION, &untouched, &object));
	EXPECT_EQ(untouched, reinterpret_cast<SysModuleHandle>(0x1));
}

TEST_F(ModuleLoading, DebugBuildsAreRefusedUnlessAllowed)
{
	if (Module_IsDebuggerAttached())
		GTEST_SKIP() << "a debugger is attached: debug builds are allowed";

	EXPECT_FATAL_ERROR(Module_Load("zyrtest_debug"), "Module zyrtest_debug is a debug build\n");
	// The refused module is not left loaded.
	EXPECT_EQ(Sys_GetModuleHandle(Root("/bin/zyrtest_debug.so").c_str()), nullptr);
	// Loading the exact file does not check.
	EXPECT_NE(Keep(Module_LoadExact("bin/zyrtest_debug")), nullptr);

	CommandLine_Tier0()->AppendParm("-allowdebug", nullptr);
	SysModuleHandle module = Keep(Module_Load("zyrtest_debug"));
	ASSERT_NE(module, nullptr);
	auto *object = static_cast<ITestModule *>(Module_GetFactory(module)(TEST_MODULE_INTERFACE_VERSION, nullptr));
	ASSERT_NE(object, nullptr);
	EXPECT_STREQ(object->Identity(), "debug");
}
