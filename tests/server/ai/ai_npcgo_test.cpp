// The NPC's debug shapes: the bits that act ("npc_destroy", "npc_kill") and
// those that draw (the selection box unless "ai_no_select_box", the view
// cone, the focus lines, the enemy memory).
#include <gtest/gtest.h>

#include <string>

#include "convarscope.h"
#include "game_shared/entity/takedamageinfo.h"
#include "npctest.h"
#include "recordingoverlay.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/player/basecombatweapon.h"
#include "spewcapture.h"

namespace
{
// An NPC that notes each kill and its attacker.
class CKillNotedNpc : public CAI_BaseNPC
{
public:
	// Notes the call before handing it to the base class, so the NPC still dies in the usual way.
	void HandleKilled(const CTakeDamageInfo &info) override
	{
		++m_nKills;
		m_pAttacker = info.AttackerEntity();
		CAI_BaseNPC::HandleKilled(info);
	}
	int m_nKills = 0;
	CBaseEntity *m_pAttacker = nullptr;
};

// Puts a recording overlay in place of the global one for the length of a test, so that drawn
// shapes can be counted and read. The old pointer is kept and put back, because the recorder is a
// member and ends with the fixture.
class NpcDebugShapesTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
	}
	void TearDown() override
	{
		debugoverlay = m_pSavedOverlay;
		// The squad manager is global, so squads made by a test are deleted here, while the NPCs
		// in them have not yet gone through the base teardown.
		g_AI_SquadManager.DeleteAllSquads();
		NpcTest::TearDown();
	}
	void Draw(CAI_BaseNPC *npc)
	{
		// Drops the shapes of the draw before, so each check sees one draw only.
		m_Overlay.Reset();
		npc->DrawDebugShapes();
	}

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
};
} // namespace

TEST_F(NpcDebugShapesTest, TheKillBitKillsOnceWithTheLocalPlayerOrElseTheNpcAsAttacker)
{
	// With one client there is a local player to blame. With two, nobody is the local player and
	// the NPC is its own attacker. Nothing in the loop removes the first pass's player, so the
	// client count must decide, not whether a player exists.
	for (const int clients : {1, 2})
	{
		m_Engine.Globals().m_nMaxClients = clients;
		CBasePlayer *player = clients == 1 ? MakePlayer(Vector(300, 0, 0)) : nullptr;
		CKillNotedNpc *npc = MakeNpc<CKillNotedNpc>(Vector(0, 0, 0), 0.0f);
		npc->StoreTakeDamageMode(2);
		// The selection bit is set too, as it would add a box if drawing went on after the kill.
		npc->m_debugOverlays |= OVERLAY_NPC_KILL_BIT | OVERLAY_NPC_SELECTED_BIT;
		Draw(npc);
		EXPECT_EQ(npc->m_nKills, 1) << clients;
		EXPECT_EQ(npc->m_pAttacker, player ? static_cast<CBaseEntity *>(player) : npc) << clients;
		EXPECT_FALSE(npc->m_debugOverlays & OVERLAY_NPC_KILL_BIT);
		EXPECT_TRUE(m_Overlay.m_Boxes.empty()) << "nothing is drawn after the kill";
		Draw(npc);
		EXPECT_EQ(npc->m_nKills, 1) << "the bit acts once";
	}
}

TEST_F(NpcDebugShapesTest, TheDestroyBitDropsTheWeaponGivesUpTheSlotAndRemovesTheNpcAtItsNextThink)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>("weapon_npc_test");
	npc->EquipWeapon(weapon);
	ASSERT_EQ(npc->ActiveWeapon(), weapon);
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("guards");
	squad->AddMember(npc);
	// Both ends of the range are the same id, so this is the one slot the NPC can take and later
	// has to give up.
	ASSERT_TRUE(npc->OccupySquadSlotRange(GLOBAL_IDS_BASE, GLOBAL_IDS_BASE));

	npc->m_debugOverlays |= OVERLAY_NPC_ZAP_BIT;
	Draw(npc);
	EXPECT_EQ(npc->ActiveWeapon(), nullptr);
	EXPECT_EQ(weapon->OwnerCharacter(), nullptr) << "dropped into the world";
	EXPECT_EQ(npc->m_iMySquadSlot, -1);
	EXPECT_EQ(npc->m_iHealth, 0);
	// The NPC is not deleted during the draw, only given a removing think function due at the
	// current tick, so its fields can still be read here.
	EXPECT_EQ(npc->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
	EXPECT_EQ(npc->NextThinkTickOf(), m_Engine.Globals().m_nTickCount);
}

