/*
 * Builds the descriptions of networked fields and supplies the functions that read their values.
 * The builders fill a SendProp with type, range, flags and proxy; the proxy later turns the
 * field's memory into a SendProxyValue, or, for a sub-table, picks its data and recipients.
 * Indexed tables and growable vectors generate one property per element, kept on the heap because
 * the finished property points to them. In a growable vector the length table's proxy has to run
 * before those of the elements.
 */
#include "server/core/net/sendtable.h"

#include "game_shared/core/networktablenames.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "server/core/level/entitylist.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Records

SendProp::SendProp()
	: m_pMatchingReceiveProp(nullptr), m_Type(SPT_Int), m_nBits(0), m_flLowValue(0.0f), m_flHighValue(0.0f),
	  m_pElementProp(nullptr), m_pfnArrayLengthProxy(nullptr), m_nElements(1), m_nElementStride(-1),
	  m_pszExcludeOrParentName(nullptr), m_pszName(nullptr), m_flScaleMultiplier(0.0f), m_nFlags(0),
	  m_pfnValueProxy(nullptr), m_pfnTableProxy(nullptr), m_pNestedTable(nullptr), m_nOffset(0), m_pExtraData(nullptr)
{
}

SendProp::~SendProp()
{
}

// Counts the bits for a length from 0 up to and including m_nElements: 7 elements need 3 bits, 8
// need 4, since 8 is binary 1000. A count of 0 or less gives 0.
int SendProp::GetNumArrayLengthBits() const
{
	int bits = 0;
	for (uint32 n = m_nElements > 0 ? static_cast<uint32>(m_nElements) : 0; n != 0; n >>= 1)
		++bits;
	return bits;
}

SendPropTable::SendPropTable(SendProp *props, int count, const char *name)
{
	Define(props, count, name);
}

// Stores the pointers without copying, so the properties and the name must outlive the table.
// Defining a table again also forgets its m_pPrecalc pointer and clears both engine flags.
void SendPropTable::Define(SendProp *props, int count, const char *name)
{
	m_pProps = props;
	m_nProps = count;
	m_pszName = name;
	m_pPrecalc = nullptr;
	m_EngineFlags[0] = 0;
	m_EngineFlags[1] = 0;
}

// Zero-initialised before any static constructor runs, so entries built at
// load in any order find a valid list.
RecipientProxyEntry *g_pRecipientProxyHead = nullptr;

// Goes to the front of the list, so the entry constructed last is found first. The list links the
// object itself, which must stay at its address while the list is in use.
RecipientProxyEntry::RecipientProxyEntry(SendTableProxyFn proxy) : m_pfnProxy(proxy), m_pNext(g_pRecipientProxyHead)
{
	g_pRecipientProxyHead = this;
}

// ---------------------------------------------------------------------------
// Standard value proxies

void SendProxyInt8(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = *static_cast<const int8 *>(data);
}

void SendProxyInt16(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = *static_cast<const int16 *>(data);
}

void SendProxyInt32(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = *static_cast<const int32 *>(data);
}

void SendProxyUInt8(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = *static_cast<const uint8 *>(data);
}

// Widens without a sign: the bytes 0xFFFF become 65535, where SendProxyInt16 gives -1.
void SendProxyUInt16(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = *static_cast<const uint16 *>(data);
}

void SendProxyUInt32(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	// Same bits as SendProxyInt32; kept a separate function (by address the
	// engine knows it sends an unsigned value).
	memcpy(&out->m_Int, data, sizeof(uint32));
}

void SendProxyFloat(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	memcpy(&out->m_Float, data, sizeof(float));
}

void SendProxyVector(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	memcpy(out->m_Vector, data, 3 * sizeof(float));
}

// Wraps an angle into the range from 0 to just below 360, in steps of about 0.0055 degrees. 90
// becomes 16384 and comes back as 90; -90 becomes -16384, whose low 16 bits are 49152, and comes
// back as 270.
float SendProxyQuantizeAngle16(float degrees)
{
	// 182.04445 is the float nearest 65536 / 360; 0.0054931640625 is 360 / 65536.
	const float product = degrees * 182.04445f;
	// The low 16 bits of the product truncated toward zero, without overflow:
	// a float of magnitude 2^39 or more is a multiple of 2^16, so products too
	// large for 64 bits have low bits 0, as has NaN.
	int64 truncated = 0;
	// The limit lies just below 2^63, beyond which the conversion to int64 would be undefined. NaN
	// fails the comparison too and leaves 0.
	if (std::fabs(product) < 9.2e18f)
		truncated = static_cast<int64>(product);
	const uint32 low16 = static_cast<uint32>(static_cast<uint64>(truncated) & 0xFFFFu);
	return static_cast<float>(low16) * 0.0054931640625f;
}

