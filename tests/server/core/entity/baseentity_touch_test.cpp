#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/entity/entitysimulation.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "testworld.h"

namespace
{
std::vector<std::string> g_TouchEvents;
// Names kept apart from the entities: a removed entity loses its name, and a
// touch end may name an entity already inside its destructor.
std::map<const CBaseEntity *, std::string> g_TouchLabels;

// An entity that records its touch events as "name:begin:other",
// "name:touch:other" and "name:end:other"; a test may hang an action on each.
class CTouchTestToucher : public CBaseEntity
{
public:
	explicit CTouchTestToucher(bool serverOnly) : CBaseEntity(serverOnly) {}

	void TouchBegins(CBaseEntity *other) override { Record("begin", other, m_OnBegin); }
	void HandleTouch(CBaseEntity *other) override { Record("touch", other, m_OnTouch); }
	void TouchEnds(CBaseEntity *other) override { Record("end", other, m_OnEnd); }

	std::function<void(CBaseEntity *)> m_OnBegin;
	std::function<void(CBaseEntity *)> m_OnTouch;
	std::function<void(CBaseEntity *)> m_OnEnd;

private:
	void Record(const char *what, CBaseEntity *other, const std::function<void(CBaseEntity *)> &action)
	{
		g_TouchEvents.push_back(g_TouchLabels[this] + ":" + what + ":" + g_TouchLabels[other]);
		if (action)
			action(other);
	}
};

enum Kind
{
	SOLID,          // a bounding box
	TRIGGER,        // a bounding box, trigger, not solid
	SOLID_TRIGGER,  // a bounding box, trigger, solid
	VOLUME,         // a bounding box of volume contents
	NOT_SOLID,      // solid type none
};

using TouchEvents = std::vector<std::string>;

class TouchLinksTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		g_TouchEvents.clear();
		g_TouchLabels.clear();
		m_SavedServices = g_EntityListSystemServices;
		// Other suites may have emptied the services; these are the touch
		// code's own.
		g_EntityListSystemServices.m_pfnEndStaleTouches = EndStaleTouches;
		g_EntityListSystemServices.m_pfnForEachTouchLink = ForEachTouchLink;
		g_DataObjectAccessSystem.InitSystem();
		EntityListSystem()->OnLevelLoadBeforeEntities();
		m_nTouchLinksBefore = TouchLinksInUse();
		m_nGroundLinksBefore = GroundLinksInUse();
	}

	void TearDown() override
	{
		m_Context.RemoveEntities();
		if (m_pMap)
		{
			g_DirtySpatialPartitionEntityList.ShutdownSystem();
			g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
			m_pMap.reset();
		}
		EntityListSystem()->OnLevelUnloadBeforeEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		EXPECT_EQ(TouchLinksInUse(), m_nTouchLinksBefore);
		EXPECT_EQ(GroundLinksInUse(), m_nGroundLinksBefore);
		ExpectNoLeftovers();
		g_EntityListSystemServices = m_SavedServices;
	}

	CTouchTestToucher *Make(const char *name, Kind kind = SOLID, bool serverOnly = false)
	{
		CTouchTestToucher *entity = m_Context.Finish(new CTouchTestToucher(serverOnly), "test_toucher", name);
		g_TouchLabels[entity] = name;
		CCollisionProperty *collision = entity->CollisionProp();
		switch (kind)
		{
		case SOLID:
			collision->SetSolidKind(SOLID_BBOX);
			break;
		case TRIGGER:
			collision->SetSolidKind(SOLID_BBOX);
			collision->SetSolidFlagBits(FSOLID_TRIGGER | FSOLID_NOT_SOLID);
			break;
		case SOLID_TRIGGER:
			collision->SetSolidKind(SOLID_BBOX);
			collision->SetSolidFlagBits(FSOLID_TRIGGER);
			break;
		case VOLUME:
			collision->SetSolidKind(SOLID_BBOX);
			collision->SetSolidFlagBits(FSOLID_VOLUME_CONTENTS);
			break;
		case NOT_SOLID:
			break;
		}
		return entity;
	}

	// The engine reports the contact (as its trigger and solid checks do).
	static void Contact(CBaseEntity *a, CBaseEntity *b)
	{
		CTraceResult trace = {};
		a->LinkMutualTouch(b, trace);
	}

	// The entity-list system's hook after the entities thought: the touch
	// checks of the entities that asked for them.
	static void RunTouchChecks()
	{
		static_cast<IGameSystemPerFrame *>(EntityListSystem())->FrameUpdatePostEntityThink();
	}

	// One frame: the movers move (asking for their touch check), the engine
	// reports the contacts, then the checks run. Returns the frame's events.
	static TouchEvents Frame(const std::vector<CBaseEntity *> &movers,
		const std::vector<std::pair<CBaseEntity *, CBaseEntity *>> &contacts)
	{
		g_TouchEvents.clear();
		for (CBaseEntity *mover : movers)
			mover->SetCheckUntouch(true);
		for (const auto &contact : contacts)
			Contact(contact.first, contact.second);
		RunTouchChecks();
		return g_TouchEvents;
	}

	static std::vector<std::string> Touching(CBaseEntity *entity)
	{
		std::vector<std::string> names;
		ForEachTouchLink(
			entity,
			[](CBaseEntity *other, void *context) {
				static_cast<std::vector<std::string> *>(context)->push_back(other ? other->GetEntityName() : "(gone)");
			},
			&names);
		return names;
	}

	int TouchLinks() const { return TouchLinksInUse() - m_nTouchLinksBefore; }
	int GroundLinks() const { return GroundLinksInUse() - m_nGroundLinksBefore; }

	std::unique_ptr<CTestWorld> m_pMap;
	EntityListSystemServices m_SavedServices;
	int m_nTouchLinksBefore = 0;
	int m_nGroundLinksBefore = 0;
};

