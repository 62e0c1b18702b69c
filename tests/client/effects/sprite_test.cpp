// The networked sprite: scale and brightness easing from the previous
// target, frame wrapping, bounds, and its received table.
#include "client/effects/sprite.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/effects/spritemodeldata.h"
#include "client/game/zyrplayer.h"
#include "client/input/prediction.h"
#include "client/view/viewrender.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "spritedrawfakes.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// Drives the client sprite without a server: tests write its fields as a network update would, let
// it think, move the clock by hand and read back the animated scale, brightness or frame. A change
// is noticed by the think, which starts the easing at the current time, so the order is field,
// think, clock, read. The plain fixture holds one bare sprite; the drawing fixture further down
// adds a model and makes sprites that live in the entity list. Those are reached by handle once
// they may have removed themselves, and both fixtures start at time 10.
class SpriteTest : public testing::Test
{
protected:
	// A received change of scale, then the frame's think.
	void ReceiveScale(float scale, float seconds)
	{
		// Written straight into the fields rather than through SetScaleTarget, so the think has to
		// find the change by itself.
		m_Sprite.m_flSpriteScale = scale;
		m_Sprite.m_flScaleTime = seconds;
		m_Sprite.RunClientThink();
	}

	// Declared before the sprite, so the test clock is in place when the sprite is constructed and
	// still there when it is destroyed.
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	C_Sprite m_Sprite;
};
} // namespace

TEST_F(SpriteTest, ScaleEasesFromThePreviousTarget)
{
	m_Sprite.m_flSpriteScale = 1.0f;
	// Creation takes 1 as the first target. Without it the change to 3 would have no known value
	// to ease from.
	m_Sprite.OnDataChanged(DATA_UPDATE_CREATED);
	ReceiveScale(3.0f, 2.0f);
	m_Globals->m_flCurTime = 11.0f;
	// One of two seconds has passed: 1 + (3 - 1) * 0.5 = 2.
	EXPECT_FLOAT_EQ(m_Sprite.GetAnimatedScale(), 2.0f);
	// A change mid-way eases from 3, the previous target, to 1.
	ReceiveScale(1.0f, 2.0f);
	// The shown scale jumps from 2 to 3 here, because the new easing starts at the old target and
	// not at the value reached so far.
	EXPECT_FLOAT_EQ(m_Sprite.GetAnimatedScale(), 3.0f);
	m_Globals->m_flCurTime = 12.0f;
	EXPECT_FLOAT_EQ(m_Sprite.GetAnimatedScale(), 2.0f);
	// 2.5 seconds into an easing of 2, so the fraction must stop at 1; running on would give 3 - 2
	// * 1.25 = 0.5.
	m_Globals->m_flCurTime = 13.5f;
	EXPECT_FLOAT_EQ(m_Sprite.GetAnimatedScale(), 1.0f);
}

TEST_F(SpriteTest, BrightnessAppliesAtOnceOrEasesTruncated)
{
	m_Sprite.OnDataChanged(DATA_UPDATE_CREATED);
	// No brightness time has been given, so the think applies 200 in full with the clock standing
	// still.
	m_Sprite.m_nBrightness = 200;
	m_Sprite.RunClientThink();
	EXPECT_EQ(m_Sprite.GetAnimatedBrightness(), 200);
	// Makes 0 the previous target, from which the next change eases. The think below has to run
	// before 255 is set, or the easing would start from 200.
	m_Sprite.SetBrightnessTarget(0, 0.0f);
	m_Sprite.RunClientThink();
	// The clock moves before the new target is thought about, so the easing runs from 20 to 21.
	m_Globals->m_flCurTime = 20.0f;
	m_Sprite.SetBrightnessTarget(255, 1.0f);
	m_Sprite.RunClientThink();
	m_Globals->m_flCurTime = 20.5f;
	// Halfway from 0 to 255 is 127.5, and the fraction is dropped, not rounded up to 128.
	EXPECT_EQ(m_Sprite.GetAnimatedBrightness(), 127);
}

TEST_F(SpriteTest, FramesWrapPastTheLastFrame)
{
	m_Sprite.m_flMaxFrame = 4.0f;
	// Ten frames a second for 0.45 seconds is 4.5 frames. Past a last frame of 4 the remainder of
	// 0.5 is kept; a reset to 0 would lose it.
	m_Sprite.AdvanceFrames(10.0f * 0.45f);
	EXPECT_FLOAT_EQ(m_Sprite.m_flFrame, 0.5f);
	// A sprite of one frame keeps counting: nothing to wrap at.
	m_Sprite.m_flMaxFrame = 0.0f;
	m_Sprite.AdvanceFrames(3.0f);
	EXPECT_FLOAT_EQ(m_Sprite.m_flFrame, 3.5f);
}

