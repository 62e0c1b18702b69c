// The typed value that travels with entity inputs and outputs (variant_t).
//
// A variant holds 12 value bytes (a boolean in the first byte, a 32-bit
// integer, a float, a pooled string, four colour bytes or three floats), an
// entity handle beside them, and a field type numbered as the data
// description's field types. An empty variant has zero value bytes, handle -1
// and FIELD_VOID. Copying a variant copies all three.
#pragma once

#include "server/core/entity/ehandle.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/save/datadesc.h"
#include "tier0/platform.h"
#include "tier1/color.h"
#include "tier1/vector.h"

class CBaseEntity;

class variant_t
{
public:
	// Empty: value 0, handle -1, FIELD_VOID.
	variant_t();

	fieldtype_t FieldType() const { return static_cast<fieldtype_t>(m_FieldType); }
	bool Bool() const { return m_Value.bVal; }
	int Int() const { return m_Value.iVal; }
	float Float() const { return m_Value.flVal; }
	// The pooled string (null for none).
	string_t String() const { return m_Value.iszVal; }
	color32 Color32() const { return m_Value.rgbaVal; }
	// The vector for FIELD_VECTOR and FIELD_POSITION_VECTOR, else (0, 0, 0).
	Vector VectorValue() const;
	// The handle word for FIELD_EHANDLE, else an invalid handle.
	const CBaseHandle &EntityHandle() const;

	void AssignBool(bool value);
	void AssignInt(int value);
	void AssignFloat(float value);
	void AssignString(string_t value);
	void AssignColor(uint8 r, uint8 g, uint8 b, uint8 a);
	void AssignVector(const Vector &value);
	void AssignPosition(const Vector &value);
	// FIELD_EHANDLE holding the entity's handle (-1 for none).
	void AssignEntity(CBaseEntity *entity);

	// Sets the type and copies one value of that type from the pointer:
	// booleans one byte; characters and shorts sign-extended into 32 bits;
	// integers, strings, floats and colours their bytes; vectors and positions
	// three floats; entity handles into the handle word; an entity pointer
	// (FIELD_CLASSPTR) as that entity's handle (-1 for none), the type staying
	// FIELD_CLASSPTR. Any other type stores 0 and makes the type FIELD_VOID.
	void AssignTyped(fieldtype_t type, const void *data);

	// Writes the value into a field of the variant's own type; types without
	// a field form write nothing.
	void CopyToField(void *destination) const;

	// Converts the value in place. True when the variant now holds (or may be
	// used as) the new type; false leaves it unchanged. Strings convert to
	// numbers, booleans, vectors, colours and entity handles (by target name);
	// integers and floats to each other and to booleans; an entity handle to
	// its entity's target name.
	bool ConvertTo(fieldtype_t newType);

	// The value as text, in one shared 512-byte buffer that the next call
	// overwrites (a string value is returned itself).
	const char *ToText() const;

private:
	friend class CVariantSaveDataOps;

	union
	{
		bool bVal;
		int32 iVal;
		float flVal;
		string_t iszVal;
		color32 rgbaVal;
		float vecVal[3];
	} m_Value;
	CHandle<CBaseEntity> m_hEntity;
	int32 m_FieldType;
};

// The save/restore operations of variant_t fields (one instance): the type as
// one integer, then one field set under the outer field's name holding the
// value as "flVal", "iszVal", "iVal", "bVal", "rgbaVal", "eVal" or "vecSave".
ISaveRestoreOps *GetVariantSaveDataOps();
