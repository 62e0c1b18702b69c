/*
 * Console commands for driving and inspecting live entities, plus the picker state and selection
 * helpers that other code can call. A command handler reads its arguments through Argument, which
 * turns absent ones into empty text, finds its issuer through PlayerIssuer, and then selects
 * entities by aim, by index or by walking gEntList. The debug-bit toggles and the response
 * criteria listing share FindEntityForCommand as their iterator, while removal and renaming use
 * the stricter FirstNamedOrOfClass or their own exact comparison. Some handlers act on the spot,
 * ent_fire queues an event, and ent_pause and ent_step only set globals that steer event
 * processing elsewhere.
 */
#include "server/core/io/entitycommands.h"

#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "game_shared/util/traces.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// Picker mode and the debug player's client index.
bool g_bPickerMode = false;
// Both picker variables change together, in PickerCommand and ResetPickerState. Index 0 means the
// server console toggled the picker, so a test for a real debug player must be greater than zero,
// not merely different from -1.
int g_nDebugPlayerIndex = -1;

// The player that issued the command; none for the server console.
CBasePlayer *PlayerIssuer()
{
	return UTIL_CommandIssuer();
}

void PrintToIssuer(CBaseEntity *player, const char *text)
{
	UTIL_PrintToClient(player, HUD_PRINTCONSOLE, text);
}

// Without the engine interface the count is 0, so the handlers that test it take their usage path.
// The count includes the command name itself: "ent_fire door1" gives 2.
int ArgumentCount()
{
	return engine ? engine->Cmd_Argc() : 0;
}

// Never returns null, so callers can test the first character or call atoi without a check. The
// text belongs to the engine; whatever must outlive the command is pooled first, as EntFireCommand
// and EntSetNameCommand do.
const char *Argument(int index)
{
	const char *text = engine ? engine->Cmd_Argv(index) : nullptr;
	return text ? text : "";
}

// Whether the text is already among the first `count` gathered texts,
// ignoring case.
bool AlreadyGathered(const char *const *gathered, int count, const char *text)
{
	for (int i = 0; i < count; i++)
	{
		if (V_CompareNoCase(gathered[i], text) == 0)
			return true;
	}
	return false;
}

// Offers one "ent_fire <name>" line for each distinct target name that begins with the typed text,
// in entity list order, and stops when the table is full. With nothing typed the compared length
// is 0, so any named entity qualifies.
int CompleteEntityNames(const char *typed,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	const int typedLength = V_StrLen(typed);
	const char *names[COMMAND_COMPLETION_MAXITEMS];
	int count = 0;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity && count < COMMAND_COMPLETION_MAXITEMS;
		 entity = gEntList.EntityAfter(entity))
	{
		const char *name = entity->m_iName;
		if (!name || V_CompareNoCaseN(name, typed, typedLength) != 0)
			continue;
		// Several entities may share a name. The comparison ignores case because the offered line
		// is lowered below: "Door" and "door" would otherwise appear as two identical completions.
		if (AlreadyGathered(names, count, name))
			continue;
		// Keeps the entity's own pointer rather than a copy. That is enough here, since the array
		// is only read during this walk and nothing in the loop removes entities.
		names[count] = name;
		V_FormatToBuffer(commands[count], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", "ent_fire", name);
		V_ToLower(commands[count]);
		count++;
	}
	return count;
}

