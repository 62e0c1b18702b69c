// Map keys into described fields.
#include "server/core/level/mapkeys.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/core/io/entityoutput.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/textparsing.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// Texts of vectors, matrices and colours are read from at most this many
// characters (and a terminator), as the list readers do.
constexpr int MAX_NUMBERS_TEXT = 128;

bool IsCSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// True when nothing but blanks follows.
bool IsBlank(const char *text)
{
	while (IsCSpace(*text))
		++text;
	return *text == '\0';
}

// A decimal integer as the C library reads one (leading blanks, an optional
// sign, digits), clamped to the 32-bit range. *end is set to the first
// character after the number (to the text itself when there is none).
// False when there is no number in a text that is not blank, or when the
// number was clamped.
bool ReadInt(const char *text, int *out, const char **end)
{
	const char *p = text;
	while (IsCSpace(*p))
		++p;
	bool negative = false;
	if (*p == '-' || *p == '+')
	{
		negative = *p == '-';
		++p;
	}
	if (!IsDigit(*p))
	{
		*out = 0;
		*end = text;
		return IsBlank(text);
	}
	// Digits are accumulated until the value leaves the 32-bit range; later
	// digits only move the end.
	int64 value = 0;
	bool clamped = false;
	for (; IsDigit(*p); ++p)
	{
		if (!clamped)
		{
			value = value * 10 + (*p - '0');
			if (value > static_cast<int64>(INT32_MAX) + 1)
				clamped = true;
		}
	}
	*end = p;
	if (negative)
		value = -value;
	if (clamped || value > INT32_MAX || value < INT32_MIN)
	{
		*out = negative ? INT32_MIN : INT32_MAX;
		return false;
	}
	*out = static_cast<int>(value);
	return true;
}

// A decimal number as the C library reads one (leading blanks, an optional
// sign, digits with an optional point, an optional exponent). Only the
// decimal form is taken: hexadecimal, "inf" and "nan" texts are not numbers
// here (a "0x..." text reads as its leading 0). Beyond the float range the
// result is an infinity of the number's sign (reported).
bool ReadFloat(const char *text, float *out)
{
	const char *p = text;
	while (IsCSpace(*p))
		++p;
	const char *start = p;
	if (*p == '-' || *p == '+')
		++p;
	if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1])))
	{
		*out = 0.0f;
		return IsBlank(text);
	}
	if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
	{
		*out = 0.0f;
		return true;
	}
	// The text starts with a decimal number, so the C library reads exactly
	// that number.
	const double value = strtod(start, nullptr);
	if (std::isnan(value))
	{
		*out = 0.0f;
		return false;
	}
	if (value > FLT_MAX || value < -FLT_MAX)
	{
		*out = value > 0.0 ? HUGE_VALF : -HUGE_VALF;
		return false;
	}
	*out = static_cast<float>(value);
	return true;
}

// Whether the numbers the list readers take from the text are all sound
// (the readers themselves do not say): the same walk over at most the first
// 127 characters, each number checked as a decimal one.
//
// Floats: up to count numbers separated by runs of characters below 33.
bool FloatListIsSound(int count, const char *text)
{
	char buffer[MAX_NUMBERS_TEXT];
	V_CopyString(buffer, text, sizeof(buffer));

	char *p = buffer;
	for (int read = 0; read < count; ++read)
	{
		while (*p && static_cast<unsigned char>(*p) < 33)
			++p;
		if (!*p)
			break;
		char *number = p;
		while (*p && static_cast<unsigned char>(*p) >= 33)
			++p;
		const char saved = *p;
		*p = '\0';
		float value;
		const bool sound = ReadFloat(number, &value);
		*p = saved;
		if (!sound)
			return false;
	}
	return true;
}

// Integers: up to count, each starting after the first blank behind the
// start of the previous one.
bool IntListIsSound(int count, const char *text)
{
	char buffer[MAX_NUMBERS_TEXT];
	V_CopyString(buffer, text, sizeof(buffer));

	const char *p = buffer;
	for (int read = 0; read < count && p; ++read)
	{
		int value;
		const char *end;
		if (!ReadInt(p, &value, &end))
			return false;
		p = strchr(p, ' ');
		if (p)
			++p;
	}
	return true;
}

void ReportBadValue(const char *key, const char *value)
{
	DevWarning("Map key \"%s\" has a bad value \"%.128s\"\n", key, value);
}

enum KeyStoreResult
{
	KEY_NOT_SETTABLE, // a type that map keys cannot set
	KEY_TAKEN,        // the field took the value (a bad number is reported and stored as parsed)
	KEY_REFUSED,      // a custom field without its operations
};

