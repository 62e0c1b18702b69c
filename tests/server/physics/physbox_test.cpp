// Physics boxes (frozen until a threshold, pickups, awakening, use),
// phys_convert, the mass centre point and the mass comparisons.
#include <gtest/gtest.h>

#include "propfixture.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/variant.h"
#include "server/physics/physbox.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/physics/physicsglue.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

using proptest::PropTest;

namespace
{
// Covers brush boxes that move by physics, the entity that converts other entities into physics
// brushes, mass centre points and the table of mass descriptions. The fixture registers a brush
// model with its collision data, then creates an entity, applies its keys and spawns it, in that
// order. Tests drive the result through damage, hand-made collision events, pickups and inputs,
// and mostly watch the physics object's motion and sleep state.
class PhysBoxTest : public PropTest
{
protected:
	// A brush model of a 32-unit box with a solid of mass 20.
	int AddBrush(const char *name)
	{
		const int index = m_Engine.AddModel(name, MODEL_TYPE_BRUSH, Vector(-16, -16, -16), Vector(16, 16, 16));
		m_Collide.emplace_back(Vector(-16, -16, -16), Vector(16, 16, 16), "solid { \"index\" \"0\" \"mass\" \"20\" }");
		// The engine receives a pointer into m_Collide, so that container must not move its
		// elements when further brushes are added.
		m_Engine.SetCollisionModelSet(index, &m_Collide.back().set);
		return index;
	}
	template <class T = CPhysBox>
	T *Spawn(const char *classname, const std::vector<std::pair<const char *, const char *>> &keys)
	{
		CBaseEntity *entity = CreateEntityByName(classname);
		EXPECT_NE(entity, nullptr);
		// Keys go in before the spawn, because spawning acts on them: thresholds and flags decide
		// there whether a box starts frozen or asleep.
		for (const auto &key : keys)
			entity->ApplyKeyValue(key.first, key.second);
		RunEntitySpawn(entity);
		// Yields null when the class name makes an entity of another type, so callers check the
		// result or rely on the name.
		return dynamic_cast<T *>(entity);
	}
	CPhysBox *SpawnBox(const std::vector<std::pair<const char *, const char *>> &keys)
	{
		AddBrush("*1");
		std::vector<std::pair<const char *, const char *>> all = {{"model", "*1"}, {"material", "1"}};
		// The caller's keys follow the defaults, so a repeated key is applied last.
		all.insert(all.end(), keys.begin(), keys.end());
		return Spawn("func_physbox", all);
	}
};
} // namespace

TEST(PhysBoxTable, HoldsTheBaseTableAfterItsPlaceholder)
{
	// Only the entity table; the placeholder property sits before it.
	ASSERT_EQ(DT_PhysBox.GetNumProps(), 1);
	// GetNumProps leaves the placeholder out of its count, which is why it is reached with index
	// -1.
	EXPECT_STREQ(DT_PhysBox.GetProp(-1)->GetName(), "should_never_see_this");
	EXPECT_STREQ(DT_PhysBox.GetProp(0)->GetName(), "baseclass");
}

TEST(MassDescriptionTest, FirstRowAboveTheMass)
{
	struct Case
	{
		float mass;
		const char *text;
	};
	// A row applies to masses strictly below its limit: 1.9 is still a bag of sugar, while exactly
	// 2.0 moves on to the next row. A mass beyond the whole table gets the last text.
	for (const Case &c : {Case{0.0f, "snowflake"}, Case{2.0f, "male cat"}, Case{1.9f, "bag of sugar"},
			 Case{85.0f, "adult male human"}, Case{6e24f, "really freaking heavy"}, Case{1e30f, "really freaking heavy"}})
		EXPECT_STREQ(MassDescription(c.mass), c.text) << c.mass;
}

TEST_F(PhysBoxTest, BoxesMoveByPhysicsWithTheirScaledMass)
{
	CPhysBox *box = SpawnBox({{"health", "10"}, {"massScale", "2"}, {"Damagetype", "1"}});
	ASSERT_NE(box, nullptr);
	IPhysicsObject *object = box->PhysicsObject();
	ASSERT_NE(object, nullptr);
	// The brush solid weighs 20 and massScale is 2, so 20 * 2 = 40.
	EXPECT_EQ(object->GetMass(), 40.0f);
	EXPECT_TRUE(object->GetGameFlags() & 0x1);
	EXPECT_TRUE(object->IsMotionEnabled());
	EXPECT_FALSE(object->IsAsleep());
	EXPECT_EQ(box->m_takedamage, 2);
	EXPECT_EQ(box->ImpactEnergyScale(), 1.0f);
	EXPECT_TRUE(box->GetCapabilityFlags() & 0x40000000);
	EXPECT_FALSE(box->GetCapabilityFlags() & 0x10) << "players carry nothing here";

	// No health: damage events only, and physics contacts do no damage.
	CPhysBox *sturdy = SpawnBox({});
	EXPECT_EQ(sturdy->m_takedamage, 1);
	// No spawn flags were given, so this one was added by the spawn itself because the box has no
	// health.
	EXPECT_TRUE(sturdy->m_spawnflags & SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE);
}

