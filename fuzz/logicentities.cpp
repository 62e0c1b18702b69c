// Map logic with any keys and typed inputs (and the whole input as a
// point_servercommand's command text): the input's first byte picks the
// class with its low seven bits (case, compare, branch, counter, remap,
// colour blend, global state,
// master, autosave, collision pair, line, measure, navigation, game rules,
// template, sensors, ladder, lights) and with its top bit whether the
// connections keep their delays as written, then each line is "key value"
// (before a
// line "-") or "input value" (after it). The entity spawns among a few named
// partners (a relay, a parsed point template of a relay pair, a ladder
// dismount, a branch), the level starts, and each input arrives with a
// string and a float value; a line "global_set ..." runs that command with
// the line's words instead, a line "ForceSpawn" also spawns the parsed
// template. After each line the thinks of every entity and the queue run a
// few ticks. Without the top bit connections wait at least a tick (see
// WithTickDelay); with it, outputs may feed each other without delay, and
// the event queue must still end each pass (it stops at 1,024 events).
// Whatever the text nothing crashes or hangs, the instance counter stays
// within 0..9999, a counter's value stays within its limits and removing
// everything gives every entity's memory back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fuzzlines.h"
#include "levelclock.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/io/eventqueue.h"
#include "server/core/io/variant.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/templates.h"
#include "server/core/util/entityutils.h"
#include "server/game/pointservercommand.h"
#include "server/mapents/mathcounter.h"
#include "server/mapents/pointtemplate.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
const char *const kClasses[] = {"logic_case", "logic_compare", "logic_multicompare", "logic_branch",
	"logic_branch_listener", "math_counter", "math_remap", "math_colorblend", "env_global", "multisource",
	"logic_autosave", "logic_collision_pair", "logic_lineto", "logic_measure_movement", "logic_navigation",
	"game_score", "game_end", "game_text", "game_zone_player", "game_player_equip", "game_player_team",
	"point_template", "point_anglesensor", "point_proximity_sensor", "point_angularvelocitysensor",
	"func_useableladder", "info_ladder_dismount", "env_lightglow", "light", "light_spot", "light_environment"};
const size_t kMaxLogicLines = 64;
const size_t kMaxWords = 8;

// The parsed partners: a template of two relays wired to each other, and a
// branch the listeners and the shuffles can point at.
const char kPartners[] =
	"{ \"classname\" \"point_template\" \"targetname\" \"tmpl\" \"Template01\" \"b1\" \"Template02\" \"d1\" }\n"
	"{ \"classname\" \"logic_relay\" \"targetname\" \"b1\" \"OnTrigger\" \"d1,Trigger,,0,-1\" }\n"
	"{ \"classname\" \"logic_relay\" \"targetname\" \"d1\" \"OnTrigger\" \"subject,Trigger,,0.1,1\" }\n"
	"{ \"classname\" \"logic_branch\" \"targetname\" \"branch\" }\n"
	"{ \"classname\" \"info_ladder_dismount\" \"targetname\" \"dismount\" \"origin\" \"32 0 0\" }\n";

// An output connection ("target,input,parameter,delay[,times]"; with ':'
// in "AddOutput") gets a delay of at least one tick: the event queue
// delivers events that fall due while it delivers, so outputs that feed
// each other without delay fill every pass up to the queue's limit and
// leave little time for the rest of the input. A connection that names no
// delay gets one too. Any other value is left as it is.
std::string WithTickDelay(const std::string &value, char separator)
{
	std::vector<std::string> fields(1);
	for (char c : value)
	{
		if (c == separator)
			fields.emplace_back();
		else
			fields.back() += c;
	}
	// "target,input" and "target,input,parameter" name no delay: theirs is 0.
	if (fields.size() < 2)
		return value;
	fields.resize(fields.size() < 4 ? 4 : fields.size());
	const double delay = atof(fields[3].c_str());
	if (delay >= 0.015)
		return value;
	fields[3] = "0.015";
	std::string text = fields[0];
	for (size_t i = 1; i < fields.size(); ++i)
		text += separator + fields[i];
	return text;
}


