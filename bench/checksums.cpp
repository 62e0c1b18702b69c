// CRC-32 and MD5 side by side with zlib's crc32 and OpenSSL's MD5 over the
// same bytes. Each pair first checks that both give the same result.
#include <benchmark/benchmark.h>

// OpenSSL's one-call MD5 is deprecated in favour of EVP, but it is its most
// direct path, so it is the fairer baseline.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "tier1/checksum_crc.h"
#include "tier1/checksum_md5.h"

namespace
{
// The fill runs once, on the first call, and every benchmark then reads the same 64 KiB, so paired
// timings see identical input. Callers index from the start without a bounds check, so an Arg
// above 64 * 1024 would read past the end.
const std::vector<uint8> &Bytes()
{
	static const std::vector<uint8> data = [] {
		std::vector<uint8> v(64 * 1024);
		uint32 x = 0x12345678;
		for (auto &b : v)
		{
			// Unsigned arithmetic wraps modulo 2^32. With an odd multiplier and an odd increment
			// the lowest bit merely alternates, so the byte is taken from the top, where the
			// values vary more.
			x = x * 1664525u + 1013904223u;
			b = static_cast<uint8>(x >> 24);
		}
		return v;
	}();
	return data;
}

uint32 OurCrc(const uint8 *p, int n)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, p, n);
	Crc32_Final(&crc);
	return crc;
}

uint32 ZlibCrc(const uint8 *p, int n)
{
	// The inner call with Z_NULL returns zlib's starting value, which the outer call then carries
	// over the bytes.
	return static_cast<uint32>(crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n)));
}

// Runs both sides once outside the timed loop. On false the error is already set on the state, and
// the caller must return without timing.
bool CrcAgrees(benchmark::State &state, int n)
{
	if (OurCrc(Bytes().data(), n) != ZlibCrc(Bytes().data(), n))
	{
		state.SkipWithError("CRC-32 differs from zlib");
		return false;
	}
	return true;
}

void BM_Crc32_Tier1(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	if (!CrcAgrees(state, n))
		return;
	for (auto _ : state)
		benchmark::DoNotOptimize(OurCrc(Bytes().data(), n));
	// The cast comes before the multiplication, so a long run at 65536 bytes does not overflow 32
	// bits.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void BM_Crc32_Zlib(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	if (!CrcAgrees(state, n))
		return;
	for (auto _ : state)
		benchmark::DoNotOptimize(ZlibCrc(Bytes().data(), n));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void OurMd5(const uint8 *p, int n, uint8 out[16])
{
	MD5Context_t ctx;
	MD5_Init(&ctx);
	MD5_Update(&ctx, p, n);
	MD5_Final(out, &ctx);
}

bool Md5Agrees(benchmark::State &state, int n)
{
	uint8 ours[16], theirs[16];
	OurMd5(Bytes().data(), n, ours);
	MD5(Bytes().data(), static_cast<size_t>(n), theirs);
	if (memcmp(ours, theirs, 16) != 0)
	{
		state.SkipWithError("MD5 differs from OpenSSL");
		return false;
	}
	return true;
}

void BM_Md5_Tier1(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	if (!Md5Agrees(state, n))
		return;
	uint8 digest[16];
	for (auto _ : state)
	{
		OurMd5(Bytes().data(), n, digest);
		// Marks the digest as used, so the compiler cannot drop the hashing.
		benchmark::DoNotOptimize(digest);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void BM_Md5_OpenSSL(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	if (!Md5Agrees(state, n))
		return;
	uint8 digest[16];
	for (auto _ : state)
	{
		MD5(Bytes().data(), static_cast<size_t>(n), digest);
		benchmark::DoNotOptimize(digest);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// The command-number seed: one 4-byte digest per user command.
void BM_Md5_SeedFromInt(benchmark::State &state)
{
	// The input changes with each call, and unsigned overflow simply wraps to 0.
	uint32 seed = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(MD5_SeedFromInt(seed++));
}
} // namespace

// The largest size, 65536, is exactly the length of Bytes().
BENCHMARK(BM_Crc32_Tier1)->Arg(16)->Arg(1400)->Arg(64 * 1024);
BENCHMARK(BM_Crc32_Zlib)->Arg(16)->Arg(1400)->Arg(64 * 1024);
BENCHMARK(BM_Md5_Tier1)->Arg(16 * 1024);
BENCHMARK(BM_Md5_OpenSSL)->Arg(16 * 1024);
BENCHMARK(BM_Md5_SeedFromInt);