TEST_F(PhysBoxTest, DamageBelowTheThresholdEnablesMotion)
{
	CPhysBox *box = SpawnBox({{"health", "100"}, {"damagetoenablemotion", "50"}});
	IPhysicsObject *object = box->PhysicsObject();
	ASSERT_NE(object, nullptr);
	EXPECT_FALSE(object->IsMotionEnabled());
	// The threshold is compared with the health that remains, not with the size of the hit: 100 -
	// 30 = 70 is above 50, so the box stays frozen.
	box->TakeDamage(CTakeDamageInfo(box, box, 30.0f, 0x1));
	EXPECT_EQ(box->m_iHealth, 70);
	EXPECT_FALSE(object->IsMotionEnabled());
	// 70 - 25 = 45 falls below 50 and frees the box, although this hit is weaker than the first.
	box->TakeDamage(CTakeDamageInfo(box, box, 25.0f, 0x1));
	EXPECT_EQ(box->m_iHealth, 45);
	EXPECT_TRUE(object->IsMotionEnabled());
}

TEST_F(PhysBoxTest, ForceOfAHitOrACollisionEnablesMotion)
{
	CPhysBox *box = SpawnBox({{"health", "100"}, {"forcetoenablemotion", "1000"}, {"spawnflags", "1024"}});
	IPhysicsObject *object = box->PhysicsObject();
	ASSERT_NE(object, nullptr);
	EXPECT_FALSE(object->IsMotionEnabled());
	CPhysicsProp *crate = SpawnProp("models/wood/board.mdl");
	ASSERT_NE(crate, nullptr);
	// The event is filled in by hand to set the force exactly. The box is entry 0, matching the
	// index passed to PhysicsCollided, and the crate is the other party.
	CGameCollisionEvent event{};
	event.pObjects[0] = object;
	event.pObjects[1] = crate->PhysicsObject();
	event.pEntities[0] = box;
	event.pEntities[1] = crate;
	const float mass = crate->PhysicsObject()->GetMass();
	// Force here is the crate's mass times the collision speed. Dividing by the mass gives 999,
	// just short of the limit of 1000. The second collision gives exactly 1000, which is enough.
	event.collisionSpeed = 999.0f / mass;
	box->PhysicsCollided(0, &event);
	EXPECT_FALSE(object->IsMotionEnabled());
	event.collisionSpeed = 1000.0f / mass;
	box->PhysicsCollided(0, &event);
	EXPECT_TRUE(object->IsMotionEnabled());

	CPhysBox *second = SpawnBox({{"health", "100"}, {"forcetoenablemotion", "1000"}});
	// The force vector has length 1000 while the damage is only 1, so it is the force and not lost
	// health that frees the box.
	CTakeDamageInfo hit(second, second, Vector(0, 0, 1000), Vector(0, 0, 0), 1.0f, 0x1);
	second->TakeDamage(hit);
	EXPECT_TRUE(second->PhysicsObject()->IsMotionEnabled());
}

