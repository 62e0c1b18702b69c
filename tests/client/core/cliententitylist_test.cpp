// The client entity list over the shared handle slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "spewcapture.h"

namespace
{
// Tests compare only its address, so the callback does nothing.
class CNotifier : public IVisibilityNotifier
{
public:
	void VisibilityChanged(bool inVisibleSet) override {}
};

// A client entity that knows its list: releasing it takes it out and
// destroys it, as an entity's release does.
class CTestEntity : public C_BaseEntity
{
public:
	// The list is not owned and must outlive the entity, because ReleaseObject calls back into it.
	// The default index of -1 stands for an entity without a networked slot.
	CTestEntity(CClientEntityList *list, int index = -1) : m_pList(list), m_nIndex(index) {}

	ICollideable *GetCollisionObject() override { return nullptr; }
	void ReleaseObject() override
	{
		++s_nReleased;
		// The handle is valid only once a list has taken the entity. Removal must come before the
		// delete, since the list still asks the entity for things such as its notifier while
		// removing it.
		if (m_RefEHandle.IsValid())
			m_pList->RemoveEntity(m_RefEHandle);
		delete this;
	}
	bool IsDormantNow() override { return m_bDormant; }
	int GetEntityIndex() const override { return m_nIndex; }
	IVisibilityNotifier *GetVisibilityNotifier() override { return m_pNotifier; }
	int GetCapabilityFlags() const override { return m_nCapabilities; }

	CClientEntityList *m_pList;
	int m_nIndex;
	bool m_bDormant = false;
	IVisibilityNotifier *m_pNotifier = nullptr;
	int m_nCapabilities = 0;
	static int s_nReleased;
};
int CTestEntity::s_nReleased = 0;

// Listeners can share one log, so the order of its lines shows the order in which they were told.
class CRecordingListener : public IClientEntityListener
{
public:
	CRecordingListener(std::string tag, std::vector<std::string> *log) : m_Tag(std::move(tag)), m_pLog(log) {}
	void EntityCreated(C_BaseEntity *entity) override { m_pLog->push_back(m_Tag + " created"); }
	void EntityDeleted(C_BaseEntity *entity) override { m_pLog->push_back(m_Tag + " deleted"); }

	std::string m_Tag;
	std::vector<std::string> *m_pLog;
};

class ClientEntityListTest : public testing::Test
{
protected:
	// The counter is static and would otherwise carry over from the test before.
	void SetUp() override { CTestEntity::s_nReleased = 0; }

	CTestEntity *Networked(int index)
	{
		CTestEntity *entity = new CTestEntity(m_pList.get(), index);
		EXPECT_TRUE(m_pList->AddNetworkableEntity(entity, index).IsValid());
		return entity;
	}
	CTestEntity *ClientOnly()
	{
		CTestEntity *entity = new CTestEntity(m_pList.get());
		EXPECT_TRUE(m_pList->AddNonNetworkableEntity(entity).IsValid());
		return entity;
	}

	// Each test gets a new fixture and so a new list, which is why slot numbers such as 2049 can
	// be written out in the tests.
	std::unique_ptr<CClientEntityList> m_pList = std::make_unique<CClientEntityList>();
};
} // namespace

TEST_F(ClientEntityListTest, ClientOnlySlotsAreHandedOutFirstFreedLast)
{
	CTestEntity *a = ClientOnly();
	CTestEntity *b = ClientOnly();
	EXPECT_EQ(a->GetEntityHandle().GetEntryIndex(), 2049);
	EXPECT_EQ(b->GetEntityHandle().GetEntryIndex(), 2050);
	// Copied first, because the release destroys the entity that holds the handle.
	const CBaseHandle oldA = a->GetEntityHandle();
	a->ReleaseObject();
	// Slot 2049 is free again but went to the back of the queue, so the next one out is 2051. Old
	// handles to a slot thus go longer before the slot is used again.
	EXPECT_EQ(ClientOnly()->GetEntityHandle().GetEntryIndex(), 2051);
	// The freed slot's old handle no longer resolves.
	EXPECT_EQ(m_pList->GetClientEntityByHandle(oldA), nullptr);
	EXPECT_EQ(m_pList->GetEntityFromHandle(b->GetEntityHandle()), b);
}

