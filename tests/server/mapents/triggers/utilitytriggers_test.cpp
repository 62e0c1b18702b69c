// The utility triggers: proximity, look, autosave, CD audio, remove, and
// the AI target changer.
#include <gtest/gtest.h>

#include "server/core/gameinterface.h"
#include "server/mapents/triggers/utilitytriggers.h"
#include "testservervehicle.h"
#include "triggertest.h"

namespace
{
// Checks each utility trigger by the trace it leaves: an output at the probe, a server command,
// console text, a deletion mark or a changed target. Triggers that act on the touch itself need
// only Stay, which also begins a touch that is not yet linked. The proximity and look triggers
// work over time, so their tests run the clock as well. The driver test adds a car whose velocity
// is set by hand.
class UtilityTriggerTest : public TriggerTest
{
};

// A car that reports a smoothed velocity.
class CSmoothCar : public CTestVehicleEntity
{
public:
	// Returns whatever the test stored, so the car has a direction of travel without being moved.
	Vector GetSmoothVelocity() override { return m_vecSmooth; }
	Vector m_vecSmooth{0.0f, 0.0f, 0.0f};
};
} // namespace

TEST_F(UtilityTriggerTest, ProximitySendsTheNearestDistanceOverTheRadiusOnlyWhenItChanges)
{
	CBaseEntity *target = Make<CIoTestEntity>("info_target", "measure");
	target->SetAbsoluteOrigin(Vector(0, 0, 0));
	CTriggerProximity *proximity = SpawnTrigger<CTriggerProximity>("trigger_proximity", SF_TRIGGER_ALLOW_NPCS,
		{{"measuretarget", "measure"}, {"radius", "100"}, {"NearestEntityDistance", "probe,TakeFloat,,0,-1"}});
	// Activated after the entity to measure from has been made, so its name can be resolved by
	// then.
	proximity->ActivateOnLevelStart();
	CBaseEntity *character = Character();
	character->SetAbsoluteOrigin(Vector(50, 0, 0));
	Enter(proximity, character);
	RunFor(0.1f);
	// Several ticks pass with the character standing still, yet only the first distance is sent:
	// 50 units over a radius of 100 is 0.5.
	ASSERT_EQ(m_pProbe->m_Received.size(), 1u) << "an unchanged distance sends nothing";
	EXPECT_FLOAT_EQ(m_pProbe->m_Received[0].value.Float(), 0.5f);
	Leave(proximity, character);
	// With the last toucher gone the trigger stops thinking; -1 stands for no think scheduled.
	EXPECT_EQ(proximity->NextThinkTimeOrNever(), -1.0f);
}

TEST_F(UtilityTriggerTest, CdAudioWarnsOutOfRangeAndIsRemovedAllTheSame)
{
	CBasePlayer *player = Player(1);
	// This trigger takes its track number from the health key, as the 31 in the message shows.
	CTriggerCDAudio *cd = SpawnTrigger<CTriggerCDAudio>("trigger_cdaudio", 0, {{"health", "31"}});
	// Capturing starts after the spawn, so the exact comparison sees only what the touch prints.
	CSpewCapture spew;
	Stay(cd, player);
	EXPECT_EQ(spew.Text(), "TriggerCDAudio - Track 31 out of range\n");
	EXPECT_TRUE(cd->IsMarkedForDeletion());
}

TEST_F(UtilityTriggerTest, SaveTriggersAskForAutosaveAndRemoveThemselvesUnderDeathmatch)
{
	// No dangerous autosave pending (an earlier run of the test left one).
	g_ServerGameDLL.m_fAutoSaveDangerousTime = 0.0f;
	CBasePlayer *player = Player(1);
	CTriggerToggleSave *toggle = SpawnTrigger<CTriggerToggleSave>("trigger_togglesave", 0, {});
	Stay(toggle, player);
	Stay(toggle, player);
	CTriggerSave *dangerous = SpawnTrigger<CTriggerSave>("trigger_autosave", 0, {{"DangerousTimer", "3"}});
	Stay(dangerous, player);
	// The toggle was touched twice but asked for one save, and the DangerousTimer key turns the
	// second trigger's request into the dangerous kind.
	EXPECT_EQ(m_Engine.ServerCommands(), (std::vector<std::string>{"autosave\n", "autosavedangerous\n"}));
	EXPECT_TRUE(dangerous->IsMarkedForDeletion());

	// Looks wrong, kept: the game's rules are deathmatch rules, and there the
	// autosave triggers are gone at spawn.
	m_Rules.m_bMultiplayer = true;
	CTriggerSave *gone = SpawnTrigger<CTriggerSave>("trigger_autosave", 0, {});
	CTriggerToggleSave *goneToo = SpawnTrigger<CTriggerToggleSave>("trigger_togglesave", 0, {});
	EXPECT_TRUE(gone->IsMarkedForDeletion());
	EXPECT_TRUE(goneToo->IsMarkedForDeletion());
}

