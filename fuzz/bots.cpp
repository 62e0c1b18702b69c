// The bot variables at any value: the input is a series of settings, each a
// head byte (bits 0-3: the variable, from "bot_mimic", "bot_sendcmd",
// "bot_flipout", "bot_forceattackon", "bot_forceattack2",
// "bot_forcefireweapon", "bot_mimic_yaw_offset", "bot_crouch", "bot_class"
// and "bot_var"; bits 4-7: frames to run after it) and then the value's text
// up to a 0xFF byte. Three bots (one frozen) and a human play; after every
// frame each bot's origin and angles are finite and its last command's
// view angles finite, and after the level's end every entity is gone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzcheck.h"
#include "server/core/util/entityutils.h"
#include "server/game/zyrbot.h"
#include "server/game/zyrplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
const char *const kVariables[] = {"bot_mimic", "bot_sendcmd", "bot_flipout", "bot_forceattackon",
	"bot_forceattack2", "bot_forcefireweapon", "bot_mimic_yaw_offset", "bot_crouch", "bot_class", "bot_var"};
const int kVariableCount = static_cast<int>(sizeof(kVariables) / sizeof(kVariables[0]));

ConVar *Var(const char *name)
{
	return static_cast<ConVar *>(ConVar_FindCommandBase(name));
}

struct Level
{
	CEntityTestContext context;
	CZYRPlayer *human = nullptr;

	Level()
	{
		context.Globals().m_nMaxClients = 16;
		context.Globals().m_flCurTime = 10.0f;
		context.Globals().m_flFrameTime = 0.015f;
		context.ReserveEdict(1);
		human = context.Make<CZYRPlayer>("player");
		human->SpawnEntity();
		CreateBot(false);
		CreateBot(false);
		CreateBot(true);
	}
	~Level()
	{
		context.RemoveListedEntities();
		for (const char *name : kVariables)
			Var(name)->SetStringValue(Var(name)->GetDefault());
		if (!context.Leftovers().empty())
			abort();
	}
};

void RunFrame(Level &level)
{
	level.context.Globals().m_flCurTime += level.context.Globals().m_flFrameTime;
	RunBots();
	for (int slot = 1; slot <= level.context.Globals().m_nMaxClients; ++slot)
	{
		CZYRBot *bot = dynamic_cast<CZYRBot *>(ToBasePlayer(UTIL_PlayerAtIndex(slot)));
		if (!bot)
			continue;
		if (!IsFinite(bot->CurrentAbsOrigin()) || !IsFinite(bot->GetLocalAngles()) ||
			!IsFinite(bot->LastUserCmd().viewangles))
			abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	Level *level = new Level;
	size_t at = 0;
	for (int settings = 0; settings < 32 && at < size; ++settings)
	{
		const uint8_t head = data[at++];
		std::string value;
		while (at < size && data[at] != 0xFF)
		{
			if (data[at] != 0 && value.size() < 512)
				value += static_cast<char>(data[at]);
			++at;
		}
		++at;
		Var(kVariables[(head & 15) % kVariableCount])->SetStringValue(value.c_str());
		for (int frame = 0; frame <= (head >> 4); ++frame)
			RunFrame(*level);
	}
	delete level;
	SpewOutputFunc(nullptr);
	return 0;
}
