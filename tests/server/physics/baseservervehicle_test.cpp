// A vehicle's seat on its own: the engine sound states with their gears,
// minimum times, slowdown, water and crash sounds, the loop kept when a state
// plays the same sound, and the debug lines; then, in a small world, the exit
// search of a seated driver (a pit refused, blocked exits, the way out
// without an exit animation); the AI passengers' roles and seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convarscope.h"
#include "game_shared/core/gamestringpool.h"
#include "server/player/basecombatcharacter.h"
#include "entitytest.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/physics/baseservervehicle.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "savedlevelbuffer.h"
#include "testworld.h"
#include "tier1/convar.h"
#include "vehicletest.h"

namespace
{
// The seat is a plain member bound to a simple entity, so no driving takes place: the tests feed
// time, speed and throttle through Update, and write the seat's state fields directly to jump to
// the situation they need.
class VehicleSoundsTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		GetSoundEmitterSystem()->InitSystem();
		CSoundEnvelopeController::Instance().UpdateAll();
		m_Engine.AddSoundScript("Car.Crash", {"crash.wav"});
		m_Engine.AddSoundScript("Car.HardCrash", {"hardcrash.wav"});
		m_Engine.AddSoundScript("Car.Stall", {"stall.wav"});
		m_pEntity = Make<CBaseEntity>("info_target");
		m_Seat.BindVehicle(m_pEntity);
		vehiclesounds_t &sounds = m_Seat.m_vehicleSounds;
		// Each gear starts where the one before it ends, which gives 0 to 0.3, 0.3 to 0.6 and 0.6
		// to 1.0. The speed fractions in the tests are chosen to fall inside these ranges, so
		// changing a top speed here changes which gear they mean.
		for (float top : {0.3f, 0.6f, 1.0f})
		{
			vehicle_gear_t gear = {sounds.pGears.Count() ? sounds.pGears.Tail().flMaxSpeed : 0.0f, top, 1.0f};
			sounds.pGears.AddToTail(gear);
		}
		// Idle and gear 2 are the states listed with a minimum time above zero. The water states
		// name a sound script, which is emitted once, while the others name wave files that play
		// as the seat's patch.
		const struct
		{
			int state;
			const char *sound;
			float minTime;
		} states[] = {
			{SS_START_IDLE, "start.wav", 0}, {SS_IDLE, "idle.wav", 0.5f}, {SS_GEAR_0, "gear0.wav", 0},
			{SS_GEAR_1, "gear1.wav", 0}, {SS_GEAR_2, "gear2.wav", 0.5f}, {SS_GEAR_2_RESUME, "gear2.wav", 0},
			{SS_SLOWDOWN, "slow.wav", 0}, {SS_SLOWDOWN_HIGHSPEED, "slowfast.wav", 0},
			{SS_SHUTDOWN_WATER, "Car.Stall", 0}, {SS_START_WATER, "Car.Stall", 0},
		};
		for (const auto &s : states)
		{
			sounds.iszStateSounds[s.state] = s.sound;
			sounds.minStateTime[s.state] = s.minTime;
		}
	}
	void TearDown() override
	{
		// The seat lets go of its patches while the sound controller, the emitter and the bound
		// entity still exist; the base teardown therefore comes last.
		m_Seat.StopSounds(0.0f);
		CSoundEnvelopeController::Instance().ResetAll();
		GetSoundEmitterSystem()->ShutdownSystem();
		EntityTest::TearDown();
	}

	// One update at the time; the state it left the seat in.
	int Update(float time, float speed, bool throttle, bool water = false, bool reverse = false, float world = 0.0f)
	{
		m_Engine.Globals().m_flCurTime = time;
		vehicle_sound_params params = {};
		// The frame time stays 0.015 however far the clock jumps between two calls, so one update
		// moves the smoothed speed by a single step.
		params.flFrameTime = 0.015f;
		params.flCurrentSpeedFraction = speed;
		params.flWorldSpeed = world;
		params.bThrottleDown = throttle;
		params.bReverse = reverse;
		params.bVehicleInWater = water;
		m_Seat.UpdateSounds(params);
		return m_Seat.m_soundState;
	}
	std::string Loop()
	{
		// No patch and a patch without a name both come back as an empty string, so a test can
		// compare the result without checking for null.
		string_t name = m_Seat.m_pStateSound
			? CSoundEnvelopeController::Instance().GetPatchWaveName(m_Seat.m_pStateSound)
			: nullptr;
		return name ? name : "";
	}
	// Idling since 10.0 s.
	void StartIdling()
	{
		// The start state has no minimum time, so an update at the same instant already reaches
		// idle. Idle's own 0.5 s therefore count from 10.0.
		m_Seat.StartSounds();
		ASSERT_EQ(m_Seat.m_soundState, SS_START_IDLE);
		ASSERT_EQ(Update(10.0f, 0, false), SS_IDLE);
	}

	CBaseServerVehicle m_Seat;
	CBaseEntity *m_pEntity = nullptr;
};
} // namespace

