// Prop doors on the game's door model: the sounds its "door_options" give
// and the map keys that win, a door without a model, the open angles, the
// locked door, the handle event, master and slaves, the auto return, the
// doubled "OnClose", and which way a player's door swings.
#include "propfixture.h"

#include "iotestentity.h"
#include "server/core/io/eventqueue.h"
#include "server/mapents/smallbrushes.h"
#include "server/physics/propdoor.h"
#include "spewcapture.h"
#include "testpaths.h"

namespace
{
const char kDoorModel[] = "models/props/door.mdl";

// Doors spawned here are wired to one probe entity: SpawnDoor points four outputs of a door at it,
// and Fired turns what arrived into strings. RunFor advances thinks but not movement, so a test
// ends a swing or a wait itself with RunMoveDone.
class PropDoorTest : public proptest::PropTest
{
protected:
	void SetUp() override
	{
		PropTest::SetUp();
		// The base SetUp leaves tick 100 and time 10; here the time is derived from the tick, as
		// RunFor does later, so that clock and tick agree from the spawn on.
		m_Engine.Globals().m_nTickCount = 1000;
		m_Engine.Globals().m_flCurTime = TickToTime(1000);
		MdlModel model;
		std::string error;
		ASSERT_TRUE(testmodels::ModelFromTextFile(std::string(ZYR_SOURCE_DIR) + "/game/models/props/door.tmdl",
			model, error))
			<< error;
		model.name = kDoorModel;
		const int index = m_Models.Add(kDoorModel, model, &error);
		ASSERT_GT(index, 0) << error;
		// The leaf is 4 units thick and reaches 48 units along +y from the hinge at the origin.
		// The engine is handed a pointer into this entry, whose set points at its own part and
		// text, so the entry must never move; a std::list guarantees that.
		m_Collide.emplace_back(Vector(-2, 0, 0), Vector(2, 48, 96), "solid { \"index\" \"0\" \"mass\" \"40\" }");
		m_Engine.SetCollisionModelSet(index, &m_Collide.back().set);
		m_pProbe = Make<CIoTestEntity>("info_target", "probe");
	}

	CPropDoorRotating *SpawnDoor(const char *name, std::vector<std::pair<const char *, const char *>> keys = {})
	{
		// The list is taken by value because the name and the outputs are appended to it. They
		// come after the caller's keys, and SpawnProp applies the keys in this order.
		keys.push_back({"targetname", name});
		static const char *const kOutputs[] = {"OnOpen", "OnClose", "OnFullyOpen", "OnFullyClosed"};
		// This owns the text that the key list only points to, so it has to live until SpawnProp
		// has returned. For a door "pair" the first entry reads
		// "probe,TakeString,pair:OnOpen,0,-1": no delay and no limit on how often it fires.
		std::vector<std::string> targets;
		for (const char *output : kOutputs)
			targets.push_back(std::string("probe,TakeString,") + name + ":" + output + ",0,-1");
		// A second loop takes the pointers, once the vector has stopped growing. A c_str() taken
		// while strings are still being pushed could dangle, since a reallocation moves the
		// strings and short ones hold their characters inside themselves.
		for (size_t i = 0; i < targets.size(); ++i)
			keys.push_back({kOutputs[i], targets[i].c_str()});
		return SpawnProp<CPropDoorRotating>(kDoorModel, "prop_door_rotating", keys);
	}

	// The outputs delivered to the probe since the last call, with the
	// activator's name, in order.
	std::vector<std::string> Fired()
	{
		// Even outputs without a delay wait in the event queue, so nothing reaches the probe until
		// this call. An activator that is null or has no name is written as "-", as in
		// "door:OnFullyClosed<-".
		g_EntityEventQueue.DeliverDueEvents();
		std::vector<std::string> fired;
		for (const CIoTestEntity::Received &received : m_pProbe->m_Received)
			fired.push_back(std::string(received.value.String()) + "<" +
				(received.activator && received.activator->m_iName ? received.activator->m_iName : "-"));
		m_pProbe->m_Received.clear();
		return fired;
	}

