// The client entity's touch links: contacts recorded and re-stamped, the
// untouch check ending the contacts not seen again, teardown ending every
// contact on both sides, and the pool of 1024 links that never grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/entity/baseentity.h"
#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/entitydataobjects.h"
#include "spewcapture.h"

namespace
{
// Keeps its touch callbacks as "b<n>", "t<n>", "e<n>" with the other's index.
class CToucher : public C_BaseEntity
{
public:
	void TouchBegins(C_BaseEntity *other) override { m_Calls.push_back("b" + std::to_string(other->GetEntityIndex())); }
	// The base's handler is not called, so a touch function the entity holds does not run here;
	// CTouchFunctionEntity below keeps the base's handling to test that.
	void HandleTouch(C_BaseEntity *other) override { m_Calls.push_back("t" + std::to_string(other->GetEntityIndex())); }
	void TouchEnds(C_BaseEntity *other) override { m_Calls.push_back("e" + std::to_string(other->GetEntityIndex())); }
	std::vector<std::string> m_Calls;
};

// Each test has to leave the link pool as it found it: once the registered entities are released,
// the count in use must equal the one noted at the start. An entity a test releases itself must
// not stay in m_Entities, or it would be released twice.
class ClientTouchTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_DataObjectAccessSystem.InitSystem();
		// Later counts are checked relative to this baseline, so links held before the test do not
		// disturb them.
		m_nLinksBefore = TouchLinksInUse();
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore);
	}
	// Makes a box-solid entity that TearDown releases. The index is what the recorded calls show,
	// so each entity of a test needs its own.
	CToucher *Solid(int index)
	{
		CToucher *entity = new CToucher;
		entity->InitNetworkedEntity(index, 1);
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		m_Entities.push_back(entity);
		return entity;
	}
	std::vector<C_BaseEntity *> m_Entities;
	int m_nLinksBefore = 0;
};

TEST_F(ClientTouchTest, AContactNotSeenAgainEndsOnBothSidesAtTheUntouchCheck)
{
	CToucher *a = Solid(10);
	CToucher *b = Solid(11);
	CToucher *c = Solid(12);
	a->MarkTouchingBoth(b);
	a->MarkTouchingBoth(c);
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"b11", "t11", "b12", "t12"}));
	// Each pair takes one link on either side: 2 pairs x 2 = 4.
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore + 4);

	// The order matters: a mark made before this request counts as old, one made after it as seen
	// again. b is marked once more below and survives the check; c is not and ends.
	a->SetCheckUntouch(true);
	EXPECT_TRUE(a->CheckUntouchPending());
	a->m_Calls.clear();
	a->MarkAsTouched(b);
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"t11"})) << "seen again: re-stamped, no new start";
	a->m_Calls.clear();
	c->m_Calls.clear();
	a->CheckForUntouch();
	EXPECT_FALSE(a->CheckUntouchPending());
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"e12"}));
	EXPECT_EQ(c->m_Calls, (std::vector<std::string>{"e10"}));
	// Ending the contact with c took the links of both sides, 4 - 2 = 2. The pair with b keeps
	// both of its links although only a's side was marked again.
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore + 2);
}

TEST_F(ClientTouchTest, ContactsThatAreNeverRecorded)
{
	CToucher *a = Solid(10);
	CToucher *b = Solid(11);
	EXPECT_EQ(a->MarkAsTouched(a), nullptr);
	b->AttachToParent(a, 0);
	EXPECT_EQ(a->MarkAsTouched(b), nullptr) << "its child";
	EXPECT_EQ(b->MarkAsTouched(a), nullptr) << "its parent";
	// Detached again, so the next refusal can come from the flag alone and not from the hierarchy.
	b->AttachToParent(nullptr, 0);
	b->m_fFlags |= 0x400000;
	EXPECT_EQ(a->MarkAsTouched(b), nullptr) << "a no-touch entity";
	b->m_fFlags = 0;
	// Both sides must be triggers for this refusal: a single trigger against a plain solid is
	// still recorded, as AContactThatNeverStartedEndsSilently shows.
	a->CollisionProp()->SetSolidFlagBits(FSOLID_TRIGGER | FSOLID_NOT_SOLID);
	b->CollisionProp()->SetSolidFlagBits(FSOLID_TRIGGER | FSOLID_NOT_SOLID);
	EXPECT_EQ(a->MarkAsTouched(b), nullptr) << "two triggers";
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore);
}

TEST_F(ClientTouchTest, TeardownEndsEveryContactOfTheEntityOnTheOtherSide)
{
	CToucher *a = Solid(10);
	CToucher *b = Solid(11);
	a->MarkTouchingBoth(b);
	b->m_Calls.clear();
	std::erase(m_Entities, static_cast<C_BaseEntity *>(a));
	a->ReleaseObject();
	EXPECT_EQ(b->m_Calls, (std::vector<std::string>{"e10"}));
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore);
}

