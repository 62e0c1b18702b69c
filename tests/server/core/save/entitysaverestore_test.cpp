// The entity block of saved games: the entity table, saving and restoring
// every entity (references between them, never-saved entities, players, the
// world slot, global states), level transitions (masks, solids, globals) and
// damaged saved data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/levellifecycle.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// A saved entity with a number and a reference to another entity.
class CSaveProbe : public CBaseEntity
{
public:
	DECLARE_DATADESC();
	typedef CBaseEntity BaseClass;
	int32 m_nValue = 0;
	CHandle<CBaseEntity> m_hFriend;
	static int s_nSpawns;
	void SpawnEntity() override { ++s_nSpawns; }
	int GetCapabilityFlags() override { return FCAP_MUST_SPAWN; }
};
int CSaveProbe::s_nSpawns = 0;
BEGIN_DATADESC(CSaveProbe)
	DEFINE_FIELD(m_nValue, FIELD_INTEGER),
	DEFINE_FIELD(m_hFriend, FIELD_EHANDLE),
END_DATADESC()
REGISTER_ENTITY_FACTORY(test_save_probe, CSaveProbe);

class CUnsavedProbe : public CBaseEntity
{
public:
	int GetCapabilityFlags() override { return FCAP_DONT_SAVE; }
};
REGISTER_ENTITY_FACTORY(test_unsaved_probe, CUnsavedProbe);

// Takes edict 0, as the world does.
class CWorldSlotProbe : public CBaseEntity
{
public:
	CWorldSlotProbe() { ReserveEdictForNextEntity(engine->CreateEdict(0)); }
	int GetRequiredEdictSlot() override { return 0; }
};
REGISTER_ENTITY_FACTORY(test_world_probe, CWorldSlotProbe);

// Climbs its named parents for its capability flags as every entity does,
// except while s_bPlain holds: a test saves a loop of parents with it on
// (the save asks every entity's flags) and restores the loop with it off.
class CParentProbe : public CBaseEntity
{
public:
	static bool s_bPlain;
	int GetCapabilityFlags() override { return s_bPlain ? 0 : CBaseEntity::GetCapabilityFlags(); }
};
bool CParentProbe::s_bPlain = false;
REGISTER_ENTITY_FACTORY(test_parent_probe, CParentProbe);

// Solid beyond x = 1000.
class CSolidEngine : public CFakeEngine
{
public:
	int GetPointContents(const Vector &point, IHandleEntity **entity) override
	{
		if (entity)
			*entity = nullptr;
		return point.x > 1000.0f ? CONTENTS_SOLID : 0;
	}
};
} // namespace

class EntitySaveRestoreTest : public EntityTest<CSolidEngine>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 2;
		m_Engine.Globals().m_pszMapName = "map_one";
		m_pBuffer = InitSaveRestoreBuffer(65536);
		ASSERT_NE(m_pBuffer, nullptr);
		strcpy(m_pBuffer->m_GameInfo.szCurrentMapName, "map_one");
		CSaveProbe::s_nSpawns = 0;
		CParentProbe::s_bPlain = false;
		GlobalState_Reset();
	}
	void TearDown() override
	{
		GlobalState_Reset();
		if (m_pBuffer->m_GameInfo.pTable)
			m_Engine.SaveFreeMemory(m_pBuffer->m_GameInfo.pTable);
		m_pBuffer->m_GameInfo.pTable = nullptr;
		FreeSaveRestoreBuffer(m_pBuffer);
		EntityTest::TearDown();
	}
	// PreSave, the marks, the bodies and the headers; the bodies' end.
	void SaveLevel(const std::vector<std::pair<CBaseEntity *, int>> &marks = {})
	{
		ISaveRestoreBlockHandler *handler = GetEntitySaveRestoreBlockHandler();
		handler->PreSave(m_pBuffer);
		CSave save(m_pBuffer);
		for (const auto &[entity, flags] : marks)
			save.EntityFlagsSet(save.EntityIndex(entity), flags);
		handler->Save(&save);
		m_nHeaders = save.GetWritePos();
		handler->WriteSaveHeaders(&save);
		handler->PostSave();
		m_nEnd = save.GetWritePos();
	}
	// The level ends: every entity goes.
	void EndLevel() { m_Context.RemoveListedEntities(); }
	// The headers read back, then the bodies restored.
	void RestoreLevel(bool createPlayers = true)
	{
		ISaveRestoreBlockHandler *handler = GetEntitySaveRestoreBlockHandler();
		m_pBuffer->SetPosition(m_nHeaders);
		CRestore restore(m_pBuffer);
		handler->ReadRestoreHeaders(&restore);
		handler->Restore(&restore, createPlayers);
		TrackListed();
	}
	void TrackListed()
	{
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			m_Context.Track(entity);
	}
	CBaseEntity *Named(const char *name) { return gEntList.FindEntityNamed(nullptr, name); }
	entitytable_t &Record(int i) { return m_pBuffer->m_GameInfo.pTable[i]; }

	CSaveRestoreBuffer *m_pBuffer = nullptr;
	int m_nHeaders = 0;
	int m_nEnd = 0;
};

