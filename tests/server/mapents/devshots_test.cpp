// Developer screenshot cameras: nothing without "-makedevshots"; with it the
// cameras take turns 5 s apart, file cameras join 5 s in, and the last one
// (or a level without any) asks for the next map. Unsafe camera names are
// skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logictest.h"
#include "memoryfilesystem.h"
#include "server/core/level/entitylist.h"
#include "server/mapents/devshots.h"
#include "server/player/baseplayer.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"

namespace
{
// Each test starts with the option on the command line, an empty in-memory file system and one
// player. The global command line and file system are swapped in SetUp and put back in TearDown,
// so other tests are not affected.
class DevShotsTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		m_SavedCommandLine = CommandLine_Tier0()->GetCmdLine();
		// The option and the file system are in place before the level-load call below, so the
		// system finds them however early it looks.
		CommandLine_Tier0()->CreateCmdLine("zyrhost -makedevshots");
		m_pSavedFileSystem = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_pszMapName = "test_mapents";
		m_System.OnLevelLoadBeforeEntities();
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
	}
	void TearDown() override
	{
		// The entities go first, while the file system and command line they were made under are
		// still in place.
		m_Context.RemoveListedEntities();
		g_pFullFileSystem = m_pSavedFileSystem;
		CommandLine_Tier0()->CreateCmdLine(m_SavedCommandLine.c_str());
		m_Engine.Globals().m_pszMapName = "";
		LogicTest::TearDown();
	}
	// Keeps the text of each client command in the order sent and drops the client it went to.
	std::vector<std::string> Commands()
	{
		std::vector<std::string> texts;
		for (const auto &[client, text] : m_Engine.ClientCommands())
			texts.push_back(text);
		return texts;
	}

	CDevShotSystem m_System;
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFileSystem = nullptr;
	std::string m_SavedCommandLine;
	CBasePlayer *m_pPlayer = nullptr;
};

// The commands expected once, ahead of the first shot. Whole lists are compared, so their order
// matters too.
const std::vector<std::string> kSetup = {"developer 0", "cl_drawhud 0", "sv_cheats 1", "god", "notarget"};
} // namespace

TEST_F(DevShotsTest, WithoutTheOptionNoCameraSurvivesAndTheSystemLeaves)
{
	// Replaces the command line made by SetUp before the camera spawns, since the camera is
	// already marked for deletion when MakeLogic returns.
	CommandLine_Tier0()->CreateCmdLine("zyrhost");
	CPointDevShotCamera *camera = MakeLogic<CPointDevShotCamera>("point_devshot_camera", 0, {{"cameraname", "a"}});
	EXPECT_TRUE(camera->IsMarkedForDeletion());
	EXPECT_EQ(DevShots_CameraCount(), 0);
}

TEST_F(DevShotsTest, CamerasTakeTurnsAndTheLastAsksForTheNextMap)
{
	const float start = m_Engine.Globals().m_flCurTime;
	for (const char *name : {"cam1", "cam2", "cam3"})
		MakeLogic<CPointDevShotCamera>("point_devshot_camera", 0, {{"cameraname", name}, {"FOV", "60"}});
	EXPECT_EQ(DevShots_CameraCount(), 3);
	// Stops just short of 5 s. The next 0.2 s crosses it with room for the shot that follows a
	// tick later.
	RunFor(4.9f);
	EXPECT_TRUE(Commands().empty());
	RunFor(0.2f);   // 5 s: the first camera's set-up, and its shot a tick later
	std::vector<std::string> expected = kSetup;
	expected.push_back("devshots_screenshot \"cam1\"");
	EXPECT_EQ(Commands(), expected);
	EXPECT_TRUE(m_pPlayer->m_fEffects & EF_NODRAW);
	EXPECT_EQ(m_pPlayer->m_Local.m_iFOV, 60);
	// Runs up to a fixed time after the start instead of for a fixed length, so rounding in the
	// earlier runs does not add up. Shots fall at about 5, 10 and 15 s and each camera is released
	// 4 s after its turn, so at 15.5 s only the third remains and at 19.5 s none.
	RunFor(start + 15.5f - m_Engine.Globals().m_flCurTime);
	EXPECT_EQ(DevShots_CameraCount(), 1) << "two released at 9 and 14 s";
	RunFor(start + 19.5f - m_Engine.Globals().m_flCurTime);
	EXPECT_EQ(DevShots_CameraCount(), 0);
	const std::vector<std::string> all = Commands();
	ASSERT_FALSE(all.empty());
	EXPECT_EQ(all.back(), "devshots_nextmap");
	int nextMaps = 0, shots = 0;
	for (const std::string &text : all)
	{
		// The comparison adds 1 for each match. Together with the check of the last command, a
		// count of one shows that the next map is asked for after all three shots.
		nextMaps += text == "devshots_nextmap";
		shots += text.rfind("devshots_screenshot", 0) == 0;
	}
	EXPECT_EQ(nextMaps, 1);
	EXPECT_EQ(shots, 3);
}

TEST_F(DevShotsTest, TheMapFileAddsCamerasAndSkipsUnsafeNames)
{
	m_Files.AddFile("maps/test_mapents.txt",
		"MapCameras\n{\n\tgood_1 { origin \"10 0 0\" }\n\t\"../bad ; quit\" { }\n}\n");
	// The clock is set straight to 5 s, the moment at which the file's cameras join.
	m_Engine.Globals().m_flCurTime = 5.0f;
	CSpewCapture spew;
	m_System.FrameUpdatePostEntityThink();
	EXPECT_EQ(Reported(spew),
		"Devshots: Loading point_devshot_camera positions from maps/test_mapents.txt. \n"
		"Devshots: skipping camera \"../bad ; quit\": a camera name may hold only letters, digits, '_' and "
		"'-'.\n");
	EXPECT_EQ(DevShots_CameraCount(), 1);
	auto *camera = static_cast<CPointDevShotCamera *>(gEntList.FindEntityOfClass(nullptr, "point_devshot_camera"));
	ASSERT_NE(camera, nullptr);
	EXPECT_STREQ(camera->m_iszCameraName, "good_1");
	EXPECT_EQ(camera->m_iFOV, 75) << "a file camera without FOV uses 75";
	EXPECT_EQ(camera->GetLocalOrigin(), Vector(10, 0, 0));
	// A second frame would make a second "good_1" if the file were read again.
	m_System.FrameUpdatePostEntityThink();
	EXPECT_EQ(DevShots_CameraCount(), 1) << "the file is read once a level";
}

TEST_F(DevShotsTest, ALevelWithoutCamerasMovesOnAtOnce)
{
	m_Engine.Globals().m_flCurTime = 4.0f;
	m_System.FrameUpdatePostEntityThink();
	EXPECT_TRUE(Commands().empty()) << "nothing in the first 5 s";
	// The limit is inclusive: 4 s sends nothing, while exactly 5 s already moves on.
	m_Engine.Globals().m_flCurTime = 5.0f;
	CSpewCapture spew;
	m_System.FrameUpdatePostEntityThink();
	EXPECT_EQ(Reported(spew), "Devshots: No point_devshot_camera in test_mapents. Moving to next map.\n");
	EXPECT_EQ(Commands(), (std::vector<std::string>{"devshots_nextmap"}));
	EXPECT_TRUE(m_System.m_bIssuedNextMapCommand);
}
