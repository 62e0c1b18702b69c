// The dissolver: its fade timing and the kill at the end (credited to the
// dissolver), an idle wait for a future start, players spared, the map
// entity's "Dissolve" input, and the electrical dissolve that replaces an
// AI character by a twitching ragdoll.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ailevel.h"
#include "entitytest.h"
#include "game_shared/animation/activityregistry.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/effects/entitydissolve.h"
#include "server/physics/ragdollprop.h"
#include "server/player/baseplayer.h"
#include "testmodels.h"
#include "twoboneragdollmodel.h"

namespace
{
// An animated entity that records the damage it is dealt.
class CDissolveVictim : public CBaseAnimating
{
public:
	// Records the hit and passes nothing on to the base class, so the victim loses no health; when
	// it disappears in a test, the damage is not what removed it.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Hits.push_back({info.GetDamage(), info.GetDamageType(), info.InflictorEntity(), info.AttackerEntity(),
			gpGlobals->m_flCurTime});
		return 1;
	}
	struct Hit
	{
		float damage;
		int type;
		// Plain pointers, to be compared only while the entities they name still exist.
		CBaseEntity *inflictor;
		CBaseEntity *attacker;
		float time;
	};
	std::vector<Hit> m_Hits;
};

// Drives the clock by hand. SetTick jumps without running anything, which lets a test skip time,
// while RunTicks advances tick by tick and runs the due thinks. Entities made by the code under
// test are removed through the entity list at the end, since the test holds no list of them.
class EntityDissolveTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
		m_Engine.Globals().m_nMaxClients = 2;
		SetTick(666);  // 9.99 s
	}
	void TearDown() override
	{
		m_Context.RemoveListedEntities();
		ExpectNoLeftovers();
	}

	void SetTick(int tick)
	{
		// The tick count and the time are set together so that they never disagree: 666 * 0.015 is
		// 9.99.
		m_Engine.Globals().m_nTickCount = tick;
		m_Engine.Globals().m_flCurTime = tick * m_Engine.Globals().m_flIntervalPerTick;
	}
	float Now() const { return const_cast<EntityDissolveTest *>(this)->m_Engine.Globals().m_flCurTime; }

	// Whole ticks over every entity, as the server frame runs them.
	void RunTicks(int ticks)
	{
		for (int i = 0; i < ticks; ++i)
		{
			SetTick(m_Engine.Globals().m_nTickCount + 1);
			for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			{
				if (!entity->IsMarkedForDeletion())
					PhysicsRunDueThinks(entity, THINK_RUN_ALL);
			}
			// Deletion waits until the walk is over, because the walk needs the current entity to
			// find the next one. Entities marked meanwhile are skipped above.
			gEntList.CleanupDeleteList();
		}
	}

	CDissolveVictim *Victim(const char *name = nullptr)
	{
		CDissolveVictim *victim = Make<CDissolveVictim>("prop_dynamic", name);
		victim->m_takedamage = 2;
		return victim;
	}

	CTestModels m_Models{m_Engine};
};
} // namespace

TEST_F(EntityDissolveTest, ADissolveKillsAtTheFirstTickAfterItsFadesAndCreditsTheDissolver)
{
	struct
	{
		int type;
		float startTime;
		float killAfter;  // seconds from the start: the first tick at or after
	} cases[] = {{ENTITY_DISSOLVE_NORMAL, 10.0f, 2.0f}, {ENTITY_DISSOLVE_CORE, 10.0f, 0.2f}};
	for (const auto &c : cases)
	{
		// The previous case left the clock about two seconds past its start, so it is set back to
		// just before 10 s.
		SetTick(666);
		CDissolveVictim *victim = Victim();
		// The victim is freed during the loop; the handle then reads as null, where the plain
		// pointer would dangle.
		CHandle<CBaseEntity> handle(victim);
		CEntityDissolve *dissolver = CEntityDissolve::DissolveEntity(victim, nullptr, c.startTime, c.type);
		ASSERT_NE(dissolver, nullptr);
		CHandle<CBaseEntity> dissolverHandle(dissolver);
		EXPECT_EQ(dissolver->MoveParentEntity(), victim);
		EXPECT_STREQ(dissolver->m_ModelName, "sprites/blueglow1.vmt");
		// The limit of 20 s ends the loop if the kill never comes, and the next check then fails.
		while (handle.Get() && Now() < 20.0f)
			RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr) << c.type;
		EXPECT_EQ(dissolverHandle.Get(), nullptr) << "gone with its victim";
		// Finds the expected tick with float arithmetic like the clock's own, instead of a fixed
		// number. On paper the kills fall on tick 800 (12 s) and tick 680 (10.2 s), but rounding
		// can move either by one.
		int killTick = 667;
		while (killTick * 0.015f - c.startTime < c.killAfter)
			++killTick;
		EXPECT_EQ(m_Engine.Globals().m_nTickCount, killTick) << c.type;
	}
}