// Takes the text before the blank as the entity name and lists the inputs of the first entity
// found under it. What is typed after the blank is not looked at, so "door1 op" yields the same
// list as "door1 ".
int CompleteInputNames(const char *typed, const char *space,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	char target[256];
	// The name ends at the blank: for "door1 open" the length is 5 and the target becomes "door1".
	// The cap of 255 leaves room for the terminator written after the copy.
	int targetLength = static_cast<int>(space - typed);
	if (targetLength > static_cast<int>(sizeof(target)) - 1)
		targetLength = static_cast<int>(sizeof(target)) - 1;
	memcpy(target, typed, static_cast<size_t>(targetLength));
	target[targetLength] = '\0';

	CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, target);
	if (!entity)
		return 0;

	// Handler inputs only: inputs that write a field carry the save flag.
	const char *inputs[COMMAND_COMPLETION_MAXITEMS];
	int count = 0;
	// The walk runs from the entity's own class towards its bases, so an input declared again in a
	// base class is dropped as a duplicate and the derived one keeps its earlier place in the
	// list.
	for (const DataDescMap *map = entity->GetDataDescription(); map && count < COMMAND_COMPLETION_MAXITEMS;
		 map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount && count < COMMAND_COMPLETION_MAXITEMS; i++)
		{
			const FieldDesc &field = map->fields[i];
			if (!(field.flags & FDESC_INPUT) || (field.flags & FDESC_SAVE) || !field.externalName)
				continue;
			if (AlreadyGathered(inputs, count, field.externalName))
				continue;
			inputs[count] = field.externalName;
			char input[COMMAND_COMPLETION_ITEM_LENGTH];
			// Lowered in a local copy, because externalName points into the class's shared data
			// description, which must not change. The target name stays as it was typed.
			V_CopyString(input, field.externalName, sizeof(input));
			V_ToLower(input);
			V_FormatToBuffer(commands[count], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s %s", "ent_fire", target, input);
			count++;
		}
	}
	return count;
}
} // namespace

int CompleteEntFire(const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	// Completion can be asked for at any time, even with no game running; without game rules no
	// entity is looked up.
	if (!g_pGameRules)
		return 0;
	if (!partial)
		return 0;

	// Past the command and the blank after it; a text that ends sooner
	// leaves nothing typed.
	const char *typed = partial;
	if (strstr(partial, "ent_fire"))
	{
		const int length = V_StrLen(partial);
		// "ent_fire " is 9 characters long: "ent_fire do" leaves "do", while "ent_fire" alone has
		// only 8, so the pointer stops at the terminator and the typed text is empty.
		typed = partial + (length < 9 ? length : 9);
	}

	const char *space = strchr(typed, ' ');
	if (!space)
		return CompleteEntityNames(typed, commands);
	return CompleteInputNames(typed, space, commands);
}

// ---------------------------------------------------------------------------
// "ent_fire"

namespace
{
// Queues an input event for a target name, with the issuing player passed as both activator and
// caller. The input defaults to "Use", the value stays unset and the delay is 0 when left out, so
// "ent_fire door1" queues "Use" for door1 with no delay.
void EntFireCommand()
{
	CBaseEntity *player = PlayerIssuer();
	if (!player)
		return;

	const int count = ArgumentCount();
	if (count < 2)
	{
		PrintToIssuer(player, "Usage:\n   ent_fire <target> [action] [value] [delay]\n");
		return;
	}

	// The event can wait in the queue after this command has returned, when the engine's argument
	// text may have been replaced. Pooled strings remain valid.
	string_t target = MakePooledString(Argument(1));
	string_t input = MakePooledString(count > 2 ? Argument(2) : "Use");
	variant_t value;
	if (count > 3)
		value.AssignString(MakePooledString(Argument(3)));
	// Whole seconds.
	const float delay = count > 4 ? static_cast<float>(atoi(Argument(4))) : 0.0f;
	g_EntityEventQueue.AddByName(target, input, value, delay, player, player, 0);
}

ConCommand ent_fire("ent_fire", EntFireCommand, "Usage:\n   ent_fire <target> [action] [value] [delay]\n",
	FCVAR_CHEAT, CompleteEntFire);
} // namespace

// ---------------------------------------------------------------------------
// "ent_dump"

