// Snapshots and user commands into a predicting client. A listen host with
// the game's server and client libraries (built beside this program, in
// ../bin) starts test_movement and its local client joins team 2 and
// becomes active, once, before the first input. The server does not run
// again: the snapshot the client took last (the joined level's entities and
// the newest command the server had run) is kept, and every input starts
// from it and drives the client's frame code (host/net/clientframe.h) the
// way the local client does each tick, without the server's ticks and
// without drawing.
//
// An input is records of eight bytes (at most 128): a kind byte, three
// bytes a, b, c, and a 32-bit little-endian value v.
//   kind & 3 == 0: a client frame at the next tick. The keys held are a's
//     bits: 0 "+forward", 1 "+back", 2 "+moveleft", 3 "+moveright",
//     4 "+jump", 5 "+duck", 6 "+left". With b bit 1 the view first turns by
//     v's low bytes (pitch, yaw: degrees, signed); with b bit 0 the frame
//     builds the tick's user command (at most 60 an input), passed through
//     its encoding and written for sending as the host does it. Then the
//     prediction runs up to the newest command built, and with b bit 2 the
//     frame's render stages (not its drawing; at most two frames an input:
//     they take most of a frame's time).
//   kind & 3 == 1: a property of the server's frame changes (no packet):
//     the local player's, or with kind bit 2 that of the entity a picks
//     among the frame's; the property (b | c << 8) modulo the class's count;
//     the value as kind bits 3-4 say (below).
//   kind & 3 == 2: a snapshot of the server's frame goes to the client. The
//     server has run a more of the commands built (modulo those it has not
//     claimed yet, plus one); with a's bit 7, a & 0x7F fewer than it claimed
//     (a late packet). It is a delta from the snapshot kind >> 4 back among
//     those the client took this input (past them, the kept one). Kind bits
//     2-3: 0 delivered, 1 lost, 2 delivered twice, 3 delivered with one bit
//     after its header flipped (v picks it).
//   kind & 3 == 3: a full update of the server's frame.
// Values: kind bits 3-4 0, an integer is v and every float v's bits; 1, the
// float gains (v's low 16 bits, signed) / 16; 2, it is scaled by (v's low
// byte, signed) / 16; 3, it is (v, signed) / 256. A vector changes the
// component kind >> 5 picks (modulo 3) in modes 1-3, an array the element
// it picks (modulo its count); integers take v in every mode.
//
// Whatever the events: the host and the client library go on without a
// crash, a hang or a memory fault, and the predicted view position stays
// finite.
//
// Every input starts from the same client state: the keys up, the view as
// the join left it, the reader's kept snapshots replaced (so that no delta
// finds a snapshot of an earlier input), every entity but the world's
// released and created again by a full update of the kept snapshot (a fresh
// player and prediction state), and the user commands numbered from the
// same number. Every 64th input runs twice and must give the same views
// both times, or an input would depend on the one before.
//
// Leaks: the process's heap is checked every 1,000 inputs and at the end,
// not after each input: a leak stays unreachable, so a later check finds it
// all the same, and libFuzzer's own check ran an input again each time its
// allocations and frees did not match (a fifth of the time of a run).
//
// libFuzzer's entropic schedule is turned off as well: its bookkeeping runs
// for every feature an input touches, some 50,000 here, and took more time
// than the inputs themselves (8 inputs a second instead of 22, with the same
// coverage after 1,200 inputs).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "endwithoutdestructors.h"
#include "fuzzcheck.h"
#include "game/ibaseclientdll.h"
#include "game/iplayerinfo.h"
#include "game/iprediction.h"
#include "host/core/enginehost.h"
#include "host/net/clientframe.h"
#include "host/net/snapshotreader.h"
#include "host/net/snapshotwriter.h"
#include "leakcheckevery.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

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