TEST_F(EntitySaveRestoreTest, EveryEntityComesBackWithItsReferences)
{
	CSaveProbe *a = Make<CSaveProbe>("test_save_probe", "alpha");
	CSaveProbe *b = Make<CSaveProbe>("test_save_probe", "beta");
	Make<CUnsavedProbe>("test_unsaved_probe", "ghost");
	a->m_nValue = 7;
	a->m_hFriend = b;  // b is saved after a: resolved once every entity exists
	b->m_hFriend = a;
	SaveLevel();
	ASSERT_EQ(m_pBuffer->m_GameInfo.tableCount, 3);
	EXPECT_EQ(Record(0).id, 0);
	EXPECT_EQ(Record(1).id, 1);
	EXPECT_GT(Record(0).size, 0);
	EXPECT_EQ(Record(2).size, 0) << "never saved";
	EXPECT_STREQ(Record(0).classname, "test_save_probe");

	EndLevel();
	CSaveProbe::s_nSpawns = 0;
	RestoreLevel();
	CSaveProbe *alpha = static_cast<CSaveProbe *>(Named("alpha"));
	CSaveProbe *beta = static_cast<CSaveProbe *>(Named("beta"));
	ASSERT_NE(alpha, nullptr);
	ASSERT_NE(beta, nullptr);
	EXPECT_EQ(Named("ghost"), nullptr);
	EXPECT_EQ(alpha->m_nValue, 7);
	EXPECT_EQ(alpha->m_hFriend.Get(), beta);
	EXPECT_EQ(beta->m_hFriend.Get(), alpha);
	EXPECT_EQ(CSaveProbe::s_nSpawns, 2) << "capability 0x1: spawned again";
	EXPECT_EQ(Record(0).hEnt, alpha->GetEntityHandle());
	EXPECT_EQ(Record(0).restoreentityindex, alpha->EntityIndex());
}

TEST_F(EntitySaveRestoreTest, PlayersAndTheWorldSlot)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	Make<CWorldSlotProbe>("test_world_probe", "world");
	SaveLevel();
	EXPECT_EQ(Record(0).edictindex, 1);
	EXPECT_EQ(Record(0).flags, static_cast<int32>(FENTTABLE_PLAYER));
	EXPECT_EQ(Record(1).edictindex, 0);
	(void)player;

	EndLevel();
	RestoreLevel(false);
	EXPECT_EQ(gEntList.FindEntityOfClass(nullptr, "player"), nullptr) << "players are not made";
	ASSERT_NE(Named("world"), nullptr);
	EXPECT_EQ(Record(1).restoreentityindex, -1) << "edict 0 but not worldspawn";

	EndLevel();
	RestoreLevel(true);
	CBaseEntity *restored = gEntList.FindEntityOfClass(nullptr, "player");
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->EntityIndex(), 1);
}

