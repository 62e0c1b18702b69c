#include "host/net/tempentcodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "game/sendtable.h"
#include "host/core/numbertext.h"
#include "host/net/propertycodec.h"
#include "host/net/sendtables.h"
#include "tier1/bitbuf.h"

// SendProp is the server library's polymorphic type: its type information
// is not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace TempEntityCodec
{
namespace
{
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

// One value read and shown as text: numbers as "%d" ("%u" unsigned) and
// "%g", vectors as three numbers; the text lives in the walk's buffers
// until the next value.
struct ValueText
{
	NetPropValue m_Value;
	char m_Buffer[200];
	std::string_view m_Text;
};

NO_DYNAMIC_TYPE_CHECK bool DecodeValue(const SendProp &prop, CBitReader &reader, ValueText &out)
{
	const char *error = nullptr;
	if (!PropertyCodec::ReadValue(prop, reader, out.m_Value, &error))
		return false;
	const NetPropValue &value = out.m_Value;
	char *const first = out.m_Buffer;
	char *const last = out.m_Buffer + sizeof(out.m_Buffer);
	char *end = first;
	switch (prop.m_Type)
	{
	case SPT_Int:
		end = (prop.m_nFlags & SPROP_UNSIGNED) ? std::to_chars(first, last, static_cast<uint32>(value.m_Int)).ptr
											  : std::to_chars(first, last, value.m_Int).ptr;
		break;
	case SPT_Float:
		end = WriteGeneral(first, last, value.m_Float[0]);
		break;
	case SPT_Vector:
		end = WriteGeneralTriple(first, last, value.m_Float[0], value.m_Float[1], value.m_Float[2]);
		break;
	default:
		out.m_Text = value.m_String;
		return true;
	}
	out.m_Text = std::string_view(first, static_cast<size_t>(end - first));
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

// The decoding walk's state: the sink, the fields handed over so far and
// the buffers the texts are made in.
struct DecodeWalk
{
	FieldSink m_pSink;
	void *m_pContext;
	int m_nFields = 0;
	ValueText m_Value;
	std::string m_Name;
};

NO_DYNAMIC_TYPE_CHECK bool DecodeTable(const SendPropTable *table, CBitReader &reader, DecodeWalk &walk, int depth)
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
			if (present && !DecodeTable(prop.m_pNestedTable, reader, walk, depth + 1))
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
				if (walk.m_nFields >= MAX_FIELDS || !DecodeValue(*elementProp, reader, walk.m_Value))
					return false;
				char subscript[16] = "[";
				char *end = std::to_chars(subscript + 1, subscript + sizeof(subscript) - 1, e).ptr;
				*end++ = ']';
				walk.m_Name.assign(name).append(subscript, static_cast<size_t>(end - subscript));
				++walk.m_nFields;
				walk.m_pSink(walk.m_pContext, walk.m_Name, walk.m_Value.m_Text);
			}
			continue;
		}
		if (walk.m_nFields >= MAX_FIELDS || !DecodeValue(prop, reader, walk.m_Value))
			return false;
		++walk.m_nFields;
		walk.m_pSink(walk.m_pContext, name, walk.m_Value.m_Text);
	}
	return true;
}
// The walk shared by MapValues and DecodeValues: each value of the tree in
// encoding order, a table's values whether or not it is sent.
struct ValueWalk
{
	const std::vector<FlatSendProp> *m_pFlat = nullptr; // mapping
	std::vector<int> *m_pOrder = nullptr;
	const std::vector<int> *m_pRead = nullptr; // decoding
	CBitReader *m_pReader = nullptr;
	NetPropValue *m_pScratch = nullptr;
	TakeValue m_Take = nullptr;
	void *m_pContext = nullptr;
	const char *m_pError = nullptr;
	const SendProp *m_Path[MAX_DEPTH + 1] = {};
	int m_nDepth = 0;
	size_t m_nPosition = 0;

	NO_DYNAMIC_TYPE_CHECK int FindFlat(const SendProp &prop) const
	{
		for (size_t f = 0; f < m_pFlat->size(); f++)
		{
			const FlatSendProp &flat = (*m_pFlat)[f];
			if (flat.m_pProp != &prop || static_cast<int>(flat.m_Path.size()) != m_nDepth)
				continue;
			if (std::equal(flat.m_Path.begin(), flat.m_Path.end(), m_Path))
				return static_cast<int>(f);
		}
		return -1;
	}

