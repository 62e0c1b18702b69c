// The client think list: due entries, every-pass entries, changes during a
// pass and parents before children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "testglobals.h"

namespace
{
// Names in the order their entities thought. The tests compare the whole vector, so an extra,
// missing or misplaced think fails them.
std::vector<std::string> s_ThinkLog;

// Logs its name at each think, then, when m_flReschedule is not zero, schedules itself again from
// inside the running pass.
class CThinkingEntity : public C_BaseEntity
{
public:
	explicit CThinkingEntity(std::string name) : m_Name(std::move(name)) {}
	void RunClientThink() override
	{
		s_ThinkLog.push_back(m_Name);
		if (m_flReschedule != 0.0f)
			ScheduleClientThink(m_flReschedule);
	}
	std::string m_Name;
	float m_flReschedule = 0.0f;
};

class ClientThinkListTest : public testing::Test
{
protected:
	void SetUp() override
	{
		s_ThinkLog.clear();
	}
	// Releases what Make created. A test that releases an entity itself must first take it out of
	// m_Entities, or it would be released twice here.
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
	}
	CThinkingEntity *Make(const char *name, int index)
	{
		CThinkingEntity *entity = new CThinkingEntity(name);
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	// Clears the log before running the list, so the result holds the thinks of this one pass.
	std::vector<std::string> Pass()
	{
		s_ThinkLog.clear();
		m_List.RunThinks();
		return s_ThinkLog;
	}

	// The library's list: entities schedule themselves through it.
	CClientThinkList &m_List = *ClientThinkList();
	// The clock stands at 10, so an entry for 10.0 is due at once and one for 11.0 waits until a
	// test moves the time.
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	std::vector<C_BaseEntity *> m_Entities;
};
} // namespace

TEST_F(ClientThinkListTest, DueEntriesThinkOnceAndAlwaysEntriesEveryPass)
{
	CThinkingEntity *once = Make("once", 1);
	CThinkingEntity *always = Make("always", 2);
	CThinkingEntity *later = Make("later", 3);
	m_List.SetNextThink(once->GetRefEHandle(), 10.0f);
	m_List.SetNextThink(always->GetRefEHandle(), CLIENT_THINK_ALWAYS);
	m_List.SetNextThink(later->GetRefEHandle(), 11.0f);
	// An entry whose time equals the current time is due. "once" loses its entry by thinking, so
	// the second pass finds just "always".
	EXPECT_EQ(Pass(), (std::vector<std::string>{"once", "always"}));
	EXPECT_EQ(Pass(), (std::vector<std::string>{"always"}));
	m_Globals->m_flCurTime = 11.0f;
	EXPECT_EQ(Pass(), (std::vector<std::string>{"always", "later"}));

	// Never: the entry goes; never for an entity without one changes nothing.
	m_List.SetNextThink(always->GetRefEHandle(), CLIENT_THINK_NEVER);
	EXPECT_EQ(always->GetThinkListHandle(), INVALID_THINK_HANDLE);
	const int entries = m_List.GetEntryCount();
	m_List.SetNextThink(always->GetRefEHandle(), CLIENT_THINK_NEVER);
	EXPECT_EQ(m_List.GetEntryCount(), entries);
}

TEST_F(ClientThinkListTest, ReschedulingDuringAPassWaitsForItsEnd)
{
	CThinkingEntity *entity = Make("self", 4);
	// Were the new time taken up at once, the entity would be due again in the same pass and the
	// log would hold "self" twice.
	entity->m_flReschedule = 10.0f; // the current time
	m_List.SetNextThink(entity->GetRefEHandle(), 10.0f);
	EXPECT_EQ(Pass(), (std::vector<std::string>{"self"}));
	const CClientThinkList::ThinkEntry *entry = m_List.GetEntry(entity->GetThinkListHandle());
	ASSERT_NE(entry, nullptr);
	EXPECT_FLOAT_EQ(entry->m_flNextClientThink, 10.0f);
	EXPECT_FLOAT_EQ(entry->m_flLastClientThink, 10.0f);
	EXPECT_EQ(Pass(), (std::vector<std::string>{"self"}));
}

TEST_F(ClientThinkListTest, ADueChildThinksAfterItsDueParent)
{
	CThinkingEntity *child = Make("child", 5);
	CThinkingEntity *grandchild = Make("grandchild", 6);
	CThinkingEntity *parent = Make("parent", 7);
	child->ApplyNetworkMoveParent(parent);
	grandchild->ApplyNetworkMoveParent(child);
	// Scheduled in the reverse of the hierarchy: plain list order would give grandchild, child,
	// parent.
	m_List.SetNextThink(grandchild->GetRefEHandle(), 10.0f);
	m_List.SetNextThink(child->GetRefEHandle(), 10.0f);
	m_List.SetNextThink(parent->GetRefEHandle(), 10.0f);
	EXPECT_EQ(Pass(), (std::vector<std::string>{"parent", "child", "grandchild"}));
}

TEST_F(ClientThinkListTest, ReleasedEntitiesLeaveTheList)
{
	CThinkingEntity *entity = Make("gone", 8);
	m_List.SetNextThink(entity->GetRefEHandle(), CLIENT_THINK_ALWAYS);
	// The handle is copied while the entity exists, because it is used after the release to show
	// that a stale handle adds no entry.
	const CBaseHandle handle = entity->GetRefEHandle();
	std::erase(m_Entities, entity);
	entity->ReleaseObject();
	EXPECT_TRUE(Pass().empty());
	m_List.SetNextThink(handle, 10.0f); // stale: nothing
	EXPECT_TRUE(Pass().empty());
}
