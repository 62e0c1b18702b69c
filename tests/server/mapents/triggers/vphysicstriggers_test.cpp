// The physics-engine triggers over the host's physics: the wind's force
// (300 across, 30 to 630 up, swaying about the yaw), its ramps and holds,
// objects attached and players never blown; the motion volume's gravity
// scale (a missing key makes objects weightless), the limit blend of
// "SetVelocityLimitTime" (which speeds up an object between the limits),
// and players marked as moved by a motion controller.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/imodelinfo.h"
#include "hostphysicsentitytest.h"
#include "server/effects/particletrail.h"
#include "server/mapents/triggers/vphysicstriggers.h"
#include "server/player/baseplayer.h"
#include "tier1/angles.h"
#include "tier1/convar.h"

// Checks the wind and motion triggers in two ways: by calling Simulate directly and reading the
// values it returns, and by stepping the physics environment and watching a box move. The clocks
// are separate. Think advances the ticks and runs one entity's thinks, SetTime only moves the
// current time, and the environment is stepped on its own. A test therefore has to advance
// whichever of these its trigger depends on. Gravity is read from the console variable, so those
// expectations follow its value.
extern ConVar sv_gravity;

namespace
{
// Touches are made by calling TouchBegins and TouchEnds on the trigger itself, so a box need not
// lie inside the volume to count as a toucher.
class PhysicsTriggerTest : public HostPhysicsEntityTest
{
protected:
	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		m_Engine.Globals().m_flFrameTime = 0.015f;
		// Thinks are scheduled in ticks: the clock starts on a tick.
		m_Engine.Globals().m_flCurTime = TickToTime(m_Engine.Globals().m_nTickCount);
		// Registered here because Trigger names this model before it spawns anything.
		m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-64, -64, -64), Vector(64, 64, 64));
	}

	// The order matters: the default spawn flags come first so that a key in the list can replace
	// them, the yaw is set before the spawn because the wind takes its base direction from it, and
	// activation comes last.
	template <class T>
	T *Trigger(const char *classname, std::initializer_list<std::pair<const char *, const char *>> keys,
		float yaw = 0.0f)
	{
		T *trigger = Make<T>(classname, classname);
		trigger->ApplyKeyValue("model", "*1");
		trigger->ApplyKeyValue("spawnflags", "9"); // clients and physics objects
		for (const auto &[key, value] : keys)
			trigger->ApplyKeyValue(key, value);
		trigger->AssignLocalAngles(QAngle(0, yaw, 0));
		trigger->SpawnEntity();
		trigger->ActivateOnLevelStart();
		return trigger;
	}

	CBasePlayer *Player()
	{
		m_Context.ReserveEdict(1);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->m_fFlags |= FL_CLIENT;
		return player;
	}

	// Runs the entities' thinks for the seconds, tick by tick.
	void Think(CBaseEntity *entity, float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		// The small addition keeps a time that is a whole number of ticks, such as 0.3 seconds for
		// 20 ticks, from losing one to floating-point rounding.
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			++globals.m_nTickCount;
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			// The clock is moved first, so a think due on this tick is found due. Only the given
			// entity is run.
			entity->PhysicsSimulate();
		}
	}

	// Moves the current time without running thinks or changing the tick count, for code that
	// reads the time directly.
	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }
};
} // namespace

TEST_F(PhysicsTriggerTest, WindOfSpeed100Gives300AcrossAnd30To630UpAboutItsYaw)
{
	// The callback is used without a trigger, so nothing ramps or changes the yaw and speed set
	// here.
	CPhysicsWind wind;
	wind.m_nWindYaw = 90;
	wind.m_flWindSpeed = 100.0f;
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	// Both start beyond any possible force, so the first sample replaces them.
	float lowest = 1e9f, highest = -1e9f;
	// 400 steps of 0.015 seconds cover 6 seconds, enough for the upward force to come near both of
	// its ends.
	for (int step = 0; step < 400; ++step)
	{
		SetTime(10.0f + 0.015f * static_cast<float>(step));
		Vector linear, angular;
		ASSERT_EQ(wind.Simulate(nullptr, box->PhysicsObject(), 0.015f, linear, angular), IMotionEvent::SIM_GLOBAL_FORCE);
		// The sway turns the horizontal force but does not change its length, which stays at three
		// times the speed.
		EXPECT_NEAR(std::sqrt(linear.x * linear.x + linear.y * linear.y), 300.0f, 0.01f);
		// The force is given in world axes, so its angle can be compared with the wind's yaw once
		// turned from radians into degrees.
		const float yaw = std::atan2(linear.y, linear.x) * 57.29578f;
		EXPECT_LE(std::fabs(yaw - 90.0f), 30.001f) << "swaying at most 30 degrees";
		EXPECT_EQ(angular, Vector(0, 0, 0));
		lowest = std::min(lowest, linear.z);
		highest = std::max(highest, linear.z);
	}
	EXPECT_GE(lowest, 30.0f - 0.01f);
	EXPECT_LE(highest, 630.0f + 0.01f);
	// The two checks above would also pass for a constant force; these two show that the range is
	// really swept.
	EXPECT_LT(lowest, 60.0f);
	EXPECT_GT(highest, 600.0f);

	wind.m_flWindSpeed = 0.0f;
	Vector linear, angular;
	EXPECT_EQ(wind.Simulate(nullptr, box->PhysicsObject(), 0.015f, linear, angular), IMotionEvent::SIM_NOTHING);
}

