// NPC navigation commands with any arguments, on a small level with a node
// graph and a selected, running NPC: each input line is "command
// arguments...", its first byte (when the word names no such command)
// picking one of "ai_set_move_height_epsilon", "ai_debug_node_connect",
// "ai_drop_hint", "ai_show_node", "ai_nodes", "ai_show_connect",
// "ai_show_hints", "ai_clear_bad_links" and "npc_go"; before each command
// the player aims where the line chooses, and after it the NPC thinks three
// times. Nothing may crash, hang or overrun; the NPC's origin stays finite
// and its route holds at most the waypoints the level's pool gives out.
// What a level starts with and no command changes (the activity and event
// registries, the AI's names and default schedules) is made once, for
// every input, as are the level's brushes and the NPC's model; each input
// makes its own partition, graph, player and NPC, and the AI's switches are
// put back after it. The heap is checked for leaks
// every thousandth input, not by libFuzzer after each one (see
// leakcheckevery.h): the shared names keep what an input allocated, and
// libFuzzer's per-feature bookkeeping took more time than the commands.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fuzzcheck.h"
#include "fuzzlines.h"
#include "leakcheckevery.h"
#include "levelregistries.h"
#include "server/ai/ai_basenpc.h"
#include "ailevel.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_networkbuilder.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "host/studiomodel/studiomodel.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// A floor with a wall across most of it.
const char kMap[] = "box -600 -600 -64 600 600 0\n"
					"box -20 -600 0 20 300 200\n";
const size_t kMaxLines = 16;
const char *const kCommands[] = {"ai_set_move_height_epsilon", "ai_debug_node_connect", "ai_drop_hint", "ai_show_node",
	"ai_nodes", "ai_show_connect", "ai_show_hints", "ai_clear_bad_links", "npc_go"};

