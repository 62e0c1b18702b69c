/*
 * Implements the typed value that entity inputs and outputs carry, and the empty test for output
 * fields. A variant keeps plain values in a union and entities in a separate handle, and its field
 * type says which of them is current. Values enter through the Assign methods and leave through
 * CopyToField or ToText, both of which choose their case by that type. The save operations at the
 * end read the same type to decide whether an output holds anything.
 */
#include "server/core/entityoutput.h"

#include <cstring>

#include "server/core/baseentity.h"
#include "tier1/strtools.h"

variant_t::variant_t() : m_FieldType(FIELD_VOID)
{
	memset(&m_Value, 0, sizeof(m_Value));
}

void variant_t::AssignBool(bool value)
{
	// The whole union is cleared first because a bool fills only one byte; the rest would
	// otherwise keep bytes of the previous value. The entity handle is left as it was.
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
	memset(&m_Value, 0, sizeof(m_Value));
	// The union holds three plain floats, so the components are copied one at a time.
	m_Value.vecVal[0] = value.x;
	m_Value.vecVal[1] = value.y;
	m_Value.vecVal[2] = value.z;
	m_FieldType = FIELD_VECTOR;
}

void variant_t::AssignPosition(const Vector &value)
{
	AssignVector(value);
	// This must follow AssignVector, which sets the type to FIELD_VECTOR.
	m_FieldType = FIELD_POSITION_VECTOR;
}

void variant_t::AssignEntity(CBaseEntity *entity)
{
	// Only the handle and the type change here. The value bytes keep their earlier contents, so
	// they mean nothing while the type is FIELD_EHANDLE.
	m_hEntity = entity;
	m_FieldType = FIELD_EHANDLE;
}

// The data pointer must address a readable value of the given type; the default case alone never
// reads it. Bytes of the union beyond the copied value are not cleared.
void variant_t::AssignTyped(fieldtype_t type, const void *data)
{
	m_FieldType = type;
	switch (type)
	{
	case FIELD_BOOLEAN:
		m_Value.bVal = *static_cast<const bool *>(data);
		break;
	case FIELD_CHARACTER:
		// Widening through int8 keeps the sign: the byte 0xFF is stored as -1, not 255.
		m_Value.iVal = *static_cast<const int8 *>(data);
		break;
	case FIELD_SHORT:
		m_Value.iVal = *static_cast<const int16 *>(data);
		break;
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
		m_hEntity = *static_cast<const CBaseHandle *>(data);
		break;
	case FIELD_CLASSPTR:
		m_hEntity = *static_cast<CBaseEntity *const *>(data);
		break;
	default:
		memset(&m_Value, 0, sizeof(m_Value));
		m_FieldType = FIELD_VOID;
		break;
	}
}

// The destination must have room for the variant's current type, since no size is passed in. An
// unlisted type, including FIELD_VOID, writes nothing and leaves the destination unchanged.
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
	// Shorts and characters are held as 32 bits and narrowed again here, so an iVal of 70000 would
	// be written to a short as 4464.
	case FIELD_SHORT:
		*static_cast<int16 *>(destination) = static_cast<int16>(m_Value.iVal);
		break;
	case FIELD_CHARACTER:
		*static_cast<int8 *>(destination) = static_cast<int8>(m_Value.iVal);
		break;
	case FIELD_EHANDLE:
		*static_cast<CBaseHandle *>(destination) = m_hEntity;
		break;
	case FIELD_CLASSPTR:
		*static_cast<CBaseEntity **>(destination) = m_hEntity.Get();
		break;
	default:
		break;
	}
}

const char *variant_t::ToText() const
{
	// Numbers, vectors and colours are formatted into this buffer, while strings, booleans and
	// entity names are returned by pointer without a copy. A caller that needs two results at once
	// must copy the first.
	static char s_Text[512];
	switch (m_FieldType)
	{
	case FIELD_VOID:
		s_Text[0] = '\0';
		return s_Text;
	case FIELD_FLOAT:
		// %g keeps six significant digits, so 1234567 reads "1.23457e+06" and 0.5 reads "0.5".
		V_FormatToBuffer(s_Text, sizeof(s_Text), "%g", static_cast<double>(m_Value.flVal));
		return s_Text;
	case FIELD_STRING:
		return m_Value.iszVal ? m_Value.iszVal : "";
	case FIELD_VECTOR:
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
		CBaseEntity *entity = m_hEntity.Get();
		if (!entity)
			return "<<null entity>>";
		return entity->GetEntityName();
	}
	// Positions, shorts, characters and entity pointers end here too, although CopyToField can
	// write them.
	default:
		return "No conversion to string";
	}
}

void CBaseEntityOutput::FireWithoutValue(CBaseEntity *activator, CBaseEntity *caller, float delay)
{
	// Connections are delivered through the entity event queue, which comes
	// with the input/output machinery; until then an output has no connection
	// to deliver to.
}

namespace
{
// Operations of output fields. Saving, restoring and parsing connection text
// come with the input/output machinery; the empty test is here: every output
// of the field without connections and with an empty value.
class CEventsSaveDataOps : public CDefSaveRestoreOps
{
public:
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		const CBaseEntityOutput *outputs = static_cast<const CBaseEntityOutput *>(fieldInfo.pField);
		// Without a type description the field counts as a single output; otherwise elementCount
		// consecutive outputs are checked, and the first one in use ends the search.
		int count = fieldInfo.pTypeDesc ? fieldInfo.pTypeDesc->elementCount : 1;
		for (int i = 0; i < count; i++)
		{
			if (outputs[i].m_ActionList || outputs[i].m_Value.FieldType() != FIELD_VOID)
				return false;
		}
		return true;
	}
};

CEventsSaveDataOps g_EventsSaveDataOps;
} // namespace

ISaveRestoreOps *GetEventsSaveDataOps()
{
	return &g_EventsSaveDataOps;
}
