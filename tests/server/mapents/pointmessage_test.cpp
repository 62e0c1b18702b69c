// point_message: drawn within its radius of the single player, only while
// enabled and, when developer-only, while "developer" is on.
#include <gtest/gtest.h>

#include "logictest.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/pointmessage.h"
#include "server/player/baseplayer.h"

namespace
{
// Checks which messages draw text for one player standing at a chosen distance. SetUp swaps the
// global debugoverlay for a recorder and TearDown puts the saved pointer back, so the two must
// stay paired or later tests would draw into a dead object. A test spawns messages, moves the
// player with DrawnAt and reads what the recorder kept.
class PointMessageTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		m_pSaved = debugoverlay;
		debugoverlay = &m_Overlay;
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
	}
	void TearDown() override
	{
		debugoverlay = m_pSaved;
		// The variable is global, so a test that raised it to 1 must not leave it on for the next
		// one.
		developer.SetIntValue(0);
		LogicTest::TearDown();
	}
	CMessageEntity *Message(int spawnflags, const char *developerOnly = "0")
	{
		auto *message = MakeLogic<CMessageEntity>("point_message", spawnflags,
			{{"radius", "128"}, {"message", "hello"}, {"developeronly", developerOnly}});
		message->ActivateOnLevelStart();
		return message;
	}
	// Stands the player that far from the message, lets it think and draws
	// one frame: whether the text was drawn.
	bool DrawnAt(float distance)
	{
		// Puts the eye, not the feet, at (distance, 0, 0) by taking the eye's offset off the
		// wanted point. With an eye 64 above the origin and distance 100, the origin becomes (100,
		// 0, -64).
		m_pPlayer->SetAbsoluteOrigin(Vector(distance, 0, 0) - m_pPlayer->GetEyePoint() + m_pPlayer->CurrentAbsOrigin());
		RunFor(0.1f);
		m_Overlay.m_Texts.clear();
		MessageEntities_Draw();
		return !m_Overlay.m_Texts.empty();
	}

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSaved = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
};
} // namespace

TEST_F(PointMessageTest, DrawsWithinItsRadiusOnly)
{
	Message(0);
	EXPECT_TRUE(DrawnAt(100.0f));
	ASSERT_EQ(m_Overlay.m_Texts.size(), 1u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "hello");
	EXPECT_EQ(m_Overlay.m_Texts[0].lineOffset, 0);
	EXPECT_EQ(m_Overlay.m_Texts[0].a, 255);
	EXPECT_TRUE(DrawnAt(128.0f)) << "the radius itself is within";
	EXPECT_FALSE(DrawnAt(200.0f));
}

TEST_F(PointMessageTest, DisabledAndDeveloperOnlyMessagesWait)
{
	CMessageEntity *disabled = Message(SF_MESSAGE_DISABLED);
	EXPECT_FALSE(DrawnAt(50.0f));
	Input(disabled, "Enable");
	EXPECT_TRUE(DrawnAt(50.0f));
	Input(disabled, "Disable");
	EXPECT_FALSE(DrawnAt(50.0f));

	// The first message is disabled again by now, so a text drawn from here on can only come from
	// this one.
	Message(0, "1");
	EXPECT_FALSE(DrawnAt(50.0f));
	developer.SetIntValue(1);
	EXPECT_TRUE(DrawnAt(50.0f));
}

TEST_F(PointMessageTest, ARemovedMessageLeavesTheList)
{
	CMessageEntity *message = Message(0);
	EXPECT_TRUE(DrawnAt(10.0f));
	m_Logic.clear();
	UTIL_RemoveEntity(message);
	// Deletes what the removal only marked, so the draw below runs with the entity really gone.
	gEntList.CleanupDeleteList();
	m_Overlay.m_Texts.clear();
	MessageEntities_Draw();
	EXPECT_TRUE(m_Overlay.m_Texts.empty());
}
