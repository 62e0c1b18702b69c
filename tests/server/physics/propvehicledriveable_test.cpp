// "prop_vehicle_driveable" over the host's physics: who may get in and out,
// the driver's outputs, a second driver, entering by where the player stands,
// the entry animation a plain drivable vehicle never ends, the engine inputs,
// a vehicle removed with its driver inside, and the harmless collisions of the
// first 5 s after a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_shared/player/usercmd.h"
#include "iotestentity.h"
#include "nullphysicsobject.h"
#include "server/core/io/eventqueue.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/propvehicledriveable.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"
#include "vehicletest.h"

namespace
{
const char *const kDriverOutputs[] = {"PlayerOn", "PlayerOff", "PressedAttack", "PressedAttack2"};

// What the vehicle runs into: a heavy object that keeps the damage it takes.
class CHeavyObject final : public CNullPhysicsObject
{
public:
	float GetMass() const override { return 500.0f; }
};
class CDamageRecorder : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.GetDamage());
		return 0;
	}
	std::vector<float> m_Damage;
};
class CContactAtOrigin final : public IPhysicsCollisionData
{
public:
	void GetSurfaceNormal(Vector &normal) override { normal = Vector(1, 0, 0); }
	void GetContactPoint(Vector &point) override { point = Vector(0, 0, 0); }
	void GetContactSpeed(Vector &speed) override { speed = Vector(0, 0, 0); }
};

class PropVehicleDriveableTest : public VehicleTest
{
protected:
	void SetUp() override
	{
		VehicleTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
		m_Context.ReserveEdict(2);
		m_pProbe = Make<CIoTestEntity>("info_target", "probe");
	}

	// A drivable vehicle whose driver outputs reach the probe with their
	// names, and whose axes reach it with their values.
	CPropVehicleDriveable *Spawn(const char *model = kBuggyModel, const char *script = kBuggyScript)
	{
		CPropVehicleDriveable *car = Make<CPropVehicleDriveable>("prop_vehicle_driveable", "car");
		for (const char *output : kDriverOutputs)
			car->ApplyKeyValue(output, (std::string("probe,TakeString,") + output + ",0,-1").c_str());
		car->ApplyKeyValue("AttackAxis", "probe,TakeFloat,,0,-1");
		car->ApplyKeyValue("model", model);
		car->ApplyKeyValue("VehicleScript", script);
		car->SetAbsoluteOrigin(Vector(0, 0, 0));
		car->SpawnEntity();
		return car;
	}

	CBasePlayer *Player(const Vector &origin)
	{
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		player->AssignViewOffset(Vector(0, 0, 64));
		player->m_lifeState = 0;
		return player;
	}

	// What reached the probe since the last call: each output's name, or
	// "axis=<value>" (activator's entity index after '@').
	std::vector<std::string> Received()
	{
		g_EntityEventQueue.DeliverDueEvents();
		std::vector<std::string> names;
		for (const CIoTestEntity::Received &r : m_pProbe->m_Received)
		{
			std::string name = r.input == "TakeFloat" ? "axis=" + std::to_string(static_cast<int>(r.value.Float()))
													  : std::string(r.value.String());
			names.push_back(name + "@" + std::to_string(r.activator ? r.activator->EntityIndex() : -1));
		}
		m_pProbe->m_Received.clear();
		return names;
	}
	static std::string At(CBaseEntity *entity, const char *name) { return std::string(name) + "@" + std::to_string(entity->EntityIndex()); }

	CTestGameRules m_Rules;
	CIoTestEntity *m_pProbe = nullptr;
};
} // namespace

TEST_F(PropVehicleDriveableTest, EnteringAndLeavingFollowSpeedLockAndUpright)
{
	CPropVehicleDriveable *car = Spawn();
	CBasePlayer *player = Player(Vector(-60, 0, 0));
	struct Case
	{
		int speed;
		bool locked;
		float roll;
		bool enter, exit;
	} cases[] = {
		{-1, false, 0, true, true}, {0, false, 0, true, true}, {1, false, 0, false, false},
		{0, true, 0, false, false}, {0, false, 180, false, true}, {0, true, 180, false, false},
	};
	for (const Case &c : cases)
	{
		car->m_nSpeed = c.speed;
		car->m_bLocked = c.locked;
		car->SetAbsoluteAngles(QAngle(0, 0, c.roll));
		EXPECT_EQ(car->MayEnter(player), c.enter) << c.speed << " " << c.locked << " " << c.roll;
		EXPECT_EQ(car->MayExit(player), c.exit) << c.speed << " " << c.locked << " " << c.roll;
		EXPECT_EQ(car->m_pServerVehicle->IsUpright(), c.roll == 0);
	}
	// A raised minimum lets a moving vehicle take a driver; another driver
	// keeps everyone else out.
	car->SetAbsoluteAngles(QAngle(0, 0, 0));
	car->m_bLocked = false;
	car->m_flMinimumSpeedToEnterExit = 5.0f;
	car->m_nSpeed = 5;
	EXPECT_TRUE(car->MayEnter(player));
	car->m_hPlayer = Player(Vector(0, 0, 0));
	EXPECT_FALSE(car->MayEnter(player));
	EXPECT_TRUE(car->MayEnter(car->m_hPlayer.Get()));
	car->m_hPlayer = nullptr;
}

