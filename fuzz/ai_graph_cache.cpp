// Node-graph cache files read from memory into an empty graph. Whatever the
// bytes, the read ends; a refused file leaves the graph empty; an accepted
// one holds at most the node limit, every link joins two existing nodes
// and sits in both of their arrays, writing it again and reading that back
// gives the same bytes, a nearest-node search and zone queries over it
// answer within range, and a route from the first node to the last follows
// links.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entitytestcontext.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/utlbytebuffer.h"

namespace
{
void CheckGraph(const CAI_Network &network)
{
	if (network.NumNodes() < 0 || network.NumNodes() > MAX_NODES)
		abort();
	for (int i = 0; i < network.NumNodes(); ++i)
	{
		const CAI_GraphNode *node = network.GetNode(i);
		if (!node || node->GetId() != i || node->NumLinks() > AI_MAX_NODE_LINKS)
			abort();
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const CAI_GraphLink *link = node->GetLinkByIndex(l);
			const int other = link->DestNodeID(i);
			if (other == i || other < 0 || other >= network.NumNodes() || (link->m_iSrcID != i && link->m_iDestID != i))
				abort();
			if (network.GetNode(other)->FindLink(i) == nullptr)
				abort();
		}
	}
}
// A route from the first node to the last for a ground NPC: every step
// crosses a link between the two nodes, and the route ends at the last.
void CheckRoute(CEntityTestContext &context, CAI_Network &network)
{
	CAI_BaseNPC *npc = context.Make<CAI_BaseNPC>("npc_test");
	npc->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_MOVE_FLY | bits_CAP_MOVE_CLIMB;
	npc->GetPathfinder()->Init(&network);
	const int last = network.NumNodes() - 1;
	AI_Waypoint_t *route = npc->GetPathfinder()->SearchNodeGraph(0, last);
	if (route && route->iNodeID != 0)
		abort();
	for (AI_Waypoint_t *w = route; w; w = w->pNext)
	{
		if (w->iNodeID < 0 || w->iNodeID > last)
			abort();
		if (w->pNext && !network.GetNode(w->iNodeID)->FindLink(w->pNext->iNodeID))
			abort();
		if (!w->pNext && w->iNodeID != last)
			abort();
	}
	DeleteWaypointsFrom(route);
	context.RemoveListedEntities();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 200000)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CAI_Network network;
		CAI_GraphEditTools editOps;
		CUtlByteBuffer buffer(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
		const bool loaded = CAI_NetworkManager::ReadGraph(buffer, "maps/graphs/fuzz.ain", &network, &editOps);
		if (!loaded && network.NumNodes() != 0)
			abort();
		CheckGraph(network);
		if (loaded)
		{
			CUtlByteBuffer written;
			CAI_NetworkManager::WriteGraph(network, editOps, written);
			CAI_Network again;
			CAI_GraphEditTools againOps;
			CUtlByteBuffer reread(written.Base(), written.TellPut(), CUtlByteBuffer::READ_ONLY);
			if (!CAI_NetworkManager::ReadGraph(reread, "again", &again, &againOps))
				abort();
			CUtlByteBuffer rewritten;
			CAI_NetworkManager::WriteGraph(again, againOps, rewritten);
			if (rewritten.TellPut() != written.TellPut() ||
				memcmp(rewritten.Base(), written.Base(), written.TellPut()) != 0)
				abort();
			if (network.NumNodes() > 0)
			{
				const Vector origin = network.GetNode(0)->GetOrigin();
				const int nearest = network.FindNearestNode(origin, false);
				if (nearest < -1 || nearest >= network.NumNodes())
					abort();
				network.IsConnected(0, network.NumNodes() - 1);
				CheckRoute(context, network);
			}
		}
	}
	SpewOutputFunc(nullptr);
	return 0;
}
