// Ragdoll retirement: the least-recently-used list, its two passes, the
// limits and game_ragdoll_manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entitytest.h"
#include "iotestentity.h"
#include "server/core/util/checkclient.h"
#include "game_shared/physics/ragdoll.h"
#include "server/physics/ragdollmanager.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/strtools.h"

namespace
{
// A visibility cluster per 100 units of x; cluster c sees c and c + 1.
class CClusterEngine : public CFakeEngine
{
public:
	// The cast truncates toward zero: x 110 is cluster 1 and x 500 is cluster 5, but x -50 also
	// lands in cluster 0. The tests stay at positive x.
	int GetClusterForOrigin(const Vector &origin) override { return static_cast<int>(origin.x / 100.0f); }
	int GetPVSForCluster(int cluster, int size, uint8 *set) override
	{
		// Only two bits are set below, so old contents of the caller's buffer must be cleared
		// first.
		memset(set, 0, static_cast<size_t>(size));
		for (int c : {cluster, cluster + 1})
		{
			// One bit per cluster: cluster 9 is bit 1 of byte 1. The test against size keeps the
			// write inside the buffer.
			if (c >= 0 && (c >> 3) < size)
				set[c >> 3] |= static_cast<uint8>(1 << (c & 7));
		}
		return size;
	}
	bool CheckOriginInPVS(const Vector &origin, const uint8 *set, int size) override
	{
		const int c = GetClusterForOrigin(origin);
		// A cluster below zero or past the end of the set counts as not visible.
		return c >= 0 && (c >> 3) < size && (set[c >> 3] & (1 << (c & 7)));
	}
	bool CheckBoxInPVS(const Vector &mins, const Vector &maxs, const uint8 *set, int size) override
	{
		// Two corners are enough for the 2-unit boxes used here, as no 100-unit cluster fits
		// between them.
		return CheckOriginInPVS(mins, set, size) || CheckOriginInPVS(maxs, set, size);
	}
};

class RagdollRetirementTest : public EntityTest<CClusterEngine>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_flCurTime = 10.0f;
		g_CheckClient.OnLevelLoadBeforeEntities();
		// The list is a global that outlives a test, so entries left by an earlier one must go
		// before the first touch.
		s_RagdollLRU.OnLevelLoadBeforeEntities();
		SetRagdollLowViolenceState(false);
		// The host stands at x 50 (cluster 0: it sees x 0 to 199) facing +x,
		// with a half-space view cone.
		m_Context.ReserveEdict(1);
		m_pHost = Make<CBasePlayer>("player");
		m_pHost->SetAbsoluteOrigin(Vector(50, 0, 0));
		m_pHost->SetFieldOfViewCosine(0.0f);
	}
	void TearDown() override
	{
		// The list, the console limit and the violence state are all global; each is put back so
		// the next test starts from the defaults.
		s_RagdollLRU.OnLevelLoadBeforeEntities();
		g_ragdoll_maxcount.Revert();
		SetRagdollLowViolenceState(false);
		EntityTest::TearDown();
	}

	CBaseEntity *Ragdoll(float x)
	{
		CBaseEntity *ragdoll = Make<CIoTestEntity>("info_target");
		// It has to start out solid, because Fading() takes the loss of solidity as the sign of
		// retirement.
		ragdoll->CollisionProp()->SetSolidKind(SOLID_BBOX);
		ragdoll->SetCollisionBounds(Vector(-1, -1, -1), Vector(1, 1, 1));
		ragdoll->SetAbsoluteOrigin(Vector(x, 0, 0));
		// Touching enters it at the newest end, so the order of creation is the order of the list,
		// oldest first.
		s_RagdollLRU.TouchRagdoll(ragdoll, false);
		return ragdoll;
	}
	// Reads the entity itself, so it must not be given one that has already been deleted.
	static bool Fading(CBaseEntity *ragdoll) { return !ragdoll->CollisionProp()->IsSolid(); }
	std::vector<CBaseEntity *> Ragdolls(int count, float x)
	{
		std::vector<CBaseEntity *> list;
		// One unit apart: nine from x 110 end at 118, all in cluster 1, which the host sees from
		// cluster 0.
		for (int i = 0; i < count; ++i)
			list.push_back(Ragdoll(x + static_cast<float>(i)));
		return list;
	}

	CBasePlayer *m_pHost = nullptr;
};
}  // namespace

