// The area-portal part of every client's visibility set-up on a full server:
// 32 clients and 256 area portals (func_areaportal), each portal asked
// whether it is open for the client's view, with the real portal planes of
// the host's engine server (doorway boxes of the map). Two rooms (areas 1
// and 2) are joined by 256 doorways along y; the first 192 portals are open,
// the last 64 shut. One iteration is one tick: the set-up of all 32 clients.
// Items are (client, portal) pairs: the time per pair is the tick's time
// divided by 8192; the aim is at most 0.1 ms a tick. Before timing, the benchmark checks each client's
// answers against the plane rule.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "host/core/engineserver.h"
#include "hostengineworld.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/net/clientvisibility.h"
#include "server/mapents/areaportal.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/plane.h"

namespace
{
constexpr int kClients = 32;
constexpr int kPortals = 256;
constexpr int kOpenPortals = 192;
constexpr float kSpacing = 80.0f;

std::string BenchMap()
{
	const float length = kSpacing * kPortals;
	std::string map = "cell 0 -1024 -64 0 8 " + std::to_string(length) + " 256 area 1\n" +
					  "cell 1 8 -64 0 1024 " + std::to_string(length) + " 256 area 2\n" + "visible 0 1\n";
	for (int i = 0; i < kPortals; ++i)
	{
		const float y = kSpacing * static_cast<float>(i);
		map += "portal 1 2 0 " + std::to_string(y) + " 0 16 " + std::to_string(y + 64.0f) + " 96\n";
	}
	return map;
}

class CBenchServer
{
public:
	CBenchServer() : m_Bench(m_Engine, BenchMap().c_str(), kClients), m_Host(m_Bench.m_Host)
	{
		for (int i = 1; i <= kClients; ++i)
		{
			ReserveEdictForNextEntity(m_Host.CreateEdict(i));
			CBasePlayer *player = new CBasePlayer();
			player->FinishConstruction("player");
			// Both rooms, some within 80 units behind the doorways' plane.
			const float x = (i % 2 ? -1.0f : 1.0f) * static_cast<float>(20 + (i * 97) % 900);
			player->SetAbsoluteOrigin(Vector(x, kSpacing * static_cast<float>((i * 41) % kPortals), 16.0f));
			m_Clients.push_back(player);
		}
		for (int i = 0; i < kPortals; ++i)
		{
			CAreaPortal *portal = new CAreaPortal();
			portal->FinishConstruction("func_areaportal");
			portal->m_portalNumber = i;
			portal->m_iPortalVersion = 1;
			portal->SpawnEntity();
			if (i >= kOpenPortals)
				portal->SetPortalState(0);
			m_Portals.push_back(portal);
		}
	}
	~CBenchServer()
	{
		for (CAreaPortal *portal : m_Portals)
			delete portal;
		for (CBasePlayer *client : m_Clients)
			delete client;
	}

	// One tick: every client's set-up, run as the host's update of that
	// client runs it (its batches set the client's own portal states).
	void Tick()
	{
		for (CBasePlayer *client : m_Clients)
			m_Host.SetupClientVisibility(&g_ServerGameClients, client->GetEdict(), nullptr, m_Set);
	}

	// Each client's answers against the rule: open portals are visible in
	// front of the plane and up to 80 units behind it, closed ones never.
	void Check()
	{
		int seen = 0, hidden = 0;
		for (CBasePlayer *client : m_Clients)
		{
			const Vector eye = client->GetEyePoint();
			for (CAreaPortal *portal : m_Portals)
			{
				bool openOnClient = true;
				const bool open = portal->UpdateVisibility(eye, 1.0f, openOnClient);
				Plane plane{};
				if (!m_Host.GetAreaPortalPlane(eye, portal->m_portalNumber, &plane))
					abort();
				const bool expected =
					portal->m_state != 0 && DotProduct(plane.normal, eye) - plane.dist + 80.0f > 0.0f;
				if (open != expected)
					abort();
				(open ? seen : hidden)++;
			}
		}
		if (seen == 0 || hidden == 0)
			abort();
	}

	CFakeEngine m_Engine;
	CHostEngineWorld m_Bench;
	CEngineServer &m_Host;
	std::vector<CBasePlayer *> m_Clients;
	std::vector<CAreaPortal *> m_Portals;
	uint8 m_Set[CEngineServer::MAX_VISIBLE_SET_BYTES];
};

void BM_PortalVisibility(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		CBenchServer server;
		server.Check();
		for (auto _ : state)
		{
			server.Tick();
			benchmark::DoNotOptimize(server.m_Set[0]);
		}
		state.SetItemsProcessed(state.iterations() * kClients * kPortals);
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_PortalVisibility)->Unit(benchmark::kMicrosecond);
} // namespace