// ---------------------------------------------------------------------------
// Touch transitions

TEST_F(TouchLinksTest, PlayerWalkingThroughATriggerStartsTouchesEachFrameAndEndsAtTheFirstCheckAfterLeaving)
{
	CTouchTestToucher *player = Make("player");
	CTouchTestToucher *trigger = Make("trigger", TRIGGER);

	// The frame of contact: the trigger starts touching and touches; the
	// player's side of a trigger contact is silent.
	EXPECT_EQ(Frame({player}, {{player, trigger}}), (TouchEvents{"trigger:begin:player", "trigger:touch:player"}));
	EXPECT_EQ(TouchLinks(), 2);
	EXPECT_EQ(Touching(player), std::vector<std::string>{"trigger"});
	EXPECT_EQ(Touching(trigger), std::vector<std::string>{"player"});
	EXPECT_FALSE(player->GetEngineFlags() & EFL_CHECK_UNTOUCH);

	// Every frame it stays, both sides touch again.
	for (int frame = 0; frame < 2; frame++)
		EXPECT_EQ(Frame({player}, {{player, trigger}}), (TouchEvents{"player:touch:trigger", "trigger:touch:player"}));

	// The first check after it left ends the trigger's touch (the player's
	// side never started, so it does not end).
	EXPECT_EQ(Frame({player}, {}), TouchEvents{"trigger:end:player"});
	EXPECT_EQ(TouchLinks(), 0);
	EXPECT_FALSE(player->HasTouchLinks());
	EXPECT_EQ(Frame({player}, {}), TouchEvents{});
}

TEST_F(TouchLinksTest, AContactEndsOnlyWhenTheCheckFindsItUnconfirmed)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	EXPECT_EQ(Frame({a}, {{a, b}}), (TouchEvents{"a:begin:b", "a:touch:b", "b:begin:a", "b:touch:a"}));

	// Confirmed again after a second request in the same frame: still touching.
	g_TouchEvents.clear();
	a->SetCheckUntouch(true);
	a->SetCheckUntouch(true);
	Contact(a, b);
	RunTouchChecks();
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"a:touch:b", "b:touch:a"}));

	// A request without a check yet ends nothing; the check ends both sides.
	g_TouchEvents.clear();
	a->SetCheckUntouch(true);
	EXPECT_TRUE(g_TouchEvents.empty());
	EXPECT_TRUE(a->GetEngineFlags() & EFL_CHECK_UNTOUCH);
	RunTouchChecks();
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"b:end:a", "a:end:b"}));
	EXPECT_EQ(TouchLinks(), 0);
}

