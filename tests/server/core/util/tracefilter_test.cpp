// Trace filters: the shared rules, the owner relation, each filter kind's
// decisions, the flagged-entity enumerator and the clips against players.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/ivphysics.h"
#include "entitytest.h"
#include "host/physics/physics.h"
#include "game_shared/util/tracefilter.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"

namespace
{
// An entity whose character kind a test chooses.
class CKindEntity : public CBaseEntity
{
public:
	bool IsNonPlayerCharacter() override { return m_bNpc; }
	int GetRelationshipClass() override { return m_nRelationship; }
	// The group that is refused is compared exactly, so the default of -1 lets
	// COLLISION_GROUP_NONE and COLLISION_GROUP_DEBRIS through until a test sets it.
	bool CollidesWithGroup(int group, int mask) const override { return group != m_nRefusedGroup; }
	bool m_bNpc = false;
	int m_nRelationship = 0;
	int m_nRefusedGroup = -1;
};

// Traces clipped to one entity hit it halfway when it is the one chosen.
class CClipEngine : public CFakeEngine
{
public:
	void ClipRayToEntity(const CTraceRay &ray, uint32 mask, IHandleEntity *entity, CTraceResult *trace) override
	{
		// Recorded before the lookup, so a clip against an entity without a fraction still counts
		// as a call.
		m_ClipMasks.push_back(mask);
		// The result is reset first, which makes an entity missing from m_Fractions come back as a
		// clean miss instead of keeping what the caller had in the trace.
		EmptyTraceResult(ray, trace);
		auto found = m_Fractions.find(entity);
		if (found == m_Fractions.end())
			return;
		trace->m_flFraction = found->second;
		trace->m_pEnt = static_cast<CBaseEntity *>(entity);
	}
	std::map<IHandleEntity *, float> m_Fractions;
	std::vector<uint32> m_ClipMasks;
};
} // namespace

class TraceFilterTest : public EntityTest<CClipEngine>
{
protected:
	CKindEntity *Entity(const char *classname = "prop_test") { return Make<CKindEntity>(classname); }
};

TEST_F(TraceFilterTest, StandardRulesFollowTheMask)
{
	CKindEntity *plain = Entity();
	CKindEntity *mover = Entity("func_door");
	mover->m_MoveType = MOVETYPE_PUSH;
	CKindEntity *glass = Entity("func_glass");
	glass->m_nRenderMode = 2;
	CKindEntity *brush = Entity("func_wall");
	// A brush model and SOLID_BSP together make this entity the one that MASK_SOLID_BRUSHONLY
	// still accepts, where the plain entity is refused.
	brush->m_nModelIndex = static_cast<int16>(m_Engine.AddModel("*1", MODEL_TYPE_BRUSH));
	brush->CollisionProp()->SetSolidKind(SOLID_BSP);

	struct Case
	{
		CBaseEntity *entity;
		int mask;
		bool accepted;
	};
	// The door and glass rows come in pairs that differ by a single contents bit, so a change in
	// the answer can come from nothing but that bit: MOVEABLE for the pushing mover, WINDOW for
	// the entity with a render mode set.
	const Case cases[] = {
		{plain, MASK_SOLID_BASE, true},
		{plain, MASK_SOLID_BRUSHONLY, false},   // no characters bit: only brush models
		{brush, MASK_SOLID_BRUSHONLY, true},
		{mover, MASK_SOLID_BASE, true},
		{mover, MASK_SOLID_BASE & ~CONTENTS_MOVEABLE, false},
		{glass, MASK_SOLID_BASE, true},
		{glass, MASK_SOLID_BASE & ~CONTENTS_WINDOW, false},
		{nullptr, 0, true},                       // no entity: accepted
	};
	for (const Case &c : cases)
		EXPECT_EQ(TraceStandardRulesAccept(c.entity, c.mask), c.accepted) << c.mask;
}

