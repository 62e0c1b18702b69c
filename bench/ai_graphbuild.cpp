// The node-graph builder's full build over a grid of ground nodes 96 units
// apart on open floor, 500 and 1500 nodes (node positions, neighbours,
// links tested with the test hull for every hull, zones), in the host's own
// world and trace service. The counter "traces" is the number of traces and
// sweeps one build asks of the world.
#include <benchmark/benchmark.h>

#include "ailevel.h"
#include "countingtrace.h"
#include "engine/ienginetrace.h"
#include "entitytestcontext.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_networkbuilder.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
void BM_GraphBuild(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	const int count = static_cast<int>(state.range(0));
	const int columns = 40;
	CEntityTestContext context;
	context.Engine().Globals().m_flCurTime = 10.0f;
	context.Engine().Globals().m_flIntervalPerTick = 0.015f;
	CAILevel level;
	CTestWorld world("box -4096 -4096 -64 4096 4096 0\n");
	if (world.Problems() != 0 || !g_DirtySpatialPartitionEntityList.InitSystem())
		abort();
	CAI_NetworkManager::SetNetworksLoaded(false);
	CAI_NetworkManager::CreateLevelNetwork();
	context.Track(g_pNetworkManager);
	CAI_Network *network = g_pLevelNetwork;
	for (int i = 0; i < count; ++i)
		network->AddNode(Vector(-3800.0f + (i % columns) * 96.0f, -3800.0f + (i / columns) * 96.0f, 8.0f), 0.0f);

	CCountingTrace counting(enginetrace);
	IEngineTrace *saved = enginetrace;
	enginetrace = &counting;
	long traces = 0;
	for (auto _ : state)
	{
		counting.m_nCalls = 0;
		CAI_GraphBuilder builder;
		builder.Build(network);
		traces = counting.m_nCalls;
	}
	enginetrace = saved;
	state.counters["traces"] = static_cast<double>(traces);
	state.counters["links"] = [&] {
		int links = 0;
		for (int i = 0; i < network->NumNodes(); ++i)
			links += network->GetNode(i)->NumLinks();
		return links / 2.0;
	}();

	if (CAI_TestHull *hull = CAI_TestHull::GetTestHull())
	{
		CAI_TestHull::ReturnTestHull();
		context.Track(hull);
	}
	context.RemoveEntities();
	CAI_NetworkManager::ResetLevelNetwork();
	g_DirtySpatialPartitionEntityList.ShutdownSystem();
	g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_GraphBuild)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