void SendProxyAngle16(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Float = SendProxyQuantizeAngle16(*static_cast<const float *>(data));
}

void SendProxyAngles16(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	const float *angles = static_cast<const float *>(data);
	out->m_Vector[0] = SendProxyQuantizeAngle16(angles[0]);
	out->m_Vector[1] = SendProxyQuantizeAngle16(angles[1]);
	out->m_Vector[2] = SendProxyQuantizeAngle16(angles[2]);
}

// Sends the address of the field itself, so the field must be a character array inside the
// structure, not a pointer to text.
void SendProxyString(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_pString = static_cast<const char *>(data);
}

void SendProxyNone(const SendProp *, const void *, const void *, SendProxyValue *, int, int)
{
}

int32 SendPropEntityHandleValue(const CBaseEntityList &list, const CBaseHandle &handle)
{
	// The lookup makes a handle whose entity is gone go out as no entity.
	if (!handle.IsValid() || !list.LookupEntity(handle))
		return SENDPROP_INVALID_EHANDLE;
	// Only networked entities (entries below MAX_EDICTS) fit the 11 index
	// bits; a larger entry would run into the serial bits and name another
	// entity on the client.
	if (handle.GetEntryIndex() >= MAX_EDICTS)
		return SENDPROP_INVALID_EHANDLE;
	const uint32 value = handle.ToInt();
	// Entry 5 with serial 3 gives 5 + 3 * 2048 = 6149. Only the low 10 bits of the serial are
	// kept, so serials 1024 apart look the same to the client.
	return static_cast<int32>((value & ENT_ENTRY_MASK) | (((value >> NUM_ENT_ENTRY_BITS) & 0x3FF) << 11));
}

void SendProxyEntityHandleToInt(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	out->m_Int = data ? SendPropEntityHandleValue(gEntList, *static_cast<const CBaseHandle *>(data))
					  : SENDPROP_INVALID_EHANDLE;
}

// ---------------------------------------------------------------------------
// Standard table proxies

const void *SendProxyTablePassThrough(const SendProp *, const void *, const void *data, SendProxyRecipients *, int)
{
	return data;
}

// The property's offset must lead to a pointer to the sub-object, not to the sub-object itself. A
// null pointer is returned as it is.
const void *SendProxyTableDereference(const SendProp *, const void *, const void *data, SendProxyRecipients *, int)
{
	return *static_cast<const void *const *>(data);
}

const void *SendProxyTableOwnerOnly(const SendProp *, const void *, const void *data, SendProxyRecipients *recipients,
	int objectID)
{
	recipients->ClearAllRecipients();
	// Recipients count from 0, so object 1 goes to recipient 0. This fits only a player's own
	// entity, whose index is also its client index.
	recipients->SetRecipient(objectID - 1);
	return data;
}

// ---------------------------------------------------------------------------
// Growable vectors

namespace
{
const GrowableVectorInfo *GrowableInfo(const SendProp *prop)
{
	return static_cast<const GrowableVectorInfo *>(prop->GetExtraData());
}

// The vector inside the owning structure. Every CUtlVector has the same
// layout whatever its element type, so its count and memory are read through
// the byte form; elements are addressed with the recorded element size.
const CUtlVector<uint8> &GrowableVectorIn(const void *structBase, const GrowableVectorInfo *info)
{
	return *reinterpret_cast<const CUtlVector<uint8> *>(static_cast<const char *>(structBase) + info->m_nVectorOffset);
}
} // namespace

void SendProxyGrowableLength(const SendProp *prop, const void *structBase, const void *, SendProxyValue *out, int, int)
{
	const GrowableVectorInfo *info = GrowableInfo(prop);
	const int count = GrowableVectorIn(structBase, info).Count();
	// The length field has just enough bits for the maximum, and there are no element slots beyond
	// it: with a maximum of 10, a vector of 14 sends 10.
	out->m_Int = count < info->m_nMaxElements ? count : info->m_nMaxElements;
}