TEST_F(TouchLinksTest, WhichSidesLinkAndStartTouching)
{
	struct Case
	{
		const char *label;
		Kind a, b;
		TouchEvents events;
		int links;
	};
	const Case cases[] = {
		{"solid on trigger", SOLID, TRIGGER, {"b:begin:a", "b:touch:a"}, 2},
		{"solid on solid", SOLID, SOLID, {"a:begin:b", "a:touch:b", "b:begin:a", "b:touch:a"}, 2},
		{"two triggers, neither solid", TRIGGER, TRIGGER, {}, 0},
		{"two triggers, one solid", SOLID_TRIGGER, TRIGGER, {}, 2},
		{"volume on solid", VOLUME, SOLID, {"b:begin:a", "b:touch:a"}, 2},
		{"not solid on solid", NOT_SOLID, SOLID, {"b:begin:a", "b:touch:a"}, 2},
		{"not solid on trigger", NOT_SOLID, TRIGGER, {"b:begin:a", "b:touch:a"}, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.label);
		CTouchTestToucher *a = Make("a", c.a);
		CTouchTestToucher *b = Make("b", c.b);
		g_TouchEvents.clear();
		Contact(a, b);
		EXPECT_EQ(g_TouchEvents, c.events);
		EXPECT_EQ(TouchLinks(), c.links);
		RemoveAllTouchLinks(a);
		RemoveAllTouchLinks(b);
		EXPECT_EQ(TouchLinks(), 0);
	}
}

TEST_F(TouchLinksTest, EntitiesThatMayNotTouchGetNoLink)
{
	const char *labels[] = {"itself", "move parent", "move child", "never touches", "other never touches",
		"marked for removal", "other marked for removal"};
	for (int i = 0; i < 7; i++)
	{
		SCOPED_TRACE(labels[i]);
		CTouchTestToucher *a = Make("a");
		CTouchTestToucher *b = Make("b");
		CBaseEntity *other = b;
		switch (i)
		{
		case 0: other = a; break;
		case 1: a->AttachToParent(b, -1); break;
		case 2: b->AttachToParent(a, -1); break;
		case 3: a->m_fFlags |= FL_DONTTOUCH; break;
		case 4: b->m_fFlags |= FL_DONTTOUCH; break;
		case 5: a->AddEngineFlags(EFL_KILLME); break;
		case 6: b->AddEngineFlags(EFL_KILLME); break;
		}
		g_TouchEvents.clear();
		EXPECT_EQ(a->LinkTouch(other), nullptr);
		Contact(a, other);
		EXPECT_TRUE(g_TouchEvents.empty());
		EXPECT_EQ(TouchLinks(), 0);
		a->RemoveEngineFlags(EFL_KILLME);
		b->RemoveEngineFlags(EFL_KILLME);
	}
}

TEST_F(TouchLinksTest, ContactsReportedWhileRestoringLinkWithoutTouching)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	g_bTouchingAfterRestore = true;
	Contact(a, b);
	Contact(a, b);
	g_bTouchingAfterRestore = false;
	EXPECT_TRUE(g_TouchEvents.empty());
	EXPECT_EQ(TouchLinks(), 2);
	// The start counted as fired: the end is reported.
	EXPECT_EQ(Frame({a, b}, {}), (TouchEvents{"b:end:a", "a:end:b"}));
}

