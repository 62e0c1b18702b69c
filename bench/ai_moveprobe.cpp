// The move probe's ground test: TestMove over 100 units of open floor (seven
// steps of at most 16 units, each a forward sweep and a floor sweep, plus
// the floor searches at both ends and the stand checks), in the host's own
// world and trace service.
#include <benchmark/benchmark.h>

#include "ailevel.h"
#include "engine/contents.h"
#include "entitytestcontext.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
void BM_TestMoveGround100(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CEntityTestContext context;
	CAILevel level;
	CTestWorld world("box -512 -512 -64 512 512 0\n");
	context.Engine().Globals().m_flCurTime = 10.0f;
	CAI_BaseNPC *npc = context.Make<CAI_BaseNPC>("npc_test");
	npc->SetCollisionBounds(Vector(-13.0f, -13.0f, 0.0f), Vector(13.0f, 13.0f, 72.0f));
	AI_MoveTrace_t trace;
	if (!npc->GetMoveProbe()->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(100, 0, 0), MASK_NPCSOLID, nullptr, 100.0f,
			0, &trace))
		abort();
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(npc->GetMoveProbe()->TestMove(NAVTYPE_GROUND, Vector(0, 0, 0), Vector(100, 0, 0),
			MASK_NPCSOLID, nullptr, 100.0f, 0, &trace));
	}
}
BENCHMARK(BM_TestMoveGround100)->Unit(benchmark::kMicrosecond);
} // namespace
