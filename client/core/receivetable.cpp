// Receive-table records, builders and proxies.
#include "client/core/receivetable.h"

#include <cstdarg>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/utlvector.h"

// ---------------------------------------------------------------------------
// The records.

ReceiveProp::ReceiveProp()
	: m_pVarName(nullptr), m_RecvType(RPT_Int), m_Flags(0), m_StringBufferSize(0), m_bInsideArray(false),
	  m_pExtraData(nullptr), m_pArrayProp(nullptr), m_ArrayLengthProxy(nullptr), m_ProxyFn(nullptr),
	  m_DataTableProxyFn(nullptr), m_pDataTable(nullptr), m_Offset(0), m_ElementStride(-1), m_nElements(1),
	  m_pParentArrayPropName(nullptr)
{
}

ReceivePropTable::ReceivePropTable()
	: m_pProps(nullptr), m_nProps(0), m_pDecoder(nullptr), m_pNetTableName(nullptr), m_bInitialized(false),
	  m_bInMainList(false)
{
}

// Keeps the props and name pointers without copying them, so both must outlive the table. The
// decoder and both flags are cleared, so a table that is set up again starts out as not
// initialised.
void ReceivePropTable::Setup(ReceiveProp *props, int count, const char *networkTableName)
{
	m_pProps = props;
	m_nProps = count;
	m_pDecoder = nullptr;
	m_pNetTableName = networkTableName;
	m_bInitialized = false;
	m_bInMainList = false;
}

namespace
{
// Every CUtlVector has the same layout whatever its element type: the
// growable-vector proxies read a field's element memory and count through
// one instantiation.
typedef CUtlVector<unsigned char> AnyVector;
// Reading another element type's vector as an AnyVector relies on matching layouts. A change that
// makes the size vary with the element type stops the build here.
static_assert(sizeof(CUtlVector<double>) == sizeof(AnyVector), "CUtlVector's layout depends on its element type");

// The offset counts bytes from the start of the receiving object, hence the cast to char before
// adding.
const AnyVector &VectorField(const void *object, const GrowableVectorExtra *extra)
{
	return *reinterpret_cast<const AnyVector *>(static_cast<const char *>(object) + extra->m_FieldOffset);
}

// The address of element (index) of the vector, or null when the vector
// holds no such element.
void *GrowableElementAddress(const void *object, const ReceiveProp *prop)
{
	const GrowableVectorExtra *extra = static_cast<const GrowableVectorExtra *>(prop->GetExtraData());
	// For generated vector elements the stride field holds the slot index, put there by
	// MakeReceivePropGrowableVector. The real stride in bytes is in the extra data.
	const int index = prop->GetElementStride();
	const AnyVector &vec = VectorField(object, extra);
	// The generated table has a property for each slot up to the maximum, while the vector may
	// hold fewer elements at the moment. With 3 elements, index 2 passes and index 3 gives null.
	if (index < 0 || index >= vec.Count())
		return nullptr;
	unsigned char *memory = const_cast<unsigned char *>(vec.Base());
	// Base() is a byte pointer here, so the index is scaled by hand: index 3 with a stride of 12
	// lands 36 bytes in.
	return memory + static_cast<ptrdiff_t>(index) * extra->m_ElementStride;
}

void CheckElementCount(const char *builder, const char *name, int count)
{
	// Element names come from a fixed table: more elements would have none.
	if (count < 0 || count > MAX_NETWORK_TABLE_ELEMENTS)
		Error("%s: %s has %d elements (0 to %d allowed)\n", builder, name ? name : "", count,
			MAX_NETWORK_TABLE_ELEMENTS);
}
} // namespace

// Only the format and its arguments shape the result; the leading pointer is never read. The new
// string is returned without being registered through KeepGeneratedArray, unlike the names the
// builders below generate.
char *AllocUniqueTableName(const void *ignored, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	char *copy = AllocFormattedStringV(format, args);
	va_end(args);
	return copy;
}

// ---------------------------------------------------------------------------
// Standard proxies.

void ReceiveProxy_IntToInt8(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<uint8 *>(out) = static_cast<uint8>(data->m_Value.m_Int);
}

// Keeps the low 16 bits: 65537 is stored as 1, and -1 as 0xFFFF, which a signed 16-bit field reads
// back as -1.
void ReceiveProxy_IntToInt16(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<uint16 *>(out) = static_cast<uint16>(data->m_Value.m_Int);
}

void ReceiveProxy_IntToInt32(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<int32 *>(out) = data->m_Value.m_Int;
}

void ReceiveProxy_FloatToFloat(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<float *>(out) = data->m_Value.m_Float;
}

