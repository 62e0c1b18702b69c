// A temp entity from the server's send to the client's PostDataUpdate, with
// the real server and client libraries in the engine host (as "zyrhost
// -client" runs them) on test_room. Each class is first sent once by the
// server (an env_explosion set off, the temp-entity tester "te", a second
// player's gun fired in a round on test_ctg), which
// tells what the server plays for it (its object, send table and class);
// each iteration then plays that object again through the engine server
// (the fields encoded through the send table) for the local client, queues
// the bits in the client's frame as a snapshot hands them over, and fires
// them (the receiver found by the class name, the fields decoded into its
// receive table, PostDataUpdate).
// The snapshot's own carrying of the bits is left out.
//
// Send/<class>: the engine server's encoded send alone (the yardstick, with
// no client to take it); SendToPostDataUpdate/<class>: the whole way;
// PostDataUpdate/<class>: the client's receiver alone, played again on the
// object the last event was decoded into (the effect it makes: particles,
// traces, impacts, sounds), so that the whole way less this row is the
// transfer (encode, host, decode, dispatch); Decode/CTEExplosion: the
// client's decode of the event's bits into its receiver alone. Each for "CTEExplosion",
// "CTEEffectDispatch" and "CTEFireBullets" (a class the client has no
// receiver for is skipped with an error, and "CTEFireBullets" replays a
// whole volley: its figure is the receiver's).
// The journal of the server's sends is off while they run (the client's
// sounds and decals are still journaled: that is how the host plays them).
// Counters: heap allocations per event (C++ new and the engine allocator),
// fired events per iteration (must be 1).
//
// Every event finds the room a lone event finds in a game: the client holds
// 2,048 particles and an explosion makes up to 140 that live up to 3 s, so
// after every 12 events untimed client frames run 3.2 s of game time and
// retire what the events started before the next one. (Fired back to back
// without them, the explosions would find the particle store full after
// the first fifteen and make none of their particles.) The frames make
// these rows slow to run, so they run a fixed number of events. Before a
// row counts, 64 events fired back to back and retired grow the particle
// store, the effects' pools and lists to the most they hold, and batches
// run until the host's journal holds only the row's own entries: the counts
// are a steady match's.
//
// Yardstick: a 16.7 ms frame; aim at most 1 us an event and no allocation on
// the host's part.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocationcounter.h"
#include "engine/irecipientfilter.h"
#include "game/clientclass.h"
#include "game/icliententity.h"
#include "game/sendtable.h"
#include "host/core/enginehost.h"
#include "host/core/engineserver.h"
#include "host/core/hostconsole.h"
#include "host/core/journal.h"
#include "host/net/clientframe.h"
#include "spewcapture.h"
#include "builtlibrarypath.h"

namespace
{
std::atomic<long long> s_nNewCalls{0};

[[noreturn]] void Fail(const char *what)
{
	fprintf(stderr, "bench_tempentsloopback: %s\n", what);
	abort();
}

// Player 1 only.
class CLocalClientFilter final : public IRecipientFilter
{
public:
	bool SendsReliably() const override { return false; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return 1; }
	int RecipientAt(int) const override { return 1; }
};

// What the server played for a class.
struct Played
{
	const void *sender = nullptr;
	const SendPropTable *table = nullptr;
	int classID = -1;
};

struct Room
{
	std::unique_ptr<CEngineHost> host;
	std::filesystem::path writeDir;

	void RunConsole()
	{
		CHostConsole &console = host->GetConsole();
		for (;;)
		{
			console.Execute();
			if (!console.IsWaiting())
				break;
			if (host->IsLevelActive())
				host->RunTicks(1);
			console.EndFrame();
		}
	}

