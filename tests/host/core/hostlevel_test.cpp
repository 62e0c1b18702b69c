// The game and its levels, and the local client, stand on the services they
// are given: with no host object at all, their console commands act on them
// and a map loads into the world they were handed. (Games, levels, ticks and
// saved games with a server library: levels_test.cpp, through the host.)
#include <gtest/gtest.h>

#include "engine/edict.h"
#include "host/core/debugoverlay.h"
#include "host/core/enginehost.h"
#include "host/core/hostlevel.h"
#include "hosttest.h"
#include "spewcapture.h"

TEST(HostLevel, RunsOnTheServicesItIsGivenWithoutAHost)
{
	ASSERT_EQ(CEngineHost::GetActive(), nullptr);
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "maps/a.tmap", "tmap 1\nbox 0 0 0 8 8 8 props concrete\n"));
	ASSERT_TRUE(WriteTextFile(dir / "scripts/surfaceproperties_manifest.txt",
		"\"surfaceprops_manifest\"\n{\n\"file\" \"scripts/props.txt\"\n}\n"));
	ASSERT_TRUE(WriteTextFile(dir / "scripts/props.txt", "\"default\" {}\n\"concrete\" {}\n"));

	CEngineGlobals globals = {};
	globals.m_nMaxClients = 1;
	CHostFileSystem fileSystem;
	fileSystem.AddSearchPath(dir.Path().c_str(), "GAME");
	CHostConsole console(&fileSystem);
	CEngineServer engineServer(&globals, &console);
	CHostClients clients(&engineServer, &globals);
	CNetworkStringTableContainer stringTables, clientStringTables;
	CEngineGlobals clientGlobals = globals;
	CHostWorld world;
	CHostModelInfo modelInfo;
	CHostEngineSound engineSound;
	CPhysicsSurfaceProps surfaceProps;
	CHostDebugOverlay debugOverlay;
	CHostJournal journal;
	CSnapshotStore snapshots;
	CHostLocalClient localClient(clients, engineServer, globals, stringTables, clientGlobals, clientStringTables,
		snapshots);
	CHostLevel level({globals, fileSystem, console, engineServer, clients, stringTables, world, modelInfo, engineSound,
		surfaceProps, debugOverlay, journal, snapshots, localClient});
	level.RegisterCommands(true);
	localClient.RegisterCommands(true);

	{
		CSpewCapture spew;
		console.AddText("map a\nchangelevel a\nsave s\nloopback_status\ncl_report_entities\n");
		console.Execute();
		EXPECT_EQ(spew.Text(), "map: no game is running\nchangelevel: no level is running\nsave: no level is running\n"
							   "loopback_status: no local client\ncl_report_entities: no local client\n");
	}
	EXPECT_FALSE(level.StartGame()) << "no server library";

	// The map goes into the world it was given, its surfaces numbered by the
	// surface properties it was given, which it read once.
	ASSERT_TRUE(level.LoadMap("a"));
	EXPECT_EQ(world.GetBrushCount(), 1);
	EXPECT_EQ(surfaceProps.SurfacePropCount(), 2);
	ASSERT_EQ(world.GetSurfaceCount(), 1);
	EXPECT_EQ(world.GetSurface(0).m_nSurfaceProps, 1);
	ASSERT_TRUE(level.LoadMap("a"));
	EXPECT_EQ(surfaceProps.SurfacePropCount(), 2);

	level.RegisterCommands(false);
	localClient.RegisterCommands(false);
}