TEST_F(RagdollRetirementTest, AllInViewTheSecondPassFadesTheOldestNotBurning)
{
	// Nine is one more than the default limit leaves, so exactly one has to go.
	std::vector<CBaseEntity *> list = Ragdolls(9, 110);
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_TRUE(Fading(list[0]));
	for (int i = 1; i < 9; ++i)
		EXPECT_FALSE(Fading(list[i])) << i;
	// A fading ragdoll leaves the list at once, although its entity still exists.
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 8);

	// A burning oldest keeps its flame: the next one goes.
	CBaseEntity *flame = Make<CIoTestEntity>("info_target");
	// Any entity in this handle makes the ragdoll count as burning; a plain one will do.
	list[1]->m_hEffectEntity = flame;
	// Brings the list from 8 back to 9, so the next pass has one to retire: list[1] is the oldest
	// but burns, so list[2] goes.
	Ragdoll(120);
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_FALSE(Fading(list[1]));
	EXPECT_TRUE(Fading(list[2]));
}

TEST_F(RagdollRetirementTest, TheFirstPassPrefersARagdollNoClientSees)
{
	std::vector<CBaseEntity *> list;
	list.push_back(Ragdoll(110));  // oldest, in view
	list.push_back(Ragdoll(500));  // outside every visible set
	// Seven more make nine, one over the limit. The unseen one covers that overflow alone, so the
	// older list[0] stays.
	for (CBaseEntity *ragdoll : Ragdolls(7, 120))
		list.push_back(ragdoll);
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_FALSE(Fading(list[0]));
	EXPECT_TRUE(Fading(list[1]));
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 8);
}

TEST_F(RagdollRetirementTest, WithSeveralClientSlotsTheOldestGoesFirst)
{
	m_Engine.Globals().m_nMaxClients = 2;
	std::vector<CBaseEntity *> list = Ragdolls(9, 110);
	list[0]->SetAbsoluteOrigin(Vector(110, 0, 0));
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_TRUE(Fading(list[0]));
	EXPECT_FALSE(Fading(list[1]));
}

TEST_F(RagdollRetirementTest, TouchingMovesARagdollToTheNewestEndOnce)
{
	std::vector<CBaseEntity *> list = Ragdolls(9, 110);
	// A second touch moves the entry instead of adding another: the count stays 9 and list[1]
	// becomes the oldest.
	s_RagdollLRU.TouchRagdoll(list[0], false);
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 9);
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_FALSE(Fading(list[0]));
	EXPECT_TRUE(Fading(list[1]));
}

TEST_F(RagdollRetirementTest, LowViolenceFadesOnePerFrame)
{
	std::vector<CBaseEntity *> list = Ragdolls(3, 110);
	SetRagdollLowViolenceState(true);
	EXPECT_EQ(s_RagdollLRU.CurrentLimit(), 0);
	for (int frame = 0; frame < 3; ++frame)
	{
		// All three are over the limit of 0, yet each call takes only one: 2, 1, then 0 remain.
		s_RagdollLRU.RetireOverflow(0.0f);
		EXPECT_EQ(s_RagdollLRU.RetirementCount(), 2 - frame);
		EXPECT_TRUE(Fading(list[frame]));
	}
}

