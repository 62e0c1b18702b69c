// The client's build of the collision property: setters, surrounding boxes,
// the received table, and the deferred partition refresh over the host's
// partition with the client's lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/receivetable.h"
#include "engine/contents.h"
#include "fakemodelinfoclient.h"
#include "host/world/spatialpartition.h"
#include "host/world/tracer.h"
#include "nullphysicsobject.h"
#include "testglobals.h"

namespace
{
// Stands in for an entity's physics object and counts how often the collision property asks it to
// look at its filter again.
class CCountingPhysicsObject final : public CNullPhysicsObject
{
public:
	void RecheckCollisionFilter() override { ++m_nRechecks; }
	int m_nRechecks = 0;
};

// Collects the entities a partition query finds.
class CFound final : public IPartitionEnumerator
{
public:
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override
	{
		// Continuing after each element makes the query report all that overlap, so a test can
		// look for one entity among several.
		m_Entities.push_back(entity);
		return ITERATION_CONTINUE;
	}
	std::vector<IHandleEntity *> m_Entities;
};

// Each test gets its own partition and model info, installed through the global pointers. The
// entities a test makes are listed in m_Entities and released in TearDown.
class ClientCollisionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedPartition = partition;
		m_pSavedModels = modelinfoclient;
		partition = &m_Partition;
		modelinfoclient = &m_Models;
		// No dirty entries and no frame stage that forbids recomputing
		// placements left from an earlier test.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		// The dirty list is started after the partition pointer is switched and shut down before
		// it is switched back, so both calls see m_Partition.
		g_DirtySpatialPartitionEntityList.InitSystem();
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
	}
	void TearDown() override
	{
		// Entities are released first, while the global pointer still names the partition that
		// holds their elements. Restoring the pointers earlier would have them leave a different
		// partition from the one they joined.
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		partition = m_pSavedPartition;
		modelinfoclient = m_pSavedModels;
	}
	C_BaseEntity *Networked(int index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->SetDormantState(false);
		// TearDown releases what is listed here, so a test that releases an entity itself must
		// take it out of the vector first.
		m_Entities.push_back(entity);
		return entity;
	}
	// A solid box entity at an origin, its partition element up to date.
	C_BaseEntity *SolidBox(int index, const Vector &origin)
	{
		C_BaseEntity *entity = Networked(index);
		entity->SetLocalPosition(origin);
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		// The box is 8 units wide on each side and stands on the origin: at (100, 0, 0) it spans
		// (96, -4, 0) to (104, 4, 8).
		entity->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
		entity->MovePartitionEntry();
		// The result is dropped; the query is made for its refresh, which empties the dirty list.
		// Tests can then expect a Count() of exactly 1 after a single move.
		Query(origin);
		return entity;
	}
	// The entities of the client's lists found at a point (the query
	// refreshes queued elements first).
	std::vector<IHandleEntity *> Query(const Vector &point)
	{
		CFound found;
		// The same point serves as both corners, so the box has no size and finds just the
		// elements that contain the point.
		m_Partition.EnumerateElementsInBox(PARTITION_ALL_CLIENT_EDICTS, point, point, false, &found);
		return found.m_Entities;
	}
	// Each call is a query and so also refreshes queued elements. A test that checks
	// EFL_DIRTY_PARTITION or the list's Count() has to read them before calling this.
	bool FoundAt(C_BaseEntity *entity, const Vector &point)
	{
		const std::vector<IHandleEntity *> found = Query(point);
		for (IHandleEntity *e : found)
		{
			if (e == entity)
				return true;
		}
		return false;
	}
	// Decodes a value into a property of the collision table as the engine
	// does: the table's fields lie inside the embedded property.
	static void Receive(C_BaseEntity *entity, const char *name, const ReceiveProxyData &value)
	{
		ReceivePropTable *table = CollisionPropertyReceiveTable();
		for (int i = 0; i < table->GetNumProps(); i++)
		{
			const ReceiveProp *prop = table->GetProp(i);
			if (strcmp(prop->GetName(), name) != 0)
				continue;
			ReceiveProxyData data = value;
			data.m_pRecvProp = prop;
			CCollisionProperty *property = entity->CollisionProp();
			// The offset counts from the embedded property and not from the entity, so the field's
			// address is built on the property. Calling the table's own proxy, instead of writing
			// the field, is what sends the value through the setter.
			prop->GetProxyFn()(&data, property, reinterpret_cast<char *>(property) + prop->GetOffset());
			return;
		}
		// A name missing from the table fails the test; without this a renamed property would turn
		// the call into a silent no-op.
		ADD_FAILURE() << name;
	}
	static ReceiveProxyData VectorValue(float x, float y, float z)
	{
		ReceiveProxyData data = {};
		data.m_Value.m_Vector[0] = x;
		data.m_Value.m_Vector[1] = y;
		data.m_Value.m_Vector[2] = z;
		return data;
	}
	static ReceiveProxyData IntValue(int value)
	{
		ReceiveProxyData data = {};
		data.m_Value.m_Int = value;
		return data;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 15.0f, 1000};
	CSpatialPartition m_Partition;
	CFakeModelInfoClient m_Models;
	// The pointers are global and outlive the fixture, while the objects they are set to are its
	// members, so the earlier values are kept for TearDown.
	ISpatialPartition *m_pSavedPartition = nullptr;
	IModelInfoClient *m_pSavedModels = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};
} // namespace