TEST_F(PropVehicleDriveableTest, OverturnedWhenItsUpAxisPointsDownOnItsOwnOrOnAParent)
{
	CPropVehicleDriveable *car = Spawn();
	struct Case
	{
		QAngle angles;
		bool overturned;
	} cases[] = {
		{QAngle(0, 0, 0), false}, {QAngle(0, 90, 0), false}, {QAngle(0, 0, 89), false}, {QAngle(0, 0, 91), true},
		{QAngle(0, 0, 180), true}, {QAngle(0, 0, -120), true}, {QAngle(80, 0, 0), false},
		{QAngle(100, 0, 0), true}, {QAngle(-100, 30, 0), true}, {QAngle(100, 0, 180), false},
	};
	// Each case set through the absolute angles, then through the local ones
	// (which leave the frame to be rebuilt on the next read).
	for (const Case &c : cases)
	{
		car->SetAbsoluteAngles(c.angles);
		EXPECT_EQ(car->IsOverturned(), c.overturned) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
		car->AssignLocalAngles(QAngle(0, 0, 0));
		car->AssignLocalAngles(c.angles);
		EXPECT_EQ(car->IsOverturned(), c.overturned) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
	}
	// On its side on a parent rolled over: upside down, though its own
	// angles are level.
	CBaseEntity *parent = Make<CBaseEntity>("info_target", "parent");
	parent->SetAbsoluteAngles(QAngle(0, 0, 180));
	car->AssignLocalAngles(QAngle(0, 0, 0));
	car->AttachToParent(parent, -1);
	car->AssignLocalAngles(QAngle(0, 0, 0));
	EXPECT_TRUE(car->IsOverturned());
	parent->SetAbsoluteAngles(QAngle(0, 0, 0));
	EXPECT_FALSE(car->IsOverturned());
	car->AssignLocalAngles(QAngle(0, 0, 150));
	EXPECT_TRUE(car->IsOverturned());
}

TEST_F(PropVehicleDriveableTest, AttackHeldFiresThePressOnceAndTheAxisEveryStep)
{
	CPropVehicleDriveable *car = Spawn();
	CUserCmd command;
	command.buttons = IN_ATTACK;
	for (int step = 0; step < 3; ++step)
		car->DriveVehicle(0.015f, &command, step == 0 ? IN_ATTACK : 0, 0);
	EXPECT_EQ(Received(), (std::vector<std::string>{At(car, "PressedAttack"), At(car, "axis=1"), At(car, "axis=1"),
							  At(car, "axis=1")}));
	command.buttons = 0;
	car->DriveVehicle(0.015f, &command, 0, IN_ATTACK);
	EXPECT_EQ(Received(), (std::vector<std::string>{At(car, "axis=0")}));
}

TEST_F(PropVehicleDriveableTest, ASecondDriverReplacesTheFirstWhoGetsPlayerOffFirst)
{
	CPropVehicleDriveable *car = Spawn();
	CBasePlayer *first = Player(Vector(0, 0, 0));
	CBasePlayer *second = Player(Vector(0, 0, 0));
	car->AcceptDriver(first);
	EXPECT_TRUE(car->m_VehiclePhysics.IsOn()) << "no entry animation: the engine starts";
	car->AcceptDriver(second);
	EXPECT_EQ(car->m_hPlayer.Get(), second);
	EXPECT_EQ(Received(), (std::vector<std::string>{At(first, "PlayerOn"), At(first, "PlayerOff"),
							  At(first, "axis=0"), At(second, "PlayerOn")}));
	EXPECT_TRUE(car->m_VehiclePhysics.IsOn()) << "the second driver started it again";
	// Something that is not a player never drives.
	car->AcceptDriver(m_pProbe);
	EXPECT_EQ(car->m_hPlayer.Get(), second);
	car->ReleaseDriver(VEHICLE_ROLE_DRIVER);
	EXPECT_EQ(car->CurrentDriver(), nullptr);
	EXPECT_FALSE(car->m_VehiclePhysics.IsOn());
}

