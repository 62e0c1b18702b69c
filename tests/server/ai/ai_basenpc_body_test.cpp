// The NPC's body and hosts as a map and a saved game meet them: its inputs
// and forced interactions, squads, hit groups, its saved state and network
// table, the humanoid's ammunition and physics-prop handling, and the search
// for a loose weapon to pick up; NPCs that may not hit players.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "actortest.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/net/sendtable.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "host/physics/physicscollision.h"
#include "listcontactsnapshot.h"
#include "nullphysicsobject.h"
#include "savedlevelbuffer.h"
#include "server/ai/ai_basehumanoid.h"
#include "server/ai/ai_default.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "server/player/basecombatweapon.h"
#include "spewcapture.h"
#include "standinphysics.h"
#include "testpairhash.h"
#include "testworld.h"
#include "weapontest.h"
#include "convarscope.h"

DECLARE_SEND_TABLE(DT_AI_BaseNPC)

namespace
{
size_t CountBodyOccurrences(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++count;
	return count;
}

class NpcBodyTest : public ActorTest
{
protected:
	void TearDown() override
	{
		g_AI_SquadManager.DeleteAllSquads();
		ActorTest::TearDown();
	}

	void Input(CBaseEntity *entity, const char *input, const variant_t &value)
	{
		entity->ReceiveInput(input, nullptr, nullptr, value, 0);
	}
	static variant_t Text(const char *text)
	{
		variant_t value;
		value.AssignString(MakePooledString(text));
		return value;
	}
};

// ---------------------------------------------------------------------------
// Inputs and forced interactions.

TEST_F(NpcBodyTest, AForcedInteractionNeedsBothWordsAndAPrefixPicksIt)
{
	CGenericActor *actor1 = MakeActor(Vector(0, 0, 0), 0.0f, "actor1");
	CGenericActor *actor2 = MakeActor(Vector(40, 0, 0), 180.0f, "actor2");
	for (CAI_BaseNPC *npc : {static_cast<CAI_BaseNPC *>(actor1), static_cast<CAI_BaseNPC *>(actor2)})
		npc->ParseScriptedNPCInteractions();
	ASSERT_EQ(actor1->m_ScriptedInteractions.Count(), 1);
	{
		CSpewCapture spew;
		Input(actor1, "ForceInteractionWithNPC", Text("actor2"));
		EXPECT_NE(spew.Text().find("generic_actor(actor1) received ForceInteractionWithNPC input with bad parameters: "
								   "actor2\nFormat should be: ForceInteractionWithNPC <target NPC> <interaction name>\n"),
			std::string::npos)
			<< spew.Text();
		Input(actor1, "ForceInteractionWithNPC", Text("actor2 wave"));
		EXPECT_NE(spew.Text().find("couldn't find an interaction named wave that entity named actor2 could run"),
			std::string::npos)
			<< spew.Text();
	}
	EXPECT_EQ(actor1->m_hForcedInteractionPartner.Get(), nullptr);

	// "gre" begins "greet": the forced interaction is made on both (the
	// partner only needs to be free to take part).
	Input(actor1, "ForceInteractionWithNPC", Text("actor2 gre"));
	EXPECT_EQ(actor1->m_hForcedInteractionPartner.Get(), actor2);
	EXPECT_EQ(actor2->m_hForcedInteractionPartner.Get(), actor1);
	EXPECT_EQ(actor1->m_iInteractionPlaying, 0);
	EXPECT_TRUE(actor1->CanRunDynamicInteraction(true));
}

TEST_F(NpcBodyTest, SetHealthWithAFloatKillsTheNpc)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	npc->StoreTakeDamageMode(2);
	npc->StoreHealth(20);
	variant_t value;
	value.AssignFloat(5.0f);
	// Through the I/O system the float first becomes the integer the input
	// declares.
	Input(npc, "SetHealth", value);
	EXPECT_EQ(npc->m_iHealth, 5);
	// The handler itself counts only an integer: a float handed to it is 0.
	inputdata_t data;
	data.value = value;
	npc->InputSetHealth(data);
	EXPECT_LE(npc->m_iHealth, 0);
}