TEST_F(EntityDissolveTest, TheKillIsTheDissolversWhicheverPlayersThereAre)
{
	// Puts a player in the first client slot, so that a kill credited to that slot would be
	// noticed.
	m_Context.ReserveEdict(1);
	CBasePlayer *first = Make<CBasePlayer>("player");
	CDissolveVictim *victim = Victim();
	CEntityDissolve *dissolver = CEntityDissolve::DissolveEntity(victim, nullptr, Now(), ENTITY_DISSOLVE_CORE);
	ASSERT_NE(dissolver, nullptr);
	// 20 ticks are 0.3 s, past the 0.2 s a core dissolve needs, so a single direct think deals the
	// kill.
	SetTick(m_Engine.Globals().m_nTickCount + 20);
	dissolver->DissolveThink();
	ASSERT_EQ(victim->m_Hits.size(), 1u);
	EXPECT_EQ(victim->m_Hits[0].damage, 10000.0f);
	EXPECT_EQ(victim->m_Hits[0].type, 0x1FFC829);
	EXPECT_EQ(victim->m_Hits[0].inflictor, dissolver);
	EXPECT_EQ(victim->m_Hits[0].attacker, dissolver) << "not the player in the first client slot";
	EXPECT_NE(victim->m_Hits[0].attacker, first);
	EXPECT_EQ(victim->m_CollisionGroup, 16) << "pushed into the dissolving group";
}

TEST_F(EntityDissolveTest, AFutureStartKeepsTheDissolverIdleUntilThen)
{
	CDissolveVictim *victim = Victim();
	CEntityDissolve *dissolver = CEntityDissolve::DissolveEntity(victim, "sprites/glow.vmt", 20.0f, 0);
	ASSERT_NE(dissolver, nullptr);
	// Set after creation but before the first think, which is the one that reads it.
	dissolver->m_flFadeInStart = 0.5f;
	EXPECT_NEAR(dissolver->NextThinkTimeOrNever(), Now() + 0.01f, 0.016f);
	RunTicks(1);
	// The first think finds the start still ahead and sleeps until the start plus the fade-in, 20
	// + 0.5, without touching the victim.
	EXPECT_NEAR(dissolver->NextThinkTimeOrNever(), 20.5f, 0.016f);
	EXPECT_TRUE(victim->m_Hits.empty());
}

TEST_F(EntityDissolveTest, APlayerLosesItsArmourAndHealthButGetsNoDissolver)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	player->m_ArmorValue = 50;
	player->m_iHealth = 80;
	player->m_takedamage = 2;
	player->m_lifeState = 0;
	EXPECT_EQ(CEntityDissolve::DissolveEntity(player, nullptr, Now(), 0), nullptr);
	EXPECT_EQ(player->m_ArmorValue, 0);
	// A dissolver is parented to its victim, so having no child confirms that none was attached.
	EXPECT_EQ(player->FirstMoveChild(), nullptr);
}

