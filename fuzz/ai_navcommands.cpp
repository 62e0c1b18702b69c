// NPC navigation commands with any arguments, on a small level with a node
// graph and a selected, running NPC: each input line is "command
// arguments...", its first byte (when the word names no such command)
// picking one of "ai_set_move_height_epsilon", "ai_debug_node_connect",
// "ai_drop_hint", "ai_show_node", "ai_nodes", "ai_show_connect",
// "ai_show_hints", "ai_clear_bad_links" and "npc_go"; before each command
// the player aims where the line chooses, and after it the NPC thinks three
// times. Nothing may crash, hang or overrun; the NPC's origin stays finite
// and its route holds at most the waypoints the level's pool gives out.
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
#include "testworld.h"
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

void RunCommand(CFakeEngine &engine, const std::vector<std::string> &words)
{
	ConCommand *command = dynamic_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()));
	if (!command)
		return;
	engine.SetCommand(words);
	g_ServerGameClients.SetCommandSourceClient(0);
	command->Run();
	g_ServerGameClients.SetCommandSourceClient(-1);
	engine.SetCommand({});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 2048)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_flCurTime = 10.0f;
		engine.Globals().m_flIntervalPerTick = 0.015f;
		engine.Globals().m_nMaxClients = 1;
		CTestWorld world(kMap);
		if (world.Problems() != 0 || !g_DirtySpatialPartitionEntityList.InitSystem())
			abort();
		testlevel::CWorld registries;
		registries.Precache();
		CAILevel level;
		CTestModels models(engine);
		if (models.Add("models/anim.mdl", testmodels::AnimModel()) == 0)
			abort();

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
			bool known = false;
			for (const char *name : kCommands)
				known = known || word == name;
			if (!known)
				words[0] = kCommands[static_cast<uint8_t>(line[0]) % (sizeof(kCommands) / sizeof(kCommands[0]))];
			AppendWords(words, rest, 3);
			// The player stands where the line picks and looks down at an angle.
			const uint8_t pick = static_cast<uint8_t>(line[line.size() / 2]);
			player->SetAbsoluteOrigin(Vector(-500.0f + (pick & 15) * 60.0f, -500.0f + (pick >> 4) * 60.0f, 0.0f));
			player->pl.v_angle = QAngle(static_cast<float>(pick % 90), static_cast<float>(pick) * 1.4f, 0);
			RunCommand(engine, words);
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
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