TEST_F(NpcBodyTest, ASquadOfMutualHatersWarnsEveryThink)
{
	CAI_BaseNPC *leader = MakeNpc(Vector(0, 0, 0), 0.0f, "a");
	CAI_BaseNPC *other = MakeNpc(Vector(100, 0, 0), 0.0f, "b");
	// Walking members (a member that neither moves nor is solid is silent
	// and leads nothing).
	leader->StoreMoveType(MOVETYPE_STEP);
	other->StoreMoveType(MOVETYPE_STEP);
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("pair");
	squad->AddMember(leader);
	squad->AddMember(other);
	leader->AddEntityRelationship(other, D_HT, 0);
	CSpewCapture spew;
	leader->ValidateSquad();
	leader->ValidateSquad();
	other->ValidateSquad();  // only the leader checks
	EXPECT_EQ(CountBodyOccurrences(spew.Text(), "ERROR: Squad 'pair' has enemies in it!\n"), 2u) << spew.Text();
}

TEST_F(NpcBodyTest, AHitGroupOutsideTheTableScalesByOne)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	const CTakeDamageInfo info(nullptr, nullptr, 10.0f, DMG_GENERIC);
	for (int group : {0, 8, 10, 99, -1})
		EXPECT_EQ(npc->HitGroupDamageScale(group, info), 1.0f) << group;
}

// ---------------------------------------------------------------------------
// Persistence and the network table.

TEST_F(NpcBodyTest, ASavedScheduleWhoseTasksChangedIsNotResumed)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	ASSERT_TRUE(npc->SetScheduleById(SCHED_IDLE_STAND));
	CAI_BaseNPC *same = MakeNpc(Vector(0, 0, 0), 0.0f);
	ASSERT_TRUE(SaveAndRestoreState(npc, same));
	ASSERT_NE(same->GetCurSchedule(), nullptr);
	EXPECT_STREQ(same->GetCurSchedule()->GetName(), "SCHED_IDLE_STAND");

	AI_TaskEntry *tasks = const_cast<AI_TaskEntry *>(npc->GetCurSchedule()->GetTaskList());
	CAI_BaseNPC *changed = MakeNpc(Vector(0, 0, 0), 0.0f);
	const bool restored = SaveAndRestoreState(npc, changed, [&](char *, int) { tasks[0].flTaskData += 1.0f; });
	tasks[0].flTaskData -= 1.0f;
	ASSERT_TRUE(restored);
	EXPECT_EQ(changed->GetCurSchedule(), nullptr);
}

// Leaves the bytes of the stack below the caller's frame non-zero.
__attribute__((noinline)) void FillTheStackBelow()
{
	volatile char scratch[65536];
	for (size_t i = 0; i < sizeof(scratch); ++i)
		scratch[i] = static_cast<char>(0x5A);
}

TEST_F(NpcBodyTest, TheSavedScheduleAndSequenceNamesAreFollowedByZerosNotByWhatTheStackHeld)
{
	// The header's names are saved as their whole 128-byte fields: after each
	// name's terminator comes nothing but zeros, whatever memory the header
	// was made in held before (the saved game carries no stale bytes).
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	actor->AssignSequence(actor->FindSequenceByName("cover_low"));
	ASSERT_TRUE(actor->SetScheduleById(SCHED_IDLE_STAND));
	CGenericActor *restored = MakeActor(Vector(0, 0, 0), 0.0f);
	FillTheStackBelow();
	ASSERT_TRUE(SaveAndRestoreState(actor, restored, [](char *data, int size) {
		for (const char *name : {"SCHED_IDLE_STAND", "cover_low"})
		{
			const size_t length = strlen(name) + 1;
			const char *at = static_cast<const char *>(memmem(data, static_cast<size_t>(size), name, length));
			ASSERT_NE(at, nullptr) << name;
			ASSERT_LE(at + 128, data + size) << name;
			for (size_t i = length; i < 128; ++i)
				EXPECT_EQ(at[i], 0) << name << " byte " << i;
		}
	}));
}

