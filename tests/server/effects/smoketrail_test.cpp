// The particle entity base (transmit rule, following, removal) and the trail
// and cloud entities built on it: the smoke trail's colour and emit-time
// keys, attachments, the spore cloud's switches and the create operations.
#include <gtest/gtest.h>

#include "engine/edict.h"
#include "entitytest.h"
#include "game/serverclass.h"
#include "server/effects/smoketrail.h"

namespace
{
// Tests behaviour common to the particle entities (transmit state, following, scheduled removal)
// through a smoke trail, then the parts special to the trail and cloud classes. The clock is held
// at 10, so a time stored relative to now can be told from the bare number passed in. The spore
// cloud gets two cases because its emit switch depends on how it was made: spawning turns it off,
// while the create call skips spawning and leaves it on.
class SmokeTrailTest : public EntityTest<>
{
protected:
	void SetUp() override { m_Engine.Globals().m_flCurTime = 10.0f; }
};
} // namespace

TEST_F(SmokeTrailTest, ColourKeysAreBytesScaledToOneAndEmitTimeCountsFromNow)
{
	SmokeTrail *trail = Make<SmokeTrail>("env_smoketrail");
	EXPECT_TRUE(trail->ApplyKeyValue("StartColor", "255 128 0"));
	EXPECT_FLOAT_EQ(trail->m_StartColor.x, 1.0f);
	EXPECT_NEAR(trail->m_StartColor.y, 0.50196f, 1e-5f);
	EXPECT_EQ(trail->m_StartColor.z, 0.0f);

	// In the third row, 256 wraps to 0, -1 to 255 and 510 to 254 before the division by 255. In
	// the second, 51 / 255 is 0.2.
	struct
	{
		const char *text;
		Vector colour;
	} cases[] = {
		{"0 255", Vector(0.0f, 1.0f, 0.0f)},            // missing numbers are 0
		{"51 102 153 7", Vector(0.2f, 0.4f, 0.6f)},     // alpha ignored
		{"256 -1 510", Vector(0.0f, 1.0f, 254.0f / 255.0f)},  // each taken as a byte
		{"", Vector(0.0f, 0.0f, 0.0f)},
	};
	for (const auto &c : cases)
	{
		// One trail serves all rows, so a number missing from the text has to overwrite what the
		// row before left. The key is in lower case here, unlike StartColor above, and still
		// matches.
		EXPECT_TRUE(trail->ApplyKeyValue("endcolor", c.text));
		EXPECT_NEAR(trail->m_EndColor.x, c.colour.x, 1e-6f) << c.text;
		EXPECT_NEAR(trail->m_EndColor.y, c.colour.y, 1e-6f) << c.text;
		EXPECT_NEAR(trail->m_EndColor.z, c.colour.z, 1e-6f) << c.text;
	}

	EXPECT_TRUE(trail->ApplyKeyValue("emittime", "3"));
	// The key gives a duration, and the field holds the moment it ends: 10 + 3.
	EXPECT_EQ(trail->m_StopEmitTime, 13.0f);
	EXPECT_TRUE(trail->ApplyKeyValue("spawnrate", "40"));
	EXPECT_EQ(trail->m_SpawnRate, 40.0f) << "other keys reach the description";
	EXPECT_EQ(trail->m_Opacity, 0.5f);
	EXPECT_TRUE(trail->m_bEmit);
}

TEST_F(SmokeTrailTest, TransmitFollowsDrawingAndTheSkyBox)
{
	SmokeTrail *trail = Make<SmokeTrail>("env_smoketrail");
	constexpr int kTransmitBits = FL_EDICT_ALWAYS | FL_EDICT_DONTSEND | FL_EDICT_PVSCHECK;
	EXPECT_EQ(trail->RecomputeTransmitState() & kTransmitBits, FL_EDICT_PVSCHECK);
	trail->AddEngineFlags(EFL_IN_SKYBOX);
	EXPECT_EQ(trail->RecomputeTransmitState() & kTransmitBits, FL_EDICT_ALWAYS);
	trail->AddEffectFlags(EF_NODRAW);
	// The skybox flag is still set, so this also shows that not drawing takes precedence over the
	// skybox.
	EXPECT_EQ(trail->RecomputeTransmitState() & kTransmitBits, FL_EDICT_DONTSEND);
}