const size_t kRecordBytes = 8;
const size_t kMaxRecords = 128;
// Fewer than the client's ring of commands holds (90), so that no command
// of the join that a pass might read is overwritten.
const int kMaxCommands = 60;
// The render stages interpolate and simulate every entity: a few frames
// an input show what a frame's data changes do, more only slow it down.
const int kMaxRenderFrames = 2;
const int kJoinTicks = 220;
// The snapshot that replaces the reader's kept ones is this far past the
// kept snapshot's tick, beyond the ticks any input reaches.
const int kReplaceTickOffset = 100000;
const int kRepeatEvery = 64;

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

void Run(CEngineHost *host, const std::string &commands)
{
	host->GetConsole().AddText(commands.c_str());
	host->GetConsole().Execute();
}

// The joined level every input starts from.
struct JoinedLevel
{
	CEngineHost *m_pHost = nullptr;
	CClientFrame *m_pFrame = nullptr;
	IBaseClientDLL *m_pClient = nullptr;
	IPrediction *m_pPrediction = nullptr;
	const std::vector<SnapshotClass> *m_pClasses = nullptr;
	// The snapshot the client took last, the newest command the server had
	// run and the newest one built by then.
	SnapshotFrame m_Kept;
	int m_nLastCommandRun = 0;
	int m_nLastCommandBuilt = 0;
	int m_nLocalPlayer = 1;
	QAngle m_angView{0.0f, 0.0f, 0.0f};
	float m_flRealTime = 0.0f;
	int m_nFrameCount = 0;
	int m_nSequence = 0;
	// The reader as every input starts with it: its kept frames replaced
	// (see PutBack), its baselines those of the join.
	std::unique_ptr<CSnapshotReader> m_pStartReader;
};

JoinedLevel s_Level;

IPlayerInfo *PlayerOf(CEngineHost *host)
{
	auto *players = host->GetServerFactory() ? static_cast<IPlayerInfoManager *>(host->GetServerFactory()(
												   INTERFACEVERSION_PLAYERINFOMANAGER, nullptr))
											 : nullptr;
	return players ? players->PlayerInfoOfEdict(host->GetEngineServer().PEntityOfEntIndex(1)) : nullptr;
}

std::vector<uint8> Encode(const SnapshotFrame *from, const SnapshotFrame &to, int lastCommandRun);

// The reader every input starts with: the joined one with all its kept
// snapshots replaced by copies of the kept one, at ticks no input reaches,
// so that no delta of an input finds a snapshot of an earlier input. Made
// once: reading 64 snapshots for every input was a tenth of its time.
CSnapshotReader StartReader(const CSnapshotReader &joined)
{
	const JoinedLevel &level = s_Level;
	CSnapshotReader reader = joined;
	const int replaceTick = level.m_Kept.m_nTick + kReplaceTickOffset;
	SnapshotChanges changes;
	std::string error;
	SnapshotFrame older = level.m_Kept;
	SnapshotFrame newer = level.m_Kept;
	for (int i = 0; i < CSnapshotReader::MAX_FRAMES; ++i)
	{
		older.m_nTick = replaceTick + i - 1;
		newer.m_nTick = replaceTick + i;
		const std::vector<uint8> packet = Encode(i == 0 ? nullptr : &older, newer, level.m_nLastCommandRun);
		Check(reader.Read(packet.data(), static_cast<int>(packet.size()), changes, error));
	}
	return reader;
}