TEST_F(ClientCollisionTest, TheEntityEmbedsItsPropertyAsItsCollideable)
{
	C_BaseEntity *entity = Networked(5);
	CCollisionProperty *property = entity->CollisionProp();
	EXPECT_EQ(entity->GetCollisionObject(), property);
	EXPECT_EQ(property->GetOwnerHandle(), entity);
	EXPECT_EQ(property->ClientSideObject(), entity);
	EXPECT_STREQ(property->GetDeclaredClassName(), "CCollisionProperty");
	EXPECT_NE(property->GetPartitionHandle(), PARTITION_INVALID_HANDLE);
	// DT_BaseEntity reaches the property's table through "m_Collision".
	ReceivePropTable *table = C_BaseEntity::GetReceiveTable();
	const ReceiveProp *nested = nullptr;
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		if (!strcmp(table->GetProp(i)->GetName(), "m_Collision"))
			nested = table->GetProp(i);
	}
	// Stops the test here if the property is missing, since the next line dereferences it.
	ASSERT_NE(nested, nullptr);
	EXPECT_EQ(nested->GetDataTable(), CollisionPropertyReceiveTable());
	EXPECT_STREQ(CollisionPropertyReceiveTable()->GetName(), "DT_CollisionProperty");
	// Adding or removing a networked property changes this count and has to be matched here.
	EXPECT_EQ(CollisionPropertyReceiveTable()->GetNumProps(), 8);
}

// A setter given the values it already holds must not queue work, while a real change must mark
// the element and move it at the next query.
TEST_F(ClientCollisionTest, TheSameBoxTwiceMarksNothingAndAnEmptyBoxCollapsesToTheOrigin)
{
	C_BaseEntity *entity = SolidBox(5, Vector(100, 0, 0));
	// Close to the box's far corner at (104, 4, 8), so it is found only if the element has the
	// full box.
	EXPECT_TRUE(FoundAt(entity, Vector(103, 3, 7)));
	// Half the diagonal of an 8-unit cube, about 6.93.
	EXPECT_FLOAT_EQ(entity->CollisionProp()->BoundingRadius(), Vector(8, 8, 8).Length() * 0.5f);

	entity->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
	EXPECT_EQ(entity->GetEngineFlags() & (EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_PARTITION), 0);

	entity->SetCollisionBounds(Vector(0, 0, 0), Vector(0, 0, 0));
	EXPECT_EQ(entity->CollisionProp()->BoundingRadius(), 0.0f);
	// Read before the first FoundAt below, whose query refreshes the element.
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_DIRTY_PARTITION);
	EXPECT_FALSE(FoundAt(entity, Vector(103, 3, 7)));
	EXPECT_TRUE(FoundAt(entity, Vector(100, 0, 0)));
}