TEST_F(ClientTouchTest, The1025thLinkFailsCleanlyWithAMessage)
{
	CToucher *hub = Solid(1);
	std::vector<CToucher *> others;
	// MarkAsTouched records the hub's side only, one link a call, so this many entities fill the
	// pool exactly.
	for (int i = 0; i < 1024 - m_nLinksBefore; ++i)
		others.push_back(Solid(100 + i));
	for (CToucher *other : others)
		ASSERT_NE(hub->MarkAsTouched(other), nullptr);
	ASSERT_EQ(TouchLinksInUse(), 1024);
	// Index 2000 is clear of the ones used above, which end at 100 + 1023 = 1123 at most.
	CToucher *last = Solid(2000);
	CSpewCapture spew;
	EXPECT_EQ(hub->MarkAsTouched(last), nullptr);
	EXPECT_EQ(spew.Text(), "AllocTouchLink: failed to allocate touchlink_t.\n");
	EXPECT_EQ(last->m_Calls.size(), 0u);
}

TEST_F(ClientTouchTest, APairMarkedTwiceKeepsOneLinkAndTouchesTwice)
{
	CToucher *a = Solid(10);
	CToucher *b = Solid(11);
	touchlink_t *first = a->MarkAsTouched(b);
	touchlink_t *second = a->MarkAsTouched(b);
	EXPECT_NE(first, nullptr);
	// The repeat finds the existing link and returns it, which is why the start is reported once
	// and the touch twice.
	EXPECT_EQ(first, second);
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"b11", "t11", "t11"}));
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore + 1);
	// Only a's side was marked, so a holds a link and b holds none.
	EXPECT_TRUE(a->SpareQueryS());
	EXPECT_FALSE(b->SpareQueryS());
}

// The base's touch handling: the touch function the entity holds, given the
// other entity, on the contact's start and on every repeat.
class CTouchFunctionEntity : public C_BaseEntity
{
public:
	void RecordTouch(C_BaseEntity *other) { m_Touched.push_back(other->GetEntityIndex()); }
	std::vector<int> m_Touched;
};

TEST_F(ClientTouchTest, TheTouchFunctionRunsOnEveryTouchAndNotForTheParent)
{
	auto make = [this](int index) {
		CTouchFunctionEntity *entity = new CTouchFunctionEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		// The cast stores a derived member as a base function pointer, which is valid only while
		// the entity it is called on really is a CTouchFunctionEntity.
		entity->SetTouch(static_cast<ENTITYFUNCPTR>(&CTouchFunctionEntity::RecordTouch));
		m_Entities.push_back(entity);
		return entity;
	};
	CTouchFunctionEntity *parent = make(9);
	CTouchFunctionEntity *child = make(10);
	C_BaseEntity *other = Solid(11);
	child->AttachToParent(parent, 0);
	ASSERT_EQ(child->GetMoveParentEntity(), parent);

	child->MarkAsTouched(other);
	child->MarkAsTouched(other);
	// The first mark starts the contact and touches, the second only touches; each runs the
	// function once.
	EXPECT_EQ(child->m_Touched, (std::vector<int>{11, 11}));
	EXPECT_TRUE(parent->m_Touched.empty()) << "the client passes no touch to the parent";

	// With no function held, a further touch has nothing to run and the count stays at 2.
	child->SetTouch(nullptr);
	child->MarkAsTouched(other);
	EXPECT_EQ(child->m_Touched.size(), 2u);
}

TEST_F(ClientTouchTest, AContactThatNeverStartedEndsSilently)
{
	CToucher *trigger = Solid(10);
	CToucher *mover = Solid(11);
	trigger->CollisionProp()->SetSolidFlagBits(FSOLID_TRIGGER);
	// The mover's side sees a trigger: kept without starting.
	mover->MarkTouchingBoth(trigger);
	EXPECT_EQ(mover->m_Calls, (std::vector<std::string>{}));
	EXPECT_EQ(trigger->m_Calls, (std::vector<std::string>{"b11", "t11"}));
	// Nothing is marked after this request, so the contact is stale. The mover's check ends both
	// sides, but each side hears of it only if its own contact had started: e11 for the trigger,
	// nothing for the mover.
	mover->SetCheckUntouch(true);
	mover->CheckForUntouch();
	EXPECT_EQ(mover->m_Calls, (std::vector<std::string>{})) << "no end for a contact that never started";
	EXPECT_EQ(trigger->m_Calls, (std::vector<std::string>{"b11", "t11", "e11"}));
	EXPECT_FALSE(mover->SpareQueryS());
	// Ended during the mover's walk, the trigger's emptied list waits for
	// the trigger's own check.
	trigger->SetCheckUntouch(true);
	trigger->CheckForUntouch();
	EXPECT_FALSE(trigger->SpareQueryS());
}