// Writes 12 bytes at the destination, so the field must be three consecutive floats.
void ReceiveProxy_VectorToVector(const ReceiveProxyData *data, void *object, void *out)
{
	memcpy(out, data->m_Value.m_Vector, 3 * sizeof(float));
}

// Writes 16 bytes, one float more than the vector proxy, so it must not be put on a three-float
// field.
void ReceiveProxy_QuaternionToQuaternion(const ReceiveProxyData *data, void *object, void *out)
{
	memcpy(out, data->m_Value.m_Vector, 4 * sizeof(float));
}

void ReceiveProxy_StringToString(const ReceiveProxyData *data, void *object, void *out)
{
	// The limit comes from the property, where MakeReceivePropString stores it. A property made by
	// another builder keeps the size 0 and nothing is written.
	const int size = data->m_pRecvProp->GetStringBufferSize();
	if (size <= 0)
		return;
	char *buffer = static_cast<char *>(out);
	const char *text = data->m_Value.m_pString;
	if (text)
	{
		// Stops right after copying the terminator, so the source is not read past its end. With
		// size 4, "hi" copies three characters, while "hello" copies "hell" and the last position
		// is then overwritten, leaving "hel".
		for (int i = 0; i < size; ++i)
		{
			buffer[i] = text[i];
			if (!text[i])
				break;
		}
	}
	else
	{
		// A null text leaves an empty string in the field instead of its previous content.
		buffer[0] = '\0';
	}
	// Needed when the text filled the buffer without reaching its terminator; for a shorter text
	// it changes nothing visible.
	buffer[size - 1] = '\0';
}

void TableProxy_Static(const ReceiveProp *prop, void **out, void *object, int objectID)
{
	*out = object;
}

// The field at object is read as a pointer and its value handed on, so a null field yields a null
// nested object.
void TableProxy_Pointer(const ReceiveProp *prop, void **out, void *object, int objectID)
{
	*out = *static_cast<void **>(object);
}

// The initialiser is positional: the functions must stay in the order of the struct's members.
StandardReceiveProxies g_StandardReceiveProxies = {ReceiveProxy_IntToInt8, ReceiveProxy_IntToInt16,
	ReceiveProxy_IntToInt32, ReceiveProxy_FloatToFloat, ReceiveProxy_VectorToVector};

// ---------------------------------------------------------------------------
// Growable vectors.

void GrowableVectorLengthProxy(const ReceiveProxyData *data, void *object, void *out)
{
	const GrowableVectorExtra *extra = static_cast<const GrowableVectorExtra *>(data->m_pRecvProp->GetExtraData());
	// The length is the sender's word: never trust it past the declared size.
	int length = data->m_Value.m_Int;
	// With a maximum of 8, a received -3 becomes 0, 20 becomes 8 and 5 stays 5. The resize
	// function passes the number straight to SetCount, so this is where the bound is applied.
	if (length < 0)
		length = 0;
	else if (length > extra->m_MaxCount)
		length = extra->m_MaxCount;
	extra->m_pResizeFn(object, extra->m_FieldOffset, length);
}

// Reserves room for the maximum count before any length arrives, so later resizes within that
// maximum need not move the elements. The whole object is passed on, not the vector, because
// GrowableVectorLengthProxy adds the field offset itself.
void GrowableVectorCapacityProxy(const ReceiveProp *prop, void **out, void *object, int objectID)
{
	const GrowableVectorExtra *extra = static_cast<const GrowableVectorExtra *>(prop->GetExtraData());
	extra->m_pCapacityFn(object, extra->m_FieldOffset, extra->m_MaxCount);
	*out = object;
}

// Ignores out, since every generated element has offset 0, and works out the destination from the
// object and the slot index. The inner proxy receives the same data, so the property it sees is
// the generated copy, with settings such as the string buffer size carried over from the element
// property.
void GrowableVectorElementProxy(const ReceiveProxyData *data, void *object, void *out)
{
	const ReceiveProp *prop = data->m_pRecvProp;
	const GrowableVectorExtra *extra = static_cast<const GrowableVectorExtra *>(prop->GetExtraData());
	void *element = GrowableElementAddress(object, prop);
	if (element && extra->m_pElementValueProxy)
		extra->m_pElementValueProxy(data, object, element);
}

void GrowableVectorTableElementProxy(const ReceiveProp *prop, void **out, void *object, int objectID)
{
	const GrowableVectorExtra *extra = static_cast<const GrowableVectorExtra *>(prop->GetExtraData());
	void *element = GrowableElementAddress(object, prop);
	// The result is set to null explicitly, because the caller reads it whether or not an element
	// proxy ran.
	if (!element || !extra->m_pElementTableProxy)
	{
		*out = nullptr;
		return;
	}
	// The element's address takes the place of the object, so a TableProxy_Static element proxy
	// yields the element itself.
	extra->m_pElementTableProxy(prop, out, element, objectID);
}