void Join()
{
	char directory[] = "/tmp/fuzz_prediction_snapshots-XXXXXX";
	if (!mkdtemp(directory))
		abort();
	CEngineHost *host = new CEngineHost;
	if (!host->GetFileSystem().SetWriteDirectory(directory) ||
		!host->LoadServerLibrary(LibraryPath("server.so").c_str()) || !host->InitServerLibrary() ||
		!host->LoadClientLibrary(LibraryPath("client.so").c_str()) || !host->InitClientLibrary())
		abort();
	host->GetLocalClient().SetEnabled(true);
	if (!host->SetScreenSize(160, 120) || !host->StartGame())
		abort();
	Run(host, "developer 0; maxplayers 2; sv_cheats 1; loopback_lag 0; loopback_loss 0; loopback_seed 7; "
			  "cl_showerror 1; map test_movement; exec join_team");
	host->RunTicks(kJoinTicks);
	IPlayerInfo *player = PlayerOf(host);
	Check(player != nullptr && !player->IsDead());

	JoinedLevel &level = s_Level;
	level.m_pHost = host;
	level.m_pFrame = host->GetLocalClient().GetFrame();
	level.m_pClient = host->GetClientDLL();
	level.m_pPrediction = static_cast<IPrediction *>(
		host->GetClientLibraryFactory() ? host->GetClientLibraryFactory()(VCLIENT_PREDICTION_INTERFACE_VERSION, nullptr)
										: nullptr);
	level.m_pClasses = &host->GetSnapshots().GetClasses();
	Check(level.m_pFrame != nullptr && level.m_pFrame->GetReader() != nullptr && level.m_pClient != nullptr &&
		  level.m_pPrediction != nullptr);
	const SnapshotFrame *newest = level.m_pFrame->GetReader()->GetNewestFrame();
	Check(newest != nullptr);
	level.m_Kept.m_nTick = newest->m_nTick;
	level.m_Kept.m_Entities = newest->GetEntities();
	level.m_nLocalPlayer = host->GetLocalClient().GetClientIndex();
	Check(level.m_Kept.m_Entities.count(level.m_nLocalPlayer) == 1);
	level.m_nLastCommandRun = level.m_pFrame->GetLastCommandRun();
	level.m_nLastCommandBuilt = host->GetLocalClient().GetLastCommandNumber();
	level.m_angView = host->GetLocalClient().GetViewAngles();
	level.m_flRealTime = host->GetGlobals().m_flRealTime;
	level.m_nFrameCount = host->GetGlobals().m_nFrameCount;
	level.m_pStartReader = std::make_unique<CSnapshotReader>(StartReader(*level.m_pFrame->GetReader()));
}

// A float of a value mode (see the top).
float FloatOf(float current, uint32_t v, int mode)
{
	switch (mode)
	{
	case 0:
	{
		float raw;
		memcpy(&raw, &v, sizeof(raw));
		return raw;
	}
	case 1:
		return current + static_cast<float>(static_cast<int16_t>(v & 0xFFFF)) / 16.0f;
	case 2:
		return current * static_cast<float>(static_cast<int8_t>(v & 0xFF)) / 16.0f;
	default:
		return static_cast<float>(static_cast<int32_t>(v)) / 256.0f;
	}
}

// The send properties are the server library's objects: their type
// information is not this program's to check.
__attribute__((no_sanitize("vptr"))) void ChangeValue(const SendProp &prop, const SendProp *element, NetPropValue &value, uint32_t v, int mode, int pick)
{
	switch (prop.m_Type)
	{
	case SPT_Int:
		value.m_Int = static_cast<int32_t>(v);
		break;
	case SPT_Float:
		value.m_Float[0] = FloatOf(value.m_Float[0], v, mode);
		break;
	case SPT_Vector:
		if (mode == 0)
			value.m_Float[0] = value.m_Float[1] = value.m_Float[2] = FloatOf(0.0f, v, 0);
		else
			value.m_Float[pick % 3] = FloatOf(value.m_Float[pick % 3], v, mode);
		break;
	case SPT_Array:
		if (element && element->m_Type != SPT_Array && !value.m_Elements.empty())
			ChangeValue(*element, nullptr, value.m_Elements[static_cast<size_t>(pick) % value.m_Elements.size()], v,
				mode, pick);
		break;
	default:
		break;
	}
}

// The state of one input's run.
struct InputRun
{
	SnapshotFrame m_Server;        // the server's frame as the input changed it
	std::vector<int> m_Taken;      // ticks of the snapshots the client took this input
	int m_nTick = 0;               // the client's frame tick
	int m_nSnapshotTick = 0;       // the newest snapshot tick sent
	int m_nBuilt = 0;              // the newest command built
	int m_nClaimed = 0;            // the newest command the server claims to have run
	int m_nCommands = 0;
	int m_nRenderFrames = 0;
	int m_nKeys = 0;
	QAngle m_angView{0.0f, 0.0f, 0.0f};
	std::vector<float> m_Views;    // the predicted view after each frame
};

