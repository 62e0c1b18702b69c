// The transmit selection of a full server: 32 clients and every edict in use
// (2048: the world's slot, 32 players and 2015 other entities spread over a
// map of 64 cells, each cell seeing its neighbours). Most entities are sent
// when visible, some always, some never, some decide each time, and three
// in eight hang in parent chains of depth 3.
//
// BM_SelectTransmitEntities times the selection alone for one client per
// iteration (its visible set built beforehand); BM_ClientUpdate one client's
// whole update as the host runs it: the visibility set-up, the list of
// edicts in use and the selection. Items are client updates. Before timing,
// each benchmark checks that visible entities are sent and hidden ones not.
//
// The test-support library's fake engine supplies what the host's engine server
// does not (globals, model records); the host's engine server supplies the
// edicts, the entity memory and the visible sets from the map's cells.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "host/core/engineserver.h"
#include "hostengineworld.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientvisibility.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
constexpr int kClients = 32;
constexpr int kGrid = 8;          // 8 x 8 cells
constexpr float kCellSize = 256.0f;

// An entity that decides each time: sent when visible.
class CBenchDecider : public CBaseEntity
{
public:
	int DecideTransmit(const CCheckTransmitInfo *) override { return FL_EDICT_PVSCHECK; }
};

// The map: 64 cells in 4 areas joined by portals; each cell sees the cells
// next to it (diagonals included).
std::string BenchMap()
{
	std::string map = "box -4096 -4096 -64 4096 4096 0\n";
	for (int y = 0; y < kGrid; ++y)
	{
		for (int x = 0; x < kGrid; ++x)
		{
			const int area = 1 + (y / 4) * 2 + x / 4;
			map += "cell " + std::to_string(y * kGrid + x) + " " + std::to_string(x * kCellSize) + " " +
				   std::to_string(y * kCellSize) + " 0 " + std::to_string((x + 1) * kCellSize) + " " +
				   std::to_string((y + 1) * kCellSize) + " 256 area " + std::to_string(area) + "\n";
		}
	}
	for (int y = 0; y < kGrid; ++y)
	{
		for (int x = 0; x < kGrid; ++x)
		{
			std::string line = "visible " + std::to_string(y * kGrid + x);
			for (int dy = -1; dy <= 1; ++dy)
			{
				for (int dx = -1; dx <= 1; ++dx)
				{
					const int nx = x + dx, ny = y + dy;
					if ((dx || dy) && nx >= 0 && ny >= 0 && nx < kGrid && ny < kGrid)
						line += " " + std::to_string(ny * kGrid + nx);
				}
			}
			map += line + "\n";
		}
	}
	map += "portal 1 2\nportal 1 3\nportal 2 4\nportal 3 4\n";
	return map;
}

// A point inside the cell (x, y), spread by n.
Vector PlaceIn(int x, int y, int n)
{
	return Vector(x * kCellSize + 16.0f + static_cast<float>((n * 37) % 224),
		y * kCellSize + 16.0f + static_cast<float>((n * 53) % 224), 16.0f);
}

// A running server: the host's engine server as the engine over the bench
// map, 32 client entities and the rest of the edicts filled.
class CBenchServer
{
public:
	CBenchServer() : m_Bench(m_Engine, BenchMap().c_str(), kClients), m_World(m_Bench.m_World), m_Host(m_Bench.m_Host)
	{

		for (int i = 1; i <= kClients; ++i)
		{
			ReserveEdictForNextEntity(m_Host.CreateEdict(i));
			m_Clients.push_back(Make(new CBaseEntity(), PlaceIn(i % kGrid, (i * 3) % kGrid, i), FL_EDICT_DONTSEND));
		}
		for (int n = 0; m_Host.GetEntityCount() < MAX_EDICTS - 1; ++n)
		{
			const int kind = n % 16;
			CBaseEntity *entity = kind == 0 ? new CBenchDecider() : new CBaseEntity();
			const int state = kind == 0 ? 0 : kind == 1 ? FL_EDICT_ALWAYS : kind == 2 ? FL_EDICT_DONTSEND : FL_EDICT_PVSCHECK;
			// Entities 5, 6 and 7 of every eight hang on the one before: a
			// chain of depth 3 under entity 4.
			CBaseEntity *parent = (n % 8 >= 5) ? m_Others[static_cast<size_t>(n - 1)] : nullptr;
			m_Others.push_back(Make(entity, PlaceIn(n % kGrid, (n / kGrid) % kGrid, n), state, parent));
		}
		if (m_Host.GetEntityCount() != MAX_EDICTS - 1)
			abort();
	}
	~CBenchServer()
	{
		for (size_t i = m_Others.size(); i-- > 0;)
			delete m_Others[i];
		for (CBaseEntity *client : m_Clients)
			delete client;
	}

