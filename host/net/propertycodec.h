// The one codec of networked property values, shared by the snapshots
// (host/net/snapshotwriter.h, snapshotreader.h) and the temp entities
// (host/net/tempentcodec.h): a value travels by its send property's type,
// bit count, range and flags.
//
//   integer   the value in the property's bit count (1 .. 32; a count outside
//             is clamped), as an unsigned or a two's-complement number; a
//             signed one is read back sign-extended from its top bit;
//   float     a raw 32-bit float under SPROP_NOSCALE, SPROP_COORD or
//             SPROP_NORMAL, or when the bit count lies outside 1 .. 31 or the
//             range is empty or not finite; otherwise the value's place in
//             [low, high] (clamped, NaN as low) as an integer of the bit count;
//   vector    three floats so;
//   string    a 9-bit length (at most MAX_STRING_LENGTH bytes) and its bytes;
//   array     the element count in as many bits as the array's largest count
//             needs, then each element by the element description's type.
//
// Reading is outside input: a read that runs past the bits, or a string
// longer than MAX_STRING_LENGTH, fails with a reason; what the caller kept
// before stays. With FloatCheck::Finite a raw float must be finite too (the
// snapshots take no NaN or infinity into a client's entities).
#pragma once

#include <string>
#include <vector>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

class SendProp;
class CBitWriter;
class CBitReader;

// One value of a property, whatever its type; an array's value is its
// elements' values.
struct NetPropValue
{
	int32 m_Int = 0;
	float m_Float[3] = {0, 0, 0};
	std::string m_String;
	std::vector<NetPropValue> m_Elements;

	bool operator==(const NetPropValue &other) const
	{
		return m_Int == other.m_Int && m_Float[0] == other.m_Float[0] && m_Float[1] == other.m_Float[1] &&
			   m_Float[2] == other.m_Float[2] && m_String == other.m_String && m_Elements == other.m_Elements;
	}
};

namespace PropertyCodec
{
constexpr int MAX_STRING_LENGTH = 511;

enum class FloatCheck
{
	None,
	Finite,
};

// Whether the property's floats travel raw; its integers' bit count; the
// largest value of a bit count.
HOST_API bool IsRawFloat(const SendProp &prop);
HOST_API int IntBits(const SendProp &prop);
HOST_API uint32 MaxOf(int bits);

// The single values.
HOST_API void WriteInt(const SendProp &prop, int32 value, CBitWriter &writer);
HOST_API void WriteFloat(const SendProp &prop, float value, CBitWriter &writer);
// At most MAX_STRING_LENGTH bytes of the text are written.
HOST_API void WriteString(const char *text, size_t length, CBitWriter &writer);
HOST_API int32 ReadInt(const SendProp &prop, CBitReader &reader);
HOST_API float ReadFloat(const SendProp &prop, CBitReader &reader);

// Bits of an array's element count: enough for its largest count.
HOST_API int ArrayLengthBits(const SendProp &array);

// A whole value by the property's type (integer, float, vector, string, or
// an array of the element description's type; nothing for another type or
// an array without its element description).
HOST_API void WriteValue(const SendProp &prop, const NetPropValue &value, CBitWriter &writer,
	const SendProp *element = nullptr);
// False, with the reason in *error, for another type, a string too long, a
// raw float that fails the check, an array count above the array's size or
// an array without its element description, or bits that run out.
HOST_API bool ReadValue(const SendProp &prop, CBitReader &reader, NetPropValue &out, const char **error,
	FloatCheck check = FloatCheck::None, const SendProp *element = nullptr);
} // namespace PropertyCodec