// Hands a packet to the client's frame as the local client does.
bool Deliver(const std::vector<uint8> &packet)
{
	return !packet.empty() && s_Level.m_pFrame->ProcessPacket(packet.data(), static_cast<int>(packet.size()));
}

std::vector<uint8> Encode(const SnapshotFrame *from, const SnapshotFrame &to, int lastCommandRun)
{
	// One buffer of a packet's largest size for every packet, as the local
	// client keeps one: a new one each time was most of an input's time.
	static std::vector<uint8> s_Buffer(SNAPSHOT_MAX_BYTES);
	SnapshotSections sections;
	sections.m_nLastCommandRun = lastCommandRun;
	CBitWriter writer(s_Buffer.data(), static_cast<int>(s_Buffer.size()));
	if (!WriteSnapshot(*s_Level.m_pClasses, from, to, ++s_Level.m_nSequence, writer, &sections))
		return {};
	return std::vector<uint8>(s_Buffer.begin(), s_Buffer.begin() + (writer.m_iCurBit + 7) / 8);
}

// The frame's render stages without the drawing between them: at render
// start the entities whose data changed hear of it (a new player starts its
// prediction there), the others are interpolated and simulated. They run
// after the client is put back too.
void RenderStages()
{
	s_Level.m_pClient->OnFrameStage(FRAME_RENDER_START);
	s_Level.m_pClient->OnFrameStage(FRAME_RENDER_END);
}

// Puts the client back as the join left it (see the top).
void PutBack(InputRun &run)
{
	JoinedLevel &level = s_Level;
	Run(level.m_pHost, "-forward; -back; -moveleft; -moveright; -jump; -duck; -left");
	level.m_pHost->GetLocalClient().SetViewAngles(level.m_angView);

	// The reader's kept snapshots (and baselines) as the join left them
	// replaced: a copy of the reader made then. The reader is the frame's
	// own (not a const object); the client's entities take the full update
	// below.
	auto *reader = const_cast<CSnapshotReader *>(level.m_pFrame->GetReader());
	*reader = *level.m_pStartReader;

	// Every entity but the world's goes, and the full update of the kept
	// snapshot creates them again.
	SnapshotFrame world;
	world.m_nTick = level.m_Kept.m_nTick + kReplaceTickOffset + CSnapshotReader::MAX_FRAMES;
	for (const auto &[index, entity] : level.m_Kept.m_Entities)
	{
		if (index == 0)
			world.m_Entities.emplace(index, entity);
		else
			world.m_FreedIndices.push_back(index);
	}
	SnapshotFrame newest = level.m_Kept;
	newest.m_nTick = world.m_nTick - 1;
	Check(Deliver(Encode(&newest, world, level.m_nLastCommandRun)));
	Check(Deliver(Encode(nullptr, level.m_Kept, level.m_nLastCommandRun)));
	RenderStages();

	run.m_Server = level.m_Kept;
	run.m_Taken.assign(1, level.m_Kept.m_nTick);
	run.m_nTick = level.m_Kept.m_nTick;
	run.m_nSnapshotTick = level.m_Kept.m_nTick;
	run.m_nBuilt = level.m_nLastCommandBuilt;
	run.m_nClaimed = level.m_nLastCommandRun;
	run.m_angView = level.m_angView;
}

