// The client entity base: received-value proxies, the update notifications
// around a network update, the data-changed queue and the hierarchy.
#include <gtest/gtest.h>

#include "tier1/matrix3x4.h"

#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "host/net/sendtables.h"
#include "fakemodelinfoclient.h"
#include "lockcountingcache.h"
#include "scopedglobal.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
// Counts the data-changed notifications an entity receives.
class CCountingEntity : public C_BaseEntity
{
public:
	void OnDataChanged(int updateType) override
	{
		C_BaseEntity::OnDataChanged(updateType);
		m_Changes.push_back(updateType);
	}
	std::vector<int> m_Changes;
};

// A parent with one attachment (number 2) 50 units above its origin, turned
// 90 degrees to the left; any other number fails.
class CAttachmentParent : public C_BaseEntity
{
public:
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override
	{
		if (number != 2)
			return false;
		origin = GetAbsoluteOrigin() + Vector(0, 0, 50);
		angles = QAngle(0, 90, 0);
		return true;
	}
};

class ClientEntityTest : public testing::Test
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
	}
	template <class T = C_BaseEntity>
	T *Networked(int index, int serial = 1)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(index, serial);
		m_Entities.push_back(entity);
		return entity;
	}
	void Release(C_BaseEntity *entity)
	{
		std::erase(m_Entities, entity);
		entity->ReleaseObject();
	}
	// Finds a property of the base's table (or the nested tables).
	static const ReceiveProp *Prop(const char *name, ReceivePropTable *table = C_BaseEntity::GetReceiveTable())
	{
		for (int i = 0; i < table->GetNumProps(); i++)
		{
			const ReceiveProp *prop = table->GetProp(i);
			if (!strcmp(prop->GetName(), name))
				return prop;
			if (prop->GetType() == RPT_DataTable && prop->GetDataTable())
			{
				if (const ReceiveProp *inner = Prop(name, prop->GetDataTable()))
					return inner;
			}
		}
		return nullptr;
	}
	// Decodes an integer into a property as the engine does.
	static void ReceiveInt(C_BaseEntity *entity, const char *name, int value)
	{
		const ReceiveProp *prop = Prop(name);
		ASSERT_NE(prop, nullptr) << name;
		ReceiveProxyData data = {};
		data.m_pRecvProp = prop;
		data.m_Value.m_Int = value;
		prop->GetProxyFn()(&data, entity->GetNetworkDataBase(),
			static_cast<char *>(entity->GetNetworkDataBase()) + prop->GetOffset());
	}

	CScopedTestGlobals m_Globals{gpGlobals, 15.0f, 1000};
	std::vector<C_BaseEntity *> m_Entities;
};
} // namespace

TEST(ClientEntityProxies, TickTimesFoldAroundTheClientTick)
{
	const struct
	{
		int received, clientTick, tick;
	} cases[] = {{250, 1000, 994}, {10, 1000, 1010}, {0, 1000, 1000}, {127, 1000, 1127}, {128, 1000, 872},
		{200, 99, 200}, {255, 0, -1},
		// Damaged values far outside a byte land in the window at once.
		{2147483647, 1000, 999}, {-2147483647 - 1, 1000, 1000}, {1000000, 0, 64}};
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(FoldReceivedTickTime(c.received, c.clientTick, 0.015f), c.tick * 0.015f)
			<< c.received << " at " << c.clientTick;
}

TEST(ClientEntityProxies, ReceivedHandlesSplitIndexAndSerial)
{
	EXPECT_FALSE(DecodeReceivedHandle(0x1FFFFF).IsValid());
	EXPECT_EQ(DecodeReceivedHandle(0x1805).ToInt(), 0x3005u);
	EXPECT_EQ(DecodeReceivedHandle(0).ToInt(), 0u);
	// Bits above the 21 sent are not part of the value.
	EXPECT_FALSE(DecodeReceivedHandle(-1).IsValid());
}

