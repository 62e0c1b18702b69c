// Building send tables: the property builders, the standard send proxies,
// the generated tables of indexed arrays and growable vectors, the list of
// recipient proxies and the table of standard proxies handed to the engine.
//
// Declaring a class's table (the form every table builder follows): the
// properties are one static array whose first element is the placeholder
// integer "should_never_see_this"; the table is defined over the elements
// after it. A property that sends one component of a vector field gives the
// negated byte offset of that component and carries the index in its name
// ("m_vecVelocity[0]"). An array property follows directly after the
// property that describes one element and carries the same name. Tables are
// named "DT_" and the class. BEGIN_SEND_TABLE / END_SEND_TABLE below write
// that form:
//
//	BEGIN_SEND_TABLE(DT_Example)
//		MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
//		MakeSendPropInteger("m_iValue", offset, sizeof(int32), 8, SPROP_UNSIGNED),
//	END_SEND_TABLE(DT_Example)
//	IMPLEMENT_SERVER_CLASS_RECORD(CExample, DT_Example)   (server/core/serverclass.h)
//
// Generated tables, their property arrays, copied names and growable-vector
// records are heap objects that live as long as the library.
#pragma once

#include <cstring>

#include "engine/basehandle.h"
#include "game/sendtable.h"
#include "tier1/utlvector.h"

class CBaseEntityList;

// ---------------------------------------------------------------------------
// Standard value proxies. Each is a distinct function: builders and the
// engine tell them apart by address.