	// Runs the door's thinks (its animation) for the seconds.
	void RunFor(CBaseEntity *entity, float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		// The small addition absorbs float rounding in the seconds, so that a span meant to end on
		// a tick does not fall just short of it.
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			// Tick and time move on before the thinks run, so a think due on this tick sees its
			// own time. Stepping one tick at a time keeps the animation from jumping over its
			// events.
			++globals.m_nTickCount;
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			PhysicsRunDueThinks(entity, THINK_RUN_ALL);
		}
	}

	// The activator is also passed as the caller, and the value is an empty variant, which suits
	// inputs that take no parameter.
	static void Input(CBaseEntity *door, const char *name, CBaseEntity *activator = nullptr)
	{
		door->ReceiveInput(name, activator, activator, variant_t(), 0);
	}

	CIoTestEntity *m_pProbe = nullptr;
};
} // namespace

TEST_F(PropDoorTest, SoundsComeFromTheModelUnlessAMapKeyNamesThemAndADoorNeedsAModel)
{
	// The map names the open sound only; the close and move sounds must still come from the model,
	// which shows that the override works per sound and not for the whole set.
	CPropDoorRotating *door = SpawnDoor("door", {{"hardware", "1"}, {"soundopenoverride", "Map.Open"}});
	ASSERT_NE(door, nullptr);
	ASSERT_FALSE(door->IsMarkedForDeletion());
	EXPECT_STREQ(door->m_SoundOpen, "Map.Open");
	EXPECT_STREQ(door->m_SoundClose, "Wood.DoorClose");
	EXPECT_STREQ(door->m_SoundMoving, "Wood.DoorMove");
	EXPECT_STREQ(door->m_ls.sLockedSound, "Handle.Locked");
	EXPECT_STREQ(door->m_ls.sUnlockedSound, "Handle.Unlocked");
	EXPECT_EQ(door->BodyGroupValueOf(1), 1) << "the handle shows the hardware";
	EXPECT_EQ(door->m_MoveType, MOVETYPE_PUSH);
	EXPECT_EQ(door->m_flSpeed, 100.0f);

	// Hardware 2 has no block: its lock sounds come from "defaults".
	CPropDoorRotating *plain = SpawnDoor("plain", {{"hardware", "2"}});
	EXPECT_STREQ(plain->m_ls.sLockedSound, "DoorSound.Null");

	// A model that cannot be loaded: the door goes with a warning, the level
	// plays on.
	CSpewCapture spew;
	// The capture has to exist before this spawn to catch its warning. The pointer stays usable
	// afterwards because the door is marked for deletion, not freed at once.
	CPropDoorRotating *broken = SpawnProp<CPropDoorRotating>("models/props/nosuchdoor.mdl", "prop_door_rotating",
		{{"origin", "1 2 3"}});
	ASSERT_NE(broken, nullptr);
	EXPECT_TRUE(broken->IsMarkedForDeletion());
	EXPECT_NE(spew.Text().find("prop_door with no model at 1.00 2.00 3.00\n"), std::string::npos) << spew.Text();
}

TEST_F(PropDoorTest, OpenAnglesFollowTheDistanceAndNotTheAxisKey)
{
	// The closed yaw is 30. The sign of the distance is dropped and 0 stands for 90, so "-45"
	// opens forward to -15, just as "45" does.
	struct Case { const char *distance; const char *axis; float forwardYaw; } cases[] = {
		{"90", "", 30.0f - 90.0f}, {"-45", "", 30.0f - 45.0f}, {"0", "", 30.0f - 90.0f},
		{"45", "10 0 0", 30.0f - 45.0f}};
	for (const Case &c : cases)
	{
		std::vector<std::pair<const char *, const char *>> keys = {{"distance", c.distance}, {"angles", "0 30 0"}};
		if (c.axis[0])
			keys.push_back({"axis", c.axis});
		CPropDoorRotating *door = SpawnDoor("d", keys);
		ASSERT_NE(door, nullptr);
		EXPECT_EQ(door->m_vecAxis, Vector(0, 0, 1)) << c.distance;
		EXPECT_FLOAT_EQ(door->m_angRotationOpenForward.y, c.forwardYaw) << c.distance << " " << c.axis;
		// The back angle mirrors the forward one about the closed yaw of 30: with distance 45,
		// forward is -15 and back is 60 + 15 = 75.
		EXPECT_FLOAT_EQ(door->m_angRotationOpenBack.y, 60.0f - c.forwardYaw) << c.distance;
		EXPECT_EQ(door->m_angRotationOpenForward.x, 0.0f);
		EXPECT_EQ(door->m_angRotationOpenForward.z, 0.0f);
	}
}

