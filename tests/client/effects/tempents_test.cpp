// The temp-entity manager: the 500-entity limit and its two refusals, the
// frame update (paused frames, retiring, entities without a model), the
// level's models, player attachments and the lighting groups.
#include "client/effects/tempents.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/cliententitylist.h"
#include "client/effects/localtempentity.h"
#include "spewcapture.h"
#include "tempentstest.h"

namespace
{
// A new fixture is built for each test, so entities made through m_Manager in one test are not
// carried over by the fixture into the next. m_Scope must stay declared first: members are built
// in declaration order, and m_Manager is a reference into it.
class TempEntsTest : public testing::Test
{
protected:
	CTempEntsTestScope m_Scope;
	CTempEnts &m_Manager = m_Scope.m_Manager;
};
} // namespace

TEST_F(TempEntsTest, AtFiveHundredLowPriorityIsRefusedAndHighPriorityFreesTheOldestLow)
{
	// Entity i stands at x = i, so its origin tells later which entity was freed.
	std::vector<C_LocalTempEntity *> made;
	for (int i = 0; i < MAX_TEMP_ENTITIES; ++i)
		made.push_back(m_Manager.AllocTent(Vector(static_cast<float>(i), 0, 0), m_Scope.Studio()));
	ASSERT_EQ(m_Manager.ActiveCount(), 500);
	{
		// The block ends this capture before the next one starts further down, so each text holds
		// just its own refusal.
		CSpewCapture spew;
		EXPECT_EQ(m_Manager.AllocTent(Vector(0, 0, 0), m_Scope.Studio()), nullptr);
		EXPECT_EQ(spew.DevText(), "Overflow 500 temporary ents!\n");
	}
	// The first entity is made high priority: the oldest low one is then the second.
	made[0]->m_nPriority = 1;
	// The list is full, so the manager makes room by freeing one low-priority entity. From here
	// made[1] points to a freed entity and must not be read; the checks go through Active()
	// instead.
	C_LocalTempEntity *high = m_Manager.AllocPriorityTent(Vector(7, 7, 7), m_Scope.Studio());
	ASSERT_NE(high, nullptr);
	EXPECT_EQ(high->m_nPriority, 1);
	EXPECT_EQ(high->GetAbsoluteOrigin(), Vector(7, 7, 7));
	const std::vector<C_LocalTempEntity *> active = m_Scope.Active();
	// One was freed and one added, so the count stays at 500. This must hold before the list is
	// indexed below.
	ASSERT_EQ(active.size(), 500u);
	EXPECT_EQ(active[0], made[0]);
	// Index 1 now holds the entity that was at index 2, so its x is 2. The new one is appended,
	// which keeps the list in order of age.
	EXPECT_EQ(active[1]->GetAbsoluteOrigin(), Vector(2, 0, 0)) << "the entity at x 1 was freed";
	EXPECT_EQ(active.back(), high);

	m_Manager.FreeAll();
	EXPECT_EQ(m_Manager.ActiveCount(), 0);
	// This time the whole list is high priority, so there is no low entity left to give up its
	// place.
	for (int i = 0; i < MAX_TEMP_ENTITIES; ++i)
		ASSERT_NE(m_Manager.AllocPriorityTent(Vector(0, 0, 0), m_Scope.Studio()), nullptr);
	CSpewCapture spew;
	EXPECT_EQ(m_Manager.AllocPriorityTent(Vector(0, 0, 0), m_Scope.Studio()), nullptr);
	// The text is compared whole, so it also shows that the low-priority overflow message is not
	// printed as well.
	EXPECT_EQ(spew.DevText(), "Couldn't alloc a high priority TENT (max 500)!\n");
	EXPECT_EQ(m_Manager.ActiveCount(), 500);
}

TEST_F(TempEntsTest, NullModelsAreRefusedWithTheirWarnings)
{
	// One capture covers both calls, as each refusal has its own wording and the joined text fixes
	// their order.
	CSpewCapture spew;
	EXPECT_EQ(m_Manager.AllocTent(Vector(0, 0, 0), nullptr), nullptr);
	EXPECT_EQ(m_Manager.AllocPriorityTent(Vector(0, 0, 0), nullptr), nullptr);
	EXPECT_EQ(spew.DevText(), "Can't create temporary entity with NULL model!\ntemporary ent model invalid\n");
	EXPECT_EQ(m_Manager.ActiveCount(), 0);
}

TEST_F(TempEntsTest, AllocationPreparesTheEntity)
{
	C_LocalTempEntity *tent = m_Manager.AllocTent(Vector(1, 2, 3), m_Scope.Studio());
	ASSERT_NE(tent, nullptr);
	EXPECT_EQ(tent->GetModelPointer(), m_Scope.Studio());
	EXPECT_EQ(tent->EntityIndex(), -1);
	// The scope's clock stands at 10, so a new entity lives 0.75 second unless its spawner changes
	// the die time.
	EXPECT_FLOAT_EQ(tent->m_flDieTime, 10.75f);
	EXPECT_FLOAT_EQ(tent->m_flFadeRate, 0.5f);
	EXPECT_FLOAT_EQ(tent->m_flBounceScale, 1.0f);
	// No player is marked by -1 rather than 0, since KillAttachedTents accepts 0 as a player.
	EXPECT_EQ(tent->m_nAttachedClient, -1);
	EXPECT_EQ(tent->m_nPriority, 0);
	EXPECT_EQ(tent->m_nTentRenderGroup, TENT_RENDER_GROUP_OWN);
	EXPECT_EQ(tent->m_vecTentVelocity, Vector(0, 0, 0)) << "the pool block starts cleared";
	EXPECT_STREQ(tent->GetDeclaredClassName(), "C_LocalTempEntity");
}

