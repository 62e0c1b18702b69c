/*
 * Tests the server's collision property: the solid type, flags and box of an entity, the world box
 * derived from them and the entity's element in the spatial partition. The setters under test mark
 * entities stale and queue them in g_DirtySpatialPartitionEntityList; a query on the fake
 * partition runs that queue, and only then do the tests look at elements, lists and move counts.
 * Fakes for the physics object, the collision models and the network reports stand in for the
 * engine and count or record what they are asked. The fixture hooks the global queue up before a
 * test and empties it afterwards, so counts start from zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "entitytest.h"
#include "fakepartition.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/util/entityutils.h"

namespace
{
// An entity whose game-code bounds are fixed and counted.
class CBoundsEntity : public CBaseEntity
{
public:
	// The box ignores the entity's origin, so a result shifted by the origin can only come from a
	// cached box that was moved along. The count tells a fresh computation from a reuse.
	void ComputeWorldBounds(Vector *mins, Vector *maxs) override
	{
		m_nBoundsComputed++;
		*mins = Vector(1.0f, 2.0f, 3.0f);
		*maxs = Vector(4.0f, 5.0f, 6.0f);
	}
	int m_nBoundsComputed = 0;
};

// A physics object driven by its public fields. The void getters leave their outputs unwritten and
// the bool getters report false, so a test may rely only on the sleep state, model, radius and
// filter count.
class CFakePhysicsObject : public CNullPhysicsObject
{
public:
	bool IsAsleep() const override { return m_bAsleep; }
	const CPhysCollide *GetCollisionModel() const override { return m_pModel; }
	float GetSphereRadius() const override { return m_flRadius; }
	void GetPosition(Vector *origin, QAngle *angles) const override {}
	void SetPosition(const Vector &origin, const QAngle &angles, bool teleport) override {}
	void SetVelocity(const Vector *velocity, const Vector *angularVelocity) override {}
	bool GetShadowPosition(Vector *origin, QAngle *angles) const override { return false; }
	bool GetContactPoint(Vector *point, IPhysicsObject **other) const override { return false; }
	void RecheckCollisionFilter() override { m_nFilterChecks++; }
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override {}

	bool m_bAsleep = false;
	const CPhysCollide *m_pModel = nullptr;
	float m_flRadius = 0.0f;
	int m_nFilterChecks = 0;
};

// Places every collision model as the box (-1, -2, -3)..(1, 2, 3) around the
// origin, and keeps the angles it was asked for.
class CFakePhysicsCollision : public IPhysicsCollision
{
public:
	// The angles are recorded but not applied: the box stays axis-aligned whatever they are. Tests
	// of the angles must therefore read m_LastAngles and not the box.
	void CollisionModelBounds(const CPhysCollide *model, const Vector &origin, const QAngle &angles, Vector *mins,
		Vector *maxs) override
	{
		m_LastAngles = angles;
		*mins = origin + Vector(-1.0f, -2.0f, -3.0f);
		*maxs = origin + Vector(1.0f, 2.0f, 3.0f);
	}
	QAngle m_LastAngles{0.0f, 0.0f, 0.0f};
};

// A collision property on its own that records every networked-field report.
class CRecordingProperty : public CCollisionProperty
{
public:
	// Keeps field addresses in the order of the calls, so a test can compare both which fields
	// were reported and in what order. A field reported twice appears twice.
	void NetworkFieldChanged(const void *field) override { m_Reports.push_back(field); }
	std::vector<const void *> m_Reports;
};

// Only has to differ from null. It points at no real model and must not be dereferenced; the fake
// collision interface ignores it.
const CPhysCollide *const FAKE_MODEL = reinterpret_cast<const CPhysCollide *>(static_cast<uintptr_t>(0x1000));

const Vector ORIGIN(100.0f, 200.0f, 300.0f);
// The half sizes differ in x and y, so a turn by 90 degrees shows as swapped extents, and z starts
// at 0, so a box that is not centred on the origin is covered too.
const Vector BOX_MINS(-10.0f, -20.0f, 0.0f);
const Vector BOX_MAXS(10.0f, 20.0f, 5.0f);

// Allows for the rounding that rotations leave behind. Boxes that are only translated are mostly
// compared exactly.
void ExpectVectorNear(const Vector &actual, const Vector &expected, const char *what)
{
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << " axis " << i;
}

class CollisionPropertyTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Saved before any test installs m_CollisionModels, which is a member of the fixture and
		// dies with it.
		m_pSavedCollisionModels = g_pCollisionModels;
		// The list is a global shared by the tests. Emptying it first lets them expect absolute
		// queue counts such as 1 or 2.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		// Registers the list as the partition's query callback. Without it a query would not bring
		// queued entities up to date.
		EXPECT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
	}

	void TearDown() override
	{
		// The physics objects are the tests' own.
		m_Context.RemoveEntities([](CBaseEntity *entity) { entity->m_pPhysicsObject = nullptr; });
		ExpectNoLeftovers();
		// Must come after the entities are gone: a deleted entity gives its element back, so an
		// element still live here has leaked.
		EXPECT_EQ(m_Partition.LiveElements(), 0);
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		// Removing entities does not take them out of the queue, so entries may be left even now
		// and have to be dropped for the next test.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_pCollisionModels = m_pSavedCollisionModels;
	}

	// Makes a finished entity of the given class that the test context owns and TearDown removes.
	// Tests do not delete it themselves.
	template <class T = CBaseEntity>
	T *Make()
	{
		return m_Context.Make<T>("test_collision");
	}

	// The collision models a test installs (the fixture restores the old ones).
	CFakePhysicsCollision m_CollisionModels;

	// Writes the local values directly and marks only the absolute transform as out of date, so
	// that it is worked out again when next read. A test that wants the partition element to
	// follow marks the element stale itself.
	static void Place(CBaseEntity *entity, const Vector &origin, const QAngle &angles = QAngle(0.0f, 0.0f, 0.0f))
	{
		entity->StoreLocalOriginValue(origin);
		entity->StoreLocalRotationValue(angles);
		entity->m_iEFlags |= EFL_DIRTY_ABSTRANSFORM;
	}

	// Runs a partition query, which brings every stale element up to date.
	void Query() { m_Partition.Query(~0, Vector(-1e6f, -1e6f, -1e6f), Vector(1e6f, 1e6f, 1e6f)); }

	// Brings the entity's element up to date and forgets the stale marks.
	void Settle(CBaseEntity *entity)
	{
		// The query has to run before the flags are cleared, because the update works from the
		// stale marks.
		Query();
		// Cleared by hand so that a flag found set later was set by the step under test and not by
		// the preparation.
		entity->m_iEFlags &= ~(EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO);
	}

	// Returns 0 both for an entity without an element and for one whose element is in no list. A
	// test that must tell the two apart checks the handle as well.
	SpatialPartitionListMask_t ListsOf(CBaseEntity *entity)
	{
		SpatialPartitionHandle_t handle = entity->CollisionProp()->GetPartitionHandle();
		return handle == PARTITION_INVALID_HANDLE ? 0 : m_Partition.Get(handle).m_Lists;
	}

	// Holds the elements, the registered callbacks and a running count of list operations that the
	// tests compare before and after a step.
	CFakeSpatialPartition m_Partition;
	IPhysicsCollision *m_pSavedCollisionModels = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------
// Solid types and flags

TEST_F(CollisionPropertyTest, BrushModelUnderAParentBecomesPhysicsModelUnlessTheRootIsABrush)
{
	struct Case
	{
		// The type of the topmost entity, the only one in the chain that decides the outcome.
		SolidType_t rootType;
		SolidType_t expected;
	} cases[] = {
		{SOLID_BBOX, SOLID_VPHYSICS},
		{SOLID_NONE, SOLID_VPHYSICS},
		{SOLID_BSP, SOLID_BSP},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *root = Make();
		CBaseEntity *middle = Make();
		CBaseEntity *child = Make();
		// Set while the root still has no children. A brush model root passes a flag on to its
		// descendants when its type is set, which this test does not want.
		root->CollisionProp()->SetSolidKind(c.rootType);
		// The middle entity is never given a solid type. Were the direct parent asked and not the
		// root, the SOLID_BSP row would come out as SOLID_VPHYSICS.
		middle->AttachToParent(root, 0);
		child->AttachToParent(middle, 0);

		child->CollisionProp()->SetSolidKind(SOLID_BSP);
		EXPECT_EQ(child->CollisionProp()->SolidKind(), c.expected) << "root type " << c.rootType;
	}
}

// Builds root -> (a -> a1, b) and a separate entity, to show that the flag reaches grandchildren
// and siblings but neither the root itself nor entities outside the tree.
TEST_F(CollisionPropertyTest, BrushModelWithoutParentAlignsEveryDescendantToTheRoot)
{
	CBaseEntity *root = Make();
	CBaseEntity *a = Make();
	CBaseEntity *a1 = Make();
	CBaseEntity *b = Make();
	CBaseEntity *loose = Make();
	a->AttachToParent(root, 0);
	a1->AttachToParent(a, 0);
	b->AttachToParent(root, 0);
	// A bit set beforehand proves that the alignment flag is added to the existing flags and does
	// not replace them.
	a1->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_STANDABLE);

	root->CollisionProp()->SetSolidKind(SOLID_BSP);

	EXPECT_EQ(root->CollisionProp()->SolidKind(), SOLID_BSP);
	// The root is aligned to nothing above it, so it does not receive the flag.
	EXPECT_EQ(root->CollisionProp()->SolidFlagBits(), 0);
	EXPECT_EQ(a->CollisionProp()->SolidFlagBits(), FSOLID_ROOT_PARENT_ALIGNED);
	EXPECT_EQ(a1->CollisionProp()->SolidFlagBits(), FSOLID_ROOT_PARENT_ALIGNED | FSOLID_NOT_STANDABLE);
	EXPECT_EQ(b->CollisionProp()->SolidFlagBits(), FSOLID_ROOT_PARENT_ALIGNED);
	EXPECT_EQ(loose->CollisionProp()->SolidFlagBits(), 0);
}

TEST_F(CollisionPropertyTest, SolidTypeChangeStalesTheBoxAndRefreshesTheListsAtOnce)
{
	CBaseEntity *entity = Make();
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	Settle(entity);
	// A finished entity without a solid type is still kept in the non-static list, which gives the
	// starting point for the change below.
	ASSERT_EQ(ListsOf(entity), PARTITION_ENGINE_NON_STATIC_EDICTS);

	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	// The type can change how the box is worked out, so the cached box becomes stale, and the
	// edict's PVS information with it.
	EXPECT_NE(entity->GetEngineFlags() & EFL_DIRTY_SURROUNDING_BOX, 0);
	EXPECT_NE(entity->GetEdict()->m_fStateFlags & FL_EDICT_DIRTY_PVS_INFORMATION, 0);
	// No query has run since the change, so the solid list can only have been added by the setter
	// itself. The box, in contrast, waits for the next query.
	EXPECT_EQ(ListsOf(entity), PARTITION_ENGINE_NON_STATIC_EDICTS | PARTITION_ENGINE_SOLID_EDICTS);

	// The same type again changes nothing.
	Settle(entity);
	// The fake counts list operations, so removing and adding back the same lists would show here
	// although the resulting mask is equal.
	const int operations = m_Partition.ListOperations();
	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	EXPECT_EQ(entity->GetEngineFlags() & (EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_PARTITION), 0);
	EXPECT_EQ(m_Partition.ListOperations(), operations);
}

// Setting the type and changing the trigger bit each cause one recheck of the collision filter,
// while flags that do not bear on solidity cause none.
TEST_F(CollisionPropertyTest, SolidityChangesMakeThePhysicsObjectRereadItsCollisionRules)
{
	CFakePhysicsObject object;
	CBaseEntity *entity = Make();
	entity->m_pPhysicsObject = &object;
	entity->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	EXPECT_EQ(object.m_nFilterChecks, 1);
	// Neither bit decides what the entity collides with: one concerns standing on it and the other
	// the size of its trigger box. The count stays at 1.
	entity->CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE | FSOLID_USE_TRIGGER_BOUNDS);
	EXPECT_EQ(object.m_nFilterChecks, 1);
	entity->CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	EXPECT_EQ(object.m_nFilterChecks, 2);
	// The object is a local that dies before TearDown runs, so the entity must not keep pointing
	// at it.
	entity->m_pPhysicsObject = nullptr;
}

// The reaction depends on which bits differ, not on which are set. A change of
// FSOLID_FORCE_WORLD_ALIGNED or FSOLID_USE_TRIGGER_BOUNDS stales the box, one of FSOLID_NOT_SOLID
// or FSOLID_TRIGGER refreshes the lists, and the row that swaps one bit of either pair does both.
TEST_F(CollisionPropertyTest, FlagChangesStaleTheBoxOrRefreshTheListsByBit)
{
	struct Case
	{
		int from;
		int to;
		// Also stands for being queued: staling the box adds the entity to the dirty list once.
		bool stalesBox;
		bool refreshesLists;
	} cases[] = {
		{0, FSOLID_NOT_STANDABLE, false, false},
		{FSOLID_NOT_STANDABLE, 0, false, false},
		{0, FSOLID_FORCE_WORLD_ALIGNED, true, false},
		{0, FSOLID_USE_TRIGGER_BOUNDS, true, false},
		{0, FSOLID_NOT_SOLID, false, true},
		{FSOLID_NOT_SOLID, FSOLID_NOT_SOLID | FSOLID_TRIGGER, false, true},
		{FSOLID_TRIGGER, FSOLID_TRIGGER | FSOLID_USE_TRIGGER_BOUNDS, true, false},
		{FSOLID_NOT_SOLID, FSOLID_FORCE_WORLD_ALIGNED, true, true},
		{FSOLID_TRIGGER, FSOLID_TRIGGER, false, false},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = Make();
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->CollisionProp()->SetSolidFlagBits(c.from);
		Settle(entity);
		// Without an element a list refresh has nothing to act on, and the rows that expect one
		// could not be told from the others.
		ASSERT_NE(entity->CollisionProp()->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
		// Taken after Settle and compared as a difference, because the count runs on over the
		// entities of earlier rows.
		const int operations = m_Partition.ListOperations();
		const int queued = g_DirtySpatialPartitionEntityList.Count();

		entity->CollisionProp()->SetSolidFlagBits(c.to);

		EXPECT_EQ(entity->CollisionProp()->SolidFlagBits(), c.to);
		EXPECT_EQ((entity->GetEngineFlags() & EFL_DIRTY_SURROUNDING_BOX) != 0, c.stalesBox)
			<< std::hex << c.from << " -> " << c.to;
		EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count() - queued, c.stalesBox ? 1 : 0)
			<< std::hex << c.from << " -> " << c.to;
		EXPECT_EQ(m_Partition.ListOperations() != operations, c.refreshesLists)
			<< std::hex << c.from << " -> " << c.to;
	}
}

// The float is cut to a whole number and its low byte is kept: 20.9 gives 20, 300 gives 300 - 256
// = 44, and -1.5 becomes -1, stored as 255. NaN and 1e20, which no int can hold, are expected as
// 0. The value is stored even when the bloat is being disabled.
TEST_F(CollisionPropertyTest, TriggerBloatIsKeptAsAByteAndSwitchesTheBloatFlag)
{
	struct Case
	{
		bool enable;
		float bloat;
		uint8 stored;
	} cases[] = {
		{true, 20.0f, 20},
		{true, 20.9f, 20},
		{false, 5.0f, 5},
		{true, 300.0f, 44},
		{true, -1.5f, 255},
		{true, std::numeric_limits<float>::quiet_NaN(), 0},
		{true, 1e20f, 0},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = Make();
		// Starts from the opposite state of the flag, so the call has to switch it in every row.
		entity->CollisionProp()->SetSolidFlagBits(c.enable ? 0 : FSOLID_USE_TRIGGER_BOUNDS);
		entity->CollisionProp()->SetTriggerBloat(c.enable, c.bloat);
		EXPECT_EQ(entity->CollisionProp()->m_triggerBloat, c.stored) << c.bloat;
		EXPECT_EQ((entity->CollisionProp()->SolidFlagBits() & FSOLID_USE_TRIGGER_BOUNDS) != 0, c.enable);
	}
}

TEST_F(CollisionPropertyTest, SettersReportEachNetworkedFieldOnlyWhenItChanges)
{
	// Not attached to any entity, so the setters must cope without an owner, and the reports come
	// from the property alone.
	CRecordingProperty property;
	const Vector mins(-1.0f, -1.0f, -1.0f);
	const Vector maxs(1.0f, 1.0f, 1.0f);

	property.SetCollisionBox(mins, maxs);
	// The order of the reports is part of the expectation here and below: mins before maxs.
	EXPECT_EQ(property.m_Reports, (std::vector<const void *>{&property.m_vecMins, &property.m_vecMaxs}));
	// Half the diagonal of the box: the size is (2, 2, 2) and its length sqrt(4 + 4 + 4) =
	// sqrt(12).
	EXPECT_FLOAT_EQ(property.BoundingRadius(), std::sqrt(12.0f) * 0.5f);
	property.m_Reports.clear();
	// The same box again must add no report, and the next call changes only the maximum, so one
	// entry is expected from the two calls.
	property.SetCollisionBox(mins, maxs);
	property.SetCollisionBox(mins, Vector(2.0f, 2.0f, 2.0f));
	EXPECT_EQ(property.m_Reports, (std::vector<const void *>{&property.m_vecMaxs}));

	property.m_Reports.clear();
	property.SetSolidKind(SOLID_OBB);
	// The repeated calls for type and flags must be silent; two reports from four calls show it.
	property.SetSolidKind(SOLID_OBB);
	property.SetSolidFlagBits(FSOLID_NOT_SOLID);
	property.SetSolidFlagBits(FSOLID_NOT_SOLID);
	EXPECT_EQ(property.m_Reports, (std::vector<const void *>{&property.m_nSolidType, &property.m_usSolidFlags}));

	property.m_Reports.clear();
	// The box goes in with the kind, so one call reports three fields.
	property.ChangeSurroundingBoundsKind(USE_SPECIFIED_BOUNDS, &mins, &maxs);
	EXPECT_EQ(property.m_Reports,
		(std::vector<const void *>{&property.m_nSurroundType, &property.m_vecSpecifiedSurroundingMins,
			&property.m_vecSpecifiedSurroundingMaxs}));

	property.m_Reports.clear();
	property.SetTriggerBloat(true, 8.0f);
	// The bloat is stored before the flag that makes it count is set.
	EXPECT_EQ(property.m_Reports, (std::vector<const void *>{&property.m_triggerBloat, &property.m_usSolidFlags}));

	// Attach clears everything, reporting the networked fields that were set.
	property.m_Reports.clear();
	// At this point the eight networked fields are non-zero, so clearing them reports every one. A
	// field that was still zero would be cleared without a report.
	property.Attach(nullptr);
	EXPECT_EQ(property.m_Reports,
		(std::vector<const void *>{&property.m_vecMins, &property.m_vecMaxs, &property.m_triggerBloat,
			&property.m_usSolidFlags, &property.m_nSolidType, &property.m_nSurroundType,
			&property.m_vecSpecifiedSurroundingMins, &property.m_vecSpecifiedSurroundingMaxs}));
	// The radius and the cached surrounding box are cleared too, but they are derived locally and
	// do not appear among the reports.
	EXPECT_EQ(property.BoundingRadius(), 0.0f);
	EXPECT_EQ(property.m_vecSurroundingMaxs, Vector(0.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Partition lists and elements

TEST_F(CollisionPropertyTest, PartitionListsFollowSolidityTriggersAndTheKeepFlag)
{
	const SpatialPartitionListMask_t S = PARTITION_ENGINE_SOLID_EDICTS;
	const SpatialPartitionListMask_t T = PARTITION_ENGINE_TRIGGER_EDICTS;
	const SpatialPartitionListMask_t N = PARTITION_ENGINE_NON_STATIC_EDICTS;
	struct Case
	{
		SolidType_t type;
		int flags;
		// Whether EFL_CONSTRUCTED stays set; that is the flag which keeps a non-solid entity in
		// the partition.
		bool keep;
		SpatialPartitionListMask_t lists;
	} cases[] = {
		{SOLID_BBOX, 0, true, N | S},
		{SOLID_BBOX, 0, false, N | S},
		{SOLID_BBOX, FSOLID_NOT_SOLID | FSOLID_TRIGGER, true, N | T},
		{SOLID_BBOX, FSOLID_NOT_SOLID | FSOLID_TRIGGER, false, N | T},
		{SOLID_NONE, 0, true, N},
		{SOLID_NONE, 0, false, 0},
		{SOLID_BBOX, FSOLID_NOT_SOLID, true, N},
		{SOLID_BBOX, FSOLID_NOT_SOLID, false, 0},
		{SOLID_NONE, FSOLID_TRIGGER, false, N | S | T},
		{SOLID_VPHYSICS, FSOLID_NOT_STANDABLE, false, N | S},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = Make();
		// Cleared before the first setter, so that the flag is already missing when the lists are
		// first worked out.
		if (!c.keep)
			entity->m_iEFlags &= ~EFL_CONSTRUCTED;
		entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
		entity->CollisionProp()->SetSolidKind(c.type);
		entity->CollisionProp()->SetSolidFlagBits(c.flags);
		Query();
		EXPECT_EQ(ListsOf(entity), c.lists) << "type " << c.type << " flags " << std::hex << c.flags << " keep "
											<< c.keep;
		// An entity that ends up in no list counts as up to date as well; otherwise it would be
		// queued again and again.
		EXPECT_EQ(entity->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
	}
}

TEST_F(CollisionPropertyTest, ElementTakesTheSurroundingBoxGrownByOneOrAPointWithoutRadius)
{
	CBaseEntity *point = Make();
	Place(point, Vector(5.0f, 6.0f, 7.0f));
	// No box is set on this entity, so nothing has marked it yet. Without this call the query
	// would pass it by and it would have no element.
	point->CollisionProp()->MarkPartitionDirty();

	CBaseEntity *box = Make();
	Place(box, ORIGIN);
	box->CollisionProp()->SetSolidKind(SOLID_BBOX);
	box->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);

	// A not-solid entity without the keep flag gets an element but no box.
	CBaseEntity *hidden = Make();
	hidden->m_iEFlags &= ~EFL_CONSTRUCTED;
	hidden->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);

	Query();
	const CFakeSpatialPartition::Element &p = m_Partition.Get(point->CollisionProp()->GetPartitionHandle());
	// With a bounding radius of 0 the element is exactly the origin, without the margin of one
	// unit that boxes get.
	EXPECT_EQ(p.m_vecMins, Vector(5.0f, 6.0f, 7.0f));
	EXPECT_EQ(p.m_vecMaxs, Vector(5.0f, 6.0f, 7.0f));
	const CFakeSpatialPartition::Element &b = m_Partition.Get(box->CollisionProp()->GetPartitionHandle());
	// Origin plus box corner minus one unit: 100 - 10 - 1 = 89, 200 - 20 - 1 = 179, 300 - 0 - 1 =
	// 299. The maximum is 100 + 10 + 1 = 111 and so on.
	EXPECT_EQ(b.m_vecMins, Vector(89.0f, 179.0f, 299.0f));
	EXPECT_EQ(b.m_vecMaxs, Vector(111.0f, 221.0f, 306.0f));
	const CFakeSpatialPartition::Element &h = m_Partition.Get(hidden->CollisionProp()->GetPartitionHandle());
	EXPECT_TRUE(h.m_bLive);
	// The element exists but was never moved to a box, so its bounds mean nothing.
	EXPECT_EQ(h.m_nMoves, 0);

	// The query that ran the update finds the entity in its new place.
	std::vector<IHandleEntity *> found =
		m_Partition.Query(PARTITION_ENGINE_SOLID_EDICTS, Vector(105.0f, 215.0f, 303.0f), Vector(106.0f, 216.0f, 304.0f));
	// The hidden entity has the same box size but is in no solid list, and the point lies far
	// outside the asked range.
	EXPECT_EQ(found, std::vector<IHandleEntity *>{box});
}

TEST_F(CollisionPropertyTest, StaleEntitiesAreQueuedOnceAndOnlyWithAHandleAndAnIndexOtherThanTheWorld)
{
	CBaseEntity *entity = Make();
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	// Third change in a row. The flag EFL_DIRTY_PARTITION set by the first one keeps the entity
	// from entering the queue again.
	entity->CollisionProp()->MarkPartitionDirty();
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);

	// The world (edict 0) is never queued.
	m_Context.ReserveEdict(0);
	CBaseEntity *world = Make();
	ASSERT_EQ(world->EntityIndex(), 0);
	world->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	EXPECT_EQ(world->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);

	// An entity not yet in the entity list is left unmarked, so that it is
	// queued by its first change once it is.
	CBaseEntity *early = new CBaseEntity();
	early->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	EXPECT_EQ(early->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
	early->FinishConstruction("test_collision");
	m_Context.Track(early);
	// The maximum has to differ from the box set above: setting equal bounds is no change and
	// would not mark the entity.
	early->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS * 2.0f);
	EXPECT_NE(early->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 2);

	Query();
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);
	// The two box changes lead to a single move, because the element is brought up to date per
	// query and not per change.
	EXPECT_EQ(m_Partition.Get(early->CollisionProp()->GetPartitionHandle()).m_nMoves, 1);
	EXPECT_EQ(world->CollisionProp()->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
}

// The update must not work out the box of an entity whose bones are being computed. It skips such
// an entity but keeps it both marked and queued, so the next query tries again and no change is
// lost.
TEST_F(CollisionPropertyTest, EntityComputingItsBonesStaysStaleUntilTheNextQuery)
{
	CBaseEntity *busy = Make();
	CBaseEntity *idle = Make();
	busy->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	idle->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	busy->m_iEFlags |= EFL_SETTING_UP_BONES;

	Query();
	EXPECT_NE(idle->CollisionProp()->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
	EXPECT_EQ(busy->CollisionProp()->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
	// Mark and queue entry have to stay together. With the mark set but no entry, later changes
	// would not queue the entity again and it would stay stale for good.
	EXPECT_NE(busy->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);

	busy->m_iEFlags &= ~EFL_SETTING_UP_BONES;
	Query();
	ASSERT_NE(busy->CollisionProp()->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
	EXPECT_EQ(m_Partition.Get(busy->CollisionProp()->GetPartitionHandle()).m_nMoves, 1);
	EXPECT_EQ(busy->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);
}

TEST_F(CollisionPropertyTest, RemovedEntitiesAreSkippedAndGiveTheirElementBack)
{
	CBaseEntity *kept = Make();
	CBaseEntity *removed = Make();
	kept->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	Query();
	// The second entity has not been changed since it was made, so it is not queued and has no
	// element yet.
	EXPECT_EQ(m_Partition.LiveElements(), 1);

	removed->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	UTIL_RemoveEntity(removed);
	gEntList.CleanupDeleteList();
	// The queue entry outlives the entity. The query below has to notice that it no longer leads
	// to an entity and drop it without creating an element.
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);
	Query();
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);
	EXPECT_EQ(m_Partition.LiveElements(), 1);

	// This one does own an element, which the deletion itself returns; no query is needed.
	UTIL_RemoveEntity(kept);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(m_Partition.LiveElements(), 0);
}

TEST_F(CollisionPropertyTest, PartitionHandleIsCreatedOnceAndDestroyedToInvalid)
{
	CBaseEntity *entity = Make();
	CCollisionProperty *collision = entity->CollisionProp();
	collision->CreatePartitionHandle();
	const SpatialPartitionHandle_t first = collision->GetPartitionHandle();
	ASSERT_NE(first, PARTITION_INVALID_HANDLE);
	EXPECT_EQ(m_Partition.Get(first).m_pEntity, entity);
	// A second call must not replace the handle, or the first element would stay behind in the
	// partition without an owner.
	collision->CreatePartitionHandle();
	EXPECT_EQ(collision->GetPartitionHandle(), first);
	EXPECT_EQ(m_Partition.LiveElements(), 1);

	collision->DestroyPartitionHandle();
	EXPECT_EQ(collision->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
	EXPECT_EQ(m_Partition.LiveElements(), 0);
	// Destroying without a handle does nothing, and refreshing the lists must not bring an element
	// back into being.
	collision->DestroyPartitionHandle();
	collision->RefreshPartitionLists();
	EXPECT_EQ(m_Partition.LiveElements(), 0);
}

TEST_F(CollisionPropertyTest, ListIsTheQueryCallbackAndForgetsItsQueueAtLevelEnd)
{
	EXPECT_STREQ(g_DirtySpatialPartitionEntityList.GetSystemName(), "CDirtySpatialPartitionEntityList");
	ASSERT_EQ(m_Partition.Callbacks().size(), 1u);
	// The list is a game system as well as a callback. The cast picks its callback part, whose
	// address is the one registered.
	EXPECT_EQ(m_Partition.Callbacks()[0], static_cast<IPartitionQueryCallback *>(&g_DirtySpatialPartitionEntityList));

	CBaseEntity *entity = Make();
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);
	// Drops the entries without updating the entities, since at level end there is no query left
	// to serve.
	g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);

	g_DirtySpatialPartitionEntityList.ShutdownSystem();
	EXPECT_TRUE(m_Partition.Callbacks().empty());
	// Registered again because TearDown shuts the system down once more.
	EXPECT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
}

// ---------------------------------------------------------------------------
// Surrounding boxes

TEST_F(CollisionPropertyTest, SurroundingBoxOfEveryKind)
{
	g_pCollisionModels = &m_CollisionModels;

	// Shapes of the physics object: a model asleep or awake, a sphere without a model, an object
	// with neither, or no object at all.
	enum Physics
	{
		NO_OBJECT,
		MODEL_ASLEEP,
		MODEL_AWAKE,
		SPHERE,
		NOTHING,
	};
	struct Case
	{
		const char *name;
		// Decides whether the box turns with the entity. At 90 degrees of yaw SOLID_OBB swaps the
		// half sizes 10 and 20, giving x 80..120 and y 190..210, while SOLID_BBOX keeps x 90..110
		// and y 180..220.
		SolidType_t type;
		// An int and not the enum type, so that a row can pass 7, a kind the property does not
		// know. It falls back to the plain collision box.
		int kind;
		// FSOLID_USE_TRIGGER_BOUNDS grows the box by the bloat of 4 sideways and 2 at the top. The
		// turned box x 80..120, y 190..210, z 300..305 becomes x 76..124, y 186..214, z 300..307.
		int flags;
		// Rotation expanded bounds must hold for any angle, so an oriented box takes the larger of
		// the two distances per axis on both sides: z runs from 0 to 5 locally and becomes
		// 295..305. A box that does not turn stays as it is.
		float yaw;
		// Under the default kind the physics model's box is used only when the entity is moved by
		// physics and its object is asleep. Missing either, the collision box is used.
		int moveType;
		// The best kind asks a SOLID_VPHYSICS entity's model whether awake or not, then its sphere
		// radius, and without either shrinks to the origin. With the trigger flag the model's box
		// is joined with the bloated one: z 297..303 and 300..307 give 297..307.
		Physics physics;
		Vector mins;
		Vector maxs;
	} cases[] = {
		{"box, world aligned", SOLID_BBOX, USE_OBB_COLLISION_BOUNDS, 0, 90.0f, MOVETYPE_NONE, NO_OBJECT,
			Vector(90, 180, 300), Vector(110, 220, 305)},
		{"oriented box turns", SOLID_OBB, USE_OBB_COLLISION_BOUNDS, 0, 90.0f, MOVETYPE_NONE, NO_OBJECT,
			Vector(80, 190, 300), Vector(120, 210, 305)},
		{"forced world aligned", SOLID_OBB, USE_OBB_COLLISION_BOUNDS, FSOLID_FORCE_WORLD_ALIGNED, 90.0f,
			MOVETYPE_NONE, NO_OBJECT, Vector(90, 180, 300), Vector(110, 220, 305)},
		{"rotation expanded", SOLID_OBB, USE_ROTATION_EXPANDED_BOUNDS, 0, 90.0f, MOVETYPE_NONE, NO_OBJECT,
			Vector(90, 180, 295), Vector(110, 220, 305)},
		{"rotation expanded world box", SOLID_BBOX, USE_ROTATION_EXPANDED_BOUNDS, 0, 90.0f, MOVETYPE_NONE,
			NO_OBJECT, Vector(90, 180, 300), Vector(110, 220, 305)},
		{"never physics, bloated", SOLID_OBB, USE_COLLISION_BOUNDS_NEVER_VPHYSICS, FSOLID_USE_TRIGGER_BOUNDS, 90.0f,
			MOVETYPE_VPHYSICS, MODEL_ASLEEP, Vector(76, 186, 300), Vector(124, 214, 307)},
		{"hit boxes of an entity without any", SOLID_BBOX, USE_HITBOXES, 0, 0.0f, MOVETYPE_NONE, NO_OBJECT,
			Vector(90, 180, 300), Vector(110, 220, 305)},
		{"game code", SOLID_BBOX, USE_GAME_CODE, 0, 0.0f, MOVETYPE_NONE, NO_OBJECT, Vector(1, 2, 3), Vector(4, 5, 6)},
		{"custom solid", SOLID_CUSTOM, USE_OBB_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE, NO_OBJECT, ORIGIN, ORIGIN},
		{"custom solid by game code", SOLID_CUSTOM, USE_GAME_CODE, 0, 0.0f, MOVETYPE_NONE, NO_OBJECT, Vector(1, 2, 3),
			Vector(4, 5, 6)},
		{"unknown kind", SOLID_BBOX, 7, 0, 0.0f, MOVETYPE_NONE, NO_OBJECT, Vector(90, 180, 300),
			Vector(110, 220, 305)},
		{"sleeping physics model", SOLID_VPHYSICS, USE_OBB_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_VPHYSICS, MODEL_ASLEEP,
			Vector(99, 198, 297), Vector(101, 202, 303)},
		{"awake physics model", SOLID_VPHYSICS, USE_OBB_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_VPHYSICS, MODEL_AWAKE,
			Vector(90, 180, 300), Vector(110, 220, 305)},
		{"sleeping, not moved by physics", SOLID_VPHYSICS, USE_OBB_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE,
			MODEL_ASLEEP, Vector(90, 180, 300), Vector(110, 220, 305)},
		{"best: physics model", SOLID_VPHYSICS, USE_BEST_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE, MODEL_AWAKE,
			Vector(99, 198, 297), Vector(101, 202, 303)},
		{"best: sphere", SOLID_VPHYSICS, USE_BEST_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE, SPHERE,
			Vector(92, 192, 292), Vector(108, 208, 308)},
		{"best: object without shape", SOLID_VPHYSICS, USE_BEST_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE, NOTHING,
			ORIGIN, ORIGIN},
		{"best: no object", SOLID_VPHYSICS, USE_BEST_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE, NO_OBJECT, ORIGIN,
			ORIGIN},
		{"best: not a physics solid", SOLID_BBOX, USE_BEST_COLLISION_BOUNDS, 0, 0.0f, MOVETYPE_NONE, MODEL_AWAKE,
			Vector(90, 180, 300), Vector(110, 220, 305)},
		{"best: physics model joined with the bloated box", SOLID_VPHYSICS, USE_BEST_COLLISION_BOUNDS,
			FSOLID_USE_TRIGGER_BOUNDS, 0.0f, MOVETYPE_NONE, MODEL_AWAKE, Vector(86, 176, 297), Vector(114, 224, 307)},
	};

	for (const Case &c : cases)
	{
		// The class with fixed game-code bounds serves every row, but only the rows with
		// USE_GAME_CODE should return (1, 2, 3)..(4, 5, 6).
		CBoundsEntity *entity = Make<CBoundsEntity>();
		Place(entity, ORIGIN, QAngle(0.0f, c.yaw, 0.0f));
		CCollisionProperty *collision = entity->CollisionProp();
		collision->SetSolidKind(c.type);
		collision->SetSolidFlagBits(c.flags);
		collision->SetCollisionBox(BOX_MINS, BOX_MAXS);
		// Written directly because SetTriggerBloat would also switch the flag. This way only the
		// rows whose flags contain FSOLID_USE_TRIGGER_BOUNDS grow.
		collision->m_triggerBloat = 4;
		collision->ChangeSurroundingBoundsKind(static_cast<SurroundingBoundsType_t>(c.kind));
		entity->m_MoveType = static_cast<uint8>(c.moveType);
		CFakePhysicsObject object;
		object.m_bAsleep = c.physics == MODEL_ASLEEP;
		// The sphere and the shapeless object both have no model; only the radius set below tells
		// them apart.
		object.m_pModel = (c.physics == MODEL_ASLEEP || c.physics == MODEL_AWAKE) ? FAKE_MODEL : nullptr;
		object.m_flRadius = c.physics == SPHERE ? 8.0f : 0.0f;
		entity->m_pPhysicsObject = c.physics == NO_OBJECT ? nullptr : &object;

		Vector mins, maxs;
		collision->SurroundingBoundsInWorld(&mins, &maxs);
		ExpectVectorNear(mins, c.mins, c.name);
		ExpectVectorNear(maxs, c.maxs, c.name);
		// Asking for the box works it out when stale, caches it and clears the mark.
		EXPECT_EQ(entity->GetEngineFlags() & EFL_DIRTY_SURROUNDING_BOX, 0) << c.name;
		// The object goes out of scope with this iteration while the entity lives on until
		// TearDown.
		entity->m_pPhysicsObject = nullptr;
	}
}

TEST_F(CollisionPropertyTest, PhysicsModelBoxIsAskedAtTheCollisionAngles)
{
	g_pCollisionModels = &m_CollisionModels;
	CFakePhysicsObject object;
	object.m_pModel = FAKE_MODEL;

	CBaseEntity *entity = Make();
	Place(entity, ORIGIN, QAngle(10.0f, 20.0f, 30.0f));
	entity->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	entity->CollisionProp()->ChangeSurroundingBoundsKind(USE_BEST_COLLISION_BOUNDS);
	entity->m_pPhysicsObject = &object;
	Vector mins, maxs;
	entity->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	// Compared with a tolerance because the angles may have passed through a transform.
	EXPECT_NEAR(m_CollisionModels.m_LastAngles.x, 10.0f, 1e-3f);
	EXPECT_NEAR(m_CollisionModels.m_LastAngles.y, 20.0f, 1e-3f);
	EXPECT_NEAR(m_CollisionModels.m_LastAngles.z, 30.0f, 1e-3f);

	// Forced world alignment asks for zero angles.
	entity->CollisionProp()->AddSolidFlags(FSOLID_FORCE_WORLD_ALIGNED);
	// The flag added above stales the cached box. If it did not, this call would return the cached
	// one and m_LastAngles would still hold the old angles.
	entity->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	EXPECT_EQ(m_CollisionModels.m_LastAngles, QAngle(0.0f, 0.0f, 0.0f));
	entity->m_pPhysicsObject = nullptr;
}

// The surrounding box is kept relative to the origin, so a plain move shifts it without asking the
// entity again. The fixed game-code box makes the difference visible, as a fresh computation would
// not move at all.
TEST_F(CollisionPropertyTest, CachedBoxFollowsTranslationWithoutRecomputation)
{
	CBoundsEntity *entity = Make<CBoundsEntity>();
	Place(entity, Vector(0.0f, 0.0f, 0.0f));
	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	entity->CollisionProp()->ChangeSurroundingBoundsKind(USE_GAME_CODE);
	Query();
	EXPECT_EQ(entity->m_nBoundsComputed, 1);

	Place(entity, Vector(10.0f, 0.0f, 0.0f));
	// Stales the position in the partition but not the box, in contrast to MarkPartitionDirty
	// below, which stales both.
	entity->CollisionProp()->MarkPartitionEntryStale();
	Query();
	EXPECT_EQ(entity->m_nBoundsComputed, 1);
	const CFakeSpatialPartition::Element &element = m_Partition.Get(entity->CollisionProp()->GetPartitionHandle());
	// The cached (1, 2, 3) was computed at origin 0, so the move adds 10 in x, and the element's
	// margin takes one unit off: (11, 2, 3) - 1 = (10, 1, 2). The maximum (4, 5, 6) becomes (14,
	// 5, 6) + 1.
	EXPECT_EQ(element.m_vecMins, Vector(10.0f, 1.0f, 2.0f));
	EXPECT_EQ(element.m_vecMaxs, Vector(15.0f, 6.0f, 7.0f));

	entity->CollisionProp()->MarkPartitionDirty();
	Query();
	EXPECT_EQ(entity->m_nBoundsComputed, 2);
	// Now the game code was asked again and its box ignores the new origin: (1, 2, 3) - 1 = (0, 1,
	// 2).
	EXPECT_EQ(element.m_vecMins, Vector(0.0f, 1.0f, 2.0f));
}

TEST_F(CollisionPropertyTest, GivenSurroundingBoxHoldsAroundTheCurrentOriginAtOnce)
{
	CBaseEntity *entity = Make();
	Place(entity, ORIGIN);
	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	Settle(entity);

	// Given relative to the entity's origin, not in world space.
	const Vector mins(-10.0f, -10.0f, 0.0f);
	const Vector maxs(10.0f, 10.0f, 72.0f);
	entity->CollisionProp()->ChangeSurroundingBoundsKind(USE_SPECIFIED_BOUNDS, &mins, &maxs);
	// Nothing has to be computed for a given box, so it is taken over within the call and no stale
	// mark is left. The kinds that need a computation wait until the box is asked for.
	EXPECT_EQ(entity->GetEngineFlags() & EFL_DIRTY_SURROUNDING_BOX, 0);
	Vector worldMins, worldMaxs;
	entity->CollisionProp()->SurroundingBoundsInWorld(&worldMins, &worldMaxs);
	EXPECT_EQ(worldMins, ORIGIN + mins);
	EXPECT_EQ(worldMaxs, ORIGIN + maxs);

	// The box is not marked stale here; it follows because the stored bounds are offsets from the
	// origin.
	Place(entity, Vector(0.0f, 0.0f, 0.0f));
	entity->CollisionProp()->SurroundingBoundsInWorld(&worldMins, &worldMaxs);
	EXPECT_EQ(worldMins, mins);
	EXPECT_EQ(worldMaxs, maxs);

	// The partition element takes the new box at the next query.
	Query();
	const CFakeSpatialPartition::Element &element = m_Partition.Get(entity->CollisionProp()->GetPartitionHandle());
	// One unit of margin on every side: (-11, -11, -1)..(11, 11, 73).
	EXPECT_EQ(element.m_vecMins, mins - Vector(1.0f, 1.0f, 1.0f));
	EXPECT_EQ(element.m_vecMaxs, maxs + Vector(1.0f, 1.0f, 1.0f));
}

TEST_F(CollisionPropertyTest, TriggerBoundsGrowByTheBloatSidewaysAndHalfAtTheTop)
{
	CBaseEntity *entity = Make();
	Place(entity, ORIGIN);
	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	Vector mins, maxs;
	entity->CollisionProp()->TriggerBoundsInWorld(&mins, &maxs);
	// Without the bloat flag the trigger box equals the collision box in the world.
	EXPECT_EQ(mins, Vector(90, 180, 300));
	EXPECT_EQ(maxs, Vector(110, 220, 305));

	entity->CollisionProp()->SetTriggerBloat(true, 20.0f);
	entity->CollisionProp()->TriggerBoundsInWorld(&mins, &maxs);
	// The bloat of 20 widens x and y on both sides, 90 - 20 = 70 and 110 + 20 = 130. The bottom
	// stays at 300 and the top rises by half, 305 + 10 = 315.
	EXPECT_EQ(mins, Vector(70, 160, 300));
	EXPECT_EQ(maxs, Vector(130, 240, 315));
}

// Checks the two questions asked when an entity turns or its physics object moves: does the cached
// surrounding box still hold? Kinds whose result cannot depend on the event answer no and save the
// recomputation.
TEST_F(CollisionPropertyTest, WhatStalesTheSurroundingBox)
{
	struct RotationCase
	{
		int kind;
		SolidType_t type;
		// FSOLID_ROOT_PARENT_ALIGNED makes a rotation stale the box even for a given box, which
		// otherwise never minds turning.
		int flags;
		bool stales;
	} rotation[] = {
		{USE_OBB_COLLISION_BOUNDS, SOLID_OBB, 0, true},
		{USE_OBB_COLLISION_BOUNDS, SOLID_BBOX, 0, false},
		{USE_BEST_COLLISION_BOUNDS, SOLID_VPHYSICS, 0, true},
		{USE_COLLISION_BOUNDS_NEVER_VPHYSICS, SOLID_OBB, FSOLID_FORCE_WORLD_ALIGNED, false},
		{USE_SPECIFIED_BOUNDS, SOLID_OBB, 0, false},
		{USE_ROTATION_EXPANDED_BOUNDS, SOLID_OBB, 0, false},
		{USE_HITBOXES, SOLID_BBOX, 0, true},
		{USE_GAME_CODE, SOLID_BBOX, 0, true},
		{7, SOLID_BBOX, 0, true},
		{USE_SPECIFIED_BOUNDS, SOLID_BBOX, FSOLID_ROOT_PARENT_ALIGNED, true},
	};
	for (const RotationCase &c : rotation)
	{
		// The answer on rotation needs only the property's own fields, so no entity is made. The
		// physics question below looks at the move type and object and does need one.
		CCollisionProperty property;
		property.SetSolidKind(c.type);
		property.SetSolidFlagBits(c.flags);
		property.ChangeSurroundingBoundsKind(static_cast<SurroundingBoundsType_t>(c.kind));
		EXPECT_EQ(property.RotationStalesSurroundingBox(), c.stales) << "kind " << c.kind << " type " << c.type;
	}

	struct PhysicsCase
	{
		int kind;
		SolidType_t type;
		int moveType;
		// For the default kind the solid type, the move type and the object must all be those of
		// physics; three rows each take one away and expect no. The best, game-code and unknown
		// kinds answer yes even without an object.
		bool object;
		bool stales;
	} physics[] = {
		{USE_OBB_COLLISION_BOUNDS, SOLID_VPHYSICS, MOVETYPE_VPHYSICS, true, true},
		{USE_OBB_COLLISION_BOUNDS, SOLID_VPHYSICS, MOVETYPE_VPHYSICS, false, false},
		{USE_OBB_COLLISION_BOUNDS, SOLID_VPHYSICS, MOVETYPE_NONE, true, false},
		{USE_OBB_COLLISION_BOUNDS, SOLID_BBOX, MOVETYPE_VPHYSICS, true, false},
		{USE_BEST_COLLISION_BOUNDS, SOLID_BBOX, MOVETYPE_NONE, false, true},
		{USE_GAME_CODE, SOLID_BBOX, MOVETYPE_NONE, false, true},
		{7, SOLID_BBOX, MOVETYPE_NONE, false, true},
		{USE_HITBOXES, SOLID_VPHYSICS, MOVETYPE_VPHYSICS, true, false},
		{USE_SPECIFIED_BOUNDS, SOLID_VPHYSICS, MOVETYPE_VPHYSICS, true, false},
		{USE_ROTATION_EXPANDED_BOUNDS, SOLID_VPHYSICS, MOVETYPE_VPHYSICS, true, false},
		{USE_COLLISION_BOUNDS_NEVER_VPHYSICS, SOLID_VPHYSICS, MOVETYPE_VPHYSICS, true, false},
	};
	// Shared by the rows, since only whether an object is present varies. It is detached after
	// each one because it dies before TearDown.
	CFakePhysicsObject object;
	for (const PhysicsCase &c : physics)
	{
		CBaseEntity *entity = Make();
		entity->CollisionProp()->SetSolidKind(c.type);
		entity->CollisionProp()->ChangeSurroundingBoundsKind(static_cast<SurroundingBoundsType_t>(c.kind));
		entity->m_MoveType = static_cast<uint8>(c.moveType);
		entity->m_pPhysicsObject = c.object ? &object : nullptr;
		EXPECT_EQ(entity->CollisionProp()->PhysicsStalesSurroundingBox(), c.stales) << "kind " << c.kind;
		entity->m_pPhysicsObject = nullptr;
	}
}

// ---------------------------------------------------------------------------
// Points and boxes

TEST_F(CollisionPropertyTest, FractionsOfTheBoxAndBack)
{
	CBaseEntity *entity = Make();
	Place(entity, ORIGIN, QAngle(0.0f, 90.0f, 0.0f));
	CCollisionProperty *collision = entity->CollisionProp();
	collision->SetSolidKind(SOLID_OBB);
	// Minimum and maximum are both 5 in z, so the size there is 0 and a plain division for the
	// fraction would fail.
	collision->SetCollisionBox(Vector(-10.0f, -20.0f, 5.0f), Vector(10.0f, 20.0f, 5.0f));

	Vector out;
	// Distance from the minimum divided by the size: x is (0 + 10) / 20 = 0.5 and y is (10 + 20) /
	// 40 = 0.75.
	collision->CollisionPointToFraction(Vector(0.0f, 10.0f, 5.0f), &out);
	EXPECT_EQ(out, Vector(0.5f, 0.75f, 0.5f));  // flat in z: 0.5
	collision->FractionToCollisionPoint(Vector(0.25f, 0.5f, 1.0f), &out);
	// The way back: -10 + 0.25 * 20 = -5 and -20 + 0.5 * 40 = 0. On the flat axis any fraction
	// gives 5.
	EXPECT_EQ(out, Vector(-5.0f, 0.0f, 5.0f));

	// Local (10, 20) turned by 90 degrees of yaw is world (-20, 10).
	collision->BoxFractionToWorld(Vector(1.0f, 1.0f, 0.0f), &out);
	ExpectVectorNear(out, Vector(80.0f, 210.0f, 305.0f), "corner");
	Vector back;
	// The round trip is not exact on the flat axis: z went in as 0 and comes back as 0.5.
	collision->WorldToBoxFraction(out, &back);
	ExpectVectorNear(back, Vector(1.0f, 1.0f, 0.5f), "corner back");
}

TEST_F(CollisionPropertyTest, PointQueriesInTurnedAndWorldAlignedBoxes)
{
	CBaseEntity *turned = Make();
	Place(turned, ORIGIN, QAngle(0.0f, 90.0f, 0.0f));
	turned->CollisionProp()->SetSolidKind(SOLID_OBB);
	turned->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);

	// Offsets are world directions from the origin. With 90 degrees of yaw the offset (x, y) is
	// (y, -x) in the box, so (0, 11) is local x = 11 and lies outside the half size of 10. Points
	// on the surface count as inside.
	struct ContainsCase
	{
		Vector offset;
		bool inside;
	} contains[] = {
		{Vector(0, 0, 0), true},
		{Vector(20, 0, 0), true},    // on the face (local y = -20)
		{Vector(20.5f, 0, 0), false},
		{Vector(0, 10, 5), true},    // on an edge
		{Vector(0, 11, 0), false},   // beyond local x = 10
		{Vector(0, 0, 5.1f), false},
	};
	for (const ContainsCase &c : contains)
		EXPECT_EQ(turned->CollisionProp()->ContainsPoint(ORIGIN + c.offset), c.inside) << c.offset.x << " " << c.offset.y;

	// How far the turned box reaches along world axes.
	EXPECT_NEAR(turned->CollisionProp()->SupportDistance(Vector(1, 0, 0)), 120.0f, 1e-3f);
	// The distance is the largest dot product of a box point with the direction. Along -y the
	// farthest point has y = 190, hence -190.
	EXPECT_NEAR(turned->CollisionProp()->SupportDistance(Vector(0, -1, 0)), -190.0f, 1e-3f);

	Vector mins, maxs;
	// Local (x, y) turns to (-y, x), so the corner (1, 2, 3) reaches x = -2 and y = 1, and the
	// enclosing box runs from (-2, 0, 0) to (0, 1, 3) around the origin.
	turned->CollisionProp()->LocalBoxToWorldBox(Vector(0, 0, 0), Vector(1, 2, 3), &mins, &maxs);
	ExpectVectorNear(mins, ORIGIN + Vector(-2, 0, 0), "local box mins");
	ExpectVectorNear(maxs, ORIGIN + Vector(0, 1, 3), "local box maxs");

	CBaseEntity *aligned = Make();
	// The same yaw as above, which a SOLID_BBOX must ignore. No rotation is involved in its
	// results, so they are compared exactly.
	Place(aligned, ORIGIN, QAngle(0.0f, 90.0f, 0.0f));
	aligned->CollisionProp()->SetSolidKind(SOLID_BBOX);
	aligned->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);
	EXPECT_EQ(aligned->CollisionProp()->SupportDistance(Vector(1, 0, 0)), 110.0f);
	EXPECT_EQ(aligned->CollisionProp()->SupportDistance(Vector(0, -1, 0)), -180.0f);
	EXPECT_EQ(aligned->CollisionProp()->SupportDistance(Vector(0, 0, 1)), 305.0f);

	Vector nearest;
	// Only x lies outside the box, so it alone is clamped, from 30 to 10, and the distance is the
	// remaining 20. A point inside is its own nearest point at distance 0.
	aligned->CollisionProp()->NearestPointOnBox(ORIGIN + Vector(30, 0, 2), &nearest);
	EXPECT_EQ(nearest, ORIGIN + Vector(10, 0, 2));
	EXPECT_EQ(aligned->CollisionProp()->DistanceToPoint(ORIGIN + Vector(30, 0, 2)), 20.0f);
	EXPECT_EQ(aligned->CollisionProp()->DistanceToPoint(ORIGIN + Vector(1, 1, 1)), 0.0f);

	EXPECT_EQ(aligned->CollisionProp()->WorldCentre(), ORIGIN + Vector(0, 0, 2.5f));
	EXPECT_EQ(aligned->CollisionProp()->BoxCentre(), Vector(0, 0, 2.5f));
	// Size (6, 8, 10): the flat radius is sqrt(36 + 64) / 2 = 5, and the full one is sqrt(36 + 64
	// + 100) / 2.
	aligned->CollisionProp()->SetCollisionBox(Vector(-3, -4, 0), Vector(3, 4, 10));
	EXPECT_FLOAT_EQ(aligned->CollisionProp()->BoundingRadius2D(), 5.0f);
	EXPECT_FLOAT_EQ(aligned->CollisionProp()->BoundingRadius(), std::sqrt(200.0f) * 0.5f);
}

// The points are random, so the test checks ranges and not values: it turns each point back into
// fractions and compares them with the limits asked for, with some room for rounding.
TEST_F(CollisionPropertyTest, RandomPointsStayWithinTheFractionsAsked)
{
	CBaseEntity *entity = Make();
	Place(entity, ORIGIN, QAngle(0.0f, 30.0f, 0.0f));
	entity->CollisionProp()->SetSolidKind(SOLID_OBB);
	entity->CollisionProp()->SetCollisionBox(BOX_MINS, BOX_MAXS);

	Vector point, fractions;
	for (int i = 0; i < 50; ++i)
	{
		entity->CollisionProp()->RandomPointInBox(Vector(0.0f, 0.5f, 0.0f), Vector(0.25f, 1.0f, 1.0f), &point);
		entity->CollisionProp()->WorldToBoxFraction(point, &fractions);
		EXPECT_GE(fractions.x, -1e-4f);
		EXPECT_LE(fractions.x, 0.25f + 1e-4f);
		EXPECT_GE(fractions.y, 0.5f - 1e-4f);
		EXPECT_LE(fractions.y, 1.0f + 1e-4f);
	}
	Vector exact;
	// Equal lower and upper fractions leave nothing to chance, so the point must match the direct
	// conversion exactly.
	entity->CollisionProp()->RandomPointInBox(Vector(0.5f, 0.5f, 0.0f), Vector(0.5f, 0.5f, 0.0f), &point);
	entity->CollisionProp()->BoxFractionToWorld(Vector(0.5f, 0.5f, 0.0f), &exact);
	EXPECT_EQ(point, exact);
}

// ---------------------------------------------------------------------------
// The engine's view

TEST_F(CollisionPropertyTest, CollisionSpaceFollowsTheEntityOnlyWhenTheBoxTurnsWithIt)
{
	struct Case
	{
		SolidType_t type;
		int flags;
		// True when the property uses the entity's own transform, false when it uses one that has
		// the origin but no rotation.
		bool entitySpace;
	} cases[] = {
		{SOLID_NONE, 0, false},
		{SOLID_BSP, 0, true},
		{SOLID_BBOX, 0, false},
		{SOLID_OBB, 0, true},
		{SOLID_OBB_YAW, 0, true},
		{SOLID_CUSTOM, 0, true},
		{SOLID_VPHYSICS, 0, true},
		{SOLID_VPHYSICS, FSOLID_FORCE_WORLD_ALIGNED, false},
	};
	const QAngle angles(0.0f, 45.0f, 0.0f);
	for (const Case &c : cases)
	{
		CBaseEntity *entity = Make();
		Place(entity, ORIGIN, angles);
		entity->CollisionProp()->SetSolidKind(c.type);
		entity->CollisionProp()->SetSolidFlagBits(c.flags);
		EXPECT_EQ(entity->CollisionProp()->BoundsInEntitySpace(), c.entitySpace) << c.type;
		EXPECT_EQ(entity->CollisionProp()->CollisionAngles(), c.entitySpace ? angles : QAngle(0.0f, 0.0f, 0.0f));
		const Matrix3x4 &transform = entity->CollisionProp()->CollisionToWorld();
		// Compares addresses, not contents: in entity space the entity's own matrix has to be
		// handed out and not a copy.
		EXPECT_EQ(&transform == &entity->EntityToWorld(), c.entitySpace) << c.type;
		Vector translation;
		// Column 3 holds the translation, which has to be the origin in both cases.
		Matrix3x4ColumnToVector(transform, 3, translation);
		EXPECT_EQ(translation, ORIGIN);
	}
}

// For boxes that do not turn, the transform is built into one of four shared slots and returned by
// reference. Such a reference holds for three further calls; the fourth overwrites it, so callers
// must not keep it.
TEST_F(CollisionPropertyTest, WorldAlignedTransformsComeFromARingOfFour)
{
	CBaseEntity *entity = Make();
	Place(entity, ORIGIN);
	// One more than the ring has slots, so that the fifth call shows the reuse of the first.
	const Matrix3x4 *seen[5];
	for (const Matrix3x4 *&slot : seen)
		slot = &entity->CollisionProp()->CollisionToWorld();
	for (int i = 1; i < 4; ++i)
		EXPECT_NE(seen[i], seen[i - 1]);
	EXPECT_NE(seen[3], seen[0]);
	EXPECT_EQ(seen[4], seen[0]);
}

// Not being solid does not stop an entity from touching triggers. Being a trigger itself or
// belonging to the debris group does, while another group such as 5 does not.
TEST_F(CollisionPropertyTest, TouchesTriggersUnlessATriggerOrDebris)
{
	struct Case
	{
		int flags;
		int group;
		bool touches;
	} cases[] = {
		{0, COLLISION_GROUP_NONE, true},
		{FSOLID_NOT_SOLID, COLLISION_GROUP_NONE, true},
		{FSOLID_TRIGGER, COLLISION_GROUP_NONE, false},
		{0, COLLISION_GROUP_DEBRIS, false},
		{0, 5, true},
	};
	for (const Case &c : cases)
	{
		CBaseEntity *entity = Make();
		entity->CollisionProp()->SetSolidFlagBits(c.flags);
		entity->StoreCollisionGroup(c.group);
		EXPECT_EQ(entity->CollisionProp()->TouchesTriggers(FSOLID_TRIGGER), c.touches) << c.flags << " " << c.group;
		EXPECT_EQ(entity->CollisionProp()->CollisionGroupOf(), c.group);
	}
}

TEST_F(CollisionPropertyTest, RootParentTransformOnlyWithTheRootAlignedFlag)
{
	CBaseEntity *root = Make();
	CBaseEntity *child = Make();
	Place(root, ORIGIN, QAngle(0.0f, 30.0f, 0.0f));
	// Has to come before the root becomes a brush model, because that is the moment at which the
	// descendants receive FSOLID_ROOT_PARENT_ALIGNED.
	child->AttachToParent(root, 0);
	root->CollisionProp()->SetSolidKind(SOLID_BSP);

	EXPECT_EQ(child->CollisionProp()->RootParentToWorld(), &root->EntityToWorld());
	// Null means there is no root transform to use; callers have to check for it. The root did not
	// receive the flag itself.
	EXPECT_EQ(root->CollisionProp()->RootParentToWorld(), nullptr);
	root->CollisionProp()->AddSolidFlags(FSOLID_ROOT_PARENT_ALIGNED);
	// With the flag set by hand, an entity without a parent is its own root.
	EXPECT_EQ(root->CollisionProp()->RootParentToWorld(), &root->EntityToWorld());
	child->CollisionProp()->RemoveSolidFlags(FSOLID_ROOT_PARENT_ALIGNED);
	EXPECT_EQ(child->CollisionProp()->RootParentToWorld(), nullptr);

	EXPECT_EQ(child->CollisionProp()->GetOwnerHandle(), child);
	EXPECT_EQ(child->GetCollisionObject(), static_cast<ICollideable *>(child->CollisionProp()));
}

// Pins the layout of the network table. The rows are matched by index, so the order of the
// properties is checked along with names, types, bits, flags and offsets.
TEST_F(CollisionPropertyTest, NetworkTableSendsTheEightFieldsAndTheEnginesViewOfSolidity)
{
	struct Row
	{
		const char *name;
		SendPropType type;
		// Limits what can be sent: 3 bits carry 0 to 7, 9 bits carry 0 to 511, and 8 bits match
		// the byte the bloat is stored in. The unscaled vectors name no bit count.
		int bits;
		int flags;
		size_t offset;
	} rows[] = {
		{"m_vecMins", SPT_Vector, 0, SPROP_NOSCALE, offsetof(CCollisionProperty, m_vecMins)},
		{"m_vecMaxs", SPT_Vector, 0, SPROP_NOSCALE, offsetof(CCollisionProperty, m_vecMaxs)},
		{"m_nSolidType", SPT_Int, 3, SPROP_UNSIGNED, offsetof(CCollisionProperty, m_nSolidType)},
		{"m_usSolidFlags", SPT_Int, 9, SPROP_UNSIGNED, offsetof(CCollisionProperty, m_usSolidFlags)},
		{"m_nSurroundType", SPT_Int, 3, SPROP_UNSIGNED, offsetof(CCollisionProperty, m_nSurroundType)},
		{"m_triggerBloat", SPT_Int, 8, SPROP_UNSIGNED, offsetof(CCollisionProperty, m_triggerBloat)},
		{"m_vecSpecifiedSurroundingMins", SPT_Vector, 0, SPROP_NOSCALE,
			offsetof(CCollisionProperty, m_vecSpecifiedSurroundingMins)},
		{"m_vecSpecifiedSurroundingMaxs", SPT_Vector, 0, SPROP_NOSCALE,
			offsetof(CCollisionProperty, m_vecSpecifiedSurroundingMaxs)},
	};
	// Fills the table, so it has to run before any property is read from it.
	DT_CollisionProperty_BuildSendTable();
	// An assertion that ends the test, because the loop below would otherwise read past a shorter
	// table.
	ASSERT_EQ(DT_CollisionProperty.GetNumProps(), 8);
	for (int i = 0; i < 8; ++i)
	{
		const SendProp *prop = DT_CollisionProperty.GetProp(i);
		EXPECT_STREQ(prop->GetName(), rows[i].name);
		EXPECT_EQ(prop->GetType(), rows[i].type) << rows[i].name;
		EXPECT_EQ(prop->GetNumBits(), rows[i].bits) << rows[i].name;
		EXPECT_EQ(prop->GetFlags(), rows[i].flags) << rows[i].name;
		EXPECT_EQ(prop->GetOffset(), static_cast<int>(rows[i].offset)) << rows[i].name;
	}
	// Indices of the four vectors in the rows above.
	for (int i : {0, 1, 6, 7})
		EXPECT_EQ(DT_CollisionProperty.GetProp(i)->GetProxyFn(), &SendProxyVector);
	EXPECT_EQ(DT_CollisionProperty.GetProp(4)->GetProxyFn(), &SendProxyUInt8);

	CCollisionProperty property;
	property.SetSolidKind(SOLID_VPHYSICS);
	property.SetSolidFlagBits(FSOLID_TRIGGER | FSOLID_ROOT_PARENT_ALIGNED);
	SendProxyValue value;
	const SendProp *type = DT_CollisionProperty.GetProp(2);
	// Calls the proxy as the engine would, with the property as the structure and the address of
	// the field as the data. The property has no entity, so the values come from the property
	// alone.
	type->GetProxyFn()(type, &property, &property.m_nSolidType, &value, 0, 0);
	EXPECT_EQ(value.m_Int, SOLID_VPHYSICS);
	const SendProp *flags = DT_CollisionProperty.GetProp(3);
	flags->GetProxyFn()(flags, &property, &property.m_usSolidFlags, &value, 0, 0);
	EXPECT_EQ(value.m_Int, FSOLID_TRIGGER | FSOLID_ROOT_PARENT_ALIGNED);
}
