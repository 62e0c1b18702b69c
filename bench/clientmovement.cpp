// The game's movement in the client library (CZYRGameMovement, what
// prediction runs) beside the base CGameMovement on the same commands: one
// frame's worth of re-predicted commands (89, the most a frame re-runs at
// 60 fps) of an assault player walking over a floor, up four 16-unit steps
// and along a wall, strafing, jumping and ducking now and then. Each
// iteration starts the player from the same state. Aim: the game's
// movement within 1.05 times the base's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrplayer.h"
#include "client/input/predictioncopy.h"
#include "engine/ienginetrace.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/player/usercmd.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
constexpr int kCommands = 89;
constexpr float kTick = 0.015f;
constexpr float kStartTime = 10.0f;

const char *const COURSE = "tmap 1\n"
						   "box -2048 -2048 -64 2048 2048 0\n"
						   "box 900 -2048 0 1000 2048 200\n"
						   "box 40 -2048 0 900 2048 16\n"
						   "box 80 -2048 16 900 2048 32\n"
						   "box 120 -2048 32 900 2048 48\n"
						   "box 160 -2048 48 900 2048 64\n";

// A player whose footsteps make no sound.
class CQuietPlayer : public C_ZYRPlayer
{
public:
	void PlayStepSound(const Vector &, const SurfaceGameProps *, float, bool) override {}
};

struct Course
{
	CSpewCapture quiet;
	CHostWorld world;
	CSpatialPartition partition;
	CTracer tracer;
	CScopedTestGlobals globals{gpGlobals, kStartTime, 100};
	C_ZYRGameRules rules;
	C_BaseEntity *worldEntity = nullptr;
	CQuietPlayer *player = nullptr;
	CUserCmd command;
	CMoveRecord record;
	std::vector<CMoveRecord> moves;

	Course()
	{
		if (CTmapLoader::Load(COURSE, strlen(COURSE), "bench.tmap", "bench", world) != 0)
			abort();
		tracer.SetWorld(&world);
		tracer.SetPartition(&partition);
		tracer.SetClientSide(true);
		tracer.SetClientEntities(cl_entitylist);
		enginetrace = &tracer;
		globals->m_flFrameTime = kTick;
		worldEntity = new C_BaseEntity;
		worldEntity->InitNetworkedEntity(0, 1);
		player = new CQuietPlayer;
		player->InitNetworkedEntity(1, 1);
		player->m_flLaggedMovementValue = 1.0f;
		player->StoreMoveType(MOVETYPE_WALK);
		player->m_iHealth = 100;
		player->m_iClassType = 2;
		player->m_Local.m_flStepSize = 18.0f;
		player->m_pCurrentCommand = &command;
		player->AddEntityFlags(FL_ONGROUND);
		player->AllocatePredictionSlots();
		player->SaveData("bench", 0, PC_EVERYTHING);

		std::mt19937 random(47);
		for (int i = 0; i < kCommands; ++i)
		{
			CMoveRecord move;
			move.m_angViewAngles = QAngle(0.0f, static_cast<float>(random() % 21) - 10.0f, 0.0f);
			move.m_angAngles = move.m_angViewAngles;
			move.m_flForwardMove = i % 30 < 25 ? 320.0f : -320.0f;
			move.m_flSideMove = (i / 20) % 3 == 1 ? 80.0f : 0.0f;
			move.m_nButtons = IN_FORWARD | (i % 23 == 5 ? IN_JUMP : 0) | ((i / 40) % 2 == 1 ? IN_DUCK : 0);
			move.m_flMaxSpeed = 200.0f;
			moves.push_back(move);
		}
	}
	~Course()
	{
		player->ReleaseObject();
		worldEntity->ReleaseObject();
		enginetrace = nullptr;
	}
	// The frame's commands from the same start: the player's predicted
	// state back as prediction restores it before re-running commands, and
	// the same command numbers and clock, so that the movement's timed tests
	// (the stuck test every so many commands) fall on the same commands
	// however many iterations ran before.
	void Frame(CGameMovement *movement)
	{
		command.command_number = 0;
		globals->m_flCurTime = kStartTime;
		player->RestoreData("bench", 0, PC_EVERYTHING);
		player->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		player->AssignGroundEntity(worldEntity);
		record = CMoveRecord();
		for (const CMoveRecord &move : moves)
		{
			const Vector origin = record.m_vecAbsOrigin;
			const Vector velocity = record.m_vecVelocity;
			record = move;
			record.m_hPlayer = player->GetRefEHandle();
			record.m_vecAbsOrigin = origin;
			record.m_vecVelocity = velocity;
			++command.command_number;
			movement->MovePlayer(player, &record);
			globals->m_flCurTime += kTick;
		}
	}
};

// state.range(0): 0 the game's movement, 1 the base movement.
void BM_ClientMovementFrame89(benchmark::State &state)
{
	static Course *s_pCourse = new Course;
	Course &course = *s_pCourse;
	CGameMovement *movement = state.range(0) == 1 ? BaseGameMovement() : GameMovement();
	// The answer first: the player walks the course up the steps.
	course.Frame(movement);
	if (course.record.m_vecAbsOrigin.x < 100.0f || course.record.m_vecAbsOrigin.z < 32.0f)
	{
		fprintf(stderr, "the player did not walk the course: x %.1f z %.1f\n", course.record.m_vecAbsOrigin.x,
			course.record.m_vecAbsOrigin.z);
		abort();
	}
	for (auto _ : state)
	{
		course.Frame(movement);
		benchmark::DoNotOptimize(course.record.m_vecAbsOrigin);
	}
	state.SetItemsProcessed(state.iterations() * kCommands);
	state.counters["ns_per_command"] = benchmark::Counter(static_cast<double>(state.iterations() * kCommands),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClientMovementFrame89)->ArgName("base")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
