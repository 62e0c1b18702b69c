/*
 * Turns property values into bits and back. WriteValue and ReadValue switch on the property's type
 * and hand each part to the single-value functions, which take width, sign and range from the same
 * SendProp. No type, width or range goes into the stream, so both sides must hold matching
 * descriptions and read in the order written. Failure shows only in ReadValue: the smaller readers
 * return whatever bits they got and leave the overflow check to it.
 */
#include "host/net/propertycodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/sendtable.h"
#include "tier1/bitbuf.h"

// SendProp is the server library's polymorphic type: its type information
// is not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace PropertyCodec
{
NO_DYNAMIC_TYPE_CHECK bool IsRawFloat(const SendProp &prop)
{
	// The negated comparison also catches a NaN bound. Writer and reader both decide by this test,
	// so changing it changes the wire format.
	return (prop.m_nFlags & (SPROP_NOSCALE | SPROP_COORD | SPROP_NORMAL)) != 0 || prop.m_nBits < 1 ||
		prop.m_nBits > 31 || !(prop.m_flHighValue > prop.m_flLowValue) || !std::isfinite(prop.m_flLowValue) ||
		!std::isfinite(prop.m_flHighValue);
}

NO_DYNAMIC_TYPE_CHECK int IntBits(const SendProp &prop)
{
	return std::clamp(static_cast<int>(prop.m_nBits), 1, 32);
}

uint32 MaxOf(int bits)
{
	// Shifting a 32-bit value by 32 is undefined, so the full width is answered apart.
	return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

void WriteInt(const SendProp &prop, int32 value, CBitWriter &writer)
{
	const int bits = IntBits(prop);
	writer.WriteUBits(static_cast<uint32>(value) & MaxOf(bits), bits);
}

NO_DYNAMIC_TYPE_CHECK void WriteFloat(const SendProp &prop, float value, CBitWriter &writer)
{
	if (IsRawFloat(prop))
	{
		uint32 raw = 0;
		memcpy(&raw, &value, sizeof(raw));
		writer.WriteUBits(raw, 32);
		return;
	}
	const uint32 top = MaxOf(prop.m_nBits);
	const double place = (static_cast<double>(value) - prop.m_flLowValue) / (prop.m_flHighValue - prop.m_flLowValue);
	// An infinite value also goes out as low, since the finite test comes before the clamp's
	// result is used. With 8 bits over 0 to 1, 0.5 scales to 127.5, is sent as 128 and reads back
	// as about 0.502.
	const double scaled = std::isfinite(place) ? std::clamp(place, 0.0, 1.0) * top : 0.0;
	writer.WriteUBits(static_cast<uint32>(std::lround(scaled)), prop.m_nBits);
}

void WriteString(const char *text, size_t length, CBitWriter &writer)
{
	const int count = static_cast<int>(std::min(length, static_cast<size_t>(MAX_STRING_LENGTH)));
	writer.WriteUBits(static_cast<uint32>(count), 9);
	writer.WriteBytes(text, count);
}

NO_DYNAMIC_TYPE_CHECK int32 ReadInt(const SendProp &prop, CBitReader &reader)
{
	const int bits = IntBits(prop);
	const uint32 raw = reader.ReadUBits(bits);
	// In 4 bits, -3 travels as 13; its top bit is set, so the upper 28 bits are filled and -3
	// returns.
	if (!(prop.m_nFlags & SPROP_UNSIGNED) && bits < 32 && (raw & (1u << (bits - 1))))
		return static_cast<int32>(raw | ~MaxOf(bits));
	return static_cast<int32>(raw);
}

NO_DYNAMIC_TYPE_CHECK float ReadFloat(const SendProp &prop, CBitReader &reader)
{
	if (IsRawFloat(prop))
	{
		const uint32 raw = reader.ReadUBits(32);
		float value = 0.0f;
		memcpy(&value, &raw, sizeof(value));
		return value;
	}
	const uint32 top = MaxOf(prop.m_nBits);
	const uint32 scaled = reader.ReadUBits(prop.m_nBits);
	return static_cast<float>(
		prop.m_flLowValue + (prop.m_flHighValue - prop.m_flLowValue) * (static_cast<double>(scaled) / top));
}

NO_DYNAMIC_TYPE_CHECK int ArrayLengthBits(const SendProp &array)
{
	int bits = 0;
	// The count itself must fit, not just the last index: 7 elements take 3 bits, 8 take 4.
	for (uint32 n = array.m_nElements > 0 ? static_cast<uint32>(array.m_nElements) : 0; n != 0; n >>= 1)
		++bits;
	return bits;
}

NO_DYNAMIC_TYPE_CHECK void WriteValue(const SendProp &prop, const NetPropValue &value, CBitWriter &writer,
	const SendProp *element)
{
	switch (prop.m_Type)
	{
	case SPT_Array:
	{
		// Nothing is written here, not even a count. Elements are written without an element
		// description, so arrays never nest.
		if (!element || element->m_Type == SPT_Array)
			break;
		// The count is what the packing gave, within the array's size.
		const int size = prop.m_nElements > 0 ? prop.m_nElements : 0;
		const int count = std::min(static_cast<int>(value.m_Elements.size()), size);
		writer.WriteUBits(static_cast<uint32>(count), ArrayLengthBits(prop));
		for (int e = 0; e < count; e++)
			WriteValue(*element, value.m_Elements[static_cast<size_t>(e)], writer);
		break;
	}
	case SPT_Int:
		WriteInt(prop, value.m_Int, writer);
		break;
	case SPT_Float:
		WriteFloat(prop, value.m_Float[0], writer);
		break;
	case SPT_Vector:
		for (float component : value.m_Float)
			WriteFloat(prop, component, writer);
		break;
	case SPT_String:
		WriteString(value.m_String.data(), value.m_String.size(), writer);
		break;
	default:
		break;
	}
}

NO_DYNAMIC_TYPE_CHECK bool ReadValue(const SendProp &prop, CBitReader &reader, NetPropValue &out, const char **error,
	FloatCheck check, const SendProp *element)
{
	// The old value is gone even when the read fails; a caller that needs it must read into
	// another object.
	out = NetPropValue();
	int floats = 0;
	switch (prop.m_Type)
	{
	case SPT_Array:
	{
		if (!element || element->m_Type == SPT_Array)
		{
			*error = "array without its element";
			return false;
		}
		const int count = static_cast<int>(reader.ReadUBits(ArrayLengthBits(prop)));
		if (reader.IsOverflowed())
		{
			*error = "packet ends inside a value";
			return false;
		}
		// The bits can hold more than the size: 3 bits for 5 elements also admit 6 and 7.
		if (count > prop.m_nElements)
		{
			*error = "array count above its size";
			return false;
		}
		out.m_Elements.resize(static_cast<size_t>(count));
		for (int e = 0; e < count; e++)
		{
			if (!ReadValue(*element, reader, out.m_Elements[static_cast<size_t>(e)], error, check))
				return false;
		}
		return true;
	}
	case SPT_Int:
		out.m_Int = ReadInt(prop, reader);
		break;
	case SPT_Float:
		out.m_Float[0] = ReadFloat(prop, reader);
		floats = 1;
		break;
	case SPT_Vector:
		for (float &component : out.m_Float)
			component = ReadFloat(prop, reader);
		floats = 3;
		break;
	case SPT_String:
	{
		const int length = static_cast<int>(reader.ReadUBits(9));
		if (length > MAX_STRING_LENGTH)
		{
			*error = "string too long";
			return false;
		}
		char buffer[MAX_STRING_LENGTH + 1] = {};
		reader.ReadBits(buffer, length * 8);
		// The explicit length keeps zero bytes inside the text.
		out.m_String.assign(buffer, static_cast<size_t>(length));
		break;
	}
	default:
		*error = "property kind";
		return false;
	}
	if (check == FloatCheck::Finite)
	{
		for (int i = 0; i < floats; i++)
		{
			if (!std::isfinite(out.m_Float[i]))
			{
				*error = "float not finite";
				return false;
			}
		}
	}
	// One check covers every read above; on failure the contents of out are not to be used.
	if (reader.IsOverflowed())
	{
		*error = "packet ends inside a value";
		return false;
	}
	return true;
}
} // namespace PropertyCodec
