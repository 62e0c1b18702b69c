// env_sprite: frame animation (wrapping, play-once hiding, one-frame
// sprites), the scale limit, the start state and toggling, colour inputs,
// expansion to removal, the pooled model name and transmission.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/entity/predictableid.h"
#include "game_shared/player/usercmd.h"
#include "movertest.h"
#include "server/mapents/sprite.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// Checks env_sprite by spawning sprites on the test engine and reading their fields after time
// passes, an input arrives or a method is called directly. SetUp registers a five-frame and a
// one-frame model, so a test picks animated or still behaviour by model name. Sprite() spawns from
// level keys at 10 frames a second, while the tests of the pooled name and of prediction build
// theirs through the class's own calls.
class SpriteTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		m_nFiveFrames = m_Engine.AddModel("sprites/five.vmt", MODEL_TYPE_SPRITE);
		m_Engine.SetModelFrameCount(m_nFiveFrames, 5);
		m_Engine.AddModel("sprites/one.vmt", MODEL_TYPE_SPRITE);
		// Precaching is allowed only for the length of a test; TearDown withdraws it before the
		// base fixture goes.
		SetPrecacheAllowed(true);
	}
	void TearDown() override
	{
		SetPrecacheAllowed(false);
		MoverTest::TearDown();
	}

	// Leaving the name null matters: without flags an unnamed sprite starts shown and a named one
	// hidden.
	CSprite *Sprite(const char *model, int spawnflags, const char *name = nullptr, const char *scale = "1")
	{
		return Spawn<CSprite>("env_sprite", name,
			{{"model", model}, {"framerate", "10"}, {"scale", scale}, {"spawnflags", std::to_string(spawnflags)}});
	}

	int m_nFiveFrames = 0;
};
} // namespace

TEST_F(SpriteTest, FramesAdvanceAtTheRateAndWrapOrHideAfterTheLast)
{
	CSprite *looping = Sprite("sprites/five.vmt", 0);
	EXPECT_FLOAT_EQ(looping->m_flMaxFrame, 4.0f);
	ASSERT_TRUE(looping->IsSpriteOn());
	RunFor(0.3f);
	EXPECT_NEAR(looping->m_flFrame, 3.0f, 0.01f) << "10 frames a second";
	looping->SetFrame(0.0f);
	// The wrap is by the highest frame, 4, not by the count of 5: 4.5 modulo 4 leaves 0.5, where
	// modulo 5 would leave 4.5.
	looping->AdvanceFrames(4.5f);
	EXPECT_FLOAT_EQ(looping->m_flFrame, 0.5f);

	CSprite *once = Sprite("sprites/five.vmt", SF_SPRITE_ONCE);
	once->AdvanceFrames(4.5f);
	EXPECT_FALSE(once->IsSpriteOn()) << "a play-once sprite hides after its last frame";
	EXPECT_FALSE(once->HasPendingThink());
}

TEST_F(SpriteTest, AOneFrameSpriteNeverThinksAndDoesNotWrap)
{
	CSprite *sprite = Sprite("sprites/one.vmt", 0);
	EXPECT_FLOAT_EQ(sprite->m_flMaxFrame, 0.0f);
	EXPECT_FALSE(sprite->HasPendingThink());
	// With a highest frame of 0 there is nothing to wrap by, so the frame stays at 2.5.
	sprite->AdvanceFrames(2.5f);
	EXPECT_FLOAT_EQ(sprite->m_flFrame, 2.5f);
}

