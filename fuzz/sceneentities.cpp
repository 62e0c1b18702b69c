// The scene and script entities with any keys and inputs, and a scene file
// of any text. The first byte picks the class (scene entity, scripted
// sequence, schedule, sentence or target); the rest is lines: "key value"
// up to a line "-", then "input value" up to a second "-", and everything
// after that is the text of "scenes/fuzzed.vcd", which a scene entity plays
// unless its keys name another file (names resolve under the game's search
// paths only). A plain NPC "walker" and a flex actor "actor_a" stand by.
// After each input the entities think, the scenes run and the queue
// delivers for a few ticks. Whatever the input nothing crashes or hangs, and
// removing everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "levelclock.h"
#include "game_shared/core/gamestringpool.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenemanager.h"
#include "spewcapture.h"
#include "tempgamefolder.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
const char *const kClasses[] = {"logic_choreographed_scene", "scripted_sequence", "aiscripted_schedule",
	"scripted_sentence", "scripted_target"};
const size_t kMaxLines = 96;
const int kTicksPerInput = 20;


// The scene manager thinks after the entities, as in the server frame.
void ThinkScenes()
{
	if (CSceneManager *manager = ExistingSceneManager())
		manager->ThinkScenes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CTempGameFolder s_Folder("zyr_fuzz_sceneentities", {"scenes"});
	if (size < 1 || size > 8192)
		return 0;
	SpewOutputFunc(QuietSpew);
	IFileSystem *savedFiles = g_pFullFileSystem;
	ISceneFileCache *savedCache = scenefilecache;
	g_pFullFileSystem = &s_Folder.Files();
	scenefilecache = &s_Folder.Cache();
	{
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxLines);
		size_t keysEnd = 0;
		while (keysEnd < lines.size() && lines[keysEnd] != "-")
			++keysEnd;
		size_t inputsEnd = keysEnd + 1;
		while (inputsEnd < lines.size() && lines[inputsEnd] != "-")
			++inputsEnd;
		std::string scene;
		for (size_t line = inputsEnd + 1; line < lines.size(); ++line)
			scene += lines[line] + "\n";
		s_Folder.Write("scenes/fuzzed.vcd", scene);

		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartLevelClock(engine);
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		context.Track(SceneManagerEntity());
		CAI_BaseNPC *walker = context.Make<CAI_BaseNPC>("npc_test", "walker");
		walker->m_lifeState = 0;
		walker->m_IdealNPCState = 1;
		context.Make<CBaseFlex>("cycler_flex", "actor_a");

		CBaseEntity *entity = CreateEntityByName(kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))]);
		if (!entity)
			abort();
		context.Track(entity);
		entity->m_iName = MakePooledString("subject");
		entity->ApplyKeyValue("SceneFile", "scenes/fuzzed.vcd");
		std::string word, rest;
		for (size_t line = 0; line < keysEnd; ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			entity->ApplyKeyValue(word.c_str(), rest.c_str());
		}
		RunEntitySpawn(entity);
		for (CBaseEntity *listed = gEntList.EntityAfter(nullptr); listed; listed = gEntList.EntityAfter(listed))
			listed->ActivateOnLevelStart();

		const CHandle<CBaseEntity> subject(entity);
		for (size_t line = keysEnd + 1; line < inputsEnd && line < lines.size() && subject.Get(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			variant_t text;
			text.AssignString(MakePooledString(rest.c_str()));
			entity->ReceiveInput(word.c_str(), player, player, text, 0);
			if (subject.Get())
			{
				variant_t number;
				number.AssignFloat(static_cast<float>(atof(rest.c_str())));
				entity->ReceiveInput(word.c_str(), player, player, number, 0);
			}
			RunLevelTicks(engine, kTicksPerInput, ThinkScenes);
		}
		RunLevelTicks(engine, kTicksPerInput, ThinkScenes);

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty())
			abort();
	}
	SceneCacheRepository.Init();
	SceneCacheRepository.Shutdown();
	scenefilecache = savedCache;
	g_pFullFileSystem = savedFiles;
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