const size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// The command of kCommands[index], looked up once.
void RunCommand(CFakeEngine &engine, size_t index, const std::vector<std::string> &words)
{
	static ConCommand *s_Commands[kCommandCount] = {};
	static bool s_bFound = [] {
		for (size_t i = 0; i < kCommandCount; ++i)
			s_Commands[i] = dynamic_cast<ConCommand *>(ConVar_FindCommandBase(kCommands[i]));
		return true;
	}();
	(void)s_bFound;
	ConCommand *command = s_Commands[index];
	if (!command)
		return;
	engine.SetCommand(words);
	g_ServerGameClients.SetCommandSourceClient(0);
	command->Run();
	g_ServerGameClients.SetCommandSourceClient(-1);
	engine.SetCommand({});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	TurnOffPerInputChecks(argc, argv);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 2048)
		return 0;
	SpewOutputFunc(QuietSpew);
	// Never destroyed: a level's names outlive every input.
	static testlevel::CWorld *s_pRegistries = [] {
		auto *registries = new testlevel::CWorld;
		registries->Precache();
		return registries;
	}();
	static CAILevel *s_pLevel = new CAILevel;
	(void)s_pRegistries;
	(void)s_pLevel;
	CAI_NetworkManager::SetNetworksLoaded(true);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_flCurTime = 10.0f;
		engine.Globals().m_flIntervalPerTick = 0.015f;
		engine.Globals().m_nMaxClients = 1;
		// The level's brushes and the NPC's model are read once; each input
		// traces them through a partition of its own.
		static const CHostWorld *s_pWorld = [] {
			auto *world = new CHostWorld;
			const std::string text = std::string("tmap 1\n") + kMap;
			if (CTmapLoader::Load(text.data(), text.size(), "test.tmap", "test", *world) != 0)
				abort();
			return world;
		}();
		static const std::vector<uint8> s_Model = [] {
			std::vector<uint8> bytes;
			if (!WriteStudioModel(testmodels::AnimModel(), bytes, nullptr))
				abort();
			return bytes;
		}();
		CSpatialPartition levelPartition;
		CTracer tracer;
		tracer.SetWorld(s_pWorld);
		tracer.SetPartition(&levelPartition);
		tracer.SetEdicts(engine.PEntityOfEntIndex(0));
		IEngineTrace *const savedTrace = enginetrace;
		ISpatialPartition *const savedPartition = partition;
		enginetrace = &tracer;
		partition = &levelPartition;
		if (!g_DirtySpatialPartitionEntityList.InitSystem())
			abort();
		const MdlModel model = testmodels::AnimModel();
		engine.SetStudioHeader(engine.AddModel("models/anim.mdl", 3, model.boxMin, model.boxMax), s_Model.data());

		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player");
		player->m_lifeState = LIFE_ALIVE;
		player->AssignViewOffset(Vector(0, 0, 64));
		CAI_NetworkManager::CreateLevelNetwork();
		context.Track(g_pNetworkManager);
		CAI_Network *network = g_pLevelNetwork;
		const float nodes[][2] = {{-300, 450}, {0, 450}, {300, 450}, {-300, -300}, {300, -300}};
		for (const auto &xy : nodes)
			network->AddNode(Vector(xy[0], xy[1], 2), 0.0f)->SetZone(AI_NODE_FIRST_ZONE);
		for (int i = 0; i < 4; ++i)
		{
			CAI_GraphLink *link = network->CreateLink(i, i == 2 ? 4 : (i == 3 ? 0 : i + 1));
			for (int hull = 0; hull < NUM_HULLS; ++hull)
				link->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_GROUND;
		}
		CAI_NetworkManager::SetNetworksLoaded(true);

		CAI_BaseNPC *npc = context.Make<CAI_BaseNPC>("npc_test", "walker");
		npc->SetAbsoluteOrigin(Vector(-300, -300, 0));
		npc->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
		npc->AssignModel("models/anim.mdl");
		npc->m_afCapability = bits_CAP_MOVE_GROUND;
		npc->m_fFlags |= FL_ONGROUND;
		npc->OrSpawnFlags(SF_NPC_FALL_TO_GROUND);
		npc->m_lifeState = LIFE_ALIVE;
		npc->m_NPCState = npc->m_IdealNPCState = NPC_STATE_IDLE;
		npc->StoreHealth(8);
		npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
		npc->SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);

		std::string word, rest;
		for (const std::string &line : FuzzLines(data, size, kMaxLines))
		{
			if (line.empty())
				continue;
			SplitFirstWord(line, word, rest);
			std::vector<std::string> words{word};
			size_t index = 0;
			while (index < kCommandCount && word != kCommands[index])
				++index;
			if (index == kCommandCount)
			{
				index = static_cast<uint8_t>(line[0]) % kCommandCount;
				words[0] = kCommands[index];
			}
			AppendWords(words, rest, 3);
			// The player stands where the line picks and looks down at an angle.
			const uint8_t pick = static_cast<uint8_t>(line[line.size() / 2]);
			player->SetAbsoluteOrigin(Vector(-500.0f + (pick & 15) * 60.0f, -500.0f + (pick >> 4) * 60.0f, 0.0f));
			player->pl.v_angle = QAngle(static_cast<float>(pick % 90), static_cast<float>(pick) * 1.4f, 0);
			RunCommand(engine, index, words);
			for (int think = 0; think < 3; ++think)
			{
				engine.Globals().m_flCurTime += 0.1f;
				engine.Globals().m_nTickCount += 7;
				npc->RunNPCThink();
			}
			if (!IsFinite(npc->GetLocalOrigin()))
				abort();
			int waypoints = 0;
			for (AI_Waypoint_t *w = npc->GetNavigator()->GetPath()->GetCurWaypoint(); w; w = w->GetNext())
				++waypoints;
			if (waypoints > AI_WaypointsInUse())
				abort();
		}

		// Dropped hints stay in the level until it ends.
		const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
		for (int i = 0; i < hints.Count(); ++i)
			context.Track(hints[i]);
		CAI_HintDirectory::ClearRecent();
		g_AIMoveHeightEpsilon = 0.0625f;
		CAI_GraphBuilder::SetDebugPair(-1, -1);
		if (CAI_TestHull *hull = CAI_TestHull::GetTestHull())
		{
			CAI_TestHull::ReturnTestHull();
			context.Track(hull);
		}
		context.RemoveEntities();
		CAI_NetworkManager::ResetLevelNetwork();
		CAI_BaseNPC::m_nDebugBits = 0;
		CAI_BaseNPC::m_bAIDisabledByUser = false;
		CAI_BaseNPC::m_flNextDisabledNoticeTime = 0.0f;
		CAI_BaseNPC::m_nNextRebalanceTick = 0;
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		enginetrace = savedTrace;
		partition = savedPartition;
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	CheckLeaksEvery("fuzz_ai_navcommands");
	SpewOutputFunc(nullptr);
	return 0;
}