TEST_F(ClientEntityListTest, TheSlotAfterTheLastIsRefusedWithAWarning)
{
	// Client-only slots run from 2049 to 4095, which makes 2047 of them, so this loop takes every
	// one.
	for (int i = 0; i < 2047; ++i)
		ClientOnly();
	// On the stack, so ReleaseObject, which deletes, must not be called on it. That works only
	// because the list refuses it and keeps no pointer to it.
	CTestEntity extra(m_pList.get());
	CSpewCapture capture;
	EXPECT_FALSE(m_pList->AddNonNetworkableEntity(&extra).IsValid());
	EXPECT_EQ(capture.Text(SPEW_WARNING), "CBaseEntityList::AddNonNetworkableEntity: no free slots!\n");
	EXPECT_FALSE(extra.GetEntityHandle().IsValid());
	EXPECT_EQ(m_pList->GetBaseEntities().Count(), 2047);
}

TEST_F(ClientEntityListTest, LookupsByIndexAndHandleAnswerNullOutsideTheTable)
{
	CTestEntity *networked = Networked(5);
	CTestEntity *clientOnly = ClientOnly();
	const int clientSlot = clientOnly->GetEntityHandle().GetEntryIndex();

	EXPECT_EQ(m_pList->GetNetworkableAt(5), networked);
	EXPECT_EQ(m_pList->GetNetworkableAt(clientSlot), nullptr); // networkables are cached for networked slots only
	EXPECT_EQ(m_pList->GetClientEntityAt(clientSlot), clientOnly);
	EXPECT_EQ(m_pList->GetEntityAtIndex(5), networked);
	EXPECT_EQ(m_pList->HandleToEntityIndex(networked->GetEntityHandle()), 5);
	EXPECT_EQ(m_pList->HandleToEntityIndex(CBaseHandle()), -1);
	EXPECT_EQ(m_pList->GetNetworkableByHandle(networked->GetEntityHandle()), networked);
	EXPECT_EQ(m_pList->GetThinkableFromHandle(clientOnly->GetEntityHandle()), clientOnly);

	// One below the table, the first index past it, one further out, and the largest and smallest
	// int.
	for (int index : {-1, 4096, 5000, 0x7fffffff, static_cast<int>(0x80000000)})
	{
		EXPECT_EQ(m_pList->GetNetworkableAt(index), nullptr) << index;
		EXPECT_EQ(m_pList->GetClientEntityAt(index), nullptr) << index;
		EXPECT_EQ(m_pList->GetEntityAtIndex(index), nullptr) << index;
		EXPECT_EQ(m_pList->GetCollideableAtIndex(index), nullptr) << index;
	}
	// An invalid handle, the right slot with a serial number one too high, and a slot that nothing
	// occupies.
	for (CBaseHandle handle : {CBaseHandle(), CBaseHandle(5, networked->GetEntityHandle().GetSerialNumber() + 1),
							   CBaseHandle(4095, 0)})
	{
		EXPECT_EQ(m_pList->GetUnknownByHandle(handle), nullptr);
		EXPECT_EQ(m_pList->GetEntityFromHandle(handle), nullptr);
	}
}

TEST_F(ClientEntityListTest, CountsFollowNetworkedAndSavedClientEntities)
{
	Networked(3);
	CTestEntity *top = Networked(40);
	CTestEntity *ragdoll = new CTestEntity(m_pList.get());
	// This flag alone makes a client-only entity count when CountEntities is passed true: the two
	// networked ones plus this one give 3, while the plain client-only entity below is left out.
	ragdoll->m_nCapabilities = FCAP_SAVE_NON_NETWORKABLE;
	m_pList->AddNonNetworkableEntity(ragdoll);
	ClientOnly();

	EXPECT_EQ(m_pList->CountEntities(false), 2);
	EXPECT_EQ(m_pList->CountEntities(true), 3);
	EXPECT_EQ(m_pList->GetHighestUsedIndex(), 40);

	top->ReleaseObject();
	// With slot 40 empty, the highest index falls back to the next networked entity still present,
	// at 3.
	EXPECT_EQ(m_pList->GetHighestUsedIndex(), 3);
	ragdoll->ReleaseObject();
	EXPECT_EQ(m_pList->CountEntities(true), 1);

	m_pList->SetMaxEntityCount(512);
	EXPECT_EQ(m_pList->GetMaxEntityCount(), 512);
	m_pList->ReleaseAllEntities();
	// Two were released by hand above and two by ReleaseAllEntities, the networked one at 3 and
	// the plain client-only one.
	EXPECT_EQ(CTestEntity::s_nReleased, 4);
	EXPECT_EQ(m_pList->GetHighestUsedIndex(), -1);
	EXPECT_EQ(m_pList->CountEntities(true), 0);
	// Releasing everything also clears the maximum of 512 set just before.
	EXPECT_EQ(m_pList->GetMaxEntityCount(), 0);
	EXPECT_EQ(m_pList->FirstHandle(), CBaseHandle());
}

