// What the entity core registers at load: its console variables and commands
// (each once, with its default, flags and help text), and every interface,
// network class and entity factory name of the library once.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "game/serverclass.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "tier1/convar.h"
#include "tier1/interface.h"

namespace
{
// One expected entry. Null and an empty string mean different things here: ent_debugkeys has "" as
// its default and so must be a variable, while ent_name has "" as its help and so must have an
// empty help text.
struct Registration
{
	const char *name;
	const char *defaultValue;  // null for a command
	// A sum of single-bit flags, for example 24576 = 16384 + 8192, which the test takes apart bit
	// by bit.
	int flags;
	const char *help;          // null: not checked (long texts are checked where they are used)
};

// Shared by ent_absbox and ent_rbox and compared character by character, so the spelling, the tabs
// and the trailing space all count.
const char kEntBoxHelp[] =
	"Displays the total bounding box for the given entity(s) in green.  Some entites will also display entity "
	"specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ";

// The variables and commands of the entity core's load-time groups.
const Registration kRegistrations[] = {
	{"sv_netvisdist", "10000", 16384, "Test networking visibility distance"},
	{"ai_debug_los", "0", 16384, nullptr},
	{"ent_messages_draw", "0", 16384, "Visualizes all entity input/output activity."},
	{"ent_name", nullptr, 16384, ""},
	{"ent_text", nullptr, 16384, nullptr},
	{"ent_bbox", nullptr, 16384, nullptr},
	{"ent_absbox", nullptr, 16384, kEntBoxHelp},
	{"ent_rbox", nullptr, 16384, kEntBoxHelp},
	{"ent_attachments", nullptr, 16384, nullptr},
	{"ent_remove", nullptr, 16384, nullptr},
	{"ent_remove_all", nullptr, 16384, nullptr},
	{"ent_setname", nullptr, 16384, nullptr},
	{"find_ent", nullptr, 16384, nullptr},
	{"ent_dump", nullptr, 16384, "Usage:\n   ent_dump <entity name>\n"},
	{"firetarget", nullptr, 16384, ""},
	{"ent_fire", nullptr, 16384, "Usage:\n   ent_fire <target> [action] [value] [delay]\n"},
	{"ent_info", nullptr, 16384, "Usage:\n   ent_info <class name>\n"},
	{"ent_messages", nullptr, 16384, nullptr},
	{"ent_pause", nullptr, 16384, nullptr},
	{"picker", nullptr, 16384, nullptr},
	{"ent_pivot", nullptr, 16384, nullptr},
	{"ent_step", nullptr, 16384,
		"When 'ent_pause' is set this will step through one waiting input / output message at a time."},
	{"ent_show_response_criteria", nullptr, 16384, nullptr},
	{"ent_autoaim", nullptr, 16384, nullptr},
	{"step_spline", "0", 0, nullptr},
	{"ent_create", nullptr, 16388, "Creates an entity of the given type where the player is looking."},
	{"zu2_episodic", "0", 8192, nullptr},
	{"ent_debugkeys", "", 0, nullptr},
	{"ai_shot_bias_min", "-1.0", 8192, nullptr},
	{"ai_shot_bias_max", "1.0", 8192, nullptr},
	{"ai_debug_shoot_positions", "0", 24576, nullptr},
	{"sv_alternateticks", "0", 64, "If set, server only simulates entities on alternate ticks.\n"},
	{"dumpeventqueue", nullptr, 16384, "Dump the contents of the Entity I/O event queue to the console."},
	{"respawn_entities", nullptr, 0, "Respawn all the entities in the map."},
	{"report_entities", nullptr, 0, "Lists all entities"},
	{"report_touchlinks", nullptr, 0, "Lists all touchlinks"},
	{"report_simthinklist", nullptr, 0, "Lists all simulating/thinking entities"},
	{"sv_massreport", "0", 0, nullptr},
	{"sv_autosave", "1", 0, "Set to 1 to save game on level transition. Does not affect autosave triggers."},
	{"sv_showhitboxes", "-1", 16384, nullptr},
	{"trace_report", "0", 0, nullptr},
	{"motdfile", "motd.txt", 0, "The MOTD file to load."},
	{"sv_unlockedchapters", "1", 16777344, nullptr},
	{"dispcoll_drawplane", "0", 0, nullptr},
	{"dumpgamestringtable", nullptr, 16384, "Dump the contents of the game string table to the console."},
	{"tv_delay", "30", 0, "VevEZ broadcast delay in seconds"},
	{"tv_allow_static_shots", "1", 0, "Auto director uses fixed level cameras for shots"},
	{"tv_allow_camera_man", "1", 0, "Auto director allows spectators to become camera man"},
	{"sv_gravity", "800", 8448, "World gravity."},
	{"sv_stopspeed", "100", 8448, "Minimum stopping speed when on ground."},
	{"vprof_scope_entity_thinks", "0", 0, nullptr},
	{"vprof_scope_entity_gamephys", "0", 0, nullptr},
	{"npc_vphysics", "0", 0, nullptr},
	{"sv_teststepsimulation", "1", 0, nullptr},
	{"think_limit", "10", 8192,
		"Maximum think time in milliseconds, warning is printed if this is exceeded."},
	{"sv_thinktimecheck", "0", 0, "Check for thinktimes all on same timestamp."},
};

// Every linked entry by name, with how often each name is linked.
std::map<std::string, int> LinkedNames()
{
	// Counts instead of a plain set, so that a name linked twice is still visible to the caller.
	// Keys are case-sensitive: two spellings of one name would count as two names.
	std::map<std::string, int> names;
	// A name not seen before starts at zero, so its first link makes it 1.
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
		++names[entry->GetCommandName()];
	return names;
}

// Answers the first entry with exactly this name, case included, or null if there is none. A
// second entry of the same name would go unnoticed here; EveryConsoleNameIsLinkedOnce is what
// catches it.
ConCommandBase *Linked(const char *name)
{
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		if (strcmp(entry->GetCommandName(), name) == 0)
			return entry;
	}
	return nullptr;
}
} // namespace