TEST_F(VehicleSoundsTest, ThrottleLeavesIdleOnlyAfterItsMinimumTimeThenClimbsTheGears)
{
	StartIdling();
	EXPECT_EQ(Loop(), "idle.wav");
	// 0.4 s have passed here and 0.6 s at the next update, one on each side of idle's minimum.
	EXPECT_EQ(Update(10.4f, 0, true), SS_IDLE) << "idle lasts at least 0.5 s";
	EXPECT_EQ(Update(10.6f, 0, true), SS_GEAR_0);
	EXPECT_EQ(Loop(), "gear0.wav");
	// The sound speed follows a rise at the gear's approach rate: 1.0 x 0.015 a step.
	EXPECT_EQ(Update(10.61f, 0.9f, true), SS_GEAR_0);
	EXPECT_FLOAT_EQ(m_Seat.m_flSpeedPercentage, 0.015f);
	// Written directly, because climbing from 0.015 to 0.35 at 0.015 a step would take more than
	// twenty updates. The speed passed in is the same, so the update leaves the value in gear 1.
	m_Seat.m_flSpeedPercentage = 0.35f;
	EXPECT_EQ(Update(10.62f, 0.35f, true), SS_GEAR_1) << "gear 1 at once, whatever the time";
	EXPECT_EQ(m_Seat.m_iSoundGear, 1);
	// Gear 2 waits for its minimum time before anything changes.
	m_Seat.m_flSpeedPercentage = 0.65f;
	EXPECT_EQ(Update(10.63f, 0.65f, true), SS_GEAR_2);
	EXPECT_EQ(Update(10.64f, 0.0f, false), SS_GEAR_2) << "a fall is taken at once, but gear 2 holds 0.5 s";
	EXPECT_EQ(m_Seat.m_flSpeedPercentage, 0.0f);
}

TEST_F(VehicleSoundsTest, SlowingDownFromAHighGearPlaysTheHighSpeedLoop)
{
	StartIdling();
	// The state is entered by hand with a start time two seconds before the update, so no minimum
	// time can hold it back.
	m_Seat.m_soundState = SS_GEAR_2_RESUME;
	m_Seat.m_soundStateStartTime = 9.0f;
	m_Seat.m_flSpeedPercentage = 0.7f;
	// Both slowdown loops run under the one state SS_SLOWDOWN. Sound gear 2 makes it take the wave
	// of the SS_SLOWDOWN_HIGHSPEED entry; sound gear 1, further down, takes the plain one.
	EXPECT_EQ(Update(11.0f, 0.7f, false), SS_SLOWDOWN);
	EXPECT_EQ(m_Seat.m_iSoundGear, 2);
	EXPECT_EQ(Loop(), "slowfast.wav");
	// Back in sound gear 1 the plain slowdown sound plays next time.
	m_Seat.m_soundState = SS_GEAR_1;
	m_Seat.m_flSpeedPercentage = 0.4f;
	EXPECT_EQ(Update(12.0f, 0.4f, false), SS_SLOWDOWN);
	EXPECT_EQ(Loop(), "slow.wav");
	// Throttle again resumes the gear; speed 0 idles.
	EXPECT_EQ(Update(12.1f, 0.4f, true), SS_GEAR_1_RESUME);
	// The throttle update left the seat in the resumed gear, so the slowdown is set again by hand.
	// The drop from 0.4 to 0.1 is taken in one update and lands below 0.3, in the lowest gear.
	m_Seat.m_soundState = SS_SLOWDOWN;
	EXPECT_EQ(Update(12.2f, 0.1f, false), SS_IDLE) << "sound gear 0";
}