TEST_F(TouchLinksTest, PhysicsContactsTouchAtEveryCheckUntilThePhysicsEngineEndsThem)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	CTraceResult trace = {};
	trace.m_vecEnd = Vector(1.0f, 2.0f, 3.0f);
	a->LinkMutualTouchFromPhysics(b, trace);
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"a:begin:b", "a:touch:b", "b:begin:a", "b:touch:a"}));
	EXPECT_EQ(CurrentTouchTrace().m_vecEnd, Vector(1.0f, 2.0f, 3.0f));

	for (int check = 0; check < 3; check++)
		EXPECT_EQ(Frame({a, b}, {}), (TouchEvents{"a:touch:b", "b:touch:a"}));

	// The physics engine ends the contact on both sides.
	g_TouchEvents.clear();
	UnlinkToucher(a, b);
	UnlinkToucher(b, a);
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"b:end:a", "a:end:b"}));
	EXPECT_EQ(TouchLinks(), 0);
	EXPECT_FALSE(a->HasTouchLinks());
	EXPECT_FALSE(b->HasTouchLinks());
}

TEST_F(TouchLinksTest, ImpactsLinkUnlessEitherIsBeingRemoved)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	CTraceResult trace = {};
	a->NoteImpact(nullptr, trace);
	b->m_fFlags |= FL_KILLME;
	a->NoteImpact(b, trace);
	EXPECT_EQ(TouchLinks(), 0);
	b->m_fFlags &= ~FL_KILLME;
	trace.m_flFraction = 0.25f;
	a->NoteImpact(b, trace);
	EXPECT_EQ(TouchLinks(), 2);
	EXPECT_EQ(CurrentTouchTrace().m_flFraction, 0.25f);
}

// ---------------------------------------------------------------------------
// Removal and touch functions that change the lists

TEST_F(TouchLinksTest, DeletingAnEntityEndsEachOfItsTouchesOnceOnTheOtherSide)
{
	CTouchTestToucher *doomed = Make("doomed");
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	CTouchTestToucher *c = Make("c", TRIGGER);
	Contact(doomed, a);
	Contact(doomed, b);
	Contact(doomed, c);
	doomed->SetCheckUntouch(true);  // queued on the touch-check list too
	EXPECT_EQ(TouchLinks(), 6);

	g_TouchEvents.clear();
	UTIL_RemoveEntity(doomed);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"c:end:doomed", "b:end:doomed", "a:end:doomed"}));
	EXPECT_EQ(TouchLinks(), 0);

	// Nothing is left to end, and the deleted entity's check is gone.
	EXPECT_EQ(Frame({a, b, c}, {}), TouchEvents{});
}

TEST_F(TouchLinksTest, RemovingAllTouchLinksResetsTheStampAndLeavesNoList)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	a->SetCheckUntouch(true);
	a->SetCheckUntouch(true);
	Contact(a, b);
	g_TouchEvents.clear();
	RemoveAllTouchLinks(a);
	EXPECT_EQ(g_TouchEvents, TouchEvents{"b:end:a"});
	EXPECT_EQ(a->touchStamp, 0);
	EXPECT_FALSE(a->HasTouchLinks());
	EXPECT_EQ(Touching(b), std::vector<std::string>{});
	RemoveAllTouchLinks(a);  // again: nothing
	EXPECT_EQ(g_TouchEvents, TouchEvents{"b:end:a"});
}

TEST_F(TouchLinksTest, AnEndTouchThatDeletesTheNextStaleToucherAtOnceIsSafe)
{
	CTouchTestToucher *player = Make("player");
	CTouchTestToucher *first = Make("first", TRIGGER);
	CTouchTestToucher *second = Make("second", TRIGGER);
	// Newest first: the check visits "first", then "second".
	Frame({player}, {{player, second}, {player, first}});
	EXPECT_EQ(Touching(player), (std::vector<std::string>{"first", "second"}));
	first->m_OnEnd = [second](CBaseEntity *) { UTIL_DeleteEntityNow(second); };

	EXPECT_EQ(Frame({player}, {}), TouchEvents{"first:end:player"});
	EXPECT_EQ(TouchLinks(), 0);
	EXPECT_FALSE(player->HasTouchLinks());
}

TEST_F(TouchLinksTest, AnEndTouchThatEndsTheContactFromTheOtherSideFreesTheLinkOnce)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	Contact(a, b);
	// b's end unlinks b from a's list: the link a's check is ending.
	b->m_OnEnd = [b](CBaseEntity *other) { UnlinkToucher(b, other); };
	EXPECT_EQ(Frame({a}, {}), (TouchEvents{"b:end:a", "a:end:b"}));
	EXPECT_EQ(TouchLinks(), 0);
}