TEST_F(EntitySaveRestoreTest, GlobalEntitiesFollowTheirStates)
{
	CSaveProbe *known = Make<CSaveProbe>("test_save_probe", "known");
	known->m_iGlobalname = MakePooledString("g_known");
	CSaveProbe *dead = Make<CSaveProbe>("test_save_probe", "dead");
	dead->m_iGlobalname = MakePooledString("g_dead");
	CSaveProbe *elsewhere = Make<CSaveProbe>("test_save_probe", "elsewhere");
	elsewhere->m_iGlobalname = MakePooledString("g_elsewhere");
	SaveLevel();
	EndLevel();

	GlobalState_Reset();
	GlobalState_Add("g_dead", "map_one", GLOBAL_DEAD);
	GlobalState_Add("g_elsewhere", "map_two", GLOBAL_ON);
	CSpewCapture spew;
	RestoreLevel();
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Global Entity g_known (test_save_probe) not in table!!!\n");
	EXPECT_EQ(GlobalState_StateAt(GlobalState_IndexOf("g_known")), GLOBAL_ON);
	EXPECT_NE(Named("known"), nullptr);
	EXPECT_EQ(Named("dead"), nullptr);
	EXPECT_EQ(Record(1).restoreentityindex, -1);
	ASSERT_NE(Named("elsewhere"), nullptr);
	EXPECT_TRUE(Named("elsewhere")->IsDormant());
}

TEST_F(EntitySaveRestoreTest, ATransitionCarriesTheMarkedEntities)
{
	CSaveProbe *marked = Make<CSaveProbe>("test_save_probe", "marked");
	CSaveProbe *other = Make<CSaveProbe>("test_save_probe", "other");
	CSaveProbe *stuck = Make<CSaveProbe>("test_save_probe", "stuck");
	stuck->SetAbsoluteOrigin(Vector(2000, 0, 0));  // will lie in solid
	CSaveProbe *global = Make<CSaveProbe>("test_save_probe", "global_old");
	global->m_iGlobalname = MakePooledString("g_lift");
	global->m_nValue = 42;
	GlobalState_Add("g_lift", "map_one", GLOBAL_ON);
	SaveLevel({{marked, 1 << 3}, {other, 1 << 2}, {stuck, 1 << 3},
		{global, static_cast<int>((1 << 3) | FENTTABLE_GLOBAL)}});
	EndLevel();

	// The new level has its own copy of the global entity.
	m_Engine.Globals().m_pszMapName = "map_two";
	CSaveProbe *counterpart = Make<CSaveProbe>("test_save_probe", "global_new");
	counterpart->m_iGlobalname = MakePooledString("g_lift");
	m_pBuffer->SetPosition(m_nHeaders);
	{
		CRestore restore(m_pBuffer);
		GetEntitySaveRestoreBlockHandler()->ReadRestoreHeaders(&restore);
	}
	CSpewCapture spew;
	const int moved = MoveTransitionEntities(m_pBuffer, 1 << 3);
	TrackListed();
	EXPECT_EQ(moved, 2) << "the marked entity and the merged global";
	EXPECT_NE(Named("marked"), nullptr);
	EXPECT_EQ(Named("other"), nullptr) << "another connection";
	EXPECT_EQ(Named("stuck"), nullptr);
	EXPECT_TRUE(spew.Contains("Suppressing test_save_probe\n"));
	EXPECT_EQ(Record(0).flags, static_cast<int32>(FENTTABLE_REMOVED));
	// The global's saved fields went into the new level's entity.
	EXPECT_EQ(counterpart->m_nValue, 42);
	EXPECT_EQ(Record(3).hEnt, counterpart->GetEntityHandle());
	EXPECT_STREQ(GlobalState_MapAt(GlobalState_IndexOf("g_lift")), "map_two");

	// A later restore over the same table skips what was brought in.
	EXPECT_EQ(Record(0).flags & FENTTABLE_REMOVED, FENTTABLE_REMOVED);
}