TEST_F(VehicleSoundsTest, WaterStallsTheEngineAndLeavingItStartsAgain)
{
	StartIdling();
	// Drops what starting the engine emitted, so that the last sound in the list comes from the
	// updates in water.
	m_Engine.ClearSounds();
	EXPECT_EQ(Update(11.0f, 0, false, true), SS_SHUTDOWN_WATER);
	EXPECT_EQ(Loop(), "") << "the idle loop fades out";
	ASSERT_FALSE(m_Engine.SoundsEmitted().empty());
	EXPECT_EQ(m_Engine.SoundsEmitted().back().wave, "stall.wav") << "the state's one-shot";
	EXPECT_EQ(Update(11.1f, 0, false, true), SS_SHUTDOWN_WATER) << "stays while in water";
	// Out of the water the engine goes through its start state again instead of dropping straight
	// back into idle.
	EXPECT_EQ(Update(11.2f, 0, false, false), SS_START_IDLE);
	// Any gear drowns as well; a vehicle started in water starts as drowned.
	m_Seat.m_soundState = SS_GEAR_1;
	EXPECT_EQ(Update(11.3f, 0.4f, true, true), SS_SHUTDOWN_WATER);
	// Stopped and set to SS_NONE, the seat has no engine state to leave. The next update picks a
	// starting state by itself, without StartSounds, and the water decides which.
	m_Seat.StopSounds(0.0f);
	m_Seat.m_soundState = SS_NONE;
	EXPECT_EQ(Update(11.4f, 0, false, true), SS_START_WATER);
}

TEST_F(VehicleSoundsTest, TheSameLoopKeepsItsPatch)
{
	StartIdling();
	// Just the state is changed, so the patch that plays is still the idle loop. The start time of
	// 9.0 puts gear 2's 0.5 s well in the past by 11.0.
	m_Seat.m_soundState = SS_GEAR_2;
	m_Seat.m_soundStateStartTime = 9.0f;
	m_Seat.m_vehicleSounds.iszStateSounds[SS_GEAR_2] = "gear2.wav";
	m_Seat.m_flSpeedPercentage = 0.7f;
	EXPECT_EQ(Update(11.0f, 0.7f, false), SS_SLOWDOWN);
	// At 0.7 this patch plays slowfast.wav, the wave given to the resume state below. The pointer
	// is kept because a wave name alone could not tell a patch that plays on from a new one
	// started with the same wave.
	CSoundPatch *patch = m_Seat.m_pStateSound;
	ASSERT_NE(m_Seat.m_pStateSoundFade, nullptr) << "the idle loop fades";
	// The resume state that follows plays the slowdown's wave.
	m_Seat.m_vehicleSounds.iszStateSounds[SS_GEAR_2_RESUME] = "slowfast.wav";
	EXPECT_EQ(Update(11.1f, 0.7f, true), SS_GEAR_2_RESUME);
	EXPECT_EQ(m_Seat.m_pStateSound, patch) << "the same patch plays on";
	EXPECT_EQ(m_Seat.m_pStateSoundFade, nullptr) << "it does not fade out; the old fading loop is gone";
	EXPECT_FLOAT_EQ(CSoundEnvelopeController::Instance().GetVolume(patch), 1.0f);
}

TEST_F(VehicleSoundsTest, ACrashInAGearAboveTheLimitFallsThroughToTheBackwardWalk)
{
	vehiclesounds_t &sounds = m_Seat.m_vehicleSounds;
	// Read as least speed before the crash, least drop, gear limit and sound. From 200 to 100 the
	// drop of 100 passes the 50 of the first entry but not the 200 of the second; from 400 to 100
	// the drop of 300 passes both, and the hard crash wins. From 200 to 190 the drop of 10 passes
	// neither.
	sounds.crashSounds.AddToTail(vehicle_crashsound_t{100.0f, 50.0f, 1, "Car.Crash"});
	sounds.crashSounds.AddToTail(vehicle_crashsound_t{300.0f, 200.0f, 0, "Car.HardCrash"});
	StartIdling();
	struct Case
	{
		int gear;
		float last, now;
		const char *wave;   // none: no crash
	} cases[] = {
		{1, 200, 100, "crash.wav"},      // within the limit, the forward walk
		{2, 200, 100, "crash.wav"},      // above it: the backward walk still finds it
		{2, 400, 100, "hardcrash.wav"},  // the backward walk meets the hard crash first
		{1, 200, 190, nullptr},          // too small a drop
		{1, 100, 200, nullptr},          // faster is no crash
	};
	for (const Case &c : cases)
	{
		// Set anew for each case, since a crash leaves the seat in idle with its last speed
		// overwritten.
		m_Seat.m_soundState = SS_GEAR_1;
		m_Seat.m_iSoundGear = c.gear;
		m_Seat.m_lastSpeed = c.last;
		m_Engine.ClearSounds();
		// The fraction lies in the gear set by hand, 0.7 in gear 2 and 0.4 in gear 1, so the gear
		// is the same whether it is read before or after the update works it out from the speed.
		const float fraction = c.gear == 2 ? 0.7f : 0.4f;
		m_Seat.m_flSpeedPercentage = fraction;
		const int state = Update(20.0f, fraction, true, false, false, c.now);
		std::string played;
		// Other sounds may be emitted by the same update, so just the crash waves are collected.
		// They are joined into one string, and two crashes in one update would show up as a longer
		// name.
		for (const auto &sound : m_Engine.SoundsEmitted())
			played += sound.wave.find("crash") != std::string::npos ? sound.wave : "";
		EXPECT_EQ(played, c.wave ? c.wave : "") << c.gear << " " << c.last << " " << c.now;
		EXPECT_EQ(state == SS_IDLE, c.wave != nullptr);
		// A last speed of -1 lies below any speed from 0 up, so the update after a crash sees a
		// rise and cannot crash again.
		EXPECT_EQ(m_Seat.m_lastSpeed, c.wave ? -1.0f : c.now) << "idle sets the last speed to -1";
	}
}