TEST_F(TouchLinksTest, ATouchThatRemovesAllLinksOfItsEntityEndsTheCheckSafely)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	CTouchTestToucher *c = Make("c");
	Contact(a, b);
	Contact(a, c);
	CTraceResult trace = {};
	a->LinkMutualTouchFromPhysics(c, trace);
	// At the check, a's physics touch of c wipes a's whole list.
	a->m_OnTouch = [a](CBaseEntity *) { RemoveAllTouchLinks(a); };
	g_TouchEvents.clear();
	a->SetCheckUntouch(true);
	RunTouchChecks();
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"a:touch:c", "c:end:a", "b:end:a"}));
	EXPECT_EQ(TouchLinks(), 0);
	EXPECT_FALSE(a->HasTouchLinks());
}

TEST_F(TouchLinksTest, ATouchThatUnlinksItsOwnContactLeavesNoLinkBehind)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	Contact(a, b);
	// While the contact is confirmed, a's touch makes b drop it: the link
	// confirmed a moment ago is gone.
	a->m_OnTouch = [a](CBaseEntity *other) { UnlinkToucher(other, a); };
	EXPECT_EQ(a->LinkTouch(b), nullptr);
	EXPECT_FALSE(a->HasTouchLinks());

	// The same from the physics engine: a's new link goes at once, b keeps
	// its side under the physics stamp, and the pool stays sound.
	CTraceResult trace = {};
	a->LinkMutualTouchFromPhysics(b, trace);
	EXPECT_FALSE(a->HasTouchLinks());
	EXPECT_EQ(Touching(b), std::vector<std::string>{"a"});
	EXPECT_EQ(TouchLinks(), 1);
	a->m_OnTouch = nullptr;
	Contact(a, b);
	EXPECT_EQ(TouchLinks(), 2);
	EXPECT_EQ(Frame({b}, {}), (TouchEvents{"a:end:b", "b:end:a"}));
	EXPECT_EQ(TouchLinks(), 0);
}

TEST_F(TouchLinksTest, AnExhaustedPoolRecordsNothingAndSaysSo)
{
	CTouchTestToucher *trigger = Make("trigger", TRIGGER, true);
	const int room = 1024 - TouchLinksInUse();
	std::vector<CTouchTestToucher *> touchers;
	for (int i = 0; i < room; i++)
	{
		touchers.push_back(Make("t", SOLID, true));
		ASSERT_NE(touchers.back()->LinkTouch(trigger), nullptr);
	}
	CTouchTestToucher *late = Make("late", SOLID, true);
	CSpewCapture spew;
	EXPECT_EQ(late->LinkTouch(trigger), nullptr);
	EXPECT_EQ(spew.DevText(), "AllocTouchLink: failed to allocate touchlink_t.\n");
	EXPECT_FALSE(late->HasTouchLinks());
	EXPECT_EQ(TouchLinksInUse(), 1024);
	for (CTouchTestToucher *toucher : touchers)
		RemoveAllTouchLinks(toucher);
	EXPECT_NE(late->LinkTouch(trigger), nullptr);
}

TEST_F(TouchLinksTest, WithoutTheDataObjectStoresNothingIsLinked)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	g_DataObjectAccessSystem.ShutdownSystem();
	Contact(a, b);
	EXPECT_EQ(TouchLinks(), 0);
	EXPECT_FALSE(a->HasTouchLinks());
	a->AssignGroundEntity(b);
	EXPECT_EQ(GroundLinks(), 0);
	EXPECT_EQ(a->GroundEntity(), b);
	EXPECT_TRUE(a->m_fFlags & FL_ONGROUND);
	g_DataObjectAccessSystem.InitSystem();
	a->AssignGroundEntity(nullptr);
}

