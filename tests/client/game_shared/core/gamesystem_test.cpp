// The game-system registry in the client's compilation: the client's
// per-frame hooks around rendered frames, and the start-up order rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "engine/imdlcache.h"
#include "game_shared/core/gamesystem.h"
#include "spewcapture.h"

namespace
{
typedef std::vector<std::string> CallLog;
// Shared by every recorder, so the order of entries is the order in which the registry called the
// systems.
CallLog g_Log;

// A depth counter instead of a flag, so a nested or unmatched lock shows up as a value other than
// 0 or 1.
class CLockCountingCache : public IModelCache
{
public:
	void BeginLock() override { ++m_nDepth; }
	void EndLock() override { --m_nDepth; }
	int m_nDepth = 0;
};
CLockCountingCache g_Cache;

void Note(const std::string &tag, const std::string &hook)
{
	// A hook run at any lock depth other than 1 gets the suffix "(unlocked)". The plain strings
	// the tests expect, such as "p.Init", therefore also prove that the model cache was locked
	// exactly once.
	g_Log.push_back(tag + "." + hook + (g_Cache.m_nDepth == 1 ? "" : "(unlocked)"));
}

// Records the per-frame hooks (and start-up) of a per-frame system.
template <class Base>
class CFrameRecorder : public Base
{
public:
	// The tag stays here and the remaining arguments go to Base: FrameSystem passes none, while
	// AutoFrameSystem p("p", "P") hands "P" to its base.
	template <class... Args>
	explicit CFrameRecorder(std::string tag, Args... args) : Base(args...), m_Tag(std::move(tag))
	{
	}
	bool InitSystem() override
	{
		Note(m_Tag, "Init");
		return true;
	}
	void RemoveSelfIfRequested() override
	{
		Note(m_Tag, "RemoveRequested");
		// The callback may delete this object, so it must stay the last step; no member may be
		// touched after it.
		if (m_fnOnRemoveRequested)
			m_fnOnRemoveRequested();
	}
	void PreRender() override { Note(m_Tag, "PreRender"); }
	void FrameUpdate(float frameTime) override
	{
		// to_string gives six decimals, so 0.25 becomes "0.250000" and is cut to "0.250".
		Note(m_Tag, "FrameUpdate " + std::to_string(frameTime).substr(0, 5));
	}
	void AfterRender() override { Note(m_Tag, "AfterRender"); }

	std::string m_Tag;
	std::function<void()> m_fnOnRemoveRequested;
};

typedef CFrameRecorder<CBaseGameSystemPerFrame> FrameSystem;
typedef CFrameRecorder<CAutoGameSystemPerFrame> AutoFrameSystem;

// A plain automatic system that records its start.
class CAutoRecorder : public CAutoGameSystem
{
public:
	explicit CAutoRecorder(const char *name) : CAutoGameSystem(name) {}
	bool InitSystem() override
	{
		// Written directly, not through Note, so this entry says nothing about the lock.
		g_Log.push_back(std::string(GetSystemName()) + ".Init");
		return true;
	}
};

class ClientGameSystemTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_Log.clear();
		m_pSavedCache = mdlcache;
		mdlcache = &g_Cache;
	}
	void TearDown() override
	{
		mdlcache = m_pSavedCache;
		// The depth is global and outlives the test: a lock left open here would mark the hooks of
		// later tests as unlocked.
		EXPECT_EQ(g_Cache.m_nDepth, 0);
	}
	CallLog TakeLog()
	{
		// Swapping empties the global log, so each expectation sees only what ran since the
		// previous call.
		CallLog log;
		log.swap(g_Log);
		return log;
	}

	// As a fixture member it is constructed before the systems a test body declares and destroyed
	// after them.
	CGameSystemRegistryTestScope m_Scope;
	IModelCache *m_pSavedCache = nullptr;
};
} // namespace

