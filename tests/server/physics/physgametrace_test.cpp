// The contact queries over a fake object's contacts, the vehicle game trace
// in a test world, and the friction sound and effects by surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "entitytest.h"
#include "nullphysicsobject.h"
#include "recordingtempents.h"
#include "game_shared/physics/physgametrace.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssounds.h"
#include "testworld.h"

namespace
{
struct Contact
{
	// Borrowed: the contact does not own the object, which has to outlive the snapshot walk.
	IPhysicsObject *other;
	Vector normal;
};

// The contacts an object's snapshot walks, with the friction calls noted.
class CFakeSnapshot final : public IPhysicsContactSnapshot
{
public:
	// The contacts are copied, but the call list is a reference into the object that made the
	// snapshot, so that object must outlive it.
	explicit CFakeSnapshot(std::vector<Contact> contacts, std::vector<std::string> &calls)
		: m_Contacts(std::move(contacts)), m_Calls(calls)
	{
	}
	// The getters index without a check, so they may be used only while this returns true.
	bool IsValid() const override { return m_nIndex < m_Contacts.size(); }
	IPhysicsObject *GetOtherObject() const override { return m_Contacts[m_nIndex].other; }
	void GetContactPoint(Vector &point) const override { point = Vector(0, 0, 0); }
	void GetSurfaceNormal(Vector &normal) const override { normal = m_Contacts[m_nIndex].normal; }
	float GetNormalForce() const override { return 0.0f; }
	void NextContact() override { ++m_nIndex; }
	// The contact's index goes into the note, so a test can check both the order of the calls and
	// which contact they were made on.
	void ClearFrictionForce() override { m_Calls.push_back("clear " + std::to_string(m_nIndex)); }
	void RecomputeFriction() override { m_Calls.push_back("recompute " + std::to_string(m_nIndex)); }

private:
	std::vector<Contact> m_Contacts;
	std::vector<std::string> &m_Calls;
	size_t m_nIndex = 0;
};

class CContactObject final : public CNullPhysicsObject
{
public:
	explicit CContactObject(float mass = 10.0f, bool moveable = true, void *data = nullptr)
		: m_flMass(mass), m_bMoveable(moveable), m_pData(data)
	{
	}
	bool IsMoveable() const override { return m_bMoveable; }
	float GetMass() const override { return m_flMass; }
	void *GetGameData() const override { return m_pData; }
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override
	{
		// Both pointers are read unchecked, so a caller has to pass both. The sum of the two
		// lengths is zero only when both velocities are.
		m_Calls.push_back("velocity " + std::to_string(velocity->Length() + angularVelocity->Length()));
	}
	IPhysicsContactSnapshot *CreateContactSnapshot() override
	{
		// Counts snapshots still out: up here, down in DestroyContactSnapshot. A value of 0 after
		// a query shows that each one was returned.
		++m_nSnapshots;
		return new CFakeSnapshot(m_Contacts, m_Calls);
	}
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override
	{
		--m_nSnapshots;
		// The cast is unchecked, so this may be given only what CreateContactSnapshot returned.
		delete static_cast<CFakeSnapshot *>(snapshot);
	}

	std::vector<Contact> m_Contacts;
	std::vector<std::string> m_Calls;
	int m_nSnapshots = 0;
	float m_flMass;
	bool m_bMoveable;
	void *m_pData;
};

// Surfaces 0 "metal" (smooth and rough scrapes, rough from 0.5), 1
// "concrete" (roughness 0.5), 2 "dirt" (roughness 0.2), 3 "nodraw" (game
// material 'X').
class CScrapeSurfaces final : public IPhysicsSurfaceProps
{
public:
	CScrapeSurfaces()
	{
		// This table and the roughness table share the surface index, so their entries have to
		// stay in step.
		const char materials[] = {'M', 'C', 'D', 'X'};
		const float roughness[] = {0.1f, 0.5f, 0.2f, 1.0f};
		for (int i = 0; i < 4; ++i)
		{
			m_Sounds[i] = {};
			m_Sounds[i].roughnessFactor = roughness[i];
			m_Sounds[i].roughThreshold = 0.5f;
			// Taken by reference so that the array itself is changed. Every name starts as an
			// empty string, which leaves no null for a reader to trip over.
			for (const char *&name : m_Sounds[i].names)
				name = "";
			m_Sounds[i].names[SURFACE_SOUND_SCRAPE_SMOOTH] = i == 0 ? "Metal.ScrapeSmooth" : "";
			m_Sounds[i].names[SURFACE_SOUND_SCRAPE_ROUGH] = "Metal.ScrapeRough";
			m_Materials[i] = materials[i];
		}
	}
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 4; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *, float *, float *, float *) const override {}
	// An index outside 0 to 3 gives 0 here and null from GetSurfaceSounds; the friction sound test
	// relies on this with surface -1.
	int GetGameMaterial(int index) const override { return index >= 0 && index < 4 ? m_Materials[index] : 0; }
	SurfaceSoundData *GetSurfaceSounds(int index) override { return index >= 0 && index < 4 ? &m_Sounds[index] : nullptr; }

private:
	SurfaceSoundData m_Sounds[4];
	int m_Materials[4];
};

