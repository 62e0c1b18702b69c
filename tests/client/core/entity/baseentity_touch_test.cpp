// The client entity's touch links: contacts recorded and re-stamped, the
// untouch check ending the contacts not seen again, teardown ending every
// contact on both sides, and the pool of 1024 links that never grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/entity/baseentity.h"
#include "engine/icollideable.h"
#include "game_shared/entity/entitydataobjects.h"
#include "spewcapture.h"

namespace
{
// Keeps its touch callbacks as "b<n>", "t<n>", "e<n>" with the other's index.
class CToucher : public C_BaseEntity
{
public:
	void TouchBegins(C_BaseEntity *other) override { m_Calls.push_back("b" + std::to_string(other->GetEntityIndex())); }
	void HandleTouch(C_BaseEntity *other) override { m_Calls.push_back("t" + std::to_string(other->GetEntityIndex())); }
	void TouchEnds(C_BaseEntity *other) override { m_Calls.push_back("e" + std::to_string(other->GetEntityIndex())); }
	std::vector<std::string> m_Calls;
};

class ClientTouchTest : public testing::Test
{
protected:
	void SetUp() override
	{
		g_DataObjectAccessSystem.InitSystem();
		m_nLinksBefore = TouchLinksInUse();
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore);
	}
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
	EXPECT_EQ(TouchLinksInUse(), m_nLinksBefore + 4);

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
	b->AttachToParent(nullptr, 0);
	b->m_fFlags |= 0x400000;
	EXPECT_EQ(a->MarkAsTouched(b), nullptr) << "a no-touch entity";
	b->m_fFlags = 0;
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
	for (int i = 0; i < 1024 - m_nLinksBefore; ++i)
		others.push_back(Solid(100 + i));
	for (CToucher *other : others)
		ASSERT_NE(hub->MarkAsTouched(other), nullptr);
	ASSERT_EQ(TouchLinksInUse(), 1024);
	CToucher *last = Solid(2000);
	CSpewCapture spew;
	EXPECT_EQ(hub->MarkAsTouched(last), nullptr);
	EXPECT_EQ(spew.Text(), "AllocTouchLink: failed to allocate touchlink_t.\n");
	EXPECT_EQ(last->m_Calls.size(), 0u);
}
} // namespace