TEST_F(ClientEntityListTest, ListenersAreToldNewestFirstAndOnlyOnce)
{
	std::vector<std::string> log;
	CRecordingListener first("first", &log);
	CRecordingListener second("second", &log);
	m_pList->AddListener(&first);
	m_pList->AddListener(&second);
	// Adding a listener again neither doubles it nor makes it the newest: "second" is still told
	// first below.
	m_pList->AddListener(&first);

	CTestEntity *entity = ClientOnly();
	entity->ReleaseObject();
	EXPECT_EQ(log, (std::vector<std::string>{"second created", "first created", "second deleted", "first deleted"}));

	m_pList->RemoveListener(&second);
	log.clear();
	ClientOnly();
	EXPECT_EQ(log, (std::vector<std::string>{"first created"}));
	// The list is a fixture member and outlives this function's locals, so it must not keep a
	// pointer to the listener.
	m_pList->RemoveListener(&first);
}

TEST_F(ClientEntityListTest, VisibilityNotifiersAreKeptForEntitiesThatHaveOne)
{
	CNotifier notifier;
	CTestEntity *seen = new CTestEntity(m_pList.get(), 7);
	// Set before the entity is added, because the list records the notifier at that moment.
	seen->m_pNotifier = &notifier;
	m_pList->AddNetworkableEntity(seen, 7);
	ClientOnly();
	ASSERT_EQ(m_pList->GetPVSNotifiers().Count(), 1);
	const PVSNotifierRecord &record = m_pList->GetPVSNotifiers()[m_pList->GetPVSNotifiers().Head()];
	EXPECT_EQ(record.m_pNotifier, &notifier);
	EXPECT_EQ(record.m_InPVSStatus, 0);

	// Capturing starts before the release, so the empty text below shows that a recorded notifier
	// is taken out without a warning.
	CSpewCapture capture;
	seen->ReleaseObject();
	m_pList->ReleaseAllEntities();
	EXPECT_EQ(m_pList->GetPVSNotifiers().Count(), 0);
	EXPECT_EQ(capture.Text(), "");

	// A notifier that appears after the entity was added was never recorded.
	CTestEntity *late = ClientOnly();
	// Removal asks the entity for its notifier again and now gets one that has no record, which
	// brings the warning.
	late->m_pNotifier = &notifier;
	late->ReleaseObject();
	EXPECT_EQ(capture.Text(SPEW_WARNING), "PVS notifier not in m_PVSNotifierMap\n");
}

TEST_F(ClientEntityListTest, WalksGoInOrderAndSurviveRemovingTheEntryJustReturned)
{
	CTestEntity *a = ClientOnly();
	CTestEntity *b = Networked(1);
	CTestEntity *c = ClientOnly();
	// Dormant, yet the plain walk below must still return it.
	b->m_bDormant = true;

	EXPECT_EQ(m_pList->FirstEntity(), a);
	// Order follows adding, not slot number: b sits in slot 1 but comes after a in slot 2049.
	EXPECT_EQ(m_pList->NextEntity(a), b);
	EXPECT_EQ(m_pList->NextEntity(c), nullptr);
	EXPECT_EQ(m_pList->NextEntity(nullptr), a);

	std::vector<C_BaseEntity *> all;
	ClientEntityIterator iterator(m_pList.get());
	while (C_BaseEntity *entity = iterator.Next())
	{
		all.push_back(entity);
		// This deletes the entity just returned, so the iterator must be able to go on without
		// reading it.
		entity->ReleaseObject();
	}
	// The entities are gone by now; only their addresses are compared.
	EXPECT_EQ(all, (std::vector<C_BaseEntity *>{a, b, c}));

	CTestEntity *d = Networked(2);
	CTestEntity *e = Networked(3);
	e->m_bDormant = true;
	CTestEntity *f = ClientOnly();
	std::vector<C_BaseEntity *> awake;
	// The first walk emptied the list, so just d, e and f are left, and dormant e is skipped.
	NonDormantEntityIterator nonDormant(m_pList.get());
	while (C_BaseEntity *entity = nonDormant.Next())
		awake.push_back(entity);
	EXPECT_EQ(awake, (std::vector<C_BaseEntity *>{d, f}));
}
