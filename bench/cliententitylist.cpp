// Resolving client entities: 2,048 networked entities (slots 0..2047) and
// 1,000 client-only ones (from slot 2049), looked up through the engine's
// face of the client entity list (GetClientEntityByHandle, GetNetworkableAt),
// walked with ClientEntityIterator, and resolved by the shared handle slots'
// LookupEntity (the server resolves its handles with the same code), beside
// a plain array read of the same pointers as the floor.
//
// Lookups go in a shuffled order so that the figures are not those of a
// linear walk. Before timing, the benchmark checks that every handle and
// index resolves to its own entity and that the walk visits each once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"

namespace
{
class CBenchEntity : public C_BaseEntity
{
public:
	explicit CBenchEntity(int index) : m_nIndex(index) {}
	ICollideable *GetCollisionObject() override { return nullptr; }
	void ReleaseObject() override { delete this; }
	bool IsDormantNow() override { return false; }
	int GetEntityIndex() const override { return m_nIndex; }
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }

	int m_nIndex;
};

constexpr int kNetworked = 2048;
constexpr int kClientOnly = 1000;
constexpr int kTotal = kNetworked + kClientOnly;

struct World
{
	CClientEntityList list;
	std::vector<CBenchEntity *> entities;
	std::vector<CBaseHandle> handles;  // shuffled
	std::vector<int> networkedIndices; // shuffled
	std::vector<IClientEntity *> plain; // the same entities in a plain array, shuffled

	World()
	{
		for (int i = 0; i < kNetworked; ++i)
		{
			entities.push_back(new CBenchEntity(i));
			list.AddNetworkableEntity(entities.back(), i);
		}
		for (int i = 0; i < kClientOnly; ++i)
		{
			entities.push_back(new CBenchEntity(-1));
			list.AddNonNetworkableEntity(entities.back());
		}
		std::mt19937 random(7);
		for (CBenchEntity *entity : entities)
			handles.push_back(entity->GetEntityHandle());
		std::shuffle(handles.begin(), handles.end(), random);
		for (int i = 0; i < kNetworked; ++i)
			networkedIndices.push_back(i);
		std::shuffle(networkedIndices.begin(), networkedIndices.end(), random);
		for (const CBaseHandle &handle : handles)
			plain.push_back(static_cast<IClientEntity *>(static_cast<C_BaseEntity *>(
				entities[handle.GetEntryIndex() < kNetworked ? handle.GetEntryIndex()
															  : kNetworked + handle.GetEntryIndex() - 2049])));
		Check();
	}
	~World() { list.ReleaseAllEntities(); }

	void Check()
	{
		for (size_t i = 0; i < handles.size(); ++i)
		{
			if (list.GetClientEntityByHandle(handles[i]) != plain[i] ||
				list.LookupEntity(handles[i]) != static_cast<IHandleEntity *>(plain[i]))
				abort();
		}
		for (int index : networkedIndices)
		{
			if (list.GetNetworkableAt(index) != static_cast<IClientNetworkable *>(entities[index]))
				abort();
		}
		int walked = 0;
		ClientEntityIterator iterator(&list);
		while (iterator.Next())
			++walked;
		if (walked != kTotal)
			abort();
	}
};

World &TheWorld()
{
	static World *s_pWorld = new World;
	return *s_pWorld;
}

void BM_GetClientEntityByHandle(benchmark::State &state)
{
	World &world = TheWorld();
	for (auto _ : state)
	{
		for (const CBaseHandle &handle : world.handles)
			benchmark::DoNotOptimize(world.list.GetClientEntityByHandle(handle));
	}
	state.SetItemsProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_GetClientEntityByHandle);

void BM_GetNetworkableAt(benchmark::State &state)
{
	World &world = TheWorld();
	for (auto _ : state)
	{
		for (int index : world.networkedIndices)
			benchmark::DoNotOptimize(world.list.GetNetworkableAt(index));
	}
	state.SetItemsProcessed(state.iterations() * kNetworked);
}
BENCHMARK(BM_GetNetworkableAt);

void BM_ClientEntityIterator(benchmark::State &state)
{
	World &world = TheWorld();
	for (auto _ : state)
	{
		ClientEntityIterator iterator(&world.list);
		while (C_BaseEntity *entity = iterator.Next())
			benchmark::DoNotOptimize(entity);
	}
	state.SetItemsProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_ClientEntityIterator);

// The handle slots' own resolution, as the server resolves its handles.
void BM_LookupEntity(benchmark::State &state)
{
	World &world = TheWorld();
	const CBaseEntityList &slots = world.list;
	for (auto _ : state)
	{
		for (const CBaseHandle &handle : world.handles)
			benchmark::DoNotOptimize(slots.LookupEntity(handle));
	}
	state.SetItemsProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_LookupEntity);

// The floor: reading the same pointers from a plain array.
void BM_PlainArrayRead(benchmark::State &state)
{
	World &world = TheWorld();
	for (auto _ : state)
	{
		for (IClientEntity *entity : world.plain)
			benchmark::DoNotOptimize(entity);
	}
	state.SetItemsProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_PlainArrayRead);
} // namespace