void SendProxyInt8(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyInt16(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyInt32(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyUInt8(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyUInt16(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyUInt32(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyFloat(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
void SendProxyVector(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
// One angle in degrees, quantised to 16 bits (sent as a float).
void SendProxyAngle16(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
// Three angles, each as SendProxyAngle16.
void SendProxyAngles16(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
// The field is a character buffer; sends its address as the text.
void SendProxyString(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
// Writes nothing (array entries).
void SendProxyNone(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out, int element,
	int objectID);
// The field is an entity handle (CBaseHandle): a handle that resolves to an
// existing networked entity (entry below MAX_EDICTS) is sent as its entry
// index OR (serial AND 0x3FF) shifted left by 11; a null field, the invalid
// handle, a stale one or one of an entity without an edict as 0x1FFFFF.
void SendProxyEntityHandleToInt(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);

// The wire value of an entity handle resolved against an entity list (the
// proxy resolves against gEntList).
int32 SendPropEntityHandleValue(const CBaseEntityList &list, const CBaseHandle &handle);

// Quantises one angle as the 16-bit proxies do.
float SendProxyQuantizeAngle16(float degrees);

// The wire value of an entity handle that does not resolve.
#define SENDPROP_INVALID_EHANDLE 0x1FFFFF

// ---------------------------------------------------------------------------
// Standard table proxies.

// Returns the field address unchanged; recipients untouched.
const void *SendProxyTablePassThrough(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// The field holds a pointer; returns that pointer.
const void *SendProxyTableDereference(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// Only the entity's own client (bit objectID - 1) receives the sub-table.
const void *SendProxyTableOwnerOnly(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);

// ---------------------------------------------------------------------------
// Growable-vector proxies (installed by MakeSendPropGrowableVector).

// Sends the vector's element count, at most the maximum.
void SendProxyGrowableLength(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
// Element below the count: the element's value proxy; otherwise zeros.
void SendProxyGrowableElement(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
// Runs the ensure-capacity function for the maximum, returns the field address.
const void *SendProxyGrowableReserve(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// Whatever the element's table proxy returns for the element, whatever the count.
const void *SendProxyGrowableElementTable(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);

// Ensure-capacity function of a CUtlVector<T> field for
// MakeSendPropGrowableVector: grows its memory to hold count elements and
// zero-fills the slots past its count, without changing the count.
template <class T>
void GrowableVectorEnsureCapacity(void *structBase, int vectorOffset, int count)
{
	CUtlVector<T> *vec = reinterpret_cast<CUtlVector<T> *>(static_cast<char *>(structBase) + vectorOffset);
	vec->EnsureCapacity(count);
	if (count > vec->Count())
		memset(static_cast<void *>(vec->Base() + vec->Count()), 0, sizeof(T) * static_cast<size_t>(count - vec->Count()));
}

// ---------------------------------------------------------------------------
// Builders. Each returns a complete property, starting from an empty one.
// Arguments documented as ignored are accepted and have no effect.

// Bit count: the given count when above 0, else 8 x field size. Without a
// proxy the field size picks one (2: SendProxyInt16, 4: SendProxyInt32, any
// other: SendProxyInt8); with SPROP_UNSIGNED the three signed standard
// proxies become their unsigned twins, any other proxy stays.
SendProp MakeSendPropInteger(const char *name, int offset, int fieldSize = 4, int bits = -1, int flags = 0,
	SendVarProxyFn proxy = nullptr);
// A high value of SENDPROP_DEFAULT_HIGH_VALUE means 2^bits (shift count
// modulo 32); SPROP_ROUNDDOWN / SPROP_ROUNDUP move a bound by one step; 32
// bits adds SPROP_NOSCALE; the bit count is cleared under SPROP_COORD,
// SPROP_NOSCALE or SPROP_NORMAL. fieldSize is ignored.
SendProp MakeSendPropFloat(const char *name, int offset, int fieldSize = 4, int bits = 32, int flags = 0,
	float low = 0.0f, float high = SENDPROP_DEFAULT_HIGH_VALUE, SendVarProxyFn proxy = SendProxyFloat);
// As the float builder without the default-high rule and the rounding flags.
SendProp MakeSendPropVector(const char *name, int offset, int fieldSize = 12, int bits = 32, int flags = 0,
	float low = 0.0f, float high = SENDPROP_DEFAULT_HIGH_VALUE, SendVarProxyFn proxy = SendProxyVector);
// Float over 0 .. 360; 32 bits adds SPROP_NOSCALE; the bit count is kept.
SendProp MakeSendPropAngle(const char *name, int offset, int fieldSize = 4, int bits = 32, int flags = 0,
	SendVarProxyFn proxy = SendProxyAngle16);
// Vector over 0 .. 360, otherwise as MakeSendPropAngle.
SendProp MakeSendPropAngleVector(const char *name, int offset, int fieldSize = 12, int bits = 32, int flags = 0,
	SendVarProxyFn proxy = SendProxyAngles16);
// bufferLength is ignored.
SendProp MakeSendPropString(const char *name, int offset, int bufferLength, int flags = 0,
	SendVarProxyFn proxy = SendProxyString);
// An array of elementCount elements, described by the property declared just
// before it (which carries the same name).
SendProp MakeSendPropArray(int elementCount, int elementStride, const char *name,
	ArrayLengthSendProxyFn lengthProxy = nullptr);
// Embeds another table. SPROP_PROXY_ALWAYS_YIELDS for the pass-through and
// dereference proxies; exactly SPROP_EMBEDDED_AT_ZERO for the pass-through
// proxy at offset 0.
SendProp MakeSendPropTable(const char *name, int offset, SendPropTable *table,
	SendTableProxyFn proxy = SendProxyTablePassThrough);
// Drops propName of the base table tableName from the class's flattened table.
SendProp MakeSendPropExclusion(const char *tableName, const char *propName);
// A fixed array of up to 256 elements sent as a generated table named after
// the field, with elements "000", "001" ...
SendProp MakeSendPropIndexedTable(const char *name, int offset, int elementStride, int elementCount,
	const SendProp &elementProp, SendTableProxyFn proxy = SendProxyTablePassThrough);
// A CUtlVector field of at most maxCount (up to 256) elements, sent as a
// generated table "_ST_<name>_<max>" holding its length and one property per
// slot.
SendProp MakeSendPropGrowableVector(const char *name, int vectorOffset, int elementSize,
	EnsureCapacityFn ensureCapacity, int maxCount, const SendProp &elementProp,
	SendTableProxyFn proxy = SendProxyTablePassThrough);

// One unsigned bit with the default proxy.
SendProp MakeSendPropBool(const char *name, int offset, int fieldSize);
// 21 bits, flags with SPROP_UNSIGNED added, the given proxy.
SendProp MakeSendPropEntityHandle(const char *name, int offset, int flags = 0, int fieldSize = 4,
	SendVarProxyFn proxy = SendProxyEntityHandleToInt);

// The scale multiplier of a bit count over a range (high - low).
float SendPropScaleMultiplier(int bits, float range);

// Most elements of an indexed table or a growable vector (the element
// names come from a fixed table of this many entries).
#define MAX_SENDPROP_INDEXED_ELEMENTS 256
// "000" .. "255".
const char *SendPropElementName(int index);

// ---------------------------------------------------------------------------
// Library-wide lists.

// Head of the recipient-proxy list (newest first).
extern RecipientProxyEntry *g_pRecipientProxyHead;
// What CServerGameDLL::GetSendProxyTable hands to the engine.
extern SendProxyTable g_SendProxyTable;

// ---------------------------------------------------------------------------
// Declaring tables.

// Runs a table builder from a static initialiser.
class CSendTableLoadBuilder
{
public:
	explicit CSendTableLoadBuilder(void (*build)()) { build(); }
};

// The send table object tableName and its build-once routine
// tableName##_BuildSendTable (call it before reading the table from another
// static initialiser).
#define DECLARE_SEND_TABLE(tableName) \
	extern SendPropTable tableName;    \
	void tableName##_BuildSendTable();

#define BEGIN_SEND_TABLE(tableName)           \
	SendPropTable tableName;                  \
	void tableName##_BuildSendTable()         \
	{                                         \
		static bool s_bBuilt = false;         \
		if (s_bBuilt)                         \
			return;                           \
		s_bBuilt = true;                      \
		static SendProp s_Props[] = {         \
			MakeSendPropInteger("should_never_see_this", 0, 4, -1, 0),

// Ends the builder only: a registration list that must build its tables in
// a fixed order (the temp entities) runs the builder itself.
#define END_SEND_TABLE_BUILDER(tableName)                                                      \
		};                                                                                     \
		tableName.Define(&s_Props[1], static_cast<int>(ARRAYSIZE(s_Props)) - 1, #tableName); \
	}

#define END_SEND_TABLE(tableName)   \
	END_SEND_TABLE_BUILDER(tableName) \
	static CSendTableLoadBuilder tableName##_LoadBuilder(tableName##_BuildSendTable);