void SendProxyGrowableElement(const SendProp *prop, const void *structBase, const void *, SendProxyValue *out, int,
	int objectID)
{
	const GrowableVectorInfo *info = GrowableInfo(prop);
	const CUtlVector<uint8> &vec = GrowableVectorIn(structBase, info);
	const int index = prop->GetElementStride();
	if (index < vec.Count())
	{
		// The element's proxy gets the vector as its structure base and the element's address as
		// its data; slot 3 of 12-byte elements starts at byte 36.
		info->m_pfnElementValueProxy(prop, &vec, vec.Base() + index * info->m_nElementSize, out, 0, objectID);
		return;
	}
	// A slot past the current count sends zeros, because its memory may not be allocated or may
	// hold a removed element.
	memset(static_cast<void *>(out), 0, sizeof(*out));
}

const void *SendProxyGrowableReserve(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *, int)
{
	const GrowableVectorInfo *info = GrowableInfo(prop);
	// The const is cast away because reserving may reallocate the vector inside the object being
	// sent. That can move the elements, so the element proxies fetch Base() anew on each call.
	info->m_pfnEnsureCapacity(const_cast<void *>(structBase), info->m_nVectorOffset, info->m_nMaxElements);
	return data;
}

const void *SendProxyGrowableElementTable(const SendProp *prop, const void *structBase, const void *,
	SendProxyRecipients *recipients, int objectID)
{
	const GrowableVectorInfo *info = GrowableInfo(prop);
	const CUtlVector<uint8> &vec = GrowableVectorIn(structBase, info);
	// The reserve proxy of the length table ran first and made room for every
	// slot up to the maximum.
	return info->m_pfnElementTableProxy(prop, &vec, vec.Base() + prop->GetElementStride() * info->m_nElementSize,
		recipients, objectID);
}

// ---------------------------------------------------------------------------
// Builders

float SendPropScaleMultiplier(int bits, float range)
{
	// The largest whole number the field can carry, 255 for 8 bits; for 32 bits it is one less
	// than the uint32 maximum. 32 needs its own case because 32 & 31 is 0, which would make the
	// top 0.
	const double top = bits == 32 ? 4294967294.0 : static_cast<double>((1u << (bits & 31)) - 1u);
	const double r = range;
	// A multiplier passes when (multiplier x range) does not exceed the top,
	// neither as a real number nor truncated to an integer.
	auto passes = [top, r](float multiplier) {
		const double product = static_cast<double>(multiplier) * r;
		// Negated so that NaN is refused as well. A range of 0 makes the multiplier infinite and
		// the product NaN; the factors then fail too, and the result is 0.
		if (!(product <= top))
			return false;
		return product < 0.0 ? false : static_cast<double>(static_cast<uint64>(product)) <= top;
	};
	// 8 bits over a range of 100 give 2.55, which takes the high end to about 255. Narrowing to
	// float can round upward, and the high end would then exceed the field.
	const float m = static_cast<float>(top / r);
	if (passes(m))
		return m;
	// Each factor applies to m itself, not to the candidate before it, and the mildest comes
	// first, so as little resolution as possible is lost.
	static const float s_Factors[] = {0.9999f, 0.99f, 0.9f, 0.8f, 0.7f};
	for (float factor : s_Factors)
	{
		const float candidate = m * factor;
		if (passes(candidate))
			return candidate;
	}
	return 0.0f;
}

namespace
{
bool IsPassThroughTableProxy(SendTableProxyFn proxy)
{
	return proxy == SendProxyTablePassThrough || proxy == SendProxyTableDereference;
}

// The flags under which the float and vector encodings ignore the bit count.
const int kFlagsIgnoringBits = SPROP_COORD | SPROP_NOSCALE | SPROP_NORMAL;

// Fills the range, the no-scale flag and the multiplier shared by the float,
// vector and angle builders.
void SetScaledRange(SendProp &prop, int bits, int flags, float low, float high)
{
	// 32 bits hold a whole float, so nothing is gained by scaling. The float and vector builders
	// then see the flag and set the bit count to 0; the angle builders leave it at 32.
	if (bits == 32)
		flags |= SPROP_NOSCALE;
	prop.m_nBits = bits;
	prop.m_flLowValue = low;
	prop.m_flHighValue = high;
	prop.m_nFlags = flags;
	prop.m_flScaleMultiplier = SendPropScaleMultiplier(bits, high - low);
}
} // namespace