namespace
{
// The key value as text; empty for values that are not listed (zero
// numbers, types without a text form).
void KeyValueText(const variant_t &value, char (&text)[256])
{
	// Starting from empty text lets the cases below simply break when there is nothing to show;
	// DumpEntityKeys skips a key whose text is empty.
	text[0] = '\0';
	switch (value.FieldType())
	{
	case FIELD_FLOAT:
		// The test is on the exact value, not on the printed one: 0.0 gives no text, but 0.004
		// still prints as "0.00".
		if (value.Float() != 0.0f)
			V_FormatToBuffer(text, sizeof(text), "%.2f", static_cast<double>(value.Float()));
		break;
	case FIELD_STRING:
		V_CopyString(text, value.String() ? value.String() : "", sizeof(text));
		break;
	case FIELD_INTEGER:
		if (value.Int() != 0)
			V_FormatToBuffer(text, sizeof(text), "%d", value.Int());
		break;
	case FIELD_EHANDLE:
	{
		// The handle resolves to null once its entity is gone, and the text is then empty, just as
		// for a live entity with an empty name.
		CBaseEntity *entity = CHandle<CBaseEntity>(value.EntityHandle()).Get();
		V_CopyString(text, entity ? entity->GetEntityName() : "", sizeof(text));
		break;
	}
	default:
		break;
	}
}

// Uses the data description only as a source of key names, from the derived class to the bases,
// and reads each value through ReadKeyField. Keys it cannot read are passed over. A key name that
// occurs in several maps is printed once per occurrence.
void DumpEntityKeys(CBaseEntity *player, CBaseEntity *entity)
{
	for (const DataDescMap *map = entity->GetDataDescription(); map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const char *key = map->fields[i].externalName;
			if (!key)
				continue;
			variant_t value;
			if (!entity->ReadKeyField(key, &value))
				continue;
			if (V_CompareNoCase(key, "parentname") == 0 || V_CompareNoCase(key, "targetname") == 0)
				continue;
			char text[256];
			KeyValueText(value, text);
			if (!text[0])
				continue;
			// The line adds five characters to key and text, so even a text of the full 255
			// characters fits with a key of up to 59.
			char line[320];
			V_FormatToBuffer(line, sizeof(line), "  %s: %s\n", key, text);
			PrintToIssuer(player, line);
		}
	}
}

// Dumps every entity of the name, not just the first. The first lookup is kept apart from the loop
// so that a name without any match can be reported.
void EntDumpCommand()
{
	CBaseEntity *player = PlayerIssuer();
	if (!player)
		return;

	if (ArgumentCount() < 2)
	{
		PrintToIssuer(player, "Usage:\n   ent_dump <entity name>\n");
		return;
	}

	const char *name = Argument(1);
	CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name);
	if (!entity)
	{
		PrintToIssuer(player, "ent_dump: no such entity");
		return;
	}
	for (; entity; entity = gEntList.FindEntityNamed(entity, name))
		DumpEntityKeys(player, entity);
}

ConCommand ent_dump("ent_dump", EntDumpCommand, "Usage:\n   ent_dump <entity name>\n", FCVAR_CHEAT);
} // namespace

// ---------------------------------------------------------------------------
// Picker state, entity selection and the debug bits.

bool IsPickerMode()
{
	return g_bPickerMode;
}

int DebugPlayerIndex()
{
	return g_nDebugPlayerIndex;
}

// Null for index -1 (picker never toggled) and for index 0 (toggled from the server console), so
// callers must handle having no debug player.
CBasePlayer *UTIL_DebugPlayer()
{
	return g_nDebugPlayerIndex > 0 ? ToBasePlayer(UTIL_PlayerAtIndex(g_nDebugPlayerIndex)) : nullptr;
}

void ResetPickerState()
{
	g_bPickerMode = false;
	g_nDebugPlayerIndex = -1;
}

void DrawPickerBoxAndPivot(CBaseEntity *entity)
{
	if (!entity)
		return;
	DebugDraw::EntityBox(entity, 255, 100, 0, 0, 0.0f);
	DebugDraw::Axes(entity->CurrentAbsOrigin(), entity->CurrentAbsAngles(), 20.0f, true, 0.0f);
}

