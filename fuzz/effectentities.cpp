// The map's effect entities with any keys and inputs: the input's first byte
// picks one of the classes below, which gets the keys (lines "key value" up
// to a line "-") and spawns beside two fixed points ("a", "b"), a point
// template ("tmpl") and a dead-end fish pool. Each later line is an input to
// it, given in turn as text, as a float and as an integer, or one of
// "use <type> <value>", "surface <material>" (a player's surface change),
// "event <name> <userid>" (to every fish pool), "wash <x> <y> <z>" (a rotor
// wash on a rotor shooter), "magnet" (the best magnet for the subject and
// its pull); after each line every entity thinks for a few ticks. Whatever
// the text nothing crashes, hangs or touches freed memory, and removing
// everything gives every entity's memory back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "inputvalue.h"
#include "game_shared/core/gamestringpool.h"
#include "levelclock.h"
#include "recordinggameevents.h"
#include "server/core/engineinterfaces.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/core/util/entityutils.h"
#include "server/effects/fish.h"
#include "server/effects/gibshooter.h"
#include "server/effects/ragdollmagnet.h"
#include "server/effects/texturetoggle.h"
#include "server/mapents/pointtemplate.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "vstdlib/random.h"

namespace
{
const size_t kMaxEffectLines = 40;

const char *const kClasses[] = {"env_beam", "env_laser", "gibshooter", "env_shooter", "env_rotorshooter", "env_blood",
	"env_bubbles", "env_splash", "env_funnel", "env_beverage", "item_sodacan", "func_precipitation", "env_wind",
	"env_embers", "env_quadraticbeam", "env_physwire", "env_gunfire", "env_tracer", "env_muzzleflash",
	"env_viewpunch", "test_effect", "env_smokestack", "env_spritetrail", "env_effectscript", "env_particlescript",
	"env_zoom", "env_screenoverlay", "env_screeneffect", "env_texturetoggle", "env_player_surface_trigger",
	"env_entity_maker", "fish", "func_fish_pool", "phys_ragdollmagnet", "env_terrainmorph", "tectonic"};

float Number(std::string &rest)
{
	std::string word;
	SplitFirstWord(rest, word, rest);
	return static_cast<float>(atof(word.c_str()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartLevelClock(engine, "fuzz_effectentities");
		CTestWorld world("box -1024 -1024 -64 1024 1024 0\nbox 200 -1024 0 264 1024 64\n");
		CRecordingEvents events;
		IGameEventManager *savedEvents = gameeventmanager;
		gameeventmanager = &events;
		CUniformRandomStream random;
		random.SetSeed(data[0]);
		IUniformRandomStream *savedRandom = random_stream;
		random_stream = &random;
		SetPrecacheAllowed(true);

		CBaseEntity *a = CreateEntityByName("info_target");
		CBaseEntity *b = CreateEntityByName("info_target");
		context.Track(a);
		context.Track(b);
		a->m_iName = MakePooledString("a");
		b->m_iName = MakePooledString("b");
		a->SetAbsoluteOrigin(Vector(0, 0, 32));
		b->SetAbsoluteOrigin(Vector(128, 0, 32));
		CPointTemplate *point = dynamic_cast<CPointTemplate *>(CreateEntityByName("point_template"));
		if (!point)
			abort();
		context.Track(point);
		point->m_iName = MakePooledString("tmpl");
		const char *templateText = "\"classname\" \"info_target\" \"targetname\" \"made\" }";
		point->RecordTemplate(a, templateText, static_cast<int>(strlen(templateText)));

		const char *classname = kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
		CBaseEntity *subject = CreateEntityByName(classname);
		if (!subject)
			abort();
		context.Track(subject);
		subject->m_iName = MakePooledString("subject");
		subject->SetAbsoluteOrigin(Vector(32, 0, 64));

		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxEffectLines);
		size_t line = ApplyLinesUpToDash(lines, [subject](const std::string &key, const std::string &value) {
			subject->ApplyKeyValue(key.c_str(), value.c_str());
		});
		const CHandle<CBaseEntity> handle(subject);
		RunEntitySpawn(subject);
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (!entity->IsMarkedForDeletion())
				entity->ActivateOnLevelStart();
		}

		std::string word, rest;
		for (++line; line < lines.size(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			CBaseEntity *entity = handle.Get();
			if (word == "use" && entity)
			{
				const int type = ClampToInt(Number(rest)) & 3;
				entity->ReceiveUse(nullptr, nullptr, type, Number(rest));
			}
			else if (word == "surface")
			{
				SetPlayerSurface(nullptr, rest.empty() ? 0 : rest[0]);
			}
			else if (word == "event")
			{
				std::string name;
				SplitFirstWord(rest, name, rest);
				CRecordedEvent event(name.c_str());
				event.SetInt("userid", atoi(rest.c_str()));
				for (CBaseEntity *found = gEntList.FindEntityOfClass(nullptr, "func_fish_pool"); found;
					 found = gEntList.FindEntityOfClass(found, "func_fish_pool"))
					static_cast<CFishPool *>(found)->FireGameEvent(&event);
			}
			else if (word == "wash")
			{
				const Vector wind(Number(rest), Number(rest), Number(rest));
				if (IRotorWashShooter *shooter = CRotorWashShooter::FromEntity(entity))
					shooter->DoWashPush(Number(rest), wind);
			}
			else if (word == "magnet" && entity)
			{
				if (CRagdollMagnet *magnet = CRagdollMagnet::FindBestMagnet(entity))
					magnet->GetPullVector(entity);
			}
			else
			{
				DeliverAsTextFloatInt(handle, word, rest);
			}
			RunLevelTicks(engine, 4);
		}

		SetPrecacheAllowed(false);
		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		RemoveAllTemplates();
		random_stream = savedRandom;
		gameeventmanager = savedEvents;
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