TEST_F(SpriteTest, AScaleOutsideItsRangeIsClampedWithADesignMessage)
{
	struct Case
	{
		const char *scale;
		float kept;
		const char *message;
	};
	// The message quotes the scale asked for, while the sprite keeps the nearest bound. 64 itself
	// is in range and prints nothing.
	const Case cases[] = {
		{"100", 64.0f, "LEVEL DESIGN ERROR: Sprite big with bad scale 100.000000 [0..64.000000]\n"},
		{"-1", 0.0f, "LEVEL DESIGN ERROR: Sprite big with bad scale -1.000000 [0..64.000000]\n"},
		{"64", 64.0f, ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.scale);
		// The capture has to exist before the spawn, which is when the message is printed. A new
		// one for each case keeps their texts apart.
		CSpewCapture spew;
		CSprite *sprite = Sprite("sprites/one.vmt", SF_SPRITE_STARTON, "big", c.scale);
		EXPECT_FLOAT_EQ(sprite->m_flSpriteScale, c.kept);
		EXPECT_EQ(spew.Text(), c.message);
	}
}

TEST_F(SpriteTest, ANamedSpriteStartsHiddenAndToggleShowsItFromFrameZero)
{
	CSprite *named = Sprite("sprites/five.vmt", 0, "glow");
	EXPECT_FALSE(named->IsSpriteOn());
	// A leftover frame of 3 shows that switching on rewinds the animation instead of resuming it.
	named->m_flFrame = 3.0f;
	Input(named, "ToggleSprite");
	EXPECT_TRUE(named->IsSpriteOn());
	EXPECT_FLOAT_EQ(named->m_flFrame, 0.0f);
	Input(named, "ToggleSprite");
	EXPECT_FALSE(named->IsSpriteOn());
	EXPECT_TRUE(Sprite("sprites/five.vmt", SF_SPRITE_STARTON, "lit")->IsSpriteOn());
}

TEST_F(SpriteTest, ColourInputsClampToAByte)
{
	CSprite *sprite = Sprite("sprites/one.vmt", 0);
	sprite->StoreRenderColor(10, 20, 30, 40);
	Input(sprite, "ColorRedValue", Float(300.0f));
	Input(sprite, "ColorGreenValue", Float(-5.0f));
	// The fraction is dropped, not rounded, so 77.9 is stored as 77.
	Input(sprite, "ColorBlueValue", Float(77.9f));
	EXPECT_EQ(sprite->m_clrRender.r, 255);
	EXPECT_EQ(sprite->m_clrRender.g, 0);
	EXPECT_EQ(sprite->m_clrRender.b, 77);
	EXPECT_EQ(sprite->m_clrRender.a, 40);
}

TEST_F(SpriteTest, ExpandingGrowsAndFadesUntilTheSpriteRemovesItself)
{
	CSprite *sprite = Sprite("sprites/one.vmt", 0);
	sprite->SetRenderAlpha(255);
	sprite->StartExpand(10.0f, 255);
	RunFor(0.5f);
	EXPECT_FALSE(sprite->IsMarkedForDeletion());
	// Half a second holds 33 whole ticks of 0.015, or 0.495 seconds, so the scale reaches 1 + 10 x
	// 0.495 = 5.95.
	EXPECT_NEAR(sprite->m_flSpriteScale, 1.0f + 10.0f * 0.495f, 0.01f);
	// Each tick's alpha step is truncated: 255 x 0.015 fades 3 a tick, so
	// the alpha lasts 85 ticks.
	EXPECT_EQ(sprite->m_clrRender.a, 255 - 3 * 33);
	// The 1.3 seconds run in all go just past the 1.275 that 85 ticks take.
	RunFor(0.8f);
	EXPECT_TRUE(sprite->IsMarkedForDeletion());
	EXPECT_EQ(sprite->m_clrRender.a, 0);
}

TEST_F(SpriteTest, InitSpriteKeepsItsOwnCopyOfTheName)
{
	char buffer[32];
	strcpy(buffer, "sprites/one.vmt");
	CSprite *sprite = Make<CSprite>("env_sprite");
	sprite->InitSprite(buffer, Vector(1, 2, 3));
	// Had the sprite kept the caller's pointer, its name would change here too.
	strcpy(buffer, "overwritten");
	EXPECT_STREQ(sprite->m_ModelName, "sprites/one.vmt");
	EXPECT_EQ(sprite->GetLocalOrigin(), Vector(1, 2, 3));
}

