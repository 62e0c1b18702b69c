// Send tables: the records through which the engine encodes the networked
// state of server entities.
//
// Every networked class describes its sent fields as a named array of
// SendProp records (a SendPropTable). The engine reads these records in
// place: it walks the tables, calls each property's proxy to fetch the value
// and encodes it with the property's type, bit count, range and flags. The
// field order of every record here is fixed; do not reorder or insert.
//
// The builders that fill the records and the standard proxies live in the
// server library (server/core/sendtable.h).
#pragma once

#include "tier0/platform.h"

class SendProp;
struct SendPropTable;

// Property types.
enum SendPropType
{
	SPT_Int = 0,
	SPT_Float = 1,
	SPT_Vector = 2, // three floats
	SPT_String = 3,
	SPT_Array = 4,
	SPT_DataTable = 5,
};

// Property flags, as the engine reads them.
#define SPROP_UNSIGNED (1 << 0)        // unsigned integer
#define SPROP_COORD (1 << 1)           // world-coordinate encoding; bit count and range ignored
#define SPROP_NOSCALE (1 << 2)         // raw 32-bit float; bit count and range ignored
#define SPROP_ROUNDDOWN (1 << 3)       // high value lowered by one step before scaling
#define SPROP_ROUNDUP (1 << 4)         // low value raised by one step (only without SPROP_ROUNDDOWN)
#define SPROP_NORMAL (1 << 5)          // unit-normal vector encoding; bit count ignored
#define SPROP_EXCLUDE (1 << 6)         // exclusion entry
#define SPROP_PROXY_ALWAYS_YIELDS (1 << 9) // table proxy is a standard pass-through one
#define SPROP_CHANGES_OFTEN (1 << 10)  // changes nearly every tick
#define SPROP_EMBEDDED_AT_ZERO (1 << 12) // sub-table embedded at offset 0 behind SendProxyTablePassThrough

// High value that the float builder replaces by 2^bits.
#define SENDPROP_DEFAULT_HIGH_VALUE (-121121.125f)

// The clients a sub-table goes to: 256 bits, bit n for the client whose
// player entity index is n + 1. The engine hands it to every table proxy,
// which may narrow it.
struct SendProxyRecipients
{
	uint32 m_Bits[8];

	void SetAllRecipients()
	{
		for (uint32 &word : m_Bits)
			word = 0xFFFFFFFFu;
	}
	void ClearAllRecipients()
	{
		for (uint32 &word : m_Bits)
			word = 0;
	}
	// client: bit number (player entity index - 1), 0 .. 255; others are ignored.
	void SetRecipient(int client)
	{
		if (client >= 0 && client < 256)
			m_Bits[client >> 5] |= 1u << (client & 31);
	}
	void ClearRecipient(int client)
	{
		if (client >= 0 && client < 256)
			m_Bits[client >> 5] &= ~(1u << (client & 31));
	}
	bool IsRecipient(int client) const
	{
		return client >= 0 && client < 256 && (m_Bits[client >> 5] & (1u << (client & 31))) != 0;
	}
};

// The value a value proxy produces: an integer, a float, three floats or a
// text pointer in the leading bytes; the last word is the engine's.
struct SendProxyValue
{
	union
	{
		int32 m_Int;
		float m_Float;
		float m_Vector[3];
		const char *m_pString;
	};
	int32 m_EngineWord;
};