// The kind a brush ends up with depends on the root of its hierarchy at the time of the call,
// which is why each child is attached before SetSolidKind.
TEST_F(ClientCollisionTest, ABrushChildOfANonBrushRootBecomesAPhysicsModel)
{
	C_BaseEntity *root = Networked(5);
	C_BaseEntity *child = Networked(6);
	child->AttachToParent(root, 0);
	child->CollisionProp()->SetSolidKind(SOLID_BSP);
	EXPECT_EQ(child->CollisionProp()->SolidKind(), SOLID_VPHYSICS);

	// With no parent the entity is its own root and keeps the kind it asked for.
	C_BaseEntity *loose = Networked(7);
	loose->CollisionProp()->SetSolidKind(SOLID_BSP);
	EXPECT_EQ(loose->CollisionProp()->SolidKind(), SOLID_BSP);

	// Under a brush root a brush child stays a brush model.
	C_BaseEntity *brushChild = Networked(8);
	// The entity made a brush just above now serves as the root.
	brushChild->AttachToParent(loose, 0);
	brushChild->CollisionProp()->SetSolidKind(SOLID_BSP);
	EXPECT_EQ(brushChild->CollisionProp()->SolidKind(), SOLID_BSP);
}

TEST_F(ClientCollisionTest, SolidFlagsStaleTheBoxOrRecheckTheFilterOnlyForTheirBits)
{
	C_BaseEntity *entity = SolidBox(5, Vector(0, 0, 0));
	CCountingPhysicsObject physics;
	// The physics object lives on the stack while the entity lasts until TearDown, so the pointer
	// is taken back at the end of the test.
	entity->m_pPhysicsObject = &physics;
	const struct
	{
		int flags;
		bool stalesBox;
		int rechecks;
	} cases[] = {
		{0x0020, false, 0}, {0x0100, false, 0}, {0x0040, true, 0}, {0x0080, true, 0}, {0x0004, false, 1},
		{0x0008, false, 1},
	};
	for (const auto &c : cases)
	{
		// Clears what SolidBox or the previous case left behind, including any effect of that
		// case's closing reset, so that the checks see one change alone.
		entity->SetEngineFlags(0);
		physics.m_nRechecks = 0;
		entity->CollisionProp()->SetSolidFlagBits(c.flags);
		EXPECT_EQ((entity->GetEngineFlags() & EFL_DIRTY_SURROUNDING_BOX) != 0, c.stalesBox) << c.flags;
		EXPECT_EQ(physics.m_nRechecks, c.rechecks) << c.flags;
		// Going back to no flags makes the next case change a single bit. Left in place, the old
		// bit would be cleared in the same call and its effect would be counted with the new one.
		entity->CollisionProp()->SetSolidFlagBits(0);
	}
	entity->m_pPhysicsObject = nullptr;
}

// Specified bounds replace the box around the solid, relative to the entity's origin. Set locally
// they are computed within the call and leave nothing dirty; received ones wait for the next
// refresh.
TEST_F(ClientCollisionTest, SpecifiedBoundsTakeEffectAtOnceLocallyAndMarkDirtyWhenReceived)
{
	C_BaseEntity *entity = SolidBox(5, Vector(10, 0, 0));
	entity->SetEngineFlags(0);
	const Vector mins(-50, -50, -50), maxs(50, 50, 50);
	entity->CollisionProp()->ChangeSurroundingBoundsKind(USE_SPECIFIED_BOUNDS, &mins, &maxs);
	EXPECT_EQ(entity->GetEngineFlags() & (EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_PARTITION), 0);
	Vector worldMins, worldMaxs;
	entity->CollisionProp()->SurroundingBoundsInWorld(&worldMins, &worldMaxs);
	// The bounds are moved by the origin (10, 0, 0): x runs from 10 - 50 = -40 to 10 + 50 = 60.
	EXPECT_EQ(worldMins, Vector(-40, -50, -50));
	EXPECT_EQ(worldMaxs, Vector(60, 50, 50));

	// Received, the same kind of change marks the partition dirty; an
	// unchanged value does not.
	Receive(entity, "m_vecSpecifiedSurroundingMaxs", VectorValue(50, 50, 60));
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_DIRTY_SURROUNDING_BOX);
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_DIRTY_PARTITION);
	// The height 59 lies above the old top of 50 and below the new one of 60, so a hit proves that
	// the received value reached the partition.
	EXPECT_TRUE(FoundAt(entity, Vector(10, 0, 59)));
	// The flags are cleared so that a mark made by the repeated values would show.
	entity->SetEngineFlags(0);
	Receive(entity, "m_vecSpecifiedSurroundingMaxs", VectorValue(50, 50, 60));
	Receive(entity, "m_nSurroundType", IntValue(USE_SPECIFIED_BOUNDS));
	EXPECT_EQ(entity->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
}

