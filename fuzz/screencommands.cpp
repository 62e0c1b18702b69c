// The screen and sound commands a client may type with any arguments:
// "fadeout", "fadein", "shake", "soundscape_flush" and "creditsdone". Each
// input line is "command arguments..." (a first word that names none of them
// picks one by the line's first byte), issued by the player of slot 1 or 2
// or by the server console (the line's last byte). Nothing may crash or
// overrun; every "Fade" sent reads back whole with a duration of at most
// 65535 and flags 0x1A or 0x11; every "Shake" is a start with an amplitude
// of at most 16; and at the end every entity is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "server/core/gameinterface.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

namespace
{
const char *const kCommands[] = {"fadeout", "fadein", "shake", "soundscape_flush", "creditsdone"};
const size_t kMaxScreenLines = 32;

void CheckSent(const CFakeEngine &engine)
{
	const int fade = g_pUserMessageRegistry->FindUserMessageIndex("Fade");
	const int shake = g_pUserMessageRegistry->FindUserMessageIndex("Shake");
	for (const CFakeEngine::SentMessage &message : engine.SentMessages())
	{
		CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
		if (message.type == fade)
		{
			const int duration = reader.ReadWord();
			reader.ReadWord();
			const int flags = reader.ReadWord();
			for (int i = 0; i < 4; ++i)
				reader.ReadByte();
			if (reader.IsOverflowed() || duration > 65535 || (flags != 0x1A && flags != 0x11))
				abort();
		}
		else if (message.type == shake)
		{
			const int command = reader.ReadByte();
			const float amplitude = reader.ReadFloat();
			if (reader.IsOverflowed() || command != 0 || !(amplitude > 0.0f && amplitude <= 16.0f))
				abort();
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_flCurTime = 10.0f;
		engine.Globals().m_nMaxClients = 2;
		CUserMessages registry;
		CUserMessages *savedRegistry = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &registry;
		RegisterUserMessages();
		for (int slot = 1; slot <= 2; ++slot)
		{
			context.ReserveEdict(slot);
			CBasePlayer *player = context.Make<CBasePlayer>("player");
			player->m_fFlags |= FL_ONGROUND;
			player->SetAbsoluteOrigin(Vector(static_cast<float>(slot) * 300.0f, 0, 0));
		}

		std::string word, rest, arg;
		for (const std::string &line : FuzzLines(data, size, kMaxScreenLines))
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
			SplitFirstWord(rest, arg, rest);
			for (int i = 0; i < 6 && !arg.empty(); ++i)
			{
				words.push_back(arg);
				SplitFirstWord(rest, arg, rest);
			}
			g_ServerGameClients.SetCommandSourceClient(static_cast<uint8_t>(line.back()) % 3 - 1);
			engine.SetCommand(words);
			static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
			engine.SetCommand({});
			g_ServerGameClients.SetCommandSourceClient(-1);
			CheckSent(engine);
			engine.ClearSentMessages();
		}

		context.RemoveEntities();
		g_pUserMessageRegistry = savedRegistry;
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	return 0;
}
