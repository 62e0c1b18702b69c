// Prediction snapshots of the local player: PredictionDataCopy::TransferData
// saving the "C_BasePlayer" description chain (player, combat character,
// flex, overlay, animating, entity: every predicted field) into a packed
// snapshot, and comparing a snapshot with the networked one, beside memcpy
// and memcmp of the same packed bytes as the floor. Aim: at most 1 us a save
// (a frame takes up to 89 of them).
//
// Before timing, the benchmark checks that a save followed by a restore into
// a fresh player brings the predicted fields back, and that comparing two
// equal snapshots finds no error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/input/predictioncopy.h"
#include "client/player/baseplayer.h"

namespace
{
struct Fixture
{
	C_BasePlayer player;
	std::vector<unsigned char> packed;
	std::vector<unsigned char> other;
	int size = 0;

	Fixture()
	{
		size = ComputePackedSize(player.GetPredictionDescription());
		packed.assign(static_cast<size_t>(size), 0);
		other.assign(static_cast<size_t>(size), 0);
		player.m_nTickBase = 1234;
		player.m_iHealth = 77;
		player.m_Local.m_flFallVelocity = 12.5f;
		player.m_vecNetworkOrigin = Vector(1, 2, 3);
		Check();
	}
	int Save(void *dest)
	{
		PredictionDataCopy copy(PC_EVERYTHING, dest, 1, &player, 0);
		return copy.TransferData("", -1, player.GetPredictionDescription());
	}
	void Check()
	{
		Save(packed.data());
		C_BasePlayer fresh;
		PredictionDataCopy restore(PC_EVERYTHING, &fresh, 0, packed.data(), 1);
		restore.TransferData("", -1, fresh.GetPredictionDescription());
		if (fresh.m_nTickBase != 1234 || fresh.m_iHealth != 77 || fresh.m_Local.m_flFallVelocity != 12.5f ||
			fresh.m_vecNetworkOrigin.z != 3.0f)
			abort();
		Save(other.data());
		PredictionDataCopy compare(PC_NETWORKED_ONLY, other.data(), 1, packed.data(), 1, true, false, false);
		if (compare.TransferData("", -1, player.GetPredictionDescription()) != 0)
			abort();
	}
};

void BM_TransferDataSave(benchmark::State &state)
{
	Fixture f;
	for (auto _ : state)
		benchmark::DoNotOptimize(f.Save(f.packed.data()));
	state.counters["bytes"] = f.size;
}
BENCHMARK(BM_TransferDataSave);

void BM_TransferDataCompare(benchmark::State &state)
{
	Fixture f;
	for (auto _ : state)
	{
		PredictionDataCopy compare(PC_NETWORKED_ONLY, f.other.data(), 1, f.packed.data(), 1, true, false, false);
		benchmark::DoNotOptimize(compare.TransferData("", -1, f.player.GetPredictionDescription()));
	}
}
BENCHMARK(BM_TransferDataCompare);

void BM_MemcpyPacked(benchmark::State &state)
{
	Fixture f;
	for (auto _ : state)
	{
		memcpy(f.other.data(), f.packed.data(), f.packed.size());
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_MemcpyPacked);

void BM_MemcmpPacked(benchmark::State &state)
{
	Fixture f;
	for (auto _ : state)
		benchmark::DoNotOptimize(memcmp(f.other.data(), f.packed.data(), f.packed.size()));
}
BENCHMARK(BM_MemcmpPacked);
} // namespace
