// Trains, lifts, changers and tank trains with any keys and inputs over any
// path layout. The first byte picks the class; the next bytes lay out up to
// eight path_track nodes "n0".."n7" (each byte: where it stands, which node
// it targets or none, disabled, teleport or train-control flags), so that
// loops, missing targets, disabled and coincident nodes all occur, and two
// path_corner nodes "c0" -> "c1". Then each line is "key value" (before a
// line "-") or "input value" (after it). Whatever the text, the entity and
// a track train "train" on "n0" (with a driver) spawn, start the level, take
// their inputs, uses, touches and blocks, simulate and think, and removing
// everything gives every entity's memory back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/functracktrain.h"
#include "server/mapents/pathtrack.h"
#include "server/mapents/plats.h"
#include "server/mapents/tanktrain.h"
#include "server/mapents/trackchange.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const char *const kClasses[] = {"func_tracktrain", "func_tanktrain", "func_plat", "func_platrot", "func_train",
	"func_trackchange", "func_trackautochange", "tanktrain_ai", "tanktrain_aitarget", "func_traincontrols"};
const size_t kMaxLines = 32;
const int kMaxNodes = 8;
const int kTicksPerInput = 4;

std::string NodeName(int index)
{
	return "n" + std::to_string(index);
}

template <class T>
T *Make(CEntityTestContext &context, const char *classname, const char *name)
{
	return context.Make<T>(classname, name);
}

CBaseEntity *MakeSubject(CEntityTestContext &context, const char *classname)
{
	const std::string name(classname);
	if (name == "func_tracktrain")
		return Make<CFuncTrackTrain>(context, classname, "subject");
	if (name == "func_tanktrain")
		return Make<CFuncTankTrain>(context, classname, "subject");
	if (name == "func_plat")
		return Make<CFuncPlat>(context, classname, "subject");
	if (name == "func_platrot")
		return Make<CFuncPlatRot>(context, classname, "subject");
	if (name == "func_train")
		return Make<CFuncTrain>(context, classname, "subject");
	if (name == "func_trackchange")
		return Make<CFuncTrackChange>(context, classname, "subject");
	if (name == "func_trackautochange")
		return Make<CFuncTrackAuto>(context, classname, "subject");
	if (name == "tanktrain_ai")
		return Make<CTankTrainAI>(context, classname, "subject");
	if (name == "tanktrain_aitarget")
		return Make<CTankTargetChange>(context, classname, "subject");
	return Make<CFuncTrainControls>(context, classname, "subject");
}

