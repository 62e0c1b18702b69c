/*
 * Covers what scenes and scripts ask of an NPC: finding the entity behind a scene name, walking to
 * a target key, counting as scripted movement, and letting go when a script ends or a level
 * transition begins. CTestWorld supplies solid boxes from text, either a block that leaves no room
 * for an actor or a floor to route over. The tests mostly write the NPC's script, schedule or
 * state fields directly and then make the one call whose effects they read. Those that need a
 * playing line use NpcSceneTest instead.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "npcscenetest.h"
#include "npctest.h"
#include "server/ai/ai_default.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/instancedscene.h"
#include "server/scenes/scriptedsequence.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
class NpcScriptTest : public NpcTest
{
protected:
	// A solid block around (200, 0, 0): a mark there leaves no room.
	CTestWorld m_World{"box 180 -20 -10 220 20 90\n"};
};

TEST_F(NpcScriptTest, SceneNamesResolveToTheNpcItsEnemyOrTheSingleHost)
{
	// A box text that failed to load would leave the world without its block, so this is checked
	// before anything relies on it.
	ASSERT_EQ(m_World.Problems(), 0);
	CBasePlayer *host = MakePlayer(Vector(-100, 0, 0));
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "speaker");
	CAI_BaseNPC *enemy = MakeNpc(Vector(300, 0, 0), 0.0f, "foe");
	npc->ChangeEnemy(enemy, false);
	// The rows also fix that case does not matter for "!player", that "self" works without its
	// mark, that a plain target name such as "foe" is looked up among the entities, and that an
	// unknown or empty name gives null.
	for (const auto &[name, expected] : std::vector<std::pair<const char *, CBaseEntity *>>{
			 {"!player", host}, {"!PLAYER", host}, {"!friend", host}, {"!nearestfriend", host}, {"Player", host},
			 {"!enemy", enemy}, {"!self", npc}, {"!target1", npc}, {"self", npc}, {"foe", enemy}, {"nobody", nullptr},
			 {"", nullptr}})
		EXPECT_EQ(npc->ResolveSceneTargetName(name, nullptr), expected) << name;

	// With more than one client slot no name means the host.
	m_Engine.Globals().m_nMaxClients = 2;
	for (const char *name : {"!player", "!friend", "Player"})
		EXPECT_EQ(npc->ResolveSceneTargetName(name, nullptr), nullptr) << name;
	m_Engine.Globals().m_nMaxClients = 1;
}

TEST_F(NpcScriptTest, ANameSharedByThreeEntitiesPicksAmongAllThree)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "speaker");
	std::set<CBaseEntity *> named;
	for (int i = 0; i < 3; ++i)
		named.insert(Make("info_target", "spot"));
	std::set<CBaseEntity *> seen;
	// The loop stops once three different results have turned up. With an even pick, 200 tries
	// would miss one of the three with a chance of about 3 x (2/3)^200, so the test does not fail
	// by bad luck. A null or a stranger among the results would make the sets differ.
	for (int i = 0; i < 200 && seen.size() < 3; ++i)
		seen.insert(npc->ResolveSceneTargetName("spot", nullptr));
	EXPECT_EQ(seen, named);
}

TEST_F(NpcScriptTest, TheMarkFilterPassesOverMarksWhereTheActorDoesNotFit)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f, "actor");
	// Made before the open mark, so that the search meets it first; FirstMarkSeen below depends on
	// that order. Its origin lies in the middle of the block, which spans x 180 to 220.
	CBaseEntity *blocked = Make("info_target", "mark");
	blocked->SetAbsoluteOrigin(Vector(200, 0, 0));
	CBaseEntity *open = Make("info_target", "mark");
	open->SetAbsoluteOrigin(Vector(0, 200, 0));

	CSceneFindMarkFilter filter;
	filter.SetActor(npc);
	EXPECT_EQ(npc->ResolveSceneTargetName("mark", &filter), open);
	EXPECT_EQ(filter.FirstMarkSeen(), blocked);

	// No mark fits: nothing resolves, and the first mark examined remains
	// for the caller to fall back on.
	open->SetAbsoluteOrigin(Vector(205, 0, 0));
	// A fresh filter is needed: the first one already remembers the blocked mark and would pass
	// the last check even if this search had examined nothing.
	CSceneFindMarkFilter none;
	none.SetActor(npc);
	EXPECT_EQ(npc->ResolveSceneTargetName("mark", &none), nullptr);
	EXPECT_EQ(none.FirstMarkSeen(), blocked);

	// Without an actor every mark is accepted.
	CSceneFindMarkFilter any;
	EXPECT_TRUE(any.AcceptMark(blocked));
}
class NpcRouteTest : public NpcTest
{
protected:
	// A floor slab 10 units thick with its top at z 0, reaching 600 units each way from the
	// origin.
	CTestWorld m_World{"box -600 -600 -10 600 600 0\n"};
};

TEST_F(NpcRouteTest, ATargetKeySendsTheNpcWalkingToItIdleAndWithoutItsEnemy)
{
	// A walker on the floor, and a flyer in the air.
	struct Case
	{
		int moveType;
		int capability;
		float height;
		int activity;
	} cases[] = {{MOVETYPE_STEP, bits_CAP_MOVE_GROUND, 0.0f, ACT_WALK}, {MOVETYPE_FLY, bits_CAP_MOVE_FLY, 100.0f, ACT_FLY}};
	for (const Case &c : cases)
	{
		// Each case names its spot differently, since the target is looked up by name and the spot
		// of the first case still exists in the second.
		CBaseEntity *spot = Make("info_target", c.height > 0.0f ? "high" : "low");
		spot->SetAbsoluteOrigin(Vector(-300, 0, c.height));
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, c.height), 0.0f, "walker");
		CAI_BaseNPC *enemy = MakeNpc(Vector(0, 300, 0), 0.0f, "foe");
		npc->OrSpawnFlags(SF_NPC_FALL_TO_GROUND);
		npc->StoreMoveType(c.moveType);
		npc->m_afCapability = c.capability;
		// The target is given only as a name; ReadyNPC turns it into the goal and target entity
		// checked below.
		npc->m_target = spot->m_iName;
		npc->ChangeEnemy(enemy, false);
		// Enemy and alert state are set before ReadyNPC, so that the idle state and the missing
		// enemy afterwards are its doing.
		npc->m_NPCState = NPC_STATE_ALERT;
		npc->ReadyNPC();
		EXPECT_EQ(npc->GoalEntity(), spot);
		EXPECT_EQ(npc->TargetEntity(), spot);
		EXPECT_EQ(npc->GetState(), NPC_STATE_IDLE);
		EXPECT_EQ(npc->GetEnemy(), nullptr) << "stripped";
		EXPECT_TRUE(npc->IsCurrentSchedule(SCHED_IDLE_WALK));
		CAI_Navigator *navigator = npc->GetNavigator();
		EXPECT_EQ(navigator->GetGoalType(), GOALTYPE_TARGETENT) << c.moveType;
		EXPECT_EQ(navigator->GetPath()->m_activity, c.activity) << c.moveType;
	}
	// A target no route reaches (under the floor) is refused, saying so.
	CBaseEntity *buried = Make("info_target", "buried");
	buried->SetAbsoluteOrigin(Vector(-300, 0, -200));
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	npc->m_afCapability = bits_CAP_MOVE_GROUND;
	// Set before the attempt, whose refusal is looked for in the captured text.
	developer.SetIntValue(2);
	CSpewCapture spew;
	EXPECT_FALSE(npc->RouteToTarget(buried));
	EXPECT_NE(spew.Text().find("Can't Create Route!\n"), std::string::npos) << spew.Text();
}

TEST_F(NpcScriptTest, ScriptedMovementIsAScriptedMoveOrASceneWhileItLastsAndHoldsTheNpcOnAFailedMove)
{
	struct Case
	{
		int schedule;
		float sceneTimeAhead;
		bool scripted;
	} cases[] = {
		{SCHED_SCRIPTED_WALK, 0.0f, true},
		{SCHED_SCRIPTED_RUN, 0.0f, true},
		{SCHED_SCRIPTED_CUSTOM_MOVE, 0.0f, true},
		{SCHED_SCENE_GENERIC, 2.0f, true},
		{SCHED_SCENE_GENERIC, -1.0f, false},  // the scene is over
		{SCHED_IDLE_WALK, 2.0f, false},
	};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		ASSERT_TRUE(npc->SetScheduleById(c.schedule));
		// The scene time counts only together with the scene schedule: 2 seconds ahead is still
		// running, 1 second ago is over, and SCHED_IDLE_WALK with the same 2 seconds is not
		// scripted at all. The three scripted moves count even with no time left.
		npc->m_flSceneTime = Now() + c.sceneTimeAhead;
		EXPECT_EQ(npc->InScriptedMovement(), c.scripted) << c.schedule;
		// Asked with true, the NPC may leave only when its movement is not scripted; asked with
		// false, it may leave in each row.
		EXPECT_EQ(npc->MayLeaveScriptedMovement(true), !c.scripted) << c.schedule;
		EXPECT_TRUE(npc->MayLeaveScriptedMovement(false));
		// A move that fails in scripted movement leaves the task running, to
		// be tried again; elsewhere the task fails.
		npc->GetNavigator()->OnNavFailedWithTask(FAIL_NO_ROUTE, true);
		EXPECT_EQ(npc->HasConditionBit(COND_TASK_FAILED), !c.scripted) << c.schedule;
	}
}

TEST_F(NpcScriptTest, AnIdleNpcThatIsNotGaggedSometimesWantsAnIdleSound)
{
	struct Case
	{
		int state;
		int spawnFlags;
		bool ever;
	} cases[] = {{NPC_STATE_IDLE, 0, true}, {NPC_STATE_ALERT, 0, true}, {NPC_STATE_COMBAT, 0, false},
		{NPC_STATE_IDLE, SF_NPC_GAG, false}};
	for (const Case &c : cases)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		npc->m_NPCState = c.state;
		npc->OrSpawnFlags(c.spawnFlags);
		int wishes = 0;
		// At one in a hundred, 2000 asks give about 20 wishes. The chance of none is 0.99^2000,
		// around two in a billion, and the limit of 200 is ten times the mean, so neither check
		// depends on luck.
		for (int i = 0; i < 2000; ++i)
			wishes += npc->WantsIdleSound() ? 1 : 0;
		// Once in a hundred asks: some in 2000, never all.
		EXPECT_EQ(wishes > 0, c.ever) << c.state << " " << c.spawnFlags;
		EXPECT_LT(wishes, 200);
	}
}

TEST_F(NpcScriptTest, AScriptsEndGivesBackItsEffectsAndADyingNpcLiesFlat)
{
	for (const bool dying : {false, true})
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		auto *script = Make<CAI_ScriptedSequence>("scripted_sequence", "seq");
		// The saved effects are what the script's end puts back. EF_NOINTERP is not among them, so
		// it has to be gone afterwards.
		script->m_saved_effects = EF_NOSHADOW;
		npc->SetEffectFlags(EF_NOSHADOW | EF_NOINTERP);  // what the script added
		npc->m_hCine = script;
		npc->m_lifeState = dying ? LIFE_DYING : LIFE_ALIVE;
		EXPECT_EQ(npc->EndScript(), !dying);
		EXPECT_EQ(npc->m_fEffects, EF_NOSHADOW);
		EXPECT_EQ(npc->m_hCine.Get(), nullptr);
		// Despite its name this is the whole size of the box, so z is the height and x the width.
		const Vector height = npc->CollisionProp()->BoxMaxs() - npc->CollisionProp()->BoxMins();
		EXPECT_EQ(height.z, dying ? 2.0f : 72.0f) << dying;
		EXPECT_EQ(height.x, 26.0f) << "as wide as before";
	}
	// Without a script the NPC may be stood on no longer.
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	// Taken away first, so that finding the bit afterwards proves EndScript set it.
	npc->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_STANDABLE);
	npc->EndScript();
	EXPECT_TRUE(npc->CollisionProp()->SolidFlagBits() & FSOLID_NOT_STANDABLE);
}

TEST_F(NpcScriptTest, InsideTransitionCancelsTheScriptWithForce)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	auto *script = Make<CAI_ScriptedSequence>("scripted_sequence", "seq");
	// Script and NPC are tied both ways, the script through its target and the NPC through
	// m_hCine; the test then watches the NPC's side come loose.
	script->m_hTargetEnt = npc;
	npc->m_hCine = script;
	npc->m_NPCState = NPC_STATE_SCRIPT;
	script->m_bIsTeleportingDueToMoveTo = true;  // not even this holds it
	variant_t empty;
	npc->ReceiveInput("InsideTransition", nullptr, nullptr, empty, 0);
	EXPECT_EQ(npc->m_hCine.Get(), nullptr);
}

TEST_F(NpcSceneTest, InsideTransitionInASceneStopsTheNpcsScenes)
{
	for (const bool inScene : {true, false})
	{
		CAI_BaseNPC *npc = MakeSpeaker();
		CSceneEntity *scene = PlayLine(npc);
		ASSERT_NE(scene, nullptr);
		// The schedule decides what the same input does: under SCHED_SCENE_GENERIC the scene
		// stops, under SCHED_IDLE_STAND it plays on.
		ASSERT_TRUE(npc->SetScheduleById(inScene ? SCHED_SCENE_GENERIC : SCHED_IDLE_STAND));
		variant_t empty;
		npc->ReceiveInput("InsideTransition", nullptr, nullptr, empty, 0);
		EXPECT_EQ(scene->m_bIsPlayingBack, !inScene) << inScene;
		// In the second round the scene is still playing at this point, so it is ended here by
		// hand.
		CancelActorScenes(npc, false, false, nullptr);
	}
}
} // namespace
