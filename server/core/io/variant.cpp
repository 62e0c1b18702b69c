/*
 * Stores one typed value at a time and moves it between code, entity fields, text and saved games.
 * The type tag decides which union member, or the handle beside the union, holds the value, so
 * every reader here switches on the tag first. The assign methods write value and tag together,
 * and conversion works by reading the old value and passing the result to one of them. Saving
 * writes the tag ahead of the value, because restoring needs the tag to pick the matching field
 * description.
 */
#include "server/core/io/variant.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

variant_t::variant_t() : m_FieldType(FIELD_VOID)
{
	// Clears the whole union, not just one member, so any accessor reads zero on an empty variant.
	memset(&m_Value, 0, sizeof(m_Value));
}

Vector variant_t::VectorValue() const
{
	// Both vector types share the same three floats; the check keeps other types' bytes from being
	// read as coordinates.
	if (m_FieldType == FIELD_VECTOR || m_FieldType == FIELD_POSITION_VECTOR)
		return Vector(m_Value.vecVal[0], m_Value.vecVal[1], m_Value.vecVal[2]);
	return Vector(0.0f, 0.0f, 0.0f);
}

const CBaseHandle &variant_t::EntityHandle() const
{
	// Static because the method returns a reference, which must stay valid after the call.
	static const CBaseHandle s_InvalidHandle;
	if (m_FieldType == FIELD_EHANDLE)
		return m_hEntity;
	return s_InvalidHandle;
}

void variant_t::AssignBool(bool value)
{
	// Clearing comes before the write: a boolean fills one byte, and the rest would otherwise keep
	// parts of the previous value. The entity handle is not touched here; EntityHandle ignores it
	// unless the type is FIELD_EHANDLE.
	memset(&m_Value, 0, sizeof(m_Value));
	m_Value.bVal = value;
	m_FieldType = FIELD_BOOLEAN;
}

void variant_t::AssignInt(int value)
{
	memset(&m_Value, 0, sizeof(m_Value));
	m_Value.iVal = value;
	m_FieldType = FIELD_INTEGER;
}

void variant_t::AssignFloat(float value)
{
	memset(&m_Value, 0, sizeof(m_Value));
	m_Value.flVal = value;
	m_FieldType = FIELD_FLOAT;
}

void variant_t::AssignString(string_t value)
{
	memset(&m_Value, 0, sizeof(m_Value));
	// Stores the pointer, not the characters, so the text has to outlive the variant.
	m_Value.iszVal = value;
	m_FieldType = FIELD_STRING;
}

void variant_t::AssignColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	memset(&m_Value, 0, sizeof(m_Value));
	m_Value.rgbaVal = color32{r, g, b, a};
	m_FieldType = FIELD_COLOR32;
}

void variant_t::AssignVector(const Vector &value)
{
	// No clearing first, since three floats cover the bytes of every other union member.
	m_Value.vecVal[0] = value.x;
	m_Value.vecVal[1] = value.y;
	m_Value.vecVal[2] = value.z;
	m_FieldType = FIELD_VECTOR;
}

void variant_t::AssignPosition(const Vector &value)
{
	AssignVector(value);
	// Must follow AssignVector, which sets the type to FIELD_VECTOR.
	m_FieldType = FIELD_POSITION_VECTOR;
}

void variant_t::AssignEntity(CBaseEntity *entity)
{
	// The handle lives outside the union, so the value bytes stay as they were.
	m_hEntity = entity;
	m_FieldType = FIELD_EHANDLE;
}