	CBaseEntity *Make(CBaseEntity *entity, const Vector &origin, int state, CBaseEntity *parent = nullptr)
	{
		entity->FinishConstruction("bench_entity");
		entity->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 32));
		if (parent)
			AttachChild(parent, entity);
		entity->SetAbsoluteOrigin(origin);
		entity->SetEdictTransmitFlags(state);
		return entity;
	}

	// Checks one client's answer against the cells: every send-when-visible
	// entity outside any hierarchy is sent exactly when its cell is in the
	// set. Counts them into m_nSent and m_nHidden.
	void Check(int client, const CEdictBitSet &transmit, const uint8 *visibleSet)
	{
		int &sent = m_nSent, &hidden = m_nHidden;
		for (CBaseEntity *entity : m_Others)
		{
			const int state = entity->GetEdict()->m_fStateFlags & FL_EDICT_TRANSMIT_MASK;
			if (state != FL_EDICT_PVSCHECK || entity->MoveParentEntity() || entity->FirstMoveChild())
				continue;
			const int cell = m_World.World().CellAtPoint(entity->CurrentAbsOrigin());
			const bool seen = (visibleSet[cell >> 3] >> (cell & 7)) & 1;
			const int a = m_World.World().GetCellArea(cell);
			const int b = m_World.World().GetCellArea(
				m_World.World().CellAtPoint(m_Clients[static_cast<size_t>(client)]->GetEyePoint()));
			const bool expected = seen && m_World.World().AreasConnected(a, b);
			if (transmit.IsBitSet(entity->EntityIndex()) != expected)
				abort();
			(expected ? sent : hidden)++;
		}
	}
	// Both outcomes were seen.
	void CheckBothSeen() const
	{
		if (m_nSent == 0 || m_nHidden == 0)
			abort();
	}

	CFakeEngine m_Engine;
	CHostEngineWorld m_Bench;
	CTestWorld &m_World;
	CEngineServer &m_Host;
	std::vector<CBaseEntity *> m_Clients;
	std::vector<CBaseEntity *> m_Others;
	int m_nSent = 0;
	int m_nHidden = 0;
};

void BM_SelectTransmitEntities(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CBenchServer server;

	// Every client's visible set and areas, built once.
	struct ClientView
	{
		uint8 set[CEngineServer::MAX_VISIBLE_SET_BYTES];
		CCheckTransmitInfo info;
	};
	std::vector<ClientView> views(kClients);
	std::vector<uint16> indices;
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		if (!server.m_Host.PEntityOfEntIndex(i)->IsFree())
			indices.push_back(static_cast<uint16>(i));
	}
	CEdictBitSet transmit;
	for (int c = 0; c < kClients; ++c)
	{
		ServerEdict *edict = server.m_Clients[static_cast<size_t>(c)]->GetEdict();
		g_ServerGameClients.ClientSetupVisibility(edict, edict, views[static_cast<size_t>(c)].set,
			CEngineServer::MAX_VISIBLE_SET_BYTES);
		CCheckTransmitInfo &info = views[static_cast<size_t>(c)].info;
		memset(&info, 0, sizeof(info));
		info.m_pClientEnt = edict;
		info.m_PVS = views[static_cast<size_t>(c)].set;
		info.m_nPVSSize = CEngineServer::MAX_VISIBLE_SET_BYTES;
		info.m_pTransmitEdict = &transmit;
		info.m_AreasNetworked = 1;
		info.m_Areas[0] = server.m_World.World().GetCellArea(
			server.m_World.World().CellAtPoint(server.m_Clients[static_cast<size_t>(c)]->GetEyePoint()));
		transmit.ClearAll();
		g_ServerGameEnts.SelectTransmitEntities(&info, indices.data(), static_cast<int>(indices.size()));
		server.Check(c, transmit, views[static_cast<size_t>(c)].set);
	}
	server.CheckBothSeen();

	int c = 0;
	for (auto _ : state)
	{
		transmit.ClearAll();
		g_ServerGameEnts.SelectTransmitEntities(&views[static_cast<size_t>(c)].info, indices.data(),
			static_cast<int>(indices.size()));
		benchmark::DoNotOptimize(transmit.m_Words[0]);
		c = (c + 1) % kClients;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectTransmitEntities)->Unit(benchmark::kMicrosecond);

void BM_ClientUpdate(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CBenchServer server;
	CEdictBitSet transmit;
	for (int c = 0; c < kClients; ++c)
	{
		ServerEdict *edict = server.m_Clients[static_cast<size_t>(c)]->GetEdict();
		if (!server.m_Host.SelectClientTransmit(&g_ServerGameClients, &g_ServerGameEnts, edict, nullptr, transmit))
			abort();
		uint8 set[CEngineServer::MAX_VISIBLE_SET_BYTES];
		g_ServerGameClients.ClientSetupVisibility(edict, edict, set, sizeof(set));
		server.Check(c, transmit, set);
	}
	server.CheckBothSeen();

	int c = 0;
	for (auto _ : state)
	{
		server.m_Host.SelectClientTransmit(&g_ServerGameClients, &g_ServerGameEnts,
			server.m_Clients[static_cast<size_t>(c)]->GetEdict(), nullptr, transmit);
		benchmark::DoNotOptimize(transmit.m_Words[0]);
		c = (c + 1) % kClients;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClientUpdate)->Unit(benchmark::kMicrosecond);
} // namespace