TEST_F(PropDoorTest, ALockedDoorIgnoresOpenAndUseOnlyRattlesIt)
{
	CPropDoorRotating *door = SpawnDoor("door", {{"spawnflags", "2048"}, {"hardware", "1"}});
	ASSERT_NE(door, nullptr);
	EXPECT_TRUE(door->IsLocked());
	m_Engine.AddSoundScript("Handle.Locked", {"doors/locked.wav"});
	Input(door, "Open");
	Input(door, "Toggle");
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSED);
	// Refused inputs must not fire OnOpen either. Draining the probe here also leaves it empty for
	// the check after the unlock.
	EXPECT_TRUE(Fired().empty());

	door->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSED);
	EXPECT_EQ(door->m_nSequence, door->FindSequenceByName("locked"));

	Input(door, "Unlock");
	Input(door, "Open", m_pProbe);
	EXPECT_EQ(door->DoorState(), DOOR_STATE_OPENING);
	// One "Open" fires OnOpen twice: first with the activator of the input, then with the door
	// itself. The order is part of the check.
	EXPECT_EQ(Fired(), (std::vector<std::string>{"door:OnOpen<probe", "door:OnOpen<door"}));
}

TEST_F(PropDoorTest, TheHandleEventOpensTheDoorWhenTheAnimationReachesIt)
{
	CPropDoorRotating *door = SpawnDoor("door", {{"hardware", "1"}});
	ASSERT_NE(door, nullptr);
	door->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	EXPECT_EQ(door->m_nSequence, door->FindSequenceByName("open"));
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSED) << "the handle turns first";
	// A use starts the animation, and its event starts the swing, whereas the "Open" input moves
	// the leaf at once. Half a second of thinks is enough to pass the event.
	RunFor(door, 0.5f);
	EXPECT_EQ(door->DoorState(), DOOR_STATE_OPENING) << "event 1 half way through the handle's turn";
}

TEST_F(PropDoorTest, TheFirstActivatedDoorOfANameLeadsTheOthers)
{
	CPropDoorRotating *first = SpawnDoor("pair", {{"hardware", "1"}});
	CPropDoorRotating *second = SpawnDoor("pair", {{"hardware", "1"}, {"origin", "0 96 0"}, {"angles", "0 180 0"}});
	ASSERT_NE(second, nullptr);
	// The order of these two calls picks the master, not the order of spawning. Both doors must
	// exist under the shared name before the first call, which looks for the others.
	first->ActivateOnLevelStart();
	second->ActivateOnLevelStart();
	EXPECT_EQ(first->Master(), nullptr);
	EXPECT_EQ(second->Master(), first);
	EXPECT_EQ(second->OwnerEntity(), first);
	ASSERT_EQ(first->Slaves().size(), 1u);

	// Using the slave reaches the master, which opens both.
	second->ReceiveUse(m_pProbe, m_pProbe, USE_TOGGLE, 0.0f);
	// Only the master's thinks are run. The slave is opening afterwards all the same, so the
	// handle event on the master must have opened both.
	RunFor(first, 0.5f);
	EXPECT_EQ(first->DoorState(), DOOR_STATE_OPENING);
	EXPECT_EQ(second->DoorState(), DOOR_STATE_OPENING);
}

TEST_F(PropDoorTest, ReturnDelayZeroClosesATenthOfASecondAfterFullyOpen)
{
	CPropDoorRotating *door = SpawnDoor("door", {{"hardware", "1"}, {"returndelay", "0"}});
	ASSERT_NE(door, nullptr);
	Input(door, "Open", m_pProbe);
	EXPECT_NEAR(door->m_flMoveDoneTime - door->m_flLocalTime, 0.9f, 0.001f) << "90 degrees at 100 a second";
	EXPECT_FLOAT_EQ(door->m_vecAngVelocity.y, -100.0f);
	// Each RunMoveDone ends one timed phase: this one the swing, the next the 0.1 second wait, the
	// last the closing. The wait shares the move timer, so calling it once too few leaves the door
	// standing open.
	door->RunMoveDone();
	EXPECT_EQ(door->DoorState(), DOOR_STATE_OPEN);
	EXPECT_FLOAT_EQ(door->GetLocalAngles().y, -90.0f);
	EXPECT_NEAR(door->m_flMoveDoneTime - door->m_flLocalTime, 0.1f, 0.001f);
	door->RunMoveDone();
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSING);
	EXPECT_FLOAT_EQ(door->GetLocalAngles().y, -90.0f) << "the wait does not move the leaf";
	door->RunMoveDone();
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSED);
	EXPECT_EQ(Fired(), (std::vector<std::string>{"door:OnOpen<probe", "door:OnOpen<door", "door:OnFullyOpen<door",
						   "door:OnClose<door", "door:OnFullyClosed<-"}));
}