TEST_F(PropVehicleDriveableTest, UseEntersByTheEntryBoxThePlayerStandsIn)
{
	// The buggy's left box spans x -100..-37, its right one 37..100 (eyes
	// 64 above the feet, within the boxes' 0..90).
	struct Case
	{
		Vector feet;
		float useValue;
		const char *sequence;   // none: stays outside
	} cases[] = {
		{Vector(-60, 0, 0), 0.0f, "enter_left"},
		{Vector(60, 0, 0), 0.0f, "enter_right"},
		{Vector(0, 200, 0), 0.0f, nullptr},
		{Vector(0, 200, 0), 1.0f, "enter_left"},   // outside every box: the first entry animation
	};
	for (const Case &c : cases)
	{
		CPropVehicleDriveable *car = Spawn();
		CBasePlayer *player = Player(c.feet);
		player->m_afButtonPressed = 0x20;
		car->ReceiveUse(player, player, 1, c.useValue);
		EXPECT_EQ(player->m_afButtonPressed & IN_USE, 0) << "the use press is taken";
		if (!c.sequence)
		{
			EXPECT_EQ(car->m_hPlayer.Get(), nullptr) << c.feet.x;
			EXPECT_FALSE(car->m_bEnterAnimOn);
		}
		else
		{
			EXPECT_EQ(car->m_hPlayer.Get(), player) << c.sequence;
			EXPECT_EQ(player->VehicleInterface(), car->m_pServerVehicle);
			EXPECT_STREQ(car->SequenceName(car->m_nSequence), c.sequence);
			EXPECT_TRUE(car->m_bEnterAnimOn);
			EXPECT_EQ(player->GetEyeOffset(), Vector(0, 0, 0)) << "the seat holds the eye";
			// The driver's own use search finding the car it sits in leaves
			// the press to the seat (it is the request to get out).
			player->m_afButtonPressed = 0x20;
			car->ReceiveUse(player, player, 1, 0.0f);
			EXPECT_EQ(player->m_afButtonPressed & IN_USE, IN_USE) << c.sequence;
			EXPECT_EQ(car->m_hPlayer.Get(), player);
			player->LeaveCurrentVehicle();
			EXPECT_NE(player->GetEyeOffset(), Vector(0, 0, 0)) << "the eye offset comes back";
		}
		UTIL_RemoveEntity(car);
		UTIL_RemoveEntity(player);
	}
}

TEST_F(PropVehicleDriveableTest, WithoutEntryBoxesEveryPointGivesSequenceZero)
{
	AddModel("models/buggy_noboxes.mdl", "models/buggy.tmdl", [](MdlModel &model) { model.hitboxSets.clear(); });
	CPropVehicleDriveable *car = Spawn("models/buggy_noboxes.mdl");
	for (const Vector &point : {Vector(-60, 0, 64), Vector(0, 500, 0)})
		EXPECT_EQ(car->m_pServerVehicle->EntrySequenceForPoint(point), 0);
	// The test car has no entry animations at all: 0 as well.
	CPropVehicleDriveable *plain = Spawn(kCarModel, kCarScript);
	EXPECT_EQ(plain->m_pServerVehicle->EntrySequenceForPoint(Vector(0, 500, 0)), 0);
	EXPECT_EQ(plain->m_pServerVehicle->EntryAnimationCount(), 0);
	// The buggy's exits: file order, the escape exit last, upside-down marked.
	ASSERT_EQ(car->m_pServerVehicle->ExitAnimationCount(), 4);
	const char *names[] = {"exit_left", "exit_right", "exit_upsidedown", "escape_top"};
	for (int i = 0; i < 4; ++i)
	{
		const vehicle_exitanim_t &exit = car->m_pServerVehicle->ExitAnimation(i);
		EXPECT_STREQ(exit.szAnimName, names[i]);
		EXPECT_EQ(exit.bUpright, i != 2) << names[i];
		EXPECT_EQ(exit.bEscapeExit, i == 3) << names[i];
		EXPECT_GT(exit.iAttachment, 0) << names[i];
	}
}

TEST_F(PropVehicleDriveableTest, AnExitWithoutItsAttachmentKeepsItsPlaceInTheList)
{
	AddModel("models/buggy_noright.mdl", "models/buggy.tmdl", [](MdlModel &model) {
		std::erase_if(model.attachments, [](const MdlAttachment &a) { return a.name == "exit_right"; });
	});
	CPropVehicleDriveable *car = Spawn("models/buggy_noright.mdl");
	car->m_pServerVehicle->EntrySequenceForPoint(Vector(0, 500, 0));   // reads the model's animations
	ASSERT_EQ(car->m_pServerVehicle->ExitAnimationCount(), 4);
	EXPECT_STREQ(car->m_pServerVehicle->ExitAnimation(1).szAnimName, "exit_right");
	EXPECT_LE(car->m_pServerVehicle->ExitAnimation(1).iAttachment, 0);
	EXPECT_STREQ(car->m_pServerVehicle->ExitAnimation(2).szAnimName, "exit_upsidedown");
}