TEST_F(SpriteTest, ASpriteIsSentToEveryClient)
{
	CSprite *sprite = Sprite("sprites/one.vmt", 0);
	EXPECT_EQ(sprite->RecomputeTransmitState() & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
	CCheckTransmitInfo info = {};
	EXPECT_EQ(sprite->DecideTransmit(&info), FL_EDICT_ALWAYS);
	sprite->AttachToParent(m_pProbe, -1);
	EXPECT_EQ(sprite->RecomputeTransmitState() & FL_EDICT_ALWAYS, 0) << "a parented sprite decides per client";
	EXPECT_EQ(sprite->DecideTransmit(&info), FL_EDICT_ALWAYS) << "following any parent but a view model";
}

TEST_F(SpriteTest, APredictedSpriteCarriesTheIdOfTheCommandBeingRun)
{
	// Index 3 makes the player number in the id, 2, visibly one less than the entity index and
	// distinct from a default 0.
	m_Context.ReserveEdict(3);
	CBasePlayer *player = Make<CBasePlayer>("player");
	ASSERT_EQ(player->EntityIndex(), 3);
	CUserCmd command;
	command.command_number = 37;
	// The command is being run for as long as the guard lives.
	struct Running
	{
		Running(CBasePlayer *player, CUserCmd *command) : m_pPlayer(player)
		{
			player->m_pCurrentCommand = command;
			SetCommandPlayer(player);
		}
		// Runs even when a failed assertion leaves the test early, so neither pointer outlives the
		// local command.
		~Running()
		{
			SetCommandPlayer(nullptr);
			m_pPlayer->m_pCurrentCommand = nullptr;
		}
		CBasePlayer *m_pPlayer;
	};
	// The id holds only the low 12 bits of the hash, so the expected value is masked the same way.
	const int hash = static_cast<int>(ClassFileLineHash("env_sprite", "weapon.cpp", 88) & 0xFFF);
	// Instance numbers come from shared counters, so they are reset for the first sprite to get 0.
	CPredictableEntityId::ResetInstanceCounters();
	{
		Running running(player, &command);
		CSprite *first = CSprite::CreatePredictedSprite("weapon.cpp", 88, "sprites/one.vmt", Vector(1, 2, 3), true);
		ASSERT_NE(first, nullptr);
		m_Context.Track(first);
		// Class, file, line and command all match the first sprite's, so only the instance number
		// can tell the two apart.
		CSprite *second = CSprite::CreatePredictedSprite("weapon.cpp", 88, "sprites/one.vmt", Vector(1, 2, 3), false);
		ASSERT_NE(second, nullptr);
		m_Context.Track(second);
		EXPECT_STREQ(first->m_ModelName, "sprites/one.vmt");
		EXPECT_EQ(first->GetLocalOrigin(), Vector(1, 2, 3));
		EXPECT_TRUE(first->IsSpriteOn());
		for (const auto &[sprite, instance] : {std::pair{first, 0}, std::pair{second, 1}})
		{
			const CPredictableEntityId &id = sprite->m_PredictableID;
			EXPECT_EQ(id.PlayerIndex(), 2);
			EXPECT_EQ(id.CommandNumber(), 37);
			EXPECT_EQ(id.Hash(), hash);
			EXPECT_EQ(id.Instance(), instance) << "each sprite of one command is told apart";
		}
	}

	// Outside a command the id names no player or command; a class that
	// cannot be made makes nothing.
	CSprite *outside = CSprite::CreatePredictedSprite("weapon.cpp", 88, "sprites/one.vmt", Vector(0, 0, 0), false);
	ASSERT_NE(outside, nullptr);
	m_Context.Track(outside);
	EXPECT_TRUE(outside->m_PredictableID.IsActive());
	EXPECT_EQ(outside->m_PredictableID.PlayerIndex(), 0);
	EXPECT_EQ(outside->m_PredictableID.CommandNumber(), 0);
	EXPECT_EQ(CBaseEntity::CreatePredicted("no_such_class", "weapon.cpp", 88, false), nullptr);
}