// The data pointer must address at least as many bytes as the type needs. Copying with memcpy puts
// no alignment demand on it.
void variant_t::AssignTyped(fieldtype_t type, const void *data)
{
	m_FieldType = type;
	switch (type)
	{
	case FIELD_BOOLEAN:
	{
		// One byte; any byte other than 0 reads as true.
		uint8 byte;
		// Read as a plain byte because a bool object holding anything but 0 or 1 has no defined
		// value.
		memcpy(&byte, data, 1);
		m_Value.bVal = byte != 0;
		break;
	}
	case FIELD_CHARACTER:
	{
		int8 character;
		memcpy(&character, data, 1);
		// Widening keeps the sign: the byte 0xFF becomes -1, and Int then returns -1. CopyToField
		// narrows it again.
		m_Value.iVal = character;
		break;
	}
	case FIELD_SHORT:
	{
		int16 value;
		memcpy(&value, data, sizeof(value));
		m_Value.iVal = value;
		break;
	}
	case FIELD_INTEGER:
		memcpy(&m_Value.iVal, data, sizeof(int32));
		break;
	case FIELD_STRING:
		memcpy(&m_Value.iszVal, data, sizeof(string_t));
		break;
	case FIELD_FLOAT:
		memcpy(&m_Value.flVal, data, sizeof(float));
		break;
	case FIELD_COLOR32:
		memcpy(&m_Value.rgbaVal, data, sizeof(color32));
		break;
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		memcpy(m_Value.vecVal, data, sizeof(m_Value.vecVal));
		break;
	case FIELD_EHANDLE:
	{
		CBaseHandle handle;
		memcpy(static_cast<void *>(&handle), data, sizeof(handle));
		m_hEntity = handle;
		break;
	}
	case FIELD_CLASSPTR:
	{
		// The data holds a pointer to an entity, not the entity itself. Only a handle is kept, so
		// the variant never holds a raw pointer that could outlast the entity.
		CBaseEntity *entity;
		memcpy(static_cast<void *>(&entity), data, sizeof(entity));
		m_hEntity = entity;
		break;
	}
	default:
		memset(&m_Value, 0, sizeof(m_Value));
		// Replaces the type stored at the top, so an unsupported type never stays on the variant.
		m_FieldType = FIELD_VOID;
		break;
	}
}

// No conversion happens here: the variant's own type alone sets how many bytes are written, such
// as 1 for a character, 2 for a short and three floats for a vector. A caller with a field of
// another type has to call ConvertTo first.
void variant_t::CopyToField(void *destination) const
{
	switch (m_FieldType)
	{
	case FIELD_FLOAT:
		memcpy(destination, &m_Value.flVal, sizeof(float));
		break;
	case FIELD_STRING:
		memcpy(destination, &m_Value.iszVal, sizeof(string_t));
		break;
	case FIELD_INTEGER:
		memcpy(destination, &m_Value.iVal, sizeof(int32));
		break;
	case FIELD_COLOR32:
		memcpy(destination, &m_Value.rgbaVal, sizeof(color32));
		break;
	case FIELD_VECTOR:
	case FIELD_POSITION_VECTOR:
		memcpy(destination, m_Value.vecVal, sizeof(m_Value.vecVal));
		break;
	case FIELD_BOOLEAN:
		*static_cast<bool *>(destination) = m_Value.bVal;
		break;
	case FIELD_SHORT:
	{
		// Keeps the low 16 bits, so an integer outside the short range wraps: 70000 would be
		// written as 4464.
		int16 value = static_cast<int16>(m_Value.iVal);
		memcpy(destination, &value, sizeof(value));
		break;
	}
	case FIELD_CHARACTER:
	{
		int8 value = static_cast<int8>(m_Value.iVal);
		memcpy(destination, &value, sizeof(value));
		break;
	}
	case FIELD_EHANDLE:
	{
		CBaseHandle handle = m_hEntity;
		memcpy(destination, static_cast<const void *>(&handle), sizeof(handle));
		break;
	}
	case FIELD_CLASSPTR:
	{
		// Resolved at the moment of copying, so an entity removed since the assignment is written
		// as a null pointer.
		CBaseEntity *entity = m_hEntity.Get();
		memcpy(destination, static_cast<const void *>(&entity), sizeof(entity));
		break;
	}
	default:
		break;
	}
}