TEST_F(ClientEntityTest, ANewEntityIsDormantWithDefaults)
{
	C_BaseEntity entity;
	EXPECT_EQ(entity.GetEntityIndex(), -1);
	EXPECT_FALSE(entity.IsDormantNow()); // no index: never dormant
	EXPECT_TRUE(entity.m_bDormant);
	EXPECT_EQ(entity.m_nRenderFXBlend, 255);
	EXPECT_EQ(entity.m_clrRender, 0xFFFFFFFFu);
	EXPECT_EQ(entity.m_nCreationTick, 1000);
	EXPECT_EQ(entity.m_nAutoInterpolated, 2);
}

TEST_F(ClientEntityTest, TheBaseTableReceivesThroughItsProxies)
{
	C_BaseEntity *entity = Networked(5);
	EXPECT_EQ(C_BaseEntity::GetReceiveTable()->GetName(), std::string("DT_BaseEntity"));
	EXPECT_EQ(entity->GetNetworkClass()->GetName(), std::string("CBaseEntity"));
	ReceiveInt(entity, "m_flSimulationTime", 250);
	EXPECT_FLOAT_EQ(entity->m_flSimulationTime, 994 * 0.015f);
	ReceiveInt(entity, "m_flAnimTime", 10);
	EXPECT_FLOAT_EQ(entity->m_flAnimTime, 1010 * 0.015f);
	ReceiveInt(entity, "moveparent", 0x1805);
	EXPECT_EQ(entity->m_hNetworkMoveParent.ToInt(), 0x3005u);
	ReceiveInt(entity, "m_hOwnerEntity", 0x1FFFFF);
	EXPECT_FALSE(entity->m_hOwnerEntity.IsValid());
	// The move type resets the move-collide mode the next property sets.
	entity->m_MoveCollide = 3;
	ReceiveInt(entity, "movetype", 2);
	EXPECT_EQ(entity->m_MoveType, 2);
	EXPECT_EQ(entity->m_MoveCollide, 0);
	ReceiveInt(entity, "movecollide", 1);
	EXPECT_EQ(entity->m_MoveCollide, 1);
	ReceiveInt(entity, "m_fEffects", EF_NODRAW);
	EXPECT_EQ(entity->GetEffectFlags(), EF_NODRAW);
	ReceiveInt(entity, "m_bSimulatedEveryTick", 1);
	EXPECT_TRUE(entity->m_bSimulatedEveryTick);
}

TEST_F(ClientEntityTest, TwoUpdatesInAFrameGiveOneNotificationAndCreationWins)
{
	CCountingEntity *entity = Networked<CCountingEntity>(3);
	entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	entity->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	entity->BeforeDataUpdate(DATA_UPDATE_CREATED);
	entity->PostDataUpdate(DATA_UPDATE_CREATED);
	ProcessDataChangedEvents();
	EXPECT_EQ(entity->m_Changes, std::vector<int>{DATA_UPDATE_CREATED});
	EXPECT_EQ(entity->GetDataChangeEvent(), -1);

	// An entity deleted before the pass gets none.
	CCountingEntity *doomed = Networked<CCountingEntity>(4);
	doomed->BeforeDataUpdate(DATA_UPDATE_CREATED);
	Release(doomed);
	entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	ProcessDataChangedEvents();
	EXPECT_EQ(entity->m_Changes, (std::vector<int>{DATA_UPDATE_CREATED, DATA_UPDATE_DATATABLE_CHANGED}));
}

