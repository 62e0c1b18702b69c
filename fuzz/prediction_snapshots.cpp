// Host snapshots into a predicting client: a listen host with the game's
// server and client libraries (built beside this program, in ../bin) runs
// test_movement with its local client on team 2. The level starts and the
// player joins and becomes active once (220 ticks); every input shares that
// level. Each input first puts it back as the join left it: the keys up, a
// loopback that loses and holds back nothing more than it did, the player
// at its place and view of the join, and 16 ticks for the client to catch
// up. Then it runs one tick per record of two bytes (at most 120):
//   first byte, the keys held: bit 0 "+forward", 1 "+jump", 2 "+duck",
//     3 "+moveleft", 4 "+left"; bits 5..7 the share of the client's packets
//     (commands and acknowledgements) the loopback loses, 0..70%;
//   second byte, what becomes of the snapshots the server sent the client
//     this tick (recorded off the loopback before the client takes them):
//     0..3 delivered, 4 lost, 5 delivered twice, 6 held back behind the next
//     tick's, 7 one bit flipped (at a place the byte's upper bits and the
//     tick pick); the upper bits also add 0..31 ticks of delay to them.
// Whatever the packets: the host and both libraries go on without a crash,
// a hang or a memory fault, and the client's predicted view position stays
// finite. (How many commands one prediction pass runs is checked by
// fuzz_prediction, which drives the prediction object itself.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "endwithoutdestructors.h"
#include "game/iplayerinfo.h"
#include "game/iprediction.h"
#include "host/core/enginehost.h"
#include "host/net/loopback.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_prediction_snapshots: %s\n", #condition);                                           \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

const size_t kMaxRecords = 120;
const int kJoinTicks = 220;
// The ticks the client has to catch up after the player is put back.
const int kSettleTicks = 16;
// The client's channel holds each update this long, so that it waits in
// the queue for one tick, where it is taken off and handed on.
const int kHoldMs = 10;

// The folder of the game libraries: ../bin beside this program's folder.
std::string LibraryPath(const char *file)
{
	char self[4096];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		abort();
	std::string path(self, static_cast<size_t>(length));
	path = path.substr(0, path.rfind('/'));
	path = path.substr(0, path.rfind('/'));
	return path + "/bin/" + file;
}

// The one host: the libraries loaded, the game started.
CEngineHost *Host()
{
	static CEngineHost *s_pHost = nullptr;
	if (s_pHost)
		return s_pHost;
	char directory[] = "/tmp/fuzz_prediction_snapshots-XXXXXX";
	if (!mkdtemp(directory))
		abort();
	s_pHost = new CEngineHost;
	if (!s_pHost->GetFileSystem().SetWriteDirectory(directory) ||
		!s_pHost->LoadServerLibrary(LibraryPath("server.so").c_str()) || !s_pHost->InitServerLibrary() ||
		!s_pHost->LoadClientLibrary(LibraryPath("client.so").c_str()) || !s_pHost->InitClientLibrary())
		abort();
	s_pHost->GetLocalClient().SetEnabled(true);
	// The client draws every frame: on a small screen, so that clearing and
	// filling the buffers does not take most of an input's time (the
	// drawing is not what this target checks).
	if (!s_pHost->SetScreenSize(160, 120))
		abort();
	if (!s_pHost->StartGame())
		abort();
	return s_pHost;
}

void Run(CEngineHost *host, const std::string &commands)
{
	host->GetConsole().AddText(commands.c_str());
	host->GetConsole().Execute();
}

bool Finite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The facts of the local client's player (client 1).
IPlayerInfo *PlayerOf(CEngineHost *host)
{
	auto *players = host->GetServerFactory() ? static_cast<IPlayerInfoManager *>(host->GetServerFactory()(
												   INTERFACEVERSION_PLAYERINFOMANAGER, nullptr))
											 : nullptr;
	return players ? players->PlayerInfoOfEdict(host->GetEngineServer().PEntityOfEntIndex(1)) : nullptr;
}

// The level every input shares: joined once, with the player's place and
// view as the join left them.
struct JoinedLevel
{
	CEngineHost *m_pHost = nullptr;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angView{0.0f, 0.0f, 0.0f};
};

JoinedLevel &Joined()
{
	static JoinedLevel s_Level;
	if (s_Level.m_pHost)
		return s_Level;
	CEngineHost *host = Host();
	Run(host, "developer 0; maxplayers 2; sv_cheats 1; loopback_lag 0; loopback_loss 0; loopback_seed 7; "
			  "cl_showerror 1; map test_movement; exec join_team");
	host->RunTicks(kJoinTicks);
	IPlayerInfo *player = PlayerOf(host);
	Check(player != nullptr && !player->IsDead());
	s_Level.m_vecOrigin = player->GetAbsOrigin();
	s_Level.m_angView = player->GetAbsAngles();
	s_Level.m_pHost = host;
	return s_Level;
}