TEST_F(ClientTouchTest, ImpactsAreReportedBothWaysUnlessEitherIsBeingRemoved)
{
	CToucher *a = Solid(10);
	CToucher *b = Solid(11);
	CTraceResult trace{};
	// The flag on the other entity is enough to drop the report, and so is a null entity: neither
	// takes a link. Clearing it below lets the same pair through.
	b->m_fFlags |= FL_KILLME;
	a->ReportImpact(b, trace);
	a->ReportImpact(nullptr, trace);
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore);
	b->m_fFlags = 0;
	a->ReportImpact(b, trace);
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"b11", "t11"}));
	EXPECT_EQ(b->m_Calls, (std::vector<std::string>{"b10", "t10"}));
}

TEST_F(ClientTouchTest, EventDrivenContactsTouchAgainAtEveryCheckUntilUnlinked)
{
	CToucher *a = Solid(10);
	CToucher *b = Solid(11);
	touchlink_t *link = a->MarkAsTouched(b);
	ASSERT_NE(link, nullptr);
	// A stamp of -1 keeps the contact from going stale: each check touches it again instead of
	// ending it, so two checks without a mark give t11 twice.
	link->touchStamp = -1;
	a->m_Calls.clear();
	for (int check = 0; check < 2; ++check)
	{
		a->SetCheckUntouch(true);
		a->CheckForUntouch();
	}
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"t11", "t11"}));
	// The second entity owns the link and gets the end callback; the first is the one it stops
	// touching.
	UnlinkToucher(b, a);
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"t11", "t11", "e11"}));
	EXPECT_FALSE(a->SpareQueryS());
}

// Ends its contact with a second entity from inside the end of the first:
// the walk must step past the link freed under it (ASan sees a stale step).
class CChainEnder : public CToucher
{
public:
	void TouchEnds(C_BaseEntity *other) override
	{
		CToucher::TouchEnds(other);
		if (m_pAlso)
		{
			C_BaseEntity *also = m_pAlso;
			// Cleared before the unlink, because UnlinkToucher calls TouchEnds on this entity
			// again; the nested call then finds null and only records its end.
			m_pAlso = nullptr;
			UnlinkToucher(also, this);
		}
	}
	C_BaseEntity *m_pAlso = nullptr;
};

TEST_F(ClientTouchTest, AnEndCallbackThatEndsTheNextContactDoesNotDerailTheCheck)
{
	CChainEnder *a = new CChainEnder;
	a->InitNetworkedEntity(10, 1);
	a->CollisionProp()->SetSolidKind(SOLID_BBOX);
	m_Entities.push_back(a);
	CToucher *b = Solid(11);
	CToucher *c = Solid(12);
	CToucher *d = Solid(13);
	// Inserted after the head: the walk meets d, c, b.
	a->MarkAsTouched(b);
	a->MarkAsTouched(c);
	a->MarkAsTouched(d);
	// c follows d in the walk, so the end of d frees the very link the walk would visit next.
	a->m_pAlso = c;
	a->m_Calls.clear();
	a->SetCheckUntouch(true);
	a->MarkAsTouched(b);
	a->CheckForUntouch();
	// t11 is the repeated mark of b, e13 the stale d, and e12 comes from inside d's end. c is not
	// ended a second time, and of three links only b's remains.
	EXPECT_EQ(a->m_Calls, (std::vector<std::string>{"t11", "e13", "e12"}));
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore + 1);
}

TEST_F(ClientTouchTest, TearingDownAnEntityTouchingThreeLeavesNoLinkNamingIt)
{
	// Made without Solid, so it is not registered for TearDown: the test releases it itself.
	CToucher *hub = new CToucher;
	hub->InitNetworkedEntity(10, 1);
	hub->CollisionProp()->SetSolidKind(SOLID_BBOX);
	std::vector<CToucher *> others = {Solid(11), Solid(12), Solid(13)};
	for (CToucher *other : others)
		hub->MarkTouchingBoth(other);
	hub->ReleaseObject();
	for (CToucher *other : others)
	{
		EXPECT_EQ(other->m_Calls, (std::vector<std::string>{"b10", "t10", "e10"}));
		// A later check walks the other's (emptied) list: nothing there may
		// name the freed entity (ASan reports the read otherwise).
		other->SetCheckUntouch(true);
		other->CheckForUntouch();
		EXPECT_FALSE(other->SpareQueryS());
	}
	// The release freed all 3 x 2 = 6 links, the others' sides included.
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore);
}
} // namespace