namespace
{
// The aim search is reached through a function pointer in g_EntityListServices. If it is not set,
// or there is no player, nothing is picked, and callers treat that like aiming at nothing.
CBaseEntity *EntityUnderAim(CBasePlayer *player)
{
	return player && g_EntityListServices.m_pfnFindEntityUnderAim ? g_EntityListServices.m_pfnFindEntityUnderAim(player)
																	: nullptr;
}

// The first entity whose target name or classname equals the text,
// ignoring case (no wildcards).
CBaseEntity *FirstNamedOrOfClass(const char *text)
{
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if ((entity->m_iName && V_CompareNoCase(entity->m_iName, text) == 0) ||
			V_CompareNoCase(entity->GetClassname(), text) == 0)
			return entity;
	}
	return nullptr;
}
} // namespace

// Works as an iterator: callers start with null and pass back the last result until they get null.
// Aim and index select a single entity, so they must return null once there is a previous one, or
// the callers' loops would never end.
CBaseEntity *FindEntityForCommand(CBasePlayer *player, const char *argument, CBaseEntity *previous)
{
	if (!player)
		return nullptr;
	if (!argument || !argument[0])
		return previous ? nullptr : EntityUnderAim(player);
	// Any text that starts with a non-zero number counts as an index: "12" and "12_door" both
	// select entity 12, and names are not tried. "door1" and "0" both convert to 0 and go on to
	// the name and classname match.
	const int index = atoi(argument);
	if (index != 0)
		return previous ? nullptr : UTIL_EntityAtIndex(index);
	for (CBaseEntity *entity = gEntList.EntityAfter(previous); entity; entity = gEntList.EntityAfter(entity))
	{
		if (entity->TargetNameMatches(argument) || entity->ClassnameMatches(argument))
			return entity;
	}
	return nullptr;
}

// Each entity is judged by its own bits, so a mixed selection is swapped rather than brought to
// one state: where one entity shows the overlay and another does not, the command turns the first
// off and the second on.
void ToggleEntityDebugBits(CBasePlayer *player, const char *argument, int bits)
{
	for (CBaseEntity *entity = FindEntityForCommand(player, argument, nullptr); entity;
		 entity = FindEntityForCommand(player, argument, entity))
	{
		if (entity->m_debugOverlays & bits)
			entity->m_debugOverlays &= ~bits;
		else
			entity->m_debugOverlays |= bits;
	}
}

void FireTargetsByNameOrPick(CBasePlayer *issuer, const char *name)
{
	if (!name || !name[0])
	{
		CBaseEntity *picked = EntityUnderAim(issuer);
		// An entity already marked for deletion is not used. In that case, as when nothing is
		// under the aim, control falls through to the call by name at the end.
		if (picked && !picked->IsMarkedForDeletion())
		{
			// Shows the last three digits of the tick count, which tells repeated firings apart:
			// tick 12345 prints as [345], and without the globals the prefix is [000].
			Msg("[%03d] Found: %s, firing\n", gpGlobals ? gpGlobals->m_nTickCount % 1000 : 0,
				CBaseEntity::GetDebugLabel(picked));
			picked->ReceiveUse(issuer, issuer, USE_TOGGLE, 0.0f);
			return;
		}
	}
	FireTargetsByName(name, issuer, issuer, USE_TOGGLE, 0.0f);
}

// ---------------------------------------------------------------------------
// The commands.