TEST_F(SpriteTest, SwitchingOnAnimatesByTheThinkAndSwitchingOffStopsIt)
{
	m_Sprite.m_flSpriteFramerate = 10.0f;
	m_Sprite.m_flMaxFrame = 4.0f;
	// Frame rate and last frame are set beforehand, since switching on decides from them whether
	// to animate.
	m_Sprite.SwitchOn();
	EXPECT_FALSE(m_Sprite.GetEffectFlags() & EF_NODRAW);
	EXPECT_TRUE(m_Sprite.GetThinkFunction() == static_cast<BASEPTR>(&C_Sprite::AnimateThinkStep));
	// The first think is due in the current tick.
	EXPECT_EQ(m_Sprite.NextThinkTickOf(), 667);
	// A fifth of a second on: two frames.
	m_Globals->m_flCurTime = 10.2f;
	// Called directly, so no tick has to come due; the step depends on the clock and the time of
	// the last step alone.
	m_Sprite.AnimateThinkStep();
	// 10.2 has no exact float form, so 0.2 * 10 is compared with a tolerance.
	EXPECT_NEAR(m_Sprite.m_flFrame, 2.0f, 1e-4f);
	EXPECT_FLOAT_EQ(m_Sprite.m_flLastTime, 10.2f);
	m_Sprite.SwitchOff();
	EXPECT_TRUE(m_Sprite.GetEffectFlags() & EF_NODRAW);
	// A tick of -1 means that no think is scheduled.
	EXPECT_EQ(m_Sprite.NextThinkTickOf(), -1);
	// Without a frame rate nothing animates.
	C_Sprite still;
	// It has several frames, which leaves the missing frame rate as the one reason not to animate.
	still.m_flMaxFrame = 4.0f;
	still.SwitchOn();
	EXPECT_TRUE(still.GetThinkFunction() == nullptr);
}

TEST(SpriteClassMap, MapNamesMakeTheSpriteAndTheTrail)
{
	struct Row
	{
		const char *m_Map, *m_Class;
	};
	for (const Row &row : {Row{"env_sprite", "CSprite"}, Row{"env_spritetrail", "CSpriteTrail"}})
	{
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(row.m_Map);
		ASSERT_NE(entity, nullptr) << row.m_Map;
		EXPECT_STREQ(entity->GetDeclaredClassName(), row.m_Class);
		// The trail passes this too because it derives from the sprite.
		EXPECT_NE(dynamic_cast<C_Sprite *>(entity), nullptr);
		// The class map made the entity on its own, so it is let go through ReleaseObject and not
		// by a scope's end.
		entity->ReleaseObject();
	}
}

TEST_F(SpriteTest, WorldSpaceBoundsAreHalfTheScale)
{
	m_Sprite.m_bWorldSpaceScale = true;
	m_Sprite.SetScaleTarget(32.0f, 0.0f);
	Vector mins, maxs;
	// The scale is read as world units: 32 / 2 = 16 to each side. No model is set, so no frame
	// size can enter into it.
	m_Sprite.GetDrawBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-16, -16, -16));
	EXPECT_EQ(maxs, Vector(16, 16, 16));
}

TEST(SpriteTable, ReceivesTheTwelveProperties)
{
	ReceivePropTable *table = C_Sprite::GetReceiveTable();
	ASSERT_NE(table, nullptr);
	EXPECT_STREQ(table->GetName(), "DT_Sprite");
	ASSERT_EQ(table->GetNumProps(), 12);
	// Names are compared by index, so the order counts as well as the set. The last one, at index
	// 11, is the property fetched by number below.
	const char *names[] = {"baseclass", "m_hAttachedToEntity", "m_nAttachment", "m_flScaleTime", "m_flSpriteScale",
		"m_flSpriteFramerate", "m_flGlowProxySize", "m_flHDRColorScale", "m_flFrame", "m_flBrightnessTime",
		"m_nBrightness", "m_bWorldSpaceScale"};
	for (int i = 0; i < 12; ++i)
		EXPECT_STREQ(table->GetProp(i)->GetName(), names[i]);
	C_Sprite sprite;
	EXPECT_STREQ(sprite.GetNetworkClass()->GetName(), "CSprite");
	// A received boolean holds 0 or 1 whatever arrives.
	const ReceiveProp *worldSpace = table->GetProp(11);
	ReceiveProxyData data = {};
	data.m_pRecvProp = worldSpace;
	data.m_Value.m_Int = 7;
	// The proxy gets the address of the field itself: the start of the sprite plus the property's
	// offset.
	worldSpace->GetProxyFn()(&data, &sprite, reinterpret_cast<char *>(&sprite) + worldSpace->GetOffset());
	unsigned char stored = 0;
	// The byte is copied out because reading a bool that holds 7 is undefined, and the compiler
	// may turn it into 1 and hide the wrong value.
	memcpy(&stored, &sprite.m_bWorldSpaceScale, 1);
	EXPECT_EQ(stored, 1);
}