// The values arrive one property at a time, yet the derived state, such as the radius, must come
// out as if the setters had been called.
TEST_F(ClientCollisionTest, ReceivedFieldsGoThroughTheSetters)
{
	C_BaseEntity *entity = Networked(5);
	Receive(entity, "m_vecMins", VectorValue(-2, -2, 0));
	Receive(entity, "m_vecMaxs", VectorValue(2, 2, 4));
	Receive(entity, "m_nSolidType", IntValue(SOLID_BBOX));
	Receive(entity, "m_usSolidFlags", IntValue(FSOLID_TRIGGER | FSOLID_USE_TRIGGER_BOUNDS));
	Receive(entity, "m_triggerBloat", IntValue(10));
	CCollisionProperty *property = entity->CollisionProp();
	EXPECT_EQ(property->BoxMins(), Vector(-2, -2, 0));
	EXPECT_EQ(property->BoxMaxs(), Vector(2, 2, 4));
	// Half the diagonal of a 4-unit cube, about 3.46, right only if it was computed again after
	// the second corner arrived.
	EXPECT_FLOAT_EQ(property->BoundingRadius(), Vector(4, 4, 4).Length() * 0.5f);
	EXPECT_EQ(property->SolidKind(), SOLID_BBOX);
	EXPECT_FALSE(property->TouchesTriggers(0));
	Vector mins, maxs;
	property->TriggerBoundsInWorld(&mins, &maxs);
	// The bloat of 10 widens x and y by its full amount on both sides, -2 - 10 = -12 and 2 + 10 =
	// 12. The bottom stays at 0 and the top rises by half of it, 4 + 5 = 9.
	EXPECT_EQ(mins, Vector(-12, -12, 0));
	EXPECT_EQ(maxs, Vector(12, 12, 9));

	// A kind the game does not know arrives as no solid.
	for (int unknown : {static_cast<int>(SOLID_LAST), 116, 255})
	{
		// A known kind goes in first, so that SOLID_NONE cannot be a leftover of the previous
		// pass.
		Receive(entity, "m_nSolidType", IntValue(SOLID_BBOX));
		Receive(entity, "m_nSolidType", IntValue(unknown));
		EXPECT_EQ(property->SolidKind(), SOLID_NONE) << unknown;
	}
}

// Moving an entity that is not solid leaves its partition element where it was.
// EFL_KEEP_PARTITION_CURRENT makes the element follow again.
TEST_F(ClientCollisionTest, ANotSolidEntityKeepsItsOldElementUnlessAskedToFollow)
{
	C_BaseEntity *entity = SolidBox(5, Vector(0, 0, 0));
	entity->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID);
	entity->SetLocalPosition(Vector(500, 0, 0));
	EXPECT_TRUE(FoundAt(entity, Vector(0, 0, 4)));
	EXPECT_FALSE(FoundAt(entity, Vector(500, 0, 4)));

	// The flag is added to those already set, because writing it alone would wipe the entity's
	// other engine flags.
	entity->SetEngineFlags(entity->GetEngineFlags() | EFL_KEEP_PARTITION_CURRENT);
	entity->SetLocalPosition(Vector(600, 0, 0));
	EXPECT_TRUE(FoundAt(entity, Vector(600, 0, 4)));
}

TEST_F(ClientCollisionTest, ACustomSolidHasAPointForItsSurroundingBox)
{
	C_BaseEntity *entity = SolidBox(5, Vector(30, 40, 50));
	entity->CollisionProp()->SetSolidKind(SOLID_CUSTOM);
	Vector mins, maxs;
	entity->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	// The box of SolidBox plays no part; with it the corners would be (26, 36, 50) and (34, 44,
	// 58).
	EXPECT_EQ(mins, Vector(30, 40, 50));
	EXPECT_EQ(maxs, Vector(30, 40, 50));
}