TEST_F(TouchLinksTest, TheReportListsWhatEachEntityTouches)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	a->m_iClassname = MakePooledString("prop_test");
	b->m_iClassname = MakePooledString("trigger_test");
	Contact(a, b);
	ConCommandBase *base = ConVar_FindCommandBase("report_touchlinks");
	ASSERT_NE(base, nullptr);
	CSpewCapture spew;
	static_cast<ConCommand *>(base)->Run();
	EXPECT_EQ(spew.Text(),
		"Class: prop_test (1)\nClass: trigger_test (1)\nTotal 2 entities (0 empty, 2 edicts)\n");
}

// ---------------------------------------------------------------------------
// Ground links

TEST_F(TouchLinksTest, GroundLinksFollowTheGroundEntity)
{
	CTouchTestToucher *stander = Make("stander");
	CTouchTestToucher *floor = Make("floor");
	CTouchTestToucher *crate = Make("crate");

	stander->AssignGroundEntity(floor);
	EXPECT_EQ(stander->GroundEntity(), floor);
	EXPECT_TRUE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_TRUE(floor->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinks(), 1);

	// The same ground, or the entity itself: nothing changes.
	stander->RemoveEntityFlags(FL_ONGROUND);
	stander->AssignGroundEntity(floor);
	stander->AssignGroundEntity(stander);
	EXPECT_EQ(stander->GroundEntity(), floor);
	EXPECT_FALSE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(GroundLinks(), 1);

	// Another ground: the old list goes with its last link.
	stander->AssignGroundEntity(crate);
	EXPECT_EQ(stander->GroundEntity(), crate);
	EXPECT_TRUE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_FALSE(floor->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinks(), 1);

	// None: off the ground.
	stander->AssignGroundEntity(nullptr);
	EXPECT_EQ(stander->GroundEntity(), nullptr);
	EXPECT_FALSE(stander->m_fFlags & FL_ONGROUND);
	EXPECT_FALSE(crate->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinks(), 0);
}