// Puts the shared level back as the join left it (see the top).
void PutBack(const JoinedLevel &level, CLoopbackConnection *loopback)
{
	loopback->m_ToServer.SetLoss(0);
	loopback->m_ToClient.SetLag(0);
	char text[256];
	snprintf(text, sizeof(text),
		"-forward; -jump; -duck; -moveleft; -left; client_command 1 setpos %.3f %.3f %.3f; "
		"client_command 1 setang %.3f %.3f %.3f",
		level.m_vecOrigin.x, level.m_vecOrigin.y, level.m_vecOrigin.z, level.m_angView.x, level.m_angView.y,
		level.m_angView.z);
	Run(level.m_pHost, text);
	level.m_pHost->RunTicks(kSettleTicks);
	// A player the last input killed (a fall) joins again.
	IPlayerInfo *player = PlayerOf(level.m_pHost);
	if (!player || player->IsDead())
	{
		Run(level.m_pHost, "exec join_team");
		level.m_pHost->RunTicks(kJoinTicks);
		Run(level.m_pHost, text);
		level.m_pHost->RunTicks(kSettleTicks);
	}
}
} // namespace

// The shared level is started and joined before the first input, so that
// its start (a level load and the join's ticks) is not timed as an input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	SpewOutputFunc(QuietSpew);
	atexit(EndWithoutDestructors);
	Joined();
	SpewOutputFunc(nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	// Registered again with every input, so that it runs before any exit
	// handler the libraries registered while running it.
	atexit(EndWithoutDestructors);
	const JoinedLevel &level = Joined();
	CEngineHost *host = level.m_pHost;
	CHostLocalClient &client = host->GetLocalClient();
	CLoopbackConnection *loopback = client.GetLoopback();
	auto *prediction = static_cast<IPrediction *>(
		host->GetClientLibraryFactory() ? host->GetClientLibraryFactory()(VCLIENT_PREDICTION_INTERFACE_VERSION, nullptr)
										: nullptr);
	Check(loopback != nullptr && prediction != nullptr);
	PutBack(level, loopback);
	loopback->m_ToClient.SetLag(kHoldMs);

	static const char *const kKeys[5] = {"forward", "jump", "duck", "moveleft", "left"};
	int held = 0;
	// Updates taken off the loopback, each with the tick it goes on.
	std::deque<std::pair<int, std::vector<uint8_t>>> delayed;
	int tick = 0;
	for (size_t at = 0; at + 2 <= size && at / 2 < kMaxRecords; at += 2, ++tick)
	{
		const uint8_t keys = data[at];
		const uint8_t fate = data[at + 1];
		std::string commands;
		for (int key = 0; key < 5; ++key)
		{
			const bool down = (keys >> key) & 1;
			if (down != (((held >> key) & 1) != 0))
				commands += std::string(down ? "+" : "-") + kKeys[key] + ";";
		}
		held = keys & 0x1F;
		if (!commands.empty())
			Run(host, commands);
		loopback->m_ToServer.SetLoss((keys >> 5) * 10);

		host->RunTicks(1);

		// The updates the server sent this tick: taken off before they
		// arrive, and handed on (or not) as the record says, at the ticks
		// it says.
		const double now = host->GetGlobals().m_flRealTime;
		std::vector<uint8_t> packet;
		while (loopback->m_ToClient.Receive(packet, now + 10.0))
		{
			const int delay = fate >> 3;
			switch (fate & 7)
			{
			case 4:
				break;
			case 5:
				delayed.emplace_back(tick + 1 + delay, packet);
				delayed.emplace_back(tick + 1 + delay, packet);
				break;
			case 6:
				delayed.emplace_back(tick + 2 + delay, packet);
				break;
			case 7:
				if (!packet.empty())
				{
					const size_t bit = (static_cast<size_t>(fate) * 37u + static_cast<size_t>(tick) * 101u) %
									   (packet.size() * 8u);
					packet[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
				}
				delayed.emplace_back(tick + 1 + delay, packet);
				break;
			default:
				delayed.emplace_back(tick + 1 + delay, packet);
				break;
			}
		}
		// Those due next tick go back on the loopback to arrive in it.
		std::deque<std::pair<int, std::vector<uint8_t>>> later;
		for (auto &[due, bytes] : delayed)
		{
			if (due <= tick + 1)
				loopback->m_ToClient.Send(bytes, now - kHoldMs / 1000.0 + 1e-6);
			else
				later.emplace_back(due, std::move(bytes));
		}
		delayed = std::move(later);

		Vector origin(0.0f, 0.0f, 0.0f);
		prediction->GetViewPosition(origin);
		Check(Finite(origin));
	}
	Run(host, "-forward; -jump; -duck; -moveleft; -left");
	SpewOutputFunc(nullptr);
	return 0;
}