TEST_F(TempEntsTest, APausedFrameMovesAndRetiresNothing)
{
	C_LocalTempEntity *moving = m_Manager.AllocTent(Vector(0, 0, 0), m_Scope.Studio());
	moving->m_vecTentVelocity.Init(100, 0, 0);
	// The die time is moved well past the frames run below, so only the other entity can retire.
	moving->m_flDieTime = 20.0f;
	C_LocalTempEntity *expired = m_Manager.AllocTent(Vector(0, 0, 0), m_Scope.Studio());
	// This one is already overdue at time 10, yet a frame of zero length must leave it in the
	// list.
	expired->m_flDieTime = 5.0f;
	m_Scope.RunFrameAt(10.0f, 0.0f);
	EXPECT_EQ(m_Manager.ActiveCount(), 2);
	EXPECT_EQ(moving->GetAbsoluteOrigin(), Vector(0, 0, 0));

	// With time passing, 100 units a second for 0.1 second gives x = 10, and the overdue entity is
	// retired. Its pointer is stale after this call.
	m_Scope.RunFrameAt(10.1f, 0.1f);
	ASSERT_EQ(m_Scope.Active(), std::vector<C_LocalTempEntity *>{moving});
	EXPECT_FLOAT_EQ(moving->GetAbsoluteOrigin().x, 10.0f);

	// Outside a game nothing runs at all.
	m_Scope.m_Engine.m_bInGame = false;
	// Had this frame run, x would have reached 20.
	m_Scope.RunFrameAt(10.2f, 0.1f);
	EXPECT_FLOAT_EQ(moving->GetAbsoluteOrigin().x, 10.0f);
}

TEST_F(TempEntsTest, AnEntityWithoutAModelGoesAtItsFirstUpdateUnlessKept)
{
	// Both start with a model because AllocTent refuses a null one; it is taken away afterwards.
	// Their die time of 10.75 is still ahead at 10.1, so age cannot be what removes the first.
	C_LocalTempEntity *dropped = m_Manager.AllocTent(Vector(0, 0, 0), m_Scope.Studio());
	C_LocalTempEntity *kept = m_Manager.AllocTent(Vector(0, 0, 0), m_Scope.Studio());
	dropped->m_pModel = nullptr;
	kept->m_pModel = nullptr;
	kept->m_nTentFlags |= TENT_KEEP;
	m_Scope.RunFrameAt(10.1f, 0.1f);
	EXPECT_EQ(m_Scope.Active(), std::vector<C_LocalTempEntity *>{kept});
}

TEST_F(TempEntsTest, LevelAssetsLoadInOrderAndStartUpForgetsThem)
{
	// The addresses of these two locals serve as distinct model pointers, which the test only
	// compares.
	char shotgun, glow;
	m_Scope.m_Engine.m_LoadableModels = {
		{"models/weapons/shotgun_shell.mdl", reinterpret_cast<const EngineModel *>(&shotgun)},
		{"models/effect/fpmf/fpmf01.mdl", reinterpret_cast<const EngineModel *>(&glow)}};
	m_Manager.LoadLevelAssets();
	// The engine records requests, not results: all nineteen names appear in order although only
	// two can be loaded, and the sprite asked for twice is listed twice.
	const std::vector<std::string> expected{"sprites/ar2_muzzle1.vmt", "sprites/muzzleflash4.vmt",
		"sprites/muzzleflash4.vmt", "sprites/ar2_muzzle1b.vmt", "sprites/ar2_muzzle2b.vmt", "sprites/ar2_muzzle3b.vmt",
		"sprites/ar2_muzzle4b.vmt", "effects/combinemuzzle1.vmt", "effects/combinemuzzle2.vmt",
		"models/weapons/shell.mdl", "models/weapons/rifleshell.mdl", "models/weapons/shotgun_shell.mdl",
		"models/Shells/shell_9mm.mdl", "models/Shells/shell_57.mdl", "models/Shells/shell_12gauge.mdl",
		"models/Shells/shell_556.mdl", "models/Shells/shell_762nato.mdl", "models/Shells/shell_338mag.mdl",
		"models/effect/fpmf/fpmf01.mdl"};
	EXPECT_EQ(m_Scope.m_Engine.m_LoadedModelNames, expected);
	// Slot 2 belongs to the third of the "models/weapons" shells, so a change in load order would
	// put the model in another slot.
	EXPECT_EQ(m_Manager.m_pShellModels[2], reinterpret_cast<const EngineModel *>(&shotgun));
	EXPECT_EQ(m_Manager.m_pShellModels[0], nullptr) << "a model missing from the game gives none";
	EXPECT_EQ(m_Manager.m_pViewFlashModel, reinterpret_cast<const EngineModel *>(&glow));

	// An entity is made first so that StartUp has something to remove besides the model pointers.
	m_Manager.AllocTent(Vector(0, 0, 0), m_Scope.Studio());
	m_Manager.StartUp();
	EXPECT_EQ(m_Manager.m_pShellModels[2], nullptr);
	EXPECT_EQ(m_Manager.m_pViewFlashModel, nullptr);
	EXPECT_EQ(m_Manager.ActiveCount(), 0);
}