TEST_F(VehicleSoundsTest, DebugLinesNameTheStatesAndTheSpeeds)
{
	CSpewCapture spew;
	{
		// The variable returns to its old value at the end of this block, while the captured text
		// stays available for the checks after it.
		CVarScope debug(g_debug_vehiclesound, "2");
		m_Seat.StartSounds();
		Update(10.0f, 0.25f, true);
	}
	EXPECT_TRUE(spew.Contains("Switched to state: 4 (SS_START_IDLE)\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("Switched to state: 5 (SS_IDLE)\n")) << spew.Text();
	// The two speeds differ because the 0.25 asked for is approached by one step of 1.0 x 0.015.
	EXPECT_TRUE(spew.Contains("Throttle: on, Reverse: off\nCurrentSpeed: 0.250  Sound Speed: 0.015\n")) << spew.Text();
	EXPECT_TRUE(spew.Contains("Stop NULL, start start.wav\n")) << spew.Text();
	// Numbers outside the range of states still get a name: the one below it reads as SS_NONE, the
	// one above it as SS_REVERSE.
	EXPECT_STREQ(SoundStateName(-4), "SS_NONE");
	EXPECT_STREQ(SoundStateName(99), "SS_REVERSE");
}

namespace
{
// The buggy at the origin in a world of floor pieces (tops at z 0), its
// driver seated and the entry animation over.
class VehicleExitTest : public VehicleTest
{
protected:
	void SetUp() override
	{
		VehicleTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
	}
	// floors: "minx maxx" pairs of floor pieces across y -512..512.
	void SeatDriver(const std::vector<std::pair<int, int>> &floors)
	{
		// Each piece is 64 thick with its top at 0, and whatever x range the pieces leave out is a
		// pit. The world is made before the car and the driver, so both have it from the start.
		std::string map;
		for (const auto &[from, to] : floors)
			map += "box " + std::to_string(from) + " -512 -64 " + std::to_string(to) + " 512 0\n";
		m_pWorld = std::make_unique<CTestWorld>(map.c_str());
		ASSERT_EQ(m_pWorld->Problems(), 0);
		m_pCar = SpawnVehicle<CPropVehicleDriveable>("prop_vehicle_driveable", kBuggyModel, kBuggyScript);
		m_pDriver = Make<CBasePlayer>("player");
		m_pDriver->SetAbsoluteOrigin(Vector(-60, 0, 0));
		m_pDriver->AssignViewOffset(Vector(0, 0, 64));
		m_pDriver->m_lifeState = 0;
		m_pCar->ReceiveUse(m_pDriver, m_pDriver, 1, 0.0f);
		ASSERT_EQ(m_pCar->m_hPlayer.Get(), m_pDriver);
		// Ends the entry at once instead of playing its frames; otherwise the tests would begin
		// with the entry animation still on.
		Seat()->FinishEntryExit(false, false);
		ASSERT_FALSE(m_pCar->m_bEnterAnimOn);
	}
	CFourWheelServerVehicle *Seat() { return m_pCar->m_pServerVehicle; }
	std::string Exit()
	{
		Vector eye;
		bool blocked = false;
		// A negative sequence means that no exit was chosen, and the flag then tells blocked exits
		// from a plain lack of them. The eye point is required by the call but not used here.
		const int sequence = Seat()->ChooseExitSequence(&eye, &blocked);
		return sequence < 0 ? (blocked ? "blocked" : "none") : m_pCar->SequenceName(sequence);
	}

	CTestGameRules m_Rules;
	std::unique_ptr<CTestWorld> m_pWorld;
	CPropVehicleDriveable *m_pCar = nullptr;
	CBasePlayer *m_pDriver = nullptr;
};
} // namespace

TEST_F(VehicleExitTest, AnExitNeedsGroundWithinReachAndEscapeExitsServeOnlyWhenNoneOtherIs)
{
	// The left exit ends at x -80, the right one at 80, the escape over the
	// roof at 0; the driver looks along +x, so of two clear exits the right one wins.
	struct Case
	{
		std::vector<std::pair<int, int>> floors;
		const char *exit;
	} cases[] = {
		{{{-512, 512}}, "exit_right"},
		{{{-512, -40}}, "exit_left"},
		{{{40, 512}}, "exit_right"},
		{{{-30, 30}}, "escape_top"},    // both sides over a pit
		{{{-512, -400}}, "blocked"},    // a pit everywhere
	};
	// Against the end points -80, 0 and 80: a floor up to -40 carries just the left exit, one from
	// 40 just the right, and one from -30 to 30 just the roof. The full floor carries all three,
	// and the escape is passed over. The strip ending at -400 carries none.
	for (const Case &c : cases)
	{
		SeatDriver(c.floors);
		EXPECT_EQ(Exit(), c.exit) << c.floors[0].first << ".." << c.floors[0].second;
		// The driver gets out before the car is removed, and the world goes last, after the
		// entities that stood in it. The next case then builds all three afresh.
		m_pDriver->LeaveCurrentVehicle();
		UTIL_RemoveEntity(m_pCar);
		UTIL_RemoveEntity(m_pDriver);
		m_pWorld.reset();
	}
}

TEST_F(VehicleExitTest, LeavingPlaysTheExitThenPutsTheDriverAtItsEnd)
{
	SeatDriver({{-512, 512}});
	// The pressed button is written straight into the player, and PassengerPostFrame answers it by
	// choosing an exit and starting its animation.
	m_pDriver->m_afButtonPressed = 0x20;
	Seat()->PassengerPostFrame(m_pDriver);
	ASSERT_TRUE(m_pCar->m_bExitAnimOn);
	EXPECT_STREQ(m_pCar->SequenceName(m_pCar->m_nSequence), "exit_right") << "the exit the driver faces";
	// Copied now, because the driver must land on exactly this point when the exit finishes. The
	// eye's end point is the same place raised by the view offset of 64 given in SeatDriver.
	const Vector ground = Seat()->m_vecCurrentExitEndPoint;
	EXPECT_NEAR(ground.x, 80.0f, 0.01f);
	EXPECT_NEAR(ground.z, 0.0f, 0.1f);
	EXPECT_EQ(m_pCar->m_vecEyeExitEndpoint, ground + Vector(0, 0, 64));
	ASSERT_NE(Seat()->m_hExitBlocker.Get(), nullptr) << "the end point is kept clear";
	EXPECT_EQ(m_pDriver->VehicleEntity(), m_pCar) << "still seated while the animation plays";

	// Finishing by hand stands in for the end of the animation: it moves the driver, removes the
	// blocker and empties the seat together.
	Seat()->FinishEntryExit(true, true);
	EXPECT_EQ(m_pDriver->VehicleEntity(), nullptr);
	EXPECT_EQ(m_pDriver->CurrentAbsOrigin(), ground);
	EXPECT_FALSE(m_pCar->m_bExitAnimOn);
	EXPECT_EQ(Seat()->m_hExitBlocker.Get(), nullptr);
	EXPECT_EQ(m_pCar->m_hPlayer.Get(), nullptr);
}

TEST_F(VehicleExitTest, WithEveryExitOverAPitTheDriverStepsOutToTheSide)
{
	// No exit animation ends over this floor, yet TryExit succeeds. The place it finds, x -90, is
	// over the pit too, since the floor stops at -400: this way out asks for clear space, not for
	// ground.
	SeatDriver({{-512, -400}});
	EXPECT_TRUE(Seat()->TryExit(m_pDriver));
	EXPECT_EQ(m_pDriver->VehicleEntity(), nullptr);
	EXPECT_FALSE(m_pCar->m_bExitAnimOn) << "no exit animation";
	// The first clear side: 90 units to the left of the buggy, 12 up.
	const Vector out = m_pDriver->CurrentAbsOrigin();
	EXPECT_NEAR(out.x, -90.0f, 0.001f);
	EXPECT_NEAR(out.y, 0.0f, 0.001f);
	EXPECT_NEAR(out.z, 12.0f, 0.001f);
}

namespace
{
// The buggy under other passenger roles: seats in "passenger" and "gunner",
// one seat naming an attachment the model lacks.
const char *const kThreeSeats =
	"\"vehicle_npc_passengers\" {"
	" \"passenger\" { \"target_attachment\" \"vehicle_passenger0\""
	"   \"entry\" { \"animation\" \"enter_late\" \"priority\" \"5\" }"
	"   \"Entry\" { \"animation\" \"enter_early\" \"priority\" \"1\" }"
	"   \"exit\" { \"animation\" \"exit_right\" } }"
	" \"gunner\" { \"target_attachment\" \"no_such_attachment\" }"
	" \"Passenger\" { \"target_attachment\" \"vehicle_passenger1\" } }";
// The same three seats in another order: gunner becomes role 0, and the two passenger seats change
// places. An index taken from the first model therefore points at a different seat here, while the
// names still fit.
const char *const kRolesReversed =
	"\"vehicle_npc_passengers\" {"
	" \"gunner\" { \"target_attachment\" \"no_such_attachment\" }"
	" \"passenger\" { \"target_attachment\" \"vehicle_passenger1\" }"
	" \"passenger\" { \"target_attachment\" \"vehicle_passenger0\" } }";

class NPCPassengerTest : public VehicleTest
{
protected:
	void SetUp() override
	{
		VehicleTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
		// Both models are the buggy with nothing but the key values replaced, so attachments and
		// sequences are the same and differences in the seats come from the text alone.
		AddModel("models/three_seats.mdl", "models/buggy.tmdl", [](MdlModel &m) { m.keyValues = kThreeSeats; });
		AddModel("models/roles_reversed.mdl", "models/buggy.tmdl", [](MdlModel &m) { m.keyValues = kRolesReversed; });
	}
	// Each call spawns another vehicle and points m_pCar at it; a test that needs the earlier one
	// has to keep its own pointer.
	CFourWheelServerVehicle *Seat(const char *model = "models/three_seats.mdl")
	{
		m_pCar = SpawnVehicle<CPropVehicleDriveable>("prop_vehicle_driveable", model, kBuggyScript);
		return m_pCar->m_pServerVehicle;
	}
	CBaseCombatCharacter *Npc() { return Make<CBaseCombatCharacter>("info_target"); }

	CTestGameRules m_Rules;
	CPropVehicleDriveable *m_pCar = nullptr;
};
} // namespace

TEST_F(NPCPassengerTest, KeysOfOneRoleGiveItSeveralSeatsAndOneRecordPerKeyInOrder)
{
	// The variable is set and the capture opened before the vehicle is spawned, so the listing is
	// caught at whatever point the roles are parsed.
	CVarScope debug(g_debug_npc_vehicle_roles, "1");
	CSpewCapture spew;
	CFourWheelServerVehicle *seat = Seat();
	EXPECT_EQ(seat->FreeSeatInRole(nullptr, MakePooledString("PASSENGER"), 0), 0) << "roles match in any case";

	const std::vector<CPassengerRole> &roles = seat->PassengerRoles();
	// Three keys make two roles, because "passenger" and "Passenger" count as one; its second seat
	// comes from the last key.
	ASSERT_EQ(roles.size(), 2u);
	ASSERT_EQ(roles[0].m_PassengerSeats.size(), 2u);
	ASSERT_EQ(roles[1].m_PassengerSeats.size(), 1u);
	const CPassengerSeat &front = roles[0].m_PassengerSeats[0];
	EXPECT_EQ(front.m_nAttachmentID, m_pCar->FindAttachmentByName("vehicle_passenger0"));
	EXPECT_EQ(roles[1].m_PassengerSeats[0].m_nAttachmentID, 0) << "no attachment of that name";
	// "entry" blocks in any case, in ascending priority; "priority" 0 when missing.
	ASSERT_EQ(front.m_EntryTransitions.size(), 2u);
	EXPECT_STREQ(front.m_EntryTransitions[0].m_strAnimationName, "enter_early");
	EXPECT_STREQ(front.m_EntryTransitions[1].m_strAnimationName, "enter_late");
	ASSERT_EQ(front.m_ExitTransitions.size(), 1u);
	EXPECT_EQ(front.m_ExitTransitions[0].m_nPriority, 0);

	// The records follow the keys and are not grouped by role: passenger, gunner, then the second
	// passenger seat. Record 2 is thus seat 1 of role 0.
	std::vector<std::pair<int, int>> records;
	for (const CPassengerInfo &info : seat->m_PassengerInfo)
		records.emplace_back(info.m_nRole, info.m_nSeat);
	EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));
	EXPECT_STREQ(seat->m_PassengerInfo[2].m_strSeatName, "vehicle_passenger1");

	const std::string attachment = std::to_string(front.m_nAttachmentID);
	const std::string back = std::to_string(roles[0].m_PassengerSeats[1].m_nAttachmentID);
	// The role keeps the pool's spelling of its name (the pool ignores case).
	const std::string text = spew.Text();
	// If the heading is missing, find returns npos, and substr would throw on it. Limiting it to
	// the text's size gives an empty string instead, and the comparison fails with a readable
	// message.
	EXPECT_EQ(text.substr(std::min(text.find("Passenger Roles"), text.size())),
		"Passenger Roles Parsed:\t2\n\n"
						   "\tPassenger Role:\t" + std::string(roles[0].m_strName) + " (2 seats)\n"
						   "\t\tAttachment: " + attachment + "\n\t\tEntries:\t2\n\t\t=====================\n"
						   "\t\t\tAnimation:\tenter_early\t(Priority 1)\n\t\t\tAnimation:\tenter_late\t(Priority 5)\n\n"
						   "\t\tExits:\t1\n\t\t=====================\n\t\t\tAnimation:\texit_right\t(Priority 0)\n"
						   "\t\tAttachment: " + back + "\n\t\tEntries:\t0\n\t\t=====================\n\n"
						   "\t\tExits:\t0\n\t\t=====================\n\n"
						   "\tPassenger Role:\tgunner (1 seats)\n"
						   "\t\tAttachment: 0\n\t\tEntries:\t0\n\t\t=====================\n\n"
						   "\t\tExits:\t0\n\t\t=====================\n\n");
}