	Room()
	{
		writeDir = std::filesystem::temp_directory_path() / ("zyrbenchte-" + std::to_string(getpid()));
		std::filesystem::remove_all(writeDir);
		host = std::make_unique<CEngineHost>();
		host->GetLocalClient().SetEnabled(true);
		CSpewCapture quiet;
		if (!host->GetFileSystem().SetWriteDirectory(writeDir.c_str()) ||
			!host->LoadServerLibrary(BuiltLibraryPath("server.so").c_str()) || !host->InitServerLibrary() ||
			!host->LoadClientLibrary(BuiltLibraryPath("client.so").c_str()) || !host->InitClientLibrary() ||
			!host->StartGame())
			Fail("the libraries did not start");
		// Two client slots: the volley's round has a second player.
		host->GetConsole().AddText("maxplayers 2\nsv_cheats 1\nmap test_room\nwait 2\n");
		RunConsole();
		if (!host->IsLevelActive() || !host->GetLocalClient().GetFrame())
			Fail("test_room did not start with its client");
	}

	~Room()
	{
		CSpewCapture quiet;
		host->EndGame();
		host->ShutdownClientLibrary();
		host->ShutdownServerLibrary();
		host.reset();
		std::filesystem::remove_all(writeDir);
	}

	// The class's object as the first send of it played it, made by the
	// console commands (each line followed by a wait). A capture on a level
	// of its own (the volley's round) starts that level first and runs once:
	// the level stays, and a later capture of the class gets the first one's
	// object.
	Played Capture(const char *className, const char *commands, const char *level)
	{
		if (level && keptPlayed.sender && keptCommands == commands)
			return keptPlayed;
		CSpewCapture quiet;
		if (level)
		{
			host->GetConsole().AddText(level);
			RunConsole();
		}
		Played played;
		const std::string table = std::string("DT_") + (className + 1);
		CEngineServer &server = host->GetEngineServer();
		server.SetTempEntityReceiver(1, [&played, &table](const CEngineServer::TempEntityPlayback &playback) {
			if (!played.sender && playback.sendTable->GetName() && table == playback.sendTable->GetName())
				played = Played{playback.sender, playback.sendTable, playback.classID};
		});
		host->GetConsole().AddText(commands);
		RunConsole();
		host->GetConsole().AddText("client_command 1 te stop\nwait 1\n");
		RunConsole();
		if (level)
		{
			keptPlayed = played;
			keptCommands = commands;
		}
		return played;
	}

	Played keptPlayed;
	const char *keptCommands = nullptr;
};

Room &TheRoom()
{
	static Room room;
	return room;
}

// The most events fired before untimed client frames retire what they
// started, and the game time those frames run: the longest particle life
// of these effects (3 s) and a little more.
constexpr int kEventsPerBatch = 12;
constexpr float kRetireSeconds = 3.2f;
// The events each of the slow rows runs.
constexpr int kBatchedEvents = 600;
// The events fired back to back before a row counts: more than the client's
// particle store holds (16 explosions fill it), so that the particle
// blocks, effect pools and lists the events take from have grown to the
// most they will ever hold, as in a match after its first fight.
constexpr int kWarmUpEvents = 64;
// Then batches run with their frames until the host's journal holds nothing
// older: its block pool has then grown to what this row's mix of entries
// takes (a new mix, gunfire after explosions, takes blocks of other sizes
// while it replaces the old one). At most this many.
constexpr int kMostWarmUpBatches = 40;

// Counts the events of a timed loop and, after every batch, runs the untimed
// frames that retire what they left; their allocations are not the events'.
class CRetirer
{
public:
	CRetirer(benchmark::State &state, Room &room, CAllocationCounter &counter)
		: m_State(state), m_Room(room), m_Counter(counter)
	{
	}

	// The warm-up: the events back to back, retired, then batches until the
	// journal has turned over (before the counter exists: the growth is not
	// the events').
	template <class Event>
	static void WarmUp(Room &room, Event event)
	{
		for (int i = 0; i < kWarmUpEvents; i++)
			event();
		RunRetireTicks(room);
		const CHostJournal &journal = room.host->GetJournal();
		const int start = journal.Entries().empty() ? 0 : journal.Entries().back().m_nTick;
		for (int batch = 0; batch < kMostWarmUpBatches && !journal.Entries().empty() &&
			 journal.Entries().front().m_nTick <= start;
			 batch++)
		{
			for (int i = 0; i < kEventsPerBatch; i++)
				event();
			RunRetireTicks(room);
		}
	}