namespace
{
// Expands to a handler and the static ConCommand that registers it, so ent_bbox yields
// ent_bbox_Run and ent_bbox_command under the console name "ent_bbox". The expansion ends in its
// own semicolon, hence none after the uses. With no argument the handler passes empty text, which
// selects the entity under the aim.
#define ENTITY_BIT_COMMAND(command, bits, help)                                                                        \
	void command##_Run() { ToggleEntityDebugBits(PlayerIssuer(), Argument(1), bits); }                              \
	ConCommand command##_command(#command, command##_Run, help, FCVAR_CHEAT);

ENTITY_BIT_COMMAND(ent_name, OVERLAY_NAME_BIT, "")
ENTITY_BIT_COMMAND(ent_text, OVERLAY_TEXT_BIT,
	"Displays text debugging information about the given entity(ies) on top of the entity (See Overlay "
	"Text)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ")
ENTITY_BIT_COMMAND(ent_bbox, OVERLAY_BBOX_BIT,
	"Displays the movement bounding box for the given entity(ies) in orange.  Some entites will also display entity "
	"specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ")
ENTITY_BIT_COMMAND(ent_absbox, OVERLAY_ABSBOX_BIT,
	"Displays the total bounding box for the given entity(s) in green.  Some entites will also display entity "
	"specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ")
ENTITY_BIT_COMMAND(ent_rbox, OVERLAY_RBOX_BIT,
	"Displays the total bounding box for the given entity(s) in green.  Some entites will also display entity "
	"specific overlays.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is looking at ")
ENTITY_BIT_COMMAND(ent_attachments, OVERLAY_ATTACHMENTS_BIT,
	"Displays the attachment points on an entity.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks "
	"what player is looking at ")
ENTITY_BIT_COMMAND(ent_messages, OVERLAY_MESSAGE_BIT,
	"Toggles input/output message display for the selected entity(ies).  The name of the entity will be displayed as "
	"well as any messages that it sends or receives.\n\tArguments:   \t{entity_name} / {class_name} / no argument "
	"picks what player is looking at")
ENTITY_BIT_COMMAND(ent_pivot, OVERLAY_PIVOT_BIT,
	"Displays the pivot for the given entity(ies).\n\t(y=up=green, z=forward=blue, x=left=red). \n\tArguments:   "
	"\t{entity_name} / {class_name} / no argument picks what player is looking at ")
ENTITY_BIT_COMMAND(ent_autoaim, OVERLAY_AUTOAIM_BIT,
	"Displays the entity's autoaim radius.\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what "
	"player is looking at")

#undef ENTITY_BIT_COMMAND

void EntRemoveCommand()
{
	// Removes at most one entity. Only the aim case needs a player, so the server console can
	// still remove by index or by name. If nothing is found, the command ends without a message.
	const char *argument = Argument(1);
	CBaseEntity *entity = nullptr;
	if (!argument[0])
		entity = EntityUnderAim(PlayerIssuer());
	else if (atoi(argument) != 0)
		entity = UTIL_EntityAtIndex(atoi(argument));
	else
		entity = FirstNamedOrOfClass(argument);
	if (!entity)
		return;
	// Printed before the removal, while the entity's class and label can still be read.
	Msg("Removed %s(%s)\n", entity->GetClassname(), CBaseEntity::GetDebugLabel(entity));
	UTIL_RemoveEntity(entity);
}
ConCommand ent_remove("ent_remove", EntRemoveCommand,
	"Removes the given entity(s)\n\tArguments:   \t{entity_name} / {class_name} / no argument picks what player is "
	"looking at ",
	FCVAR_CHEAT);

// The command's help text ends in a blank; asked with no argument it prints
// the same text ended by a line break.
const char kRemoveAllHelp[] = "Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name} ";
const char kRemoveAllUsage[] = "Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name}\n";

// Compares the argument as plain text with every target name and classname, ignoring case. Unlike
// ent_remove, a number is not taken as an entity index here, and there is no pick by aim.
void EntRemoveAllCommand()
{
	if (ArgumentCount() < 2)
	{
		Msg("%s", kRemoveAllUsage);
		return;
	}
	const char *argument = Argument(1);
	int removed = 0;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if ((entity->m_iName && V_CompareNoCase(entity->m_iName, argument) == 0) ||
			V_CompareNoCase(entity->GetClassname(), argument) == 0)
		{
			// The loop goes on from this same entity, so it depends on the removal leaving the
			// entity in the list for now. An immediate deletion, such as UTIL_DeleteEntityNow,
			// would need the next entity fetched first.
			UTIL_RemoveEntity(entity);
			++removed;
		}
	}
	if (removed)
		Msg("Removed %d %s's\n", removed, argument);
	else
		Msg("No %s found.\n", argument);
}
ConCommand ent_remove_all("ent_remove_all", EntRemoveAllCommand, kRemoveAllHelp, FCVAR_CHEAT);

