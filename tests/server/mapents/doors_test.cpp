// Brush doors: spawn geometry and keys, the open/close cycle with its outputs
// and area portals, use and lock feedback, turning doors choosing their
// sense, blocking (reversal, force-closed, the physics solver) and the moving
// sound's loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/contents.h"
#include "engine/imodelinfo.h"
#include "game_shared/entity/collisionproperty.h"
#include "iotest.h"
#include "nullphysicsenvironment.h"
#include "nullphysicsobject.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/tracefilter.h"
#include "server/effects/soundemittersystem.h"
#include "server/mapents/areaportal.h"
#include "server/mapents/doors.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "testpairhash.h"
#include "tier1/strtools.h"

namespace
{
// MakeDoor wires each of these to the probe with the output's own name as the parameter, so Fired
// can return plain names to compare.
const char *const kOutputs[] = {"OnOpen", "OnClose", "OnFullyOpen", "OnFullyClosed", "OnBlockedOpening",
	"OnBlockedClosing", "OnUnblockedOpening", "OnUnblockedClosing"};

// Takes damage and counts it.
class CDamageProbe : public CIoTestEntity
{
public:
	// Records the amount and goes no further, so the probe has no health to lose and survives any
	// number of hits.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.m_flDamage);
		return 1;
	}
	std::vector<float> m_Damage;
};

// Keeps the fluid asked for; simulates nothing.
class CFluidRecorder final : public CNullPhysicsEnvironment
{
public:
	CFluidRecorder() { m_bSimulating = false; }
	// Returning null means no controller is made, and the water test expects that null back from
	// CreateWaterVolume. The parameters are copied, so they can be read after the call.
	IPhysicsFluidController *CreateFluidController(IPhysicsObject *object, const PhysFluidParams &params) override
	{
		m_pObject = object;
		m_Params = params;
		return nullptr;
	}
	IPhysicsObject *m_pObject = nullptr;
	PhysFluidParams m_Params{};
};

// Doors here are driven by hand. Tests call RunMoveDone or a think directly instead of simulating,
// place a door half way themselves, and read its outputs through a probe entity.
class DoorTest : public IoTest
{
protected:
	void SetUp() override
	{
		IoTest::SetUp();
		// Tick count and time are set as a pair, and Advance keeps them in step.
		m_Engine.Globals().m_nTickCount = 1000;
		m_Engine.Globals().m_flCurTime = TickToTime(1000);
		// A slab 16 thick (x), 64 wide, 96 high; a leaf 64 long from its hinge.
		m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-8, -32, 0), Vector(8, 32, 96));
		m_Engine.AddModel("*2", MODEL_TYPE_BRUSH, Vector(0, -4, 0), Vector(64, 4, 96));
		m_Engine.AddSoundScript("DoorSound.DefaultLocked", {"doors/locked.wav"});
		m_Engine.AddSoundScript("DoorSound.DefaultMove", {"doors/move.wav"});
		m_Engine.AddSoundScript("DoorSound.DefaultArrive", {"doors/arrive.wav"});
		m_pProbe = Make<CIoTestEntity>("info_target", "probe");
		m_pPlayer = Make<CIoTestEntity>("player", "alice");
		// Marks the test entity as a player, which the use and lock feedback tests rely on.
		m_pPlayer->m_bPlayer = true;
	}

	// Makes a door with each output wired to the probe. Flags, keys and origin are all set before
	// SpawnEntity, because spawning works out the closed and open places from them.
	template <class T = CBaseDoor>
	T *MakeDoor(const char *classname, const char *name, int spawnflags,
		std::vector<std::pair<const char *, const char *>> keys, const Vector &origin = Vector(0, 0, 0))
	{
		T *door = Make<T>(classname, name);
		door->m_spawnflags = spawnflags;
		// The comparison gives 0 for equal names, so "func_door_rotating" gets the hinged leaf
		// "*2" and any other class the slab "*1".
		door->ApplyKeyValue("model", V_CompareNoCase(classname, "func_door_rotating") ? "*1" : "*2");
		for (const char *output : kOutputs)
			door->ApplyKeyValue(output, (std::string("probe,TakeString,") + output + ",0,-1").c_str());
		for (const auto &[key, value] : keys)
			EXPECT_TRUE(door->ApplyKeyValue(key, value)) << key;
		door->AssignLocalOrigin(origin);
		door->SpawnEntity();
		return door;
	}
	// The usual door: it opens upwards, can be used by a player (0x100) and has a lip of 8, which
	// gives a travel of 86 with the 96 high slab.
	CBaseDoor *MakeDoor1(int spawnflags = 0x100, const char *wait = "3")
	{
		return MakeDoor("func_door", "door1", spawnflags, {{"wait", wait}, {"lip", "8"}, {"movedir", "-90 0 0"}});
	}
	CAreaPortal *MakePortal(const char *target)
	{
		CAreaPortal *portal = Make<CAreaPortal>("func_areaportal");
		portal->ApplyKeyValue("portalnumber", "0");
		portal->ApplyKeyValue("target", target);
		portal->SpawnEntity();
		return portal;
	}
	// The outputs delivered to the probe since the last call, in order.
	std::vector<std::string> Fired()
	{
		// Outputs go through the event queue, so it is serviced first. Otherwise the list would
		// lack those just fired.
		ServiceEntityEventQueue();
		std::vector<std::string> fired;
		for (const auto &received : m_pProbe->m_Received)
			fired.push_back(received.value.String());
		m_pProbe->m_Received.clear();
		return fired;
	}
	// Counts since the start of the test, not since the last call, so expected numbers keep
	// growing through a test.
	int CountSounds(const char *wave)
	{
		int count = 0;
		for (const auto &sound : m_Engine.SoundsEmitted())
			count += sound.wave == wave;
		return count;
	}
	// The time is worked out from the new tick count, so a step is rounded to whole ticks and the
	// clock never disagrees with the count.
	void Advance(float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_nTickCount += TimeToTick(seconds);
		globals.m_flCurTime = TickToTime(globals.m_nTickCount);
	}

	CIoTestEntity *m_pProbe = nullptr;
	CIoTestEntity *m_pPlayer = nullptr;
};
} // namespace

