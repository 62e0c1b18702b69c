// The entity's map key-values, for both libraries. A map's entity text (and,
// on the server, "AddOutput", the developer commands and the game code) sets
// an entity's state by key. Both libraries take the same built-in keys; the
// server then offers every other key to the map-key fields of the entity's
// data description chain, and names the entity ("targetname"), which the
// client's entities (made from the client's own map data) do not.
//
// Values are outside input: numbers are read as decimal numbers only (never
// past their text, never NaN or infinity). The server reports a value that
// is not what its key takes as a developer warning; the key still takes what
// the conversion gives, as described fields do.
#include <cstring>

#include "sharedentity.h"
#include "game_shared/entity/entitymapdata.h"
#include "game_shared/util/textparsing.h"
#include "tier0/dbg.h"
#include "tier1/color.h"
#include "tier1/strtools.h"

#ifndef CLIENT_DLL
ConVar ent_debugkeys("ent_debugkeys", "", 0);
#endif

namespace
{
// The "angle" key's text, "%f %f %f" of three angles.
const int kAngleTextSize = 64;
// The formatting buffer of ApplyKeyFloat and ApplyKeyVector.
const int kNumberTextSize = 256;
// The buffers a key or a value is read into, and the longest key kept when a
// '#' cuts it.
const int kKeyTextSize = MAPKEY_MAXLENGTH;

// The server reports a value that is not as many sound numbers as its key
// takes.
void CheckKeyInts(int count, const char *key, const char *value)
{
#ifndef CLIENT_DLL
	if (!MapKeyIntsAreSound(count, value))
		ReportBadMapKeyValue(key, value);
#endif
}

void CheckKeyFloats(int count, const char *key, const char *value)
{
#ifndef CLIENT_DLL
	if (!MapKeyFloatsAreSound(count, value))
		ReportBadMapKeyValue(key, value);
#endif
}

// The key's first number as an integer (0 without one).
int KeyInt(const char *key, const char *value)
{
	CheckKeyInts(1, key, value);
	int result;
	UTIL_ParseInts(&result, 1, value);
	return result;
}

float KeyFloat(const char *key, const char *value)
{
	CheckKeyFloats(1, key, value);
	float result;
	UTIL_ParseFloats(&result, 1, value);
	return result;
}

Vector KeyVector(const char *key, const char *value)
{
	CheckKeyFloats(3, key, value);
	Vector result;
	UTIL_ParseVector(result, value);
	return result;
}
} // namespace

bool CBaseEntity::ParseEntityKeys(CEntityMapData *mapData)
{
	char key[kKeyTextSize];
	char value[kKeyTextSize];
	if (mapData->GetFirstKey(key, value))
	{
		do
		{
			ApplyKeyValue(key, value);
		} while (mapData->GetNextKey(key, value));
	}
	return false;
}

bool CBaseEntity::ApplyKeyVector(const char *key, const Vector &value)
{
	char text[kNumberTextSize];
	V_FormatToBuffer(text, sizeof(text), "%f %f %f", static_cast<double>(value.x), static_cast<double>(value.y),
		static_cast<double>(value.z));
	return ApplyKeyValue(key, text);
}

bool CBaseEntity::ApplyKeyFloat(const char *key, float value)
{
	char text[kNumberTextSize];
	V_FormatToBuffer(text, sizeof(text), "%f", static_cast<double>(value));
	return ApplyKeyValue(key, text);
}

