// Receive tables: the records through which the engine decodes the
// networked state of client entities.
//
// Every networked client class describes its received fields as a named
// array of ReceiveProp records (a ReceivePropTable) matched to the server's
// send table by table name ("DT_" and the class) and property name. The
// engine reads these records in place: it decodes each incoming value and
// hands it to the property's proxy, which stores it into the client object.
// The field order of every record here is fixed; do not reorder or insert.
//
// The builders that fill the records and the standard proxies live in the
// client library (client/core/receivetable.h).
#pragma once

#include "tier0/platform.h"

class ReceiveProp;
struct ReceivePropTable;

// Property kinds, numbered as the server's send-property types.
enum ReceivePropType
{
	RPT_Int = 0,
	RPT_Float = 1,
	RPT_Vector = 2, // three floats
	RPT_String = 3,
	RPT_Array = 4,
	RPT_DataTable = 5,
};

// One received value, made by the engine: the property being received, then
// the value (an integer, a float, three floats or a text pointer).
struct ReceiveProxyData
{
	const ReceiveProp *m_pRecvProp;
	union
	{
		int32 m_Int;
		float m_Float;
		float m_Vector[4]; // three floats; the quaternion proxy reads four
		const char *m_pString;
	} m_Value;
	int32 m_iElement; // the element's index within its array; 0 for a property that is not an element
};

// Value proxy: (value record, receiving object, destination address); stores
// the received value.
typedef void (*ReceiveVarProxyFn)(const ReceiveProxyData *data, void *object, void *out);
// Data-table proxy: (property, out pointer, receiving object, object id);
// stores through the out pointer the object the nested table is received
// into (the engine then applies the nested table's offsets to it).
typedef void (*ReceiveTableProxyFn)(const ReceiveProp *prop, void **out, void *object, int objectID);
// Array length proxy: (receiving object, object id, received length).
typedef void (*ReceiveArrayLengthProxyFn)(void *object, int objectID, int currentLength);

// One received field. An empty property has no name, kind integer, no flags,
// no proxies and no nested table, offset 0, element stride -1 and element
// count 1.
class ReceiveProp
{
public:
	ReceiveProp();

	const char *GetName() const { return m_pVarName; }
	void SetName(const char *name) { m_pVarName = name; }
	ReceivePropType GetType() const { return static_cast<ReceivePropType>(m_RecvType); }
	void SetType(ReceivePropType type) { m_RecvType = type; }
	int GetFlags() const { return m_Flags; }
	void SetFlags(int flags) { m_Flags = flags; }
	int GetStringBufferSize() const { return m_StringBufferSize; }
	void SetStringBufferSize(int size) { m_StringBufferSize = size; }
	bool IsInsideArray() const { return m_bInsideArray; }
	void SetInsideArray() { m_bInsideArray = true; }

	const void *GetExtraData() const { return m_pExtraData; }
	void SetExtraData(const void *data) { m_pExtraData = data; }
	ReceiveProp *GetArrayProp() const { return m_pArrayProp; }
	void SetArrayProp(ReceiveProp *prop) { m_pArrayProp = prop; }
	ReceiveArrayLengthProxyFn GetArrayLengthProxy() const { return m_ArrayLengthProxy; }
	void SetArrayLengthProxy(ReceiveArrayLengthProxyFn proxy) { m_ArrayLengthProxy = proxy; }
	ReceiveVarProxyFn GetProxyFn() const { return m_ProxyFn; }
	void SetProxyFn(ReceiveVarProxyFn proxy) { m_ProxyFn = proxy; }
	ReceiveTableProxyFn GetDataTableProxyFn() const { return m_DataTableProxyFn; }
	void SetDataTableProxyFn(ReceiveTableProxyFn proxy) { m_DataTableProxyFn = proxy; }
	ReceivePropTable *GetDataTable() const { return m_pDataTable; }
	void SetDataTable(ReceivePropTable *table) { m_pDataTable = table; }
	int GetOffset() const { return m_Offset; }
	void SetOffset(int offset) { m_Offset = offset; }
	int GetElementStride() const { return m_ElementStride; }
	void SetElementStride(int stride) { m_ElementStride = stride; }
	int GetNumElements() const { return m_nElements; }
	void SetNumElements(int count) { m_nElements = count; }
	const char *GetParentArrayPropName() const { return m_pParentArrayPropName; }
	void SetParentArrayPropName(const char *name) { m_pParentArrayPropName = name; }

	const char *m_pVarName;                      // matched to the server's property name
	int32 m_RecvType;                            // ReceivePropType
	int32 m_Flags;                               // the server property's flags, passed through
	int32 m_StringBufferSize;                    // capacity of the receiving buffer (strings)
	bool m_bInsideArray;                         // set by the engine for array elements
	const void *m_pExtraData;                    // builder data (growable vectors)
	ReceiveProp *m_pArrayProp;                   // element property (arrays; filled by the engine)
	ReceiveArrayLengthProxyFn m_ArrayLengthProxy; // arrays
	ReceiveVarProxyFn m_ProxyFn;                 // value proxy
	ReceiveTableProxyFn m_DataTableProxyFn;      // data tables
	ReceivePropTable *m_pDataTable;              // data tables
	int32 m_Offset;                              // of the field in the receiving object
	int32 m_ElementStride;                       // -1 when not set
	int32 m_nElements;                           // 1 when not set
	const char *m_pParentArrayPropName;          // generated elements: the array's name
};

// A named array of received fields.
struct ReceivePropTable
{
	// All zero.
	ReceivePropTable();
	// Fills the properties, their count and the name; clears the rest.
	void Setup(ReceiveProp *props, int count, const char *networkTableName);

	int GetNumProps() const { return m_nProps; }
	ReceiveProp *GetProp(int index) const { return &m_pProps[index]; }
	const char *GetName() const { return m_pNetTableName; }

	ReceiveProp *m_pProps;
	int32 m_nProps;
	void *m_pDecoder;              // owned by the engine, null until it builds one
	const char *m_pNetTableName;   // "DT_" and the class, or a generated name
	bool m_bInitialized;           // set by the engine
	bool m_bInMainList;            // set by the engine
};

// The five standard value proxies the client hands to the engine, in this
// order: integer to 8 bits, to 16 bits, to 32 bits, float, vector.
struct StandardReceiveProxies
{
	ReceiveVarProxyFn m_Int8ToInt8;
	ReceiveVarProxyFn m_Int16ToInt16;
	ReceiveVarProxyFn m_Int32ToInt32;
	ReceiveVarProxyFn m_FloatToFloat;
	ReceiveVarProxyFn m_VectorToVector;
};