TEST_F(DoorTest, SpawnTravelsTheSizeLessTheLipAndTakesDefaults)
{
	CBaseDoor *door = MakeDoor1();
	EXPECT_NEAR(door->m_vecMoveDir.z, 1.0f, 1e-6f) << "\"movedir\" -90 0 0 points up";
	EXPECT_NEAR(door->m_vecPosition2.z - door->m_vecPosition1.z, 86.0f, 1e-4f) << "96 - 2 - lip 8";
	EXPECT_FLOAT_EQ(door->m_flSpeed, 100.0f) << "speed 0 becomes 100";
	EXPECT_EQ(door->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(door->GetCapabilityFlags() & 0x210, 0x210) << "single use press, found within a radius";
	EXPECT_FLOAT_EQ(door->GetActionDelay(), 3.0f);
	EXPECT_STREQ(door->m_NoiseMoving, "DoorSound.DefaultMove");
	EXPECT_STREQ(door->m_ls.sUnlockedSound, "DoorSound.Null");

	CBaseDoor *water = MakeDoor("func_water", "pool", 0, {{"locked_sentence", "9"}, {"unlocked_sentence", "9"}});
	EXPECT_TRUE(water->m_spawnflags & SF_DOOR_SILENT);
	EXPECT_FALSE(water->WantsPhysicsSaved());
	EXPECT_TRUE(door->WantsPhysicsSaved());
	// The two tables differ in length: 9 is a valid locked group but lies past the end of the
	// unlocked ones, so the same number gives a name here and null below.
	EXPECT_STREQ(water->m_ls.sLockedSentence, "NG");
	EXPECT_EQ(water->m_ls.sUnlockedSentence, nullptr) << "unlocked groups end at 8";

	// Sentence numbers outside their table (or not numbers) are reported and
	// leave the number at 0, no group.
	const struct
	{
		// The fraction in 3.7 is cut off without a report. 256 and 516 would turn into 0 and 4 if
		// cut down to a byte, and the last value does not fit a 32-bit int, so the range has to be
		// checked before the number is narrowed.
		const char *key, *value;
		int number;
		bool reported;
	} numbers[] = {
		{"locked_sentence", "9", 9, false},	  {"locked_sentence", "3.7", 3, false},
		{"locked_sentence", "10", 0, true},	  {"locked_sentence", "-1", 0, true},
		{"locked_sentence", "256", 0, true},  {"locked_sentence", "516", 0, true},
		{"locked_sentence", "none", 0, true}, {"unlocked_sentence", "8", 8, false},
		{"unlocked_sentence", "9", 0, true},  {"unlocked_sentence", "99999999999", 0, true},
	};
	for (const auto &n : numbers)
	{
		// A new capture for each row keeps the reports of earlier rows out of the comparison.
		CSpewCapture capture;
		CBaseDoor *keyed = MakeDoor("func_door", "keyed", 0, {{n.key, n.value}});
		const bool locked = !strcmp(n.key, "locked_sentence");
		EXPECT_EQ(locked ? keyed->m_bLockedSentence : keyed->m_bUnlockedSentence, n.number) << n.key << " " << n.value;
		const std::string report = std::string("Map key \"") + n.key + "\" has a bad value \"" + n.value + "\"\n";
		EXPECT_EQ(capture.DevText(), n.reported ? report : "") << n.key << " " << n.value;
	}

	// "movedir" 0 90 0 points along y, where the slab is 64 wide. With no lip the travel is 64 - 2
	// = 62, and the door stands there from the start.
	CBaseDoor *open = MakeDoor("func_door", "open", SF_DOOR_START_OPEN, {{"movedir", "0 90 0"}});
	EXPECT_EQ(open->m_toggle_state, TS_AT_TOP);
	EXPECT_NEAR(open->GetLocalOrigin().y, 62.0f, 1e-4f) << "starts at the open place";

	CSpewCapture spew;
	// The flag and the key each ask for a collision group of their own. The flag wins, and the
	// warning says that the key was dropped.
	CBaseDoor *conflicting = MakeDoor("func_door", "c", SF_DOOR_NONSOLID_TO_PLAYER, {{"ignoredebris", "1"}});
	EXPECT_EQ(conflicting->m_CollisionGroup, 15);
	EXPECT_NE(spew.Text(SPEW_WARNING).find("with conflicting collision settings, removing ignoredebris"),
		std::string::npos);
}

TEST_F(DoorTest, UseOpensWaitsClosesAndDrivesItsPortal)
{
	// The target is written in capitals while the door is called "door1", so the match has to
	// ignore case.
	CAreaPortal *portal = MakePortal("DOOR1");
	CBaseDoor *door = MakeDoor1();
	// Called once both the portal and the door exist, since the door looks the portal up by name.
	// A new portal is not closed until this runs.
	door->ActivateOnLevelStart();
	EXPECT_EQ(portal->m_state, 0) << "a closed door closes its portal at level start";

	door->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	EXPECT_EQ(door->m_toggle_state, TS_GOING_UP);
	EXPECT_EQ(portal->m_state, 1);
	EXPECT_NEAR(door->m_vecVelocity.z, 100.0f, 1e-3f);
	EXPECT_EQ(Fired(), std::vector<std::string>{"OnOpen"});

	door->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	EXPECT_EQ(Fired(), std::vector<std::string>{}) << "use is ignored while moving";

	// Ends the current move at once and puts the door at its goal, so no simulation is needed
	// between the steps.
	door->RunMoveDone();
	EXPECT_EQ(door->m_toggle_state, TS_AT_TOP);
	EXPECT_NEAR(door->GetLocalOrigin().z, 86.0f, 1e-4f);
	EXPECT_EQ(Fired(), std::vector<std::string>{"OnFullyOpen"});
	// The wait is kept as a move-done time on the door's own clock, not as a think. The next
	// RunMoveDone therefore ends the wait and starts the closing.
	EXPECT_NEAR(door->m_flMoveDoneTime - door->m_flLocalTime, 3.0f, 1e-4f) << "closes after \"wait\"";

	door->RunMoveDone();
	EXPECT_EQ(door->m_toggle_state, TS_GOING_DOWN);
	EXPECT_EQ(Fired(), std::vector<std::string>{"OnClose"});
	door->RunMoveDone();
	EXPECT_EQ(door->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(Fired(), std::vector<std::string>{"OnFullyClosed"});
	EXPECT_EQ(portal->m_state, 1) << "the portal stays open a moment after the door shuts";
	// The tolerance of 0.02 s leaves room for the think time being rounded to a tick.
	EXPECT_NEAR(door->NextThinkTimeOrNever("CloseAreaportalThink") - gpGlobals->m_flCurTime, 0.5f, 0.02f);
	door->CloseAreaPortalsThink();
	EXPECT_EQ(portal->m_state, 0);

	// One opening and one closing, each with a moving and an arriving sound.
	EXPECT_EQ(CountSounds("doors/move.wav"), 2);
	EXPECT_EQ(CountSounds("doors/arrive.wav"), 2);
}

TEST_F(DoorTest, WaitMinusOneStaysOpenAndToggleDoorClosesOnUse)
{
	CBaseDoor *door = MakeDoor1(0x100, "-1");
	door->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	door->RunMoveDone();
	EXPECT_EQ(door->m_toggle_state, TS_AT_TOP);
	// -1 stands for no move-done time at all, so nothing is pending that could close the door.
	EXPECT_EQ(door->m_flMoveDoneTime, -1.0f) << "never closes by itself";
	door->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	EXPECT_EQ(door->m_toggle_state, TS_AT_TOP) << "use on an open door without 0x20 does nothing";

	// No "wait" is given here: the flag alone keeps the door open, and it also lets a second use
	// close it.
	CBaseDoor *toggle = MakeDoor("func_door", "t", 0x100 | SF_DOOR_NO_AUTO_RETURN, {{"movedir", "-90 0 0"}});
	toggle->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	toggle->RunMoveDone();
	EXPECT_EQ(toggle->m_flMoveDoneTime, -1.0f);
	toggle->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
	EXPECT_EQ(toggle->m_toggle_state, TS_GOING_DOWN);
}

TEST_F(DoorTest, InputsRespectTheLock)
{
	// The lock bars Open and Toggle but not Close. Locking a door on its way up does not stop it,
	// Close then turns it round, and the last Open is refused because the lock still holds.
	CBaseDoor *door = MakeDoor1(0x100 | SF_DOOR_LOCKED);
	const struct
	{
		const char *input;
		const char *value;
		int state;
	} steps[] = {
		{"Open", "", TS_AT_BOTTOM},   {"Toggle", "", TS_AT_BOTTOM}, {"Unlock", "", TS_AT_BOTTOM},
		{"Toggle", "", TS_GOING_UP},  {"Lock", "", TS_GOING_UP},    {"Close", "", TS_GOING_DOWN},
		{"Open", "", TS_GOING_DOWN},
		{"SetSpeed", "50", TS_GOING_DOWN},
	};
	for (const auto &step : steps)
	{
		variant_t value;
		// The values are passed as strings, as map connections pass them, so "SetSpeed" also has
		// to turn "50" into a number.
		value.AssignString(MakePooledString(step.value));
		door->ReceiveInput(step.input, nullptr, nullptr, value, 0);
		EXPECT_EQ(door->m_toggle_state, step.state) << step.input;
		// Half way, so that the next move does not end at once.
		door->AssignLocalOrigin(Vector(0, 0, 40));
	}
	EXPECT_FLOAT_EQ(door->m_flSpeed, 50.0f);

	// This input moves the door without starting a move, so the place changes from 40 to 86 while
	// the state stays as the steps above left it.
	variant_t zero;
	zero.AssignString(MakePooledString("0"));
	door->ReceiveInput("SetToggleState", nullptr, nullptr, zero, 0);
	EXPECT_NEAR(door->GetLocalOrigin().z, 86.0f, 1e-4f) << "0 puts it at the open place";
	EXPECT_EQ(door->m_toggle_state, TS_GOING_DOWN) << "without changing the state";

	// Any value but 0 is the closed place, however far outside the int range.
	variant_t one, huge;
	one.AssignString(MakePooledString("1"));
	huge.AssignString(MakePooledString("1e30"));
	door->ReceiveInput("SetToggleState", nullptr, nullptr, one, 0);
	const float closedZ = door->GetLocalOrigin().z;
	EXPECT_GT(std::fabs(closedZ - 86.0f), 1.0f);
	// The door goes back to the open place first. Otherwise it would already be at the closed one,
	// and an ignored "1e30" would pass the check.
	door->ReceiveInput("SetToggleState", nullptr, nullptr, zero, 0);
	door->ReceiveInput("SetToggleState", nullptr, nullptr, huge, 0);
	EXPECT_NEAR(door->GetLocalOrigin().z, closedZ, 1e-4f);
}

TEST_F(DoorTest, LockFeedbackDebouncesSoundAndSentences)
{
	LoadSentenceFile();
	// Sentences of another group come first, so a sentence's index in the
	// file differs from its number in its group.
	for (const char *name : {"XX0", "XX1", "XX2", "NA0", "NA1"})
		m_Engine.AddSentence(name);
	// A player using a door made without 0x100 hears it locked, locked or not.
	CBaseDoor *door = MakeDoor("func_door", "door2", 0, {{"locked_sentence", "1"}});
	// Each wait counts from the previous use, so the uses fall at about 0, 0.5, 1.1, 6.1, 7.3 and
	// 14.3 s; the totals are cumulative. The sound is held back at 0.5 s but plays at 1.1 s. The
	// sentence is still held back at 1.1 s and comes again at 6.1 s, so the two have separate
	// delays.
	const struct
	{
		float after;
		int sounds, sentences;
	} steps[] = {{0.0f, 1, 1}, {0.5f, 1, 1}, {0.6f, 2, 1}, {5.0f, 3, 2}, {1.2f, 4, 2}, {7.0f, 5, 3}};
	for (const auto &step : steps)
	{
		Advance(step.after);
		door->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
		EXPECT_EQ(CountSounds("doors/locked.wav"), step.sounds) << gpGlobals->m_flCurTime;
		EXPECT_EQ(static_cast<int>(m_Engine.SentencesPlayed().size()), step.sentences) << gpGlobals->m_flCurTime;
	}
	EXPECT_EQ(door->m_toggle_state, TS_AT_BOTTOM);
	// The group is walked in order and starts again after its last sentence.
	std::vector<int> order;
	for (const auto &played : m_Engine.SentencesPlayed())
		order.push_back(played.sentenceIndex);
	// Counting from 0, the three XX sentences take indexes 0 to 2, so NA0 is 3 and NA1 is 4. The
	// third sentence played is NA0 again.
	EXPECT_EQ(order, (std::vector<int>{3, 4, 3}));

	// A button's sound debounces 0.5 s.
	locksound_t record{};
	record.sLockedSound = MakePooledString("DoorSound.DefaultLocked");
	// The record is zeroed and separate from the door's own, so the use at the end of the table
	// does not hold this sound back. The two calls add 2 to the 5 sounds already counted.
	PlayLockFeedback(door, &record, true, true);
	Advance(0.51f);
	PlayLockFeedback(door, &record, true, true);
	EXPECT_EQ(CountSounds("doors/locked.wav"), 7);
}

TEST_F(DoorTest, TurningDoorSwingsAwayFromThePlayerUnlessOneWay)
{
	// At yaw 0 the leaf lies along +x. A player at y -64 sends it to 90, towards +y, and one at y
	// 64 sends it to -90, so the free end moves away from the player. The one-way flag keeps 90
	// whichever side the player is on.
	const struct
	{
		int flags;
		float yaw;
		Vector player;
		float target;
	} cases[] = {
		{0x100, 0.0f, Vector(32, -64, 0), 90.0f},
		{0x100, 0.0f, Vector(32, 64, 0), -90.0f},
		{0x100 | SF_DOOR_ONEWAY, 0.0f, Vector(32, 64, 0), 90.0f},
		// Closed at 90: the far side turns back to 0, not round to -180.
		{0x100, 90.0f, Vector(-64, 32, 0), 0.0f},
		{0x100, 90.0f, Vector(64, 32, 0), 180.0f},
	};
	for (const auto &c : cases)
	{
		// Built without MakeDoor because the closed yaw has to be set before the door spawns.
		CRotDoor *door = Make<CRotDoor>("func_door_rotating", "rot");
		door->m_spawnflags = c.flags;
		door->ApplyKeyValue("model", "*2");
		door->ApplyKeyValue("distance", "90");
		door->AssignLocalAngles(QAngle(0, c.yaw, 0));
		door->SpawnEntity();
		m_pPlayer->SetAbsoluteOrigin(c.player);
		door->ReceiveUse(m_pPlayer, m_pPlayer, USE_ON, 0.0f);
		EXPECT_FLOAT_EQ(door->m_vecFinalAngle.y, c.target) << c.yaw << " from " << c.player.y;
		// Removes the door before the next case makes one with the same name at the same place.
		UTIL_RemoveEntity(door);
	}
}

TEST_F(DoorTest, BlockedDoorReversesUnlessForcedClosed)
{
	CDamageProbe *crate = Make<CDamageProbe>("prop_crate");
	// Lets the crate be hurt. The crate in the solver test is left without this, and there the
	// door sets it apart instead.
	crate->StoreTakeDamageMode(2);
	CBaseDoor *door = MakeDoor("func_door", "door3", 0, {{"dmg", "5"}, {"movedir", "-90 0 0"}});
	door->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
	door->AssignLocalOrigin(Vector(0, 0, 40));
	// Throws away the "OnOpen" from opening, so the list compared below starts with the blocking.
	Fired();
	door->BlockBegins(crate);
	door->HandleBlocked(crate);
	EXPECT_EQ(door->m_toggle_state, TS_GOING_DOWN) << "opening reverses";
	door->BlockEnds(crate);
	// The block began while opening but ended while closing. The unblocked output follows the
	// direction at the end, so the pair does not match.
	EXPECT_EQ(Fired(), (std::vector<std::string>{"OnBlockedOpening", "OnClose", "OnUnblockedClosing"}));
	EXPECT_EQ(crate->m_Damage, std::vector<float>{5.0f});

	door->ApplyKeyValue("forceclosed", "1");
	// The door is already closing, so this checks that it keeps going down. The blocker is still
	// hurt a second time.
	door->HandleBlocked(crate);
	EXPECT_EQ(door->m_toggle_state, TS_GOING_DOWN) << "a force-closed door never reverses";
	EXPECT_EQ(crate->m_Damage.size(), 2u);
}

TEST_F(DoorTest, SameNamedDoorsReverseTogetherAndOnlyAGroupRealigns)
{
	CBaseDoor *a = MakeDoor("func_door", "pair", 0, {{"movedir", "-90 0 0"}, {"wait", "2"}});
	CBaseDoor *b = MakeDoor("func_door", "pair", 0, {{"movedir", "-90 0 0"}, {"wait", "2"}}, Vector(100, 0, 0));
	a->ActivateOnLevelStart();
	EXPECT_FALSE(a->m_bDoorGroup) << "different origins";
	a->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
	b->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
	a->AssignLocalOrigin(Vector(0, 0, 40));
	b->AssignLocalOrigin(Vector(100, 0, 40));
	// Only the first door is told about the blocker. The second turns back because it shares the
	// name.
	a->HandleBlocked(m_pProbe);
	EXPECT_EQ(a->m_toggle_state, TS_GOING_DOWN);
	EXPECT_EQ(b->m_toggle_state, TS_GOING_DOWN);
	// Copying the first door's place would have put this one at x 0.
	EXPECT_EQ(b->GetLocalOrigin().x, 100.0f) << "not realigned";
}

TEST_F(DoorTest, ForceClosedDamagingDoorHandsAPhysicsBlockerToASolver)
{
	CTestPairHash pairs;
	// The global pair table is replaced for this test and put back in its last line, before the
	// local one goes out of scope.
	IPhysicsObjectPairHash *saved = g_pEntityPairHash;
	g_pEntityPairHash = &pairs;
	CDamageProbe *crate = Make<CDamageProbe>("prop_physics");
	crate->SetMoveKind(MOVETYPE_VPHYSICS);
	// Starts from group 0, so both the change to debris and the return to the original group can
	// be seen.
	crate->StoreCollisionGroup(0);
	crate->CollisionProp()->SetSolidKind(SOLID_BBOX);
	CBaseDoor *door = MakeDoor("func_door", "door4", 0, {{"dmg", "5"}, {"forceclosed", "1"}});

	door->HandleBlocked(crate);
	EXPECT_TRUE(crate->m_Damage.empty()) << "a physics object that takes no damage is set apart instead";
	EXPECT_TRUE(PhysEntityPairCollisionsDisabled(door, crate));
	EXPECT_EQ(crate->m_CollisionGroup, COLLISION_GROUP_DEBRIS);
	CTraceFilterEntity doorFilter(door, 0);
	EXPECT_FALSE(doorFilter.AcceptsEntity(crate, MASK_SOLID_BASE)) << "the door's traces pass over the crate";
	auto *solver = static_cast<CPhysicsEntitySolver *>(gEntList.FindEntityOfClass(nullptr, "physics_entity_solver"));
	ASSERT_NE(solver, nullptr);
	EXPECT_NEAR(solver->NextThinkTimeOrNever() - gpGlobals->m_flCurTime, 4.0f, 0.02f);
	// Blocking again with the same crate must not stack a second solver. The search below starts
	// after the first one, so it would find an extra.
	door->HandleBlocked(crate);
	EXPECT_EQ(gEntList.FindEntityOfClass(solver, "physics_entity_solver"), nullptr) << "one solver per pair";

	// Run by hand instead of waiting 4 s. Ending the solver lets the pair collide again and gives
	// the crate its old collision group.
	solver->RunThink();
	gEntList.CleanupDeleteList();
	EXPECT_FALSE(PhysEntityPairCollisionsDisabled(door, crate));
	EXPECT_EQ(crate->m_CollisionGroup, 0);
	CTraceFilterEntity laterFilter(door, 0);
	EXPECT_TRUE(laterFilter.AcceptsEntity(crate, MASK_SOLID_BASE));

	// A solver whose blocker went leaves the mover's pairs alone.
	CDamageProbe *box = Make<CDamageProbe>("prop_physics");
	CBaseEntity *second = CreateEntityPhysicsSolver(door, box, true, 4.0f);
	// An unrelated pair that involves the same door. Clearing all of the door's pairs when the box
	// can no longer be found would lose it.
	pairs.AddObjectPair(door, m_pProbe);
	// The blocker has to be gone before its solver is removed, as that is the case under test.
	// Each removal is followed by a clean-up so that it takes effect in this order.
	UTIL_RemoveEntity(box);
	gEntList.CleanupDeleteList();
	UTIL_RemoveEntity(second);
	gEntList.CleanupDeleteList();
	EXPECT_TRUE(PhysEntityPairCollisionsDisabled(door, m_pProbe));
	g_pEntityPairHash = saved;
}

TEST_F(DoorTest, MovingSoundLoopsOnlyWithALength)
{
	// 0 stands for a sound whose length is not known. Restarting after its length would then mean
	// restarting without a pause, so no think is set.
	for (float length : {0.0f, 1.5f})
	{
		m_Engine.SetSoundDuration("doors/move.wav", length);
		CBaseDoor *door = MakeDoor("func_door", "looped", 0, {{"loopmovesound", "1"}});
		door->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
		const float next = door->NextThinkTimeOrNever("MovingSound");
		if (length == 0.0f)
			EXPECT_EQ(next, -1.0f) << "a sound without a length is not restarted every tick";
		else
			EXPECT_NEAR(next - gpGlobals->m_flCurTime, 1.5f, 0.02f);
		// Arriving has to end the loop both ways: the pending restart is cancelled and the wave
		// itself is stopped.
		door->RunMoveDone();
		EXPECT_EQ(door->NextThinkTimeOrNever("MovingSound"), -1.0f);
		EXPECT_EQ(m_Engine.SoundsStopped().back().wave, "doors/move.wav");
		UTIL_RemoveEntity(door);
	}
}

TEST_F(DoorTest, WaterFloatsObjectsBelowAPlaneOneUnitUnderItsTop)
{
	CFluidRecorder environment;
	IPhysicsEnvironment *saved = g_pPhysicsEnvironment;
	g_pPhysicsEnvironment = &environment;
	CBaseDoor *water = MakeDoor("func_water", "pool", 0, {}, Vector(0, 0, 40));
	// Serves only as an identity here: the test checks that this very object is handed on to the
	// environment.
	CNullPhysicsObject shadow;
	EXPECT_EQ(CreateWaterVolume(water, &shadow), nullptr);
	// Put back straight after the call, as the recorder is a local object and must not stay
	// reachable through the global.
	g_pPhysicsEnvironment = saved;
	EXPECT_EQ(environment.m_pObject, &shadow);
	EXPECT_EQ(environment.m_Params.surfaceNormal, Vector(0, 0, 1));
	// The pool stands at z 40 and is 96 high, so its top is at 136 and the plane lies at 135.
	EXPECT_FLOAT_EQ(environment.m_Params.surfaceDist, 40.0f + 96.0f - 1.0f);
	EXPECT_EQ(environment.m_Params.contents, 0x20);
	EXPECT_EQ(environment.m_Params.pGameData, water);
	EXPECT_NE(water->CollisionProp()->SolidFlagBits() & 0x20, 0) << "a volume of water contents";
}
