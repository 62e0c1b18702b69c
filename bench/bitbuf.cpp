// Bit-stream throughput in bits per second: fields of random widths (1 to 32 bits,
// so at every alignment) written and read one at a time, and bulk bit copies
// at a byte-aligned and an unaligned stream position, beside a plain memcpy
// of the same payload. Each benchmark first checks that its stream holds what
// was written.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "tier1/bitbuf.h"

namespace
{
constexpr int kFields = 4096;
constexpr int kBulkBytes = 4096;

struct Fields
{
	std::vector<int> widths;
	std::vector<uint32> values;
	int totalBits = 0;
};

const Fields &MixedFields()
{
	static const Fields f = [] {
		Fields r;
		std::mt19937 rng(42);
		for (int i = 0; i < kFields; ++i)
		{
			const int n = 1 + static_cast<int>(rng() % 32);
			const uint32 v = static_cast<uint32>(rng()) & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
			r.widths.push_back(n);
			r.values.push_back(v);
			r.totalBits += n;
		}
		return r;
	}();
	return f;
}

const std::vector<uint8> &Payload()
{
	static const std::vector<uint8> p = [] {
		std::vector<uint8> v(kBulkBytes + 8);
		std::mt19937 rng(7);
		for (auto &b : v)
			b = static_cast<uint8>(rng());
		return v;
	}();
	return p;
}

void SetRate(benchmark::State &state, int64_t bitsPerIteration)
{
	// Shown as bits per second (k, M, G prefixes).
	state.counters["bits"] = benchmark::Counter(static_cast<double>(bitsPerIteration) * static_cast<double>(state.iterations()),
		benchmark::Counter::kIsRate);
}

void WriteAll(CBitWriter &w, const Fields &f)
{
	for (int i = 0; i < kFields; ++i)
		w.WriteUBits(f.values[i], f.widths[i]);
}

void BM_WriteUBits_Mixed(benchmark::State &state)
{
	const Fields &f = MixedFields();
	std::vector<uint8> mem(f.totalBits / 8 + 8);
	CBitWriter w(mem.data(), static_cast<int32>(mem.size()));
	for (auto _ : state)
	{
		w.Reset();
		WriteAll(w, f);
		benchmark::ClobberMemory();
	}
	CBitReader r(mem.data(), static_cast<int32>(mem.size()));
	for (int i = 0; i < kFields; ++i)
		if (r.ReadUBits(f.widths[i]) != f.values[i] || w.IsOverflowed())
		{
			state.SkipWithError("stream does not hold what was written");
			return;
		}
	SetRate(state, f.totalBits);
}

void BM_ReadUBits_Mixed(benchmark::State &state)
{
	const Fields &f = MixedFields();
	std::vector<uint8> mem(f.totalBits / 8 + 8);
	CBitWriter w(mem.data(), static_cast<int32>(mem.size()));
	WriteAll(w, f);
	CBitReader r(mem.data(), static_cast<int32>(mem.size()));
	for (int i = 0; i < kFields; ++i)
		if (r.ReadUBits(f.widths[i]) != f.values[i])
		{
			state.SkipWithError("stream does not hold what was written");
			return;
		}
	for (auto _ : state)
	{
		r.Reset();
		uint32 sum = 0;
		for (int i = 0; i < kFields; ++i)
			sum += r.ReadUBits(f.widths[i]);
		benchmark::DoNotOptimize(sum);
	}
	SetRate(state, f.totalBits);
}

// Bulk copies start at the bit offset given as the argument.
void BM_WriteBits_Bulk(benchmark::State &state)
{
	const int offset = static_cast<int>(state.range(0));
	const std::vector<uint8> &src = Payload();
	std::vector<uint8> mem(kBulkBytes + 8);
	CBitWriter w(mem.data(), static_cast<int32>(mem.size()));
	for (auto _ : state)
	{
		w.SeekToBit(offset);
		w.WriteBits(src.data(), kBulkBytes * 8);
		benchmark::ClobberMemory();
	}
	CBitReader r(mem.data(), static_cast<int32>(mem.size()));
	r.Seek(offset);
	std::vector<uint8> back(kBulkBytes);
	if (!r.ReadBits(back.data(), kBulkBytes * 8) || memcmp(back.data(), src.data(), kBulkBytes) != 0)
	{
		state.SkipWithError("stream does not hold what was written");
		return;
	}
	SetRate(state, int64_t(kBulkBytes) * 8);
}

void BM_ReadBits_Bulk(benchmark::State &state)
{
	const int offset = static_cast<int>(state.range(0));
	const std::vector<uint8> &src = Payload();
	std::vector<uint8> mem(kBulkBytes + 8);
	CBitWriter w(mem.data(), static_cast<int32>(mem.size()));
	w.SeekToBit(offset);
	w.WriteBits(src.data(), kBulkBytes * 8);
	std::vector<uint8> out(kBulkBytes);
	CBitReader r(mem.data(), static_cast<int32>(mem.size()));
	for (auto _ : state)
	{
		r.Seek(offset);
		r.ReadBits(out.data(), kBulkBytes * 8);
		benchmark::ClobberMemory();
	}
	if (memcmp(out.data(), src.data(), kBulkBytes) != 0)
	{
		state.SkipWithError("stream does not hold what was written");
		return;
	}
	SetRate(state, int64_t(kBulkBytes) * 8);
}

void BM_Memcpy_Bulk(benchmark::State &state)
{
	const std::vector<uint8> &src = Payload();
	std::vector<uint8> dst(kBulkBytes);
	uint8 *to = dst.data();
	const uint8 *from = src.data();
	for (auto _ : state)
	{
		// Both buffers escape, so the copy must happen every iteration (a
		// memory clobber alone let the compiler drop it: nothing reads dst).
		benchmark::DoNotOptimize(to);
		benchmark::DoNotOptimize(from);
		memcpy(to, from, kBulkBytes);
		benchmark::ClobberMemory();
	}
	if (memcmp(to, from, kBulkBytes) != 0)
		state.SkipWithError("the copy differs from its source");
	SetRate(state, int64_t(kBulkBytes) * 8);
}
} // namespace

BENCHMARK(BM_WriteUBits_Mixed);
BENCHMARK(BM_ReadUBits_Mixed);
BENCHMARK(BM_WriteBits_Bulk)->Arg(0)->Arg(3);
BENCHMARK(BM_ReadBits_Bulk)->Arg(0)->Arg(3);
BENCHMARK(BM_Memcpy_Bulk);
