// The hairball: hairs that hang from the sphere within their spring length,
// the constraint that pulls a stretched pair together by half the excess
// each, the flight towards the farthest of the surfaces it looked at (+x in
// open space) that stops short of a wall, and "CreateHairball" without a
// local player or with a full entity list.
#include "client/world/hairball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "scriptedtrace.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

namespace
{
// A box room: every ray stops at the plane x = m_flWall (open space: none).
class CWallTrace final : public CScriptedTraceBase
{
public:
	CWallTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, unsigned int mask, ITraceFilter *, CTraceResult *trace) override
	{
		m_nMask = mask;
		float fraction = 1.0f;
		const float dx = ray.m_Delta.x;
		if (m_bWall && dx > 0.0f && ray.m_Start.x + dx > m_flWall)
			fraction = (m_flWall - ray.m_Start.x) / dx;
		FillScriptedTrace(ray, fraction, nullptr, trace);
	}
	bool m_bWall = false;
	float m_flWall = 0.0f;
	unsigned int m_nMask = 0;
};

ConCommand *FindClientCommand(const char *name)
{
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		if (entry->IsExecutable() && std::string(entry->GetCommandName()) == name)
			return static_cast<ConCommand *>(entry);
	}
	return nullptr;
}

class HairballTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Globals->m_flFrameTime = 0.05f;
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
	}
	void TearDown() override
	{
		for (C_Hairball *ball : Balls())
			delete ball;
		cl_entitylist = m_pSavedList;
	}
	std::vector<C_Hairball *> Balls()
	{
		std::vector<C_Hairball *> balls;
		for (C_BaseEntity *entity = m_List.FirstEntity(); entity; entity = m_List.NextEntity(entity))
			if (auto *ball = dynamic_cast<C_Hairball *>(entity))
				balls.push_back(ball);
		return balls;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	CClientEntityList m_List;
	CClientEntityList *m_pSavedList = nullptr;
	CWallTrace m_Trace;
};
} // namespace

// A hair pulled apart comes back by half the excess on each node; the root
// returns to the sphere.
TEST_F(HairballTest, AStretchedHairIsPulledBackByHalfTheExcessEachAndTheRootIsPinned)
{
	C_Hairball ball;
	SimplePhysicsNode *hair = ball.m_Nodes.Base();
	ball.m_TransformedHairPositions[0].Init(1, 2, 3);
	hair[0].m_vecPos.Init(0, 0, 0);
	hair[1].m_vecPos.Init(0, 0, -30);
	hair[2].m_vecPos.Init(0, 0, -35);
	ball.m_Delegate.SatisfyConstraints(ball.m_Nodes.Base(), ball.m_Nodes.Count());
	// 30 apart, 20 too many: each moves 10; then the next pair, 15 apart
	// with node 1 at -20, moves 2.5 each.
	EXPECT_EQ(hair[1].m_vecPos, Vector(0, 0, -22.5f));
	EXPECT_EQ(hair[2].m_vecPos, Vector(0, 0, -32.5f));
	EXPECT_EQ(hair[0].m_vecPos, Vector(1, 2, 3));
	Vector acceleration;
	ball.m_Delegate.ComputeNodeAcceleration(hair, 2, acceleration);
	EXPECT_EQ(acceleration, Vector(0, 0, -1500));
}

// Started at its roots, the hairs fall until they hang below them; one
// constraint pass a step under the strong gravity leaves them stretched,
// but within one and a half times their two links.
TEST_F(HairballTest, HairsHangFromTheSphereWithinTheirSpringLength)
{
	C_Hairball ball;
	ball.SetLocalPosition(Vector(0, 0, 100));
	ball.m_flSitStillTime = 1000.0f;
	for (int i = 0; i < 40; ++i)
		ball.RunClientThink();
	for (int hair = 0; hair < ball.m_nHairs; ++hair)
	{
		const SimplePhysicsNode *chain = &ball.m_Nodes[hair * 3];
		EXPECT_EQ(chain[0].m_vecPos, ball.m_TransformedHairPositions[hair]);
		EXPECT_LT(chain[2].m_vecPos.z, chain[0].m_vecPos.z) << hair;
		EXPECT_LE((chain[2].m_vecPos - chain[0].m_vecPos).Length(), 30.0f) << hair;
		EXPECT_NEAR((ball.m_TransformedHairPositions[hair] - Vector(0, 0, 100)).Length(), 20.0f, 1e-3f);
	}
}

// Open space: the wait ends with a flight along +x at 650; the ball moves a
// frame's travel each think until a frame's travel would cross a wall, then
// waits 1 to 3 s short of it.
TEST_F(HairballTest, AFlightGoesToTheFarthestSurfaceAndStopsShortOfIt)
{
	C_Hairball ball;
	ball.m_flSitStillTime = 0.01f;
	ball.RunClientThink();
	EXPECT_EQ(ball.m_vVelocity, Vector(650, 0, 0));
	EXPECT_EQ(ball.m_flSitStillTime, -1.0f);
	EXPECT_EQ(m_Trace.m_nMask, 0x0200400Bu);

	m_Trace.m_bWall = true;
	m_Trace.m_flWall = 100.0f;
	for (int i = 0; i < 10 && ball.m_flSitStillTime < 0.0f; ++i)
		ball.RunClientThink();
	EXPECT_GE(ball.m_flSitStillTime, 1.0f);
	EXPECT_LE(ball.m_flSitStillTime, 3.0f);
	const float x = ball.GetLocalPosition().x;
	EXPECT_LE(x, 100.0f);
	EXPECT_GT(x, 100.0f - 650.0f * 0.05f);

	// In a room, some ray hits: the direction is never the open-space one
	// and points at the wall's side.
	C_Hairball inRoom;
	m_Trace.m_flWall = 50.0f;
	inRoom.m_flSitStillTime = 0.01f;
	RandomSeed(3);
	inRoom.RunClientThink();
	EXPECT_GT(inRoom.m_vVelocity.x, 0.0f);
	EXPECT_NE(inRoom.m_vVelocity, Vector(650, 0, 0));
	EXPECT_NEAR(inRoom.m_vVelocity.Length(), 650.0f, 1e-2f);
}

// Without a local player the command makes one ball at the origin; with no
// free slot it makes none and the list says why.
TEST_F(HairballTest, CreateHairballWithoutAPlayerMakesOneAndStopsAtAFullList)
{
	ConCommand *command = FindClientCommand("CreateHairball");
	ASSERT_NE(command, nullptr);
	command->Run();
	std::vector<C_Hairball *> balls = Balls();
	ASSERT_EQ(balls.size(), 1u);
	EXPECT_EQ(balls[0]->GetLocalPosition(), Vector(0, 0, 0));
	EXPECT_EQ(balls[0]->m_flSitStillTime, 5.0f);
	delete balls[0];

	// Every client-only slot taken (each taker leaves the list with itself).
	std::vector<std::unique_ptr<C_BaseEntity>> takers;
	for (;;)
	{
		auto taker = std::make_unique<C_BaseEntity>();
		if (!m_List.AddNonNetworkableEntity(taker.get()).IsValid())
			break;
		takers.push_back(std::move(taker));
	}
	CSpewCapture spew;
	command->Run();
	EXPECT_TRUE(Balls().empty());
	EXPECT_EQ(spew.Text(SPEW_WARNING), "CBaseEntityList::AddNonNetworkableEntity: no free slots!\n");
	takers.clear();
}