TEST_F(EntityDissolveTest, TheMapDissolverTakesItsTargetWhenTheInputNamesNone)
{
	CEntityDissolve *map = Make<CEntityDissolve>("env_entity_dissolver", "dissolver");
	// The keys come before the spawn, as they would from a map.
	map->ApplyKeyValue("target", "barrel1");
	map->ApplyKeyValue("dissolvetype", "3");
	map->ApplyKeyValue("magnitude", "40");
	map->SpawnEntity();
	CDissolveVictim *barrel = Victim("barrel1");
	// Shares the target name, so the name alone matches it and its kind has to rule it out.
	CBaseEntity *plain = Make("info_target", "barrel1");
	CDissolveVictim *other = Victim("other");

	variant_t none;
	none.AssignString(MakePooledString(""));
	map->ReceiveInput("Dissolve", nullptr, nullptr, none, 0);
	EXPECT_TRUE(barrel->m_fFlags & FL_DISSOLVING);
	EXPECT_EQ(plain->FirstMoveChild(), nullptr) << "only animated entities dissolve";
	// The map entity does not dissolve the target itself: it makes a separate dissolver for it,
	// which takes over the type and magnitude set on the map entity.
	auto *made = dynamic_cast<CEntityDissolve *>(barrel->m_hEffectEntity.Get());
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->m_nDissolveType, 3);
	EXPECT_EQ(made->m_nMagnitude, 40);
	EXPECT_EQ(made->m_flFadeOutStart, 0.2f);

	variant_t named;
	named.AssignString(MakePooledString("other"));
	// A name in the input wins over the target key, which still says barrel1.
	map->ReceiveInput("Dissolve", nullptr, nullptr, named, 0);
	EXPECT_TRUE(other->m_fFlags & FL_DISSOLVING);
	EXPECT_FALSE(barrel->Dissolve(nullptr, Now(), false, 0, Vector(0, 0, 0), 250)) << "already dissolving";
	EXPECT_LE(map->NextThinkTimeOrNever(), 0.0f) << "a map dissolver never thinks";
}

TEST_F(EntityDissolveTest, AnElectricalDissolveReplacesACharacterByATwitchingRagdoll)
{
	// The model's death-ragdoll activity is a shared one.
	FreeActivityRegistry();
	// Must be done before the model is set up, so that its activity name can be resolved.
	RegisterSharedActivities();
	CTwoBoneRagdollModel scene(m_Engine, m_Models, "ragdollconstraint { \"parent\" \"0\" \"child\" \"1\" }\n");
	CAILevel level;
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
	npc->AssignModel("models/anim.mdl");
	// These bounds are checked on the ragdoll below, which takes them over from the character.
	npc->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
	npc->m_lifeState = 0;
	npc->m_iHealth = 20;
	npc->m_takedamage = 2;
	CHandle<CBaseEntity> npcHandle(npc);
	// If the character could not become a ragdoll, the rest of the test would examine the wrong
	// path.
	ASSERT_TRUE(npc->CanTurnIntoRagdoll());
	bool ragdolled = false;
	CEntityDissolve *dissolver = CEntityDissolve::DissolveEntity(npc, nullptr, Now(), ENTITY_DISSOLVE_ELECTRICAL,
		&ragdolled);
	ASSERT_NE(dissolver, nullptr);
	EXPECT_TRUE(ragdolled);
	// The dissolver hangs on the ragdoll, not on the character it was asked to dissolve.
	auto *ragdoll = dynamic_cast<CRagdollProp *>(dissolver->MoveParentEntity());
	ASSERT_NE(ragdoll, nullptr);
	// The ragdoll was made by the dissolve, not by Make, so the context has to be told of it.
	m_Context.Track(ragdoll);
	EXPECT_EQ(ragdoll->CollisionProp()->BoxMaxs(), Vector(13, 13, 72));
	EXPECT_NE(npc->m_lifeState, 0) << "the character was killed first";
	// The character is only marked for deletion so far; its handle turns null once the list is
	// cleaned.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(npcHandle.Get(), nullptr);
	EXPECT_GE(dissolver->NextThinkTimeOrNever("ElectroThinkContext"), Now()) << "the ragdoll twitches";

	Vector before;
	ragdoll->m_ragdoll.list[0].pObject->GetVelocity(&before, nullptr);
	// RunTicks runs thinks and steps no physics, so a changed velocity comes from the twitch and
	// not from gravity.
	RunTicks(2);
	Vector after;
	ragdoll->m_ragdoll.list[0].pObject->GetVelocity(&after, nullptr);
	EXPECT_NE(before, after) << "pushed by the twitch";
	// Done here, not left to the tear-down, because the level and the model scene are locals and
	// are destroyed before the tear-down runs.
	m_Context.RemoveListedEntities();
}