class PhysGameTraceTest : public EntityTest<>
{
protected:
	// Swaps the global for the fake surfaces and keeps the old pointer for TearDown.
	void SetUp() override { m_pSavedProps = std::exchange(g_pSurfaceProps, &m_Surfaces); }
	void TearDown() override
	{
		// Put back before the fixture dies, as the global would otherwise point at a destroyed
		// m_Surfaces.
		g_pSurfaceProps = m_pSavedProps;
		EntityTest::TearDown();
	}
	CScrapeSurfaces m_Surfaces;
	IPhysicsSurfaceProps *m_pSavedProps = nullptr;
};
} // namespace

TEST_F(PhysGameTraceTest, ContactSlideRemovesMotionIntoWhatCannotGiveWay)
{
	// The three partners cover the choice: the wall cannot move, the light box of 5 is under the
	// mass limit of 100, and the heavy one of 500 is movable but over it.
	CContactObject wall(0.0f, false);
	CContactObject light(5.0f);
	CContactObject heavy(500.0f);
	CContactObject object;
	// The normals point from the object towards its partner, so the floor below has -z.
	object.m_Contacts = {{&light, Vector(1, 0, 0)}, {&wall, Vector(0, 0, -1)}};
	Vector velocity, angular;
	// Against the floor the dot product is (-20) x (-1) = 20, which is motion into it, so the z
	// part is removed. Against the light box it is 10, also inwards, but that box can be pushed
	// aside.
	PhysComputeContactSlide(&object, Vector(10, 0, -20), Vector(1, 2, 3), &velocity, &angular, 100.0f);
	EXPECT_EQ(velocity, Vector(10, 0, 0)) << "into the floor goes, against the light box stays";
	EXPECT_EQ(angular, Vector(0, 0, 3)) << "only the spin about the floor's normal";

	object.m_Contacts = {{&light, Vector(1, 0, 0)}, {&heavy, Vector(0, 1, 0)}};
	// Here the dot product with the heavy box's normal is -4, so the object is leaving it. The
	// null shows that the angular result is optional.
	PhysComputeContactSlide(&object, Vector(10, -4, 0), Vector(1, 2, 3), &velocity, nullptr, 100.0f);
	EXPECT_EQ(velocity, Vector(10, -4, 0)) << "moving away from the heavy one is kept";
	EXPECT_EQ(object.m_nSnapshots, 0) << "every snapshot given back";
}

TEST_F(PhysGameTraceTest, ContactInDirectionIgnoresTheObjectsOwnOwner)
{
	// Only the address matters: the same game data marks two physics objects as parts of one
	// owner.
	int owner = 0;
	CContactObject sibling(10.0f, true, &owner);
	CContactObject other;
	CContactObject object(10.0f, true, &owner);
	object.m_Contacts = {{&sibling, Vector(0, 0, 1)}, {&other, Vector(1, 0, 0)}};
	// The sole contact facing +z is the sibling's, which does not count; the other contact is at
	// right angles to this direction.
	EXPECT_FALSE(PhysHasContactInDirection(&object, Vector(0, 0, 1)));
	// The direction need be neither unit length nor parallel to the normal: the dot product is 1,
	// and being positive is enough.
	EXPECT_TRUE(PhysHasContactInDirection(&object, Vector(1, 0.5f, 0)));
	EXPECT_FALSE(PhysHasContactInDirection(&object, Vector(-1, 0, 0)));
}

TEST_F(PhysGameTraceTest, ClearVelocityAndFrictionStopsThenWalksEveryContact)
{
	CContactObject other;
	CContactObject object;
	object.m_Contacts = {{&other, Vector(1, 0, 0)}, {&other, Vector(0, 1, 0)}};
	PhysClearVelocityAndFriction(&object);
	// The object is stopped before its contacts are visited, so friction is recomputed for a body
	// at rest. Each contact is cleared and recomputed before the walk moves on.
	EXPECT_EQ(object.m_Calls, (std::vector<std::string>{"velocity 0.000000", "clear 0", "recompute 0", "clear 1",
								  "recompute 1"}));
	EXPECT_EQ(object.m_nSnapshots, 0);
}