TEST_F(PhysBoxTest, PickupsAwakeningAndInputs)
{
	// Players occupy the low edict slots, so slot 1 is set aside before the player is made.
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	CPhysBox *frozen = SpawnBox({{"health", "10"}, {"spawnflags", "32768"}});
	frozen->NotifyPickedUp(player, PICKED_UP_BY_CANNON);
	EXPECT_EQ(frozen->CarryingPlayer(), nullptr) << "a frozen box ignores the pickup";
	CPhysBox *thawing = SpawnBox({{"health", "10"}, {"spawnflags", "163840"}});   // 0x8000 | 0x20000
	// The second flag, 0x20000, lets a pickup thaw a frozen box. Motion is enabled first, so the
	// pickup then counts and the player is recorded as carrier.
	thawing->NotifyPickedUp(player, PICKED_UP_BY_CANNON);
	EXPECT_TRUE(thawing->PhysicsObject()->IsMotionEnabled());
	EXPECT_EQ(thawing->CarryingPlayer(), player);
	thawing->NotifyDropped(player, DROPPED_BY_CANNON);
	EXPECT_EQ(thawing->CarryingPlayer(), nullptr);
	thawing->NotifyPickedUp(player, PUNTED_BY_CANNON);
	EXPECT_EQ(thawing->CarryingPlayer(), nullptr) << "a punt does not carry";

	// Spawn flag 0x1000: asleep until the first awakening, which clears it.
	CPhysBox *sleeper = SpawnBox({{"health", "10"}, {"spawnflags", "4096"}});
	IPhysicsObject *object = sleeper->PhysicsObject();
	EXPECT_TRUE(object->IsAsleep());
	// A sync while the object still sleeps must leave the flag alone, or the box would lose its
	// sleeping state without being woken.
	sleeper->SyncFromPhysics(object);
	EXPECT_TRUE(sleeper->m_spawnflags & SF_PHYSBOX_ASLEEP);
	sleeper->ReceiveInput("Wake", nullptr, nullptr, variant_t(), 0);
	// Waking the object does not clear the flag by itself as far as the box knows: the sync that
	// follows notices the awakening and drops it.
	sleeper->SyncFromPhysics(object);
	EXPECT_FALSE(sleeper->m_spawnflags & SF_PHYSBOX_ASLEEP);
	sleeper->ReceiveInput("DisableMotion", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(object->IsMotionEnabled());
	sleeper->ReceiveInput("EnableMotion", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(object->IsMotionEnabled());

	// Use: 0x80000 offers use; 0x2000 alone does not.
	EXPECT_TRUE(SpawnBox({{"spawnflags", "532480"}})->GetCapabilityFlags() & 0x10);   // 0x80000 | 0x2000
	EXPECT_FALSE(SpawnBox({{"spawnflags", "8192"}})->GetCapabilityFlags() & 0x10);
}

TEST_F(PhysBoxTest, ConvertReplacesTargetsWithSimplePhysicsEntities)
{
	AddBrush("*1");
	AddBrush("*2");
	std::vector<CBaseEntity *> walls;
	for (int i = 0; i < 3; ++i)
	{
		// All three walls share one name, so a single target key matches every one of them.
		CBaseEntity *wall = Make<CBaseEntity>("func_brush", "wall");
		wall->ApplyKeyValue("model", "*1");
		wall->AssignModel("*1");
		walls.push_back(wall);
	}
	CBaseEntity *swap = Make<CBaseEntity>("func_brush", "swap");
	swap->ApplyKeyValue("model", "*2");

	CPhysConvert *convert = Spawn<CPhysConvert>("phys_convert", {{"target", "wall"}, {"swapmodel", "swap"}});
	ASSERT_NE(convert, nullptr);
	convert->ReceiveInput("ConvertTarget", nullptr, nullptr, variant_t(), 0);
	// Only walls[0] is replaced. The new brush takes its name from the wall but its model, "*2",
	// from the swap entity.
	EXPECT_EQ(CountClass("simple_physics_brush"), 1) << "a swap model converts the first target only";
	EXPECT_TRUE(walls[0]->IsMarkedForDeletion());
	EXPECT_FALSE(walls[1]->IsMarkedForDeletion());
	CBaseEntity *brush = gEntList.FindEntityOfClass(nullptr, "simple_physics_brush");
	ASSERT_NE(brush, nullptr);
	EXPECT_STREQ(brush->GetEntityName(), "wall");
	EXPECT_STREQ(brush->m_ModelName, "*2");
	EXPECT_EQ(brush->m_MoveType, MOVETYPE_VPHYSICS);
	EXPECT_NE(brush->PhysicsObject(), nullptr);

	// Without a swap model every target goes; one already moved by physics
	// is reported and kept.
	CPhysConvert *all = Spawn<CPhysConvert>("phys_convert", {{"target", "wall"}});
	// The name "wall" now also matches the brush made above, which already moves by physics and so
	// causes the message.
	CSpewCapture spew;
	all->ReceiveInput("ConvertTarget", nullptr, nullptr, variant_t(), 0);
	EXPECT_NE(spew.Text().find("ERROR phys_convert simple_physics_brush ! Already MOVETYPE_VPHYSICS\n"),
		std::string::npos);
	// One brush from the first conversion plus the two walls left over make three. The refused
	// brush is neither replaced nor doubled.
	EXPECT_EQ(CountClass("simple_physics_brush"), 3);
}

TEST_F(PhysBoxTest, MassCentrePointsAreUsedByTheNamedEntity)
{
	CBaseEntity *idle = Spawn<CBaseEntity>("info_mass_center", {});
	ASSERT_NE(idle, nullptr);
	EXPECT_FALSE(idle->IsMarkedForDeletion()) << "without a target it stays";

	CBaseEntity *point = Spawn<CBaseEntity>("info_mass_center", {{"target", "box"}, {"origin", "8 0 0"}});
	// The point removes itself on spawning, yet its position is kept under the target name. The
	// box does not exist at this moment and is matched later, when it spawns.
	EXPECT_TRUE(point->IsMarkedForDeletion());
	AddBrush("*1");
	CPhysBox *box = Spawn("func_physbox", {{"model", "*1"}, {"targetname", "box"}, {"health", "5"}});
	ASSERT_NE(box->PhysicsObject(), nullptr);
	PhysSolid solid;
	PhysInitDefaultBoxSolid(solid);
	// Asks for the same override a second time. Had the box not consumed the entry while creating
	// its physics, the solid would now receive a mass centre.
	PhysicsTakeMassCentreOverride(box, nullptr, solid);
	EXPECT_EQ(solid.params.massCenterOverride, nullptr) << "the point was used up by the box";
}