TEST_F(ClientEntityTest, AnUpdateTakesTheNetworkPlacementAndLatchesIt)
{
	C_BaseEntity *entity = Networked(6);
	entity->m_nModelIndex = 2;
	// It is drawn: its placement is interpolated.
	entity->EnterLeafSystem(0);
	// The engine decodes properties between the two notifications.
	entity->BeforeDataUpdate(DATA_UPDATE_CREATED);
	entity->m_vecNetworkOrigin = Vector(10, 20, 30);
	entity->PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(entity->GetAbsoluteOrigin(), Vector(10, 20, 30));
	EXPECT_EQ(entity->m_iv_vecOrigin.GetSampleCount(), 3); // seeded

	// A ragdoll takes the network placement only when created.
	entity->m_nRenderFX = kRenderFxRagdoll;
	entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	entity->m_vecNetworkOrigin = Vector(40, 0, 0);
	entity->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(entity->GetLocalPosition(), Vector(10, 20, 30));

	entity->m_nRenderFX = 0;
	entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	entity->m_flSimulationTime = 15.03f;
	entity->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(entity->GetLocalPosition(), Vector(40, 0, 0));
	EXPECT_FLOAT_EQ(entity->m_iv_vecOrigin.GetSampleTime(0), 15.03f);
	EXPECT_TRUE(entity->IsOnInterpolationList());

	// An update that changes nothing latches nothing.
	const int samples = entity->m_iv_vecOrigin.GetSampleCount();
	entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	entity->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(entity->m_iv_vecOrigin.GetSampleCount(), samples);

	// The world always ends at model 1 and the origin.
	C_BaseEntity *world = Networked(0);
	world->BeforeDataUpdate(DATA_UPDATE_CREATED);
	world->m_vecNetworkOrigin = Vector(5, 5, 5);
	world->PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(world->m_nModelIndex, 1);
	EXPECT_EQ(world->GetAbsoluteOrigin(), Vector(0, 0, 0));
}

extern IModelCache *mdlcache;

namespace
{
// Notes how deep the model cache's lock is held when it spawns and when its
// model changes.
class CLockWatchingEntity : public C_BaseEntity
{
public:
	void SpawnEntity() override { m_nSpawnDepth = m_pCache->m_nDepth; }
	void OnModelChanged() override { m_nModelChangeDepth = m_pCache->m_nDepth; }
	CLockCountingCache *m_pCache = nullptr;
	int m_nSpawnDepth = -1;
	int m_nModelChangeDepth = -1;
};
} // namespace

// Spawning and taking the update's model may load model data: both run
// inside the model cache's lock, and the lock is released after.
TEST_F(ClientEntityTest, SpawnAndTheUpdatesModelRunInsideTheModelCacheLock)
{
	CLockCountingCache cache;
	CScopedGlobal<IModelCache> scopedCache(mdlcache, &cache);
	CFakeModelInfoClient models;
	CScopedGlobal<IModelInfoClient> scopedModels(modelinfoclient, &models);
	auto *entity = Networked<CLockWatchingEntity>(9);
	entity->m_pCache = &cache;
	entity->BeforeDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(entity->m_nSpawnDepth, 1);
	EXPECT_EQ(cache.m_nDepth, 0);
	entity->m_nModelIndex = 2;
	entity->PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(entity->m_nModelChangeDepth, 1);
	EXPECT_EQ(cache.m_nDepth, 0);
	Release(entity);
}

// While prediction runs an entity it records the entity's samples itself, at
// the predicted time: an update must not latch the server's placement among
// them.
TEST_F(ClientEntityTest, AnUpdateLatchesNoHistoriesWhilePredictionIsActive)
{
	C_BaseEntity *entity = Networked(8);
	entity->BeforeDataUpdate(DATA_UPDATE_CREATED);
	entity->PostDataUpdate(DATA_UPDATE_CREATED);
	const int seeded = entity->m_iv_vecOrigin.GetSampleCount();
	entity->SetPredictionActive(true);
	entity->BeforeDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	entity->m_vecNetworkOrigin = Vector(40, 0, 0);
	entity->m_flSimulationTime = 15.03f;
	entity->m_flAnimTime = 15.03f;
	entity->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(entity->GetLocalPosition(), Vector(40, 0, 0));
	EXPECT_EQ(entity->m_iv_vecOrigin.GetSampleCount(), seeded);
	entity->SetPredictionActive(false);
}

TEST_F(ClientEntityTest, TransmitStateTogglesDormancy)
{
	C_BaseEntity *entity = Networked(7);
	entity->NotifyTransmitState(SHOULDTRANSMIT_START);
	EXPECT_FALSE(entity->IsDormantNow());
	entity->NotifyTransmitState(SHOULDTRANSMIT_END);
	EXPECT_TRUE(entity->IsDormantNow());
	C_BaseEntity loose;
	loose.NotifyTransmitState(SHOULDTRANSMIT_START);
	EXPECT_TRUE(loose.m_bDormant); // no index: ignored
}