TEST(Registrations, EveryConsoleNameIsLinkedOnce)
{
	// Walks every entry linked into the test program, not just those in the table above, so a
	// clash with any other linked code fails here too.
	for (const auto &[name, count] : LinkedNames())
		EXPECT_EQ(count, 1) << name;
}

// The check runs from the table to the list only: a row without an entry fails, but an entry
// without a row does not. A new variable or command needs its own row to be covered.
TEST(Registrations, TheEntityCoresVariablesAndCommands)
{
	for (const Registration &expected : kRegistrations)
	{
		ConCommandBase *entry = Linked(expected.name);
		// Everything below dereferences the entry, so a missing one ends the whole test and the
		// later rows go unchecked.
		ASSERT_NE(entry, nullptr) << expected.name;
		// Flag by flag; the library flag (4) is the console's to add.
		for (int bit = 1; bit < (1 << 30); bit <<= 1)
		{
			// The library flag is skipped only where the row does not ask for it. ent_create does
			// (16388 = 16384 + 4), so there it must be set.
			if (bit == FCVAR_GAMEDLL && !(expected.flags & bit))
				continue;
			// Compares both ways, so an extra flag fails just as a missing one does. With 16777344
			// = 16777216 + 128, exactly those two bits must be set, the library flag aside.
			EXPECT_EQ(entry->HasFlags(bit), (expected.flags & bit) != 0) << expected.name << " flag " << bit;
		}
		if (expected.help)
		{
			EXPECT_STREQ(entry->GetHelpText(), expected.help) << expected.name;
		}
		if (expected.defaultValue)
		{
			// The cast is what tells a variable from a command, as both are linked through the
			// same base type.
			ConVar *variable = dynamic_cast<ConVar *>(entry);
			ASSERT_NE(variable, nullptr) << expected.name << " is a variable";
			// Compared as text, so "-1.0" and "-1" differ. It is the default that is read, not the
			// current value, so a variable changed by another test still passes.
			EXPECT_STREQ(variable->GetDefault(), expected.defaultValue) << expected.name;
		}
		else
		{
			EXPECT_NE(dynamic_cast<ConCommand *>(entry), nullptr) << expected.name << " is a command";
		}
	}
}

TEST(Registrations, InterfacesNetworkClassesAndFactoriesOnce)
{
	std::set<std::string> interfaces;
	// insert answers false in .second when the name is already in the set, which makes each repeat
	// fail under its own name.
	for (InterfaceRegistration *reg = InterfaceRegistration::s_pInterfaceRegs; reg; reg = reg->m_pNext)
		EXPECT_TRUE(interfaces.insert(reg->m_pName).second) << reg->m_pName;
	// These names must be present. Together with the loop above, which rules out repeats, this
	// means each is registered exactly once.
	for (const char *name : {"ServerGameDLL005", "ServerGameEnts001", "ServerGameClients003",
			 "VServerDllSharedAppSystems001", "PlayerInfoManager001", "PlayerInfoManager002", "BotManager001",
			 "PluginHelpersCheck001"})
		EXPECT_EQ(interfaces.count(name), 1u) << name;

	std::set<std::string> classes;
	// The same duplicate check over the linked list of network classes; names are compared with
	// case.
	for (CServerClassRecord *record = g_pServerClassHead; record; record = record->GetNext())
		EXPECT_TRUE(classes.insert(record->GetName()).second) << record->GetName();
	EXPECT_EQ(classes.count("CBaseEntity"), 1u);

	// Shows that the name leads to a factory; no entity is created.
	EXPECT_NE(GetEntityFactoryDictionary()->FactoryForClassname("event_queue_saveload_proxy"), nullptr);
}
