#include "server/core/io/entitycommands.h"

#include <cstdlib>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/playermessages.h"
#include "server/game/gamerules.h"
#include "tier1/strtools.h"

EntityCommandServices g_EntityCommandServices = {nullptr};

namespace
{
// The player that issued the command; none for the server console or an
// issuer that is not a player.
CBaseEntity *PlayerIssuer()
{
	CBaseEntity *issuer = g_EntityCommandServices.m_pfnCommandIssuer ? g_EntityCommandServices.m_pfnCommandIssuer()
																	  : nullptr;
	return issuer && issuer->IsPlayerClass() ? issuer : nullptr;
}

void PrintToIssuer(CBaseEntity *player, const char *text)
{
	UTIL_PrintToClient(player, HUD_PRINTCONSOLE, text);
}

int ArgumentCount()
{
	return engine ? engine->Cmd_Argc() : 0;
}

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
		if (AlreadyGathered(names, count, name))
			continue;
		names[count] = name;
		V_FormatToBuffer(commands[count], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", "ent_fire", name);
		V_ToLower(commands[count]);
		count++;
	}
	return count;
}

int CompleteInputNames(const char *typed, const char *space,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	char target[256];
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
	text[0] = '\0';
	switch (value.FieldType())
	{
	case FIELD_FLOAT:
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
		CBaseEntity *entity = CHandle<CBaseEntity>(value.EntityHandle()).Get();
		V_CopyString(text, entity ? entity->GetEntityName() : "", sizeof(text));
		break;
	}
	default:
		break;
	}
}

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
			char line[320];
			V_FormatToBuffer(line, sizeof(line), "  %s: %s\n", key, text);
			PrintToIssuer(player, line);
		}
	}
}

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