TEST_F(TraceFilterTest, OwnerAndOwnedArePassedOver)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	CKindEntity *weapon = Entity("weapon_gun");
	// The owner link is tested from both ends below: a filter for the player refuses its weapon,
	// and a filter for the weapon refuses its player. The unrelated entity shows that the filter
	// does not simply refuse everything.
	weapon->AssignOwner(player);
	CKindEntity *other = Entity();

	CTraceFilterSimple fromPlayer(player, COLLISION_GROUP_NONE);
	EXPECT_FALSE(fromPlayer.AcceptsEntity(player, MASK_SHOT));
	EXPECT_FALSE(fromPlayer.AcceptsEntity(weapon, MASK_SHOT));
	EXPECT_TRUE(fromPlayer.AcceptsEntity(other, MASK_SHOT));
	CTraceFilterSimple fromWeapon(weapon, COLLISION_GROUP_NONE);
	EXPECT_FALSE(fromWeapon.AcceptsEntity(player, MASK_SHOT));

	CTraceFilterSkipTwoEntities two(other, weapon, COLLISION_GROUP_NONE);
	EXPECT_FALSE(two.AcceptsEntity(other, MASK_SHOT));
	EXPECT_FALSE(two.AcceptsEntity(player, MASK_SHOT));  // the second entity's owner
	EXPECT_STREQ(two.GetDeclaredClassName(), "CTraceFilterSkipTwoEntities");

	// The line-of-sight filter passes over both its entities and over
	// entities that do not block sight.
	CKindEntity *third = Entity();
	// This kind reports the class name of CTraceFilterSkipTwoEntities, not one of its own, so code
	// that tells filters apart by declared name cannot single it out.
	CTraceFilterLOS sight(other, COLLISION_GROUP_NONE, weapon);
	EXPECT_STREQ(sight.GetDeclaredClassName(), "CTraceFilterSkipTwoEntities");
	EXPECT_FALSE(sight.AcceptsEntity(weapon, MASK_SHOT));
	EXPECT_TRUE(sight.AcceptsEntity(third, MASK_SHOT));
	// The same entity was accepted just above, so the refusal that follows comes from this flag
	// alone.
	third->AddEngineFlags(EFL_DONTBLOCKLOS);
	EXPECT_FALSE(sight.AcceptsEntity(third, MASK_SHOT));
}

TEST_F(TraceFilterTest, GameRulesDecideBetweenGroups)
{
	CKindEntity *debris = Entity();
	debris->m_CollisionGroup = 10;
	CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
	EXPECT_TRUE(filter.AcceptsEntity(debris, MASK_SOLID_BASE));  // no rules: every pair collides
	// Constructing the rules is enough to put them in force: the same filter, entity and mask now
	// give the opposite answer.
	CTestGameRules rules;
	EXPECT_FALSE(filter.AcceptsEntity(debris, MASK_SOLID_BASE));
}

TEST_F(TraceFilterTest, HullSweepsPassOverTheirHierarchyAndPairs)
{
	CKindEntity *parent = Entity();
	CKindEntity *mover = Entity();
	CKindEntity *child = Entity();
	CKindEntity *owned = Entity();
	CKindEntity *stranger = Entity();
	// Builds the chain parent, mover, child, with a further entity owned by the child. The filter
	// is made for the middle link, so it has to look up, down and across to an owned entity.
	AttachChild(parent, mover);
	AttachChild(mover, child);
	owned->AssignOwner(child);

	CTraceFilterEntity filter(mover, COLLISION_GROUP_NONE);
	EXPECT_STREQ(filter.GetDeclaredClassName(), "CTraceFilterEntity");
	// The root is the top of the hierarchy, not the mover itself.
	EXPECT_EQ(filter.m_pRootParent, parent);
	for (CBaseEntity *entity : {static_cast<CBaseEntity *>(parent), static_cast<CBaseEntity *>(child),
			 static_cast<CBaseEntity *>(owned), static_cast<CBaseEntity *>(mover)})
		EXPECT_FALSE(filter.AcceptsEntity(entity, MASK_SOLID_BASE)) << entity->GetClassname();
	EXPECT_TRUE(filter.AcceptsEntity(stranger, MASK_SOLID_BASE));

	CTraceFilterEntityIgnoreOther ignoring(mover, stranger, COLLISION_GROUP_NONE);
	EXPECT_FALSE(ignoring.AcceptsEntity(stranger, MASK_SOLID_BASE));

	// The physics' pair table: a pair that must not collide is passed over.
	CPhysicsObjectPairHash pairs;
	// The table is a local object, so the global pointer must be put back before the test ends or
	// it would dangle. The checks in between are EXPECTs, which do not return early and skip the
	// restore.
	IPhysicsObjectPairHash *saved = g_pEntityPairHash;
	g_pEntityPairHash = &pairs;
	// The pair goes in before the filter is built, because m_bCheckCollisionPairs is already
	// settled once the constructor has run. The mover is named second here and is still found.
	pairs.AddObjectPair(stranger, mover);
	CTraceFilterEntity paired(mover, COLLISION_GROUP_NONE);
	EXPECT_TRUE(paired.m_bCheckCollisionPairs);
	EXPECT_FALSE(paired.AcceptsEntity(stranger, MASK_SOLID_BASE));
	CTraceFilterEntity unpaired(child, COLLISION_GROUP_NONE);
	EXPECT_FALSE(unpaired.m_bCheckCollisionPairs);
	g_pEntityPairHash = saved;
}