const char *SendPropElementName(int index)
{
	return NetworkTableElementName(index);
}

SendProp MakeSendPropInteger(const char *name, int offset, int fieldSize, int bits, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_Int;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	// Without a bit count the whole field is sent, 16 bits for a 2-byte field.
	prop.m_nBits = bits > 0 ? bits : 8 * fieldSize;
	prop.m_flLowValue = 0.0f;
	prop.m_flHighValue = 0.0f;

	// The default follows the field size; any size other than 2 or 4 is read as a single byte.
	if (!proxy)
	{
		if (fieldSize == 2)
			proxy = SendProxyInt16;
		else if (fieldSize == 4)
			proxy = SendProxyInt32;
		else
			proxy = SendProxyInt8;
	}
	// Swaps only the three standard signed proxies, also when the caller passed one of them by
	// name. Any other proxy stays and has to deliver an unsigned value itself.
	if (flags & SPROP_UNSIGNED)
	{
		if (proxy == SendProxyInt8)
			proxy = SendProxyUInt8;
		else if (proxy == SendProxyInt16)
			proxy = SendProxyUInt16;
		else if (proxy == SendProxyInt32)
			proxy = SendProxyUInt32;
	}
	prop.m_nFlags = flags;
	prop.m_pfnValueProxy = proxy;
	return prop;
}

SendProp MakeSendPropFloat(const char *name, int offset, int, int bits, int flags, float low, float high,
	SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_Float;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_pfnValueProxy = proxy;

	// The default high becomes 2 to the power of the bit count, 1024 for 10 bits. The mask keeps
	// the shift defined for 32 and for the -1 of time values.
	if (high == SENDPROP_DEFAULT_HIGH_VALUE)
		high = static_cast<float>(1u << (bits & 31));
	// Takes one step off an end of the range. From 0 to 1024 with 10 bits the step is 1: rounding
	// down ends the range at 1023, so 1023 steps cover it and the multiplier is exactly 1.
	// Rounding up starts it at 1 instead. If both flags are set, rounding down wins.
	if (flags & (SPROP_ROUNDDOWN | SPROP_ROUNDUP))
	{
		const float step = (high - low) / static_cast<float>(std::ldexp(1.0, bits));
		if (flags & SPROP_ROUNDDOWN)
			high -= step;
		else
			low += step;
	}
	SetScaledRange(prop, bits, flags, low, high);
	// Tests the property's flags, not the argument, because SetScaledRange may have added
	// SPROP_NOSCALE.
	if (prop.m_nFlags & kFlagsIgnoringBits)
		prop.m_nBits = 0;
	return prop;
}

// One bit count and one range serve all three components. The range is used as given, without the
// default high and the rounding shift of MakeSendPropFloat.
SendProp MakeSendPropVector(const char *name, int offset, int, int bits, int flags, float low, float high,
	SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_Vector;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_pfnValueProxy = proxy;
	SetScaledRange(prop, bits, flags, low, high);
	if (prop.m_nFlags & kFlagsIgnoringBits)
		prop.m_nBits = 0;
	return prop;
}

// The range is fixed, so the proxy has to bring the angle into 0 to 360 first, as SendProxyAngle16
// does. 16 bits give a multiplier of 65535 / 360, about 182.04.
SendProp MakeSendPropAngle(const char *name, int offset, int, int bits, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_Float;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_pfnValueProxy = proxy;
	SetScaledRange(prop, bits, flags, 0.0f, 360.0f);
	return prop;
}

SendProp MakeSendPropAngleVector(const char *name, int offset, int, int bits, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_Vector;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_pfnValueProxy = proxy;
	SetScaledRange(prop, bits, flags, 0.0f, 360.0f);
	return prop;
}

SendProp MakeSendPropString(const char *name, int offset, int, int flags, SendVarProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_String;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_nFlags = flags;
	prop.m_pfnValueProxy = proxy;
	return prop;
}

SendProp MakeSendPropArray(int elementCount, int elementStride, const char *name, ArrayLengthSendProxyFn lengthProxy)
{
	SendProp prop;
	prop.m_Type = SPT_Array;
	prop.m_pszName = name;
	prop.m_nElements = elementCount;
	prop.m_nElementStride = elementStride;
	prop.m_pfnArrayLengthProxy = lengthProxy;
	// The array property has no value of its own, so its proxy writes nothing.
	prop.m_pfnValueProxy = SendProxyNone;
	return prop;
}