TEST_F(PropVehicleDriveableTest, APlainDriveableNeverEndsItsEntryAnimation)
{
	// Only a vehicle class that plays its sequences ends them: the drive
	// step of a plain one stays idle until the seat is emptied.
	CPropVehicleDriveable *car = Spawn();
	CBasePlayer *player = Player(Vector(-60, 0, 0));
	car->ReceiveUse(player, player, 1, 0.0f);
	ASSERT_EQ(car->m_hPlayer.Get(), player);
	CUserCmd command;
	command.buttons = IN_ATTACK;
	command.forwardmove = 400.0f;
	Received();
	for (int tick = 0; tick < 200; ++tick)
	{
		player->m_afButtonPressed = tick == 0 ? IN_ATTACK : 0;
		car->m_pServerVehicle->PrepareMove(player, &command, nullptr, nullptr);
		car->RunThink();
		m_Engine.Globals().m_flCurTime += 0.015f;
	}
	EXPECT_TRUE(car->m_bEnterAnimOn);
	EXPECT_TRUE(Received().empty()) << "no drive step ran";
	EXPECT_FALSE(car->MayExit(player)) << "nor may the driver leave by use";
	player->LeaveCurrentVehicle();
	EXPECT_FALSE(car->m_bEnterAnimOn);
	EXPECT_EQ(car->m_hPlayer.Get(), nullptr);
}

TEST_F(PropVehicleDriveableTest, TurnOffThenTurnOnLeavesTheEngineOffUntilTheNextDriver)
{
	CPropVehicleDriveable *car = Spawn();
	car->ReceiveInput("TurnOff", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(car->m_bEngineLocked);
	EXPECT_TRUE(car->m_VehiclePhysics.IsEngineDisabled());
	car->ReceiveInput("TurnOn", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(car->m_bEngineLocked);
	EXPECT_FALSE(car->m_VehiclePhysics.IsEngineDisabled());
	EXPECT_FALSE(car->m_VehiclePhysics.IsOn()) << "started while still disabled";
	car->AcceptDriver(Player(Vector(0, 0, 0)));
	EXPECT_TRUE(car->m_VehiclePhysics.IsOn());

	// A locked engine gets the handbrake instead.
	CPropVehicleDriveable *locked = Spawn();
	locked->ReceiveInput("TurnOff", nullptr, nullptr, variant_t(), 0);
	locked->AcceptDriver(Player(Vector(0, 0, 0)));
	EXPECT_FALSE(locked->m_VehiclePhysics.IsOn());
	EXPECT_TRUE(locked->m_VehiclePhysics.m_controls.handbrake);
}

TEST_F(PropVehicleDriveableTest, ARemovedVehicleTakesItsDriverOut)
{
	CPropVehicleDriveable *car = Spawn();
	CBasePlayer *player = Player(Vector(-60, 0, 0));
	car->ReceiveUse(player, player, 1, 0.0f);
	ASSERT_EQ(player->VehicleEntity(), car);
	UTIL_RemoveEntity(car);
	EXPECT_EQ(player->VehicleEntity(), nullptr);
	EXPECT_EQ(player->MoveParentEntity(), nullptr) << "no player stays parented to a freed vehicle";
}

TEST_F(PropVehicleDriveableTest, ForFiveSecondsAfterALoadItsCollisionsDamageNothing)
{
	CPropVehicleDriveable *car = Spawn();
	car->m_hPlayer = Player(Vector(-60, 0, 0));
	CDamageRecorder *wall = Make<CDamageRecorder>("info_target", "wall");
	wall->StoreTakeDamageMode(2);
	CHeavyObject wallObject;
	CContactAtOrigin contact;
	CGameCollisionEvent event{};
	event.pObjects[0] = car->PhysicsObject();
	event.pObjects[1] = &wallObject;
	event.pEntities[0] = car;
	event.pEntities[1] = wall;
	event.preVelocity[1] = Vector(-1000, 0, 0);
	event.pInternalData = &contact;
	const auto hitAt = [&](float time) {
		m_Engine.Globals().m_flCurTime = time;
		wall->m_Damage.clear();
		car->PhysicsCollided(0, &event);
		return wall->m_Damage.size();
	};
	ASSERT_EQ(hitAt(10.0f), 1u) << "the crash does damage";
	EXPECT_GT(wall->m_Damage[0], 0.0f);
	car->AfterRestore();
	EXPECT_EQ(hitAt(10.0f), 0u);
	EXPECT_EQ(hitAt(14.9f), 0u);
	EXPECT_EQ(hitAt(15.0f), 1u) << "5 s on, collisions do damage again";
}
