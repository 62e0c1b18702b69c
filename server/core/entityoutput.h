// Values carried by entity inputs and outputs (variant_t), what an input
// handler receives (inputdata_t), and an output with its connections
// (CBaseEntityOutput).
//
// This file holds what the entity core's description and its core inputs
// need: the variant's storage with its typed assignment and text form, the
// input record, and the output's storage. Connections, firing through the
// event queue, conversion between value types and the saving of outputs come
// with the input/output machinery.
#pragma once

#include "server/core/datadesc.h"
#include "server/core/ehandle.h"
#include "server/core/gamestringpool.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CBaseEntity;

// Four colour bytes in memory order r, g, b, a.
struct color32
{
	uint8 r, g, b, a;

	bool operator==(const color32 &other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
	bool operator!=(const color32 &other) const { return !(*this == other); }
};

// A typed value: 12 value bytes, an entity handle beside them, and the field
// type (numbered as the data description's field types).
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
	Vector VectorValue() const { return Vector(m_Value.vecVal[0], m_Value.vecVal[1], m_Value.vecVal[2]); }
	const CBaseHandle &EntityHandle() const { return m_hEntity; }

	void AssignBool(bool value);
	void AssignInt(int value);
	void AssignFloat(float value);
	void AssignString(string_t value);
	void AssignColor(uint8 r, uint8 g, uint8 b, uint8 a);
	void AssignVector(const Vector &value);
	void AssignPosition(const Vector &value);
	void AssignEntity(CBaseEntity *entity);

	// Sets the type and copies one value of that type from the pointer:
	// booleans one byte; characters and shorts sign-extended into 32 bits;
	// integers, strings, floats and colours their bytes; vectors and positions
	// three floats; entity handles into the handle word; an entity pointer
	// (FIELD_CLASSPTR) as that entity's handle (-1 for none), the type staying
	// FIELD_CLASSPTR. Any other type stores 0 and makes the type FIELD_VOID.
	void AssignTyped(fieldtype_t type, const void *data);

	// Writes the value into a field of the variant's own type.
	void CopyToField(void *destination) const;

	// The value as text, in one shared 512-byte buffer that the next call
	// overwrites.
	const char *ToText() const;

private:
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

// What an input handler receives.
struct inputdata_t
{
	CBaseEntity *pActivator;   // may be none
	CBaseEntity *pCaller;      // may be none
	variant_t value;
	int32 nOutputID;           // identity stamp of the connection that fired the input
};

// One connection of an output.
class CEventAction;

// An output: its last value and its connections (newest first).
class CBaseEntityOutput
{
public:
	CBaseEntityOutput() : m_ActionList(nullptr) {}
	CBaseEntityOutput(const CBaseEntityOutput &) = delete;
	CBaseEntityOutput &operator=(const CBaseEntityOutput &) = delete;

	// Fires the output with an empty value. Placeholder until the event queue
	// exists: an output fired now reaches no connection.
	void FireWithoutValue(CBaseEntity *activator, CBaseEntity *caller, float delay = 0.0f);

	variant_t m_Value;
	CEventAction *m_ActionList;
};