TEST_F(SmokeTrailTest, ScheduledRemovalEndsTheEntityAndMinusOneCancelsIt)
{
	SmokeTrail *trail = Make<SmokeTrail>("env_smoketrail");
	// Schedules are whole ticks: within one tick of the time asked.
	const float tick = m_Engine.Globals().m_flIntervalPerTick;
	trail->ScheduleRemoval(5.0f);
	EXPECT_NEAR(trail->NextThinkTimeOrNever(), 15.0f, tick);
	// -1 is the mark for "never": it clears the think set for 15 and does not schedule one in the
	// past.
	trail->ScheduleRemoval(-1.0f);
	EXPECT_EQ(trail->NextThinkTimeOrNever(), -1.0f);
	trail->ScheduleRemoval(0.0f);
	// A delay of 0 is a real schedule, due now; the entity survives until its think runs.
	EXPECT_NEAR(trail->NextThinkTimeOrNever(), 10.0f, tick);
	trail->RunThink();
	EXPECT_TRUE(trail->IsMarkedForDeletion()) << "the think removes the entity";
}

TEST_F(SmokeTrailTest, FollowingAnEntityWithoutTheAttachmentStoresZero)
{
	CBaseEntity *rocket = Make("prop_dynamic");
	rocket->SetAbsoluteOrigin(Vector(100, 0, 0));
	SmokeTrail *trail = Make<SmokeTrail>("env_smoketrail");
	// A leftover index, there to show that a failed lookup writes 0 and does not keep the old
	// value.
	trail->m_nAttachment = 3;
	trail->AttachAndFollowAt(rocket, "exhaust");
	EXPECT_EQ(trail->m_nAttachment, 0);
	EXPECT_EQ(trail->MoveParentEntity(), rocket);
	// The trail sits on the rocket itself, so its local origin is zero although the rocket is at x
	// = 100.
	EXPECT_EQ(trail->GetLocalOrigin(), Vector(0, 0, 0));
	// Following nothing is allowed and simply releases the parent.
	trail->AttachAndFollowAt(nullptr, nullptr);
	EXPECT_EQ(trail->MoveParentEntity(), nullptr);
}

TEST_F(SmokeTrailTest, TheSporeCloudWaitsForEnableAndRemembersItWasSwitched)
{
	SporeExplosion *cloud = Make<SporeExplosion>("env_sporeexplosion");
	EXPECT_TRUE(cloud->m_bEmit);
	cloud->SpawnEntity();
	EXPECT_FALSE(cloud->m_bEmit) << "a spawned cloud waits";
	variant_t none;
	cloud->ReceiveInput("Disable", nullptr, nullptr, none, 0);
	EXPECT_TRUE(cloud->m_bDisabled);
	cloud->ReceiveInput("Enable", nullptr, nullptr, none, 0);
	EXPECT_TRUE(cloud->m_bEmit);
	EXPECT_FALSE(cloud->m_bDisabled);
	// The flag stays set once the cloud has been switched through its inputs.
	EXPECT_TRUE(cloud->m_bDontRemove);
}

TEST_F(SmokeTrailTest, CreateOperationsActivateWithoutSpawning)
{
	SmokeTrail *smoke = SmokeTrail::MakeSmokeTrail();
	RocketTrail *rocket = RocketTrail::MakeRocketTrail();
	SporeTrail *spores = SporeTrail::MakeSporeTrail();
	SporeExplosion *cloud = SporeExplosion::MakeSporeExplosion();
	CFireTrail *fire = CFireTrail::MakeFireTrail();
	// The casts give the list one element type; five different pointer types could not be deduced.
	for (CBaseEntity *made : {static_cast<CBaseEntity *>(smoke), static_cast<CBaseEntity *>(rocket),
			 static_cast<CBaseEntity *>(spores), static_cast<CBaseEntity *>(cloud), static_cast<CBaseEntity *>(fire)})
	{
		ASSERT_NE(made, nullptr);
		m_Context.Track(made);
	}
	EXPECT_TRUE(cloud->m_bEmit) << "never spawned, so still emitting";
	// Unlike the cloud, a spore trail starts with emission off.
	EXPECT_FALSE(spores->m_bEmit);
	EXPECT_EQ(rocket->m_flFlareScale, 1.5f);
	EXPECT_STREQ(fire->GetNetworkClass()->GetName(), "CFireTrail");
}
