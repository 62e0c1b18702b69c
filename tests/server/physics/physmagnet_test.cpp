// phys_magnet over the host's physics: which collisions it holds, its
// limit, its outputs, turning it off and a breaking hold.
#include <gtest/gtest.h>

#include "host/physics/constraints.h"
#include "host/physics/physicssurfaceprops.h"
#include "hostphysicsentitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physmagnet.h"
#include "spewcapture.h"

namespace
{
// Collisions are handed to the magnet directly instead of being simulated, so each test controls
// their order and surface. The holds themselves are real joints in the host's environment, and a
// relay entity records the outputs.
class MagnetTest : public HostPhysicsEntityTest
{
protected:
	void SetUp() override
	{
		HostPhysicsEntityTest::SetUp();
		// Three surfaces that differ in their material letter. The tests show M and P being held
		// and W being ignored.
		m_Props.ParseSurfaceData("test",
			"\"metal\" { \"gamematerial\" \"M\" } \"plastic\" { \"gamematerial\" \"P\" } "
			"\"wood\" { \"gamematerial\" \"W\" }");
		m_pSavedProps = g_pSurfaceProps;
		g_pSurfaceProps = &m_Props;
		m_pRelay = Make<CIoTestEntity>("relay", "relay");
	}
	void TearDown() override
	{
		// The entities go first, while the test's surface table is still installed; the saved one
		// returns afterwards.
		HostPhysicsEntityTest::TearDown();
		g_pSurfaceProps = m_pSavedProps;
	}

	// A magnet hanging still at the point (a static object, as a magnet on
	// a crane arm that nothing moves), with its outputs to the relay.
	CPhysMagnet *MakeMagnet(std::initializer_list<std::pair<const char *, const char *>> keys)
	{
		auto *magnet = Make<CPhysMagnet>("phys_magnet", "magnet");
		// Each output calls a different input on the relay, so the input's name tells attach from
		// detach. The final -1 lets the output fire any number of times.
		magnet->ApplyKeyValue("OnAttach", "relay,TakeVoid,,0,-1");
		magnet->ApplyKeyValue("OnDetach", "relay,TakeAnything,,0,-1");
		for (const auto &[key, value] : keys)
			magnet->ApplyKeyValue(key, value);
		PhysObjectParams params = {};
		params.mass = 100.0f;
		// Links the physics object back to its entity, as the magnet's object is made here by
		// hand.
		params.pGameData = magnet;
		magnet->AssignPhysicsObject(
			m_Environment.CreatePolyObjectStatic(&m_Box, 0, Vector(0, 0, 200), QAngle(0, 0, 0), &params));
		magnet->SetAbsoluteOrigin(Vector(0, 0, 200));
		magnet->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
		return magnet;
	}

	// A box that moves unless told otherwise. With moving false it becomes a static object, which
	// the magnet treats differently.
	CBaseEntity *Barrel(const char *name, const Vector &origin, bool moving = true)
	{
		CBaseEntity *barrel = MakeBox(name, origin, !moving);
		barrel->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
		return barrel;
	}

	// Builds the collision as the magnet would receive it: the magnet at index 0, the other entity
	// at index 1, and 0 passed as the magnet's own index. Only the other side's surface is filled
	// in; everything not set here stays zero.
	void Hit(CPhysMagnet *magnet, CBaseEntity *other, const char *surface)
	{
		CGameCollisionEvent event = {};
		event.pObjects[0] = magnet->PhysicsObject();
		event.pObjects[1] = other->PhysicsObject();
		event.pEntities[0] = magnet;
		event.pEntities[1] = other;
		event.surfaceProps[1] = m_Props.GetSurfaceIndex(surface);
		event.isCollision = 1;
		magnet->PhysicsCollided(0, &event);
	}

	int Received(const char *input)
	{
		// Outputs wait in the event queue, so it is run before counting.
		ServiceEntityEventQueue();
		int count = 0;
		// The relay's record is never cleared, so the count covers the whole test: reading 1 twice
		// means that nothing new arrived in between.
		for (const auto &received : m_pRelay->m_Received)
			count += received.input == input;
		return count;
	}

	CPhysicsSurfaceProps m_Props;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
	CIoTestEntity *m_pRelay = nullptr;
};
} // namespace

TEST_F(MagnetTest, MaxObjectsHoldsThatManyAndTheRestFireNothing)
{
	CPhysMagnet *magnet = MakeMagnet({{"maxobjects", "2"}});
	CBaseEntity *first = Barrel("b1", Vector(0, 0, 190));
	CBaseEntity *second = Barrel("b2", Vector(10, 0, 190));
	CBaseEntity *third = Barrel("b3", Vector(20, 0, 190));
	Hit(magnet, first, "metal");
	Hit(magnet, second, "plastic");
	Hit(magnet, first, "metal");   // held already: nothing
	Hit(magnet, third, "metal");   // over the limit: nothing
	EXPECT_EQ(magnet->HeldCount(), 2);
	EXPECT_TRUE(magnet->IsHolding(first));
	EXPECT_TRUE(magnet->IsHolding(second));
	EXPECT_FALSE(magnet->IsHolding(third));
	// Two barrels of 10 kg. The repeated hit on the first one must not add its mass again.
	EXPECT_FLOAT_EQ(magnet->m_flTotalMass, 20.0f);
	EXPECT_EQ(Received("TakeVoid"), 2);
	// One joint for each held barrel, so neither the repeated nor the refused hit left one behind.
	EXPECT_EQ(m_Environment.Joints().JointCount(), 2);
}

