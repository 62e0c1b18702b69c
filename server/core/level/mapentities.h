// The map's entity text and the order its entities spawn in.
//
// Entity text is a sequence of blocks in braces, each a list of key/value
// token pairs of which "classname" names the entity's class:
//	{ "classname" "light" "origin" "0 0 64" }
// Tokens: "{", "}", "(", ")" and "'" are one-character tokens; every byte of
// code 32 or below (as a signed byte, so every byte from 0x80 too) separates
// tokens; "//" starts a comment to the end of the line; a token that starts
// with a double quote runs to the next double quote (quotes dropped; break
// characters, blanks and "//" inside are part of it); any other token runs
// to a blank or a break character. A token keeps at most
// MAPKEY_MAXLENGTH - 1 characters: the rest of a longer token is read and
// dropped. A quoted "{" or "}" is a value, never a brace.
//
// Map text comes from files that may be broken: every problem is reported
// and skipped, and the entities that were read whole are kept.
#pragma once

#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;

// Size of the buffers a key or a value is read into (and of a token).
#define MAPKEY_MAXLENGTH 2048

// Decides which map entities are made, and makes them.
class IMapEntityFilter
{
public:
	virtual bool ShouldCreateEntity(const char *classname) = 0;
	virtual CBaseEntity *CreateEntity(const char *classname) = 0;

protected:
	~IMapEntityFilter() = default;
};

// Reads the key/value pairs of one entity's text (the text after its
// opening brace). Keys and values are copied into caller buffers of
// MAPKEY_MAXLENGTH bytes.
class CEntityMapData
{
public:
	// Over text that SetValue may rewrite in place (length: the entity's
	// text length, -1 for up to the terminator; capacity: the bytes the buffer
	// holds, terminator included — without one, SetValue may not grow the text).
	CEntityMapData(char *entityText, int entityLength = -1, int capacity = -1);
	// Over text that is only read (SetValue answers false).
	explicit CEntityMapData(const char *entityText, int entityLength = -1);

	// Back to the first pair, then GetNextKey.
	bool GetFirstKey(char *key, char *value);
	// The next pair (trailing blanks of the key removed). False at the "}"
	// that ends the entity (the position stays before it), at a "}" in place
	// of a value ("CEntityMapData::GetNextKey: closing brace without data\n")
	// and at the end of the text ("CEntityMapData::GetNextKey: EOF without
	// closing brace\n").
	bool GetNextKey(char *key, char *value);
	// The value of the first key equal to the key (case-sensitive).
	bool ExtractValue(const char *key, char *value);
	// Replaces the value of the occurrence-th pair (from 0) whose key equals
	// the key, in place, with the new value in double quotes (a new value
	// that starts with a double quote is taken as it is; at most 1024
	// characters); the rest of the entity text moves, and the length and the
	// key reading position (when it lies past the pair) follow it.
	// False, with nothing changed, when the longer text and its terminator
	// would not fit the buffer's capacity, when the key is not found before
	// "}", or when the text is read-only or absent.
	bool SetValue(const char *key, const char *newValue, int occurrence = 0);

	// Where key reading stands.
	const char *CurrentBufferPosition() const { return m_pCurrentKey; }
	int EntityLength() const { return m_nEntityDataSize; }

private:
	char *m_pEntityData;
	int m_nEntityDataSize;
	int m_nCapacity; // bytes of the buffer, terminator included (-1: only as long as the text)
	const char *m_pCurrentKey;
	bool m_bReadOnly;
};

// One record of a list to spawn parents first: the entity (none: skipped),
// its depth in the parent hierarchy, and its text span in the map text.
struct HierarchicalSpawn_t
{
	CBaseEntity *m_pEntity;
	int m_nDepth;
	const char *m_pMapData;
	int m_nMapDataLength;
};

// An entity of the class by classname. With an edict index, the engine
// creates that edict first (fatal when it cannot) and the new entity takes
// it; an edict that no entity took is given back. None for an unknown
// class.
CBaseEntity *CreateEntityByName(const char *classname, int edictIndex = -1);

// The token at the text into the token buffer (MAPKEY_MAXLENGTH bytes); the
// position after it, or null (and an empty token) at the end of the text.
const char *MapEntity_ParseToken(const char *text, char *token);
// The position after the "}" that closes the current entity, counting
// nested braces; null at the end of the text.
const char *MapEntity_SkipToEntityEnd(const char *text, char *token);
// The value of the entity text's first key equal to the key (case-sensitive).
bool MapEntity_ExtractValue(const char *entityText, const char *key, char *value);
// The number of key/value pairs before the entity's "}".
int MapEntity_CountKeys(const char *entityText);

// Reads one entity (text after its opening brace): creates it by its
// "classname" (through the filter when one is given, which may skip it) and
// lets it read its keys; an unknown class warns "Can't init %s\n" and an
// entity without a classname is skipped with a warning. The entity out is
// none when none was made. Returns where key reading stopped (before the
// closing brace).
const char *MapEntity_ParseEntity(CBaseEntity *&entity, const char *text, IMapEntityFilter *filter);
// Parses the whole map text: the world and lights spawn at once, templates
// are registered, and every other entity spawns parents first, then by
// class priority (SpawnHierarchicalList); with activate, every spawned
// entity is then activated.
void MapEntity_ParseAllEntities(const char *mapData, IMapEntityFilter *filter = nullptr, bool activateEntities = false);
// Depths, order, parents, spawn and (with activate) activation of a list.
void SpawnHierarchicalList(int count, HierarchicalSpawn_t *list, bool activateEntities);
// Creates the text's entity, lets it read its keys and precache, and deletes
// it at once.
void MapEntity_PrecacheEntity(const char *entityText, int length);

// The spawn priority of a classname (higher spawns first among equal
// depths): "func_wall" 10, "scripted_sequence" 9, the physics constraints
// and "info_mass_center" and "trigger_vphysics_motion" 8, "prop_physics" 7,
// any other -1.
int MapEntity_SpawnPriority(const char *classname);

// A direction from yaw and pitch overrides (degrees; 0 takes the base
// angle's own): (cos yaw, sin yaw) scaled by cos pitch, z = sin pitch; a yaw
// of -1 or -2 has no horizontal part.
Vector DirectionFromYawPitch(const QAngle &baseAngles, float yaw, float pitch);

// A general tokenizer of the same kind as MapEntity_ParseToken that also
// skips block comments, reports whether the token was quoted, and takes the
// break set "{}()':" ("{}()'" while g_bTextParseIgnoreColons is on) or the
// caller's. The token keeps at most tokenSize - 1 characters (the rest of a
// longer token is read and dropped).
const char *TextParse_NextToken(const char *text, char *token, int tokenSize, bool *wasQuoted = nullptr,
	const char *breakSet = nullptr);
extern bool g_bTextParseIgnoreColons;
