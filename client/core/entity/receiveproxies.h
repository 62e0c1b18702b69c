// The receive proxies client classes share, and the full-range random
// integer of the client's effects.
//
// A receive proxy gets the engine's decoded value record (these read only
// its 32-bit integer), the receiving object and the destination field's
// address. None of them keeps state.
//
//   ReceiveProxyColour32           four bytes: bits 24-31, 16-23, 8-15, 0-7
//                                  of the value into bytes 0, 1, 2, 3 (red,
//                                  green, blue, alpha)
//   ReceiveProxyMinusOne           32-bit integer: the value minus 1
//   ReceiveProxyMinusOne16         16-bit integer: the value minus 1, cut to
//                                  16 bits
//   ReceiveProxyEntityHandle       an entity handle from its wire form: 21
//                                  bits, the index in the low 11 and the
//                                  serial number above; 0x1FFFFF is no entity
//   ReceiveProxyInterpolationFlag  a one-byte flag of a C_BaseEntity that
//                                  changes how the entity interpolates: a
//                                  changed value (taken as 0 or 1) is stored
//                                  (its low byte) and the entity recomputes
//                                  its interpolation amounts; the same value
//                                  does nothing
//   ReceiveLocalVelocityProxy      a vector that is the entity's local
//                                  velocity: C_BaseEntity::SetLocalVelocity
//                                  (nothing when unchanged; else stored and
//                                  the velocity marked changed)
//   ReceiveProxySetter             a field whose first word holds its value:
//                                  the value into that word
#pragma once

#include "engine/basehandle.h"

struct ReceiveProxyData;
class ReceiveProp;

void ReceiveProxyColour32(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxyMinusOne(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxyMinusOne16(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxyEntityHandle(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxyInterpolationFlag(const ReceiveProxyData *data, void *object, void *out);
void ReceiveLocalVelocityProxy(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxySetter(const ReceiveProxyData *data, void *object, void *out);

// A received 21-bit handle value (index below serial) as a client handle:
// the serial moves up by one bit, over the client's 12-bit index. Only the
// wire's 21 bits are read, so every value gives a handle or none.
CBaseHandle DecodeReceivedHandle(int value);

// An integer property with flags 0 whose proxy is ReceiveProxySetter.
ReceiveProp &MakeReceivePropIntegerWithSetter(ReceiveProp &prop, const char *name, int offset, int fieldSize);

// A random integer from 0 to 32767, both included, from the shared stream.
int RandomIntFull();