TEST_F(NpcBodyTest, AMissingSequenceIsDiscardedWithAMessage)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	actor->AssignSequence(actor->FindSequenceByName("cover_low"));
	CGenericActor *restored = MakeActor(Vector(0, 0, 0), 0.0f);
	CSpewCapture spew;
	ASSERT_TRUE(SaveAndRestoreState(actor, restored, [](char *data, int size) {
		// The saved sequence name no longer names one of the model's.
		const char name[] = "cover_low";
		char *at = static_cast<char *>(memmem(data, static_cast<size_t>(size), name, sizeof(name)));
		ASSERT_NE(at, nullptr);
		at[0] = 'k';
	}));
	EXPECT_NE(spew.Text().find("Discarding missing sequence kover_low on load.\n"), std::string::npos) << spew.Text();
	EXPECT_EQ(restored->GetCurSchedule(), nullptr);
}

TEST_F(NpcBodyTest, ARestoredInteractionIndexOutsideTheListPlaysNothing)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	actor->ParseScriptedNPCInteractions();
	for (int index : {0, 1, 1000, -7})
	{
		actor->m_iInteractionPlaying = index;
		CGenericActor *restored = MakeActor(Vector(0, 0, 0), 0.0f);
		ASSERT_TRUE(SaveAndRestoreState(actor, restored));
		EXPECT_EQ(restored->m_iInteractionPlaying, index == 0 ? 0 : -1) << index;
	}
}

TEST_F(NpcBodyTest, TheNetworkTableHoldsElevenPropertiesAndTheLastDeathPose)
{
	ASSERT_EQ(DT_AI_BaseNPC.m_nProps, 11);
	const SendProp *pose = nullptr;
	bool ragdoll = false;
	for (int i = 0; i < DT_AI_BaseNPC.m_nProps; ++i)
	{
		const SendProp &prop = DT_AI_BaseNPC.m_pProps[i];
		if (!strcmp(prop.m_pszName, "m_iDeathPose"))
			pose = &prop;
		// The wire keeps its historical spelling: clients look it up by it.
		ragdoll = ragdoll || !strcmp(prop.m_pszName, "m_bImportanRagdoll");
	}
	ASSERT_NE(pose, nullptr);
	EXPECT_TRUE(ragdoll);
	EXPECT_FALSE(pose->m_nFlags & SPROP_UNSIGNED);
	EXPECT_GE((1 << (pose->m_nBits - 1)) - 1, 1023) << "a signed field of its bits holds the last pose";
}

// ---------------------------------------------------------------------------
// The humanoid.

TEST_F(NpcBodyTest, AHumanoidsClipOfThirtyIsLowAtSeven)
{
	CAI_BaseHumanoid *npc = MakeNpc<CAI_BaseHumanoid>(Vector(0, 0, 0), 0.0f);
	TestWeaponScript("weapon_npc_test", "models/v.mdl", "models/w.mdl", 30, 30, "npc_rounds");
	CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>("weapon_npc_test");
	weapon->PrecacheAssets();
	weapon->m_iPrimaryAmmoType = TestAmmoType("npc_rounds", 100);
	npc->SetActiveWeapon(weapon);
	for (const auto &[clip, low] : {std::pair{8, false}, std::pair{7, true}})
	{
		weapon->m_iClip1 = clip;
		npc->ClearConditionBit(COND_LOW_PRIMARY_AMMO);
		npc->CheckAmmoConditions();
		EXPECT_EQ(npc->HasConditionBit(COND_LOW_PRIMARY_AMMO), low) << clip;
	}
}

class CMovableObject : public CNullPhysicsObject
{
public:
	float GetMass() const override { return m_flMass; }
	float m_flMass = 45.0f;
};