TEST_F(TraceFilterTest, ListCharactersWaterAndPassFilters)
{
	CKindEntity *listed = Entity();
	CKindEntity *npc = Entity();
	npc->m_bNpc = true;
	CKindEntity *classTwo = Entity();
	// This entity answers false to IsNonPlayerCharacter, so its refusal below rests on the
	// relationship class alone.
	classTwo->m_nRelationship = 2;
	CKindEntity *water = Entity("func_water");
	water->CollisionProp()->AddSolidFlags(FSOLID_VOLUME_CONTENTS);
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");

	CTraceFilterSimpleList list(COLLISION_GROUP_NONE);
	list.AddPassedEntity(listed);
	EXPECT_FALSE(list.AcceptsEntity(listed, MASK_SOLID_BASE));
	EXPECT_TRUE(list.AcceptsEntity(npc, MASK_SOLID_BASE));
	// The list filter reports its base kind's name.
	EXPECT_STREQ(list.GetDeclaredClassName(), "CTraceFilterSimple");

	CTraceFilterNoNPCsOrPlayer noCharacters(nullptr, COLLISION_GROUP_NONE);
	EXPECT_TRUE(noCharacters.AcceptsEntity(listed, MASK_SOLID_BASE));
	for (CBaseEntity *entity : {static_cast<CBaseEntity *>(npc), static_cast<CBaseEntity *>(classTwo),
			 static_cast<CBaseEntity *>(player)})
		EXPECT_FALSE(noCharacters.AcceptsEntity(entity, MASK_SOLID_BASE));

	CWaterTraceFilter waterFilter;
	EXPECT_TRUE(waterFilter.AcceptsEntity(water, MASK_WATER));
	EXPECT_FALSE(waterFilter.AcceptsEntity(listed, MASK_WATER));
	EXPECT_FALSE(waterFilter.AcceptsEntity(nullptr, MASK_WATER));

	CTracePassFilter pass(listed);
	EXPECT_FALSE(pass.AcceptsEntity(listed, MASK_SOLID_BASE));
	EXPECT_TRUE(pass.AcceptsEntity(npc, MASK_SOLID_BASE));
	// The pass filter also applies the standard rules: this entity is not the passed one, but it
	// has no brush model and the mask lacks the characters bit.
	EXPECT_FALSE(pass.AcceptsEntity(npc, MASK_SOLID_BRUSHONLY));
}

