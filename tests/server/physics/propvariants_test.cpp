// The physics prop variants: the multiplayer prop's automatic mode, its
// collision groups under "sv_turbophysics" and its networked bounds; the
// multiplayer physics box's mode 0 and mass; the respawnable prop hiding
// at its spawn point and coming back once that point is clear.
#include "propfixture.h"

#include "game_shared/entity/takedamageinfo.h"
#include "server/physics/propvariants.h"
#include "tier1/convar.h"

namespace
{
// Spawns one prop variant per test from a fake model, drives it by direct calls and checks the
// state it is left in. Models have to be registered before the entity that names them spawns,
// because collision mode, mass and physics object are all read back straight after the spawn.
// Sleep state, clock and trace results are set by hand, so no simulation runs between a step and
// its check. SpawnEntity serves classes that need arbitrary key values, while the other tests go
// through SpawnProp.
class PropVariantsTest : public proptest::PropTest
{
protected:
	template <class T>
	T *SpawnEntity(const char *classname, const std::vector<std::pair<const char *, const char *>> &keys)
	{
		CBaseEntity *entity = CreateEntityByName(classname);
		EXPECT_NE(entity, nullptr);
		// Key values go in before the spawn, so that the spawn already sees them, such as the
		// "model" key of the physics box.
		for (const auto &key : keys)
			entity->ApplyKeyValue(key.first, key.second);
		RunEntitySpawn(entity);
		// The cast gives null when the classname created some other class, which callers catch
		// with ASSERT_NE.
		return dynamic_cast<T *>(entity);
	}
};
} // namespace

TEST_F(PropVariantsTest, AMultiplayerPropChoosesItsModeAndFollowsItsSleepWithTurboPhysics)
{
	// Both models share the same prop data and differ only in size, 32 units a side against 4, so
	// the differing outcomes below come from the bounds.
	AddModel("models/big.mdl", "prop_data { base Wooden.Small }", Vector(-16, -16, -16), Vector(16, 16, 16));
	AddModel("models/pebble.mdl", "prop_data { base Wooden.Small }", Vector(-2, -2, -2), Vector(2, 2, 2));

	CPhysicsPropMultiplayer *big = SpawnProp<CPhysicsPropMultiplayer>("models/big.mdl", "prop_physics_multiplayer");
	ASSERT_NE(big, nullptr);
	ASSERT_FALSE(big->IsMarkedForDeletion());
	ASSERT_NE(big->PhysicsObject(), nullptr);
	EXPECT_EQ(big->GetMultiplayerPhysicsMode(), PHYSICS_MULTIPLAYER_SOLID) << "20 kg, a 32-unit box";
	EXPECT_EQ(big->m_CollisionGroup, 17);
	EXPECT_FLOAT_EQ(big->GetMass(), big->PhysicsObject()->GetMass());
	EXPECT_TRUE(big->m_usingCustomCollisionBounds);

	// Same model as the first prop, so only the spawn flag can account for the other mode.
	CPhysicsPropMultiplayer *forced = SpawnProp<CPhysicsPropMultiplayer>("models/big.mdl",
		"prop_physics_multiplayer", {{"spawnflags", "8192"}});
	EXPECT_EQ(forced->GetMultiplayerPhysicsMode(), PHYSICS_MULTIPLAYER_NON_SOLID);

	// Smaller than the push-away cube: the clients make it, the server not.
	CPhysicsPropMultiplayer *pebble =
		SpawnProp<CPhysicsPropMultiplayer>("models/pebble.mdl", "prop_physics_multiplayer");
	ASSERT_NE(pebble, nullptr);
	EXPECT_TRUE(pebble->IsMarkedForDeletion());

	// Awake: group 17; asleep: 0 in mode 1, 1 in mode 2; off: left alone.
	struct Case { CPhysicsPropMultiplayer *prop; bool asleep; bool turbo; int group; } cases[] = {
		{big, false, true, 17}, {big, true, true, 0}, {forced, true, true, 1}, {forced, false, true, 17},
		{big, true, false, 17}};
	for (const Case &c : cases)
	{
		sv_turbophysics.SetIntValue(c.turbo ? 1 : 0);
		// Every row starts from group 17 again; otherwise the 0 or 1 left by an earlier row could
		// decide the result. In the last row it shows that a sleeping prop keeps 17 with the
		// variable off.
		c.prop->StoreCollisionGroup(17);
		if (c.asleep)
			c.prop->PhysicsObject()->Sleep();
		else
			c.prop->PhysicsObject()->Wake();
		c.prop->SyncFromPhysics(c.prop->PhysicsObject());
		EXPECT_EQ(c.prop->m_CollisionGroup, c.group) << c.asleep << c.turbo;
		EXPECT_EQ(c.prop->IsAsleep(), c.asleep);
	}
	// The last row leaves the variable at 0, and it is global, so it is set back to 1 for whatever
	// runs next.
	sv_turbophysics.SetIntValue(1);
}