// ---------------------------------------------------------------------------
// Builders.

ReceiveProp &MakeReceivePropInteger(ReceiveProp &prop, const char *name, int offset, int fieldSize, int flags,
	ReceiveVarProxyFn proxy)
{
	// Assigning a fresh record wipes everything set before. Fields the builder does not take, such
	// as the extra data, must therefore be set after this call.
	prop = ReceiveProp();
	prop.m_pVarName = name;
	prop.m_RecvType = RPT_Int;
	prop.m_Flags = flags;
	prop.m_Offset = offset;
	if (!proxy)
	{
		if (fieldSize == 2)
			proxy = ReceiveProxy_IntToInt16;
		else if (fieldSize == 4)
			proxy = ReceiveProxy_IntToInt32;
		else
			proxy = ReceiveProxy_IntToInt8;
	}
	prop.m_ProxyFn = proxy;
	return prop;
}

ReceiveProp &MakeReceivePropFloat(ReceiveProp &prop, const char *name, int offset, int fieldSize, int flags,
	ReceiveVarProxyFn proxy)
{
	prop = ReceiveProp();
	prop.m_pVarName = name;
	prop.m_RecvType = RPT_Float;
	prop.m_Flags = flags;
	prop.m_Offset = offset;
	prop.m_ProxyFn = proxy;
	return prop;
}

ReceiveProp &MakeReceivePropVector(ReceiveProp &prop, const char *name, int offset, int fieldSize, int flags,
	ReceiveVarProxyFn proxy)
{
	// Shares the float builder because the records differ only in type; the proxy is again stored
	// unchanged, with no default chosen for null.
	MakeReceivePropFloat(prop, name, offset, fieldSize, flags, proxy);
	prop.m_RecvType = RPT_Vector;
	return prop;
}

ReceiveProp &MakeReceivePropString(ReceiveProp &prop, const char *name, int offset, int bufferSize, int flags,
	ReceiveVarProxyFn proxy)
{
	MakeReceivePropFloat(prop, name, offset, bufferSize, flags, proxy);
	prop.m_RecvType = RPT_String;
	// This is the bound ReceiveProxy_StringToString works with; the size handed to the float
	// builder above is not stored.
	prop.m_StringBufferSize = bufferSize;
	return prop;
}

ReceiveProp &MakeReceivePropTable(ReceiveProp &prop, const char *name, int offset, int flags,
	ReceivePropTable *table, ReceiveTableProxyFn proxy)
{
	prop = ReceiveProp();
	prop.m_pVarName = name;
	prop.m_RecvType = RPT_DataTable;
	prop.m_Flags = flags;
	prop.m_Offset = offset;
	// The table is held by pointer, so it may be filled later but must outlive the property.
	prop.m_pDataTable = table;
	prop.m_DataTableProxyFn = proxy;
	return prop;
}

// Describes only the count and spacing; where the elements start and how one is decoded come from
// the element property placed just before it.
ReceiveProp &MakeReceivePropArray(ReceiveProp &prop, int elementCount, int elementStride, const char *name,
	ReceiveArrayLengthProxyFn lengthProxy)
{
	prop = ReceiveProp();
	prop.m_pVarName = name;
	prop.m_RecvType = RPT_Array;
	prop.m_nElements = elementCount;
	prop.m_ElementStride = elementStride;
	prop.m_ArrayLengthProxy = lengthProxy;
	return prop;
}

ReceiveProp &MakeReceivePropIndexedTable(ReceiveProp &prop, const char *name, int offset, int elementStride,
	int elementCount, const ReceiveProp &elementProp, ReceiveTableProxyFn proxy)
{
	// Must come before the allocation, which relies on a count that is neither negative nor beyond
	// the available names.
	CheckElementCount("MakeReceivePropIndexedTable", name, elementCount);
	const char *parentName = KeepGeneratedArray(AllocFormattedString("%s", name));
	ReceiveProp *elements = KeepGeneratedArray(new ReceiveProp[elementCount]);
	for (int i = 0; i < elementCount; ++i)
	{
		// Copies the whole element property first, then replaces only what differs per slot, so
		// type, flags and proxies stay those of the caller's element.
		elements[i] = elementProp;
		// Offsets are relative to the array's start, which the outer property holds: with a stride
		// of 12, element 2 gets 24.
		elements[i].m_Offset = i * elementStride;
		elements[i].m_pVarName = NetworkTableElementName(i);
		elements[i].m_pParentArrayPropName = parentName;
	}
	ReceivePropTable *table = KeepGenerated(new ReceivePropTable);
	// The table and the outer property keep the caller's name pointer itself, so name must live as
	// long as they do; only the parent name is a copy.
	table->Setup(elements, elementCount, name);
	return MakeReceivePropTable(prop, name, offset, 0, table, proxy);
}