// A refresh needs the entity's absolute position. While that may not be computed, the entry has to
// survive the query with its flag still up, or the move would be lost.
TEST_F(ClientCollisionTest, QueuedEntitiesWaitWhileTransformsMayNotBeRecomputed)
{
	C_BaseEntity *entity = SolidBox(5, Vector(0, 0, 0));
	C_BaseEntity::SetAbsoluteRecomputeAllowed(false);
	entity->SetLocalPosition(Vector(200, 0, 0));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);
	Query(Vector(0, 0, 0));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_DIRTY_PARTITION);

	C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
	// The query inside FoundAt does the delayed refresh, so the list is expected to be empty on
	// the next line.
	EXPECT_TRUE(FoundAt(entity, Vector(200, 0, 4)));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);

	// An entity computing its bones stays queued, once.
	entity->SetEngineFlags(entity->GetEngineFlags() | EFL_SETTING_UP_BONES);
	// Two moves must give one entry; the flag already raised by the first keeps the second from
	// adding another.
	entity->SetLocalPosition(Vector(300, 0, 0));
	entity->SetLocalPosition(Vector(310, 0, 0));
	Query(Vector(0, 0, 0));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);
}

TEST_F(ClientCollisionTest, TheWorldAndEntitiesOutsideTheListAreNeverQueued)
{
	// Index 0 is the world. Neither a move nor a new box may queue it.
	C_BaseEntity *world = Networked(0);
	world->SetLocalPosition(Vector(1, 2, 3));
	world->CollisionProp()->SetCollisionBox(Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);
	EXPECT_EQ(world->GetEngineFlags() & EFL_DIRTY_PARTITION, 0);

	// Without a handle there is nothing to queue; the entity is queued once
	// it has one.
	C_BaseEntity loose;
	// This entity was never given an index, so it has no handle. It lives on the stack and is not
	// put in m_Entities, which TearDown would release.
	loose.CollisionProp()->SetCollisionBox(Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);
	EXPECT_EQ(loose.GetEngineFlags() & EFL_DIRTY_PARTITION, 0);
}

// An entity destroyed between its move and the next query must leave no entry behind, and the
// query must get past it.
TEST_F(ClientCollisionTest, AStaleQueuedHandleIsDropped)
{
	C_BaseEntity *entity = SolidBox(5, Vector(0, 0, 0));
	entity->SetLocalPosition(Vector(50, 0, 0));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 1);
	// Taken out before the release, so that TearDown does not release it a second time.
	std::erase(m_Entities, entity);
	entity->ReleaseObject();
	Query(Vector(0, 0, 0));
	EXPECT_EQ(g_DirtySpatialPartitionEntityList.Count(), 0);
}

// The solid list takes an entity only if its model, its solid kind and its flags all allow it; the
// other rows each spoil one of these. The non-static list holds the entity in all six cases.
TEST_F(ClientCollisionTest, TheTestKindPicksTheClientList)
{
	C_BaseEntity *entity = SolidBox(5, Vector(0, 0, 0));
	// Read once, since the handle stays the same while the lists it belongs to change.
	const SpatialPartitionHandle_t handle = entity->CollisionProp()->GetPartitionHandle();
	const struct
	{
		int modelIndex;
		int solidType;
		int solidFlags;
		SpatialPartitionListMask_t lists;
	} cases[] = {
		{2, SOLID_BBOX, 0, PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS},
		{1, SOLID_BSP, 0, PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS},
		{2, SOLID_BBOX, FSOLID_NOT_SOLID, PARTITION_CLIENT_NON_STATIC_EDICTS},
		{2, SOLID_NONE, 0, PARTITION_CLIENT_NON_STATIC_EDICTS},
		{3, SOLID_BBOX, 0, PARTITION_CLIENT_NON_STATIC_EDICTS},
		{0, SOLID_BBOX, 0, PARTITION_CLIENT_NON_STATIC_EDICTS},
	};
	for (const auto &c : cases)
	{
		entity->SetModelByNumber(c.modelIndex);
		entity->CollisionProp()->SetSolidKind(static_cast<SolidType_t>(c.solidType));
		entity->CollisionProp()->SetSolidFlagBits(c.solidFlags);
		// Puts the new model, kind and flags into effect, so the mask read next belongs to this
		// case.
		entity->MovePartitionEntry();
		EXPECT_EQ(m_Partition.GetListMask(handle), c.lists) << c.modelIndex << " " << c.solidType;
	}
	// No longer sent: out of every client list; sent again: back in.
	entity->SetModelByNumber(2);
	entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
	entity->NotifyTransmitState(SHOULDTRANSMIT_END);
	// The element is kept with an empty mask, so the same handle can rejoin the lists when sending
	// starts again.
	EXPECT_EQ(m_Partition.GetListMask(handle), 0);
	entity->NotifyTransmitState(SHOULDTRANSMIT_START);
	EXPECT_EQ(m_Partition.GetListMask(handle), PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS);
}