	// Runs the frames now, untimed (after each batch).
	void Retire()
	{
		const long long before = m_Counter.Count() + s_nNewCalls.load();
		RunRetireTicks(m_Room);
		m_nFrameAllocations += m_Counter.Count() + s_nNewCalls.load() - before;
	}

	void EventDone()
	{
		if (++m_nSinceRetire < kEventsPerBatch)
			return;
		m_nSinceRetire = 0;
		m_State.PauseTiming();
		Retire();
		m_State.ResumeTiming();
	}

	long long FrameAllocations() const { return m_nFrameAllocations; }

private:
	static void RunRetireTicks(Room &room)
	{
		const float interval = room.host->GetGlobals().m_flIntervalPerTick;
		room.host->RunTicks(interval > 0.0f ? static_cast<int>(kRetireSeconds / interval) + 1 : 1);
	}

	benchmark::State &m_State;
	Room &m_Room;
	CAllocationCounter &m_Counter;
	int m_nSinceRetire = 0;
	long long m_nFrameAllocations = 0;
};

// The server's encoded send alone: no receiver takes it.
void Send(benchmark::State &state, const char *className, const char *commands, const char *level)
{
	Room &room = TheRoom();
	const Played played = room.Capture(className, commands, level);
	if (!played.sender)
	{
		state.SkipWithError("the server sent none of the class");
		return;
	}
	CEngineServer &server = room.host->GetEngineServer();
	server.SetTempEntityReceiver(0, nullptr);
	server.SetJournal(nullptr);
	CLocalClientFilter filter;
	const long long newBefore = s_nNewCalls.load();
	long long engineAllocations = 0;
	{
		CAllocationCounter counter;
		for (auto _ : state)
			server.PlaybackTempEntity(filter, 0.0f, played.sender, played.table, played.classID);
		engineAllocations = counter.Count();
	}
	server.SetJournal(&room.host->GetJournal());
	state.counters["heap_allocs_per_event"] = static_cast<double>(engineAllocations + (s_nNewCalls.load() - newBefore)) /
											  static_cast<double>(state.iterations());
}

// What the receiving rows share: the class's object as the server played
// it, the local client's frame taking what the server plays for player 1,
// and the event played the whole way once (the answer first: it fires,
// which also decodes its fields into the receiver's object). False, with
// the row skipped, when it does not. The host's messages are kept quiet
// while it lives.
struct Receiving
{
	CSpewCapture quiet;
	Room &room = TheRoom();
	Played played;
	CClientFrame *frame = nullptr;
	CEngineServer *server = nullptr;
	CLocalClientFilter filter;

	bool Start(benchmark::State &state, const char *className, const char *commands, const char *level)
	{
		played = room.Capture(className, commands, level);
		if (!played.sender)
		{
			state.SkipWithError("the server sent none of the class");
			return false;
		}
		frame = room.host->GetLocalClient().GetFrame();
		server = &room.host->GetEngineServer();
		server->SetTempEntityReceiver(1, [frame = frame](const CEngineServer::TempEntityPlayback &playback) {
			frame->QueueTempEntity(playback.classID, 0, playback.bits, playback.bitCount);
		});
		const int firedBefore = frame->GetFiredTempEntityCount();
		Play();
		if (frame->GetFiredTempEntityCount() == firedBefore + 1)
			return true;
		server->SetTempEntityReceiver(0, nullptr);
		state.SkipWithError("the client has no receiver of the class");
		return false;
	}