// Looks up the pair of current and wanted type. Conversions compute the result from the old value
// before an assign method overwrites it, and pairs that are refused return before anything is
// written.
bool variant_t::ConvertTo(fieldtype_t newType)
{
	if (newType == m_FieldType)
		return true;

	if (newType == FIELD_VOID)
	{
		memset(&m_Value, 0, sizeof(m_Value));
		m_FieldType = FIELD_VOID;
		return true;
	}

	// Accepted without touching value or type, so the variant still reports its old type
	// afterwards.
	if (newType == FIELD_INPUT)
		return true;

	switch (m_FieldType)
	{
	case FIELD_INTEGER:
		switch (newType)
		{
		case FIELD_FLOAT:
			// A float has 24 significant bits, so large integers may round: 16777217 becomes
			// 16777216.
			AssignFloat(static_cast<float>(m_Value.iVal));
			return true;
		case FIELD_BOOLEAN:
			AssignBool(m_Value.iVal != 0);
			return true;
		default:
			return false;
		}

	case FIELD_FLOAT:
		switch (newType)
		{
		case FIELD_INTEGER:
		{
			// Truncation toward zero; values an int32 cannot hold (and NaN)
			// saturate instead of being undefined.
			float value = m_Value.flVal;
			// Only NaN differs from itself, and it gives 0. The upper bound is tested as
			// 2147483648 because a float cannot represent 2147483647 exactly. In range, 2.9 gives
			// 2 and -2.9 gives -2.
			int32 result;
			if (value != value)
				result = 0;
			else if (value >= 2147483648.0f)
				result = 2147483647;
			else if (value <= -2147483648.0f)
				result = -2147483647 - 1;
			else
				result = static_cast<int32>(value);
			AssignInt(result);
			return true;
		}
		case FIELD_BOOLEAN:
			AssignBool(m_Value.flVal != 0.0f);
			return true;
		default:
			return false;
		}

	case FIELD_STRING:
	{
		// Points at the string's characters, not into the union, so it stays usable after the
		// value bytes are cleared.
		const char *text = m_Value.iszVal ? m_Value.iszVal : "";
		switch (newType)
		{
		case FIELD_FLOAT:
			AssignFloat(m_Value.iszVal ? static_cast<float>(atof(text)) : 0.0f);
			return true;
		case FIELD_INTEGER:
			AssignInt(m_Value.iszVal ? atoi(text) : 0);
			return true;
		case FIELD_BOOLEAN:
			// Goes through an integer, so "2" is true while "0.5" reads as 0 and is false.
			AssignBool(m_Value.iszVal ? atoi(text) != 0 : false);
			return true;
		case FIELD_VECTOR:
		{
			// The bracketed form is tried first. For "1 2 3" the bracket fails to match, sscanf
			// returns 0 and the plain form is read. Components that are not found stay 0, so "[4
			// 5" gives (4, 5, 0).
			float components[3] = {0.0f, 0.0f, 0.0f};
			if (sscanf(text, "[%f %f %f]", &components[0], &components[1], &components[2]) <= 0)
				sscanf(text, "%f %f %f", &components[0], &components[1], &components[2]);
			AssignVector(Vector(components[0], components[1], components[2]));
			return true;
		}
		case FIELD_COLOR32:
		{
			// Alpha starts at 255, so "255 128 0" gives an opaque colour. The casts keep the low
			// eight bits of each number: 300 is stored as 44.
			int r = 0, g = 0, b = 0, a = 255;
			sscanf(text, "%d %d %d %d", &r, &g, &b, &a);
			AssignColor(static_cast<uint8>(r), static_cast<uint8>(g), static_cast<uint8>(b), static_cast<uint8>(a));
			return true;
		}
		case FIELD_EHANDLE:
		{
			// The name is looked up now, not when the handle is used. If nothing matches, the
			// conversion still succeeds and holds an invalid handle.
			CBaseEntity *entity = m_Value.iszVal ? gEntList.FindEntityNamed(nullptr, text) : nullptr;
			memset(&m_Value, 0, sizeof(m_Value));
			m_hEntity = entity;
			m_FieldType = FIELD_EHANDLE;
			return true;
		}
		default:
			return false;
		}
	}

	case FIELD_EHANDLE:
		if (newType == FIELD_STRING)
		{
			// An entity that is gone leaves the handle as it is.
			if (CBaseEntity *entity = m_hEntity.Get())
				AssignString(entity->m_iName);
			return true;
		}
		return false;

	// The remaining types convert only through the checks at the top: to themselves, to FIELD_VOID
	// or to FIELD_INPUT.
	default:
		return false;
	}
}

