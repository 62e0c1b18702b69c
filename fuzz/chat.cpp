// Chat lines of any text from any speaker: the input is a series of lines,
// each a head byte (bits 0-1: the speaker, 0 the server console else the
// player of that slot; bit 2: "say_team" instead of "say"; bit 3: the text
// is the command's only word instead of its words split at blanks; bits
// 4-7: tenths of a second the clock advances first) and then the text up
// to a 0xFF byte (quotes, "%s%n", control characters and empty texts
// included). Properties: every chat message sent holds at most 255
// characters and ends in a line feed, every log line written ends in its only
// line feed and holds at most four unescaped double quotes around each of
// its two quoted fields, every "player_say" event's text is at most 127
// characters, and after the level's end every entity is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "recordinggameevents.h"
#include "server/core/gameinterface.h"
#include "server/game/team.h"
#include "server/game/zyrplayer.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

namespace
{
const int kPlayers = 3;

struct ChatLevel
{
	CEntityTestContext context;
	CUserMessages registry;
	CUserMessages *savedRegistry = g_pUserMessageRegistry;
	CRecordingEvents events;
	CScopedGameEvents installedEvents{events};
	CZYRPlayer *players[kPlayers] = {};

	ChatLevel()
	{
		g_pUserMessageRegistry = &registry;
		RegisterUserMessages();
		context.Globals().m_nMaxClients = kPlayers;
		context.Globals().m_flCurTime = 1.0f;
		const char *const names[] = {"alice", "b\"ob\n", "%s%n"};
		for (int slot = 0; slot < kPlayers; ++slot)
		{
			context.ReserveEdict(slot + 1);
			players[slot] = context.Make<CZYRPlayer>("player");
			players[slot]->SetPlayerName(names[slot]);
			players[slot]->ChangeTeam(2 + slot % 2);
			context.Engine().SetUserId(slot + 1, 100 + slot, "ID");
		}
	}
	~ChatLevel()
	{
		context.RemoveListedEntities();
		g_pUserMessageRegistry = savedRegistry;
		if (!context.Leftovers().empty())
			abort();
	}
};

void CheckMessages(ChatLevel &level)
{
	CFakeEngine &engine = level.context.Engine();
	for (const CFakeEngine::SentMessage &message :
		engine.SentUserMessagesOfType(level.registry.FindUserMessageIndex("SayText")))
	{
		CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
		reader.ReadUBits(8);
		char text[1024];
		reader.ReadText(text, sizeof(text));
		const size_t length = strlen(text);
		if (length == 0 || length > 255 || text[length - 1] != '\n')
			abort();
	}
	engine.ClearSentMessages();
	for (const std::string &line : engine.LogTexts())
	{
		if (line.empty() || line.find('\n') != line.size() - 1)
			abort();
		// Quotes that are not escaped: the two around the speaker and the two
		// around the text.
		int quotes = 0;
		for (size_t i = 0; i < line.size(); ++i)
		{
			if (line[i] == '\\')
				++i;
			else if (line[i] == '"')
				++quotes;
		}
		if (quotes != 4)
			abort();
	}
	for (const CRecordedEvent &event : level.events.m_Fired)
	{
		if (event.m_Name == "player_say" && strlen(event.GetString("text", "")) > 127)
			abort();
	}
	level.events.m_Fired.clear();
}

void Say(ChatLevel &level, uint8_t head, const std::string &text)
{
	const int speaker = head & 3;
	const char *command = (head & 4) ? "say_team" : "say";
	std::vector<std::string> words{command};
	if (head & 8)
	{
		words.push_back(text);
	}
	else
	{
		size_t start = 0;
		while (start <= text.size() && words.size() < 16)
		{
			const size_t blank = text.find(' ', start);
			words.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
			if (blank == std::string::npos)
				break;
			start = blank + 1;
		}
	}
	level.context.Globals().m_flCurTime += 0.1f * static_cast<float>(head >> 4);
	level.context.Engine().SetCommand(words, text);
	g_ServerGameClients.SetCommandSourceClient(speaker == 0 || speaker > kPlayers ? -1 : speaker - 1);
	static_cast<ConCommand *>(ConVar_FindCommandBase(command))->Run();
	g_ServerGameClients.SetCommandSourceClient(-1);
	level.context.Engine().SetCommand({});
	CheckMessages(level);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 8192)
		return 0;
	SpewOutputFunc(QuietSpew);
	ChatLevel *level = new ChatLevel;
	size_t at = 0;
	for (int lines = 0; lines < 32 && at < size; ++lines)
	{
		const uint8_t head = data[at++];
		std::string text;
		while (at < size && data[at] != 0xFF)
		{
			if (data[at] != 0)
				text += static_cast<char>(data[at]);
			++at;
		}
		++at;
		Say(*level, head, text);
	}
	delete level;
	SpewOutputFunc(nullptr);
	return 0;
}