TEST_F(NpcBodyTest, ALightCrateInTheWayIsIgnoredByNavigationForTwoAndAHalfSeconds)
{
	CAI_BaseHumanoid *npc = MakeNpc<CAI_BaseHumanoid>(Vector(0, 0, 0), 0.0f);
	CBaseEntity *crate = Make("info_target", "crate");
	crate->SetCollisionBounds(Vector(-20, -14, -14), Vector(20, 14, 14));
	crate->SetMoveKind(MOVETYPE_VPHYSICS);
	CMovableObject object;
	crate->AssignPhysicsObject(&object);
	npc->GetNavigator()->m_hLastBlockingEnt = crate;
	EXPECT_FALSE(npc->NoteMoveBlocked(MOVE_BLOCKED_BY_ENTITY)) << "the navigator handles the obstruction as usual";
	EXPECT_FLOAT_EQ(crate->m_flNavIgnoreUntilTime, Now() + 2.5f);

	// Heavier than 50 units of mass, it stays in the way.
	crate->m_flNavIgnoreUntilTime = 0.0f;
	object.m_flMass = 60.0f;
	npc->NoteMoveBlocked(MOVE_BLOCKED_BY_ENTITY);
	EXPECT_EQ(crate->m_flNavIgnoreUntilTime, 0.0f);
	crate->AssignPhysicsObject(nullptr);
}
} // namespace

namespace
{
class WeaponSearchTest : public NpcTest
{
protected:
	CWieldableWeapon *LooseWeapon(const Vector &origin)
	{
		CWieldableWeapon *weapon = Make<CWieldableWeapon>("weapon_loose");
		weapon->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 4));
		weapon->SetAbsoluteOrigin(origin);
		return weapon;
	}

	// A floor, and a slab 40 to 60 units over the floor at x 150 to 250.
	CTestWorld m_World{"box -600 -600 -10 600 600 0\nbox 150 -20 40 250 20 60\n"};
};

TEST_F(WeaponSearchTest, AWeaponUnderALowSlabIsPassedOverForOneTheHullFitsOver)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 1), 0.0f);
	LooseWeapon(Vector(200, 0, 1));
	CWieldableWeapon *open = LooseWeapon(Vector(-300, 0, 1));
	EXPECT_EQ(npc->FindUsableWeapon(Vector(540, 540, 100)), open);
}

TEST_F(WeaponSearchTest, TheNearestWeaponWinsWhereTheHullFitsOverBoth)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 1), 0.0f);
	CWieldableWeapon *near = LooseWeapon(Vector(0, 200, 1));
	LooseWeapon(Vector(-300, 0, 1));
	EXPECT_EQ(npc->FindUsableWeapon(Vector(540, 540, 100)), near);
}

TEST_F(WeaponSearchTest, AGatheringLooksForABetterWeaponEveryTwoSecondsOrEverySecondInThePlayersSquad)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 1), 0.0f);
	npc->m_afCapability = bits_CAP_USE_WEAPONS;
	npc->m_NPCState = NPC_STATE_IDLE;
	LooseWeapon(Vector(0, 200, 1));
	auto gather = [npc]() {
		npc->ClearConditionBit(COND_BETTER_WEAPON_AVAILABLE);
		npc->m_bForceConditionsGather = true;
		npc->CollectConditions();
		return npc->HasConditionBit(COND_BETTER_WEAPON_AVAILABLE);
	};
	EXPECT_TRUE(gather());
	EXPECT_FLOAT_EQ(npc->m_flNextWeaponSearchTime, Now() + 2.0f);
	SetTime(Now() + 1.5f);
	EXPECT_FALSE(gather()) << "not yet";

	// Unarmed in the player's squad: every second.
	SetTime(Now() + 1.0f);
	MakePooledString("player_squad");
	npc->StoreMoveType(MOVETYPE_STEP);
	g_AI_SquadManager.CreateSquad("player_squad")->AddMember(npc);
	EXPECT_TRUE(gather());
	EXPECT_FLOAT_EQ(npc->m_flNextWeaponSearchTime, Now() + 1.0f);
	g_AI_SquadManager.DeleteAllSquads();

	// Nothing in reach: no condition, and the next search still waits.
	SetTime(Now() + 5.0f);
	npc->SetAbsoluteOrigin(Vector(0, -500, 1));
	EXPECT_FALSE(gather());
	EXPECT_FLOAT_EQ(npc->m_flNextWeaponSearchTime, Now() + 2.0f);
}