// The new name comes first and the entity second: "ent_setname lift1 func_door" renames the first
// entity whose name or class is func_door. Without a second argument the entity under the aim is
// renamed, which needs a player.
void EntSetNameCommand()
{
	CBasePlayer *issuer = PlayerIssuer();
	if (ArgumentCount() < 2)
	{
		if (issuer)
			PrintToIssuer(issuer, "Usage:\n   ent_setname <new name> <entity name>\n");
		return;
	}
	const char *name = Argument(1);
	const char *target = Argument(2);
	CBaseEntity *entity = target[0] ? FirstNamedOrOfClass(target) : EntityUnderAim(issuer);
	if (!entity)
		return;
	Msg("Set the name of %s to %s\n", entity->GetClassname(), name);
	// The entity keeps this pointer, so the name must be pooled rather than point at the command's
	// argument text.
	entity->m_iName = MakePooledString(name);
}
ConCommand ent_setname("ent_setname", EntSetNameCommand,
	"Sets the targetname of the given entity(s)\n\tArguments:   \t{new entity name} {entity_name} / {class_name} / "
	"no argument picks what player is looking at ",
	FCVAR_CHEAT);

void FindEntCommand()
{
	if (ArgumentCount() < 2)
	{
		Msg("Format: find_ent <substring>\n");
		return;
	}
	const char *text = Argument(1);
	Msg("Searching for entities with class/target name containing substring: '%s'\n", text);
	int found = 0;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		const char *classname = entity->GetClassname();
		const char *name = entity->m_iName ? entity->m_iName : "";
		// strstr is case-sensitive, unlike the name comparisons of the other commands: "door"
		// finds "func_door", but "Door" does not. An entity counts once even if both its class and
		// its name contain the text.
		if ((classname[0] && strstr(classname, text)) || (name[0] && strstr(name, text)))
		{
			Msg("   '%s' : '%s' (entindex %d) \n", classname, name, entity->EntityIndex());
			++found;
		}
	}
	Msg("Found %d matches.\n", found);
}
ConCommand find_ent("find_ent", FindEntCommand,
	"Find and list all entities with classnames or targetnames that contain the specified substring.\nFormat: "
	"find_ent <substring>\n",
	FCVAR_CHEAT);

void FireTargetCommand()
{
	FireTargetsByNameOrPick(PlayerIssuer(), Argument(1));
}
ConCommand firetarget("firetarget", FireTargetCommand, "", FCVAR_CHEAT);