TEST_F(SpriteTest, SpawningClampsTheScaleAndMovesTheYawIntoTheRoll)
{
	CFakeModelInfoClient models;
	// Only EXPECTs stand between this swap and the restore at the end, so a failed check cannot
	// leave the global pointing at a local object.
	IModelInfoClient *saved = modelinfoclient;
	modelinfoclient = &models;
	// The first case has a yaw of 90 and no roll, so the yaw becomes the roll and is cleared. In
	// the second the roll is already 10 and the angles stay as they are. The scales meet the two
	// ends of the range 0 to 64.
	const struct
	{
		float scale, expectedScale;
		QAngle angles, expectedAngles;
	} cases[] = {
		{100.0f, 64.0f, QAngle(0, 90, 0), QAngle(0, 0, 90)},
		{-5.0f, 0.0f, QAngle(0, 90, 10), QAngle(0, 90, 10)},
	};
	for (const auto &c : cases)
	{
		C_Sprite sprite;
		sprite.m_flSpriteScale = c.scale;
		sprite.SetLocalOrientation(c.angles);
		sprite.m_clrRender = 0x80FFFFFFu;
		sprite.SpawnEntity();
		EXPECT_EQ(sprite.m_flSpriteScale, c.expectedScale);
		EXPECT_EQ(sprite.GetLocalOrientation(), c.expectedAngles);
		// Spawning takes the brightness from the alpha, the top byte of the colour: 0x80 is 128.
		EXPECT_EQ(sprite.GetAnimatedBrightness(), 128);
		EXPECT_EQ(sprite.m_flFrame, 0.0f);
	}
	modelinfoclient = saved;
}