// An NPC whose capabilities and feelings towards everyone are set by hand.
class CHandSetNpc : public CAI_BaseNPC
{
public:
	int CapabilityBits() override { return m_nCapabilities; }
	int RelationTo(CBaseEntity *) override { return m_nRelation; }
	int m_nCapabilities = 0;
	int m_nRelation = D_NU;
};

class NpcShotTest : public NpcTest
{
};

TEST_F(NpcShotTest, AnNpcThatMayNotHitPlayersMissesThemUnlessItHatesThem)
{
	struct Case
	{
		int capabilities, relation, healthAfter;
	} cases[] = {
		{0, D_NU, 80},
		{bits_CAP_NO_HIT_PLAYER, D_NU, 100},
		{bits_CAP_NO_HIT_PLAYER, D_LI, 100},
		{bits_CAP_NO_HIT_PLAYER, D_HT, 80},
	};
	CBasePlayer *player = MakePlayer(Vector(0, 0, 0));
	player->StoreTakeDamageMode(2);
	for (const Case &c : cases)
	{
		player->StoreHealth(100);
		CHandSetNpc *npc = MakeNpc<CHandSetNpc>(Vector(200, 0, 0), 180.0f);
		npc->m_nCapabilities = c.capabilities;
		npc->m_nRelation = c.relation;
		CTraceResult trace{};
		ResetMultiDamage();
		player->TakeTracedHit(CTakeDamageInfo(npc, npc, 20, DMG_BULLET), Vector(-1, 0, 0), &trace);
		ApplyPendingMultiDamage();
		EXPECT_EQ(player->m_iHealth, c.healthAfter) << c.capabilities << " " << c.relation;
	}
}

TEST_F(NpcShotTest, SightFromTheEnemysEyesPassesOverTheEnemyAndWhatDoesNotBlockSight)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	CAI_BaseNPC *enemy = MakeNpc(Vector(300, 0, 0), 180.0f);
	CBaseEntity *crate = Make("info_target");
	npc->ChangeEnemy(enemy, true);
	const Vector place(0, 100, 64);
	// A line the traced entity would block, unless the filter passes over it.
	m_Engine.SetTraceResult(0.5f, enemy);
	EXPECT_FALSE(npc->SightBlockedBetween(enemy->GetEyePoint(), place));
	EXPECT_TRUE(npc->SightBlockedBetween(Vector(300, 50, 64), place)) << "not from the enemy's eyes";
	m_Engine.SetTraceResult(0.5f, crate);
	EXPECT_TRUE(npc->SightBlockedBetween(enemy->GetEyePoint(), place));
	crate->AddEngineFlags(EFL_DONTBLOCKLOS);
	EXPECT_FALSE(npc->SightBlockedBetween(enemy->GetEyePoint(), place));
}
} // namespace

namespace
{
// The NPC's physics shadow, touching what the test lists.
class CContactShadow final : public CNullPhysicsObject
{
public:
	void *GetGameData() const override { return m_pEntity; }
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_vecPosition;
		if (angles)
			angles->Init();
	}
	float GetMass() const override { return m_flMass; }
	bool IsAsleep() const override { return false; }
	IPhysicsContactSnapshot *CreateContactSnapshot() override { return CListContactSnapshot::Create(m_Contacts); }
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override { CListContactSnapshot::Destroy(snapshot); }

	CBaseEntity *m_pEntity = nullptr;
	Vector m_vecPosition{0.0f, 0.0f, 0.0f};
	float m_flMass = 20.0f;
	std::vector<ListedContact> m_Contacts;
};

class NpcContactTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pSavedPairs = std::exchange(g_pEntityPairHash, &m_Pairs);
	}
	void TearDown() override
	{
		for (CBaseEntity *entity : m_Assigned)
			entity->AssignPhysicsObject(nullptr);
		m_Context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		g_pEntityPairHash = m_pSavedPairs;
		NpcTest::TearDown();
	}
	void Assign(CBaseEntity *entity, CContactShadow *object)
	{
		object->m_pEntity = entity;
		entity->AssignPhysicsObject(object);
		m_Assigned.push_back(entity);
	}

	// A stepping NPC whose shadow touches a moving light prop (its "crate")
	// at the top of the hull, right over the shadow's centre.
	CAI_BaseNPC *NpcUnderCrate()
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		npc->StoreMoveType(MOVETYPE_STEP);
		m_pCrateEntity = Make("info_target", "crate");
		m_pCrateEntity->SetMoveKind(MOVETYPE_VPHYSICS);
		Assign(npc, &m_Shadow);
		Assign(m_pCrateEntity, &m_Crate);
		m_Shadow.m_vecPosition = Vector(0, 0, 36);
		m_Crate.m_vecPosition = Vector(0, 0, 39);
		m_Shadow.m_Contacts.push_back({&m_Crate, Vector(0, 0, 73), Vector(0, 0, 1), 100.0f});
		npc->m_bCheckContacts = true;
		return npc;
	}

	CTestPairHash m_Pairs;
	IPhysicsObjectPairHash *m_pSavedPairs = nullptr;
	std::vector<CBaseEntity *> m_Assigned;
	CContactShadow m_Shadow, m_Crate;
	CBaseEntity *m_pCrateEntity = nullptr;
};
} // namespace

TEST_F(NpcContactTest, AMovingLightPropOnTheNpcsHeadGetsAHalfSecondSolverFromItsThink)
{
	CAI_BaseNPC *npc = NpcUnderCrate();
	npc->RunNPCThink();
	CPhysicsNPCSolver *solver = CPhysicsNPCSolver::First();
	ASSERT_NE(solver, nullptr);
	EXPECT_EQ(solver->m_hNPC.Get(), npc);
	EXPECT_EQ(solver->m_hEntity.Get(), m_pCrateEntity);
	EXPECT_EQ(solver->m_separationDuration, 0.5f);
	EXPECT_TRUE(npc->m_bCheckContacts) << "still touched: looked at again";
}

TEST_F(NpcContactTest, WithTheAutomaticContactSolverOffNoSolverIsEverMade)
{
	ConVar *solverSwitch = dynamic_cast<ConVar *>(ConVar_FindCommandBase("ai_auto_contact_solver"));
	ASSERT_NE(solverSwitch, nullptr);
	CVarScope off(*solverSwitch, "0");
	CAI_BaseNPC *npc = NpcUnderCrate();  // on, its think makes a solver (above)
	for (int think = 0; think < 3; ++think)
	{
		npc->RunNPCThink();
		SetTime(Now() + 0.1f);
	}
	EXPECT_EQ(CPhysicsNPCSolver::First(), nullptr);
	EXPECT_TRUE(npc->m_bCheckContacts) << "left for when the solver is switched on";
}

TEST_F(NpcContactTest, AShadowLeftBehindByAQuarterOfTheBoxIsPutBackUnderTheNpc)
{
	CStandInPhysicsEnvironment environment;
	CPhysicsCollision collision;
	IPhysicsEnvironment *saved = std::exchange(g_pPhysicsEnvironment, &environment);
	IPhysicsCollision *savedCollision = std::exchange(g_pCollisionModels, &collision);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	npc->StoreMoveType(MOVETYPE_STEP);
	npc->CollisionProp()->SetSolidKind(SOLID_BBOX);
	npc->SetupPhysicsHull();
	auto *shadow = dynamic_cast<CStandInPhysicsObject *>(npc->PhysicsObject());
	const float distance = shadow ? shadow->TeleportDistance() : -1.0f;
	npc->ReleasePhysicsObject();
	g_pPhysicsEnvironment = saved;
	g_pCollisionModels = savedCollision;
	ASSERT_NE(shadow, nullptr);
	EXPECT_FLOAT_EQ(distance, (26.0f + 26.0f) / 4.0f);
	EXPECT_TRUE(npc->m_bCheckContacts);
}