// The inputs and outputs are known only through an entity's data description, so a temporary
// entity of the class is created, read and deleted again. It is never spawned.
void EntInfoCommand()
{
	CBasePlayer *issuer = PlayerIssuer();
	if (!issuer)
		return;
	if (ArgumentCount() < 2)
	{
		PrintToIssuer(issuer, "Usage:\n   ent_info <class name>\n");
		return;
	}
	CBaseEntity *entity = CreateEntityByName(Argument(1));
	if (!entity)
	{
		char text[320];
		V_FormatToBuffer(text, sizeof(text), "no such entity %s\n", Argument(1));
		PrintToIssuer(issuer, text);
		return;
	}
	char line[320];
	// Two walks over the same maps, so that all outputs are listed before the first input. Inputs
	// that write a field are included here, whereas the completion of ent_fire leaves them out.
	for (int pass = 0; pass < 2; ++pass)
	{
		const int flag = pass == 0 ? FDESC_OUTPUT : FDESC_INPUT;
		for (const DataDescMap *map = entity->GetDataDescription(); map; map = map->baseMap)
		{
			for (int i = 0; i < map->fieldCount; ++i)
			{
				const FieldDesc &field = map->fields[i];
				if (!(field.flags & flag) || !field.externalName)
					continue;
				V_FormatToBuffer(line, sizeof(line), pass == 0 ? "  output: %s\n" : "  input: %s\n",
					field.externalName);
				PrintToIssuer(issuer, line);
			}
		}
	}
	// Each path that follows a successful creation must reach this call, or the unspawned entity
	// would stay in the world.
	UTIL_DeleteEntityNow(entity);
}
ConCommand ent_info("ent_info", EntInfoCommand, "Usage:\n   ent_info <class name>\n", FCVAR_CHEAT);

void EntPauseCommand()
{
	g_bEntityIOPaused = !g_bEntityIOPaused;
}
ConCommand ent_pause("ent_pause", EntPauseCommand,
	"Toggles pausing of input/output message processing for entities.  When turned on processing of all message will "
	"stop.  Any messages displayed with 'ent_messages' will stop fading and be displayed indefinitely. To step "
	"through the messages one by one use 'ent_step'.",
	FCVAR_CHEAT);

void EntStepCommand()
{
	// A missing or non-numeric argument converts to 0 and is raised to 1, as is a negative one, so
	// a plain "ent_step" allows one event and "ent_step 5" allows five. The new budget replaces
	// the old one instead of adding to it.
	const int budget = atoi(Argument(1));
	g_nEntityIOStepBudget = budget < 1 ? 1 : budget;
}
ConCommand ent_step("ent_step", EntStepCommand,
	"When 'ent_pause' is set this will step through one waiting input / output message at a time.", FCVAR_CHEAT);

void PickerCommand()
{
	g_bPickerMode = !g_bPickerMode;
	// Recorded on each toggle, also when the picker goes off, so the debug player remains the last
	// client that used the command until ResetPickerState.
	g_nDebugPlayerIndex = UTIL_CommandIssuerIndex();
}
ConCommand picker("picker", PickerCommand,
	"Toggles 'picker' mode.  When picker is on, the bounding box, pivot and debugging text is displayed for whatever "
	"entity the player is looking at.\n\tArguments:\tfull - enables all debug information",
	FCVAR_CHEAT);

// Lists the criteria of each selected entity. Without an issuing player FindEntityForCommand
// selects nothing, so the server console gets no output.
void EntShowResponseCriteriaCommand()
{
	CBasePlayer *issuer = PlayerIssuer();
	const char *argument = Argument(1);
	for (CBaseEntity *entity = FindEntityForCommand(issuer, argument, nullptr); entity;
		 entity = FindEntityForCommand(issuer, argument, entity))
	{
		Msg("----------------------------------------------\n");
		Msg("RESPONSE CRITERIA FOR: %s (%s)\n", entity->GetClassname(), CBaseEntity::GetDebugLabel(entity));
		// Built anew for each entity, so that criteria of one do not show up under the next.
		AI_ResponseCriteria criteria;
		entity->AddResponseCriteria(criteria);
		// The player's criteria go into the same set after the entity's own, and only if there is
		// such a player and the service pointer is set.
		if (CBasePlayer *player = UTIL_SinglePlayerHost())
		{
			if (g_EntityCoreServices.m_pfnAddPlayerCriteria)
				g_EntityCoreServices.m_pfnAddPlayerCriteria(player, criteria);
		}
		for (int i = 0; i < criteria.GetCount(); ++i)
		{
			// The weight is printed only when it differs from 1: a weight of 2 adds "(weight
			// 2.000000)".
			if (criteria.GetWeight(i) != 1.0f)
				Msg("  %20s = '%s' (weight %f)\n", criteria.GetName(i), criteria.GetValue(i),
					static_cast<double>(criteria.GetWeight(i)));
			else
				Msg("  %20s = '%s'\n", criteria.GetName(i), criteria.GetValue(i));
		}
	}
}
ConCommand ent_show_response_criteria("ent_show_response_criteria", EntShowResponseCriteriaCommand,
	"Print, to the console, an entity's current criteria set used to select responses.\n\tArguments:   "
	"\t{entity_name} / {class_name} / no argument picks what player is looking at ",
	FCVAR_CHEAT);