TEST_F(PhysicsTriggerTest, WindHoldsItsYawAndSpeedAndRampsDownByFiveATenth)
{
	CTriggerWind *wind = Trigger<CTriggerWind>("trigger_wind", {{"Speed", "100"}}, 45.0f);
	Think(wind, 0.5f);
	EXPECT_EQ(wind->m_WindCallback.m_nWindYaw, 45);
	EXPECT_EQ(wind->m_WindCallback.m_flWindSpeed, 100.0f);

	variant_t zero;
	zero.AssignInt(0);
	wind->ReceiveInput("SetSpeed", nullptr, nullptr, zero, 0);
	// One tick lets the wind take up its new base speed before the ramp is timed.
	Think(wind, 0.015f);
	Think(wind, 0.3f);
	const float speed = wind->m_WindCallback.m_flWindSpeed;
	EXPECT_LT(speed, 100.0f);
	// Three tenths of a second make about three drops of 5, from 100 to 85; the bound of 80 leaves
	// room for one more.
	EXPECT_GE(speed, 80.0f) << "5 a tenth of a second";
	// Going from 100 to 0 takes 20 drops, or 2 seconds, so the time run so far plus 2.2 seconds is
	// enough.
	Think(wind, 2.2f);
	EXPECT_EQ(wind->m_WindCallback.m_flWindSpeed, 0.0f);

	wind->ReceiveInput("Disable", nullptr, nullptr, variant_t(), 0);
	// The base speed and the switch are set directly, so the ramp back up starts without an input;
	// 2.5 seconds cover its 20 steps of 5.
	wind->m_nSpeedBase = 100;
	wind->m_bSwitch = true;
	Think(wind, 2.5f);
	// The ramp's own speed and the speed handed to the physics callback are separate values, and
	// disabling holds only the second at 0.
	EXPECT_EQ(wind->m_nSpeedCurrent, 100) << "the ramp goes on while disabled";
	EXPECT_EQ(wind->m_WindCallback.m_flWindSpeed, 0.0f) << "but there is no force";
}

TEST_F(PhysicsTriggerTest, AWindsYawAndNoiseFromAnyKeysStayWithinATurnAndTheIntRange)
{
	struct Case
	{
		float yaw;
		const char *speedNoise, *dirNoise;
	};
	// Map keys may hold any float for the yaw and any int for the noise.
	const Case cases[] = {{1e30f, "0", "0"}, {-1e30f, "0", "0"}, {720.0f, "-2147483648", "2147483647"},
		{1e30f, "2147483647", "-2147483648"}};
	for (const Case &c : cases)
	{
		// The speed is already the largest int, so adding positive noise to it goes beyond the int
		// range.
		CTriggerWind *wind = Trigger<CTriggerWind>("trigger_wind",
			{{"Speed", "2147483647"}, {"SpeedNoise", c.speedNoise}, {"DirectionNoise", c.dirNoise}}, c.yaw);
		// The remainder is taken before the conversion, because turning 1e30 straight into an int
		// is undefined. 720 becomes 0, and a negative yaw keeps its sign here.
		EXPECT_EQ(wind->m_nDirBase, static_cast<int>(std::fmod(c.yaw, 360.0f))) << c.yaw;
		// A second of thinks makes the wind work with the extreme noise before its yaw and target
		// are checked.
		Think(wind, 1.0f);
		EXPECT_GE(wind->m_WindCallback.m_nWindYaw, 0) << c.yaw;
		EXPECT_LE(wind->m_WindCallback.m_nWindYaw, 360) << c.yaw;
		EXPECT_GE(wind->m_nDirTarget, 0) << c.yaw;
		EXPECT_LE(wind->m_nDirTarget, 360) << c.yaw;
	}
}