void Tick(CFakeEngine &engine, std::vector<CHandle<CBaseEntity>> &simulated)
{
	CEngineGlobals &globals = engine.Globals();
	++globals.m_nTickCount;
	globals.m_flCurTime = TickToTime(globals.m_nTickCount);
	for (CHandle<CBaseEntity> &handle : simulated)
	{
		CBaseEntity *entity = handle.Get();
		if (entity && !entity->IsMarkedForDeletion())
			entity->PhysicsSimulate();
	}
	g_EntityEventQueue.DeliverDueEvents();
	gEntList.CleanupDeleteList();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 2 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		CEngineGlobals &globals = engine.Globals();
		globals.m_nMaxClients = 1;
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flFrameTime = 0.015f;
		globals.m_nTickCount = 1000;
		globals.m_flCurTime = TickToTime(1000);
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-16, -16, 0), Vector(16, 16, 32));
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		player->m_fFlags |= FL_CLIENT;
		std::vector<CHandle<CBaseEntity>> simulated;

		// The path layout.
		const int nodeCount = 1 + data[1] % kMaxNodes;
		size_t at = 2;
		std::vector<CPathTrack *> nodes;
		for (int i = 0; i < nodeCount; ++i)
		{
			const uint8_t layout = at < size ? data[at++] : 0;
			CPathTrack *node = context.Make<CPathTrack>("path_track", NodeName(i).c_str());
			// Low bits: place on a coarse grid (coincident nodes are common).
			node->AssignLocalOrigin(Vector(static_cast<float>(layout & 3) * 64.0f, static_cast<float>((layout >> 2) & 1) * 64.0f, 0));
			const int target = (layout >> 3) % (kMaxNodes + 1);
			if (target < kMaxNodes)
				node->ApplyKeyValue("target", NodeName(target).c_str());
			node->m_spawnflags = (layout & 0x40 ? SF_PATH_DISABLED : 0) | (layout & 0x80 ? SF_PATH_TELEPORT : 0) |
				(layout == 0xFF ? SF_PATH_DISABLE_TRAIN : 0);
			node->ApplyKeyValue("speed", std::to_string(layout % 5 * 40).c_str());
			node->SpawnEntity();
			nodes.push_back(node);
		}
		for (CPathTrack *node : nodes)
			node->ActivateOnLevelStart();
		CBaseEntity *c0 = context.Make<CPathCorner>("path_corner", "c0");
		c0->ApplyKeyValue("target", "c1");
		CBaseEntity *c1 = context.Make<CPathCorner>("path_corner", "c1");
		c1->AssignLocalOrigin(Vector(0, 96, 0));

		CFuncTrackTrain *train = context.Make<CFuncTrackTrain>("func_tracktrain", "train");
		train->ApplyKeyValue("model", "*1");
		train->ApplyKeyValue("target", "n0");
		train->ApplyKeyValue("speed", "50");
		train->ApplyKeyValue("wheels", "24");
		RunEntitySpawn(train);
		simulated.push_back(train);
		CTankTrainAI *driver = context.Make<CTankTrainAI>("tanktrain_ai", "driver");
		driver->ApplyKeyValue("target", "train");
		RunEntitySpawn(driver);
		driver->ActivateOnLevelStart();
		simulated.push_back(driver);

		const char *classname = kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
		CBaseEntity *subject = MakeSubject(context, classname);
		subject->ApplyKeyValue("model", "*1");
		subject->ApplyKeyValue("target", (data[0] & 0x80) ? "c0" : "n0");
		subject->ApplyKeyValue("toptrack", "n1");
		subject->ApplyKeyValue("bottomtrack", "n2");
		subject->ApplyKeyValue("train", "train");
		const std::vector<std::string> lines = FuzzLines(data + at, size - at, kMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [subject](const std::string &key, const std::string &value) {
			subject->ApplyKeyValue(key.c_str(), value.c_str());
		});
		RunEntitySpawn(subject);
		subject->ActivateOnLevelStart();
		simulated.push_back(subject);
		// The lift's riding trigger, when it made one.
		for (CBaseEntity *e = gEntList.FindEntityOfClass(nullptr, "plat_trigger"); e;
			e = gEntList.FindEntityOfClass(e, "plat_trigger"))
			simulated.push_back(e);
		for (int i = 0; i < kTicksPerInput; ++i)
			Tick(engine, simulated);

		// Drivers remove dead trains and themselves: entities are reached
		// through handles from here on.
		const CHandle<CBaseEntity> subjectHandle = subject;
		const CHandle<CBaseEntity> trainHandle = train;
		std::string word, rest;
		for (++line; line < lines.size(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			CBaseEntity *target = subjectHandle.Get();
			// A leading "@" sends the input to the track train instead.
			if (!word.empty() && word[0] == '@')
			{
				word.erase(0, 1);
				target = trainHandle.Get();
			}
			variant_t value;
			value.AssignString(MakePooledString(rest.c_str()));
			if (target && !target->IsMarkedForDeletion())
			{
				target->ReceiveInput(word.c_str(), player, player, value, 0);
				target->ReceiveUse(atoi(rest.c_str()) % 2 ? player : nullptr, player, atoi(rest.c_str()) & 3,
					static_cast<float>(atof(rest.c_str())));
				target->HandleTouch(player);
				target->HandleBlocked(player);
			}
			for (int i = 0; i < kTicksPerInput; ++i)
				Tick(engine, simulated);
		}

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