void ClientFrame(InputRun &run, uint8_t keys, uint8_t what, uint32_t v)
{
	static const char *const kKeys[7] = {"forward", "back", "moveleft", "moveright", "jump", "duck", "left"};
	JoinedLevel &level = s_Level;
	std::string commands;
	for (int key = 0; key < 7; ++key)
	{
		const bool down = (keys >> key) & 1;
		if (down != (((run.m_nKeys >> key) & 1) != 0))
			commands += std::string(down ? "+" : "-") + kKeys[key] + ";";
	}
	run.m_nKeys = keys & 0x7F;
	if (!commands.empty())
		Run(level.m_pHost, commands);
	if (what & 2)
	{
		QAngle view = level.m_pHost->GetLocalClient().GetViewAngles();
		view.x += static_cast<float>(static_cast<int8_t>(v & 0xFF));
		view.y += static_cast<float>(static_cast<int8_t>((v >> 8) & 0xFF));
		level.m_pHost->GetLocalClient().SetViewAngles(view);
	}

	++run.m_nTick;
	CEngineGlobals &globals = level.m_pHost->GetClientGlobals();
	const int frames = run.m_nTick - level.m_Kept.m_nTick;
	globals.m_flRealTime = level.m_flRealTime + static_cast<float>(frames) * globals.m_flIntervalPerTick;
	globals.m_nFrameCount = level.m_nFrameCount + frames;
	level.m_pFrame->BeginFrame(run.m_nTick);
	if ((what & 1) && run.m_nCommands < kMaxCommands)
	{
		// As the local client builds it: the tick's command, encoded and
		// decoded again so that the ring holds what the server would read.
		++run.m_nCommands;
		const int number = ++run.m_nBuilt;
		level.m_pClient->BuildUserCommand(number, globals.m_flIntervalPerTick, true);
		uint8 coded[256];
		CBitWriter writer(coded, sizeof(coded));
		level.m_pClient->EncodeUserCommand(&writer, number);
		CBitReader reader(coded, sizeof(coded), writer.m_iCurBit);
		level.m_pClient->DecodeUserCommand(&reader, number);
		// And sent with up to two backups, each a delta from the one before.
		uint8 sent[256];
		CBitWriter packet(sent, sizeof(sent));
		int from = -1;
		for (int to = number - 2; to <= number; ++to)
		{
			level.m_pClient->WriteUserCommandDelta(&packet, from, to, to == number);
			from = to;
		}
	}
	level.m_pFrame->Predict(run.m_nTick, run.m_nBuilt);
	if ((what & 4) && run.m_nRenderFrames < kMaxRenderFrames)
	{
		++run.m_nRenderFrames;
		RenderStages();
	}
	Vector origin(0.0f, 0.0f, 0.0f);
	level.m_pPrediction->GetViewPosition(origin);
	Check(IsFinite(origin));
	run.m_Views.insert(run.m_Views.end(), {origin.x, origin.y, origin.z});
}

__attribute__((no_sanitize("vptr"))) void ChangeProperty(InputRun &run, uint8_t kind, uint8_t a, uint8_t b, uint8_t c, uint32_t v)
{
	std::map<int, SnapshotEntity> &entities = run.m_Server.m_Entities;
	auto it = entities.find(s_Level.m_nLocalPlayer);
	if (kind & 4)
	{
		it = entities.begin();
		std::advance(it, a % entities.size());
	}
	SnapshotEntity &entity = it->second;
	const SnapshotClass &cls = (*s_Level.m_pClasses)[static_cast<size_t>(entity.m_nClass)];
	if (cls.m_Props.empty() || entity.m_Values.size() != cls.m_Props.size())
		return;
	const size_t prop = static_cast<size_t>(b | (c << 8)) % cls.m_Props.size();
	const FlatSendProp &flat = cls.m_Props[prop];
	ChangeValue(*flat.m_pProp, flat.m_pElement, entity.m_Values[prop], v, (kind >> 3) & 3, kind >> 5);
	entity.m_nChangeTick = -1;
}

