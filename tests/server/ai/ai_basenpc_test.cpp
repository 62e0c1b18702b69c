// The NPC's life: the pose it dies in, what its death tells its squad and
// its scenes, the spawn idle of an NPC that waits for a script, and what it
// gives the game's aim and speech.
#include <gtest/gtest.h>

#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "levelregistries.h"
#include "npcscenetest.h"
#include "npctest.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/core/entity/responsecriteria.h"
#include "server/effects/deathpose.h"
#include "server/scenes/scriptedsequence.h"
#include "testmodels.h"
#include "testpaths.h"

namespace
{
// An NPC that notes which squadmate left, and one that takes no death pose.
class CSquadNotedNpc : public CAI_BaseNPC
{
public:
	// Keeps just the latest member it was told of, and does not pass the call on to the base
	// class.
	void NoteSquadChange(CAI_BaseNPC *member) override { m_pLeft = member; }
	CAI_BaseNPC *m_pLeft = nullptr;
};
class CNoPoseNpc : public CAI_BaseNPC
{
public:
	bool UsesDeathPoses() override { return false; }
};

// A model with an idle, a pre-action idle and the four sides' death poses.
MdlModel PoseModel()
{
	MdlModel model = testmodels::OneBoneModel("poses");
	const char *const sequences[][2] = {{"idle", "ACT_IDLE"}, {"crouch_wait", ""}, {"die_front", "ACT_DIE_FRONTSIDE"},
		{"die_back", "ACT_DIE_BACKSIDE"}, {"die_left", "ACT_DIE_LEFTSIDE"}, {"die_right", "ACT_DIE_RIGHTSIDE"}};
	for (const auto &entry : sequences)
	{
		MdlSequence sequence;
		sequence.label = entry[0];
		sequence.activity = entry[1];
		// crouch_wait has no activity and gets weight 0, so it is reached by its label and not
		// through an activity. The idle and the four death poses can be found either way.
		sequence.activityWeight = entry[1][0] ? 1 : 0;
		model.sequences.push_back(sequence);
	}
	return model;
}

class NpcLifecycleTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_World.Precache();
		// The model has to be known to the engine before MakePosed assigns it to an NPC.
		ASSERT_NE(m_Models.Add("models/poses.mdl", PoseModel()), 0);
	}
	void TearDown() override
	{
		// The squads belong to a global manager, not to the fixture, so they are deleted here,
		// before the base class tears down the rest.
		g_AI_SquadManager.DeleteAllSquads();
		NpcTest::TearDown();
	}
	template <class T = CAI_BaseNPC>
	T *MakePosed(const Vector &origin, const char *name = nullptr)
	{
		// Yaw 0 makes each posed NPC face +x, on which the front, back, left and right of the
		// death test depend.
		T *npc = MakeNpc<T>(origin, 0.0f, name);
		npc->AssignModel("models/poses.mdl");
		return npc;
	}

	testlevel::CWorld m_World;
	CTestModels m_Models{m_Engine};
};
} // namespace

TEST_F(NpcLifecycleTest, TheDeathPoseIsTheSideOfTheHitAndTheFrameItsHitGroup)
{
	// The force points away from the shooter, so a push towards -x is a hit from the front, and
	// one towards -y came from +y, the left side of an NPC facing +x. The frame follows the hit
	// group: 1 and 2 keep their number, 7 gives 6 and 9 gives 1.
	struct Case
	{
		Vector force;  // the push of the killing hit (facing +x)
		int hitGroup;
		int damageType;
		bool posed;
		const char *sequence;  // null: no pose
		int frame;
	} cases[] = {
		{Vector(-100, 0, 0), 2, DMG_BULLET, true, "die_front", 2},
		{Vector(100, 0, 0), 1, DMG_BULLET, true, "die_back", 1},
		{Vector(0, -100, 0), 7, DMG_CLUB, true, "die_left", 6},
		{Vector(0, 100, 0), 9, DMG_BULLET, true, "die_right", 1},
		{Vector(-100, 0, 0), 2, DMG_BULLET | DMG_HELD_KILL, true, nullptr, 0},  // held: no pose
		{Vector(-100, 0, 0), 2, DMG_BULLET, false, nullptr, 0},                  // the class takes none
	};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = c.posed ? MakePosed(Vector(0, 0, 0)) : MakePosed<CNoPoseNpc>(Vector(0, 0, 0));
		// Set before the kill, so that the rows without a pose show that HandleKilled left it at
		// -1.
		npc->m_iDeathPose = -1;
		// The hit group is read from the NPC and is not part of the damage info, so it has to be
		// stored before HandleKilled.
		npc->SetLastHitGroup(c.hitGroup);
		CTakeDamageInfo info(nullptr, nullptr, 10.0f, c.damageType);
		info.SetDamageForce(c.force);
		npc->HandleKilled(info);
		EXPECT_EQ(npc->m_iDeathPose, c.sequence ? npc->FindSequenceByName(c.sequence) : -1)
			<< c.force.x << "," << c.force.y << " group " << c.hitGroup;
		EXPECT_EQ(npc->m_iDeathFrame, c.frame) << c.hitGroup;
	}
}