TEST_F(UtilityTriggerTest, LookTimesOutWithoutALook)
{
	// The statue is straight overhead while the player faces level, so the cosine between the two
	// directions is about 0, far below the 0.9 needed for a look.
	Make<CIoTestEntity>("info_target", "statue")->SetAbsoluteOrigin(Vector(0, 0, 1000));
	CTriggerLook *look = SpawnTrigger<CTriggerLook>("trigger_look", SF_TRIGGER_ALLOW_CLIENTS,
		{{"target", "statue"}, {"LookTime", "2"}, {"FieldOfView", "0.9"}, {"timeout", "5"},
			{"OnTimeout", To("timeout")}, {"OnTrigger", To("looked")}});
	CBasePlayer *player = Player(1);
	Enter(look, player);
	// Stops just short of the timeout of 5 seconds; the 0.2 seconds that follow cross it.
	RunFor(4.9f);
	EXPECT_TRUE(Received().empty());
	RunFor(0.2f);
	EXPECT_EQ(Received(), (std::vector<std::string>{"timeout"}));
	EXPECT_TRUE(look->m_bTimeoutFired);
}

TEST_F(UtilityTriggerTest, RemoveTakesAdmittedTouchers)
{
	CTriggerRemove *remove = SpawnTrigger<CTriggerRemove>("trigger_remove", SF_TRIGGER_ALLOW_NPCS, {});
	CBaseEntity *character = Character();
	CBaseEntity *other = Make<CIoTestEntity>("info_target");
	// This entity lacks the character flag, the only kind the trigger admits, so the touch leaves
	// it alone.
	Stay(remove, other);
	Stay(remove, character);
	EXPECT_TRUE(character->IsMarkedForDeletion());
	EXPECT_FALSE(other->IsMarkedForDeletion());
}

TEST_F(UtilityTriggerTest, ChangeTargetRenamesTheTargetsOfNamedEntities)
{
	CBaseEntity *a = Make<CIoTestEntity>("info_target", "guard");
	CAI_ChangeTarget *changer = Spawn<CAI_ChangeTarget>("ai_changetarget", "changer",
		{{"target", "guard"}, {"m_iszNewTarget", "door"}});
	Input(changer, "Activate");
	EXPECT_STREQ(a->m_target, "door");
	// The changer is not carried along to the next level.
	EXPECT_EQ(changer->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
}

TEST_F(UtilityTriggerTest, ADriverStillLooksTheWayItsVehicleGoes)
{
	// The statue lies ahead along +x; the trigger takes the direction of
	// travel (0x100). A seated player does not move, its car does.
	Make<CIoTestEntity>("info_target", "statue")->SetAbsoluteOrigin(Vector(1000, 0, 64));
	CTriggerLook *look = SpawnTrigger<CTriggerLook>("trigger_look", SF_TRIGGER_ALLOW_CLIENTS | 0x100,
		{{"target", "statue"}, {"LookTime", "0.5"}, {"FieldOfView", "0.9"}, {"OnTrigger", To("looked")}});
	CBasePlayer *driver = Player(1);
	CSmoothCar *car = Make<CSmoothCar>("prop_vehicle_test");
	CTestServerVehicle seat;
	// The links form a chain: the player's handle leads to the car, the car to its seat interface,
	// and the seat back to the car.
	seat.m_pEntity = car;
	car->m_pVehicle = &seat;
	driver->m_hVehicle = car;
	// The driver's own velocity is zero, so a direction of travel can only come from the car.
	driver->SetAbsoluteVelocity(Vector(0, 0, 0));

	auto Drive = [&](const Vector &velocity) {
		car->m_vecSmooth = velocity;
		// Ten touches 0.1 seconds apart make one second, twice the LookTime, so a look that counts
		// has time to complete.
		for (int tick = 0; tick < 10; ++tick)
		{
			Stay(look, driver);
			RunFor(0.1f);
		}
	};
	// Travel along +y is at right angles to the statue, a cosine of about 0; the later drive along
	// +x gives about 1, above the 0.9 limit.
	Drive(Vector(0, 300, 0));   // sideways: no look
	EXPECT_TRUE(Received().empty());
	Drive(Vector(300, 0, 0));
	EXPECT_EQ(Received(), (std::vector<std::string>{"looked"}));
	// The seat is a local of this test, so the player is detached before it goes out of scope.
	driver->m_hVehicle = nullptr;
}
