// Client prediction: one frame's CPrediction::Update re-running 1, 8, 32 or
// 89 recorded user commands (the most a pass runs) of the local player over
// a small course in the host's world and tracer, at "cl_pred_optimize" 0, 1
// and 2. "NewData" frames bring a new snapshot, so every pending command runs
// again from the networked state; "NoNewData" frames bring none (with
// optimize 1 and 2 they run nothing new). Beside them, the same commands
// through the shared movement alone (the client's build of CGameMovement,
// the same source as the server's step), without and with one snapshot save
// each, the yardstick a pass is held against: per command at most 1.5x that step plus
// a save, 89 commands within 0.5 ms. Reported: time per frame and per
// command.
#include <benchmark/benchmark.h>

#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/input/input.h"
#include "client/input/prediction.h"
#include "client/input/predictioncopy.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/player/usercmd.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "testglobals.h"
#include "tier1/convar.h"

namespace
{
constexpr float kTick = 0.015f;

// A floor with walls round it, four 16-unit steps and a ramp down.
const char *const COURSE = "tmap 1\n"
						   "box -2048 -2048 -64 2048 2048 0\n"
						   "box -2112 -2048 0 -2048 2048 256\n"
						   "box 2048 -2048 0 2112 2048 256\n"
						   "box -2048 -2112 0 2048 -2048 256\n"
						   "box -2048 2048 0 2048 2112 256\n"
						   "box 64 -2048 0 512 2048 16\n"
						   "box 128 -2048 16 512 2048 32\n"
						   "box 192 -2048 32 512 2048 48\n"
						   "box 256 -2048 48 512 2048 64\n";

// The world, the engine stand-ins, the local game player and its 89 commands:
// walking east up the steps, strafing and turning.
class PredictionScene
{
public:
	PredictionScene()
	{
		CTmapLoader::Load(COURSE, strlen(COURSE), "bench.tmap", "bench", m_World);
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
		m_Tracer.SetClientSide(true);
		m_Tracer.SetClientEntities(cl_entitylist);
		enginetrace = &m_Tracer;
		engine = &m_Engine;
		m_Globals->m_flFrameTime = kTick;
		m_Globals->m_flIntervalPerTick = kTick;

		m_pWorldEntity = new C_BaseEntity;
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		// The game's player, a Recon, as the game predicts it.
		m_pPlayer = new C_ZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iClassType = 1;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pPlayer->m_flLaggedMovementValue = 1.0f;
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_flMaxspeed = 250.0f;
		m_pPlayer->m_Local.m_flStepSize = 18.0f;
		m_pPlayer->m_nTickBase = 100;
		m_pPlayer->AddEntityFlags(FL_ONGROUND);
		m_pPlayer->AssignGroundEntity(m_pWorldEntity);
		m_pPlayer->InitPredictable();
		// The networked state every new snapshot restores.
		m_pPlayer->SaveData("bench", -1, PC_EVERYTHING);

		input->InitInput();
		for (int n = 1; n <= MAX_PREDICTED_COMMANDS; ++n)
		{
			input->BuildCommand(n, kTick, true);
			CUserCmd *command = input->GetCommandBySequence(n);
			command->forwardmove = 250.0f;
			command->sidemove = (n / 16) % 2 ? 100.0f : -100.0f;
			command->viewangles = QAngle(0.0f, static_cast<float>((n % 30) - 15), 0.0f);
		}
		prediction->OnUncompressedPacket();
		prediction->InitPrediction();
	}

	void SetOptimize(int level)
	{
		static_cast<ConVar *>(ConVar_FindCommandBase("cl_pred_optimize"))->SetIntValue(level);
	}

	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
	CFakeEngineClient m_Engine;
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 666};
	C_BaseEntity *m_pWorldEntity = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
};

PredictionScene &Scene()
{
	static PredictionScene s_Scene;
	return s_Scene;
}

void Report(benchmark::State &state, int commands)
{
	state.counters["per_command"] = benchmark::Counter(static_cast<double>(state.iterations()) * commands,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UpdateNewData(benchmark::State &state)
{
	PredictionScene &scene = Scene();
	const int commands = static_cast<int>(state.range(0));
	scene.SetOptimize(static_cast<int>(state.range(1)));
	int frame = 1000;
	for (auto _ : state)
		prediction->Update(++frame, true, 0, commands);
	benchmark::DoNotOptimize(scene.m_pPlayer->GetLocalPosition());
	Report(state, commands);
	scene.SetOptimize(2);
}

void BM_UpdateNoNewData(benchmark::State &state)
{
	PredictionScene &scene = Scene();
	const int commands = static_cast<int>(state.range(0));
	scene.SetOptimize(static_cast<int>(state.range(1)));
	prediction->Update(1, true, 0, commands);
	for (auto _ : state)
		prediction->Update(1, true, 0, commands);
	benchmark::DoNotOptimize(scene.m_pPlayer->GetLocalPosition());
	Report(state, commands);
	scene.SetOptimize(2);
}

// The yardstick: the movement step alone on the same commands from the same
// start, with one snapshot save per command (range 1 = 1) or without.
void BM_MovementStep(benchmark::State &state)
{
	PredictionScene &scene = Scene();
	const int commands = static_cast<int>(state.range(0));
	const bool save = state.range(1) != 0;
	C_BasePlayer *player = scene.m_pPlayer;
	CMoveRecord record;
	for (auto _ : state)
	{
		player->RestoreData("bench", -1, PC_EVERYTHING);
		for (int n = 1; n <= commands; ++n)
		{
			const CUserCmd *command = input->GetCommandBySequence(n);
			record.m_hPlayer = player->GetRefEHandle();
			record.m_vecAbsOrigin = player->m_vecNetworkOrigin;
			record.m_vecVelocity = player->CurrentAbsVelocity();
			record.m_angViewAngles = command->viewangles;
			record.m_angAngles = command->viewangles;
			record.m_flForwardMove = command->forwardmove;
			record.m_flSideMove = command->sidemove;
			record.m_nButtons = command->buttons;
			record.m_flPlayerMaxSpeed = player->m_flMaxspeed;
			GameMovement()->MovePlayer(player, &record);
			player->SetLocalVelocity(record.m_vecVelocity);
			player->m_vecNetworkOrigin = record.m_vecAbsOrigin;
			player->SetLocalPosition(record.m_vecAbsOrigin);
			if (save)
				player->SaveData("bench", n - 1, PC_EVERYTHING);
		}
	}
	benchmark::DoNotOptimize(player->GetLocalPosition());
	Report(state, commands);
}

void CommandsAndOptimize(benchmark::internal::Benchmark *bench)
{
	for (int commands : {1, 8, 32, MAX_PREDICTED_COMMANDS})
		for (int optimize : {0, 1, 2})
			bench->Args({commands, optimize});
}
} // namespace

BENCHMARK(BM_UpdateNewData)->Apply(CommandsAndOptimize);
BENCHMARK(BM_UpdateNoNewData)->Apply(CommandsAndOptimize);
BENCHMARK(BM_MovementStep)->ArgsProduct({{1, 8, 32, MAX_PREDICTED_COMMANDS}, {0, 1}});