void SendSnapshot(InputRun &run, uint8_t kind, uint8_t a, uint32_t v)
{
	// The commands the server claims to have run.
	if (a & 0x80)
		run.m_nClaimed = std::max(0, run.m_nClaimed - (a & 0x7F));
	else
		run.m_nClaimed += a % (std::max(0, run.m_nBuilt - run.m_nClaimed) + 1);
	run.m_nClaimed = std::min(run.m_nClaimed, run.m_nBuilt);

	const size_t back = kind >> 4;
	const int fromTick =
		back < run.m_Taken.size() ? run.m_Taken[run.m_Taken.size() - 1 - back] : s_Level.m_Kept.m_nTick;
	SnapshotFrame from;
	const SnapshotFrame *taken = s_Level.m_pFrame->GetReader()->FindFrame(fromTick);
	from.m_Entities = taken ? taken->GetEntities() : s_Level.m_Kept.m_Entities;
	from.m_nTick = fromTick;
	run.m_Server.m_nTick = ++run.m_nSnapshotTick;
	std::vector<uint8> packet = Encode(&from, run.m_Server, run.m_nClaimed);
	const int fate = (kind >> 2) & 3;
	if (fate == 1)
		return;
	if (fate == 3 && packet.size() > 16)
	{
		const size_t bit = 128 + v % (packet.size() * 8 - 128);
		packet[bit / 8] ^= static_cast<uint8>(1u << (bit % 8));
	}
	for (int copies = fate == 2 ? 2 : 1; copies > 0; --copies)
	{
		if (Deliver(packet))
			run.m_Taken.push_back(run.m_Server.m_nTick);
	}
}

void SendFullUpdate(InputRun &run)
{
	run.m_Server.m_nTick = ++run.m_nSnapshotTick;
	if (Deliver(Encode(nullptr, run.m_Server, run.m_nClaimed)))
		run.m_Taken.push_back(run.m_Server.m_nTick);
}

std::vector<float> RunInput(const uint8_t *data, size_t size)
{
	InputRun run;
	PutBack(run);
	for (size_t at = 0; at + kRecordBytes <= size && at / kRecordBytes < kMaxRecords; at += kRecordBytes)
	{
		const uint8_t kind = data[at];
		const uint8_t a = data[at + 1];
		const uint8_t b = data[at + 2];
		const uint8_t c = data[at + 3];
		const uint32_t v = static_cast<uint32_t>(data[at + 4]) | static_cast<uint32_t>(data[at + 5]) << 8 |
						   static_cast<uint32_t>(data[at + 6]) << 16 | static_cast<uint32_t>(data[at + 7]) << 24;
		switch (kind & 3)
		{
		case 0:
			ClientFrame(run, a, b, v);
			break;
		case 1:
			ChangeProperty(run, kind, a, b, c, v);
			break;
		case 2:
			SendSnapshot(run, kind, a, v);
			break;
		default:
			SendFullUpdate(run);
			break;
		}
	}
	Run(s_Level.m_pHost, "-forward; -back; -moveleft; -moveright; -jump; -duck; -left");
	return run.m_Views;
}

void End()
{
	CheckLeaksNow("fuzz_prediction_snapshots");
	EndWithoutDestructors();
}
} // namespace

// The level is started and joined before the first input, so that its start
// is not timed as an input. In the libFuzzer program (whose entry points
// keep their names) libFuzzer's own leak check and its entropic schedule are
// turned off (see the top): it reads its flags after this returns, the last
// of a flag counting.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	TurnOffPerInputChecks(argc, argv);
	SpewOutputFunc(QuietSpew);
	Join();
	// Before every exit handler, those the libraries register later too: a
	// run that ends before its first input (a corpus folder missing) ends
	// without them as well.
	EndFirstAtExit(End);
	SpewOutputFunc(nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static int s_nInputs = 0;
	SpewOutputFunc(QuietSpew);
	if (!s_Level.m_pHost)
	{
		Join();
		EndFirstAtExit(End);
	}
	const std::vector<float> views = RunInput(data, size);
	++s_nInputs;
	if (s_nInputs % kRepeatEvery == 0)
		Check(RunInput(data, size) == views);
	CheckLeaksEvery("fuzz_prediction_snapshots");
	SpewOutputFunc(nullptr);
	return 0;
}