TEST_F(NPCPassengerTest, SeatsTakeOneNPCEachAndRefusePlayersAndUnknownRoles)
{
	CFourWheelServerVehicle *seat = Seat();
	const string_t passenger = MakePooledString("passenger");
	const string_t gunner = MakePooledString("gunner");
	CBaseCombatCharacter *first = Npc(), *second = Npc();
	CBasePlayer *player = Make<CBasePlayer>("player");

	EXPECT_FALSE(seat->AddNPCPassenger(nullptr, passenger, 0));
	EXPECT_FALSE(seat->AddNPCPassenger(player, passenger, 0));
	EXPECT_FALSE(seat->AddNPCPassenger(first, MakePooledString("driver"), 0));
	EXPECT_FALSE(seat->AddNPCPassenger(first, passenger, 7)) << "no such seat";
	EXPECT_EQ(seat->FreeSeatInRole(first, passenger, 1), -1) << "only query kind 0";

	ASSERT_TRUE(seat->AddNPCPassenger(first, passenger, 0));
	EXPECT_TRUE(seat->AddNPCPassenger(first, passenger, 0)) << "it sits there already";
	EXPECT_FALSE(seat->AddNPCPassenger(second, passenger, 0)) << "taken";
	// A seat counts as free for the one who sits in it, so the first NPC is offered 0 again while
	// the second gets the next seat, 1.
	EXPECT_EQ(seat->FreeSeatInRole(first, passenger, 0), 0) << "its own seat";
	EXPECT_EQ(seat->FreeSeatInRole(second, passenger, 0), 1);
	EXPECT_EQ(seat->PassengerInSeat(0, 0), first);
	EXPECT_EQ(seat->PassengerSeatAttachment(first), m_pCar->FindAttachmentByName("vehicle_passenger0"));
	// Kind 0 gives the entry animations, of which this seat has two, and kind 1 the exits. Any
	// caller has to expect null, both for another kind and for someone who holds no seat.
	ASSERT_NE(seat->PassengerSeatAnimations(first, 1), nullptr);
	EXPECT_EQ(seat->PassengerSeatAnimations(first, 0)->size(), 2u);
	EXPECT_EQ(seat->PassengerSeatAnimations(first, 2), nullptr);
	EXPECT_EQ(seat->PassengerSeatAnimations(second, 0), nullptr) << "no passenger";

	Vector origin, local;
	QAngle angles;
	ASSERT_TRUE(seat->PassengerSeatWorld(first, &origin, &angles));
	Vector expected;
	QAngle expectedAngles;
	ASSERT_TRUE(m_pCar->AttachmentOriginAnglesByName("vehicle_passenger0", expected, expectedAngles));
	EXPECT_EQ(origin, expected);
	// The local form is relative to the vehicle, and either output may be null when it is not
	// wanted.
	ASSERT_TRUE(seat->PassengerSeatLocal(first, &local, nullptr));
	EXPECT_NEAR(local.x, 12.0f, 0.01f);
	EXPECT_FALSE(seat->PassengerSeatWorld(second, &origin, nullptr));

	// The seat without an attachment is the vehicle's own place.
	m_pCar->SetAbsoluteOrigin(Vector(10, 20, 30));
	ASSERT_TRUE(seat->AddNPCPassenger(second, gunner, 0));
	ASSERT_TRUE(seat->PassengerSeatWorld(second, &origin, &angles));
	EXPECT_EQ(origin, Vector(10, 20, 30));
	EXPECT_FALSE(seat->HasSeatInRole(gunner)) << "its one seat is taken";

	// Removal reports whether the character held a seat, so a stranger and a second removal both
	// return false.
	EXPECT_FALSE(seat->RemoveNPCPassenger(player));
	EXPECT_TRUE(seat->RemoveNPCPassenger(second));
	EXPECT_FALSE(seat->RemoveNPCPassenger(second));
	EXPECT_TRUE(seat->HasSeatInRole(gunner));
	// The vehicle entity hands its passengers to the seat.
	EXPECT_TRUE(m_pCar->AddPassenger(second, gunner, 0));
	EXPECT_EQ(seat->PassengerInSeat(1, 0), second);
	EXPECT_TRUE(m_pCar->RemovePassenger(second));
}