TEST_F(MagnetTest, OnlyMetalSticksAndMetalThatCannotMoveStillFiresOnAttach)
{
	CPhysMagnet *magnet = MakeMagnet({});
	CBaseEntity *crate = Barrel("crate", Vector(0, 0, 190));
	Hit(magnet, crate, "wood");
	EXPECT_EQ(magnet->HeldCount(), 0);
	EXPECT_EQ(Received("TakeVoid"), 0);

	// A static metal beam: not held, yet "OnAttach" fires.
	CBaseEntity *beam = Barrel("beam", Vector(0, 0, 150), false);
	Hit(magnet, beam, "metal");
	EXPECT_EQ(magnet->HeldCount(), 0);
	EXPECT_EQ(Received("TakeVoid"), 1);

	// Nothing when switched off.
	variant_t none;
	magnet->ReceiveInput("TurnOff", nullptr, nullptr, none, 0);
	Hit(magnet, Barrel("b1", Vector(0, 0, 190)), "metal");
	EXPECT_EQ(magnet->HeldCount(), 0);
	// Still the one from the beam: a magnet that is off does not fire for metal either.
	EXPECT_EQ(Received("TakeVoid"), 1);
}

TEST_F(MagnetTest, ToggleDropsEverythingWithoutOnDetach)
{
	CPhysMagnet *magnet = MakeMagnet({});
	CBaseEntity *barrel = Barrel("b1", Vector(0, 0, 190));
	Hit(magnet, barrel, "metal");
	Hit(magnet, Barrel("b2", Vector(10, 0, 190)), "metal");
	ASSERT_EQ(magnet->HeldCount(), 2);
	// Being held changes the barrel's shadow distance as well.
	EXPECT_FLOAT_EQ(barrel->m_flShadowCastDistance, 2048.0f);

	variant_t none;
	magnet->ReceiveInput("Toggle", nullptr, nullptr, none, 0);
	EXPECT_FALSE(magnet->m_bActive);
	EXPECT_EQ(magnet->HeldCount(), 0);
	EXPECT_FLOAT_EQ(magnet->m_flTotalMass, 0.0f);
	EXPECT_EQ(m_Environment.Joints().JointCount(), 0);
	// Switching off lets go without firing OnDetach, unlike a hold that breaks under load, which
	// fires it.
	EXPECT_EQ(Received("TakeAnything"), 0);
	magnet->ReceiveInput("Toggle", nullptr, nullptr, none, 0);
	EXPECT_TRUE(magnet->m_bActive);
}

TEST_F(MagnetTest, ABreakingHoldFiresOnDetachOnce)
{
	// 20 lb holds 9.1 kg: the 10 kg barrel tears off on the first sub-step.
	CPhysMagnet *magnet = MakeMagnet({{"forcelimit", "20"}});
	CBaseEntity *barrel = Barrel("b1", Vector(0, 0, 190));
	// A sleeping body is not simulated, so its weight would not load the joint.
	barrel->PhysicsObject()->Wake();
	Hit(magnet, barrel, "metal");
	ASSERT_EQ(magnet->HeldCount(), 1);
	// The hold breaks at the first step. The further ones show that OnDetach does not fire again
	// and that the mass is subtracted only once.
	for (int i = 0; i < 5; ++i)
		PhysicsStep(0.015f);
	EXPECT_EQ(magnet->HeldCount(), 0);
	EXPECT_FLOAT_EQ(magnet->m_flTotalMass, 0.0f);
	EXPECT_EQ(Received("TakeAnything"), 1);
	EXPECT_EQ(m_Environment.Joints().JointCount(), 0);
}

TEST_F(MagnetTest, ADestroyingMagnetKillsWhatTouchesIt)
{
	// This spawn flag makes the magnet destroy what it touches instead of holding it.
	CPhysMagnet *magnet = MakeMagnet({{"spawnflags", "16"}});
	CBaseEntity *victim = Barrel("victim", Vector(0, 0, 190));
	// The victim can take damage, so it dies through its health. The next barrel is left without
	// this setting and is deleted instead.
	victim->m_takedamage = 2;
	victim->m_iHealth = 40;
	Hit(magnet, victim, "metal");
	EXPECT_LE(victim->m_iHealth, 0);

	CBaseEntity *loose = Barrel("loose", Vector(0, 0, 180));
	// Wood is enough here: a destroying magnet does not go by the material.
	Hit(magnet, loose, "wood");
	EXPECT_TRUE(loose->IsMarkedForDeletion());

	// Capturing starts after the first two hits, so the text holds only what the wall causes.
	CSpewCapture spew;
	CBaseEntity *wall = Barrel("wall", Vector(0, 0, 150), false);
	// A static object is neither damaged nor removed; it is only reported.
	Hit(magnet, wall, "metal");
	EXPECT_EQ(spew.Text(), "CPhysMagnet prop_test:" + std::to_string(wall->EntityIndex()) + " blocking magnet\n");
	EXPECT_EQ(magnet->HeldCount(), 0);
	EXPECT_EQ(Received("TakeVoid"), 0);
}

TEST_F(MagnetTest, ALevelsTeardownDropsTheHoldsAndResolvesNoHandleOfAFreedBarrel)
{
	CPhysMagnet *magnet = MakeMagnet({});
	Hit(magnet, Barrel("b1", Vector(0, 0, 190)), "metal");
	Hit(magnet, Barrel("b2", Vector(10, 0, 190)), "metal");
	ASSERT_EQ(magnet->HeldCount(), 2);

	// The teardown removes the magnet and its barrels, then frees them: the
	// holds go at the removal, and no destructor reads a handle of an entity
	// being freed beside it.
	CSpewCapture spew;
	// The capture is already running, so a message printed by a destructor during the teardown
	// would be found below.
	m_Context.RemoveListedEntities();
	EXPECT_EQ(m_Environment.Joints().JointCount(), 0);
	EXPECT_EQ(spew.Text().find("in destructor"), std::string::npos) << spew.Text();
}