TEST_F(PropDoorTest, CloseFiresOnCloseTwiceOnAnOpenDoorAndOnceOnAClosingOne)
{
	CPropDoorRotating *door = SpawnDoor("door", {{"hardware", "1"}, {"spawnpos", "1"}});
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->DoorState(), DOOR_STATE_OPEN);
	Input(door, "Close", m_pProbe);
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSING);
	EXPECT_EQ(Fired(), (std::vector<std::string>{"door:OnClose<probe", "door:OnClose<door"}));
	// The second "Close" fires the output but must leave the running swing alone; an unchanged end
	// time shows that it was not restarted.
	const float due = door->m_flMoveDoneTime;
	Input(door, "Close", m_pProbe);
	EXPECT_EQ(Fired(), (std::vector<std::string>{"door:OnClose<probe"}));
	EXPECT_EQ(door->m_flMoveDoneTime, due);
}

TEST_F(PropDoorTest, APlayerInFrontSwingsTheDoorBackUnlessTheBackIsBlocked)
{
	CIoTestEntity *player = Make<CIoTestEntity>("player", "alice");
	player->m_bPlayer = true;
	player->AssignLocalOrigin(Vector(40, 24, 0));  // in front (+x)
	CIoTestEntity *crate = Make<CIoTestEntity>("info_target", "crate");

	CPropDoorRotating *door = SpawnDoor("door", {{"hardware", "1"}});
	ASSERT_NE(door, nullptr);
	// The leaf reaches left (+y): forward sweeps the front, back the rear.
	EXPECT_GT(door->m_vecForwardMaxs.x, 40.0f);
	// Turned by 90 degrees, the 48 unit leaf reaches about x = 48 in front or x = -48 behind. The
	// player at x = 40 therefore stands inside the forward sweep.
	EXPECT_LT(door->m_vecBackMins.x, -40.0f);

	// OpenDoor is called directly, with no input or use before it, so the test fills in the
	// activator itself.
	door->m_hActivator = player;
	door->OpenDoor(player);
	EXPECT_FLOAT_EQ(door->m_angGoal.y, 90.0f) << "away from the player: back";
	ASSERT_NE(door->m_hDoorBlocker.Get(), nullptr);
	EXPECT_STREQ(door->m_hDoorBlocker.Get()->GetClassname(), "entity_blocker");
	door->RunMoveDone();
	Input(door, "Close");
	door->RunMoveDone();
	EXPECT_EQ(door->DoorState(), DOOR_STATE_CLOSED);
	EXPECT_EQ(door->m_hDoorBlocker.Get(), nullptr) << "removed once closed";

	// Something stands in the back volume: the door swings forward.
	m_Engine.SetTraceResult(0.0f, crate, true);
	// The trace result set above answers the checks of both volumes. That is why the door turns
	// forward and its blocker is still left non-solid.
	door->m_hActivator = player;
	door->OpenDoor(player);
	EXPECT_FLOAT_EQ(door->m_angGoal.y, -90.0f);
	ASSERT_NE(door->m_hDoorBlocker.Get(), nullptr);
	EXPECT_TRUE(door->m_hDoorBlocker.Get()->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID)
		<< "the chosen volume is not clear either";

	// "opendir" 1 swings forward even with the player in front and nothing
	// in the way.
	m_Engine.SetTraceResult(1.0f, nullptr);
	CPropDoorRotating *oneWay = SpawnDoor("oneway", {{"hardware", "1"}, {"opendir", "1"}});
	oneWay->m_hActivator = player;
	oneWay->OpenDoor(player);
	EXPECT_FLOAT_EQ(oneWay->m_angGoal.y, -90.0f);
}