TEST_F(ClientCollisionTest, TheClientTraceHitsSolidClientEntitiesOnly)
{
	CTracer tracer;
	tracer.SetPartition(&m_Partition);
	tracer.SetClientSide(true);
	C_BaseEntity *entity = SolidBox(5, Vector(0, 0, 0));
	entity->SetModelByNumber(2);
	// The new model can change which lists the entity belongs in, so the element is updated before
	// tracing.
	entity->MovePartitionEntry();

	CTraceRay ray;
	ray.InitLine(Vector(-100, 0, 4), Vector(100, 0, 4));
	CTraceResult trace;
	tracer.TraceRay(ray, CONTENTS_SOLID, nullptr, &trace);
	// The ray starts at x = -100 and meets the face at x = -4 after 96 of its 200 units, a
	// fraction of 0.48. The tolerance of 0.001 is 0.2 units.
	EXPECT_NEAR(trace.m_flFraction, 96.0f / 200.0f, 0.001f); // less the distance epsilon
	// The cast serves to compare addresses; the result is not used as an entity.
	EXPECT_EQ(reinterpret_cast<C_BaseEntity *>(trace.m_pEnt), entity);

	CTraceResult clipped;
	tracer.ClipRayToEntity(ray, CONTENTS_SOLID, entity, &clipped);
	EXPECT_NEAR(clipped.m_flFraction, 96.0f / 200.0f, 0.001f);

	// Not solid: in no solid list, so traces pass through it.
	entity->CollisionProp()->SetSolidFlagBits(FSOLID_NOT_SOLID);
	// Moves the element out of the solid list before the next trace looks there.
	entity->MovePartitionEntry();
	tracer.TraceRay(ray, CONTENTS_SOLID, nullptr, &trace);
	// A fraction of 1 means that the ray ran its full length.
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_EQ(trace.m_pEnt, nullptr);
}

// Following is set up by hand from four pieces: the parent, the bone merge effect, the not-solid
// flag and a move-collide value. StopFollowingEntity has to undo each of them.
TEST_F(ClientCollisionTest, StoppingToFollowDetachesAndMakesTheEntitySolidAgain)
{
	C_BaseEntity *parent = SolidBox(5, Vector(50, 0, 0));
	C_BaseEntity *follower = SolidBox(6, Vector(0, 0, 0));
	follower->AttachToParent(parent, 0);
	follower->SetEffectFlags(EF_BONEMERGE);
	follower->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// Any value other than 0 will do, so that the reset can be seen.
	follower->m_MoveCollide = 2;
	ASSERT_TRUE(follower->IsBoneMergedToParent());

	follower->StopFollowingEntity();
	EXPECT_EQ(follower->GetMoveParentEntity(), nullptr);
	EXPECT_EQ(follower->GetEffectFlags() & EF_BONEMERGE, 0);
	EXPECT_EQ(follower->GetSolidFlagBits() & FSOLID_NOT_SOLID, 0);
	EXPECT_EQ(follower->m_MoveCollide, 0);
	// The entity's own box comes through the detaching unchanged.
	EXPECT_EQ(follower->GetBoxMaxs(), Vector(4, 4, 8));
}