const char *variant_t::ToText() const
{
	static char s_Text[512];
	switch (m_FieldType)
	{
	case FIELD_VOID:
		s_Text[0] = '\0';
		return s_Text;
	case FIELD_FLOAT:
		V_FormatToBuffer(s_Text, sizeof(s_Text), "%g", static_cast<double>(m_Value.flVal));
		return s_Text;
	case FIELD_STRING:
		return m_Value.iszVal ? m_Value.iszVal : "";
	case FIELD_VECTOR:
		// ConvertTo can parse this bracketed form back, though %g keeps six significant digits, so
		// fine detail is lost.
		V_FormatToBuffer(s_Text, sizeof(s_Text), "[%g %g %g]", static_cast<double>(m_Value.vecVal[0]),
			static_cast<double>(m_Value.vecVal[1]), static_cast<double>(m_Value.vecVal[2]));
		return s_Text;
	case FIELD_INTEGER:
		V_FormatToBuffer(s_Text, sizeof(s_Text), "%i", m_Value.iVal);
		return s_Text;
	case FIELD_BOOLEAN:
		return m_Value.bVal ? "true" : "false";
	case FIELD_COLOR32:
		V_FormatToBuffer(s_Text, sizeof(s_Text), "%d %d %d %d", m_Value.rgbaVal.r, m_Value.rgbaVal.g,
			m_Value.rgbaVal.b, m_Value.rgbaVal.a);
		return s_Text;
	case FIELD_EHANDLE:
	{
		// A stale or unset handle resolves to null and gets the placeholder text.
		CBaseEntity *entity = m_hEntity.Get();
		return entity ? entity->GetEntityName() : "<<null entity>>";
	}
	default:
		return "No conversion to string";
	}
}

// ---------------------------------------------------------------------------
// Saving and restoring variants.

class CVariantSaveDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		variant_t *variants = static_cast<variant_t *>(fieldInfo.pField);
		const int count = ElementCount(fieldInfo);
		const char *name = OuterName(fieldInfo);
		for (int i = 0; i < count; i++)
		{
			variant_t &variant = variants[i];
			// Goes first, even for an empty variant, because Restore reads one integer per element
			// before deciding what follows.
			save->WriteInt(&variant.m_FieldType, 1);
			switch (variant.m_FieldType)
			{
			case FIELD_VOID:
				break;
			case FIELD_VECTOR:
			case FIELD_POSITION_VECTOR:
			{
				// The union stores three plain floats, while the field description expects a
				// Vector, so the value passes through a temporary.
				VectorCopy copy;
				copy.vecSave = variant.VectorValue();
				const FieldDesc *entry = variant.m_FieldType == FIELD_VECTOR ? &s_Vector : &s_Position;
				save->WriteFields(name, &copy, nullptr, entry, 1);
				break;
			}
			default:
				if (const FieldDesc *entry = ValueEntry(variant.m_FieldType))
					save->WriteFields(name, &variant, nullptr, entry, 1);
				else
					Warning("Bad type %d in saved variant_t\n", static_cast<int>(variant.m_FieldType));
				break;
			}
		}
	}

	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		variant_t *variants = static_cast<variant_t *>(fieldInfo.pField);
		const int count = ElementCount(fieldInfo);
		const char *name = OuterName(fieldInfo);
		for (int i = 0; i < count; i++)
		{
			variant_t &variant = variants[i];
			// Drops the old value and handle, so nothing from before the restore remains beside
			// the new type.
			variant = variant_t();
			variant.m_FieldType = restore->ReadInt();
			switch (variant.m_FieldType)
			{
			case FIELD_VOID:
				break;
			case FIELD_VECTOR:
			case FIELD_POSITION_VECTOR:
			{
				VectorCopy copy;
				// Gives the vector a defined value should the read leave it unfilled.
				copy.vecSave = Vector(0.0f, 0.0f, 0.0f);
				const bool isVector = variant.m_FieldType == FIELD_VECTOR;
				restore->ReadFields(name, &copy, nullptr, isVector ? &s_Vector : &s_Position, 1);
				if (isVector)
					variant.AssignVector(copy.vecSave);
				else
					variant.AssignPosition(copy.vecSave);
				break;
			}
			default:
				if (const FieldDesc *entry = ValueEntry(variant.m_FieldType))
					restore->ReadFields(name, &variant, nullptr, entry, 1);
				else
					Warning("Bad type %d in saved variant_t\n", static_cast<int>(variant.m_FieldType));
				break;
			}
		}
	}

	// Judges by type, not value: an integer 0 counts as content, and a single non-void element
	// makes the whole array non-empty.
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		const variant_t *variants = static_cast<const variant_t *>(fieldInfo.pField);
		const int count = ElementCount(fieldInfo);
		for (int i = 0; i < count; i++)
		{
			if (variants[i].m_FieldType != FIELD_VOID)
				return false;
		}
		return true;
	}

	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override {}