TEST_F(TouchLinksTest, LinkingGroundDirectly)
{
	CTouchTestToucher *floor = Make("floor");
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	EXPECT_EQ(LinkGround(floor, floor), nullptr);
	EXPECT_EQ(LinkGround(nullptr, a), nullptr);
	groundlink_t *link = LinkGround(floor, a);
	ASSERT_NE(link, nullptr);
	EXPECT_EQ(LinkGround(floor, a), link);
	EXPECT_TRUE(a->m_fFlags & FL_ONGROUND);
	// A stander marked for removal is linked but does not stand.
	b->AddEngineFlags(EFL_KILLME);
	EXPECT_NE(LinkGround(floor, b), nullptr);
	EXPECT_FALSE(b->m_fFlags & FL_ONGROUND);
	b->RemoveEngineFlags(EFL_KILLME);
	EXPECT_EQ(GroundLinks(), 2);

	UnlinkGround(a, floor);
	EXPECT_FALSE(a->m_fFlags & FL_ONGROUND);
	UnlinkGround(a, floor);  // no longer listed: nothing
	UnlinkGround(b, nullptr);
	EXPECT_EQ(GroundLinks(), 1);
	UnlinkGround(b, floor);
	EXPECT_FALSE(floor->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
	EXPECT_EQ(GroundLinks(), 0);
}

TEST_F(TouchLinksTest, AGroundDestroyedUnderItsStandersFreesTheirLinks)
{
	CTouchTestToucher *floor = Make("floor");
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	a->AssignGroundEntity(floor);
	b->AssignGroundEntity(floor);
	EXPECT_EQ(GroundLinks(), 2);

	UTIL_RemoveEntity(floor);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(GroundLinks(), 0);
	// The standers' own steps clear their flags once the handle is stale.
	EXPECT_EQ(a->GroundEntity(), nullptr);
	EXPECT_TRUE(a->m_fFlags & FL_ONGROUND);
	EXPECT_TRUE(b->m_fFlags & FL_ONGROUND);

	// A stander that is removed leaves its ground's list.
	CTouchTestToucher *crate = Make("crate");
	a->AssignGroundEntity(crate);
	EXPECT_EQ(GroundLinks(), 1);
	UTIL_RemoveEntity(a);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(GroundLinks(), 0);
	EXPECT_FALSE(crate->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
}

TEST_F(TouchLinksTest, RemovingAllGroundLinksAlsoLeavesTheStandersLists)
{
	CTouchTestToucher *a = Make("a");
	CTouchTestToucher *b = Make("b");
	// Each listed on the other (a stands on b, b on a).
	LinkGround(a, b);
	LinkGround(b, a);
	EXPECT_EQ(GroundLinks(), 2);
	RemoveAllGroundLinks(a);
	EXPECT_EQ(GroundLinks(), 0);
	EXPECT_FALSE(a->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
	EXPECT_FALSE(b->HasAttachedDataObject(DATAOBJECT_GROUNDLINK));
	// a stood on b: cleared with b's link; b stood on a: left for its step.
	EXPECT_FALSE(a->m_fFlags & FL_ONGROUND);
	EXPECT_TRUE(b->m_fFlags & FL_ONGROUND);
}

// ---------------------------------------------------------------------------
// Moves through a world

TEST_F(TouchLinksTest, AFallingBoxTouchesWhatItLandsOnAndStandsOnItUntilItGoes)
{
	CEngineGlobals &globals = m_Engine.Globals();
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_flFrameTime = 0.015f;
	globals.m_nTickCount = 100;
	globals.m_flCurTime = 1.5f;
	globals.m_nMaxClients = 1;
	m_Context.ReserveEdict(0);
	CTouchTestToucher *world = Make("world", NOT_SOLID);
	world->CollisionProp()->SetSolidKind(SOLID_BSP);
	m_pMap = std::make_unique<CTestWorld>("box -512 -512 -64 512 512 0\n");
	ASSERT_EQ(m_pMap->Problems(), 0);
	// Entities enter the world's partition where they are.
	g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());

	const Vector mins(-16.0f, -16.0f, -16.0f), maxs(16.0f, 16.0f, 16.0f);
	CTouchTestToucher *crate = Make("crate");
	crate->SetCollisionBounds(mins, maxs);
	crate->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 16.0f));
	CTouchTestToucher *box = Make("box");
	box->SetCollisionBounds(mins, maxs);
	box->SetMoveKind(MOVETYPE_FLYGRAVITY, 0);
	box->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 100.0f));

	auto tick = [&]() {
		SimulateAllEntities(true);
		RunTouchChecks();
		++globals.m_nTickCount;
		globals.m_flCurTime += globals.m_flIntervalPerTick;
	};
	auto fall = [&]() {
		for (int i = 0; i < 200 && !(box->m_fFlags & FL_ONGROUND); i++)
			tick();
	};

	// It lands on the crate: the two touch, the box stands on it.
	fall();
	EXPECT_EQ(box->GroundEntity(), crate);
	EXPECT_NEAR(box->CurrentAbsOrigin().z, 48.0f, 0.5f);
	EXPECT_EQ(g_TouchEvents, (TouchEvents{"box:begin:crate", "box:touch:crate", "crate:begin:box", "crate:touch:box"}));
	EXPECT_EQ(CurrentTouchTrace().m_pEnt, crate);
	EXPECT_EQ(GroundLinks(), 1);
	// At rest it asks for no check, so the contact stays.
	g_TouchEvents.clear();
	for (int i = 0; i < 5; i++)
		tick();
	EXPECT_EQ(g_TouchEvents, TouchEvents{});
	EXPECT_EQ(TouchLinks(), 2);

	// The crate goes: the box's touch ends, its ground link is freed.
	UTIL_RemoveEntity(crate);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(g_TouchEvents, TouchEvents{"box:end:crate"});
	EXPECT_EQ(GroundLinks(), 0);
	EXPECT_EQ(TouchLinks(), 0);

	// Its next step finds no ground: it falls onto the floor and stands on
	// the world.
	EXPECT_TRUE(box->m_fFlags & FL_ONGROUND);
	tick();
	EXPECT_FALSE(box->m_fFlags & FL_ONGROUND);
	fall();
	EXPECT_EQ(box->GroundEntity(), world);
	EXPECT_NEAR(box->CurrentAbsOrigin().z, 16.0f, 0.5f);
	EXPECT_EQ(GroundLinks(), 1);
}
} // namespace