TEST_F(NpcDebugShapesTest, ASelectedNpcHasItsRedBoxUnlessItIsSwitchedOffButStillPrintsItsLines)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	Draw(npc);
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 1u);
	const CRecordingOverlay::Box &box = m_Overlay.m_Boxes[0];
	// Red with an alpha of 20, so the box is mostly see-through.
	EXPECT_EQ((std::vector<int>{box.r, box.g, box.b, box.a}), (std::vector<int>{255, 0, 0, 20}));

	CVarScope noBox(*dynamic_cast<ConVar *>(ConVar_FindCommandBase("ai_no_select_box")), "1");
	Draw(npc);
	EXPECT_TRUE(m_Overlay.m_Boxes.empty());
	CSpewCapture spew;
	// Text goes through the console output, not the overlay, and does not depend on the box
	// setting.
	CAI_BaseNPC::PrintDebugLine(npc, "still here\n");
	EXPECT_NE(spew.Text().find("still here"), std::string::npos);
}

TEST_F(NpcDebugShapesTest, TheViewConeFocusAndMemoryBitsDrawTheirShapes)
{
	MakePlayer(Vector(-200, 0, 0));  // the viewer, looking along +x at the guard
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "guard");
	CAI_BaseNPC *enemy = MakeNpc(Vector(300, 0, 0), 180.0f, "enemy");
	npc->ChangeEnemy(enemy, false);
	// Remembered at 280 while the enemy stands at 300, so the label's position below shows that
	// memory is drawn and not the real place.
	npc->GetEnemyMemory()->NoteSighting(enemy, Vector(280, 0, 0), 0.0f, true);

	// Assigned rather than added with |=, so each part of the test draws the shapes of one bit
	// alone.
	npc->m_debugOverlays = OVERLAY_NPC_VIEWCONE_BIT;
	Draw(npc);
	ASSERT_EQ(m_Overlay.m_Triangles.size(), 3u) << "both edges of the view and its middle";
	// The edges come first and are red; the middle comes last and is green.
	EXPECT_EQ(m_Overlay.m_Triangles[0].r, 255);
	EXPECT_EQ(m_Overlay.m_Triangles[2].g, 255);
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 1u) << "the eyes";
	EXPECT_EQ(m_Overlay.m_Boxes[0].a, 128);

	npc->m_debugOverlays = OVERLAY_NPC_FOCUS_BIT;
	Draw(npc);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 1u) << "no target: only the enemy's line";
	EXPECT_EQ(m_Overlay.m_Lines[0].to, enemy->GetEyePoint());
	EXPECT_EQ(m_Overlay.m_Lines[0].r, 255);

	npc->m_debugOverlays = OVERLAY_NPC_ENEMIES_BIT;
	Draw(npc);
	ASSERT_EQ(m_Overlay.m_Texts.size(), 1u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "Current Enemy");
	EXPECT_EQ(m_Overlay.m_Texts[0].position, Vector(280, 0, 0)) << "at the remembered place";
	// Eluding changes the label's text and colour, but the enemy remains the current one.
	npc->MarkEnemyEluded();
	Draw(npc);
	ASSERT_EQ(m_Overlay.m_Texts.size(), 1u);
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "Current Enemy (Eluded)");
	EXPECT_EQ(m_Overlay.m_Texts[0].b, 255);
}