TEST_F(TempEntsTest, AttachedEntitiesRideOnTheirPlayerUntilKilled)
{
	C_BaseEntity *player = new C_BaseEntity;
	player->InitNetworkedEntity(3, 1);
	player->SetAbsoluteOrigin(Vector(100, 0, 0));
	// Four frames, numbered from 0, make the last frame 3 in the check below.
	m_Scope.m_Models.m_nSpriteFrames = 4;
	{
		CSpewCapture spew;
		// The calls fail at successive checks: -1 and 9 are outside the accepted player range, 0
		// is inside it but has no entity, and 3 has an entity but model 99 is unknown. The
		// expected text depends on this order.
		m_Manager.AttachTentToPlayer(-1, 3, 40, 5);
		m_Manager.AttachTentToPlayer(9, 3, 40, 5);
		m_Manager.AttachTentToPlayer(0, 3, 40, 5);
		m_Manager.AttachTentToPlayer(3, 99, 40, 5);
		m_Manager.KillAttachedTents(-1);
		m_Manager.KillAttachedTents(9);
		EXPECT_EQ(spew.Text(), "Bad client in AttachTentToPlayer()!\nBad client in AttachTentToPlayer()!\n"
							   "Couldn't get IClientEntity for 0\nNo model 99!\n"
							   "Bad client in KillAttachedTents()!\nBad client in KillAttachedTents()!\n");
		spew.Clear();
		m_Manager.KillAttachedTents(0);
		EXPECT_EQ(spew.Text(), "") << "player 0 is accepted";
	}
	EXPECT_EQ(m_Manager.ActiveCount(), 0);

	m_Manager.AttachTentToPlayer(3, 3, 40, 5);
	ASSERT_EQ(m_Manager.ActiveCount(), 1);
	C_LocalTempEntity *tent = m_Scope.Active()[0];
	EXPECT_EQ(tent->m_nPriority, 1);
	EXPECT_EQ(tent->m_nTentFlags, TENT_KEEP | TENT_FOLLOWPLAYER | TENT_ANIMATE | TENT_LOOPANIM);
	EXPECT_FLOAT_EQ(tent->m_flLastFrame, 3.0f);
	// The third argument is a height above the player's origin: 0 + 40 on z.
	EXPECT_EQ(tent->GetAbsoluteOrigin(), Vector(100, 0, 40));
	player->SetAbsoluteOrigin(Vector(200, 0, 0));
	// The entity is moved by the frame update, not by the player's own move, so a frame has to run
	// before the check.
	m_Scope.RunFrameAt(10.1f, 0.1f);
	EXPECT_EQ(tent->GetAbsoluteOrigin(), Vector(200, 0, 40));

	// Killing does not free the entity; it sets the die time to the present, 10.1. The next
	// update, at 10.2, removes it, and until then the pointer stays valid.
	m_Manager.KillAttachedTents(3);
	EXPECT_FLOAT_EQ(tent->m_flDieTime, 10.1f);
	m_Scope.RunFrameAt(10.2f, 0.1f);
	EXPECT_EQ(m_Manager.ActiveCount(), 0);
	player->ReleaseObject();
}

TEST_F(TempEntsTest, FreeAllEmptiesTheLightingGroupsAndRestartsTheirNumbers)
{
	// The count of 3 is explicit. Left to its size, a box of 8 would give (64 + 64 + 64) / 432,
	// below 1, and so no pieces.
	m_Manager.SpawnBreakPieces(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(8, 8, 8), Vector(0, 0, 0), 0, 5, 3, 2, 0);
	EXPECT_EQ(g_TentLightingGroups.Count(), 3);
	EXPECT_EQ(g_nTentLightingGroup, 3);
	// Freeing one piece drops its record.
	m_Manager.FreeTent(m_Manager.ActiveTents().Head());
	EXPECT_EQ(g_TentLightingGroups.Count(), 2);
	m_Manager.FreeAll();
	EXPECT_EQ(g_TentLightingGroups.Count(), 0);
	EXPECT_EQ(g_nTentLightingGroup, 0);
	// Without the reset in FreeAll the numbering would go on from 3 and this piece would not be in
	// group 1.
	m_Manager.SpawnBreakPieces(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(8, 8, 8), Vector(0, 0, 0), 0, 5, 1, 2, 0);
	EXPECT_EQ(g_TentLightingGroups[g_TentLightingGroups.Head()].m_nGroup, 1);
}
