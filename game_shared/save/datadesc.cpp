/*
 * Gives the description tables their element sizes, their composed function names and their
 * lookups. The lookups walk from the given map through baseMap to the root and scan each map's
 * entries in order, without descending into embedded maps. Function names make a round trip: one
 * lookup turns a member function into its composed text, another finds the entry again from that
 * text.
 */
#include "game_shared/save/datadesc.h"

#include <cstring>

#include "engine/basehandle.h"
#include "tier1/strtools.h"

int FieldTypeSize(int fieldType)
{
	switch (fieldType)
	{
	// No fixed size follows from these types alone, so embedded prediction entries take the
	// member's sizeof instead.
	case FIELD_VOID:
	case FIELD_EMBEDDED:
	case FIELD_CUSTOM:
		return 0;
	case FIELD_FLOAT:
	case FIELD_INTEGER:
	case FIELD_COLOR32:
	case FIELD_TIME:
	case FIELD_TICK:
	case FIELD_INPUT:
	case FIELD_MODELINDEX:
	case FIELD_MATERIALINDEX:
		return 4;
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
		return static_cast<int>(sizeof(string_t));
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		return 12;
	case FIELD_QUATERNION:
		return 16;
	case FIELD_BOOLEAN:
	case FIELD_CHARACTER:
		return 1;
	case FIELD_SHORT:
		return 2;
	case FIELD_CLASSPTR:
	case FIELD_EDICT:
		return static_cast<int>(sizeof(void *));
	case FIELD_EHANDLE:
		return static_cast<int>(sizeof(CBaseHandle));
	case FIELD_FUNCTION:
		return static_cast<int>(sizeof(BASEPTR));
	case FIELD_VMATRIX:
	case FIELD_VMATRIX_WORLDSPACE:
		return 64;
	case FIELD_MATRIX3X4_WORLDSPACE:
		return 48;
	case FIELD_INTERVAL:
		return 8;
	default:
		return 0;
	}
}

DataDescNameHolder::DataDescNameHolder(const char *className)
	: m_pszClassName(className), m_nClassNameLength(V_StrLen(className))
{
}

DataDescNameHolder::~DataDescNameHolder()
{
	for (int i = 0; i < m_Names.Count(); i++)
		delete[] m_Names[i];
	m_Names.Purge();
}

// The holder keeps ownership, so callers must not free the result. "CBaseEntity" (11) and
// "SUB_Remove" (10) take 22 bytes with the terminator.
const char *DataDescNameHolder::MakeName(const char *identifier)
{
	int identifierLength = V_StrLen(identifier);
	char *name = new char[m_nClassNameLength + identifierLength + 1];
	memcpy(name, m_pszClassName, static_cast<size_t>(m_nClassNameLength));
	memcpy(name + m_nClassNameLength, identifier, static_cast<size_t>(identifierLength));
	name[m_nClassNameLength + identifierLength] = '\0';
	m_Names.AddToTail(name);
	return name;
}

const FieldDesc *FindFieldByExternalName(const DataDescMap *map, const char *externalName, int flagMask)
{
	if (!externalName)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const FieldDesc &field = map->fields[i];
			// One shared bit is enough, so a mask of 0 matches nothing.
			if ((field.flags & flagMask) && field.externalName && !V_CompareNoCase(field.externalName, externalName))
				return &field;
		}
	}
	return nullptr;
}

const FieldDesc *FindFunctionEntryByName(const DataDescMap *map, const char *functionName)
{
	if (!functionName)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const FieldDesc &field = map->fields[i];
			// Table names carry their class prefix: "CBaseEntitySUB_Remove" matches, plain
			// "SUB_Remove" does not.
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.fieldName && !V_CompareNoCase(field.fieldName, functionName))
				return &field;
		}
	}
	return nullptr;
}

const char *DataDescFunctionName(const DataDescMap *map, BASEPTR function)
{
	if (!function)
		return nullptr;
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->fieldCount; i++)
		{
			const FieldDesc &field = map->fields[i];
			// Input handlers also fill the function member; the flag test keeps them from matching
			// here.
			if ((field.flags & FDESC_FUNCTIONTABLE) && field.function == function)
				return field.fieldName;
		}
	}
	return nullptr;
}