TEST_F(NpcLifecycleTest, ADyingMemberLeavesItsSquadTellingTheOthersAndAnIdleOneNamesItsKiller)
{
	CBasePlayer *killer = MakePlayer(Vector(300, 0, 0));
	for (const int state : {NPC_STATE_IDLE, NPC_STATE_ALERT})
	{
		CAI_BaseNPC *red1 = MakeNpc(Vector(0, 0, 0), 0.0f, "red1");
		CSquadNotedNpc *red2 = MakeNpc<CSquadNotedNpc>(Vector(100, 0, 0), 0.0f, "red2");
		// The second round needs another name, because "reds" still exists in the manager with its
		// red2 as a member.
		CAI_Squad *squad = g_AI_SquadManager.CreateSquad(state == NPC_STATE_IDLE ? "reds" : "blues");
		squad->AddMember(red1);
		squad->AddMember(red2);
		// The state at the time of death decides whether the killer is remembered, so it is set
		// before the cleanup.
		red1->m_NPCState = state;

		// Called directly, without any damage, so what follows is the work of the cleanup alone.
		red1->CleanupOnDeath(killer, true);
		EXPECT_EQ(squad->m_nMembers, 1) << state;
		EXPECT_FALSE(squad->IsMember(red1));
		EXPECT_EQ(red1->m_pSquad, nullptr);
		EXPECT_EQ(red2->m_pLeft, red1) << "the rest of the squad is told";
		// Only an NPC killed idle, with no danger known, reports where it died.
		EXPECT_EQ(red1->GetEnemyMemory()->HoldsMemoryOf(killer), state == NPC_STATE_IDLE) << state;
	}
}

TEST_F(NpcLifecycleTest, AnNpcWaitingForAScriptStandsInTheSpawnScriptsIdleFromItsSpawn)
{
	// The script is made before any NPC, since the NPC looks for it while it is being initialized.
	auto *script = Make<CAI_ScriptedSequence>("scripted_sequence", "seq");
	script->ApplyKeyValue("m_iszEntity", "waiter");
	script->ApplyKeyValue("m_iszIdle", "crouch_wait");
	script->OrSpawnFlags(SF_SCRIPT_START_ON_SPAWN);
	struct Case
	{
		const char *name;
		int spawnFlags;
		const char *sequence;
	} cases[] = {
		{"waiter", SF_NPC_WAIT_FOR_SCRIPT, "crouch_wait"},
		{"waiter", 0, "idle"},                        // not waiting: its own idle
		{"other", SF_NPC_WAIT_FOR_SCRIPT, "idle"},    // no script for it
	};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakePosed(Vector(0, 0, 0), c.name);
		// The flag must be on before InitializeNPC, which is where the spawn idle is chosen.
		npc->OrSpawnFlags(c.spawnFlags);
		npc->InitializeNPC();
		EXPECT_EQ(npc->m_nSequence, npc->FindSequenceByName(c.sequence)) << c.name << " " << c.spawnFlags;
	}
}

TEST_F(NpcLifecycleTest, AutoAimGoesForTheBodyAsSeenFromTheOrigin)
{
	// Placed away from the world's origin, so that a point taken from the wrong origin would show
	// up in the comparison.
	CAI_BaseNPC *npc = MakeNpc(Vector(10, 20, 0), 0.0f);
	const Vector centre = npc->AutoAimCentre();
	EXPECT_EQ(centre, npc->GetAimPointBody(npc->CurrentAbsOrigin(), false));
	EXPECT_NE(centre, npc->GetWorldCentre());
}

TEST_F(NpcLifecycleTest, SpeechCriteriaTellTheTimeSinceThePlayerWasSeenAndTheEnemysDistance)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *enemy = MakeNpc(Vector(300, 0, 0), 180.0f);
	// Each call fills a new set, so the answer reflects the NPC as it is at that moment. "(none)"
	// keeps a missing criterion apart from one whose value is "-1".
	auto criteria = [npc](const char *name) {
		AI_ResponseCriteria set;
		npc->AddResponseCriteria(set);
		const int index = set.FindCriterion(name);
		return std::string(index == -1 ? "(none)" : set.GetValue(index));
	};
	// Both criteria are present from the start, and -1 stands for a player not yet seen and for
	// having no enemy.
	EXPECT_EQ(criteria("timesinceseenplayer"), "-1");
	EXPECT_EQ(criteria("distancetoenemy"), "-1");
	npc->m_flLastSawPlayerTime = Now() - 2.5f;
	npc->ChangeEnemy(enemy, false);
	// The values are text with six decimals: 2.5 seconds since the sighting, and the 300 units
	// between the two NPCs.
	EXPECT_EQ(criteria("timesinceseenplayer"), "2.500000");
	EXPECT_EQ(criteria("distancetoenemy"), "300.000000");
}

