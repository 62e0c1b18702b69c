// The client's build of the shared physics glue: the surface-property
// manifest and the start-up that reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/physics/clientphysics.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "game_shared/physics/physicsglue.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
const char *const kManifest = "scripts/surfaceproperties_manifest.txt";

// The manifest names A, then B under another key, then C.
void AddManifestOfThree(CMemoryFileSystem &files)
{
	files.AddFile(kManifest,
		"\"surfaceprops_manifest\"\n{\n"
		"\t\"file\" \"scripts/a.txt\"\n"
		"\t\"include\" \"scripts/b.txt\"\n"
		"\t\"FILE\" \"scripts/c.txt\"\n}\n",
		"GAME");
	files.AddFile("scripts/a.txt", "\"alpha\" { \"density\" \"100\" }", "GAME");
	files.AddFile("scripts/b.txt", "\"beta\" { }", "GAME");
	files.AddFile("scripts/c.txt", "\"gamma\" { } \"alpha\" { \"density\" \"5\" }", "GAME");
}

struct Interfaces
{
	CPhysics physics;
	CPhysicsSurfaceProps props;
	CPhysicsCollision collision;
	std::string omitted;
	std::vector<std::string> asked;
};
Interfaces *s_pInterfaces = nullptr;

void *TestPhysicsFactory(const char *name, int32 *status)
{
	s_pInterfaces->asked.push_back(name);
	if (s_pInterfaces->omitted == name)
		return nullptr;
	if (!strcmp(name, VPHYSICS_INTERFACE_VERSION))
		return static_cast<IPhysics *>(&s_pInterfaces->physics);
	if (!strcmp(name, VPHYSICS_SURFACEPROPS_INTERFACE_VERSION))
		return static_cast<IPhysicsSurfaceProps *>(&s_pInterfaces->props);
	if (!strcmp(name, VPHYSICS_COLLISION_INTERFACE_VERSION))
		return static_cast<IPhysicsCollision *>(&s_pInterfaces->collision);
	return nullptr;
}

class ClientPhysicsGlueTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedFiles = g_pFullFileSystem;
		m_pSavedPhysics = physics;
		m_pSavedProps = physprops;
		m_pSavedCollision = physcollision;
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pSavedFiles;
		physics = m_pSavedPhysics;
		physprops = m_pSavedProps;
		physcollision = m_pSavedCollision;
		s_pInterfaces = nullptr;
	}
	IFileSystem *m_pSavedFiles = nullptr;
	IPhysics *m_pSavedPhysics = nullptr;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	IPhysicsCollision *m_pSavedCollision = nullptr;
};
} // namespace

// Only "file" entries (any case) are read, in order; another key warns once
// and its script is never opened. The first definition of a name stays.
TEST_F(ClientPhysicsGlueTest, TheManifestLoadsItsFileEntriesInOrderAndWarnsOfOthers)
{
	CMemoryFileSystem files;
	AddManifestOfThree(files);
	CPhysicsSurfaceProps props;
	CSpewCapture spew;
	LoadSurfacePropertyManifest(&props, &files);
	EXPECT_EQ(spew.Text(),
		"surfaceprops::Init:  Manifest 'scripts/surfaceproperties_manifest.txt' with bogus file type 'include', "
		"expecting 'file'\n");
	EXPECT_EQ(props.SurfacePropCount(), 2);
	EXPECT_EQ(props.GetSurfaceIndex("alpha"), 0);
	EXPECT_EQ(props.GetSurfaceIndex("gamma"), 1);
	EXPECT_EQ(props.GetSurfaceIndex("beta"), -1);
	float density = 0.0f;
	props.GetPhysicsProperties(0, &density, nullptr, nullptr, nullptr);
	EXPECT_EQ(density, 100.0f);
	for (const std::string &opened : files.OpenLog())
		EXPECT_EQ(opened.find("b.txt"), std::string::npos) << opened;
	EXPECT_EQ(files.OpenFiles(), 0);
}

// A manifest that cannot be read, or a script it names that cannot be
// opened, stops the library.
TEST_F(ClientPhysicsGlueTest, AMissingManifestOrScriptIsFatal)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			CMemoryFileSystem files;
			CPhysicsSurfaceProps props;
			LoadSurfacePropertyManifest(&props, &files);
		},
		testing::ExitedWithCode(1), "Unable to load manifest file 'scripts/surfaceproperties_manifest.txt'\n");
	EXPECT_EXIT(
		{
			CMemoryFileSystem files;
			files.AddFile(kManifest, "\"m\" { \"file\" \"scripts/gone.txt\" }", "GAME");
			CPhysicsSurfaceProps props;
			LoadSurfacePropertyManifest(&props, &files);
		},
		testing::ExitedWithCode(1),
		"Unable to load surface prop file 'scripts/gone.txt' \\(referenced by manifest file "
		"'scripts/surfaceproperties_manifest.txt'\\)\n");
}

// Start-up asks for the three interfaces in order and fails at the first
// one missing, before any script is read; with all three it loads the
// manifest into the surface properties.
TEST_F(ClientPhysicsGlueTest, StartUpNeedsTheThreeInterfacesThenLoadsTheManifest)
{
	const struct
	{
		const char *omitted;
		bool starts;
		size_t asked;
	} cases[] = {
		{VPHYSICS_INTERFACE_VERSION, false, 1},
		{VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, false, 2},
		{VPHYSICS_COLLISION_INTERFACE_VERSION, false, 3},
		{"", true, 3},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.omitted);
		Interfaces interfaces;
		interfaces.omitted = c.omitted;
		s_pInterfaces = &interfaces;
		CMemoryFileSystem files;
		AddManifestOfThree(files);
		g_pFullFileSystem = &files;
		CSpewCapture spew;
		EXPECT_EQ(InitClientPhysics(TestPhysicsFactory), c.starts);
		EXPECT_EQ(interfaces.asked.size(), c.asked);
		EXPECT_EQ(interfaces.props.SurfacePropCount(), c.starts ? 2 : 0);
		if (c.starts)
		{
			EXPECT_EQ(physprops, &interfaces.props);
		}
	}
}