TEST_F(PhysicsTriggerTest, WindBlowsObjectsAlongItsYawButNeverPlayers)
{
	CTriggerWind *wind = Trigger<CTriggerWind>("trigger_wind", {{"Speed", "100"}});
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 300));
	CBasePlayer *player = Player();
	// Stops here if there is no controller, since the lines below call it.
	ASSERT_NE(wind->m_pWindController, nullptr);
	wind->TouchBegins(player);
	EXPECT_EQ(wind->m_pWindController->CountObjects(), 0);
	wind->TouchBegins(box);
	// The repeated touch is deliberate: the object must not be attached twice, so the count stays
	// at 1.
	wind->TouchBegins(box);
	EXPECT_EQ(wind->m_pWindController->CountObjects(), 1);
	// The wind thinks first, then the physics runs 40 steps, about 0.6 seconds; neither clock
	// moves the other.
	Think(wind, 0.1f);
	for (int step = 0; step < 40; ++step)
		m_Environment.Simulate(0.015f);
	Vector position;
	QAngle angles;
	box->PhysicsObject()->GetPosition(&position, &angles);
	EXPECT_GT(position.x, 1.0f) << "blown along yaw 0";
	// A sway of at most 30 degrees keeps the sideways part below the part along the yaw, as the
	// tangent of 30 degrees is about 0.58.
	EXPECT_GT(position.x, std::fabs(position.y));
	wind->TouchEnds(box);
	EXPECT_EQ(wind->m_pWindController->CountObjects(), 0);
}

TEST_F(PhysicsTriggerTest, AMissingGravityScaleMakesObjectsWeightlessAndTwoDoublesGravity)
{
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	struct Case
	{
		// A null scale leaves the key out altogether, which must give the same result as "0".
		const char *scale;
		// The expected vertical acceleration in multiples of gravity, which is 1 minus the scale:
		// 0 gives +1 and cancels gravity, 2 gives -1 and adds it once more, 1 gives 0.
		float z;
	} cases[] = {{nullptr, 1.0f}, {"0", 1.0f}, {"2", -1.0f}, {"1", 0.0f}};
	for (const Case &c : cases)
	{
		// The other two scales are set to 1 so that they leave the motion as it is and only
		// gravity shows.
		CTriggerVPhysicsMotion *motion = c.scale
			? Trigger<CTriggerVPhysicsMotion>("trigger_vphysics_motion",
				  {{"SetGravityScale", c.scale}, {"SetVelocityScale", "1"}, {"SetAngVelocityScale", "1"}})
			: Trigger<CTriggerVPhysicsMotion>(
				  "trigger_vphysics_motion", {{"SetVelocityScale", "1"}, {"SetAngVelocityScale", "1"}});
		Vector linear, angular;
		motion->Simulate(nullptr, box->PhysicsObject(), 0.015f, linear, angular);
		EXPECT_FLOAT_EQ(linear.z, c.z * sv_gravity.GetFloat()) << (c.scale ? c.scale : "missing");
	}
}