TEST_F(NpcSceneTest, TheScenesOfAnNpcThatDiesAreCancelled)
{
	CAI_BaseNPC *npc = MakeSpeaker();
	CSceneEntity *scene = PlayLine(npc);
	ASSERT_NE(scene, nullptr);
	// There is neither a killer nor a squad here; the scene has to end all the same.
	npc->CleanupOnDeath(nullptr, false);
	EXPECT_FALSE(scene->m_bIsPlayingBack);
}

namespace
{
// The squad fight's soldiers (tests/fixtures/npcs/models/soldier.tmdl) as
// squad "reds", red1 playing a line.
class SoldierDeathTest : public NpcSceneTest
{
protected:
	void SetUp() override
	{
		NpcSceneTest::SetUp();
		m_World.Precache();
		MdlModel model;
		std::string error;
		ASSERT_TRUE(testmodels::ModelFromTextFile(ZYR_FIXTURE_DIR "/npcs/models/soldier.tmdl", model, error)) << error;
		ASSERT_NE(m_Models.Add("models/soldier.mdl", model, &error), 0) << error;
	}
	void TearDown() override
	{
		g_AI_SquadManager.DeleteAllSquads();
		NpcSceneTest::TearDown();
	}
	CSquadNotedNpc *MakeRed(const char *name, const Vector &origin)
	{
		// Each soldier gets a slot of its own, 50, 51 and 52 in this test, reserved just before
		// the entity is made.
		m_Context.ReserveEdict(50 + m_nReds++);
		auto *red = Make<CSquadNotedNpc>("npc_test_soldier", name);
		red->AssignModel("models/soldier.mdl");
		red->SetAbsoluteOrigin(origin);
		// 40 health against the 100 damage of the shot below, so one hit is enough to kill.
		red->StoreHealth(40);
		red->StoreTakeDamageMode(2);
		red->m_lifeState = LIFE_ALIVE;
		return red;
	}

	testlevel::CWorld m_World;
	CTestModels m_Models{m_Engine};
	int m_nReds = 0;
};
} // namespace

TEST_F(SoldierDeathTest, Red1KilledByAChestShotLeavesTheSquadTellsTheOthersEndsItsLineAndTakesItsPose)
{
	CSquadNotedNpc *red1 = MakeRed("red1", Vector(0, 0, 0));
	CSquadNotedNpc *red2 = MakeRed("red2", Vector(700, -150, 0));
	CSquadNotedNpc *red3 = MakeRed("red3", Vector(700, 150, 0));
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("reds");
	for (CAI_BaseNPC *red : {red1, red2, red3})
		squad->AddMember(red);
	// The line runs for 5 seconds and no time passes before the shot, so it is still playing when
	// red1 dies.
	CSceneEntity *scene = PlayLine(red1, Event("gesture", "reload", 0.0f, 5.0f, Param("gesture_reload")));
	ASSERT_NE(scene, nullptr);

	// A bullet from the front (red1 faces +x) into the chest, hit group 2,
	// more than its health.
	CTraceResult trace = {};
	trace.m_pEnt = red1;
	trace.m_nHitGroup = 2;  // the soldier's spine2 box
	trace.m_vecEnd = Vector(0, 0, 60);
	CTakeDamageInfo shot(nullptr, nullptr, 100.0f, DMG_BULLET);
	shot.SetDamageForce(Vector(-1000, 0, 0));
	shot.SetDamagePosition(trace.m_vecEnd);
	// A traced hit is only gathered at first and reaches the NPC when the pending damage is
	// applied. The reset drops anything gathered earlier, so just this shot counts.
	ResetMultiDamage();
	red1->TakeTracedHit(shot, Vector(-1, 0, 0), &trace);
	ApplyPendingMultiDamage();

	// An assertion and not an expectation, because the checks below mean nothing if red1 survived.
	ASSERT_NE(red1->m_lifeState, LIFE_ALIVE);
	EXPECT_FALSE(squad->IsMember(red1));
	EXPECT_EQ(squad->m_nMembers, 2);
	EXPECT_EQ(red1->m_pSquad, nullptr);
	EXPECT_EQ(red2->m_pLeft, red1);
	EXPECT_EQ(red3->m_pLeft, red1);
	EXPECT_FALSE(scene->m_bIsPlayingBack) << "the line ends with red1";
	// Checked by itself because a missing sequence is also -1: without this line, a model lacking
	// die_front would let the comparison below pass with no pose at all.
	EXPECT_NE(red1->m_iDeathPose, -1);
	EXPECT_EQ(red1->m_iDeathPose, red1->FindSequenceByName("die_front"));
	EXPECT_EQ(red1->m_iDeathFrame, 2) << "the chest";
}