bool CBaseEntity::ApplyKeyValue(const char *key, const char *value)
{
	if (!key)
		return false;
	if (!value)
		value = "";

	// A key may carry a '#' and a suffix (so that one entity can hold the
	// same key several times); it is applied under the part before the '#'.
	// The cut is made in a copy: the caller's text may be read-only.
	char cutKey[kKeyTextSize];
	if (strchr(key, '#'))
	{
		UTIL_CopyBeforeHash(key, cutKey, sizeof(cutKey));
		key = cutKey;
	}

	if (!V_CompareNoCase(key, "rendercolor") || !V_CompareNoCase(key, "rendercolor32"))
	{
		CheckKeyInts(4, key, value);
		color32 colour;
		UTIL_ParseColor32(colour, value);
#ifdef CLIENT_DLL
		SetRenderColour(colour.r, colour.g, colour.b);
#else
		StoreRenderColor(colour.r, colour.g, colour.b);
#endif
		return true;
	}
	if (!V_CompareNoCase(key, "renderamt"))
	{
		SetRenderAlpha(static_cast<uint8>(KeyInt(key, value)));
		return true;
	}
	if (!V_CompareNoCase(key, "disableshadows"))
	{
		if (KeyInt(key, value) != 0)
			AddEffectFlags(EF_NOSHADOW);
		return true;
	}
	if (!V_CompareNoCase(key, "mins"))
	{
		m_Collision.SetCollisionBox(KeyVector(key, value), m_Collision.BoxMaxs());
		return true;
	}
	if (!V_CompareNoCase(key, "maxs"))
	{
		m_Collision.SetCollisionBox(m_Collision.BoxMins(), KeyVector(key, value));
		return true;
	}
	if (!V_CompareNoCase(key, "disablereceiveshadows"))
	{
		if (KeyInt(key, value) != 0)
			AddEffectFlags(EF_NORECEIVESHADOW);
		return true;
	}
	if (!V_CompareNoCase(key, "nodamageforces"))
	{
		if (KeyInt(key, value) != 0)
			m_iEFlags = static_cast<int>(static_cast<unsigned>(m_iEFlags) | EFL_NO_DAMAGE_FORCES);
		return true;
	}
	if (!V_CompareNoCase(key, "angle"))
	{
		// A yaw alone; -1 looks straight up and any other negative value
		// straight down.
		const float yaw = KeyFloat(key, value);
		char text[kAngleTextSize];
		if (yaw >= 0.0f)
		{
			V_FormatToBuffer(text, sizeof(text), "%f %f %f", static_cast<double>(m_angRotation.x),
				static_cast<double>(yaw), static_cast<double>(m_angRotation.z));
		}
		else if (yaw > -2.0f && yaw <= -1.0f)
		{
			// The yaw truncated to an integer is -1.
			V_CopyString(text, "-90 0 0", sizeof(text));
		}
		else
		{
			V_CopyString(text, "90 0 0", sizeof(text));
		}
		return ApplyKeyValue("angles", text);
	}
	if (!V_CompareNoCase(key, "angles"))
	{
		const Vector angles = KeyVector(key, value);
		SetAbsoluteAngles(QAngle(angles.x, angles.y, angles.z));
		return true;
	}
	if (!V_CompareNoCase(key, "origin"))
	{
		SetAbsoluteOrigin(KeyVector(key, value));
		return true;
	}
#ifdef CLIENT_DLL
	return false;
#else
	if (!V_CompareNoCase(key, "targetname"))
	{
		m_iName = MakePooledString(value);
		return true;
	}

	// The described map keys: the class's own description first, then each
	// base description to the root; the first that takes the key ends the
	// search. "ent_debugkeys" lists the keys of the entities of that
	// classname, or those taken from the description of that class onwards.
	const char *debugName = ent_debugkeys.GetString();
	const char *shownName = nullptr;
	if (debugName && debugName[0] && !V_CompareNoCase(GetClassname(), debugName))
		shownName = GetClassname();
	for (const DataDescMap *map = GetDataDescription(); map; map = map->baseMap)
	{
		if (!shownName && debugName && debugName[0] && map->className && !V_CompareNoCase(map->className, debugName))
			shownName = map->className;
		if (ParseKeyIntoFields(this, map->fields, map->fieldCount, key, value))
		{
			if (shownName)
				Msg("(%s) key: %-16s value: %s\n", shownName, key, value);
			return true;
		}
	}
	if (shownName)
		Msg("!! (%s) key not handled: \"%s\" \"%s\"\n", GetClassname(), key, value);
	return false;
#endif
}