TEST_F(NpcBodyTest, APlayerPushingAnNpcPushesTheLikedNpcsInLineToo)
{
	struct Case
	{
		const char *name;
		float speed;
		int buttons;
		int spawnFlags;
		int playerFlags;
		bool pushed, ahead;
	} cases[] = {
		{"walks into it", 100.0f, 0, 0, 0, true, true},
		{"creeps without keys", 40.0f, 0, 0, 0, false, false},
		{"creeps holding forward", 40.0f, IN_FORWARD, 0, 0, true, true},
		{"the NPC may not be pushed", 100.0f, 0, SF_NPC_NO_PLAYER_PUSHAWAY, 0, false, false},
		{"a player no one targets", 100.0f, 0, 0, FL_NOTARGET, false, false},
	};
	CBasePlayer *player = MakePlayer(Vector(-50, 0, 0));
	for (const Case &c : cases)
	{
		CAI_BaseNPC *ally = MakeNpc(Vector(0, 0, 0), 0.0f, "ally");
		CAI_BaseNPC *ahead = MakeNpc(Vector(60, 0, 0), 0.0f, "ahead");
		CAI_BaseNPC *aside = MakeNpc(Vector(0, 60, 0), 0.0f, "aside");
		ahead->AddEntityRelationship(ally, D_LI, 0);
		aside->AddEntityRelationship(ally, D_LI, 0);
		ally->OrSpawnFlags(c.spawnFlags);
		player->m_fFlags = c.playerFlags;
		player->m_nButtons = c.buttons;
		player->SetAbsoluteVelocity(Vector(c.speed, 0, 0));
		ally->OnPlayerPush(player);
		EXPECT_EQ(ally->HasConditionBit(COND_PLAYER_PUSHING), c.pushed) << c.name;
		EXPECT_EQ(ahead->HasConditionBit(COND_PLAYER_PUSHING), c.ahead) << c.name;
		EXPECT_FALSE(aside->HasConditionBit(COND_PLAYER_PUSHING)) << c.name << ": out of the push's line";
		for (CAI_BaseNPC *npc : {ally, ahead, aside})
			UTIL_RemoveEntity(npc);
	}
}

namespace
{
// An NPC that is moving while the test says so.
class CAvoidedNpc : public CAI_BaseNPC
{
public:
	bool IsMovingNow() override { return m_bMovingNow; }
	bool m_bMovingNow = false;
};
} // namespace

// Players are asked to avoid an NPC they must yield to (scripted, in a
// script or a scene) only while it moves and their box touches its box;
// once on, avoidance stays while the boxes touch, whatever the NPC does.
// Avoiding, the NPC's collision group becomes 18 (players pass), else 9.
TEST_F(NpcBodyTest, PlayersAvoidAMovingScriptedNpcWhileTheirBoxesTouch)
{
	CBasePlayer *player = MakePlayer(Vector(20, 0, 0));
	CAvoidedNpc *npc = MakeNpc<CAvoidedNpc>(Vector(0, 0, 0), 0.0f);
	npc->SetCollisionGroupValue(COLLISION_GROUP_NPC);
	const struct
	{
		const char *name;
		int state;
		bool moving;
		float playerX;  // the NPC's box spans x -13..13, the player's -16..16 about its origin
		int maxClients;
		bool avoided;
	} cases[] = {
		{"an idle NPC on the move", NPC_STATE_IDLE, true, 20.0f, 1, false},
		{"a scripted NPC standing still", NPC_STATE_SCRIPT, false, 20.0f, 1, false},
		{"a scripted NPC on the move, touched", NPC_STATE_SCRIPT, true, 20.0f, 1, true},
		{"still touched after it stopped and left the script", NPC_STATE_IDLE, false, 20.0f, 1, true},
		{"the player stepped away", NPC_STATE_IDLE, false, 100.0f, 1, false},
		{"a scripted NPC on the move, not touched", NPC_STATE_SCRIPT, true, 100.0f, 1, false},
		{"touched in a game of two slots", NPC_STATE_SCRIPT, true, 20.0f, 2, false},
	};
	for (const auto &c : cases)
	{
		m_Engine.Globals().m_nMaxClients = c.maxClients;
		npc->m_NPCState = c.state;
		npc->m_bMovingNow = c.moving;
		player->SetAbsoluteOrigin(Vector(c.playerX, 0, 0));
		npc->UpdatePlayerAvoidance();
		EXPECT_EQ(npc->m_bPerformAvoidance, c.avoided) << c.name;
		EXPECT_EQ(npc->m_CollisionGroup, c.avoided ? 18 : COLLISION_GROUP_NPC) << c.name;
	}
	m_Engine.Globals().m_nMaxClients = 1;
}