TEST_F(PhysicsTriggerTest, AVelocityLimitBlendSpeedsUpAnObjectBetweenTheLimitsUntilItEnds)
{
	CTriggerVPhysicsMotion *motion = Trigger<CTriggerVPhysicsMotion>("trigger_vphysics_motion",
		{{"SetGravityScale", "1"}, {"SetVelocityScale", "1"}, {"SetAngVelocityScale", "1"}, {"SetVelocityLimit", "400"}});
	variant_t text;
	// The first number is the new limit and the second the seconds taken to reach it.
	text.AssignString(MakePooledString("100 2"));
	// Set before the input, because the blend is timed from the moment the input arrives.
	SetTime(20.0f);
	motion->ReceiveInput("SetVelocityLimitTime", nullptr, nullptr, text, 0);
	SetTime(21.0f);
	// One of the two seconds has passed, so the limit is halfway from 400 to 100: 400 - 150 = 250.
	EXPECT_FLOAT_EQ(motion->CurrentLinearLimit(), 250.0f);

	struct Case
	{
		// In mid-blend 200 is raised to 250 and 300 lowered to it, while 50, under the final limit
		// of 100, is left alone. Once the blend is over, 200 is cut to 100.
		float speed, time, expected;
	} cases[] = {{200.0f, 21.0f, 250.0f}, {300.0f, 21.0f, 250.0f}, {50.0f, 21.0f, 50.0f}, {200.0f, 22.0f, 100.0f}};
	CBaseEntity *box = MakeBox("box", Vector(0, 0, 100));
	for (const Case &c : cases)
	{
		// Cases in mid-blend restart it. The one at 22 seconds lets the previous case's blend run
		// out, so it has to stay last.
		if (c.time < 22.0f)
		{
			SetTime(20.0f);
			motion->ReceiveInput("SetVelocityLimitTime", nullptr, nullptr, text, 0);
			// Put back by hand so that each restart blends from 400, whatever limit the previous
			// input left.
			motion->m_linearLimitStart = 400.0f;
		}
		SetTime(c.time);
		const Vector velocity(c.speed, 0, 0);
		box->PhysicsObject()->SetVelocity(&velocity, nullptr);
		Vector linear, angular;
		motion->Simulate(nullptr, box->PhysicsObject(), 0.015f, linear, angular);
		// The result is an acceleration, so it is multiplied by the step to get the change in
		// speed: going from 200 to 250 takes about 3333 for 0.015 seconds.
		EXPECT_NEAR(c.speed + linear.x * 0.015f, c.expected, 0.05f) << c.speed << " at " << c.time;
	}
	EXPECT_EQ(motion->m_linearLimitTime, 0.0f) << "the blend is over";
}

TEST_F(PhysicsTriggerTest, APlayerInAMotionVolumeIsMarkedWhileInside)
{
	CTriggerVPhysicsMotion *motion = Trigger<CTriggerVPhysicsMotion>("trigger_vphysics_motion", {});
	CBasePlayer *player = Player();
	motion->TouchBegins(player);
	EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_VPHYSICS_MOTIONCONTROLLER);
	EXPECT_TRUE(player->m_Local.m_bInPhysicsMotionTrigger);
	motion->TouchEnds(player);
	EXPECT_FALSE(player->m_afPhysicsFlags & PFLAG_VPHYSICS_MOTIONCONTROLLER);
	EXPECT_FALSE(player->m_Local.m_bInPhysicsMotionTrigger);

	CBaseEntity *still = Make<CIoTestEntity>("info_target", "still");
	EXPECT_FALSE(motion->AdmitsToucher(still)) << "neither moved by physics nor a player";
}

// A motion trigger with a trail material gives what enters it the trail,
// with itself as the trail's constraint, and takes it back on leaving;
// without a material nothing gets a trail.
TEST_F(PhysicsTriggerTest, AMotionTriggersTrailFollowsWhatIsInsideIt)
{
	CTriggerVPhysicsMotion *motion = Trigger<CTriggerVPhysicsMotion>("trigger_vphysics_motion",
		{{"ParticleTrailMaterial", "sprites/glow01.vmt"}, {"ParticleTrailLifetime", "2"}});
	EXPECT_FLOAT_EQ(motion->m_ParticleTrail.m_flLifetime, 2.0f) << "the embedded record takes its keys";
	CBasePlayer *player = Player();
	motion->TouchBegins(player);
	// The trail is attached to the player as a child. The cast gives null for no child or one of
	// another type, and the assert below stops on either.
	CEntityParticleTrail *trail = dynamic_cast<CEntityParticleTrail *>(player->FirstMoveChild());
	ASSERT_NE(trail, nullptr);
	// The trigger made this entity, not the test's own Make, so the context is told about it here.
	m_Context.Track(trail);
	EXPECT_EQ(trail->m_nRefCount, 1);
	EXPECT_EQ(trail->m_hConstraintEntity.Get(), motion);
	EXPECT_FLOAT_EQ(trail->m_Info.m_flLifetime, 2.0f);
	motion->TouchEnds(player);
	// The count drops at once, while the trail entity itself can still be read.
	EXPECT_EQ(trail->m_nRefCount, 0) << "its last user let go";

	CTriggerVPhysicsMotion *plain = Trigger<CTriggerVPhysicsMotion>("trigger_vphysics_motion", {});
	CBasePlayer *other = Player();
	plain->TouchBegins(other);
	EXPECT_EQ(other->FirstMoveChild(), nullptr);
	plain->TouchEnds(other);
}