TEST_F(EntitySaveRestoreTest, DamagedTablesFailTheRestore)
{
	Make<CSaveProbe>("test_save_probe", "a");
	Make<CSaveProbe>("test_save_probe", "b");
	SaveLevel();
	EndLevel();

	// A record count its header data cannot hold.
	int32 huge = 0x10000000;
	memcpy(m_pBuffer->m_pBaseData + m_nHeaders, &huge, sizeof(huge));
	CSpewCapture spew;
	RestoreLevel();
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_TRUE(spew.Contains("the saved entity table claims 268435456 records")) << spew.Text();

	// A record whose data lie past the end.
	int32 two = 2;
	memcpy(m_pBuffer->m_pBaseData + m_nHeaders, &two, sizeof(two));
	ISaveRestoreBlockHandler *handler = GetEntitySaveRestoreBlockHandler();
	m_pBuffer->SetPosition(m_nHeaders);
	CRestore restore(m_pBuffer);
	handler->ReadRestoreHeaders(&restore);
	Record(1).location = m_pBuffer->m_nBufferSize - Record(1).size + 1;
	spew.Clear();
	handler->Restore(&restore, true);
	TrackListed();
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_TRUE(spew.Contains("saved entity 1 (test_save_probe) lies outside the saved data")) << spew.Text();
}

// A damaged saved game may make an entity its own ancestor. The entity whose
// restore closes the loop (the one read last) loses its parent with one
// warning naming it; the others keep theirs, and every climb up the named or
// the move parents ends.
TEST_F(EntitySaveRestoreTest, AnEntityWhoseParentsLoopBackToItLosesItsParent)
{
	enum Links
	{
		kSelfNamed,  // a names itself as its parent
		kPairNamed,  // a and b name each other
		kPairMoved,  // a and b are each other's move parent (and only child)
	};
	for (const Links links : {kPairMoved, kSelfNamed, kPairNamed})
	{
		SCOPED_TRACE(links);
		CParentProbe::s_bPlain = true;
		CParentProbe *a = Make<CParentProbe>("test_parent_probe", "a");
		CParentProbe *b = links == kSelfNamed ? nullptr : Make<CParentProbe>("test_parent_probe", "b");
		if (links == kSelfNamed)
		{
			a->m_pParent = a;
			a->m_iParent = a->m_iName;
		}
		if (links == kPairNamed)
		{
			a->m_pParent = b;
			a->m_iParent = b->m_iName;
			b->m_pParent = a;
			b->m_iParent = a->m_iName;
		}
		if (links == kPairMoved)
		{
			a->m_hMoveParent = b;
			b->m_hMoveChild = a;
			b->m_hMoveParent = a;
			a->m_hMoveChild = b;
		}
		SaveLevel();
		EndLevel();

		CParentProbe::s_bPlain = false;
		CSpewCapture spew;
		RestoreLevel();
		CBaseEntity *restoredA = Named("a");
		CBaseEntity *restoredB = Named("b");
		ASSERT_NE(restoredA, nullptr);
		CBaseEntity *loser = links == kSelfNamed ? restoredA : restoredB;
		ASSERT_NE(loser, nullptr);
		EXPECT_EQ(spew.Text(SPEW_WARNING), std::string("Restored entity test_parent_probe(") +
											   loser->GetEntityName() +
											   ") has a parent chain that loops: it loses its parent\n");
		EXPECT_EQ(loser->m_pParent.Get(), nullptr);
		EXPECT_EQ(loser->m_iParent, nullptr);
		EXPECT_EQ(loser->MoveParentEntity(), nullptr);
		if (links == kPairNamed)
		{
			EXPECT_EQ(restoredA->m_pParent.Get(), restoredB) << "the link read first stays";
		}
		if (links == kPairMoved)
		{
			EXPECT_EQ(restoredA->MoveParentEntity(), restoredB) << "the link read first stays";
			EXPECT_EQ(restoredB->FirstMoveChild(), restoredA);
			EXPECT_EQ(restoredA->FirstMoveChild(), nullptr) << "b left a's children";
		}
		EXPECT_EQ(restoredA->GetCapabilityFlags(), FCAP_ACROSS_TRANSITION);
		EXPECT_EQ(restoredA->RootOfParentChain(), links == kPairMoved ? restoredB : restoredA);
		EndLevel();
	}
}

TEST_F(EntitySaveRestoreTest, SaveUtilitiesPairEntitiesForOneSave)
{
	CBaseEntity *a = Make("prop_a");
	CBaseEntity *b = Make("prop_b");
	IEntitySaveUtils *utils = GetEntitySaveUtils();
	// Without the physics engine there is no pair table: nothing is kept.
	utils->AddLevelTransitionSaveDependency(a, b);
	EXPECT_EQ(utils->GetEntityDependencyCount(a), 0);
}