TEST_F(NPCPassengerTest, RestoredRecordsFindTheirSeatsByNameOrStayUnplaced)
{
	// Saved under the first model's order, read back under the reversed one.
	CFourWheelServerVehicle *saved = Seat();
	CBaseCombatCharacter *npc = Npc();
	ASSERT_TRUE(saved->AddNPCPassenger(npc, MakePooledString("passenger"), 1));
	std::vector<CPassengerInfo> records = saved->m_PassengerInfo;
	// With the indices wiped, role name and seat name are all that is left to find the seats by.
	for (CPassengerInfo &info : records)
		info.m_nRole = info.m_nSeat = -1;
	// Its seat name exists in the model but its role does not. Both have to match, so the record
	// keeps -1 for both indices.
	CPassengerInfo stray;
	stray.m_strRoleName = MakePooledString("driver");
	stray.m_strSeatName = MakePooledString("vehicle_passenger0");
	records.push_back(stray);

	CFourWheelServerVehicle *restored = Seat("models/roles_reversed.mdl");
	restored->m_PassengerInfo = records;
	restored->RestorePassengers();
	std::vector<std::pair<int, int>> found;
	for (const CPassengerInfo &info : restored->m_PassengerInfo)
		found.emplace_back(info.m_nRole, info.m_nSeat);
	// passenger/vehicle_passenger0 is seat 1 of role 1 now, gunner role 0,
	// passenger/vehicle_passenger1 seat 0 of role 1; "driver" names nothing.
	EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {1, 0}, {-1, -1}}));
	// The NPC was put in seat 1 of role 0; the same attachment is seat 0 of role 1 here, so it
	// followed the name and not the numbers.
	EXPECT_EQ(restored->PassengerInSeat(1, 0), npc);
	EXPECT_EQ(restored->m_PassengerInfo.size(), 4u) << "the model's seats add no records to restored ones";
}