TEST_F(TraceFilterTest, FlaggedEnumeratorKeepsWhatFitsAndStops)
{
	std::vector<CBaseEntity *> entities;
	// One entity more than the list holds, so the last one, index 512, finds the list full and
	// must stop the enumeration without being stored.
	for (int i = 0; i < 513; ++i)
		entities.push_back(Entity());
	std::vector<CBaseEntity *> list(512);
	// A flag mask of 0 keeps every entity offered.
	CFlaggedEntitiesEnum all(list.data(), 512, 0);
	int stopped = -1;
	for (int i = 0; i < 513 && stopped < 0; ++i)
	{
		if (all.EnumerateElement(entities[i]) == ITERATION_STOP)
			stopped = i;
	}
	EXPECT_EQ(stopped, 512);
	EXPECT_EQ(all.GetCount(), 512);
	EXPECT_EQ(list[511], entities[511]);

	entities[3]->m_fFlags = FL_ONGROUND;
	// The list is reused from its start with room for four. Entities without the flag take up no
	// room, so 513 calls store one entity and none of them asks to stop.
	CFlaggedEntitiesEnum grounded(list.data(), 4, FL_ONGROUND);
	for (CBaseEntity *entity : entities)
		EXPECT_EQ(grounded.EnumerateElement(entity), ITERATION_CONTINUE);
	EXPECT_EQ(grounded.GetCount(), 1);
	EXPECT_EQ(list[0], entities[3]);
}

TEST_F(TraceFilterTest, LinesAreClippedToLivingPlayersNearThem)
{
	m_Engine.Globals().m_nMaxClients = 3;
	CBasePlayer *players[4] = {};
	for (int i = 1; i <= 3; ++i)
	{
		m_Context.ReserveEdict(i);
		players[i] = Make<CBasePlayer>("player");
		players[i]->CollisionProp()->SetSolidKind(SOLID_BBOX);
		players[i]->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	}
	// The line runs along x at height 0. An origin at -36 centres the 72-unit box on it, so the
	// first player is 10 units off to the side and the second 200.
	players[1]->SetAbsoluteOrigin(Vector(100, 10, -36));   // near the line
	players[2]->SetAbsoluteOrigin(Vector(50, 200, -36));   // too far
	players[3]->SetAbsoluteOrigin(Vector(60, 0, -36));     // near, but dead
	players[3]->m_lifeState = 2;
	// The far and the dead player get smaller fractions than the first one, so either would win
	// the trace if it were wrongly clipped.
	m_Engine.m_Fractions = {{players[1], 0.5f}, {players[2], 0.2f}, {players[3], 0.1f}};

	CTraceResult trace;
	EmptyTraceResult(CTraceRay(), &trace);
	trace.m_flFraction = 0.8f;
	// The starting fraction of 0.8 gives way to the nearer 0.5. The mask is passed without
	// CONTENTS_HITBOX, and the recorded mask shows that the helper adds the bit itself.
	UTIL_ClipTraceToPlayers(Vector(0, 0, 0), Vector(200, 0, 0), MASK_SHOT & ~CONTENTS_HITBOX, nullptr, &trace);
	EXPECT_EQ(trace.m_pEnt, players[1]);
	EXPECT_EQ(trace.m_flFraction, 0.5f);
	// A single call means the other two players were ruled out before the engine was asked.
	ASSERT_EQ(m_Engine.m_ClipMasks.size(), 1u);
	EXPECT_EQ(m_Engine.m_ClipMasks[0], static_cast<uint32>(MASK_SHOT));

	// A filter that refuses the player keeps the result.
	CTraceFilterSimple passPlayer(players[1], COLLISION_GROUP_NONE);
	trace.m_flFraction = 0.8f;
	trace.m_pEnt = nullptr;
	UTIL_ClipTraceToPlayers(Vector(0, 0, 0), Vector(200, 0, 0), MASK_SHOT, &passPlayer, &trace);
	EXPECT_EQ(trace.m_pEnt, nullptr);
	EXPECT_EQ(trace.m_flFraction, 0.8f);

	// A box clipped to an entity that does not collide with the group: nothing.
	CKindEntity *debris = Entity();
	debris->m_nRefusedGroup = COLLISION_GROUP_DEBRIS;
	m_Engine.m_Fractions[debris] = 0.25f;
	UTIL_ClipBoxToEntity(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), debris,
		COLLISION_GROUP_DEBRIS, &trace);
	// The trace came in at 0.8 and leaves at 1.0, so a refused group yields an empty result and
	// not the old one. The next call differs in the group alone and does hit at 0.25.
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_EQ(trace.m_pEnt, nullptr);
	UTIL_ClipBoxToEntity(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), debris,
		COLLISION_GROUP_NONE, &trace);
	EXPECT_EQ(trace.m_flFraction, 0.25f);
}
