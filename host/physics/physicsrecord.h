// The fields of the physics engine's save records: little-endian 32-bit
// integers and IEEE floats, read and written through a moving pointer (the
// caller checks the record's length first).
#pragma once

#include <cstring>

#include "tier0/platform.h"

inline void PutRecordInt(unsigned char *&out, uint32 value)
{
	for (int i = 0; i < 4; ++i)
		*out++ = static_cast<unsigned char>(value >> (8 * i));
}

inline void PutRecordFloat(unsigned char *&out, float value)
{
	uint32 bits;
	memcpy(&bits, &value, 4);
	PutRecordInt(out, bits);
}

inline uint32 GetRecordInt(const unsigned char *&in)
{
	uint32 value = 0;
	for (int i = 0; i < 4; ++i)
		value |= static_cast<uint32>(*in++) << (8 * i);
	return value;
}

inline float GetRecordFloat(const unsigned char *&in)
{
	const uint32 bits = GetRecordInt(in);
	float value;
	memcpy(&value, &bits, 4);
	return value;
}