SendProp MakeSendPropTable(const char *name, int offset, SendPropTable *table, SendTableProxyFn proxy)
{
	SendProp prop;
	prop.m_Type = SPT_DataTable;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_pNestedTable = table;
	prop.m_pfnTableProxy = proxy;
	// At offset 0 a passed-through table starts at its owner's address, which gets the stronger
	// flag. Elsewhere the two standard proxies are marked as always yielding. Any other proxy gets
	// no flag, since it may return null or narrow the recipients.
	if (proxy == SendProxyTablePassThrough && offset == 0)
		prop.m_nFlags = SPROP_EMBEDDED_AT_ZERO;
	else if (IsPassThroughTableProxy(proxy))
		prop.m_nFlags = SPROP_PROXY_ALWAYS_YIELDS;
	return prop;
}

// Only names a property of another table that is to be left out. The type stays SPT_Int from the
// constructor and there is no proxy, so code walking the properties has to test SPROP_EXCLUDE
// before it uses either.
SendProp MakeSendPropExclusion(const char *tableName, const char *propName)
{
	SendProp prop;
	prop.m_nFlags = SPROP_EXCLUDE;
	prop.m_pszExcludeOrParentName = tableName;
	prop.m_pszName = propName;
	return prop;
}

SendProp MakeSendPropIndexedTable(const char *name, int offset, int elementStride, int elementCount,
	const SendProp &elementProp, SendTableProxyFn proxy)
{
	// Element names come from a fixed table; more elements would have none.
	if (elementCount < 0 || elementCount > MAX_SENDPROP_INDEXED_ELEMENTS)
		Error("MakeSendPropIndexedTable: %s has %d elements (0 to %d allowed)\n", name, elementCount,
			MAX_SENDPROP_INDEXED_ELEMENTS);

	SendProp prop;
	prop.m_Type = SPT_DataTable;
	prop.m_pszName = name;
	prop.m_nOffset = offset;
	prop.m_pfnTableProxy = proxy;
	if (IsPassThroughTableProxy(proxy))
		prop.m_nFlags = SPROP_PROXY_ALWAYS_YIELDS;
	// Copied to the heap because elementProp may be a temporary that ends with the caller's
	// expression.
	prop.m_pElementProp = KeepGenerated(new SendProp(elementProp));

	const char *parentName = KeepGeneratedArray(AllocFormattedString("%s", name));
	SendProp *elements = KeepGeneratedArray(new SendProp[elementCount]);
	for (int i = 0; i < elementCount; ++i)
	{
		elements[i] = elementProp;
		// Relative to the start of the array, whose own offset is in the outer property: with a
		// stride of 4, element 3 is at 12.
		elements[i].m_nOffset = i * elementStride;
		elements[i].m_pszName = NetworkTableElementName(i);
		// Here the field names the array the element belongs to; in an exclusion it names the
		// table instead.
		elements[i].m_pszExcludeOrParentName = parentName;
	}
	prop.m_pNestedTable = KeepGenerated(new SendPropTable(elements, elementCount, name));
	return prop;
}