// Stores the value converted by the field's type at the field's address.
KeyStoreResult StoreKeyValue(void *object, const FieldDesc &field, const char *key, const char *value)
{
	uint8 *address = static_cast<uint8 *>(object) + field.fieldOffset;
	bool ok = true;

	switch (field.fieldType)
	{
	case FIELD_FLOAT:
	case FIELD_TIME:
	{
		float number;
		ok = ReadFloat(value, &number);
		memcpy(address, &number, sizeof(number));
		break;
	}
	case FIELD_STRING:
	case FIELD_MODELNAME:
	case FIELD_SOUNDNAME:
	{
		const string_t pooled = MakePooledString(value);
		memcpy(address, &pooled, sizeof(pooled));
		break;
	}
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
	{
		Vector vector;
		UTIL_ParseVector(vector, value);
		ok = FloatListIsSound(3, value);
		const float numbers[3] = {vector.x, vector.y, vector.z};
		memcpy(address, numbers, sizeof(numbers));
		break;
	}
	case FIELD_INTEGER:
	case FIELD_TICK:
	{
		int number;
		const char *end;
		ok = ReadInt(value, &number, &end);
		const int32 stored = number;
		memcpy(address, &stored, sizeof(stored));
		break;
	}
	case FIELD_BOOLEAN:
	{
		int number;
		const char *end;
		ok = ReadInt(value, &number, &end);
		const bool stored = number != 0;
		memcpy(address, &stored, sizeof(stored));
		break;
	}
	case FIELD_SHORT:
	{
		int number;
		const char *end;
		ok = ReadInt(value, &number, &end);
		const int16 stored = static_cast<int16>(static_cast<uint16>(static_cast<uint32>(number)));
		memcpy(address, &stored, sizeof(stored));
		break;
	}
	case FIELD_CHARACTER:
	{
		int number;
		const char *end;
		ok = ReadInt(value, &number, &end);
		const uint8 stored = static_cast<uint8>(static_cast<uint32>(number));
		memcpy(address, &stored, sizeof(stored));
		break;
	}
	case FIELD_COLOR32:
	{
		color32 colour;
		UTIL_ParseColor32(colour, value);
		ok = IntListIsSound(4, value);
		memcpy(address, &colour, sizeof(colour));
		break;
	}
	case FIELD_CUSTOM:
	{
		// The field's own parser decides what it keeps; the key belongs to
		// this field either way, so a refused value is reported like a bad
		// number and never offered to another field.
		if (!field.saveRestoreOps)
		{
			AssertMsg(false, "custom field without operations");
			return KEY_REFUSED;
		}
		SaveRestoreFieldInfo fieldInfo = {address, object, &field};
		ok = field.saveRestoreOps->Parse(fieldInfo, value);
		break;
	}
	case FIELD_VMATRIX:
	case FIELD_VMATRIX_WORLDSPACE:
	{
		float numbers[16];
		UTIL_ParseFloats(numbers, 16, value);
		ok = FloatListIsSound(16, value);
		memcpy(address, numbers, sizeof(numbers));
		break;
	}
	case FIELD_MATRIX3X4_WORLDSPACE:
	{
		float numbers[12];
		UTIL_ParseFloats(numbers, 12, value);
		ok = FloatListIsSound(12, value);
		memcpy(address, numbers, sizeof(numbers));
		break;
	}
	default:
		return KEY_NOT_SETTABLE;
	}

	if (!ok)
		ReportBadValue(key, value);
	return KEY_TAKEN;
}
} // namespace

bool ParseKeyIntoFields(void *object, const FieldDesc *fields, int fieldCount, const char *key, const char *value)
{
	if (!object || !fields || !key)
		return false;
	if (!value)
		value = "";

	for (int i = 0; i < fieldCount; ++i)
	{
		const FieldDesc &field = fields[i];

		if (field.fieldType == FIELD_EMBEDDED && field.elementCount == 1 && field.nestedMap)
		{
			void *embedded = static_cast<uint8 *>(object) + field.fieldOffset;
			// A field that holds a pointer to the embedded object: the keys go
			// into the object it points to, never over the pointer.
			if (field.flags & FDESC_PTR)
				memcpy(&embedded, embedded, sizeof(embedded));
			if (embedded)
			{
				for (const DataDescMap *map = field.nestedMap; map; map = map->baseMap)
				{
					if (ParseKeyIntoFields(embedded, map->fields, map->fieldCount, key, value))
						return true;
				}
			}
		}

		if (!(field.flags & FDESC_KEY) || !field.externalName || V_CompareNoCase(field.externalName, key) != 0)
			continue;

		switch (StoreKeyValue(object, field, key, value))
		{
		case KEY_TAKEN:
			return true;
		case KEY_REFUSED:
			return false;
		case KEY_NOT_SETTABLE:
			break;
		}
		Warning("Bad field in entity!!\n");
	}
	return false;
}

bool MapKeyFloatsAreSound(int count, const char *text)
{
	return FloatListIsSound(count, text ? text : "");
}

bool MapKeyIntsAreSound(int count, const char *text)
{
	return IntListIsSound(count, text ? text : "");
}

bool ReadMapKeyFloat(const char *text, float *out)
{
	return ReadFloat(text ? text : "", out);
}

bool ReadMapKeyInt(const char *text, int *out)
{
	const char *end;
	return ReadInt(text ? text : "", out, &end);
}

void ReportBadMapKeyValue(const char *key, const char *value)
{
	ReportBadValue(key ? key : "", value ? value : "");
}
