// env_entity_maker: spawning on demand with its output, a blocker that has
// not moved refusing without a new trace, the refusal output, a player's
// facing, and the warnings for a missing template.
#include <gtest/gtest.h>

#include <cstring>

#include "effectentitytest.h"
#include "server/core/level/templates.h"
#include "server/effects/entitymaker.h"
#include "server/mapents/pointtemplate.h"
#include "spewcapture.h"

namespace
{
// Gives the tests one recorded template, "tmpl", whose copies are info_targets named "made", and
// makers whose two outputs report as "spawned" and "failed".
class EntityMakerTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		CPointTemplate *point = Make<CPointTemplate>("point_template", "tmpl");
		CBaseEntity *source = Make<CIoTestEntity>("info_target", "source");
		// The text starts after the opening brace of the entity's block but keeps the closing one.
		const char *text = "\"classname\" \"info_target\" \"targetname\" \"made\" }";
		point->RecordTemplate(source, text, static_cast<int>(strlen(text)));
	}
	void TearDown() override
	{
		m_Context.RemoveListedEntities();
		// The recorded templates are global, so they would carry over into the next test if they
		// were left.
		RemoveAllTemplates();
		EffectEntityTest::TearDown();
	}
	CEnvEntityMaker *Maker(int spawnflags, const char *templateName = "tmpl")
	{
		CEnvEntityMaker *maker = Spawn<CEnvEntityMaker>("env_entity_maker", "maker",
			{{"EntityTemplate", templateName}, {"spawnflags", std::to_string(spawnflags)},
				{"OnEntitySpawned", To("spawned")}, {"OnEntityFailedSpawn", To("failed")}});
		// Moved off the world's origin, so a copy that appears at the maker can be told from one
		// left at zero.
		maker->SetAbsoluteOrigin(Vector(64, 0, 0));
		return maker;
	}
};
} // namespace

TEST_F(EntityMakerTest, ForceSpawnMakesACopyAtTheMaker)
{
	CEnvEntityMaker *maker = Maker(0);
	Input(maker, "ForceSpawn");
	// One tick lets the queued output arrive before it is read.
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>{"spawned"});
	CBaseEntity *copy = maker->m_hCurrentInstance.Get();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->CurrentAbsOrigin(), Vector(64, 0, 0));
	EXPECT_EQ(maker->m_hCurrentBlocker.Get(), copy) << "the copy blocks until it moves";
	Input(maker, "ForceSpawn");
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>{"spawned"}) << "without the room check, even on top of it";
}

TEST_F(EntityMakerTest, AnUnmovedBlockerRefusesWithoutATrace)
{
	// With this flag the maker checks for room first. Compare the test above, where flags of 0 let
	// a second copy appear on top of the first.
	CEnvEntityMaker *maker = Maker(0x08);
	Input(maker, "ForceSpawn");
	RunFor(0.015f);
	// Drops the "spawned" of the first copy, so the later check sees the refusal alone.
	Received();
	const size_t traces = m_Engine.TraceCalls().size();
	EXPECT_FALSE(maker->HasRoomToSpawn());
	EXPECT_EQ(m_Engine.TraceCalls().size(), traces);
	Input(maker, "ForceSpawn");
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>{"failed"});

	// The copy is also the remembered blocker. Moving it ends the shortcut, so the next check
	// costs exactly one trace.
	maker->m_hCurrentInstance->SetAbsoluteOrigin(Vector(500, 0, 0));
	EXPECT_TRUE(maker->HasRoomToSpawn()) << "once it moves, the trace decides";
	EXPECT_EQ(m_Engine.TraceCalls().size(), traces + 1);
	// From here the trace stops at once on the probe, which then takes the copy's place as the
	// remembered blocker.
	m_Engine.SetTraceResult(0.0f, m_pProbe, true);
	EXPECT_FALSE(maker->HasRoomToSpawn());
	EXPECT_EQ(maker->m_hCurrentBlocker.Get(), m_pProbe);
}

TEST_F(EntityMakerTest, OnlyAPlayerFacingTheMakerLooks)
{
	// The player first, so that it takes the first client slot.
	CBasePlayer *player = Player(1, Vector(-100, 0, 0));
	CEnvEntityMaker *maker = Maker(0x10);
	// The player stands at x = -100 and the maker at x = 64, so yaw 180 looks away from it along
	// -x and yaw 0 looks towards it along +x.
	player->pl.v_angle = QAngle(0, 180, 0);
	EXPECT_FALSE(maker->IsPlayerLooking()) << "behind it, facing away";
	player->pl.v_angle = QAngle(0, 0, 0);
	EXPECT_TRUE(maker->IsPlayerLooking());
	Input(maker, "ForceSpawn");
	RunFor(0.015f);
	// With flag 0x10 a player's look is a refusal like a lack of room, and it fires the same
	// output.
	EXPECT_EQ(Received(), std::vector<std::string>{"failed"});
}

TEST_F(EntityMakerTest, MissingTemplatesAreReported)
{
	CSpewCapture spew;
	CEnvEntityMaker *maker = Maker(0, "nowhere");
	Input(maker, "ForceSpawn");
	EXPECT_EQ(spew.PlainText(), "env_entity_maker maker failed to find template nowhere.\n");
	EXPECT_TRUE(Received().empty()) << "no failure output";

	spew.Clear();
	// Built with Make, so no template key is set and the start-up calls below are made by hand.
	// The result is another message than for a name that matches nothing, and here the maker is
	// marked for removal too.
	CEnvEntityMaker *unnamed = Make<CEnvEntityMaker>("env_entity_maker", "bare");
	unnamed->SpawnEntity();
	unnamed->ActivateOnLevelStart();
	EXPECT_EQ(spew.Text(), "env_entity_maker bare has no template entity!\n");
	EXPECT_TRUE(unnamed->IsMarkedForDeletion());
}
