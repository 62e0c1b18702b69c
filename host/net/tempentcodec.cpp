#include "host/net/tempentcodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/sendtable.h"
#include "host/net/propertycodec.h"
#include "tier1/bitbuf.h"

// SendProp is the server library's polymorphic type: its type information
// is not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace TempEntityCodec
{
namespace
{
std::string Number(float value)
{
	char text[64];
	snprintf(text, sizeof(text), "%g", static_cast<double>(value));
	return text;
}

// One value of a property (not a table or an array).
NO_DYNAMIC_TYPE_CHECK bool EncodeValue(const SendProp &prop, const void *base, const void *data, int element, int objectID,
	CBitWriter &writer)
{
	SendProxyValue value = {};
	if (prop.m_pfnValueProxy)
		prop.m_pfnValueProxy(&prop, base, data, &value, element, objectID);
	switch (prop.m_Type)
	{
	case SPT_Int:
		PropertyCodec::WriteInt(prop, value.m_Int, writer);
		break;
	case SPT_Float:
		PropertyCodec::WriteFloat(prop, value.m_Float, writer);
		break;
	case SPT_Vector:
		for (float component : value.m_Vector)
			PropertyCodec::WriteFloat(prop, component, writer);
		break;
	case SPT_String:
	{
		const char *text = value.m_pString ? value.m_pString : "";
		PropertyCodec::WriteString(text, strnlen(text, PropertyCodec::MAX_STRING_LENGTH), writer);
		break;
	}
	default:
		return false;
	}
	return true;
}

NO_DYNAMIC_TYPE_CHECK bool DecodeValue(const SendProp &prop, CBitReader &reader, std::string &text)
{
	NetPropValue value;
	const char *error = nullptr;
	if (!PropertyCodec::ReadValue(prop, reader, value, &error))
		return false;
	switch (prop.m_Type)
	{
	case SPT_Int:
		text = (prop.m_nFlags & SPROP_UNSIGNED) ? std::to_string(static_cast<uint32>(value.m_Int))
												: std::to_string(value.m_Int);
		break;
	case SPT_Float:
		text = Number(value.m_Float[0]);
		break;
	case SPT_Vector:
		text = Number(value.m_Float[0]) + " " + Number(value.m_Float[1]) + " " + Number(value.m_Float[2]);
		break;
	default:
		text = std::move(value.m_String);
		break;
	}
	return true;
}

NO_DYNAMIC_TYPE_CHECK int ArrayCount(const SendProp &prop, const void *base, int objectID)
{
	int count = prop.m_pfnArrayLengthProxy ? prop.m_pfnArrayLengthProxy(base, objectID) : prop.m_nElements;
	return std::clamp(count, 0, static_cast<int>(prop.m_nElements));
}

// The property that describes one element of the array at index i: the one
// the array names, or else the property just before it (the builders'
// form: an array follows its element description, under the same name).
NO_DYNAMIC_TYPE_CHECK const SendProp *ArrayElement(const SendPropTable *table, int i)
{
	const SendProp &array = table->m_pProps[i];
	if (array.m_pElementProp)
		return array.m_pElementProp;
	return i > 0 && table->m_pProps[i - 1].m_Type != SPT_Array && table->m_pProps[i - 1].m_Type != SPT_DataTable
		? &table->m_pProps[i - 1]
		: nullptr;
}

// Whether the property at index i only describes the elements of the array
// after it (sent with the array, not on its own).
NO_DYNAMIC_TYPE_CHECK bool DescribesNextArray(const SendPropTable *table, int i)
{
	if (i + 1 >= table->m_nProps)
		return false;
	const SendProp &next = table->m_pProps[i + 1];
	return next.m_Type == SPT_Array && !next.m_pElementProp && ArrayElement(table, i + 1) == &table->m_pProps[i];
}

// Where a property's field lies: a negative location is one element of a
// vector field, registered with its location negated.
NO_DYNAMIC_TYPE_CHECK const void *FieldAddress(const void *base, const SendProp &prop)
{
	const int offset = prop.m_nOffset < 0 ? -prop.m_nOffset : prop.m_nOffset;
	return static_cast<const uint8 *>(base) + offset;
}

NO_DYNAMIC_TYPE_CHECK bool EncodeTable(const SendPropTable *table, const void *base, int objectID, CBitWriter &writer, int depth)
{
	if (!table || depth > MAX_DEPTH)
		return false;
	for (int i = 0; i < table->m_nProps; i++)
	{
		const SendProp &prop = table->m_pProps[i];
		if ((prop.m_nFlags & SPROP_EXCLUDE) || DescribesNextArray(table, i))
			continue;
		const void *data = FieldAddress(base, prop);
		if (prop.m_Type == SPT_DataTable)
		{
			SendProxyRecipients recipients;
			recipients.SetAllRecipients();
			const void *nested = prop.m_pfnTableProxy ? prop.m_pfnTableProxy(&prop, base, data, &recipients, objectID) : data;
			writer.WriteOneBit(nested ? 1 : 0);
			if (nested && !EncodeTable(prop.m_pNestedTable, nested, objectID, writer, depth + 1))
				return false;
		}
		else if (prop.m_Type == SPT_Array)
		{
			const SendProp *elementProp = ArrayElement(table, i);
			if (!elementProp)
				return false;
			const int count = ArrayCount(prop, base, objectID);
			if (PropertyCodec::ArrayLengthBits(prop) > 0)
				writer.WriteUBits(static_cast<uint32>(count), PropertyCodec::ArrayLengthBits(prop));
			// The elements lie where their description says.
			const void *first = FieldAddress(base, *elementProp);
			for (int e = 0; e < count; e++)
			{
				const void *element = static_cast<const uint8 *>(first) + static_cast<ptrdiff_t>(e) * prop.m_nElementStride;
				if (!EncodeValue(*elementProp, base, element, e, objectID, writer))
					return false;
			}
		}
		else if (!EncodeValue(prop, base, data, 0, objectID, writer))
		{
			return false;
		}
	}
	return !writer.IsOverflowed();
}

NO_DYNAMIC_TYPE_CHECK bool DecodeTable(const SendPropTable *table, CBitReader &reader, Fields &fields, int depth)
{
	if (!table || depth > MAX_DEPTH)
		return false;
	for (int i = 0; i < table->m_nProps; i++)
	{
		const SendProp &prop = table->m_pProps[i];
		if ((prop.m_nFlags & SPROP_EXCLUDE) || DescribesNextArray(table, i))
			continue;
		const char *name = prop.m_pszName ? prop.m_pszName : "";
		if (prop.m_Type == SPT_DataTable)
		{
			const int present = reader.ReadOneBit();
			if (reader.IsOverflowed())
				return false;
			if (present && !DecodeTable(prop.m_pNestedTable, reader, fields, depth + 1))
				return false;
			continue;
		}
		if (prop.m_Type == SPT_Array)
		{
			const SendProp *elementProp = ArrayElement(table, i);
			if (!elementProp)
				return false;
			const int count = static_cast<int>(reader.ReadUBits(PropertyCodec::ArrayLengthBits(prop)));
			if (reader.IsOverflowed() || count > prop.m_nElements)
				return false;
			for (int e = 0; e < count; e++)
			{
				std::string text;
				if (static_cast<int>(fields.size()) >= MAX_FIELDS || !DecodeValue(*elementProp, reader, text))
					return false;
				fields.emplace_back(std::string(name) + "[" + std::to_string(e) + "]", text);
			}
			continue;
		}
		std::string text;
		if (static_cast<int>(fields.size()) >= MAX_FIELDS || !DecodeValue(prop, reader, text))
			return false;
		fields.emplace_back(name, text);
	}
	return true;
}
} // namespace

NO_DYNAMIC_TYPE_CHECK bool Encode(const SendPropTable *table, const void *object, int objectID, CBitWriter &writer)
{
	return object && EncodeTable(table, object, objectID, writer, 0);
}

NO_DYNAMIC_TYPE_CHECK bool Decode(const SendPropTable *table, CBitReader &reader, Fields &fields)
{
	return DecodeTable(table, reader, fields, 0);
}
} // namespace TempEntityCodec