	// The whole way: the server's send, the client's frame firing it.
	void Play()
	{
		server->PlaybackTempEntity(filter, 0.0f, played.sender, played.table, played.classID);
		frame->FireTempEntities();
	}
};

// Times the event a batch at a time (after its warm-up); the heap
// allocations per event, counted before any counter is set (their own
// entries allocate).
template <class Event>
double TimeInBatches(benchmark::State &state, Room &room, Event event)
{
	const long long newBefore = s_nNewCalls.load();
	long long engineAllocations = 0;
	{
		CAllocationCounter counter;
		CRetirer retirer(state, room, counter);
		for (auto _ : state)
		{
			event();
			retirer.EventDone();
		}
		engineAllocations = counter.Count() - retirer.FrameAllocations();
	}
	return static_cast<double>(engineAllocations + (s_nNewCalls.load() - newBefore)) /
		static_cast<double>(state.iterations());
}

void SendToPostDataUpdate(benchmark::State &state, const char *className, const char *commands, const char *level)
{
	Receiving receiving;
	if (!receiving.Start(state, className, commands, level))
		return;
	receiving.server->SetJournal(nullptr);
	const auto play = [&receiving] { receiving.Play(); };
	CRetirer::WarmUp(receiving.room, play);
	const int fired = receiving.frame->GetFiredTempEntityCount();
	const double allocations = TimeInBatches(state, receiving.room, play);
	receiving.server->SetJournal(&receiving.room.host->GetJournal());
	receiving.server->SetTempEntityReceiver(0, nullptr);
	state.counters["fired_per_iteration"] = (receiving.frame->GetFiredTempEntityCount() - fired) /
		static_cast<double>(state.iterations());
	state.counters["heap_allocs_per_event"] = allocations;
}

// The client's decode alone: the bits the server encoded for the class's
// event decoded again into its receiver, which is not fired (the whole way
// less the send, this row and the receiver's row is the host's carrying and
// the dispatch).
void Decode(benchmark::State &state, const char *className, const char *commands, const char *level)
{
	Receiving receiving;
	if (!receiving.Start(state, className, commands, level))
		return;
	std::vector<uint8> bits;
	int bitCount = 0;
	receiving.server->SetTempEntityReceiver(1, [&bits, &bitCount](const CEngineServer::TempEntityPlayback &playback) {
		bits.assign(playback.bits, playback.bits + (playback.bitCount + 7) / 8);
		bitCount = playback.bitCount;
	});
	receiving.server->PlaybackTempEntity(receiving.filter, 0.0f, receiving.played.sender, receiving.played.table,
		receiving.played.classID);
	receiving.server->SetTempEntityReceiver(0, nullptr);
	CClientFrame &frame = *receiving.frame;
	const int classID = receiving.played.classID;
	const int bytes = static_cast<int>(bits.size());
	const int fired = frame.GetFiredTempEntityCount();
	if (bitCount <= 0 || !frame.DecodeTempEntity(classID, bits.data(), bytes, bitCount) ||
		frame.GetFiredTempEntityCount() != fired)
	{
		state.SkipWithError("the event's bits do not decode into its receiver");
		return;
	}
	const long long newBefore = s_nNewCalls.load();
	long long engineAllocations = 0;
	{
		CAllocationCounter counter;
		for (auto _ : state)
			benchmark::DoNotOptimize(frame.DecodeTempEntity(classID, bits.data(), bytes, bitCount));
		engineAllocations = counter.Count();
	}
	state.counters["bits"] = bitCount;
	state.counters["heap_allocs_per_event"] = static_cast<double>(engineAllocations + (s_nNewCalls.load() - newBefore)) /
											  static_cast<double>(state.iterations());
}

// The client's receiver alone: the object the class's last event was
// decoded into gets PostDataUpdate again (the same fields, the same effect).
void PostDataUpdate(benchmark::State &state, const char *className, const char *commands, const char *level)
{
	Receiving receiving;
	if (!receiving.Start(state, className, commands, level))
		return;
	receiving.server->SetTempEntityReceiver(0, nullptr);
	const CClientClassRecord *record = receiving.frame->GetClientClass(receiving.played.classID);
	IClientNetworkable *networkable =
		record && record->m_pCreateEventFn && record->GetName() && !strcmp(record->GetName(), className)
		? record->m_pCreateEventFn()
		: nullptr;
	if (!networkable)
	{
		state.SkipWithError("the client has no receiver of the class");
		return;
	}
	const auto play = [networkable] { networkable->PostDataUpdate(DATA_UPDATE_CREATED); };
	CRetirer::WarmUp(receiving.room, play);
	state.counters["heap_allocs_per_event"] = TimeInBatches(state, receiving.room, play);
}
} // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t size)
{
	++s_nNewCalls;
	void *block = malloc(size ? size : 1);
	if (!block)
		abort();
	return block;
}

