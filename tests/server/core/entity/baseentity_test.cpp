/*
 * Checks the basic behaviour of CBaseEntity against a fake engine: edict and memory bookkeeping,
 * name matching, transmit state, inputs, parenting, line of sight and fading. Tests create
 * entities through the fixture's Make, which hands them to the test context for an edict and a
 * place in the global list, then set members directly and read back the entity, its edict or what
 * the engine recorded. CProbeEntity stands in for ordinary entities and logs the uses and deaths
 * it is told about. Removal has two steps: entities are queued first and destroyed by Cleanup, so
 * members may be read in between but not after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/pointentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// A base entity that records what it receives. Its members are public so that a test can set up a
// state without going through key values or inputs.
class CProbeEntity : public CBaseEntity
{
public:
	explicit CProbeEntity(bool serverOnly = false) : CBaseEntity(serverOnly) {}

	// Lets a test pass an entity off as a player, for instance for the "!player" name pattern,
	// without building a CBasePlayer.
	bool IsPlayerClass() const override { return m_bPlayer; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override
	{
		// Stored and not passed on to the base class, so a probe ends the chain of use forwarding.
		m_Uses.push_back(useType);
		m_pLastActivator = activator;
	}
	void NoticeEntityDeath(CBaseEntity *victim) override { m_Deaths.push_back(victim); }

	bool m_bPlayer = false;
	std::vector<int> m_Uses;
	CBaseEntity *m_pLastActivator = nullptr;
	// Raw pointers, meant for identity checks. A victim recorded here is destroyed at the next
	// Cleanup, so don't follow the pointer after that.
	std::vector<CBaseEntity *> m_Deaths;
};

// Entities with edicts in the global list, removed again after each test.
class BaseEntityTest : public EntityTest<>
{
protected:
	// Creates an entity of type T and finishes it under the given class name and optional target
	// name. T needs a constructor that can be called without arguments, so server-only entities
	// are chosen by the flag here and not by a constructor argument.
	template <class T = CProbeEntity>
	T *Make(const char *classname, const char *name = nullptr, bool serverOnly = false)
	{
		T *entity = new T();
		// The flag has to be in place before Finish, because an entity marked server-only ends up
		// without an edict.
		if (serverOnly)
			entity->AddEngineFlags(EFL_SERVER_ONLY);
		return m_Context.Finish(entity, classname, name);
	}

	// Removes what was queued for removal now.
	void Cleanup() { gEntList.CleanupDeleteList(); }
};

// Builds input data whose value is left as variant_t's default; tests that need a value assign it
// afterwards.
inputdata_t Input(CBaseEntity *activator, CBaseEntity *caller, int outputID = 0)
{
	inputdata_t data;
	data.pActivator = activator;
	data.pCaller = caller;
	data.nOutputID = outputID;
	return data;
}
} // namespace

// ---------------------------------------------------------------------------
// Memory and engine-interface operations

TEST_F(BaseEntityTest, EntitiesLiveInZeroedEngineMemoryAndGiveItBack)
{
	CProbeEntity *entity = Make("info_target");
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 1);
	EXPECT_EQ(entity->m_flGravity, 0.0f);  // not written by the constructor: the engine's zeroes
	// Kept in a local because the entity can't be asked for its edict once it has been destroyed.
	// The edict itself remains readable.
	ServerEdict *edict = entity->GetEdict();
	ASSERT_NE(edict, nullptr);
	// The edict must point back at the entity through both interfaces. The cast matters, since the
	// IServerUnknown part of the object may lie at another address than the entity pointer.
	EXPECT_EQ(edict->m_pUnk, static_cast<IServerUnknown *>(entity));
	EXPECT_EQ(edict->m_pNetworkable, entity->GetNetworkObject());

	// This only queues the entity. The memory block is given back and the edict becomes free when
	// Cleanup runs.
	UTIL_RemoveEntity(entity);
	Cleanup();
	EXPECT_EQ(m_Engine.LiveEntityBlocks(), 0);
	EXPECT_TRUE(edict->IsFree());
}

TEST_F(BaseEntityTest, HandleSerialGoesIntoTheEdict)
{
	CProbeEntity *entity = Make("info_target");
	const CBaseHandle listed = entity->GetEntityHandle();
	CBaseHandle handle(entity->EntityIndex(), 0x7ABC);
	entity->SetEntityHandle(handle);
	EXPECT_EQ(entity->GetEntityHandle(), handle);
	// The edict keeps the low ten bits of the serial: 0x7ABC & 0x3FF is 0x2BC.
	EXPECT_EQ(entity->GetEdict()->m_NetworkSerialNumber, 0x7ABC & 0x3FF);
	// Put back the list's handle so that tear-down finds the entity.
	entity->SetEntityHandle(listed);
}

TEST_F(BaseEntityTest, ModelNumberReportsOnlyAChangeAndAlwaysRefreshesTransmitState)
{
	CProbeEntity *entity = Make("info_target");
	entity->m_ModelName = MakePooledString("models/box.mdl");
	// Starts a new frame so that the change records counted below begin empty, whatever creating
	// the entity may have recorded.
	m_Engine.BeginFrame();
	// The index is already 0 from the zeroed memory, so no change is recorded. The transmit state
	// is still worked out again and gives "don't send", as there is a model name but no index.
	entity->SetModelNumber(0);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 0);
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_DONTSEND);

	entity->SetModelNumber(5);
	EXPECT_EQ(entity->GetModelNumber(), 5);
	EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, FL_EDICT_PVSCHECK);
	ASSERT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 1);
	// The change is recorded as the byte offset of the member inside CBaseEntity, so this also
	// fixes which member was reported.
	EXPECT_EQ(g_pSharedChangeInfo->m_ChangeInfos[0].m_ChangeOffsets[0], offsetof(CBaseEntity, m_nModelIndex));
}

TEST_F(BaseEntityTest, EntityFromIndexOfAnIndexWithoutEdictIsTheWorld)
{
	// Makes the next entity finished take edict 0, the slot of the world.
	m_Context.ReserveEdict(0);
	CProbeEntity *world = Make("worldspawn");
	ASSERT_EQ(world->EntityIndex(), 0);

	// An index below or beyond the edict range, or a null edict, falls back to the world. An index
	// in range whose edict has no entity gives null instead, as 700 does below.
	EXPECT_EQ(EntityFromIndex(-1), world);
	EXPECT_EQ(EntityFromIndex(MAX_EDICTS), world);
	EXPECT_EQ(EntityFromEdict(nullptr), world);
	EXPECT_EQ(EntityFromIndex(700), nullptr);  // an edict without an entity
}

// ---------------------------------------------------------------------------
// Names

TEST_F(BaseEntityTest, TargetNamePatterns)
{
	struct Case
	{
		const char *name;
		const char *pattern;
		bool matches;
	};
	// Comparison ignores case and ends at the first star, whatever follows it: "d*xyz" matches
	// "door" because the "d" agrees before the star, while "do*" fails on "dx" at the second
	// letter. Without a star the whole name must agree. An entity without a name matches an empty
	// pattern or one that starts with a star.
	const Case cases[] = {
		{"door", "door*", true},   {"door1", "door*", true}, {"DOOR_b", "door*", true}, {"door1", "door", false},
		{"door", "door1", false},  {"door", "DOOR", true},   {"door", "*", true},       {"door", "", false},
		{"door", "d*xyz", true},   {"dx", "do*", false},     {nullptr, "*", true},      {nullptr, "", true},
		{nullptr, "door", false},  {nullptr, "*x", true},
	};
	for (const Case &c : cases)
	{
		CProbeEntity *entity = Make("info_target", c.name);
		EXPECT_EQ(entity->TargetNameMatches(c.pattern), c.matches)
			<< (c.name ? c.name : "(none)") << " ~ " << c.pattern;
	}
}

TEST_F(BaseEntityTest, PlayerPatternMatchesPlayersOnly)
{
	// Both entities are literally named "!player", so the results show that the pattern asks for
	// the player class and does not fall back to comparing the text.
	CProbeEntity *player = Make("player", "!player");
	player->m_bPlayer = true;
	CProbeEntity *other = Make("info_target", "!player");
	EXPECT_TRUE(player->TargetNameMatches("!player"));
	EXPECT_TRUE(player->TargetNameMatches("!PLAYER"));
	EXPECT_FALSE(other->TargetNameMatches("!player"));
	// Class names know no special pattern.
	EXPECT_FALSE(player->ClassnameMatches("!player"));
	EXPECT_TRUE(player->ClassnameMatches("play*"));
}

TEST_F(BaseEntityTest, DebugLabelTargetsAndTargetLookup)
{
	CProbeEntity *named = Make("info_target", "spot");
	CProbeEntity *unnamed = Make("info_target");
	CProbeEntity *bare = Make("info_target");
	// With neither a target name nor a class name, the label must come out as an empty string and
	// not as a null pointer.
	bare->m_iClassname = nullptr;
	EXPECT_STREQ(CBaseEntity::GetDebugLabel(nullptr), "<<null>>");
	EXPECT_STREQ(CBaseEntity::GetDebugLabel(named), "spot");
	EXPECT_STREQ(CBaseEntity::GetDebugLabel(unnamed), "info_target");
	EXPECT_STREQ(CBaseEntity::GetDebugLabel(bare), "");

	EXPECT_FALSE(unnamed->TargetsName("spot"));
	// Without m_target there is nothing to look for, and the lookup gives null.
	EXPECT_EQ(unnamed->FindMyTarget(), nullptr);
	// A different case on purpose: both the comparison and the lookup must ignore it.
	unnamed->m_target = MakePooledString("SPOT");
	EXPECT_TRUE(unnamed->TargetsName("spot"));
	EXPECT_FALSE(unnamed->TargetsName(nullptr));
	EXPECT_EQ(unnamed->FindMyTarget(), named);
}

// Keys are found by their external name, ignoring case. The value arrives with the type the field
// was declared with, so a reader must check FieldType before relying on it.
TEST_F(BaseEntityTest, ReadKeyFieldReadsKeysAndOutputsOnly)
{
	CProbeEntity *entity = Make("prop", "crate");
	entity->m_iHealth = 42;
	// Doesn't fit a signed byte: read back as a signed character, 200 becomes 200 - 256 = -56.
	entity->m_nRenderMode = 200;
	variant_t value;
	ASSERT_TRUE(entity->ReadKeyField("HEALTH", &value));
	EXPECT_EQ(value.FieldType(), FIELD_INTEGER);
	EXPECT_EQ(value.Int(), 42);
	ASSERT_TRUE(entity->ReadKeyField("rendermode", &value));
	EXPECT_EQ(value.FieldType(), FIELD_CHARACTER);
	EXPECT_EQ(value.Int(), -56);  // sign-extended
	ASSERT_TRUE(entity->ReadKeyField("classname", &value));
	EXPECT_STREQ(value.ToText(), "prop");
	ASSERT_TRUE(entity->ReadKeyField("OnUser1", &value));
	EXPECT_EQ(value.FieldType(), FIELD_VOID);  // an output is not a value type
	EXPECT_FALSE(entity->ReadKeyField("SetTeam", &value));   // an input
	EXPECT_FALSE(entity->ReadKeyField("m_iHealth", &value)); // a member name
}

// ---------------------------------------------------------------------------
// Transmission

TEST_F(BaseEntityTest, TransmitStates)
{
	// One row is a full set of the things that decide the transmit state, with the state expected
	// from them.
	struct Case
	{
		int modelIndex;
		bool modelName;
		int effects;
		bool child;
		int engineFlags;
		int state;
	};
	// The force-check flag outweighs a missing model, as its row has neither index nor name and is
	// still checked against the PVS. Hiding with EF_NODRAW stops sending unless something is
	// attached to the entity.
	const Case cases[] = {
		{5, true, 0, false, 0, FL_EDICT_PVSCHECK},
		{1, true, 0, false, 0, FL_EDICT_ALWAYS},                       // the world
		{5, true, 0, false, EFL_IN_SKYBOX, FL_EDICT_ALWAYS},
		{0, true, 0, false, 0, FL_EDICT_DONTSEND},                     // no model index
		{5, false, 0, false, 0, FL_EDICT_DONTSEND},                    // no model name
		{0, false, 0, false, EFL_FORCE_CHECK_TRANSMIT, FL_EDICT_PVSCHECK},
		{5, true, EF_NODRAW, false, 0, FL_EDICT_DONTSEND},
		{5, true, EF_NODRAW, true, 0, FL_EDICT_PVSCHECK},              // a move child keeps it sent
	};
	for (const Case &c : cases)
	{
		CProbeEntity *entity = Make("info_target");
		entity->m_nModelIndex = static_cast<int16>(c.modelIndex);
		entity->m_ModelName = c.modelName ? MakePooledString("models/box.mdl") : nullptr;
		entity->m_fEffects = c.effects;
		entity->m_iEFlags |= c.engineFlags;
		if (c.child)
			Make("info_target")->AttachToParent(entity, -1);
		// The result is looked at twice, as the return value and in the edict, since the two must
		// agree. The mask leaves out edict flags that have nothing to do with transmission.
		EXPECT_EQ(entity->RecomputeTransmitState() & FL_EDICT_TRANSMIT_MASK, c.state) << c.modelIndex;
		EXPECT_EQ(entity->GetEdict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK, c.state);
	}
}

TEST_F(BaseEntityTest, NeverSentTellsTheEngineAndOwnedStateIsLeftAlone)
{
	CProbeEntity *entity = Make("info_target");
	int index = entity->EntityIndex();
	// Notices are counted from here, because creating the entity may already have produced some.
	int before = static_cast<int>(m_Engine.EdictFlagNotices().size());
	EXPECT_EQ(entity->SetEdictTransmitFlags(FL_EDICT_PVSCHECK) & FL_EDICT_TRANSMIT_MASK, FL_EDICT_PVSCHECK);
	EXPECT_EQ(static_cast<int>(m_Engine.EdictFlagNotices().size()), before);
	// Switching to "don't send" is what makes the engine hear about it, exactly once and with the
	// entity's index. The switch to a PVS check above produced no notice.
	entity->SetEdictTransmitFlags(FL_EDICT_DONTSEND);
	ASSERT_EQ(static_cast<int>(m_Engine.EdictFlagNotices().size()), before + 1);
	EXPECT_EQ(m_Engine.EdictFlagNotices().back(), index);

	entity->SetEdictTransmitFlags(FL_EDICT_ALWAYS);
	// While the counter is above zero, somebody else owns the state and a refresh leaves "always"
	// as it is. Back at zero, the refresh computes it anew and gets "don't send", since the entity
	// has no model.
	entity->m_nTransmitStateOwnedCounter = 1;
	EXPECT_EQ(entity->RefreshTransmitState() & FL_EDICT_TRANSMIT_MASK, FL_EDICT_ALWAYS);
	entity->m_nTransmitStateOwnedCounter = 0;
	EXPECT_EQ(entity->RefreshTransmitState() & FL_EDICT_TRANSMIT_MASK, FL_EDICT_DONTSEND);

	CProbeEntity *serverOnly = Make("logic_relay", nullptr, true);
	EXPECT_EQ(serverOnly->GetEdict(), nullptr);
	// With no edict there is nowhere to keep the flags, so the call does nothing and returns 0.
	EXPECT_EQ(serverOnly->SetEdictTransmitFlags(FL_EDICT_ALWAYS), 0);
}

namespace
{
// A team that sends every entity to its members.
class CSendingTeam : public CTeam
{
public:
	bool ShouldTransmitToPlayer(CBasePlayer *recipient, CBaseEntity *entity) override { return true; }
};
} // namespace

TEST_F(BaseEntityTest, DecideTransmitFallsBackToTheClientsTeam)
{
	CProbeEntity *player = Make("player");
	CProbeEntity *entity = Make("logic_relay", nullptr, true);  // no edict
	// Owned state and no edict: the entity has no verdict of its own to offer, which leaves the
	// decision to the client's team.
	entity->m_nTransmitStateOwnedCounter = 1;
	CCheckTransmitInfo info = {};
	// The recipient is given as an edict; the player's team number is then looked up from it.
	info.m_pClientEnt = player->GetEdict();

	// The team number is used as an index into g_Teams. With the two teams added below, 1 is the
	// sending team, 0 the plain one, and 2 lies past the end and must count as having no team.
	player->m_iTeamNum = 1;
	EXPECT_EQ(entity->DecideTransmit(&info), FL_EDICT_PVSCHECK);  // no teams
	CTeam *plain = m_Context.Finish(new CTeam, "team_manager");
	CTeam *sending = m_Context.Finish(new CSendingTeam, "team_manager");
	g_Teams.AddToTail(plain);
	g_Teams.AddToTail(sending);
	EXPECT_EQ(entity->DecideTransmit(&info), FL_EDICT_ALWAYS);
	player->m_iTeamNum = 0;
	EXPECT_EQ(entity->DecideTransmit(&info), FL_EDICT_PVSCHECK);
	player->m_iTeamNum = 2;
	EXPECT_EQ(entity->DecideTransmit(&info), FL_EDICT_PVSCHECK);  // past the list
	// The list is global and holds plain pointers, so it is emptied before the team entities go
	// away.
	g_Teams.RemoveAll();

	// Its own state decides first.
	CProbeEntity *world = Make("info_target");
	world->m_nModelIndex = 1;
	world->m_ModelName = MakePooledString("maps/test.bsp");
	EXPECT_EQ(world->DecideTransmit(&info), FL_EDICT_ALWAYS);
	world->m_nModelIndex = 0;
	EXPECT_EQ(world->DecideTransmit(&info), FL_EDICT_DONTSEND);
}

TEST_F(BaseEntityTest, MarkingAChildMarksItsParentChain)
{
	CProbeEntity *grandparent = Make("info_target");
	CProbeEntity *parent = Make("info_target");
	CProbeEntity *child = Make("info_target");
	CProbeEntity *bystander = Make("info_target");
	parent->AttachToParent(grandparent, -1);
	child->AttachToParent(parent, -1);

	// Two separate bit sets indexed by entity: one for what is sent, one for what is sent
	// regardless of visibility. The second is written when the flag argument is true.
	CEdictBitSet transmit = {};
	CEdictBitSet always = {};
	CCheckTransmitInfo info = {};
	info.m_pTransmitEdict = &transmit;
	info.m_pTransmitAlways = &always;

	// New entities have stale visibility records: each one of the chain is
	// rebuilt once, the bystander's is not.
	int rebuilds = m_Engine.ClusterListRebuilds();
	// Marks the child and walks up through its move parents, so that a client never gets a child
	// without the entities it is positioned against.
	child->MarkForTransmit(&info, false);
	for (CProbeEntity *entity : {grandparent, parent, child})
	{
		EXPECT_TRUE(transmit.IsBitSet(entity->EntityIndex()));
		EXPECT_FALSE(always.IsBitSet(entity->EntityIndex()));
	}
	EXPECT_FALSE(transmit.IsBitSet(bystander->EntityIndex()));
	EXPECT_EQ(m_Engine.ClusterListRebuilds(), rebuilds + 3);
	EXPECT_NE(bystander->GetEngineFlags() & EFL_DIRTY_SPATIAL_INFO, 0);

	// An entity already marked stops the walk.
	transmit.ClearAll();
	// Only the parent's bit is set, as if an earlier child had marked it. The walk takes that to
	// mean the rest of the chain is done, so the grandparent, whose bit was cleared, stays
	// unmarked.
	transmit.Set(parent->EntityIndex());
	child->MarkForTransmit(&info, true);
	EXPECT_TRUE(always.IsBitSet(child->EntityIndex()));
	EXPECT_FALSE(transmit.IsBitSet(grandparent->EntityIndex()));
}

// ---------------------------------------------------------------------------
// Capabilities and small queries

TEST_F(BaseEntityTest, CapabilityFlagsFollowTheParent)
{
	// The two model types are registered because the capability to cross a level transition
	// depends on whether the entity's model is a brush.
	int brush = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH);
	int studio = m_Engine.AddModel("models/box.mdl", MODEL_TYPE_STUDIO);

	class CUsable : public CProbeEntity
	{
	public:
		int GetCapabilityFlags() override { return m_nCaps; }
		int m_nCaps = 0;
	};
	CUsable *parent = Make<CUsable>("func_button");
	parent->m_nCaps = 0xFF;
	CProbeEntity *child = Make("info_target");

	EXPECT_EQ(child->GetCapabilityFlags(), FCAP_ACROSS_TRANSITION);
	child->m_nModelIndex = static_cast<int16>(brush);
	EXPECT_EQ(child->GetCapabilityFlags(), 0);

	// From the parent's 0xFF the low four bits are dropped, leaving 0xF0. A brush child adds
	// nothing; the studio model below adds its own 0x02 for 0xF2.
	child->m_pParent = parent;
	EXPECT_EQ(child->GetCapabilityFlags(), 0xF0);
	child->m_nModelIndex = static_cast<int16>(studio);
	EXPECT_EQ(child->GetCapabilityFlags(), 0xF2);
	parent->m_nCaps = 0x10;
	// Being attached to a player does not change the rule: 0x10 is inherited and 0x02 added,
	// giving 0x12.
	parent->m_bPlayer = true;
	EXPECT_EQ(child->GetCapabilityFlags(), 0x12);
}

TEST_F(BaseEntityTest, ShouldToggle)
{
	struct Case
	{
		int useType;
		bool state;
		bool toggle;
	};
	// Toggle and set act in either state. On and off act only when they would change something, so
	// "on" is refused while already on and "off" while already off.
	const Case cases[] = {
		{USE_TOGGLE, true, true}, {USE_TOGGLE, false, true}, {USE_SET, true, true}, {USE_SET, false, true},
		{USE_ON, true, false},    {USE_ON, false, true},     {USE_OFF, true, true}, {USE_OFF, false, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(CBaseEntity::ShouldToggle(c.useType, c.state), c.toggle) << c.useType << " " << c.state;
}

TEST_F(BaseEntityTest, CanBeViewedAndStandingOn)
{
	int brush = m_Engine.AddModel("*1", MODEL_TYPE_BRUSH);
	CProbeEntity *entity = Make("info_target");
	// Model index 0 means there is nothing to look at; EF_NODRAW further down hides an entity that
	// does have a model.
	EXPECT_FALSE(entity->CanBeViewed());
	entity->m_nModelIndex = 3;
	EXPECT_TRUE(entity->CanBeViewed());
	entity->m_fEffects = EF_NODRAW;
	EXPECT_FALSE(entity->CanBeViewed());

	CProbeEntity *door = Make("func_door");
	door->m_nModelIndex = static_cast<int16>(brush);
	// Solid as a BSP so that the standing checks below can pass. It also keeps the door a plain
	// static brush until it gets a push move type.
	door->CollisionProp()->SetSolidKind(SOLID_BSP);
	EXPECT_FALSE(door->CanBeViewed());  // a brush that does not move
	door->m_MoveType = MOVETYPE_PUSH;
	EXPECT_TRUE(door->CanBeViewed());

	// Null counts as something one may stand on.
	EXPECT_TRUE(entity->MayStandOn(nullptr));
	EXPECT_TRUE(entity->MayStandOn(door));
	door->CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	EXPECT_FALSE(entity->MayStandOn(door));
	EXPECT_FALSE(door->MayStandOn(entity));  // solid type none
}

// ---------------------------------------------------------------------------
// Core inputs

TEST_F(BaseEntityTest, UseArrivesWithTheConnectionsIdentityAsUseType)
{
	CProbeEntity *target = Make("func_button");
	CProbeEntity *activator = Make("player");
	// The third argument is the output ID. With 3 there, ReceiveUse gets USE_TOGGLE.
	inputdata_t data = Input(activator, activator, 3);
	target->InputUse(data);
	ASSERT_EQ(target->m_Uses.size(), 1u);
	EXPECT_EQ(target->m_Uses[0], USE_TOGGLE);
	EXPECT_EQ(target->m_pLastActivator, activator);
}

TEST_F(BaseEntityTest, KillTellsTheOwnerAndRemoves)
{
	CProbeEntity *owner = Make("npc");
	CProbeEntity *victim = Make("prop");
	victim->AssignOwner(owner);
	EXPECT_EQ(victim->OwnerEntity(), owner);
	inputdata_t data = Input(nullptr, nullptr);
	victim->InputKill(data);
	ASSERT_EQ(owner->m_Deaths.size(), 1u);
	EXPECT_EQ(owner->m_Deaths[0], victim);
	// The owner has been told and the link is cut at once, yet the victim is still in memory until
	// Cleanup, so its members can be read here.
	EXPECT_EQ(victim->OwnerEntity(), nullptr);
	EXPECT_TRUE(victim->IsMarkedForDeletion());
	// Taken before the removal, since afterwards the handle is the one thing that can still be
	// asked: its lookup must give null and not a stale pointer.
	CBaseHandle handle = victim->GetEntityHandle();
	Cleanup();
	EXPECT_EQ(CHandle<CBaseEntity>(handle).Get(), nullptr);
}

TEST_F(BaseEntityTest, KillHierarchyRemovesTheParentAndItsChildren)
{
	CProbeEntity *parent = Make("func_train");
	CProbeEntity *a = Make("prop");
	CProbeEntity *b = Make("prop");
	CProbeEntity *grandchild = Make("light");
	CProbeEntity *bystander = Make("prop");
	a->AttachToParent(parent, -1);
	b->AttachToParent(parent, -1);
	grandchild->AttachToParent(a, -1);
	// Collected beforehand, because the entities can't be asked for their handles after Cleanup.
	// The grandchild is included to show that removal goes deeper than direct children.
	CBaseHandle handles[] = {parent->GetEntityHandle(), a->GetEntityHandle(), b->GetEntityHandle(),
		grandchild->GetEntityHandle()};

	inputdata_t data = Input(nullptr, nullptr);
	parent->InputKillHierarchy(data);
	Cleanup();
	for (CBaseHandle handle : handles)
		EXPECT_EQ(CHandle<CBaseEntity>(handle).Get(), nullptr);
	EXPECT_EQ(CHandle<CBaseEntity>(bystander->GetEntityHandle()).Get(), bystander);
}

TEST_F(BaseEntityTest, SetTeamTakesIntegerValuesOnly)
{
	CProbeEntity *entity = Make("info_target");
	inputdata_t data = Input(nullptr, nullptr);
	data.value.AssignInt(3);
	entity->InputSetTeam(data);
	EXPECT_EQ(entity->m_iTeamNum, 3);
	// The input called directly does no conversion, so the text "2" gives team 0 and not 2.
	// Conversion is a matter for ReceiveInput.
	data.value.AssignString(MakePooledString("2"));
	entity->InputSetTeam(data);
	EXPECT_EQ(entity->m_iTeamNum, 0);
}

TEST_F(BaseEntityTest, SetDamageFilterFindsTheFirstEntityOfTheName)
{
	CProbeEntity *filter = Make("filter_damage_type", "filt");
	// A second entity of the same name; the one created first must be chosen.
	Make("filter_damage_type", "filt");
	CProbeEntity *entity = Make("prop");
	inputdata_t data = Input(nullptr, nullptr);
	data.value.AssignString(MakePooledString("filt"));
	entity->InputSetDamageFilter(data);
	EXPECT_STREQ(entity->m_iszDamageFilterName, "filt");
	EXPECT_EQ(entity->m_hDamageFilter.Get(), filter);

	// A value that is not a string clears both the name and the handle, so no earlier filter stays
	// in force.
	data.value.AssignInt(4);
	entity->InputSetDamageFilter(data);
	EXPECT_EQ(entity->m_iszDamageFilterName, nullptr);
	EXPECT_FALSE(entity->m_hDamageFilter.IsValid());
}

TEST_F(BaseEntityTest, ShadowAndRenderInputs)
{
	CProbeEntity *entity = Make("prop");
	inputdata_t data = Input(nullptr, nullptr);
	entity->InputDisableShadow(data);
	EXPECT_EQ(entity->m_fEffects & EF_NOSHADOW, EF_NOSHADOW);
	entity->InputEnableShadow(data);
	EXPECT_EQ(entity->m_fEffects & EF_NOSHADOW, 0);

	// Alpha is clamped to a byte and not wrapped: 300 becomes 255, where wrapping would give 44,
	// and -4 becomes 0.
	data.value.AssignInt(300);
	entity->InputAlpha(data);
	EXPECT_EQ(entity->m_clrRender.a, 255);
	data.value.AssignInt(-4);
	entity->InputAlpha(data);
	EXPECT_EQ(entity->m_clrRender.a, 0);
	// The colour input takes red, green and blue only. Alpha keeps the 0 from the clamped -4 and
	// ignores the 40.
	data.value.AssignColor(10, 20, 30, 40);
	entity->InputColor(data);
	EXPECT_EQ(entity->m_clrRender, (color32{10, 20, 30, 0}));
}

TEST_F(BaseEntityTest, UseToggleFunctionAndUseForwardingToTheNamedParent)
{
	CProbeEntity *parent = Make("func_door");
	// Has to be a plain CBaseEntity: a probe would record the use itself and the parent would not
	// see it. The child also appears as the activator.
	CBaseEntity *child = Make<CBaseEntity>("func_button");
	child->m_pParent = parent;
	child->SUB_CallUseToggle();
	ASSERT_EQ(parent->m_Uses.size(), 1u);
	EXPECT_EQ(parent->m_Uses[0], USE_TOGGLE);
	EXPECT_EQ(parent->m_pLastActivator, child);
}

TEST_F(BaseEntityTest, ReceiveInputFindsTheInputIgnoringCaseAndRefusesMismatchedValues)
{
	CProbeEntity *entity = Make("info_target");
	variant_t value;
	value.AssignInt(4);
	// Key names with an input work as inputs too. This one writes the initial team number, while
	// SetTeam writes the current one.
	EXPECT_TRUE(entity->ReceiveInput("teamnum", nullptr, nullptr, value, 0));
	EXPECT_EQ(entity->m_iInitialTeamNum, 4);
	EXPECT_TRUE(entity->ReceiveInput("SETTEAM", nullptr, nullptr, value, 0));
	EXPECT_EQ(entity->m_iTeamNum, 4);

	// Catches the console text of the refusals below, which are expected to print.
	CSpewCapture capture;
	EXPECT_FALSE(entity->ReceiveInput("NoSuchInput", nullptr, nullptr, value, 0));
	// A refused value must not reach the input's handler: ReceiveInput returns false and reports
	// the type mismatch.
	value.AssignVector(Vector(1.0f, 0.0f, 0.0f));   // no conversion to an integer
	EXPECT_FALSE(entity->ReceiveInput("SetTeam", nullptr, nullptr, value, 0));
	EXPECT_NE(capture.Text().find("!! ERROR: bad input/output link:\n!! info_target(info_target,SetTeam) doesn't "
								  "match type from <null>(<null>)\n"),
		std::string::npos);
}

// ---------------------------------------------------------------------------
// Parent by name, point entities

TEST_F(BaseEntityTest, SetParentByNameReportsBadAndAmbiguousNames)
{
	CProbeEntity *first = Make("info_target", "rail");
	Make("info_target", "rail");
	CProbeEntity *entity = Make("prop", "cart");

	CSpewCapture capture;
	entity->SetParentByName("nothing");
	// Compared as a whole because it is the first text captured. The next message is searched for
	// instead, since the capture still holds this one.
	EXPECT_EQ(capture.Text(), "Entity prop(cart) has bad parent nothing\n");
	EXPECT_EQ(entity->MoveParentEntity(), nullptr);

	entity->SetParentByName("rail");
	EXPECT_NE(capture.Text().find("Entity prop(cart) has ambigious parent rail\n"), std::string::npos);
	// An ambiguous name is reported but still used, and the entity created first becomes the
	// parent.
	EXPECT_EQ(entity->MoveParentEntity(), first);
	EXPECT_EQ(first->FirstMoveChild(), entity);

	// A null name detaches the entity, and both sides of the link must be cleared.
	entity->SetParentByName(nullptr);
	EXPECT_EQ(entity->MoveParentEntity(), nullptr);
	EXPECT_EQ(first->FirstMoveChild(), nullptr);
}

TEST_F(BaseEntityTest, PointEntitiesRefuseSizeKeys)
{
	CBaseEntity *entities[] = {Make<CPointEntity>("info_target"), Make<CServerOnlyPointEntity>("info_null", nullptr, true),
		Make<CLogicalEntity>("logic_relay", nullptr, true)};
	for (CBaseEntity *entity : entities)
	{
		// Made anew in each round so that the text holds just this entity's two warnings.
		CSpewCapture capture;
		// The key counts as handled although its value is dropped; the warning and the untouched
		// zero bounds below show that it had no effect.
		EXPECT_TRUE(entity->ApplyKeyValue("MINS", "-1 -1 -1"));
		EXPECT_TRUE(entity->ApplyKeyValue("maxs", "1 1 1"));
		std::string expected = std::string("Warning! Can't specify mins/maxs for point entities! (") +
							   entity->GetClassname() + ")\n";
		EXPECT_EQ(capture.Text(), expected + expected);
		EXPECT_EQ(entity->CollisionProp()->BoxMaxs(), Vector(0.0f, 0.0f, 0.0f));
	}
	EXPECT_NE(entities[0]->GetEdict(), nullptr);
	EXPECT_EQ(entities[1]->GetEdict(), nullptr);
	EXPECT_EQ(entities[2]->GetEngineFlags() & EFL_SERVER_ONLY, EFL_SERVER_ONLY);
	EXPECT_STREQ(entities[2]->GetDeclaredClassName(), "CLogicalEntity");
}

// ---------------------------------------------------------------------------
// Line of sight

TEST_F(BaseEntityTest, LineOfSight)
{
	CProbeEntity *viewer = Make("npc");
	CProbeEntity *target = Make("player");
	CProbeEntity *wall = Make("func_wall");
	viewer->m_vecOrigin = Vector(0.0f, 0.0f, 0.0f);
	viewer->AssignViewOffset(Vector(0.0f, 0.0f, 64.0f));
	target->m_vecOrigin = Vector(100.0f, 0.0f, 0.0f);
	target->AssignViewOffset(Vector(0.0f, 0.0f, 64.0f));
	// The local origins were written directly, so the absolute positions must be marked out of
	// date or the ray would start from old ones.
	viewer->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);
	target->AddEngineFlags(EFL_DIRTY_ABSTRANSFORM);

	// Clear line: the ray runs eye to eye, with the line-of-sight mask.
	m_Engine.SetTraceResult(1.0f, nullptr);
	EXPECT_TRUE(viewer->CanSeeEntity(target, MASK_BLOCKLOS, nullptr));
	ASSERT_FALSE(m_Engine.TraceCalls().empty());
	EXPECT_EQ(m_Engine.TraceCalls().back().ray.m_Start, Vector(0.0f, 0.0f, 64.0f));
	EXPECT_EQ(m_Engine.TraceCalls().back().ray.m_Delta, Vector(100.0f, 0.0f, 0.0f));
	// MASK_BLOCKLOS is swapped for the variant that includes NPCs before the trace. Another mask,
	// such as 0x2000001 below, is passed through unchanged.
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, static_cast<uint32>(MASK_BLOCKLOS_AND_NPCS));

	// Blocked by the wall, which is reported; hitting the target itself is seeing it.
	m_Engine.SetTraceResult(0.5f, wall);
	CBaseEntity *blocker = nullptr;
	EXPECT_FALSE(viewer->CanSeeEntity(target, 0x2000001, &blocker));
	EXPECT_EQ(blocker, wall);
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, 0x2000001u);
	// The trace stops short at 0.9, but what it hit is the target itself, so it counts as seen.
	m_Engine.SetTraceResult(0.9f, target);
	EXPECT_TRUE(viewer->CanSeeEntity(target, MASK_BLOCKLOS, nullptr));

	// A wall that does not block sight is passed over.
	wall->AddEngineFlags(EFL_DONTBLOCKLOS);
	m_Engine.SetTraceResult(0.5f, wall);
	EXPECT_TRUE(viewer->CanSeeEntity(target, MASK_BLOCKLOS, nullptr));
	// Sight to a point is traced with the NPC mask even though 0x1 was passed in.
	EXPECT_TRUE(viewer->CanSeePoint(Vector(5.0f, 5.0f, 5.0f), 0x1, nullptr));
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, static_cast<uint32>(MASK_BLOCKLOS_AND_NPCS));

	// Starting in solid is not seeing; a not-target is never seen.
	m_Engine.SetTraceResult(1.0f, nullptr, true);
	EXPECT_FALSE(viewer->CanSeeEntity(target, MASK_BLOCKLOS, nullptr));
	EXPECT_TRUE(viewer->CanSeePoint(Vector(5.0f, 5.0f, 5.0f), MASK_BLOCKLOS, nullptr));
	m_Engine.SetTraceResult(1.0f, nullptr);
	// The count must not move: FL_NOTARGET is checked before any ray is cast.
	size_t traces = m_Engine.TraceCalls().size();
	target->m_fFlags |= FL_NOTARGET;
	EXPECT_FALSE(viewer->CanSeeEntity(target, MASK_BLOCKLOS, nullptr));
	EXPECT_EQ(m_Engine.TraceCalls().size(), traces);
}

TEST_F(BaseEntityTest, AfterARestoreARagdolledBodyIsHiddenAndAChildFindsItsParentAgain)
{
	// Handed to a client ragdoll (0x20000000) while burning (0x08000000).
	CProbeEntity *body = Make("prop_ragdoll");
	body->m_fFlags |= 0x28000000;
	body->StoreRenderFX(5);
	body->AfterRestore();
	EXPECT_EQ(body->m_fEffects & EF_NODRAW, EF_NODRAW);
	// Of the two bits set above, the burning one is cleared and the ragdoll one kept.
	EXPECT_EQ(body->m_fFlags & 0x38000000, 0x20000000);
	EXPECT_EQ(body->m_nRenderFX, 0);

	// The child came back with its parent handle, but the parent's list of
	// children did not: the child is linked again where it stands.
	CProbeEntity *train = Make("func_train");
	CProbeEntity *crate = Make("prop_dynamic");
	train->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	crate->SetAbsoluteOrigin(Vector(110.0f, 0.0f, 0.0f));
	crate->AttachToParent(train, 0);
	// Leaves the crate knowing its parent while the parent has lost the crate.
	train->m_hMoveChild = nullptr;
	crate->AfterRestore();
	EXPECT_EQ(train->FirstMoveChild(), crate);
	EXPECT_EQ(crate->MoveParentEntity(), train);
	EXPECT_EQ(crate->CurrentAbsOrigin(), Vector(110.0f, 0.0f, 0.0f));
	// Linking again must not move the crate: its absolute x stays 110, and its local x is 110 -
	// 100 = 10.
	EXPECT_EQ(crate->m_vecOrigin, Vector(10.0f, 0.0f, 0.0f));
}

TEST_F(BaseEntityTest, APlayerIsSeenWhenTheSightLineEndsOnTheVehicleItSitsIn)
{
	CProbeEntity *viewer = Make("npc");
	CProbeEntity *vehicle = Make("prop_vehicle_jeep");
	CProbeEntity *wall = Make("func_wall");
	// Edict 1 is the first client slot, which the player must take instead of the next free index.
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	m_Engine.SetTraceResult(0.5f, vehicle);
	EXPECT_FALSE(viewer->CanSeeEntity(player, MASK_BLOCKLOS, nullptr));
	// The same trace result as before now counts as seeing the player, since the entity hit is the
	// vehicle. Any other obstacle, like the wall below, still blocks and is reported.
	player->m_hVehicle = vehicle;
	EXPECT_TRUE(viewer->CanSeeEntity(player, MASK_BLOCKLOS, nullptr));
	CBaseEntity *blocker = nullptr;
	m_Engine.SetTraceResult(0.5f, wall);
	EXPECT_FALSE(viewer->CanSeeEntity(player, MASK_BLOCKLOS, &blocker));
	EXPECT_EQ(blocker, wall);
	player->m_hVehicle = nullptr;
}

namespace
{
// A physics object whose game flags a test can choose; the rest of its behaviour comes from the
// null object.
class CFlaggedObject final : public CNullPhysicsObject
{
public:
	uint16 GetGameFlags() const override { return m_nFlags; }
	uint16 m_nFlags = 0;
};
} // namespace

// Whether an entity may fade away: not while a player holds its physics
// object, not with the no-fade flag on an object, and in single player not
// while the player's view cone holds it; the flag alone, without an object,
// does not hold it.
TEST_F(BaseEntityTest, MayFadeOutByHeldObjectFlagAndTheSinglePlayersView)
{
	// One client slot means single player, the case in which the view cone is considered.
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	CBasePlayer *player = m_Context.Finish(new CBasePlayer(), "player");
	// A cosine of 0.5 is a cone of 60 degrees to either side. Looking along +x from the origin, a
	// point at x = 200 gives 1 and is inside; x = -200 gives -1 and is outside.
	player->SetFieldOfViewCosine(0.5f);
	player->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
	player->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
	player->SetAbsoluteAngles(QAngle(0.0f, 0.0f, 0.0f));

	struct Case
	{
		const char *what;
		Vector origin;
		bool object;
		uint16 gameFlags;
		bool noFadeFlag;
		int maxClients;
		bool expected;
	};
	// Rows about the physics object place the entity behind the player, so that the view cone
	// can't be what decides. With two slots the view is ignored, and an entity in plain sight may
	// fade.
	const Case cases[] = {
		{"behind the player", Vector(-200.0f, 0.0f, 0.0f), false, 0, false, 1, true},
		{"in front of the player", Vector(200.0f, 0.0f, 0.0f), false, 0, false, 1, false},
		{"in front, two slots", Vector(200.0f, 0.0f, 0.0f), false, 0, false, 2, true},
		{"held by a player", Vector(-200.0f, 0.0f, 0.0f), true, 0x4, false, 1, false},
		{"object marked no-fade", Vector(-200.0f, 0.0f, 0.0f), true, 0, true, 1, false},
		{"no-fade without an object", Vector(-200.0f, 0.0f, 0.0f), false, 0, true, 1, true},
		{"plain object", Vector(-200.0f, 0.0f, 0.0f), true, 0, false, 1, true},
	};
	for (const Case &c : cases)
	{
		CProbeEntity *entity = Make("info_target");
		entity->SetAbsoluteOrigin(c.origin);
		CFlaggedObject object;
		object.m_nFlags = c.gameFlags;
		if (c.object)
			entity->AssignPhysicsObject(&object);
		if (c.noFadeFlag)
			entity->AddEngineFlags(EFL_NO_PHYSICS_FADE);
		m_Engine.Globals().m_nMaxClients = c.maxClients;
		EXPECT_EQ(entity->MayFadeOut(), c.expected) << c.what;
		// The object lives on the stack of this round, so the entity must let go of it before it
		// goes out of scope.
		entity->AssignPhysicsObject(nullptr);
		m_Engine.Globals().m_nMaxClients = 1;
	}
}
