// Players steered away from push-away props and moving rotating doors.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "fakepartition.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/player/usercmd.h"
#include "iotestentity.h"
#include "server/mapents/doors.h"
#include "server/physics/propvariants.h"
#include "game_shared/movement/gamemovement.h"
#include "server/physics/pushaway.h"
#include "server/player/baseplayer.h"
#include "server/player/movehelperserver.h"
#include "server/player/playermove.h"
#include "tier1/convar.h"

namespace
{
// A prop answering the multiplayer questions with a set mass and mode.
class CMultiplayerProp : public CIoTestEntity, public IMultiplayerPhysics
{
public:
	int GetMultiplayerPhysicsMode() override { return m_nMode; }
	float GetMass() override { return m_flMass; }
	bool IsAsleep() override { return true; }
	int m_nMode = PHYSICS_MULTIPLAYER_SOLID;
	float m_flMass = 30.0f;
};

class CCountingPlayer : public CBasePlayer
{
public:
	// Counting replaces whatever the base class does with a contact, so a test can tell that a
	// prop was handled even when it cannot read the changed command.
	void NotePushawayContact(CBaseEntity *prop) override { ++m_nContacts; }
	int m_nContacts = 0;
};

// The cast is unchecked, so the name has to belong to a variable and not to a command.
ConVar *Var(const char *name)
{
	return static_cast<ConVar *>(ConVar_FindCommandBase(name));
}

class PushawayTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		EXPECT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CCountingPlayer>("player", "player");
		Place(m_pPlayer, Vector(0, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72));
		// A force that the maximum does not cap one unit away.
		Var("sv_pushaway_player_force")->SetStringValue("10000");
	}
	void TearDown() override
	{
		// The variable is shared by the whole process, so a force left at 10000 would reach the
		// tests that run after this one.
		Var("sv_pushaway_player_force")->SetStringValue("200000");
		EntityTest::TearDown();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}

	// Bounds are relative to the origin. The player at the origin therefore spans x from -16 to
	// 16, and a prop at x = 18 with a half width of 1 spans 17 to 19.
	static void Place(CBaseEntity *entity, const Vector &origin, const Vector &mins, const Vector &maxs)
	{
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(mins, maxs);
		entity->SetAbsoluteOrigin(origin);
	}

	// A 2-unit prop one unit in front of the player's box (+x), at its
	// centre's height.
	template <class T>
	T *PropInFront(const char *classname)
	{
		T *prop = Make<T>(classname);
		Place(prop, Vector(18, 0, 36), Vector(-1, -1, -1), Vector(1, 1, 1));
		return prop;
	}

	// The forward move one command facing the prop ends with.
	float Steer()
	{
		// A new command has no forward move of its own, so the returned value is the work of the
		// one call below. Yaw 0 looks along +x, towards the prop, and a push away from it comes
		// out negative.
		CUserCmd command;
		command.viewangles = QAngle(0, 0, 0);
		AvoidPushawayProps(m_pPlayer, &command);
		return command.forwardmove;
	}

	CFakeSpatialPartition m_Partition;
	CCountingPlayer *m_pPlayer = nullptr;
};
} // namespace

// The mass is limited to 10 to 30 and then divided by 30. With a force of 10000, a mass of 60
// counts as 30 and gives the full push, 15 gives half, and 2 counts as 10 and gives a third, about
// -3333. Mode 0 gives no push whatever the mass.
TEST_F(PushawayTest, HeavierPropsPushHarderWithinTenToThirtyKilograms)
{
	struct Case
	{
		float mass;
		int mode;
		float forwardMove;
	} cases[] = {
		{60.0f, PHYSICS_MULTIPLAYER_SOLID, -10000.0f},
		{30.0f, PHYSICS_MULTIPLAYER_SOLID, -10000.0f},
		{2.0f, PHYSICS_MULTIPLAYER_SOLID, -10000.0f / 3.0f},
		{15.0f, PHYSICS_MULTIPLAYER_SOLID, -5000.0f},
		{30.0f, 0, 0.0f},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.mass);
		CMultiplayerProp *prop = PropInFront<CMultiplayerProp>("prop_physics_multiplayer");
		prop->m_CollisionGroup = 17;
		prop->m_flMass = c.mass;
		prop->m_nMode = c.mode;
		EXPECT_NEAR(Steer(), c.forwardMove, 0.5f);
		// Out of the way of the next case.
		prop->SetAbsoluteOrigin(Vector(1000, 0, 0));
	}
}