TEST_F(PhysGameTraceTest, VehicleRaysSeeWaterOnlyWhenAsked)
{
	// Solid ground with its top at z = 0, under a layer of water 32 units deep.
	CTestWorld world("box -64 -64 -64 64 64 0\nbox -64 -64 0 64 64 32 contents water\n");
	ASSERT_EQ(world.Problems(), 0);
	CTraceRay ray;
	// Straight down through the water's surface and into the ground, so where the ray stops tells
	// which of the two it saw.
	ray.InitLine(Vector(0, 0, 100), Vector(0, 0, -100));
	CTraceResult dry, wet;
	g_PhysGameTrace.TraceVehicleRay(ray, nullptr, &dry);
	g_PhysGameTrace.TraceVehicleRayWithWater(ray, nullptr, &wet);
	EXPECT_NEAR(dry.m_vecEnd.z, 0.0f, 0.1f);
	EXPECT_NEAR(wet.m_vecEnd.z, 32.0f, 0.1f);
	EXPECT_TRUE(g_PhysGameTrace.IsPointInWater(Vector(0, 0, 16)));
	EXPECT_FALSE(g_PhysGameTrace.IsPointInWater(Vector(0, 0, 48)));
}

TEST_F(PhysGameTraceTest, FrictionSoundStartsAt75AndChoosesItsScrapeByRoughness)
{
	CBaseEntity *crate = Make<CBaseEntity>("prop_physics");
	EXPECT_EQ(PhysPlayFrictionSound(crate, nullptr, 74.9f, 0, 1), 0.0f);
	// About 2.34e-5. With a value this small the tolerance has to be relative, as a fixed one
	// could accept 0 as well.
	const float quietest = (75.0f / 15500.0f) * (75.0f / 15500.0f);
	EXPECT_NEAR(PhysPlayFrictionSound(crate, nullptr, 75.0f, 0, 1), quietest, quietest * 1e-5f);
	EXPECT_EQ(PhysPlayFrictionSound(nullptr, nullptr, 500.0f, 0, 1), 0.0f);
	EXPECT_EQ(PhysPlayFrictionSound(crate, nullptr, 500.0f, -1, 1), 0.0f);
	// Surface 3 does have a rough scrape name in the fake table, so the silence comes from its
	// game material and not from a missing sound.
	EXPECT_EQ(PhysPlayFrictionSound(crate, nullptr, 500.0f, 0, 3), 0.0f) << "game material X never scrapes";
}

TEST_F(PhysGameTraceTest, FrictionEffectsByTheOtherSurfaceAndTheEnergy)
{
	// Nothing passes this recorder to PhysFrictionEffects, yet the effects end up in it, so it has
	// to exist before the loop starts.
	CRecordingTempEnts tempEnts;
	struct Case
	{
		int surface, other;
		float energy;
		size_t dusts, sparks;
	};
	// Metal raises dust from concrete at 7840 but not at 7839, and from dirt already at 2250. At
	// 25001 sparks join the dust. Concrete on concrete gives dust without sparks even at 30000,
	// and metal on metal gives sparks without dust.
	for (const Case &c : {Case{0, 1, 7839.0f, 0, 0}, Case{0, 1, 7840.0f, 1, 0}, Case{0, 2, 2250.0f, 1, 0},
			 Case{0, 1, 25001.0f, 1, 1}, Case{1, 1, 30000.0f, 1, 0}, Case{0, 0, 30000.0f, 0, 1}})
	{
		// Both lists are emptied for each case, so the sizes count that case's effects alone.
		tempEnts.m_Dusts.clear();
		tempEnts.m_MetalSparks.clear();
		PhysFrictionEffects(Vector(1, 2, 3), Vector(0, 0, 10), c.energy, c.surface, c.other);
		EXPECT_EQ(tempEnts.m_Dusts.size(), c.dusts) << c.surface << " over " << c.other << " at " << c.energy;
		EXPECT_EQ(tempEnts.m_MetalSparks.size(), c.sparks) << c.surface << " over " << c.other << " at " << c.energy;
	}
	// The metal on metal case ran last, so its single spark is still in the list; the assert also
	// guards the index that follows.
	ASSERT_EQ(tempEnts.m_MetalSparks.size(), 1u);
	// The motion of (0, 0, 10) comes back reversed and at unit length, so its speed does not carry
	// into the spark's direction.
	EXPECT_EQ(tempEnts.m_MetalSparks[0].second, Vector(0, 0, -1)) << "against the contact's motion";
}