// "global_set" (or the other library command named first) with the words.
void RunCommandLine(CFakeEngine &engine, const std::string &line)
{
	std::vector<std::string> words;
	std::string rest = line, word;
	while (!rest.empty() && words.size() < kMaxWords)
	{
		std::string tail;
		SplitFirstWord(rest, word, tail);
		if (word.empty())
			break;
		words.push_back(word);
		rest = tail;
	}
	ConCommand *command = dynamic_cast<ConCommand *>(ConVar_FindCommandBase("global_set"));
	if (!command)
		abort();
	engine.SetCommand(words);
	command->Run();
	engine.SetCommand({});
}
// The whole input as a point_servercommand's text: what comes out is the
// whole text with one line break added, and none of its commands (split at
// line breaks and at ';' outside quotes, as the console splits them) starts
// with a refused word.
void CheckPointServerCommand(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
	char line[1024];
	if (!PointServerCommandLine(text.c_str(), line, sizeof(line)))
		return;
	if (line != text + "\n")
		abort();
	bool inQuote = false;
	size_t start = 0;
	for (size_t i = 0; i <= text.size(); ++i)
	{
		const char c = i < text.size() ? text[i] : '\0';
		if (c == '"')
			inQuote = !inQuote;
		if (c != '\0' && c != '\n' && c != '\r' && (inQuote || c != ';'))
			continue;
		std::string command = text.substr(start, i - start);
		start = i + 1;
		inQuote = false;
		char word[16] = {};
		sscanf(command.c_str(), " %15[^ \t\v\f\"]", word);
		const size_t quote = command.find_first_not_of(" \t\v\f");
		if (quote != std::string::npos && command[quote] == '"')
			sscanf(command.c_str() + quote + 1, "%15[^ \t\v\f\"]", word);
		for (const char *refused : {"quit", "exit", "exec", "rcon_password"})
		{
			if (!strcasecmp(word, refused))
				abort();
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	CheckPointServerCommand(data, size);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartLevelClock(engine, "fuzz_logic");
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-16, -16, -16), Vector(16, 16, 16));
		context.ReserveEdict(1);
		CBasePlayer *player = context.Make<CBasePlayer>("player", "player");

		MapEntity_ParseAllEntities(kPartners);
		PrecacheAllPointTemplates();
		CBaseEntity *pointTemplate = gEntList.FindEntityNamed(nullptr, "tmpl");
		if (!pointTemplate)
			abort();

		const char *classname = kClasses[(data[0] & 0x7F) % (sizeof(kClasses) / sizeof(kClasses[0]))];
		const bool delaysAsWritten = (data[0] & 0x80) != 0;
		const auto delayed = [delaysAsWritten](const std::string &value, char separator) {
			return delaysAsWritten ? value : WithTickDelay(value, separator);
		};
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			abort();
		context.Track(entity);
		entity->m_iName = MakePooledString("subject");
		entity->ApplyKeyValue("model", "*1");
		const std::vector<std::string> lines = FuzzLines(data + 1, size - 1, kMaxLogicLines);
		size_t line = ApplyLinesUpToDash(lines, [entity, &delayed](const std::string &key, const std::string &value) {
			entity->ApplyKeyValue(key.c_str(), delayed(value, ',').c_str());
		});
		RunEntitySpawn(entity);
		for (CBaseEntity *listed = gEntList.EntityAfter(nullptr); listed; listed = gEntList.EntityAfter(listed))
			listed->ActivateOnLevelStart();

		const CHandle<CBaseEntity> subject(entity);
		CMathCounter *counter = dynamic_cast<CMathCounter *>(entity);
		std::string word, rest;
		for (++line; line < lines.size() && subject.Get(); ++line)
		{
			SplitFirstWord(lines[line], word, rest);
			if (word == "global_set")
			{
				RunCommandLine(engine, lines[line]);
				continue;
			}
			if (strcasecmp(word.c_str(), "AddOutput") == 0)
			{
				std::string output, connection;
				SplitFirstWord(rest, output, connection);
				rest = output + " " + delayed(connection, ':');
			}
			variant_t text;
			text.AssignString(MakePooledString(rest.c_str()));
			variant_t number;
			number.AssignFloat(static_cast<float>(atof(rest.c_str())));
			entity->ReceiveInput(word.c_str(), player, player, text, 0);
			if (subject.Get())
				entity->ReceiveInput(word.c_str(), player, player, number, 0);
			if (word == "ForceSpawn" && pointTemplate == gEntList.FindEntityNamed(nullptr, "tmpl"))
				pointTemplate->ReceiveInput(word.c_str(), player, player, text, 0);
			if (subject.Get() && !entity->IsMarkedForDeletion())
			{
				entity->ReceiveUse(player, player, atoi(rest.c_str()), number.Float());
				entity->TouchBegins(player);
				entity->HandleTouch(player);
				entity->TouchEnds(player);
			}
			if (g_iCurrentTemplateInstance < 0 || g_iCurrentTemplateInstance > 9999)
				abort();
			if (counter && subject.Get() && counter->HasRange())
			{
				const float value = counter->CurrentValue();
				if (std::isfinite(value) && std::isfinite(counter->m_flMin) && std::isfinite(counter->m_flMax) &&
					(value < counter->m_flMin || value > counter->m_flMax))
					abort();
			}
			RunLevelTicks(engine, 3);
		}

		context.RemoveListedEntities();
		gEntList.CleanupDeleteList();
		if (!context.Leftovers().empty())
			abort();
	}
	RemoveAllTemplates();
	g_iCurrentTemplateInstance = 0;
	GlobalState_Reset();
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