// Describes a vector of changing size as a table of fixed shape: the length first, then maxCount
// element slots, used or not. A maximum of 4 gives five properties. They share one
// GrowableVectorInfo, through which their proxies find the vector from the owning structure.
SendProp MakeSendPropGrowableVector(const char *name, int vectorOffset, int elementSize,
	EnsureCapacityFn ensureCapacity, int maxCount, const SendProp &elementProp, SendTableProxyFn proxy)
{
	if (maxCount < 0 || maxCount > MAX_SENDPROP_INDEXED_ELEMENTS)
		Error("MakeSendPropGrowableVector: %s has a maximum of %d elements (0 to %d allowed)\n", name, maxCount,
			MAX_SENDPROP_INDEXED_ELEMENTS);

	SendProp prop;
	prop.m_Type = SPT_DataTable;
	prop.m_pszName = name;
	prop.m_nOffset = 0; // the vector's own offset goes into the info
	prop.m_pfnTableProxy = proxy;
	if (IsPassThroughTableProxy(proxy))
		prop.m_nFlags = SPROP_PROXY_ALWAYS_YIELDS;

	const bool elementIsTable = elementProp.GetType() == SPT_DataTable;
	GrowableVectorInfo *info = KeepGenerated(new GrowableVectorInfo);
	// Just one of the two element proxies is set; the loop below gives each slot the growable
	// proxy that calls that one.
	info->m_pfnElementTableProxy = elementIsTable ? elementProp.GetDataTableProxyFn() : nullptr;
	info->m_pfnElementValueProxy = elementIsTable ? nullptr : elementProp.GetProxyFn();
	info->m_pfnEnsureCapacity = ensureCapacity;
	info->m_nElementSize = elementSize;
	info->m_nVectorOffset = vectorOffset;
	info->m_nMaxElements = maxCount;

	// The length, in as many bits as the maximum needs, alone in its table.
	int lengthBits = 0;
	// The length can equal the maximum, so 8 needs 4 bits. A maximum of 0 leaves 0 bits, which
	// MakeSendPropInteger turns into the full 32.
	for (int n = maxCount; n > 0; n >>= 1)
		++lengthBits;
	SendProp *lengthProp = KeepGenerated(new SendProp(MakeSendPropInteger(
		KeepGeneratedArray(AllocFormattedString("lengthprop%d", maxCount)), 0, 4,
		lengthBits, SPROP_UNSIGNED, SendProxyGrowableLength)));
	lengthProp->SetExtraData(info);
	SendPropTable *lengthTable = KeepGenerated(
		new SendPropTable(lengthProp, 1, KeepGeneratedArray(AllocFormattedString("_LPT_%s_%d", name, maxCount))));

	// The length table first, so its reserve proxy runs before any element's.
	SendProp *props = KeepGeneratedArray(new SendProp[maxCount + 1]);
	props[0] = MakeSendPropTable("lengthproxy", 0, lengthTable, SendProxyGrowableReserve);
	// The reserve proxy reads the info from its own property, so setting it on lengthProp alone
	// would not be enough.
	props[0].SetExtraData(info);
	for (int i = 0; i < maxCount; ++i)
	{
		SendProp &element = props[i + 1];
		element = elementProp;
		element.m_nOffset = 0;
		element.m_pszName = NetworkTableElementName(i);
		element.m_pExtraData = info;
		// Holds the slot number here, not a distance in bytes. The element proxies read it back
		// with GetElementStride(), as every slot has offset 0.
		element.m_nElementStride = i;
		if (elementIsTable)
		{
			element.m_pfnTableProxy = SendProxyGrowableElementTable;
			// Replaces the copied flags: SPROP_EMBEDDED_AT_ZERO from an element table at offset 0
			// would be untrue for a slot that lies in the vector's memory.
			element.m_nFlags = SPROP_PROXY_ALWAYS_YIELDS;
		}
		else
		{
			element.m_pfnValueProxy = SendProxyGrowableElement;
		}
	}
	prop.m_pNestedTable = KeepGenerated(
		new SendPropTable(props, maxCount + 1, KeepGeneratedArray(AllocFormattedString("_ST_%s_%d", name, maxCount))));
	return prop;
}

SendProp MakeSendPropBool(const char *name, int offset, int fieldSize)
{
	// Unsigned, because a signed field of one bit could hold only 0 and -1.
	return MakeSendPropInteger(name, offset, fieldSize, 1, SPROP_UNSIGNED, nullptr);
}

SendProp MakeSendPropEntityHandle(const char *name, int offset, int flags, int fieldSize, SendVarProxyFn proxy)
{
	// 21 bits are the 11 index bits and 10 serial bits packed by SendPropEntityHandleValue. The
	// unsigned flag is forced so that the top serial bit is not taken for a sign.
	return MakeSendPropInteger(name, offset, fieldSize, 21, flags | SPROP_UNSIGNED, proxy);
}

// ---------------------------------------------------------------------------
// The table handed to the engine (constant-initialised: valid before any
// static constructor runs).

SendProxyTable g_SendProxyTable = {
	SendProxyInt8,
	SendProxyInt16,
	SendProxyInt32,
	SendProxyUInt8,
	SendProxyUInt16,
	SendProxyUInt32,
	SendProxyFloat,
	SendProxyVector,
	SendProxyTablePassThrough,
	SendProxyTableOwnerOnly,
	&g_pRecipientProxyHead,
};