// Value proxy: (property, structure base, address of the field, value to
// fill, element index, object id = entity index).
typedef void (*SendVarProxyFn)(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
// Table proxy: (property, structure base, address of the field, recipients,
// object id) -> the data to encode with the nested table, or null to send
// nothing.
typedef const void *(*SendTableProxyFn)(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// Array length proxy: (structure base, object id) -> the number of elements to send.
typedef int (*ArrayLengthSendProxyFn)(const void *structBase, int objectID);
// Grows the CUtlVector vectorOffset bytes into the structure to hold count
// elements, zero-filling the slots past its count (the count is unchanged).
typedef void (*EnsureCapacityFn)(void *structBase, int vectorOffset, int count);

// One networked field.
class SendProp
{
public:
	SendProp();
	virtual ~SendProp();
	SendProp(const SendProp &) = default;
	SendProp &operator=(const SendProp &) = default;

	const char *GetName() const { return m_pszName; }
	SendPropType GetType() const { return static_cast<SendPropType>(m_Type); }
	int GetNumBits() const { return m_nBits; }
	float GetLowValue() const { return m_flLowValue; }
	float GetHighValue() const { return m_flHighValue; }
	float GetScaleMultiplier() const { return m_flScaleMultiplier; }

	int GetOffset() const { return m_nOffset; }
	void SetOffset(int offset) { m_nOffset = offset; }
	SendVarProxyFn GetProxyFn() const { return m_pfnValueProxy; }
	void SetProxyFn(SendVarProxyFn fn) { m_pfnValueProxy = fn; }
	SendTableProxyFn GetDataTableProxyFn() const { return m_pfnTableProxy; }
	void SetDataTableProxyFn(SendTableProxyFn fn) { m_pfnTableProxy = fn; }
	SendPropTable *GetDataTable() const { return m_pNestedTable; }
	void SetDataTable(SendPropTable *table) { m_pNestedTable = table; }
	// Word 10 carries either the excluded base table's name (exclusion
	// entries) or the array's field name (elements of an indexed table).
	const char *GetExcludeDTName() const { return m_pszExcludeOrParentName; }
	void SetExcludeDTName(const char *name) { m_pszExcludeOrParentName = name; }
	const char *GetParentArrayPropName() const { return m_pszExcludeOrParentName; }
	void SetParentArrayPropName(const char *name) { m_pszExcludeOrParentName = name; }
	SendProp *GetArrayProp() const { return m_pElementProp; }
	void SetArrayProp(SendProp *prop) { m_pElementProp = prop; }
	ArrayLengthSendProxyFn GetArrayLengthProxy() const { return m_pfnArrayLengthProxy; }
	void SetArrayLengthProxy(ArrayLengthSendProxyFn fn) { m_pfnArrayLengthProxy = fn; }
	int GetFlags() const { return m_nFlags; }
	void SetFlags(int flags) { m_nFlags = flags; }
	const void *GetExtraData() const { return m_pExtraData; }
	void SetExtraData(const void *data) { m_pExtraData = data; }
	int GetNumElements() const { return m_nElements; }
	int GetElementStride() const { return m_nElementStride; }
	bool IsExcludeProp() const { return (m_nFlags & SPROP_EXCLUDE) != 0; }

	// Bits needed to send an array's length: floor(log2(element count)) + 1.
	int GetNumArrayLengthBits() const;

	// The layout the engine reads; keep the order.
	void *m_pMatchingReceiveProp;          // engine's, while it matches tables; never set here
	int32 m_Type;                          // SendPropType
	int32 m_nBits;                         // 0 where the encoding ignores it
	float m_flLowValue;
	float m_flHighValue;
	SendProp *m_pElementProp;              // indexed tables: heap copy of the element description
	ArrayLengthSendProxyFn m_pfnArrayLengthProxy;
	int32 m_nElements;                     // 1, or the element count of an array
	int32 m_nElementStride;                // -1 when not an array; element index in growable vectors
	const char *m_pszExcludeOrParentName;  // excluded table name / parent array name
	const char *m_pszName;
	float m_flScaleMultiplier;             // maps (value - low) onto the integer range of the bit count
	int32 m_nFlags;                        // SPROP_*
	SendVarProxyFn m_pfnValueProxy;        // empty for data tables
	SendTableProxyFn m_pfnTableProxy;      // data tables only
	SendPropTable *m_pNestedTable;         // data tables only
	int32 m_nOffset;                       // negative: one component of a vector field
	const void *m_pExtraData;              // GrowableVectorInfo of growable vectors
};

// A named array of properties.
struct SendPropTable
{
	// Empty. Constant-initialised, so a table defined by another static
	// initialiser before this object's turn is never cleared again.
	constexpr SendPropTable() = default;
	SendPropTable(SendProp *props, int count, const char *name);
	void Define(SendProp *props, int count, const char *name);

	const char *GetName() const { return m_pszName; }
	int GetNumProps() const { return m_nProps; }
	SendProp *GetProp(int i) const { return &m_pProps[i]; }

	SendProp *m_pProps = nullptr;
	int32 m_nProps = 0;
	const char *m_pszName = nullptr;
	void *m_pPrecalc = nullptr;            // engine's
	uint8 m_EngineFlags[2] = {0, 0};       // engine's
};

// Shared by every property generated for one growable-vector field.
struct GrowableVectorInfo
{
	SendTableProxyFn m_pfnElementTableProxy; // element property is a data table
	SendVarProxyFn m_pfnElementValueProxy;   // otherwise
	EnsureCapacityFn m_pfnEnsureCapacity;
	int32 m_nElementSize;                    // bytes
	int32 m_nVectorOffset;                   // of the CUtlVector in the owning structure
	int32 m_nMaxElements;
};

// A table proxy that returns either the field address it was given or null,
// never another address (it may narrow the recipients or suppress the
// sub-table). Entries are static objects that prepend themselves to a
// library-wide list at load; the engine reads the list through
// SendProxyTable.
class RecipientProxyEntry
{
public:
	explicit RecipientProxyEntry(SendTableProxyFn proxy);

	SendTableProxyFn m_pfnProxy;
	RecipientProxyEntry *m_pNext;
};

// The standard proxies, as handed to the engine (the engine recognises them
// by address), and the list of recipient proxies.
struct SendProxyTable
{
	SendVarProxyFn m_pfnInt8;
	SendVarProxyFn m_pfnInt16;
	SendVarProxyFn m_pfnInt32;
	SendVarProxyFn m_pfnUInt8;
	SendVarProxyFn m_pfnUInt16;
	SendVarProxyFn m_pfnUInt32;
	SendVarProxyFn m_pfnFloat;
	SendVarProxyFn m_pfnVector;
	SendTableProxyFn m_pfnTablePassThrough;
	SendTableProxyFn m_pfnTableOwnerOnly;
	RecipientProxyEntry **m_ppRecipientProxies; // address of the list head
};