TEST_F(PushawayTest, OnlyPushawayPropsAndMovingRotatingDoorsSteer)
{
	// This prop does not implement IMultiplayerPhysics, so there is no mass to scale by and it
	// pushes with the full force once its group is set.
	CIoTestEntity *plain = PropInFront<CIoTestEntity>("prop_physics");
	EXPECT_EQ(Steer(), 0.0f);
	plain->m_CollisionGroup = 17;
	EXPECT_NEAR(Steer(), -10000.0f, 0.5f);
	// One contact after two calls: the first call, made before the group was set, did not report
	// the prop.
	EXPECT_EQ(m_pPlayer->m_nContacts, 1);
	// Both the group and the place are undone so that the door alone can account for the moves
	// measured below.
	plain->m_CollisionGroup = 0;
	plain->SetAbsoluteOrigin(Vector(1000, 0, 0));

	// A rotating door pushes only while it moves, at a quarter.
	CBaseDoor *door = PropInFront<CBaseDoor>("func_door_rotating");
	door->m_toggle_state = TS_AT_BOTTOM;
	EXPECT_FALSE(IsPushAwayEntity(door));
	EXPECT_EQ(Steer(), 0.0f);
	door->m_toggle_state = TS_GOING_UP;
	EXPECT_TRUE(IsPushAwayEntity(door));
	EXPECT_NEAR(Steer(), -2500.0f, 0.5f);
	EXPECT_FALSE(IsPushAwayEntity(nullptr));
}

TEST_F(PushawayTest, SettingsKeepTheirHelpTexts)
{
	struct Case
	{
		const char *name;
		const char *help;
	} cases[] = {
		{"sv_pushaway_player_force",
			"How hard the player is pushed away from physics objects (falls off with inverse square of distance)."},
		{"sv_pushaway_clientside", "Clientside physics push away (0=off, 1=only localplayer, 1=all players)"},
	};
	for (const Case &c : cases)
	{
		ASSERT_NE(Var(c.name), nullptr);
		EXPECT_STREQ(Var(c.name)->GetHelpText(), c.help);
	}
}

// This runs the whole command path instead of calling AvoidPushawayProps directly, so the contact
// count shows whether the path reached the steering.
TEST_F(PushawayTest, OnlyALivePlayerOnTheMoveAndNotSpectatingIsSteeredByItsCommands)
{
	PropInFront<CMultiplayerProp>("prop_physics_multiplayer")->m_CollisionGroup = 17;
	SetGameMovement(BaseGameMovement());
	SetPlayerMove(BasePlayerMove());
	m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	m_Engine.Globals().m_flCurTime = 100.0f;
	m_pPlayer->m_lifeState = 0;
	// The tick base agrees with the clock set above: 6667 ticks of 0.015 seconds are about 100
	// seconds.
	m_pPlayer->m_nTickBase = 6667;
	const struct
	{
		int moveType;
		bool spectating;
		int contacts;
	} cases[] = {{MOVETYPE_WALK, false, 1}, {MOVETYPE_WALK, true, 0}, {MOVETYPE_NOCLIP, false, 0}};
	for (const auto &c : cases)
	{
		m_pPlayer->m_nContacts = 0;
		m_pPlayer->SetMoveKind(c.moveType);
		if (c.spectating)
			m_pPlayer->m_afPhysicsFlags |= PFLAG_OBSERVER;
		else
			m_pPlayer->m_afPhysicsFlags &= ~PFLAG_OBSERVER;
		// A command may move the player, so each case starts again from the spot one unit away
		// from the prop.
		m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
		CUserCmd command;
		command.viewangles = QAngle(0, 0, 0);
		IMoveHelperServer *helper = GetServerMoveHelper();
		helper->SetHostPlayer(m_pPlayer);
		m_pPlayer->RunUserCommand(&command, helper);
		helper->SetHostPlayer(nullptr);
		EXPECT_EQ(m_pPlayer->m_nContacts, c.contacts) << c.moveType << (c.spectating ? " spectating" : "");
	}
	m_pPlayer->m_afPhysicsFlags &= ~PFLAG_OBSERVER;
	// Both pointers are global and would otherwise stay set for later tests.
	SetPlayerMove(nullptr);
	SetGameMovement(nullptr);
}
