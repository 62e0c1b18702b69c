// The peripheral map entities with any keys and typed inputs: the input's
// first byte picks the class (point messages, game UI, move constraint, CD
// audio, gravity, intermission, material modify control, spotlight,
// screenshot camera, point camera and camera link), then each line is
// "key value" (before a line "-") or "input value" (after it): e.g.
// "StartAnimSequence 0 -1 15 1", "StartFloatLerp 0 1 2 0", "ChangeFOV 60 2",
// "ChangeCDTrack", "Activate". The entity spawns beside a player and a
// parent it may be attached to, the level starts, and each input arrives
// with a string, a float and no value; after each line the thinks and the
// queue run a few ticks, with the player's keys and position taken from
// the line. Whatever the text nothing crashes or hangs, a material control
// holds a mode of 0..3 and a text that fits, a spotlight's widths stay within
// the beam's limit, and removing
// everything gives every entity's memory back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "inputvalue.h"
#include "levelclock.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/beam.h"
#include "server/mapents/gameui.h"
#include "server/mapents/materialmodifycontrol.h"
#include "server/mapents/pointcamera.h"
#include "server/mapents/pointspotlight.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const char *const kInputClasses[] = {"point_message", "game_ui", "point_playermoveconstraint", "target_cdaudio",
	"target_changegravity", "info_intermission", "material_modify_control", "point_spotlight",
	"point_devshot_camera", "point_camera", "info_camera_link"};
const size_t kMaxLines = 64;

void CheckInvariants(CBaseEntity *entity)
{
	if (auto *control = dynamic_cast<CMaterialModifyControl *>(entity))
	{
		if (control->m_nModifyMode < MATERIAL_MODIFY_MODE_NONE || control->m_nModifyMode > MATERIAL_MODIFY_MODE_FLOAT_LERP)
			abort();
		if (strlen(control->m_szMaterialVarValue) >= MATERIAL_MODIFY_STRING_SIZE)
			abort();
	}
	if (auto *spotlight = dynamic_cast<CPointSpotlight *>(entity))
	{
		if (spotlight->m_flSpotlightGoalWidth > MAX_BEAM_WIDTH)
			abort();
		if (CBeam *beam = spotlight->Beam(); beam && beam->m_fEndWidth > MAX_BEAM_WIDTH)
			abort();
	}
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
		StartLevelClock(engine, "fuzz_mapentinputs");
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");
		CBaseEntity *parent = context.Make("info_target", "parent");
		CBaseEntity *screen = context.Make("info_target", "screen");
		screen->SetAbsoluteOrigin(Vector(64, 0, 0));

		const char *classname = kInputClasses[data[0] % (sizeof(kInputClasses) / sizeof(kInputClasses[0]))];
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			abort();
		context.Track(entity);
		entity->m_iName = MakePooledString("subject");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxLines);
		size_t line = ApplyLinesUpToDash(lines, [entity](const std::string &key, const std::string &value) {
			entity->ApplyKeyValue(key.c_str(), value.c_str());
		});
		RunEntitySpawn(entity);
		const CHandle<CBaseEntity> subject(entity);
		if (subject.Get() && (data[0] & 0x80))
			entity->AttachToParent(parent, -1);
		for (CBaseEntity *listed = gEntList.EntityAfter(nullptr); listed; listed = gEntList.EntityAfter(listed))
			listed->ActivateOnLevelStart();

		std::string word, rest;
		for (++line; line < lines.size() && subject.Get(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			DeliverAsTextFloatNone(subject, word, rest, player);
			// The player presses the keys of the line's length and moves.
			player->m_afButtonPressed = static_cast<int>(lines[line].size() * 37u) & ~player->m_nButtons;
			player->m_nButtons = static_cast<int>(lines[line].size() * 37u);
			player->SetAbsoluteOrigin(Vector(static_cast<float>(rest.size()) * 8.0f, 0, 0));
			parent->SetAbsoluteAngles(QAngle(0, static_cast<float>(line * 45 % 360), 0));
			uint8 visible[8];
			memset(visible, 0xFF, sizeof(visible));
			PointCameraSetupVisibility(player, 0, visible, sizeof(visible));
			if (subject.Get())
				CheckInvariants(entity);
			RunLevelTicks(engine, 3);
			if (subject.Get())
				CheckInvariants(entity);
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
