// Receive-table building blocks: the builders that fill ReceiveProp records
// (game/receivetable.h), the standard receive proxies, the generated tables
// of fixed arrays and growable vectors, and their proxies.
//
// Declaring a class's table (the convention every networked class follows):
// a function run once fills a static array of ReceiveProp records with the
// builders, properties in the order of the server's table. The array starts
// with a placeholder integer "should_never_see_this" (offset 0, size 4); the
// table is set up over the records after it, the count not including the
// placeholder. Arrays of simple values are two records: the element
// property, named as the array followed by "[0]" at the first element's
// offset, and right after it the array property of MakeReceivePropArray.
//
// Generated tables (indexed tables and growable vectors) have at most 256
// elements, named "000" to "255"; declaring more stops the library at load
// (fatal Error), since the elements past 255 could never be named. Tables,
// generated tables and names are built once and freed when the library
// unloads.
//
// Received values are outside input. The standard proxies store what the
// engine decoded; a received string is cut to its buffer; a growable vector's
// received length is clamped to 0 .. its maximum, and elements at or past the
// vector's count are not written.
#pragma once

#include "game/receivetable.h"
#include "game_shared/core/networktablenames.h"
#include "tier0/platform.h"


// The growable vector's resize function (receiving object, field offset,
// new length) and capacity function (receiving object, field offset, maximum
// count), made for its element type by GrowableVectorResize and
// GrowableVectorCapacity below.
typedef void (*GrowableVectorResizeFn)(void *object, int fieldOffset, int length);
typedef void (*GrowableVectorCapacityFn)(void *object, int fieldOffset, int maxCount);

// The extra data of a growable vector's generated properties.
struct GrowableVectorExtra
{
	ReceiveTableProxyFn m_pElementTableProxy; // data-table elements
	ReceiveVarProxyFn m_pElementValueProxy;   // any other element kind
	GrowableVectorResizeFn m_pResizeFn;
	GrowableVectorCapacityFn m_pCapacityFn;
	int32 m_ElementStride;                    // bytes
	int32 m_FieldOffset;                      // of the CUtlVector in the receiving object
	int32 m_MaxCount;
};

// ---------------------------------------------------------------------------
// Standard proxies.

