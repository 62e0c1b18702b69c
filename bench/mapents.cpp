// The peripheral map entities' per-tick work on a full server: 32 clients'
// camera visibility over 8 linked cameras (each client's set-up switches
// every camera off, then on for each link whose target it sees), and the
// thinks of 20 parented spotlights steering their ends while their parents
// turn, and the commentary's per-command hook (on, with client 1 as the
// local player: its sight trace for a node runs once for each of the 32
// clients' commands, the use edges once each). One iteration is one tick; the aim is 0.1 ms (7 % of a 1.5 ms
// tick). Checked before timing: every camera ends a client's set-up active
// and every spotlight has its beam and end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "levelclock.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/player/usercmd.h"
#include "server/mapents/commentarysystem.h"
#include "server/mapents/pointcamera.h"
#include "server/mapents/pointspotlight.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
constexpr int kClients = 32;
constexpr int kCameras = 8;
constexpr int kSpotlights = 20;

struct Level
{
	Level()
	{
		SpewOutputFunc(QuietSpew);
		CFakeEngine &engine = context.Engine();
		StartLevelClock(engine, "bench_mapents");
		engine.Globals().m_nMaxClients = kClients;
		for (int i = 1; i <= kClients; ++i)
		{
			context.ReserveEdict(i);
			players.push_back(context.Make<CBasePlayer>("player"));
		}
		for (int i = 0; i < kCameras; ++i)
		{
			char name[16];
			snprintf(name, sizeof(name), "cam%d", i);
			CBaseEntity *camera = CreateEntityByName("point_camera");
			camera->ApplyKeyValue("targetname", name);
			RunEntitySpawn(camera);
			char screen[16];
			snprintf(screen, sizeof(screen), "screen%d", i);
			CBaseEntity *target = CreateEntityByName("info_target");
			target->ApplyKeyValue("targetname", screen);
			// In one cluster of area 0, where every client stands.
			EntityVisibilityInfo where{};
			where.m_nClusterCount = 1;
			where.m_Clusters[0] = i;
			engine.SetVisibility(target->EntityIndex(), where);
			RunEntitySpawn(target);
			// The screen a camera's picture shows on is drawn.
			target->AndEffects(~EF_NODRAW);
			CBaseEntity *link = CreateEntityByName("info_camera_link");
			link->ApplyKeyValue("PointCamera", name);
			link->ApplyKeyValue("target", screen);
			RunEntitySpawn(link);
		}
		for (int i = 0; i < kSpotlights; ++i)
		{
			CBaseEntity *parent = CreateEntityByName("info_target");
			RunEntitySpawn(parent);
			parents.push_back(parent);
			auto *spotlight = static_cast<CPointSpotlight *>(CreateEntityByName("point_spotlight"));
			spotlight->ApplyKeyValue("SpotlightLength", "256");
			spotlight->ApplyKeyValue("SpotlightWidth", "32");
			spotlight->ApplyKeyValue("spawnflags", "1");
			RunEntitySpawn(spotlight);
			spotlight->AttachToParent(parent, -1);
			spotlights.push_back(spotlight);
		}
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			entity->ActivateOnLevelStart();
		memset(visible, 0xFF, sizeof(visible));
		SetCommentaryMode(true);
	}
	~Level()
	{
		SetCommentaryMode(false);
		context.RemoveListedEntities();
		SpewOutputFunc(nullptr);
	}

	// One tick: the parents turn, the spotlights think, every client's view
	// switches the cameras.
	void Tick()
	{
		CEngineGlobals &globals = context.Engine().Globals();
		++globals.m_nTickCount;
		globals.m_flCurTime += globals.m_flIntervalPerTick;
		yaw += 7.0f;
		for (CBaseEntity *parent : parents)
			parent->SetAbsoluteAngles(QAngle(0, yaw, 0));
		for (CPointSpotlight *spotlight : spotlights)
			spotlight->SpotlightThink();
		for (CBasePlayer *player : players)
		{
			CUserCmd command;
			command.buttons = (globals.m_nTickCount & 1) ? IN_USE : 0;
			GameSystems_BeforePlayerCommand(player, &command);
			PointCameraSetupVisibility(player, 0, visible, sizeof(visible));
		}
	}

	CEntityTestContext context;
	std::vector<CBasePlayer *> players;
	std::vector<CBaseEntity *> parents;
	std::vector<CPointSpotlight *> spotlights;
	uint8 visible[64];
	float yaw = 0.0f;
};

void BM_MapEntsTick(benchmark::State &state)
{
	Level level;
	level.Tick();
	for (CPointCamera *camera = GetPointCameraList(); camera; camera = camera->m_pNext)
	{
		if (!camera->m_bActive)
		{
			fprintf(stderr, "bench_mapents: a linked camera is not active after the clients' set-up\n");
			abort();
		}
	}
	for (CPointSpotlight *spotlight : level.spotlights)
	{
		if (!spotlight->Beam() || !spotlight->End())
		{
			fprintf(stderr, "bench_mapents: a spotlight that is on has no beam or end\n");
			abort();
		}
	}
	for (auto _ : state)
		level.Tick();
}
} // namespace

BENCHMARK(BM_MapEntsTick)->Unit(benchmark::kMicrosecond);
