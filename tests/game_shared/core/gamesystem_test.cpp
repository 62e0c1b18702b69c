/*
 * Checks the registry that starts game systems, calls their hooks and shuts them down. Recorder
 * systems write each hook call to g_Log, and the fixture installs a fake model cache whose lock
 * depth Note reads, so one log comparison covers order, list and locking together. Systems enter
 * through GameSystems_Add or, for the automatic kinds, by being constructed: those wait for
 * GameSystems_InitAll, and later ones join at once. TakeLog empties the log, so a comparison
 * covers just the calls since the previous one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/imdlcache.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/core/gamesystem.h"
#include "spewcapture.h"

namespace
{
std::vector<std::string> g_Log;
// A depth and not a flag, so that a nested lock is noticed as well as a missing one.
int g_LockDepth = 0;

// Counts the lock depth, so that every hook can check it runs locked.
class CFakeModelCache : public IModelCache
{
public:
	void BeginLock() override
	{
		++g_LockDepth;
		++m_nBegins;
	}
	void EndLock() override
	{
		--g_LockDepth;
		++m_nEnds;
	}
	// These totals keep counting across locks. They show how many locks a run took, and TearDown
	// compares them with each other.
	int m_nBegins = 0;
	int m_nEnds = 0;
};

// Logs "tag.Hook" for every call, marking calls made outside exactly one
// model-cache lock.
void Note(const std::string &tag, const char *hook)
{
	g_Log.push_back(tag + "." + hook + (g_LockDepth == 1 ? "" : "(unlocked)"));
}

// Turns any system base into one that logs its hooks under a tag. Arguments after the tag go to
// the base, so AutoSystem a("a", "A") logs as "a" and is named "A". The optional callbacks let a
// test act from inside a hook.
template <class Base>
class CRecorder : public Base
{
public:
	template <class... Args>
	explicit CRecorder(std::string tag, Args... args) : Base(args...), m_Tag(std::move(tag))
	{
	}

	bool InitSystem() override
	{
		Note(m_Tag, "Init");
		if (m_fnOnInit)
			m_fnOnInit();
		// The callback has run by now, so even a system that fails can first act on the registry.
		return m_bInitResult;
	}
	void ShutdownSystem() override { Note(m_Tag, "Shutdown"); }
	void OnLevelLoadBeforeEntities() override
	{
		Note(m_Tag, "LoadBefore");
		if (m_fnOnLoadBefore)
			m_fnOnLoadBefore();
	}
	void OnLevelLoadAfterEntities() override { Note(m_Tag, "LoadAfter"); }
	void OnLevelUnloadBeforeEntities() override { Note(m_Tag, "UnloadBefore"); }
	void OnLevelUnloadAfterEntities() override
	{
		Note(m_Tag, "UnloadAfter");
		if (m_fnOnUnloadAfter)
			m_fnOnUnloadAfter();
	}
	void OnSaveGame() override { Note(m_Tag, "Save"); }
	void OnRestoreGame() override { Note(m_Tag, "Restore"); }
	void RemoveSelfIfRequested() override
	{
		// Logged before the callback, because the callback may delete this object. Nothing of the
		// object may be touched after it returns.
		Note(m_Tag, "RemoveRequested");
		if (m_fnOnRemoveRequested)
			m_fnOnRemoveRequested();
	}

	std::string m_Tag;
	bool m_bInitResult = true;
	std::function<void()> m_fnOnInit;
	std::function<void()> m_fnOnLoadBefore;
	std::function<void()> m_fnOnUnloadAfter;
	std::function<void()> m_fnOnRemoveRequested;
};

// Adds the per-frame hooks to the recorder. They are marked override, so the base must be one that
// declares them.
template <class Base>
class CFrameRecorder : public CRecorder<Base>
{
public:
	using CRecorder<Base>::CRecorder;

	void BeforePlayerCommand() override
	{
		// m_Tag belongs to a base that depends on the template argument, so the compiler finds it
		// only through this->.
		Note(this->m_Tag, "PlayerCommand");
		if (m_fnOnPlayerCommand)
			m_fnOnPlayerCommand();
	}
	void FrameUpdateBeforeEntityThink() override { Note(this->m_Tag, "BeforeThink"); }
	void FrameUpdatePostEntityThink() override { Note(this->m_Tag, "PostThink"); }
	void BeforeClientUpdate() override { Note(this->m_Tag, "ClientUpdate"); }

	std::function<void()> m_fnOnPlayerCommand;
};

typedef CRecorder<CBaseGameSystem> PlainSystem;
typedef CFrameRecorder<CBaseGameSystemPerFrame> FrameSystem;
typedef CRecorder<CAutoGameSystem> AutoSystem;
typedef CFrameRecorder<CAutoGameSystemPerFrame> AutoFrameSystem;

// A plain system that claims frame hooks, and a per-frame one that denies
// them: the lists must follow the types.
class ClaimsFrameHooks : public PlainSystem
{
public:
	using PlainSystem::PlainSystem;
	bool HasFrameHooks() override { return true; }
};
class DeniesFrameHooks : public FrameSystem
{
public:
	using FrameSystem::FrameSystem;
	bool HasFrameHooks() override { return false; }
};

class GameSystemTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_Log.clear();
		g_LockDepth = 0;
		// mdlcache is a global that outlives the fixture, while m_Cache does not, so the old
		// pointer is kept for TearDown to put back.
		m_pSavedCache = mdlcache;
		mdlcache = &m_Cache;
	}
	// Runs after the locals of the test body are destroyed, so their destructors still see the
	// fake cache. The count check then holds for the whole test.
	void TearDown() override
	{
		mdlcache = m_pSavedCache;
		EXPECT_EQ(m_Cache.m_nBegins, m_Cache.m_nEnds);
	}

	std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log;
		log.swap(g_Log);
		return log;
	}

	// As a member it spans the test body and TearDown, and being declared first it is destroyed
	// last of the fixture's members.
	CGameSystemRegistryTestScope m_Scope;
	CFakeModelCache m_Cache;
	IModelCache *m_pSavedCache = nullptr;
};

typedef std::vector<std::string> CallLog;
} // namespace

TEST_F(GameSystemTest, StartUpOrdersExplicitThenAutomaticNewestFirst)
{
	PlainSystem fixed1("fixed1");
	FrameSystem fixed2("fixed2");
	AutoSystem a("a", "A");
	AutoSystem b("b", "B");
	AutoFrameSystem p1("p1", "P1");
	AutoFrameSystem p2("p2", "P2");
	GameSystems_Add(&fixed1);
	GameSystems_Add(&fixed2);

	// Nothing pending is registered before start-up.
	GameSystems_ShutdownAll();
	EXPECT_EQ(TakeLog(), (CallLog{"fixed2.Shutdown", "fixed1.Shutdown"}));

	ASSERT_TRUE(GameSystems_InitAll());
	// Explicit systems start in the order they were added. The waiting automatic ones follow,
	// newest first, with the plain ones ahead of the per-frame ones.
	EXPECT_EQ(TakeLog(), (CallLog{"fixed1.Init", "fixed2.Init", "b.Init", "a.Init", "p2.Init", "p1.Init"}));

	// After start-up an automatic system is appended at once, without being
	// started.
	AutoSystem late("late", "Late");
	AutoFrameSystem lateFrame("lateFrame", "LateFrame");
	EXPECT_TRUE(TakeLog().empty());

	GameSystems_ShutdownAll();
	// The exact reverse of the final list: fixed1, fixed2, b, a, p2, p1, late, lateFrame.
	EXPECT_EQ(TakeLog(), (CallLog{"lateFrame.Shutdown", "late.Shutdown", "p1.Shutdown", "p2.Shutdown", "a.Shutdown",
							  "b.Shutdown", "fixed2.Shutdown", "fixed1.Shutdown"}));

	// Shutting down does not empty the lists, so the per-frame systems still receive their hook,
	// in list order.
	GameSystems_FrameBeforeEntityThink();
	EXPECT_EQ(TakeLog(), (CallLog{"fixed2.BeforeThink", "p2.BeforeThink", "p1.BeforeThink", "lateFrame.BeforeThink"}));
}

TEST_F(GameSystemTest, DispatchOrderAndListOfEveryHook)
{
	PlainSystem x("x");
	FrameSystem y("y");
	PlainSystem z("z");
	GameSystems_Add(&x);
	GameSystems_Add(&y);
	GameSystems_Add(&z);

	const CallLog forwardAll = {"x.", "y.", "z."};
	const CallLog reverseAll = {"z.", "y.", "x."};
	const CallLog frameOnly = {"y."};
	struct Case
	{
		const char *what;
		// Holds both plain functions and lambdas; the lambdas supply the arguments that some
		// dispatchers need.
		std::function<void()> call;
		const char *hook;
		// A reference to one of the three lists above, which outlive the table.
		const CallLog &order;
	} cases[] = {
		{"shutdown", GameSystems_ShutdownAll, "Shutdown", reverseAll},
		{"load before", [] { GameSystems_LevelLoadBeforeEntities("m"); }, "LoadBefore", forwardAll},
		{"load after", GameSystems_LevelLoadAfterEntities, "LoadAfter", forwardAll},
		{"unload before", GameSystems_LevelUnloadBeforeEntities, "UnloadBefore", reverseAll},
		{"unload after", GameSystems_LevelUnloadAfterEntities, "UnloadAfter", reverseAll},
		{"save", GameSystems_SaveAll, "Save", forwardAll},
		{"restore", GameSystems_RestoreAll, "Restore", forwardAll},
		{"remove requested", GameSystems_RemoveRequested, "RemoveRequested", reverseAll},
		{"before think", GameSystems_FrameBeforeEntityThink, "BeforeThink", frameOnly},
		{"client update", GameSystems_BeforeClientUpdate, "ClientUpdate", frameOnly},
		{"player command", [] { GameSystems_BeforePlayerCommand(nullptr, nullptr); }, "PlayerCommand", frameOnly},
	};
	for (const Case &c : cases)
	{
		c.call();
		CallLog expected;
		for (const std::string &prefix : c.order)
			expected.push_back(prefix + c.hook);
		EXPECT_EQ(TakeLog(), expected) << c.what;
	}

	// The after-think step first lets systems leave, last first, then runs
	// the per-frame post-think hooks.
	GameSystems_FrameAfterEntityThink();
	EXPECT_EQ(TakeLog(), (CallLog{"z.RemoveRequested", "y.RemoveRequested", "x.RemoveRequested", "y.PostThink"}));
	// One lock per hook call, not one per loop.
	EXPECT_EQ(m_Cache.m_nBegins, 8 * 3 + 3 * 1 + 4);
}

TEST_F(GameSystemTest, PerFrameListFollowsTheTypeAndRemovalLeavesBothLists)
{
	ClaimsFrameHooks liar("liar");
	DeniesFrameHooks frame("frame");
	GameSystems_Add(&liar);
	GameSystems_Add(&frame);

	GameSystems_FrameBeforeEntityThink();
	// The answer of HasFrameHooks does not decide: liar says true but is no per-frame type, and
	// frame says false but is one.
	EXPECT_EQ(TakeLog(), (CallLog{"frame.BeforeThink"}));

	GameSystems_Remove(&frame);
	GameSystems_Remove(&frame); // no longer listed: ignored
	GameSystems_FrameBeforeEntityThink();
	GameSystems_SaveAll();
	// One removal took frame out of both lists: no BeforeThink was logged, and the save reached
	// liar alone.
	EXPECT_EQ(TakeLog(), (CallLog{"liar.Save"}));

	// Only the first of two registrations goes; later ones move down.
	FrameSystem twice("twice");
	GameSystems_Add(&twice);
	GameSystems_Add(&frame);
	GameSystems_Add(&twice);
	// The full list goes from liar, twice, frame, twice to liar, frame, twice, and the per-frame
	// list from twice, frame, twice to frame, twice.
	GameSystems_Remove(&twice);
	GameSystems_SaveAll();
	GameSystems_BeforeClientUpdate();
	EXPECT_EQ(TakeLog(), (CallLog{"liar.Save", "frame.Save", "twice.Save", "frame.ClientUpdate", "twice.ClientUpdate"}));
}

TEST_F(GameSystemTest, DestroyedSystemsLeaveTheRegistryAndThePendingLists)
{
	PlainSystem keep("keep");
	GameSystems_Add(&keep);
	{
		// These three die at the end of the block, one registered and two still waiting. Their
		// destructors must unlink them, or start-up would call into dead objects.
		FrameSystem frame("frame");
		GameSystems_Add(&frame);
		AutoSystem pending("pending", "Pending");
		AutoFrameSystem pendingFrame("pendingFrame", "PendingFrame");
	}
	// Joins the waiting list after the removals, which shows that the list still works.
	AutoSystem after("after", "After");

	ASSERT_TRUE(GameSystems_InitAll());
	EXPECT_EQ(TakeLog(), (CallLog{"keep.Init", "after.Init"}));
	GameSystems_FrameBeforeEntityThink();
	EXPECT_TRUE(TakeLog().empty());
}

TEST_F(GameSystemTest, DuplicateAutomaticSystemIsReportedAndSkipped)
{
	AutoSystem a("a", "A");
	AutoFrameSystem p("p", "P");
	// Both systems already wait from their construction, so adding them by hand lists them before
	// start-up reaches the waiting ones.
	GameSystems_Add(&a);
	GameSystems_Add(&p);

	CSpewCapture capture;
	ASSERT_TRUE(GameSystems_InitAll());
	ASSERT_EQ(capture.Entries().size(), 2u);
	for (const CSpewCapture::Entry &e : capture.Entries())
	{
		EXPECT_EQ(e.type, SPEW_WARNING);
		EXPECT_EQ(e.level, 1);
		EXPECT_EQ(e.text, "AutoGameSystem already added to game system list!!!\n");
	}
	EXPECT_EQ(TakeLog(), (CallLog{"a.Init", "p.Init"}));
	GameSystems_BeforeClientUpdate();
	// A single call shows that p did not enter the per-frame list twice either.
	EXPECT_EQ(TakeLog(), (CallLog{"p.ClientUpdate"}));
}

TEST_F(GameSystemTest, FailedInitStopsStartUpAndReleasesTheLock)
{
	PlainSystem first("first");
	PlainSystem failing("failing");
	PlainSystem behind("behind");
	failing.m_bInitResult = false;
	GameSystems_Add(&first);
	GameSystems_Add(&failing);
	GameSystems_Add(&behind);

	EXPECT_FALSE(GameSystems_InitAll());
	// Start-up ends at the failure: behind is not asked, and first is not shut down again by the
	// registry.
	EXPECT_EQ(TakeLog(), (CallLog{"first.Init", "failing.Init"}));
	// The early return must still release the lock taken around the failing call.
	EXPECT_EQ(g_LockDepth, 0);
}

TEST_F(GameSystemTest, SystemsAddedDuringStartUpAreStartedToo)
{
	PlainSystem added("added");
	AutoSystem *created = nullptr;
	PlainSystem adder("adder");
	// Both systems are appended while start-up is walking the list. The walk has to notice the
	// growth; with a count taken beforehand they would miss their Init.
	adder.m_fnOnInit = [&] {
		GameSystems_Add(&added);
		// The registry is started by now: this one registers at once.
		created = new AutoSystem("created", "Created");
	};
	GameSystems_Add(&adder);

	EXPECT_TRUE(GameSystems_InitAll());
	EXPECT_EQ(TakeLog(), (CallLog{"adder.Init", "added.Init", "created.Init"}));
	// The destructor takes it off the registry, so the save below no longer reaches it.
	delete created;
	GameSystems_SaveAll();
	EXPECT_EQ(TakeLog(), (CallLog{"adder.Save", "added.Save"}));
}

TEST_F(GameSystemTest, SystemMayDeleteItselfWhenAskedToLeave)
{
	FrameSystem first("first");
	FrameSystem *leaving = new FrameSystem("leaving");
	FrameSystem last("last");
	GameSystems_Add(&first);
	GameSystems_Add(leaving);
	GameSystems_Add(&last);
	// The closure is stored in the object it deletes. It therefore copies the pointer and clears
	// leaving first, and reads no capture after the delete.
	leaving->m_fnOnRemoveRequested = [&leaving] {
		FrameSystem *self = leaving;
		leaving = nullptr;
		delete self;
	};

	GameSystems_FrameAfterEntityThink();
	// The walk goes backwards, so the deletion shifts only last, which was already asked. first is
	// still asked exactly once, and the post-think pass no longer finds leaving.
	EXPECT_EQ(TakeLog(), (CallLog{"last.RemoveRequested", "leaving.RemoveRequested", "first.RemoveRequested",
							  "first.PostThink", "last.PostThink"}));
	EXPECT_EQ(leaving, nullptr);
}

TEST_F(GameSystemTest, LevelNameIsACopyKeptBetweenLoadAndUnload)
{
	EXPECT_EQ(GameSystems_GetLevelName(), nullptr);

	std::string seen;
	PlainSystem reader("reader");
	reader.m_fnOnLoadBefore = [&] { seen = GameSystems_GetLevelName(); };
	// Assigning a null pointer to a std::string is not allowed, so a missing name is turned into
	// text here.
	reader.m_fnOnUnloadAfter = [&] { seen = GameSystems_GetLevelName() ? GameSystems_GetLevelName() : "(null)"; };
	GameSystems_Add(&reader);

	char name[] = "maps/zk_canal.bsp";
	GameSystems_LevelLoadBeforeEntities(name);
	EXPECT_EQ(seen, "maps/zk_canal.bsp");
	// Overwrites the caller's buffer; a registry that kept only the pointer would now return
	// "changed".
	strcpy(name, "changed");
	EXPECT_STREQ(GameSystems_GetLevelName(), "maps/zk_canal.bsp");

	// A second load without an unload in between replaces the name.
	GameSystems_LevelLoadBeforeEntities("maps/zk_docks.bsp");
	EXPECT_STREQ(GameSystems_GetLevelName(), "maps/zk_docks.bsp");

	GameSystems_LevelUnloadAfterEntities();
	// The name is still set while the after-unload hooks run and is cleared once they are done.
	EXPECT_EQ(seen, "maps/zk_docks.bsp");
	EXPECT_EQ(GameSystems_GetLevelName(), nullptr);
}

TEST_F(GameSystemTest, PlayerCommandIsReadableInTheHookAndKeptAfterwards)
{
	// Made-up addresses that are compared but not dereferenced in this test.
	CBasePlayer *player = reinterpret_cast<CBasePlayer *>(0x1000);
	CUserCmd *cmd = reinterpret_cast<CUserCmd *>(0x2000);
	CBasePlayer *seenPlayer = nullptr;
	CUserCmd *seenCmd = nullptr;
	FrameSystem reader("reader");
	reader.m_fnOnPlayerCommand = [&] {
		seenPlayer = GameSystems_GetCommandPlayer();
		seenCmd = GameSystems_GetCommandUserCmd();
	};
	GameSystems_Add(&reader);

	GameSystems_BeforePlayerCommand(player, cmd);
	EXPECT_EQ(seenPlayer, player);
	EXPECT_EQ(seenCmd, cmd);
	EXPECT_EQ(GameSystems_GetCommandPlayer(), player);
	EXPECT_EQ(GameSystems_GetCommandUserCmd(), cmd);
}

TEST_F(GameSystemTest, SystemNamesAndFrameHookDefaults)
{
	CBaseGameSystem plain;
	CBaseGameSystemPerFrame frame;
	CAutoGameSystem named("Named");
	CAutoGameSystem anonymous;
	CAutoGameSystemPerFrame namedFrame("NamedFrame");
	// A null name and an omitted one both end as "unnamed".
	CAutoGameSystemPerFrame anonymousFrame(nullptr);

	EXPECT_STREQ(plain.GetSystemName(), "unnamed");
	EXPECT_STREQ(frame.GetSystemName(), "unnamed");
	EXPECT_STREQ(named.GetSystemName(), "Named");
	EXPECT_STREQ(anonymous.GetSystemName(), "unnamed");
	EXPECT_STREQ(namedFrame.GetSystemName(), "NamedFrame");
	EXPECT_STREQ(anonymousFrame.GetSystemName(), "unnamed");
	EXPECT_FALSE(plain.HasFrameHooks());
	EXPECT_TRUE(frame.HasFrameHooks());
	// The default reports success, so a system without start-up work of its own does not stop
	// GameSystems_InitAll.
	EXPECT_TRUE(plain.InitSystem());
}
