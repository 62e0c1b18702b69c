// The shared receive proxies and the full-range random integer.
#include "client/core/entity/receiveproxies.h"

#include <cstring>

#include "client/core/entity/baseentity.h"
#include "client/core/receivetable.h"
#include "engine/edict.h"
#include "game/receivetable.h"
#include "tier0/platform.h"
#include "vstdlib/random.h"

namespace
{
// The wire form of "no entity".
const uint32 kNoEntityOnTheWire = 0x1FFFFFu;
} // namespace

// Shifting makes the byte order in memory the same on any host: 0x11223344 is stored as 11, 22,
// 33, 44, where a plain copy on a little-endian machine would reverse it.
void ReceiveProxyColour32(const ReceiveProxyData *data, void *object, void *out)
{
	const uint32 value = static_cast<uint32>(data->m_Value.m_Int);
	uint8 *bytes = static_cast<uint8 *>(out);
	bytes[0] = static_cast<uint8>(value >> 24);
	bytes[1] = static_cast<uint8>(value >> 16);
	bytes[2] = static_cast<uint8>(value >> 8);
	bytes[3] = static_cast<uint8>(value);
}

void ReceiveProxyMinusOne(const ReceiveProxyData *data, void *object, void *out)
{
	// Unsigned arithmetic: the smallest value wraps instead of overflowing.
	const uint32 value = static_cast<uint32>(data->m_Value.m_Int) - 1u;
	std::memcpy(out, &value, sizeof(value));
}

void ReceiveProxyMinusOne16(const ReceiveProxyData *data, void *object, void *out)
{
	// The subtraction is done in 32 bits and then cut, so a received 0 becomes 0xFFFF.
	const uint16 value = static_cast<uint16>(static_cast<uint32>(data->m_Value.m_Int) - 1u);
	std::memcpy(out, &value, sizeof(value));
}

CBaseHandle DecodeReceivedHandle(int value)
{
	// The mask also turns a received -1 into the no-entity value. That test has to come before the
	// split, or it would yield index 2047 with serial 1023.
	const uint32 bits = static_cast<uint32>(value) & kNoEntityOnTheWire;
	if (bits == kNoEntityOnTheWire)
		return CBaseHandle();
	// With 11 index bits, 0x1805 splits into index 5 and serial 3.
	const uint32 indexMask = (1u << MAX_EDICT_BITS) - 1u;
	return CBaseHandle(static_cast<int>(bits & indexMask), static_cast<int>(bits >> MAX_EDICT_BITS));
}

void ReceiveProxyEntityHandle(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<CBaseHandle *>(out) = DecodeReceivedHandle(data->m_Value.m_Int);
}

void ReceiveProxyInterpolationFlag(const ReceiveProxyData *data, void *object, void *out)
{
	// The whole integer is tested before narrowing, so 256 counts as 1 although its low byte is 0.
	const uint8 received = data->m_Value.m_Int != 0 ? 1 : 0;
	uint8 *stored = static_cast<uint8 *>(out);
	if (*stored == received)
		return;
	// The field is a boolean: it holds 0 or 1 whatever byte was received.
	*stored = received;
	// The flag is stored first, so the entity already holds the new value when it recomputes. The
	// object must be a C_BaseEntity.
	static_cast<C_BaseEntity *>(object)->RefreshInterpolationAmounts();
}

// The velocity goes in through the entity's setter; the destination address is not used.
void ReceiveLocalVelocityProxy(const ReceiveProxyData *data, void *object, void *out)
{
	const float *v = data->m_Value.m_Vector;
	static_cast<C_BaseEntity *>(object)->SetLocalVelocity(Vector(v[0], v[1], v[2]));
}

// Four bytes are written whatever size the property was declared with, so the destination needs at
// least that much room.
void ReceiveProxySetter(const ReceiveProxyData *data, void *object, void *out)
{
	const int32 value = data->m_Value.m_Int;
	std::memcpy(out, &value, sizeof(value));
}

ReceiveProp &MakeReceivePropIntegerWithSetter(ReceiveProp &prop, const char *name, int offset, int fieldSize)
{
	return MakeReceivePropInteger(prop, name, offset, fieldSize, 0, ReceiveProxySetter);
}

int RandomIntFull()
{
	return RandomInt(0, 0x7FFF);
}