void operator delete(void *block) noexcept
{
	free(block);
}

void operator delete(void *block, size_t) noexcept
{
	free(block);
}

// An env_explosion set off before the player; the temp-entity tester's
// effect dispatch.
constexpr const char *kExplosion =
	"client_command 1 ent_create env_explosion iMagnitude 50\nwait 2\nclient_command 1 ent_fire env_explosion "
	"explode\nwait 3\n";
constexpr const char *kEffectDispatch = "client_command 1 te 1 effectdispatch\nwait 3\n";
// The shot: on test_ctg, once the capture-the-ghost round has started and
// its 15 s freeze is over, a second player fires its gun (a VAV45) away from
// the local player, who hears it (the steps of game/cfg/ctg_view.cfg). The
// volley's rows run last, on that level.
constexpr const char *kVolleyLevel = "map test_ctg\nwait 2\n";
constexpr const char *kFireBullets =
	"client_connect shooter\nclient_activate 2\n"
	"client_command 1 jointeam 2\nclient_command 2 jointeam 3\nclient_command 1 setclass 2\n"
	"client_command 2 setclass 2\nclient_command 1 playerready\nclient_command 2 playerready\n"
	"client_command 1 loadout 0\nclient_command 2 loadout 0\nclient_command 2 playerready\nwait 1009\n"
	"client_command 1 playerready\nclient_command 2 playerready\nclient_usercmd 2 count 1010\nwait 1010\n"
	"client_usercmd 2 yaw 90 buttons 1 count 10\nwait 12\n";

BENCHMARK_CAPTURE(Send, CTEExplosion, "CTEExplosion", kExplosion, nullptr);
BENCHMARK_CAPTURE(Send, CTEEffectDispatch, "CTEEffectDispatch", kEffectDispatch, nullptr);
BENCHMARK_CAPTURE(SendToPostDataUpdate, CTEExplosion, "CTEExplosion", kExplosion, nullptr)->Iterations(kBatchedEvents);
BENCHMARK_CAPTURE(PostDataUpdate, CTEExplosion, "CTEExplosion", kExplosion, nullptr)->Iterations(kBatchedEvents);
BENCHMARK_CAPTURE(Decode, CTEExplosion, "CTEExplosion", kExplosion, nullptr);
BENCHMARK_CAPTURE(SendToPostDataUpdate, CTEEffectDispatch, "CTEEffectDispatch", kEffectDispatch, nullptr)
	->Iterations(kBatchedEvents);
BENCHMARK_CAPTURE(PostDataUpdate, CTEEffectDispatch, "CTEEffectDispatch", kEffectDispatch, nullptr)
	->Iterations(kBatchedEvents);
BENCHMARK_CAPTURE(Send, CTEFireBullets, "CTEFireBullets", kFireBullets, kVolleyLevel);
BENCHMARK_CAPTURE(SendToPostDataUpdate, CTEFireBullets, "CTEFireBullets", kFireBullets, kVolleyLevel)
	->Iterations(kBatchedEvents);
BENCHMARK_CAPTURE(PostDataUpdate, CTEFireBullets, "CTEFireBullets", kFireBullets, kVolleyLevel)
	->Iterations(kBatchedEvents);
