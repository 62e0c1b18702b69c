// Key/value pairs from map text through an entity's key-value intake: the
// built-in keys ("origin", "angles", "angle", "rendercolor", "mins" ...),
// keys with '#' suffixes and the map-key fields of a description chain of
// every field type a map key can set, with the key listing switched on or
// off. Input: lines, alternately a key and a value (the first byte picks the
// listing). Whatever the values, the entity's place and angles stay finite,
// the caller's key text is never written, and removing the entity gives its
// memory back.
//
// The whole text is also read as an entity script (a key/value file whose
// "entity" blocks name a class and its keys, "connections" blocks the
// outputs): every entity it spawns is kept, activated when the mode byte
// asks (bit 4), and given back when removed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entitytestcontext.h"
#include "memoryfilesystem.h"
#include "engine/ifilesystem.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/utlvector.h"

namespace
{

class CFuzzKeyedBase : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	float m_flFloat;
	float m_flTime;
	int32 m_iInteger;
	bool m_bBoolean;
	int16 m_iShort;
	char m_cCharacter;
	string_t m_iszString;
	Vector m_vecVector;
	Vector m_vecPosition;
	color32 m_Color;
};

class CFuzzKeyed : public CFuzzKeyedBase
{
public:
	typedef CFuzzKeyedBase BaseClass;
	DECLARE_DATADESC();

	int32 m_iTick;
	string_t m_iszModel;
	string_t m_iszSound;
	float m_Matrix[12];
};
} // namespace

BEGIN_DATADESC(CFuzzKeyedBase)
	DEFINE_KEYFIELD(m_flFloat, FIELD_FLOAT, "float"),
	DEFINE_KEYFIELD(m_flTime, FIELD_TIME, "time"),
	DEFINE_KEYFIELD(m_iInteger, FIELD_INTEGER, "integer"),
	DEFINE_KEYFIELD(m_bBoolean, FIELD_BOOLEAN, "boolean"),
	DEFINE_KEYFIELD(m_iShort, FIELD_SHORT, "short"),
	DEFINE_KEYFIELD(m_cCharacter, FIELD_CHARACTER, "character"),
	DEFINE_KEYFIELD(m_iszString, FIELD_STRING, "string"),
	DEFINE_KEYFIELD(m_vecVector, FIELD_VECTOR, "vector"),
	DEFINE_KEYFIELD(m_vecPosition, FIELD_POSITION_VECTOR, "position"),
	DEFINE_KEYFIELD(m_Color, FIELD_COLOR32, "color"),
END_DATADESC()

BEGIN_DATADESC(CFuzzKeyed)
	DEFINE_KEYFIELD(m_iTick, FIELD_TICK, "tick"),
	DEFINE_KEYFIELD(m_iszModel, FIELD_MODELNAME, "modelname"),
	DEFINE_KEYFIELD(m_iszSound, FIELD_SOUNDNAME, "sound"),
	DEFINE_FIELD_FULL(m_Matrix, FIELD_MATRIX3X4_WORLDSPACE, 1, FDESC_SAVE | FDESC_KEY, "matrix", nullptr, nullptr, 48),
END_DATADESC()

namespace
{
REGISTER_ENTITY_FACTORY(keyed_fuzz, CFuzzKeyed);

bool IsFinite(const float *values, int count)
{
	for (int i = 0; i < count; ++i)
	{
		if (!std::isfinite(values[i]))
			return false;
	}
	return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1 || size > 16384)
		return 0;
	SpewOutputFunc(QuietSpew);
	CEntityTestContext context;

	const uint8_t mode = data[0];
	ent_debugkeys.SetStringValue((mode & 1) ? "keyed_fuzz" : ((mode & 2) ? "CFuzzKeyedBase" : ""));

	CFuzzKeyed *entity = context.Make<CFuzzKeyed>("keyed_fuzz");

	// Lines, alternately key and value; each in its own exact-size block so
	// that a read or write past it is caught.
	const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
	size_t position = 0;
	while (position <= text.size())
	{
		size_t keyEnd = text.find('\n', position);
		if (keyEnd == std::string::npos)
			keyEnd = text.size();
		size_t valueEnd = keyEnd < text.size() ? text.find('\n', keyEnd + 1) : std::string::npos;
		if (valueEnd == std::string::npos)
			valueEnd = text.size();
		const std::string key = text.substr(position, keyEnd - position);
		const std::string value = keyEnd < text.size() ? text.substr(keyEnd + 1, valueEnd - keyEnd - 1) : "";

		char *keyCopy = static_cast<char *>(malloc(key.size() + 1));
		memcpy(keyCopy, key.c_str(), key.size() + 1);
		char *valueCopy = static_cast<char *>(malloc(value.size() + 1));
		memcpy(valueCopy, value.c_str(), value.size() + 1);
		entity->ApplyKeyValue(keyCopy, valueCopy);
		if (memcmp(keyCopy, key.c_str(), key.size() + 1) != 0 || memcmp(valueCopy, value.c_str(), value.size() + 1) != 0)
			abort();
		free(keyCopy);
		free(valueCopy);

		if (!IsFinite(entity->CurrentAbsOrigin().Base(), 3) || !IsFinite(entity->CurrentAbsAngles().Base(), 3) ||
			!IsFinite(entity->GetLocalOrigin().Base(), 3) || !IsFinite(entity->GetLocalAngles().Base(), 3))
			abort();
		position = valueEnd + 1;
	}

	// The same through the map-text reader, which hands over 2048-byte keys.
	const std::string entityText = "\"origin\" \"" + text.substr(0, 64) + "\" \"angle\" \"" + text.substr(0, 32) + "\" }";
	CEntityMapData mapData(entityText.c_str());
	entity->ParseEntityKeys(&mapData);
	if (!IsFinite(entity->CurrentAbsOrigin().Base(), 3) || !IsFinite(entity->CurrentAbsAngles().Base(), 3))
		abort();

	// The text as an entity script.
	CMemoryFileSystem files;
	IFileSystem *const previousFiles = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	files.AddFile("scripts/fuzz_spawn.txt", text, "MOD");
	CUtlVector<CBaseEntity *> spawned;
	UTIL_LoadAndSpawnEntitiesFromScript(spawned, "scripts/fuzz_spawn.txt", "Spawn", (mode & 4) != 0);
	for (int i = 0; i < spawned.Count(); ++i)
		context.Track(spawned[i]);
	g_pFullFileSystem = previousFiles;

	context.RemoveListedEntities();
	if (!context.Leftovers().empty())
		abort();
	ent_debugkeys.SetStringValue("");
	GetGameStringPool()->FreeAll();
	SpewOutputFunc(nullptr);
	return 0;
}