// Creates, precaches and spawns the entity, then moves it to the spot the issuer looks at. The
// player is checked before anything is changed, since the view trace needs one.
void EntCreateCommand()
{
	CBasePlayer *issuer = PlayerIssuer();
	if (!issuer)
		return;
	CModelCacheLock lock;
	// Precaching is switched on for the duration of the command and the former setting is put back
	// at the end. An early return added after this point would have to restore it as well.
	const bool allowed = PrecacheAllowedNow();
	SetPrecacheAllowed(true);
	if (CBaseEntity *entity = CreateEntityByName(Argument(1)))
	{
		entity->PrecacheAssets();
		// Only a result of 0 leads on to the placement; after any other result the entity is not
		// touched again.
		if (RunEntitySpawn(entity) == 0)
		{
			Vector forward;
			PlayerEyeAxes(issuer, &forward, nullptr, nullptr);
			const Vector eye = issuer->GetEyePoint();
			CTraceResult trace;
			// The trace starts at the issuer's own eyes, so the issuer is ignored; otherwise it
			// could end on the player at once.
			UTIL_TraceLineIgnore(eye, eye + forward * 56755.84f, MASK_SOLID_BASE, issuer, COLLISION_GROUP_NONE, &trace);
			// A fraction of 1 means nothing was hit, and the entity then stays where its spawn
			// left it.
			if (trace.m_flFraction < 1.0f)
			{
				// Raised 12 units along z, whatever the slope of the surface, before it is settled
				// on the floor: a hit at height 64 puts the entity at 76 first.
				const Vector place = trace.m_vecEnd + Vector(0.0f, 0.0f, 12.0f);
				entity->TeleportTo(&place, nullptr, nullptr);
				UTIL_SettleOnFloor(entity, MASK_SOLID_BASE);
			}
		}
	}
	SetPrecacheAllowed(allowed);
}
ConCommand ent_create("ent_create", EntCreateCommand, "Creates an entity of the given type where the player is looking.",
	FCVAR_CHEAT | FCVAR_GAMEDLL);

// The line-of-sight debug bit follows the variable.
void OnDebugLosChanged(ConVar *var, const char *oldValue)
{
	const int mode = var->GetInt();
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		// Solidity is asked for only in mode 1. Entities that do not qualify have the bit cleared,
		// so going from 2 to 1 unmarks the non-solid ones. Only entities present at the moment of
		// the change are visited.
		const bool mark = mode == 2 || (mode == 1 && entity->CollisionProp()->IsSolid());
		if (mark)
			entity->m_debugOverlays |= OVERLAY_SHOW_BLOCKSLOS;
		else
			entity->m_debugOverlays &= ~OVERLAY_SHOW_BLOCKSLOS;
	}
}
} // namespace

// Defined outside the unnamed namespace because the header declares it extern; the callback above
// can stay local to this unit.
ConVar ai_debug_los("ai_debug_los", "0", FCVAR_CHEAT,
	"NPC Line-Of-Sight debug mode. If 1, solid entities that block NPC LOC will be highlighted with white bounding "
	"boxes. If 2, it'll show non-solid entities that would do it if they were solid.",
	OnDebugLosChanged);