TEST_F(RagdollRetirementTest, RemovedRagdollsLeaveTheListAtTheNextPass)
{
	std::vector<CBaseEntity *> list = Ragdolls(2, 110);
	UTIL_RemoveEntity(list[0]);
	gEntList.CleanupDeleteList();
	// Deleting the entity does not tell the list; the dead entry is counted until a pass drops it.
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 2);
	// Two entries are far below the limit, so the drop to 1 comes from clearing the dead entry,
	// not from retirement.
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 1);
	EXPECT_FALSE(Fading(list[1]));
}

TEST_F(RagdollRetirementTest, ImportantRagdollsKeepTheirOwnShortList)
{
	std::vector<CBaseEntity *> list;
	for (int i = 0; i < 3; ++i)
	{
		// Built by hand because Ragdoll() touches with false and would put it on the ordinary
		// list.
		CBaseEntity *ragdoll = Make<CIoTestEntity>("info_target");
		ragdoll->CollisionProp()->SetSolidKind(SOLID_BBOX);
		list.push_back(ragdoll);
		s_RagdollLRU.TouchRagdoll(ragdoll, true);
	}
	// No pass was run: the third important touch itself retired the oldest, keeping two.
	EXPECT_TRUE(Fading(list[0]));
	EXPECT_FALSE(Fading(list[1]));
	EXPECT_EQ(s_RagdollLRU.ImportantCount(), 2);
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 0);
}

TEST_F(RagdollRetirementTest, TheManagerOverridesTheConsoleLimit)
{
	std::vector<CBaseEntity *> list = Ragdolls(3, 110);
	CRagdollManager *manager = Make<CRagdollManager>("game_ragdoll_manager");
	// -1 is the default and means no override.
	EXPECT_EQ(manager->m_iMaxRagdollCount, -1);
	manager->ApplyKeyValue("MaxRagdollCount", "2");
	manager->ActivateOnLevelStart();
	EXPECT_EQ(s_RagdollLRU.CurrentLimit(), 2);
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_TRUE(Fading(list[0]));
	EXPECT_FALSE(Fading(list[1]));

	// 0 retires them all: in view, so the second pass takes every one.
	inputdata_t data{};
	data.value.AssignInt(0);
	manager->InputSetMaxRagdollCount(data);
	EXPECT_EQ(manager->m_iMaxRagdollCount, 0);
	// Unlike the low violence limit of 0, this one empties the list in a single call.
	s_RagdollLRU.RetireOverflow(0.0f);
	EXPECT_TRUE(Fading(list[1]));
	EXPECT_TRUE(Fading(list[2]));
	EXPECT_EQ(s_RagdollLRU.RetirementCount(), 0);

	// -1 hands the limit back to the console variable.
	data.value.AssignInt(-1);
	manager->InputSetMaxRagdollCount(data);
	// Changed after the input, so the limit must be read from the variable when asked, not copied
	// when -1 arrived.
	g_ragdoll_maxcount.SetIntValue(5);
	EXPECT_EQ(s_RagdollLRU.CurrentLimit(), 5);
}

TEST_F(RagdollRetirementTest, ACountBeyondTheNetworkFieldIsClamped)
{
	struct Case
	{
		// The key value as a map would give it, then the count expected after clamping to -32 ..
		// 31, the range of a signed six-bit number.
		const char *value;
		int count;
	} cases[] = {{"31", 31}, {"50", 31}, {"-32", -32}, {"-40", -32}, {"8", 8}};
	for (const Case &c : cases)
	{
		// A new capture per case keeps an earlier warning from counting for a later value.
		CSpewCapture spew;
		CRagdollManager *manager = Make<CRagdollManager>("game_ragdoll_manager");
		manager->ApplyKeyValue("MaxRagdollCount", c.value);
		EXPECT_EQ(manager->m_iMaxRagdollCount, c.count) << c.value;
		// The warning must appear exactly when the value was changed: "50" becomes 31 and warns,
		// "31" stays 31 and is silent.
		EXPECT_EQ(spew.Text().find("clamped") != std::string::npos, c.count != V_ParseInt(c.value)) << c.value;
	}
}