// A forced crouch outlasts every request to stand: EndCrouch refuses and the
// NPC keeps its crouched eyes, also when it breaks into a run.
TEST_F(NpcBodyTest, AForcedCrouchIsKeptByEndCrouch)
{
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
	npc->m_afCapability |= bits_CAP_DUCK;
	npc->WantCrouch();
	ASSERT_TRUE(npc->BeginCrouch());
	npc->m_bForceCrouch = true;
	EXPECT_FALSE(npc->EndCrouch());
	npc->OnChangeActivity(ACT_RUN);
	EXPECT_TRUE(npc->IsCrouchingNow());
	EXPECT_TRUE(npc->m_bCrouchDesired);
	EXPECT_EQ(npc->GetEyePoint(), Vector(0, 0, 40));

	npc->m_bForceCrouch = false;
	EXPECT_TRUE(npc->EndCrouch());
	EXPECT_FALSE(npc->IsCrouchingNow());
	EXPECT_FALSE(npc->m_bCrouchDesired);
	EXPECT_EQ(npc->GetEyePoint(), Vector(0, 0, 64));
}

namespace
{
class ObstacleDistanceTest : public NpcTest
{
protected:
	// A floor (top at z 0), a wall 50 high at x 200, a tall one at x 1000 and
	// one at y 300.
	CTestWorld m_World{"box -2000 -2000 -10 2000 2000 0\nbox 200 -100 0 220 100 50\n"
					   "box 1000 -2000 0 1020 2000 500\nbox -100 300 0 100 320 500\n"};
};
} // namespace

// How far the NPC sees along a direction from a height over its origin: the
// invalid vector looks along its eyes, the largest float starts at its eyes.
TEST_F(ObstacleDistanceTest, TheDistanceIsTheSightLineFromTheHeightToTheFirstObstacle)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 1), 0.0f);
	const Vector eyes(FLT_MAX, FLT_MAX, FLT_MAX);
	const struct
	{
		float yaw;
		Vector direction;
		float height;
		float distance;
	} cases[] = {
		{0.0f, Vector(1, 0, 0), 10.0f, 200.0f},      // the low wall
		{0.0f, Vector(1, 0, 0), FLT_MAX, 1000.0f},   // from the eyes (z 65): over it
		{0.0f, Vector(1, 0, 0), 60.0f, 1000.0f},     // from 60 over the origin, over it too
		{90.0f, eyes, 10.0f, 300.0f},                // along the eyes: facing +y
		{0.0f, Vector(0, 0, -1), 10.0f, 11.0f},      // down to the floor
	};
	for (const auto &c : cases)
	{
		npc->SetAbsoluteAngles(QAngle(0.0f, c.yaw, 0.0f));
		EXPECT_NEAR(npc->DistanceToObstacleAlong(c.direction, c.height), c.distance, 0.05f)
			<< c.yaw << " " << c.height;
	}
}