TEST_F(ClientEntityTest, ChildrenFollowTheirParentLazily)
{
	C_BaseEntity *parent = Networked(10);
	C_BaseEntity *child = Networked(11);
	parent->SetLocalPosition(Vector(100, 0, 0));
	child->SetLocalPosition(Vector(10, 0, 0));
	child->ApplyNetworkMoveParent(parent);
	EXPECT_EQ(child->GetAbsoluteOrigin(), Vector(110, 0, 0));

	parent->SetLocalOrientation(QAngle(0, 90, 0));
	EXPECT_TRUE(child->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
	EXPECT_NEAR(child->GetAbsoluteOrigin().x, 100.0f, 1e-4f);
	EXPECT_NEAR(child->GetAbsoluteOrigin().y, 10.0f, 1e-4f);

	// With recomputation off, queries answer the stale values.
	C_BaseEntity::PushAbsoluteRecomputeState(false);
	parent->SetLocalPosition(Vector(0, 0, 0));
	EXPECT_NEAR(child->GetAbsoluteOrigin().x, 100.0f, 1e-4f);
	C_BaseEntity::PopAbsoluteRecomputeState();
	EXPECT_NEAR(child->GetAbsoluteOrigin().x, 0.0f, 1e-4f);

	// Attaching elsewhere keeps the world placement.
	C_BaseEntity *other = Networked(12);
	other->SetLocalPosition(Vector(0, 50, 0));
	const Vector before = child->GetAbsoluteOrigin();
	child->AttachToParent(other, 0);
	EXPECT_NEAR(child->GetAbsoluteOrigin().x, before.x, 1e-3f);
	EXPECT_NEAR(child->GetAbsoluteOrigin().y, before.y, 1e-3f);
	EXPECT_EQ(child->GetMoveParentEntity(), other);
}

// A child at an attachment is placed in the attachment's frame, keeps its
// world placement when attached there, and falls back to the parent's own
// frame when the parent cannot place the attachment.
TEST_F(ClientEntityTest, AChildAtAnAttachmentSitsInTheAttachmentsFrame)
{
	CAttachmentParent *parent = Networked<CAttachmentParent>(40);
	parent->SetLocalPosition(Vector(100, 0, 0));
	C_BaseEntity *child = Networked(41);
	child->SetLocalPosition(Vector(7, 8, 9));
	child->AttachToParent(parent, 2);
	EXPECT_NEAR((child->GetAbsoluteOrigin() - Vector(7, 8, 9)).Length(), 0.0f, 1e-3f);

	child->SetLocalPosition(Vector(10, 0, 0));
	child->SetLocalOrientation(QAngle(0, 0, 0));
	const struct
	{
		int attachment;
		Vector origin;
		float yaw;
	} cases[] = {
		{2, Vector(100, 10, 50), 90.0f}, // 10 forward along the attachment's yaw of 90
		{3, Vector(110, 0, 0), 0.0f},    // no such attachment: the parent's frame
	};
	for (const auto &c : cases)
	{
		child->m_iParentAttachment = c.attachment;
		child->InvalidateHierarchy(0x1);
		EXPECT_NEAR((child->GetAbsoluteOrigin() - c.origin).Length(), 0.0f, 1e-3f) << "attachment " << c.attachment;
		EXPECT_NEAR(child->GetAbsoluteAngles().y, c.yaw, 1e-3f) << "attachment " << c.attachment;
		Vector point;
		child->ParentToWorldPoint(Vector(10, 0, 0), point);
		EXPECT_NEAR((point - c.origin).Length(), 0.0f, 1e-3f) << "attachment " << c.attachment;
	}

	// The parent moves: the child at the attachment follows.
	child->m_iParentAttachment = 2;
	child->InvalidateHierarchy(0x1);
	parent->SetLocalPosition(Vector(0, 0, 0));
	EXPECT_NEAR((child->GetAbsoluteOrigin() - Vector(0, 10, 50)).Length(), 0.0f, 1e-3f);
	Vector direction;
	child->ParentToWorldDirection(Vector(1, 0, 0), direction);
	EXPECT_NEAR((direction - Vector(0, 1, 0)).Length(), 0.0f, 1e-5f);
	// Without a parent both are copies.
	parent->SetLocalPosition(Vector(5, 5, 5));
	parent->ParentToWorldPoint(Vector(1, 2, 3), direction);
	EXPECT_EQ(direction, Vector(1, 2, 3));
}

// The one-component setters mark the hierarchy only on a change, hold an
// angle to [-180, 180] and refuse an index outside 0..2; a transform sets
// both; the bounds grow by the box's diagonal.
TEST_F(ClientEntityTest, LocalComponentsTransformsAndBoxBounds)
{
	C_BaseEntity *parent = Networked(50);
	C_BaseEntity *child = Networked(51);
	child->ApplyNetworkMoveParent(parent);
	parent->SetLocalOriginComponent(1, 20.0f);
	EXPECT_EQ(parent->GetLocalOriginComponent(1), 20.0f);
	EXPECT_NEAR(child->GetAbsoluteOrigin().y, 20.0f, 1e-4f);
	parent->SetLocalOriginComponent(1, 20.0f);
	EXPECT_FALSE(child->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM) << "an unchanged value marks nothing";
	parent->SetLocalAngleComponent(1, 270.0f);
	EXPECT_EQ(parent->GetLocalAngleComponent(1), -90.0f);
	EXPECT_TRUE(child->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
	parent->SetLocalOriginComponent(3, 5.0f);
	parent->SetLocalAngleComponent(-1, 5.0f);
	EXPECT_EQ(parent->GetLocalPosition(), Vector(0, 20, 0));
	EXPECT_EQ(parent->GetLocalOriginComponent(7), 0.0f);

	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(QAngle(0, 45, 0), Vector(1, 2, 3), transform);
	child->SetLocalTransform(transform);
	EXPECT_EQ(child->GetLocalPosition(), Vector(1, 2, 3));
	EXPECT_NEAR(child->GetLocalOrientation().y, 45.0f, 1e-4f);

	child->SetLocalAngularVelocity(QAngle(1, 2, 3));
	EXPECT_EQ(child->m_vecAngVelocity, Vector(1, 2, 3));

	Vector mins(-1, -1, -1), maxs(1, 1, 1);
	child->ComputeBoundsFromBox(mins, maxs, Vector(0, 0, 0), Vector(3, 4, 0));
	EXPECT_EQ(mins, Vector(-6, -6, -6));
	EXPECT_EQ(maxs, Vector(6, 6, 6));

	// Only a bone-merged child follows its parent.
	EXPECT_EQ(child->GetFollowedEntity(), nullptr);
	child->SetEffectFlags(EF_BONEMERGE);
	EXPECT_EQ(child->GetFollowedEntity(), parent);
}

TEST_F(ClientEntityTest, FollowersOfTheParentsAnimationAreRefreshedAtRenderStart)
{
	C_BaseEntity *parent = Networked(30);
	// Bone merged, following the animation, and plain.
	C_BaseEntity *merged = Networked(31);
	C_BaseEntity *animated = Networked(32);
	C_BaseEntity *plain = Networked(33);
	merged->SetEffectFlags(EF_BONEMERGE);
	animated->SetEffectFlags(EF_PARENT_ANIMATES);
	for (C_BaseEntity *child : {merged, animated, plain})
	{
		child->AttachToParent(parent, 0);
		child->GetAbsoluteOrigin();
		EXPECT_FALSE(child->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
	}
	C_BaseEntity::MarkParentedEntitiesDirty();
	EXPECT_TRUE(merged->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
	EXPECT_TRUE(animated->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
	EXPECT_FALSE(plain->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);

	// Only the bone-merged one recomputes its placement: it sits on its
	// parent's origin.
	parent->m_vecAbsOrigin = Vector(64, 0, 0);
	C_BaseEntity::RecomputeParentedEntities();
	EXPECT_EQ(merged->m_vecAbsOrigin, Vector(64, 0, 0));
	EXPECT_FALSE(merged->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
	EXPECT_TRUE(animated->GetEngineFlags() & EFL_DIRTY_ABSTRANSFORM);
}

TEST_F(ClientEntityTest, UnlinkingAParentOfThreeLeavesThreeOrphans)
{
	C_BaseEntity *parent = Networked(20);
	C_BaseEntity *children[3] = {Networked(21), Networked(22), Networked(23)};
	for (C_BaseEntity *child : children)
		child->ApplyNetworkMoveParent(parent);
	EXPECT_EQ(parent->GetFirstChildEntity(), children[2]); // newest first
	parent->UnlinkFromHierarchy();
	EXPECT_EQ(parent->GetFirstChildEntity(), nullptr);
	for (C_BaseEntity *child : children)
	{
		EXPECT_EQ(child->GetMoveParentEntity(), nullptr);
		EXPECT_FALSE(child->m_pMovePeer.IsValid());
		EXPECT_FALSE(child->m_pMovePrevPeer.IsValid());
	}
}

TEST_F(ClientEntityTest, AReceivedParentThatClosesALoopIsRefused)
{
	C_BaseEntity *a = Networked(30);
	C_BaseEntity *b = Networked(31);
	b->ApplyNetworkMoveParent(a);
	CSpewCapture spew;
	a->ApplyNetworkMoveParent(b);
	EXPECT_EQ(a->GetMoveParentEntity(), nullptr);
	EXPECT_NE(spew.Text().find("loop"), std::string::npos);
	a->ApplyNetworkMoveParent(a);
	EXPECT_EQ(a->GetMoveParentEntity(), nullptr);
	EXPECT_EQ(a->GetAbsoluteOrigin(), Vector(0, 0, 0));
}

TEST_F(ClientEntityTest, TheBoxCommandsNameTheirEntityByIndex)
{
	C_BaseEntity *entity = Networked(5);
	const struct
	{
		const char *argument;
		C_BaseEntity *target;
	} cases[] = {{"5", entity}, {"5000", nullptr}, {"-1", nullptr}, {"", nullptr}, {"6", nullptr}};
	for (const auto &c : cases)
		EXPECT_EQ(DebugBoxCommandTarget(c.argument), c.target) << c.argument;
	entity->ToggleDebugBox(DEBUG_BBOX_BOUNDING);
	EXPECT_EQ(entity->GetDebugBoxFlags(), DEBUG_BBOX_BOUNDING);
	entity->ToggleDebugBox(DEBUG_BBOX_BOUNDING);
	EXPECT_EQ(entity->GetDebugBoxFlags(), 0);
}

TEST_F(ClientEntityTest, TheHostAppliesValuesThroughNestedTables)
{
	C_BaseEntity *entity = Networked(9);
	std::vector<FlatReceiveProp> props;
	SendTables::FlattenReceiveTable(C_BaseEntity::GetReceiveTable(), props);
	auto find = [&props](const char *name) -> const FlatReceiveProp & {
		for (const FlatReceiveProp &prop : props)
		{
			if (!strcmp(prop.m_pProp->GetName(), name))
				return prop;
		}
		ADD_FAILURE() << name;
		return props[0];
	};
	EXPECT_EQ(find("m_flAnimTime").m_TableName, "DT_AnimTimeMustBeFirst");
	EXPECT_EQ(find("m_PredictableID").m_TableName, "DT_PredictableId");
	NetPropValue value;
	value.m_Int = 250;
	SendTables::ApplyValue(find("m_flAnimTime"), value, entity, 9);
	EXPECT_FLOAT_EQ(entity->m_flAnimTime, 994 * 0.015f);
	value.m_Int = 0x1805;
	SendTables::ApplyValue(find("moveparent"), value, entity, 9);
	EXPECT_EQ(entity->m_hNetworkMoveParent.ToInt(), 0x3005u);
	value = NetPropValue();
	value.m_Float[0] = 1.5f;
	value.m_Float[1] = -2.0f;
	SendTables::ApplyValue(find("m_vecOrigin"), value, entity, 9);
	EXPECT_EQ(entity->m_vecNetworkOrigin, Vector(1.5f, -2.0f, 0.0f));
}

// A received byte of any value becomes true or false in a boolean field (a
// bool holding another byte is not a value the compiler's code may meet).
TEST_F(ClientEntityTest, ReceivedFlagsHoldOnlyTrueOrFalse)
{
	C_BaseEntity *entity = Networked<C_BaseEntity>(5);
	const struct
	{
		const char *name;
		bool C_BaseEntity::*field;
	} flags[] = {{"m_bSimulatedEveryTick", &C_BaseEntity::m_bSimulatedEveryTick},
		{"m_bAnimatedEveryTick", &C_BaseEntity::m_bAnimatedEveryTick},
		{"m_bAlternateSorting", &C_BaseEntity::m_bAlternateSorting}};
	for (const auto &flag : flags)
	{
		for (int value : {34, 0, 255, 1})
		{
			ReceiveInt(entity, flag.name, value);
			unsigned char stored;
			memcpy(&stored, &(entity->*flag.field), 1);
			EXPECT_EQ(stored, value != 0 ? 1 : 0) << flag.name << " " << value;
		}
	}
}

namespace
{
// Records, as it is deleted, what the removal left on it.
struct RemovalSeen
{
	bool prepared = false;
	bool gone = false;
	int health = -99;
	int engineFlags = 0;
	int solidFlags = 0;
	int moveType = -1;
};

class CRemovalEntity : public C_BaseEntity
{
public:
	explicit CRemovalEntity(RemovalSeen &seen) : m_Seen(seen) {}
	~CRemovalEntity() override
	{
		m_Seen.gone = true;
		m_Seen.health = m_iHealth;
		m_Seen.engineFlags = m_iEFlags;
		m_Seen.solidFlags = GetSolidFlagBits();
		m_Seen.moveType = m_MoveType;
	}
	void PrepareForRemoval() override
	{
		m_Seen.prepared = GetMoveParentEntity() == nullptr;
		C_BaseEntity::PrepareForRemoval();
	}
	RemovalSeen &m_Seen;
};
} // namespace

// SUB_Remove releases the entity at once, through the removal hook; one still
// above 0 health goes to 0 and says so once at developer level 2; a
// predicted one is made not solid, marked for deletion and stopped first.
TEST_F(ClientEntityTest, SubRemoveReleasesAtOnceAndReportsAnEntityStillAlive)
{
	const struct
	{
		int health;
		bool predicted;
		bool reported;
	} cases[] = {{5, false, true}, {0, false, false}, {-3, false, false}, {1, true, true}};
	C_BaseEntity *parent = Networked(40);
	for (const auto &c : cases)
	{
		RemovalSeen seen;
		auto *entity = new CRemovalEntity(seen);
		entity->InitNetworkedEntity(41, 1);
		entity->ApplyNetworkMoveParent(parent);
		entity->m_iHealth = c.health;
		entity->m_MoveType = 2;
		if (c.predicted)
			entity->SetPredictionActive(true);
		CSpewCapture spew;
		entity->SUB_Remove();
		EXPECT_TRUE(seen.gone) << c.health;
		EXPECT_TRUE(seen.prepared) << "the hook runs once the entity left its parent";
		EXPECT_EQ(seen.health, c.health > 0 ? 0 : c.health);
		ASSERT_EQ(spew.Entries().size(), c.reported ? 1u : 0u) << c.health;
		if (c.reported)
		{
			EXPECT_EQ(spew.Entries()[0].text, "SUB_Remove called on entity with health > 0\n");
			EXPECT_EQ(spew.Entries()[0].level, 2);
		}
		EXPECT_EQ((seen.engineFlags & EFL_KILLME) != 0, c.predicted);
		EXPECT_EQ((seen.solidFlags & 0x4) != 0, c.predicted);
		EXPECT_EQ(seen.moveType, c.predicted ? 0 : 2);
		EXPECT_EQ(parent->GetFirstChildEntity(), nullptr);
	}
}