	// sent: whether the values are in the bits (a table not sent skips its
	// values' positions).
	NO_DYNAMIC_TYPE_CHECK bool Walk(const SendPropTable *table, bool sent)
	{
		if (!table || m_nDepth > MAX_DEPTH)
		{
			m_pError = "temp entity tables nest too deeply";
			return false;
		}
		for (int i = 0; i < table->m_nProps; i++)
		{
			const SendProp &prop = table->m_pProps[i];
			if ((prop.m_nFlags & SPROP_EXCLUDE) || DescribesNextArray(table, i))
				continue;
			if (prop.m_Type == SPT_DataTable)
			{
				bool present = false;
				if (sent && m_pReader)
				{
					present = m_pReader->ReadOneBit() != 0;
					if (m_pReader->IsOverflowed())
					{
						m_pError = "temp entity ends inside its fields";
						return false;
					}
				}
				if (m_nDepth >= MAX_DEPTH)
				{
					m_pError = "temp entity tables nest too deeply";
					return false;
				}
				m_Path[m_nDepth++] = &prop;
				const bool walked = Walk(prop.m_pNestedTable, present);
				--m_nDepth;
				if (!walked)
					return false;
				continue;
			}
			const SendProp *element = nullptr;
			if (prop.m_Type == SPT_Array && !(element = ArrayElement(table, i)))
			{
				m_pError = "temp entity array without its element";
				return false;
			}
			const size_t position = m_nPosition++;
			if (m_pOrder)
			{
				m_pOrder->push_back(FindFlat(prop));
				continue;
			}
			if (!sent)
				continue;
			if (position >= m_pRead->size())
			{
				m_pError = "temp entity fields do not fit its table";
				return false;
			}
			if (!PropertyCodec::ReadValue(prop, *m_pReader, *m_pScratch, &m_pError, PropertyCodec::FloatCheck::Finite,
					element))
				return false;
			m_Take(m_pContext, (*m_pRead)[position], *m_pScratch);
		}
		return true;
	}
};
} // namespace

void MapValues(const SendPropTable *table, const std::vector<FlatSendProp> &flat, std::vector<int> &order)
{
	order.clear();
	ValueWalk walk;
	walk.m_pFlat = &flat;
	walk.m_pOrder = &order;
	walk.Walk(table, true);
}

bool DecodeValues(const SendPropTable *table, CBitReader &reader, const std::vector<int> &order,
	NetPropValue &scratch, TakeValue take, void *context, const char **error)
{
	ValueWalk walk;
	walk.m_pRead = &order;
	walk.m_pReader = &reader;
	walk.m_pScratch = &scratch;
	walk.m_Take = take;
	walk.m_pContext = context;
	const bool read = take && walk.Walk(table, true);
	if (!read && error)
		*error = walk.m_pError ? walk.m_pError : "no receiver";
	return read;
}

NO_DYNAMIC_TYPE_CHECK bool Encode(const SendPropTable *table, const void *object, int objectID, CBitWriter &writer)
{
	return object && EncodeTable(table, object, objectID, writer, 0);
}

NO_DYNAMIC_TYPE_CHECK bool DecodeEach(const SendPropTable *table, CBitReader &reader, FieldSink sink, void *context)
{
	// The walk's buffers keep their room from one decoding to the next.
	static thread_local DecodeWalk s_Walk{nullptr, nullptr, 0, {}, {}};
	DecodeWalk &walk = s_Walk;
	walk.m_pSink = sink;
	walk.m_pContext = context;
	walk.m_nFields = 0;
	return DecodeTable(table, reader, walk, 0);
}

NO_DYNAMIC_TYPE_CHECK bool Decode(const SendPropTable *table, CBitReader &reader, Fields &fields)
{
	return DecodeEach(
		table, reader,
		[](void *context, std::string_view name, std::string_view value) {
			static_cast<Fields *>(context)->emplace_back(std::string(name), std::string(value));
		},
		&fields);
}
} // namespace TempEntityCodec