void ReceiveProxy_IntToInt8(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxy_IntToInt16(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxy_IntToInt32(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxy_FloatToFloat(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxy_VectorToVector(const ReceiveProxyData *data, void *object, void *out);
void ReceiveProxy_QuaternionToQuaternion(const ReceiveProxyData *data, void *object, void *out);
// Copies at most the property's string buffer size characters, stopping
// after the terminator, and always terminates at the buffer's last position;
// nothing for a buffer size of 0 or less (or a null text).
void ReceiveProxy_StringToString(const ReceiveProxyData *data, void *object, void *out);
// The nested object is the receiving object itself.
void TableProxy_Static(const ReceiveProp *prop, void **out, void *object, int objectID);
// The nested object is the one whose address the receiving field holds.
void TableProxy_Pointer(const ReceiveProp *prop, void **out, void *object, int objectID);

// The five proxies the client hands to the engine (IBaseClientDLL slot 43).
extern StandardReceiveProxies g_StandardReceiveProxies;

// ---------------------------------------------------------------------------
// Growable-vector proxies.

// The resize function with the received length, clamped to 0 .. maximum.
void GrowableVectorLengthProxy(const ReceiveProxyData *data, void *object, void *out);
// The capacity function for the maximum; the nested object is the
// receiving object.
void GrowableVectorCapacityProxy(const ReceiveProp *prop, void **out, void *object, int objectID);
// The element's value proxy on element (index) of the vector; nothing for an
// element at or past the vector's count.
void GrowableVectorElementProxy(const ReceiveProxyData *data, void *object, void *out);
// The element's table proxy on element (index) of the vector; the nested
// object is null (nothing received) for an element at or past the count.
void GrowableVectorTableElementProxy(const ReceiveProp *prop, void **out, void *object, int objectID);

// ---------------------------------------------------------------------------
// Builders. Each fills the caller's property (starting from an empty one)
// and returns it.

// Without a proxy the field size picks one: 2 gives ReceiveProxy_IntToInt16,
// 4 ReceiveProxy_IntToInt32, any other ReceiveProxy_IntToInt8.
ReceiveProp &MakeReceivePropInteger(ReceiveProp &prop, const char *name, int offset, int fieldSize = 4,
	int flags = 0, ReceiveVarProxyFn proxy = nullptr);
// The proxy is stored as given, null included; the field size is not used.
ReceiveProp &MakeReceivePropFloat(ReceiveProp &prop, const char *name, int offset, int fieldSize = 4, int flags = 0,
	ReceiveVarProxyFn proxy = nullptr);
ReceiveProp &MakeReceivePropVector(ReceiveProp &prop, const char *name, int offset, int fieldSize = 12,
	int flags = 0, ReceiveVarProxyFn proxy = nullptr);
ReceiveProp &MakeReceivePropString(ReceiveProp &prop, const char *name, int offset, int bufferSize, int flags = 0,
	ReceiveVarProxyFn proxy = ReceiveProxy_StringToString);
ReceiveProp &MakeReceivePropTable(ReceiveProp &prop, const char *name, int offset, int flags,
	ReceivePropTable *table, ReceiveTableProxyFn proxy = TableProxy_Static);
// Kind array, no value proxy, offset 0.
ReceiveProp &MakeReceivePropArray(ReceiveProp &prop, int elementCount, int elementStride, const char *name,
	ReceiveArrayLengthProxyFn lengthProxy = nullptr);
// A data table over a generated table named as the array, with one copy of
// the element property per element ("000" ...) at i x stride, each carrying
// the array's name as parent name.
ReceiveProp &MakeReceivePropIndexedTable(ReceiveProp &prop, const char *name, int offset, int elementStride,
	int elementCount, const ReceiveProp &elementProp, ReceiveTableProxyFn proxy = TableProxy_Static);
// A data table over a generated table "_ST_<name>_<max>": "lengthproxy" (a
// table "_LPT_<name>_<max>" holding the length property "lengthprop<max>")
// first, then "000" ... one per slot.
ReceiveProp &MakeReceivePropGrowableVector(ReceiveProp &prop, const char *name, int offset, int elementStride,
	GrowableVectorResizeFn resizeFn, GrowableVectorCapacityFn capacityFn, int maxCount,
	const ReceiveProp &elementProp);

// Wrappers with flags 0.
ReceiveProp &MakeReceivePropIntegerWithProxy(ReceiveProp &prop, const char *name, int offset, int fieldSize,
	ReceiveVarProxyFn proxy);
ReceiveProp &MakeReceivePropIntegerDefault(ReceiveProp &prop, const char *name, int offset, int fieldSize);
ReceiveProp &MakeReceivePropFloatDefault(ReceiveProp &prop, const char *name, int offset, int fieldSize);

// An integer property whose proxy assigns the received 32-bit integer to
// the field through the field type's own assignment (its setter): a boolean
// field holds 0 or 1 whatever was received. The one-word form of the
// receive proxies (client/core/entity/receiveproxies.h) writes a whole word.
template <class Field>
void ReceiveProxy_IntegerSetter(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<Field *>(out) = data->m_Value.m_Int;
}
template <class Field>
ReceiveProp &MakeReceivePropIntegerWithSetter(ReceiveProp &prop, const char *name, int offset)
{
	return MakeReceivePropInteger(prop, name, offset, sizeof(Field), 0, &ReceiveProxy_IntegerSetter<Field>);
}

// Resize and capacity functions of a CUtlVector<T> field.
template <class Vector>
void GrowableVectorResize(void *object, int fieldOffset, int length)
{
	Vector *vec = reinterpret_cast<Vector *>(static_cast<char *>(object) + fieldOffset);
	vec->SetCount(length);
}
template <class Vector>
void GrowableVectorCapacity(void *object, int fieldOffset, int maxCount)
{
	Vector *vec = reinterpret_cast<Vector *>(static_cast<char *>(object) + fieldOffset);
	vec->EnsureCapacity(maxCount);
}

// ---------------------------------------------------------------------------
// Helpers.

// AllocFormattedString (game_shared/core/networktablenames.h) with a leading
// argument that is ignored.
char *AllocUniqueTableName(const void *ignored, const char *format, ...) __attribute__((format(printf, 2, 3)));