namespace
{
// A sprite model the renderer can draw ("sprites/glow.vmt", 64 x 32, five
// frames), seen from the origin along +x.
class SpriteDrawTest : public SpriteDrawFixture
{
protected:
	void SetUp() override
	{
		SpriteDrawFixture::SetUp();
		// Frames count from 0, so five of them give the sprites a last frame of 4.
		m_Info.m_nFrames = 5;
	}
	void TearDown() override
	{
		// The vision test makes a player on its own stack the local one; the global pointer is
		// cleared so that it does not reach into the next test.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		prediction->SetFirstPredictionOfCommand(false);
		ProcessDataChangedEvents();
		SpriteDrawFixture::TearDown();
	}
	// A client-made sprite at (100, 0, 0), alpha 200, in the entity list.
	C_Sprite *MakeClientSprite(bool animate)
	{
		// CreateClientSprite returns null outside a first prediction, so the flag is raised for
		// this call alone.
		prediction->SetFirstPredictionOfCommand(true);
		C_Sprite *sprite = C_Sprite::CreateClientSprite("sprite_test.cpp", __LINE__, "sprites/glow.vmt",
			Vector(100, 0, 0), animate);
		prediction->SetFirstPredictionOfCommand(false);
		// A null result is passed on, for the caller's ASSERT to report instead of a crash here.
		if (sprite)
			sprite->m_clrRender = 0xC8FFFFFFu;
		return sprite;
	}
	// Runs the entity's due thinks at the tick of that time.
	void ThinkAt(C_BaseEntity *entity, float time)
	{
		m_Globals->m_flCurTime = time;
		// Thinks come due by tick and measure elapsed time by the clock, so both must move
		// together. Adding 0.5 before the cast rounds to the nearest tick; plain truncation could
		// land one tick early and skip the think.
		m_Globals->m_nTickCount = static_cast<int>(time / m_Globals->m_flIntervalPerTick + 0.5f);
		entity->PhysicsSimulate();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
};
} // namespace

TEST_F(SpriteDrawTest, ThermalAndMotionVisionHideSpritesOtherVisionsShowThem)
{
	C_Sprite sprite;
	sprite.SetModelByNumber(3);
	sprite.SetAbsoluteOrigin(Vector(100, 0, 0));
	sprite.m_clrRender = 0xFFFFFFFFu;
	sprite.m_nBrightness = 255;
	sprite.m_flSpriteScale = 0.5f;
	// As if in the leaf system; the handle it holds goes back at the end so
	// that its destructor leaves the leaf system.
	const ClientRenderHandle_t registered = sprite.GetRenderHandleRef();
	sprite.GetRenderHandleRef() = 0;
	// Vision belongs to the local player, so with none the sprite is drawn.
	ASSERT_EQ(sprite.DrawModelNow(0), 1) << "no local player";
	C_ZYRPlayer local;
	C_BaseEntity::SetLocalPlayerEntity(&local);
	for (int vision : {0, 1, 2, 3, 4})
	{
		local.m_iVision = vision;
		// Drawing returns 0 when the sprite is hidden: 3 and 4 hide it, 0 to 2 do not.
		EXPECT_EQ(sprite.DrawModelNow(0), vision == 3 || vision == 4 ? 0 : 1) << vision;
	}
	sprite.GetRenderHandleRef() = registered;
}

TEST_F(SpriteDrawTest, AClientSpriteIsSpawnedNotSolidAndAnimatesWhenAsked)
{
	C_Sprite *sprite = MakeClientSprite(true);
	ASSERT_NE(sprite, nullptr);
	// The handle is copied before the release, after which the pointer may no longer be used.
	// Looking the handle up then gives null.
	const CBaseHandle handle = sprite->GetRefEHandle();
	EXPECT_EQ(cl_entitylist->GetEntityFromHandle(handle), sprite);
	EXPECT_EQ(sprite->GetModelPointer(), m_Info.Sprite());
	EXPECT_EQ(sprite->GetAbsoluteOrigin(), Vector(100, 0, 0));
	EXPECT_EQ(sprite->GetSolidKind(), SOLID_NONE);
	EXPECT_TRUE(sprite->GetSolidFlagBits() & FSOLID_NOT_SOLID);
	EXPECT_EQ(sprite->m_MoveType, MOVETYPE_NOCLIP);
	EXPECT_FLOAT_EQ(sprite->m_flMaxFrame, 4.0f);
	sprite->ReleaseObject();
	EXPECT_EQ(cl_entitylist->GetEntityFromHandle(handle), nullptr);
	// Outside a first prediction nothing is made.
	EXPECT_EQ(C_Sprite::CreateClientSprite("sprite_test.cpp", 1, "sprites/glow.vmt", Vector(0, 0, 0), false),
		nullptr);
}

// A spawned sprite computes its own surrounding box: its origin +- half the
// target scale times the larger frame size (64 texels), following a new
// scale; world-space scales are units.
TEST_F(SpriteDrawTest, TheSurroundingBoxFollowsTheScale)
{
	C_Sprite *sprite = MakeClientSprite(false);
	ASSERT_NE(sprite, nullptr);
	const struct
	{
		float scale;
		bool worldSpace;
		// Texel scales give 0.5 * 64 / 2 = 16 and 1 * 64 / 2 = 32; the world scale of 8 gives 8 /
		// 2 = 4 with no frame size in it.
		float radius;
	} cases[] = {{0.5f, false, 16.0f}, {1.0f, false, 32.0f}, {8.0f, true, 4.0f}};
	for (const auto &c : cases)
	{
		sprite->SetWorldSpaceScale(c.worldSpace);
		sprite->SetScaleTarget(c.scale, 0.0f);
		Vector mins, maxs;
		// No think runs between the setters and this query, so the box must follow the new scale
		// at once and not stay at the previous case's size.
		sprite->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
		EXPECT_EQ(mins, Vector(100.0f - c.radius, -c.radius, -c.radius)) << c.scale;
		EXPECT_EQ(maxs, Vector(100.0f + c.radius, c.radius, c.radius)) << c.scale;
	}
	sprite->ReleaseObject();
}

TEST_F(SpriteDrawTest, AnExpandingSpriteGrowsFadesAndRemovesItselfOnceFadedOut)
{
	C_Sprite *sprite = MakeClientSprite(false);
	ASSERT_NE(sprite, nullptr);
	const CBaseHandle handle = sprite->GetRefEHandle();
	sprite->SetScaleValue(1.0f);
	// The scale grows by 4 a second and the alpha falls by 100.9, cut to 100.
	sprite->StartExpanding(4.0f, 100.9f);
	ThinkAt(sprite, 10.5f);
	// Half a second: scale 1 + 2, alpha 200 - 50 (100 a second, truncated).
	EXPECT_FLOAT_EQ(sprite->m_flSpriteScale, 3.0f);
	EXPECT_EQ(sprite->m_clrRender >> 24, 150u);
	EXPECT_FLOAT_EQ(sprite->m_flLastTime, 10.5f);
	// 1.5 seconds at 100 take exactly the 150 left. At an uncut 100.9 it would be 151, and the
	// sprite would already be gone.
	ThinkAt(sprite, 12.0f);
	EXPECT_EQ(sprite->m_clrRender >> 24, 0u);
	EXPECT_EQ(cl_entitylist->GetEntityFromHandle(handle), sprite) << "150 fades to 0, not below";
	// The next step fades more than is left: the sprite is gone.
	ThinkAt(sprite, 12.1f);
	// The sprite has released itself, so the test does not release it again.
	EXPECT_EQ(cl_entitylist->GetEntityFromHandle(handle), nullptr);
}

TEST_F(SpriteDrawTest, ASpriteAnimatesUntilItsDieTimeThenRemovesItself)
{
	C_Sprite *sprite = MakeClientSprite(false);
	ASSERT_NE(sprite, nullptr);
	const CBaseHandle handle = sprite->GetRefEHandle();
	sprite->m_flSpriteFramerate = 10.0f;
	sprite->m_flDieTime = 11.0f;
	// Set by hand since SwitchOn is not used here; the first step measures from this time, 0.2
	// seconds up to 10.2.
	sprite->m_flLastTime = 10.0f;
	sprite->SetThinkContext(static_cast<BASEPTR>(&C_Sprite::AnimateUntilDieTime), 0.0f, nullptr);
	sprite->ScheduleThink(10.0f);
	ThinkAt(sprite, 10.2f);
	EXPECT_NEAR(sprite->m_flFrame, 2.0f, 1e-4f);
	// The step schedules the next think now; the die time passes.
	ThinkAt(sprite, 11.01f);
	EXPECT_EQ(cl_entitylist->GetEntityFromHandle(handle), nullptr);
}

TEST_F(SpriteDrawTest, ARecordedSpriteHandsItsDrawnLookAndRidesItsAttachment)
{
	C_Sprite *sprite = MakeClientSprite(false);
	ASSERT_NE(sprite, nullptr);
	sprite->m_clrRender = 0xC8102030u; // red 0x30, green 0x20, blue 0x10
	// Differs from the colour's alpha of 200, to tell which of the two is recorded.
	sprite->SetBrightnessTarget(90, 0.0f);
	sprite->m_bWorldSpaceScale = true;
	sprite->SetScaleTarget(64.0f, 0.0f);
	sprite->m_flFrame = 2.0f;
	sprite->m_nRenderMode = 5;
	sprite->m_nRenderFX = 14;

	KeyValues *message = new KeyValues("entity_state");
	sprite->GetToolRecordingState(message);
	auto *state = static_cast<SpriteRecordingState *>(message->ReadPointer("sprite"));
	ASSERT_NE(state, nullptr);
	EXPECT_FLOAT_EQ(state->m_flRenderScale, 2.0f) << "a world scale of 64 over the frame's smaller side, 32";
	EXPECT_EQ(state->m_flFrame, 2.0f);
	EXPECT_EQ(state->m_nRenderMode, 5);
	// The recorded effect is a yes or no, so 14 arrives as true.
	EXPECT_TRUE(state->m_nRenderFX);
	EXPECT_EQ(state->m_Color, (color32{0x30, 0x20, 0x10, 90}));
	EXPECT_EQ(message->ReadInt("viewmodel", -1), -1) << "only a sprite riding an entity says";
	message->Destroy();

	// Riding another entity, it is recorded where that entity's attachment is.
	C_Sprite *carrier = MakeClientSprite(false);
	ASSERT_NE(carrier, nullptr);
	carrier->SetAbsoluteOrigin(Vector(5, 6, 7));
	// The sprite itself stays at (100, 0, 0), so the origin recorded below can only come from the
	// carrier.
	sprite->m_hAttachedToEntity = carrier->GetEntityHandle();
	message = new KeyValues("entity_state");
	sprite->GetToolRecordingState(message);
	auto *base = static_cast<BaseEntityRecordingState *>(message->ReadPointer("baseentity"));
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(base->m_vecRenderOrigin, Vector(5, 6, 7));
	// The default of -1 would mean that the key is absent; a stored 0 says the carrier is no view
	// model.
	EXPECT_EQ(message->ReadInt("viewmodel", -1), 0);
	message->Destroy();
	sprite->ReleaseObject();
	carrier->ReleaseObject();
}