private:
	// Supplies a base address for the two vector descriptions, whose offsets are relative to this
	// struct and not to variant_t.
	struct VectorCopy
	{
		Vector vecSave;
	};

	static int ElementCount(const SaveRestoreFieldInfo &fieldInfo)
	{
		// Without a description the field is taken as a single variant.
		return fieldInfo.pTypeDesc ? fieldInfo.pTypeDesc->elementCount : 1;
	}

	static const char *OuterName(const SaveRestoreFieldInfo &fieldInfo)
	{
		return fieldInfo.pTypeDesc && fieldInfo.pTypeDesc->fieldName ? fieldInfo.pTypeDesc->fieldName : "";
	}

	// The one-field description of a value type; null for a type the saved
	// form does not know.
	static const FieldDesc *ValueEntry(int fieldType)
	{
		switch (fieldType)
		{
		case FIELD_FLOAT:
			return &s_Float;
		case FIELD_STRING:
			return &s_String;
		case FIELD_INTEGER:
			return &s_Integer;
		case FIELD_BOOLEAN:
			return &s_Boolean;
		case FIELD_COLOR32:
			return &s_Color;
		case FIELD_EHANDLE:
			return &s_Handle;
		default:
			return nullptr;
		}
	}

	static FieldDesc Entry(int fieldType, const char *name, size_t offset, int size)
	{
		return {fieldType, name, static_cast<int32>(offset), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, nullptr,
			size, nullptr, 0, 0.0f};
	}

	static const FieldDesc s_Float;
	static const FieldDesc s_String;
	static const FieldDesc s_Integer;
	static const FieldDesc s_Boolean;
	static const FieldDesc s_Color;
	static const FieldDesc s_Handle;
	static const FieldDesc s_Vector;
	static const FieldDesc s_Position;
};

// Union members share one address, so the descriptions up to the colour use the offset of m_Value
// and differ in type, name and size. The names belong to the saved form, so renaming one affects
// existing saves.
const FieldDesc CVariantSaveDataOps::s_Float =
	Entry(FIELD_FLOAT, "flVal", offsetof(variant_t, m_Value), sizeof(float));
const FieldDesc CVariantSaveDataOps::s_String =
	Entry(FIELD_STRING, "iszVal", offsetof(variant_t, m_Value), sizeof(string_t));
const FieldDesc CVariantSaveDataOps::s_Integer =
	Entry(FIELD_INTEGER, "iVal", offsetof(variant_t, m_Value), sizeof(int32));
const FieldDesc CVariantSaveDataOps::s_Boolean =
	Entry(FIELD_BOOLEAN, "bVal", offsetof(variant_t, m_Value), sizeof(bool));
const FieldDesc CVariantSaveDataOps::s_Color =
	Entry(FIELD_COLOR32, "rgbaVal", offsetof(variant_t, m_Value), sizeof(color32));
// The handle has its own offset because it lies outside the union.
const FieldDesc CVariantSaveDataOps::s_Handle =
	Entry(FIELD_EHANDLE, "eVal", offsetof(variant_t, m_hEntity), sizeof(CBaseHandle));
const FieldDesc CVariantSaveDataOps::s_Vector =
	Entry(FIELD_VECTOR, "vecSave", offsetof(VectorCopy, vecSave), sizeof(Vector));
const FieldDesc CVariantSaveDataOps::s_Position =
	Entry(FIELD_POSITION_VECTOR, "vecSave", offsetof(VectorCopy, vecSave), sizeof(Vector));

namespace
{
// Has no data members of its own, so one instance can serve all variant fields.
CVariantSaveDataOps g_VariantSaveDataOps;
} // namespace

ISaveRestoreOps *GetVariantSaveDataOps()
{
	return &g_VariantSaveDataOps;
}