TEST_F(ClientGameSystemTest, FramePassesRunOnPerFrameSystemsAfterRequestedRemovals)
{
	// Not a per-frame system: its tag must be missing from every pass below.
	CAutoRecorder plain("plain");
	FrameSystem first("first");
	FrameSystem *leaving = new FrameSystem("leaving");
	FrameSystem last("last");
	GameSystems_Add(&first);
	GameSystems_Add(leaving);
	GameSystems_Add(&last);
	ASSERT_TRUE(GameSystems_InitAll());
	TakeLog();

	GameSystems_PreRenderAll();
	GameSystems_AfterRenderAll();
	EXPECT_EQ(TakeLog(), (CallLog{"first.PreRender", "leaving.PreRender", "last.PreRender", "first.AfterRender",
							  "leaving.AfterRender", "last.AfterRender"}));

	// A system that leaves when asked is not updated in the same frame.
	leaving->m_fnOnRemoveRequested = [&leaving] {
		// The lambda lives inside the object it deletes, so the pointer is copied and cleared
		// first and the delete comes last.
		FrameSystem *self = leaving;
		leaving = nullptr;
		delete self;
	};
	GameSystems_FrameUpdateAll(0.25f);
	// Removal requests run from last to first, then updates from first to last.
	EXPECT_EQ(TakeLog(), (CallLog{"last.RemoveRequested", "leaving.RemoveRequested", "first.RemoveRequested",
							  "first.FrameUpdate 0.250", "last.FrameUpdate 0.250"}));
	EXPECT_EQ(leaving, nullptr);
}

TEST_F(ClientGameSystemTest, AutomaticSystemsListNewestFirstAndADuplicateIsReportedOnce)
{
	CAutoRecorder a("A");
	CAutoRecorder b("B");
	AutoFrameSystem p("p", "P");
	// p is also added explicitly: it stays where start-up put it.
	GameSystems_Add(&p);

	CSpewCapture capture;
	ASSERT_TRUE(GameSystems_InitAll());
	EXPECT_EQ(TakeLog(), (CallLog{"p.Init", "B.Init", "A.Init"}));
	// Three, not four: the explicit add gave p no second entry. With b and a at 1 and 2, p holds
	// slot 0.
	ASSERT_EQ(m_Scope.SystemCount(), 3);
	EXPECT_EQ(m_Scope.SystemAt(1), &b);
	EXPECT_EQ(m_Scope.SystemAt(2), &a);
	// The capture began after the explicit add, so the warning comes from start-up meeting p
	// again.
	ASSERT_EQ(capture.Entries().size(), 1u);
	EXPECT_EQ(capture.Entries()[0].type, SPEW_WARNING);
	EXPECT_EQ(capture.Entries()[0].text, "AutoGameSystem already added to game system list!!!\n");
	GameSystems_PreRenderAll();
	EXPECT_EQ(TakeLog(), (CallLog{"p.PreRender"}));

	// Built after start-up: added at once, not started, updated from the
	// next pass on.
	AutoFrameSystem late("late", "Late");
	EXPECT_TRUE(TakeLog().empty());
	GameSystems_AfterRenderAll();
	EXPECT_EQ(TakeLog(), (CallLog{"p.AfterRender", "late.AfterRender"}));
}

TEST_F(ClientGameSystemTest, AnEmptyRegistryStartsAndRunsNothing)
{
	EXPECT_TRUE(GameSystems_InitAll());
	GameSystems_FrameUpdateAll(0.1f);
	GameSystems_PreRenderAll();
	EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ClientGameSystemTest, TheFrameUpdateAllocatesNothing)
{
	CBaseGameSystemPerFrame a;
	CBaseGameSystemPerFrame b;
	CBaseGameSystem plain;
	GameSystems_Add(&a);
	GameSystems_Add(&plain);
	GameSystems_Add(&b);
	ASSERT_TRUE(GameSystems_InitAll());

	// Counting starts after registration and start-up, so only the three frames are measured.
	// Plain base systems are used because the recorders build strings.
	CAllocationCounter counter;
	for (int frame = 0; frame < 3; ++frame)
		GameSystems_FrameUpdateAll(0.015f);
	EXPECT_EQ(counter.Count(), 0);
}