TEST_F(PropVariantsTest, AMultiplayerPhysBoxSendsModeZeroAndItsMass)
{
	const int index = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-16, -16, -16), Vector(16, 16, 16));
	m_Collide.emplace_back(Vector(-16, -16, -16), Vector(16, 16, 16), "solid { \"index\" \"0\" \"mass\" \"20\" }");
	// The collision set is attached to the model index before the box spawns, since the box needs
	// it to get a physics object.
	m_Engine.SetCollisionModelSet(index, &m_Collide.back().set);
	CPhysBoxMultiplayer *box = SpawnEntity<CPhysBoxMultiplayer>("func_physbox_multiplayer", {{"model", "*1"}});
	ASSERT_NE(box, nullptr);
	ASSERT_NE(box->PhysicsObject(), nullptr);
	box->ActivateOnLevelStart();
	EXPECT_EQ(box->GetMultiplayerPhysicsMode(), 0);
	EXPECT_FLOAT_EQ(box->GetMass(), box->PhysicsObject()->GetMass());
	EXPECT_GT(box->GetMass(), 0.0f);
	EXPECT_EQ(box->m_CollisionGroup, 17);
	EXPECT_STREQ(box->GetNetworkClassName(), "CPhysBoxMultiplayer");
}

TEST_F(PropVariantsTest, ARespawnablePropHidesWhenBrokenAndReturnsOnceItsSpotIsClear)
{
	AddModel("models/crate.mdl", "prop_data { base Wooden.Small }", Vector(-16, -16, -16), Vector(16, 16, 16));
	CPhysicsPropRespawnable *prop = SpawnProp<CPhysicsPropRespawnable>("models/crate.mdl",
		"prop_physics_respawnable", {{"origin", "100 0 16"}, {"RespawnTime", "5"}});
	ASSERT_NE(prop, nullptr);
	ASSERT_FALSE(prop->IsMarkedForDeletion());
	EXPECT_STREQ(prop->GetNetworkClassName(), "CPhysicsProp");
	const Vector away(300, 0, 16);
	// Moved off its spawn point first, so that finding it at (100, 0, 16) after the break proves
	// it was put back.
	prop->TeleportTo(&away, nullptr, nullptr);

	m_Engine.Globals().m_nTickCount++;  // no damage on the spawn tick
	// 1000 damage is far beyond the 40 health checked at the end, so one hit breaks it.
	prop->TakeDamage(CTakeDamageInfo(prop, prop, 1000.0f, 0x80));
	EXPECT_FALSE(prop->IsMarkedForDeletion()) << "kept to come back";
	EXPECT_TRUE(prop->m_fEffects & EF_NODRAW);
	EXPECT_EQ(prop->PhysicsObject(), nullptr);
	EXPECT_EQ(prop->CurrentAbsOrigin(), Vector(100, 0, 16));
	EXPECT_NEAR(prop->NextThinkTimeOrNever(), 15.0f, 0.02f) << "10 s now, 5 s to wait";

	// Something stands on the spot: it waits a second at a time.
	CBaseEntity *blocker = Make<CBaseEntity>("info_target", "blocker");
	m_Engine.SetTraceResult(0.0f, blocker, true);
	// The clock is moved to the due time and Materialize called by hand; a blocked try at 15 s
	// sets the next one for 16 s.
	m_Engine.Globals().m_flCurTime = 15.0f;
	prop->Materialize();
	EXPECT_TRUE(prop->m_fEffects & EF_NODRAW);
	EXPECT_NEAR(prop->NextThinkTimeOrNever(), 16.0f, 0.02f);

	// A full trace fraction with no entity hit stands for a clear spot.
	m_Engine.SetTraceResult(1.0f, nullptr);
	m_Engine.Globals().m_flCurTime = 16.0f;
	prop->Materialize();
	EXPECT_FALSE(prop->m_fEffects & EF_NODRAW);
	// The physics object was gone while the prop was hidden, so coming back has to make a new one.
	EXPECT_NE(prop->PhysicsObject(), nullptr);
	EXPECT_FALSE(prop->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID) << "solid again";
	EXPECT_EQ(prop->m_iHealth, 40);
}