ReceiveProp &MakeReceivePropGrowableVector(ReceiveProp &prop, const char *name, int offset, int elementStride,
	GrowableVectorResizeFn resizeFn, GrowableVectorCapacityFn capacityFn, int maxCount,
	const ReceiveProp &elementProp)
{
	CheckElementCount("MakeReceivePropGrowableVector", name, maxCount);
	// The offset stays 0 because the proxies locate the vector through the extra data. The table
	// is null until the generated one is attached at the end.
	MakeReceivePropTable(prop, name, 0, 0, nullptr, TableProxy_Static);

	// Exactly one of the two element proxy slots is taken from the element property, by its type;
	// the other is null.
	const bool elementIsTable = elementProp.GetType() == RPT_DataTable;
	// One record is shared by the length property, the capacity proxy's property and all the
	// elements.
	GrowableVectorExtra *extra = KeepGenerated(new GrowableVectorExtra);
	extra->m_pElementTableProxy = elementIsTable ? elementProp.GetDataTableProxyFn() : nullptr;
	extra->m_pElementValueProxy = elementIsTable ? nullptr : elementProp.GetProxyFn();
	extra->m_pResizeFn = resizeFn;
	extra->m_pCapacityFn = capacityFn;
	extra->m_ElementStride = elementStride;
	extra->m_FieldOffset = offset;
	extra->m_MaxCount = maxCount;

	// The length alone in its table; the engine receives it before the
	// elements, through the capacity proxy of "lengthproxy".
	ReceiveProp *lengthProp = KeepGenerated(new ReceiveProp);
	MakeReceivePropInteger(*lengthProp, KeepGeneratedArray(AllocFormattedString("lengthprop%d", maxCount)), 0, 0, 0,
		GrowableVectorLengthProxy);
	// Has to follow the builder call, which resets the record and would drop the pointer.
	lengthProp->m_pExtraData = extra;
	ReceivePropTable *lengthTable = KeepGenerated(new ReceivePropTable);
	lengthTable->Setup(lengthProp, 1, KeepGeneratedArray(AllocFormattedString("_LPT_%s_%d", name, maxCount)));

	// One record more than the elements, for "lengthproxy" in front. A maximum of 4 gives 5
	// records: index 0 for the length, 1 to 4 for "000" to "003".
	ReceiveProp *props = KeepGeneratedArray(new ReceiveProp[maxCount + 1]);
	MakeReceivePropTable(props[0], "lengthproxy", 0, 0, lengthTable, GrowableVectorCapacityProxy);
	props[0].m_pExtraData = extra;
	for (int i = 0; i < maxCount; ++i)
	{
		ReceiveProp &element = props[i + 1];
		element = elementProp;
		element.m_Offset = 0;
		element.m_pVarName = NetworkTableElementName(i);
		// Replaces any extra data the element property carried, so an element proxy cannot depend
		// on its own.
		element.m_pExtraData = extra;
		// Stores the slot index in the stride field, where GrowableElementAddress looks for it.
		element.m_ElementStride = i;
		if (elementIsTable)
			element.m_DataTableProxyFn = GrowableVectorTableElementProxy;
		else
			element.m_ProxyFn = GrowableVectorElementProxy;
	}
	ReceivePropTable *table = KeepGenerated(new ReceivePropTable);
	// The maximum is part of the name, so vectors of the same name but different maximums get
	// different tables: name "m_List" with 4 gives "_ST_m_List_4".
	table->Setup(props, maxCount + 1, KeepGeneratedArray(AllocFormattedString("_ST_%s_%d", name, maxCount)));
	prop.m_pDataTable = table;
	return prop;
}

ReceiveProp &MakeReceivePropIntegerWithProxy(ReceiveProp &prop, const char *name, int offset, int fieldSize,
	ReceiveVarProxyFn proxy)
{
	return MakeReceivePropInteger(prop, name, offset, fieldSize, 0, proxy);
}

ReceiveProp &MakeReceivePropIntegerDefault(ReceiveProp &prop, const char *name, int offset, int fieldSize)
{
	// The null proxy lets the integer builder choose by field size, so fieldSize must be the
	// field's true width.
	return MakeReceivePropInteger(prop, name, offset, fieldSize, 0, nullptr);
}

ReceiveProp &MakeReceivePropFloatDefault(ReceiveProp &prop, const char *name, int offset, int fieldSize)
{
	// Names the proxy explicitly, because the float builder would store a null one as it is.
	return MakeReceivePropFloat(prop, name, offset, fieldSize, 0, ReceiveProxy_FloatToFloat);
}