TEST_F(NPCPassengerTest, ASavedVehicleKeepsItsSeatsByName)
{
	CFourWheelServerVehicle *seat = Seat();
	CPropVehicleDriveable *saved = m_pCar;
	CBaseCombatCharacter *npc = Npc();
	ASSERT_TRUE(seat->AddNPCPassenger(npc, MakePooledString("passenger"), 1));
	// Gives the turn a value other than zero, so that the check on the copy can tell a restored
	// field from an untouched one.
	seat->NPCTurnRight(12.0f);

	CPropVehicleDriveable *restored = Make<CPropVehicleDriveable>("prop_vehicle_driveable", "copy");
	ASSERT_TRUE(SaveAndRestoreState(saved, restored));
	CFourWheelServerVehicle *copy = restored->m_pServerVehicle;
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(copy->m_PassengerInfo.size(), 3u);
	EXPECT_EQ(copy->m_PassengerInfo[2].m_nRole, -1) << "indices wait for the names to be matched";
	EXPECT_STREQ(copy->m_PassengerInfo[2].m_strSeatName, "vehicle_passenger1");
	EXPECT_EQ(copy->m_flTurnDegrees, 12.0f);
	// This step matches the names to the model's seats. The copy has the same model, so the three
	// records get back the indices they had before saving.
	restored->AfterRestore();
	// (A buffer without a level's entity table gives handles back empty:
	// the seats are what this checks.)
	std::vector<std::pair<int, int>> found;
	for (const CPassengerInfo &info : copy->m_PassengerInfo)
		found.emplace_back(info.m_nRole, info.m_nSeat);
	EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));
}
