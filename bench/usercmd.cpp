// User-command coding throughput in commands per second: a stream of commands
// of a player on the move (view turning every command, movement and buttons
// changing now and then, an occasional weapon switch) and of an idle player
// (every field predicted, 13 bits each), read the way the server's intake
// reads them and written the way a client writes them. Each benchmark first
// checks that the stream reads back to the commands written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "game_shared/player/usercmd.h"
#include "tier1/bitbuf.h"

namespace
{
constexpr int kCommands = 4096;

// The fixed seed gives the same commands on every call, so the read and write benchmarks work on
// an identical stream.
std::vector<CUserCmd> MovingPlayer()
{
	std::vector<CUserCmd> cmds(kCommands);
	std::mt19937 rng(1234);
	float yaw = 0.0f;
	for (int i = 0; i < kCommands; ++i)
	{
		CUserCmd &c = cmds[i];
		c.command_number = 1000 + i;
		// Every 64th command runs one tick ahead and the next repeats that tick: i = 63, 64, 65
		// give 5063, 5065, 5065.
		c.tick_count = 5000 + i + (i % 64 == 0 ? 1 : 0);
		// The cast to int comes before the subtraction because the generator's result is unsigned
		// and would wrap below zero. The turn is -100 to 99 steps of 360/65536 degrees, a step a
		// float holds exactly, so yaw gathers no rounding error.
		yaw += static_cast<float>(static_cast<int>(rng() % 200) - 100) * (360.0f / 65536.0f);
		if (yaw < 0.0f)
			yaw += 360.0f;
		if (yaw >= 360.0f)
			yaw -= 360.0f;
		c.viewangles.Init(static_cast<float>(rng() % 64) * (360.0f / 65536.0f), yaw, 0.0f);
		c.forwardmove = (i / 16) % 3 == 0 ? 0.0f : 400.0f;
		c.sidemove = (i / 40) % 2 ? -400.0f : 0.0f;
		c.buttons = (i / 8) % 4 == 0 ? 1 : 0;
		// A new value every 500 commands (20 at i = 0, 21 at i = 500), carried over from the
		// previous command in between.
		c.weaponselect = i % 500 == 0 ? 20 + i / 500 : (i ? cmds[i - 1].weaponselect : 0);
		c.mousedx = static_cast<int16>(static_cast<int>(rng() % 21) - 10);
		c.mousedy = static_cast<int16>(static_cast<int>(rng() % 7) - 3);
	}
	return cmds;
}

std::vector<CUserCmd> IdlePlayer()
{
	std::vector<CUserCmd> cmds(kCommands);
	for (int i = 0; i < kCommands; ++i)
	{
		// Both counters start at 1 and rise by one, and from the second command on the view angles
		// equal the previous command's.
		cmds[i].command_number = 1 + i;
		cmds[i].tick_count = 1 + i;
		cmds[i].viewangles.Init(0.0f, 90.0f, 0.0f);
	}
	return cmds;
}

struct Stream
{
	std::vector<uint8> bytes;
	int bits = 0;
};

Stream Encode(const std::vector<CUserCmd> &cmds)
{
	Stream s;
	// Room for 40 bytes a command plus 64 spare, 163,904 bytes for 4,096 commands; a stream that
	// outgrows it aborts below.
	s.bytes.assign(cmds.size() * 40 + 64, 0);
	CBitWriter w(s.bytes.data(), static_cast<int32>(s.bytes.size()));
	// The first command has no predecessor, so it is coded against a default-constructed one;
	// DecodeAll has to start from the same baseline.
	const CUserCmd zero;
	for (size_t i = 0; i < cmds.size(); ++i)
		WriteUserCmdDelta(&w, &cmds[i], i ? &cmds[i - 1] : &zero);
	if (w.IsOverflowed())
		std::abort();
	s.bits = w.m_iCurBit;
	return s;
}

// Reads the whole stream, each command against the one before.
void DecodeAll(const Stream &s, std::vector<CUserCmd> &out)
{
	CBitReader r(s.bytes.data(), static_cast<int32>(s.bytes.size()), s.bits);
	const CUserCmd zero;
	for (size_t i = 0; i < out.size(); ++i)
		ReadUserCmdDelta(&r, &out[i], i ? &out[i - 1] : &zero);
	// Ending short of the written length is as much a failure as running past it.
	if (r.IsOverflowed() || r.m_iCurBit != s.bits)
		std::abort();
}

// Floats are compared exactly, so the streams may only hold angles and moves that survive coding
// unchanged.
void CheckDecoded(const std::vector<CUserCmd> &sent, const std::vector<CUserCmd> &got)
{
	for (size_t i = 0; i < sent.size(); ++i)
	{
		const CUserCmd &a = sent[i];
		const CUserCmd &b = got[i];
		if (a.command_number != b.command_number || a.tick_count != b.tick_count || a.viewangles != b.viewangles ||
			a.forwardmove != b.forwardmove || a.sidemove != b.sidemove || a.buttons != b.buttons ||
			a.weaponselect != b.weaponselect || a.mousedx != b.mousedx || a.mousedy != b.mousedy)
			std::abort();
	}
}

void Read(benchmark::State &state, const std::vector<CUserCmd> &cmds)
{
	const Stream s = Encode(cmds);
	// Allocated once and overwritten by each pass, which keeps allocation of the output out of the
	// timed loop.
	std::vector<CUserCmd> out(cmds.size());
	DecodeAll(s, out);
	CheckDecoded(cmds, out);
	for (auto _ : state)
	{
		DecodeAll(s, out);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cmds.size()));
	state.counters["bits_per_cmd"] = static_cast<double>(s.bits) / static_cast<double>(cmds.size());
}

void Write(benchmark::State &state, const std::vector<CUserCmd> &cmds)
{
	Stream s = Encode(cmds);
	std::vector<CUserCmd> out(cmds.size());
	DecodeAll(s, out);
	CheckDecoded(cmds, out);
	const CUserCmd zero;
	for (auto _ : state)
	{
		// A fresh writer starts again at bit 0 of the buffer Encode sized for these same commands.
		CBitWriter w(s.bytes.data(), static_cast<int32>(s.bytes.size()));
		for (size_t i = 0; i < cmds.size(); ++i)
			WriteUserCmdDelta(&w, &cmds[i], i ? &cmds[i - 1] : &zero);
		benchmark::DoNotOptimize(w.m_iCurBit);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cmds.size()));
}

void BM_ReadMovingPlayer(benchmark::State &state)
{
	// Static because the library may call this function several times while it settles the
	// iteration count; the commands are built once.
	static const std::vector<CUserCmd> cmds = MovingPlayer();
	Read(state, cmds);
}
BENCHMARK(BM_ReadMovingPlayer);

void BM_ReadIdlePlayer(benchmark::State &state)
{
	static const std::vector<CUserCmd> cmds = IdlePlayer();
	Read(state, cmds);
}
BENCHMARK(BM_ReadIdlePlayer);

void BM_WriteMovingPlayer(benchmark::State &state)
{
	static const std::vector<CUserCmd> cmds = MovingPlayer();
	Write(state, cmds);
}
BENCHMARK(BM_WriteMovingPlayer);
} // namespace
