/*
 * Checks the path from an object's memory to the network: builders describe fields as properties,
 * properties form tables, and proxies read the fields into wire values. Records defined at file
 * scope link themselves into global lists while the program loads, and the list tests find them
 * again by address. For growable vectors the generated tables are walked in the engine's order,
 * where the reserve proxy has to run before the slots are read. Proxy results are written over a
 * filled pattern, so a value left unwritten shows up. Properties with generated tables are static,
 * because those tables are not freed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "spewcapture.h"
#include "tier1/strtools.h"

namespace
{
// Stands for a proxy outside the standard set. The builder test compares its address to see that
// it is not swapped for a standard one.
void CustomIntProxy(const SendProp *, const void *, const void *, SendProxyValue *out, int, int)
{
	out->m_Int = 77;
}

// Hands the data through like the standard pass-through, but has its own address. Builders choose
// flags by address, so they treat it as unknown and set none.
const void *CustomTableProxy(const SendProp *, const void *, const void *data, SendProxyRecipients *, int)
{
	return data;
}

const void *SecondCustomTableProxy(const SendProp *, const void *, const void *, SendProxyRecipients *, int)
{
	return nullptr;
}

// Recipient proxies registered at load, as a class's source would.
RecipientProxyEntry s_FirstRecipientProxy(CustomTableProxy);
// The order of these two definitions matters: objects in one source file are constructed from top
// to bottom, and the list test expects this later one in front.
RecipientProxyEntry s_SecondRecipientProxy(SecondCustomTableProxy);

// Network classes registered at load; two names differ only in case.
SendPropTable s_SortTableA, s_SortTableB1, s_SortTableB2, s_SortTableC;
// Registered as B1, C, A, B2, which is not sorted, so the list has to sort them. B1 must stay
// before B2, as their names are equal apart from case.
CServerClassRecord s_SortRecordB1("ZyrTestSortB", &s_SortTableB1);
CServerClassRecord s_SortRecordC("zyrTestSortC", &s_SortTableC);
CServerClassRecord s_SortRecordA("zyrtestsortA", &s_SortTableA);
CServerClassRecord s_SortRecordB2("ZYRTESTSORTB", &s_SortTableB2);

// Supplies offsets for the table declared below. The tests create no object of this type.
struct SendTableTestObject
{
	int32 m_iValue;
	float m_flSpeed;
	uint8 m_bFlag;
};
} // namespace

// A class table declared with the declaration macros.
DECLARE_SEND_TABLE(DT_ZyrSendTableTest)
BEGIN_SEND_TABLE(DT_ZyrSendTableTest)
	MakeSendPropInteger("m_iValue", offsetof(SendTableTestObject, m_iValue), 4, 8, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flSpeed", offsetof(SendTableTestObject, m_flSpeed), 4, 12, 0, 0.0f, 1024.0f),
	MakeSendPropBool("m_bFlag", offsetof(SendTableTestObject, m_bFlag), 1),
END_SEND_TABLE(DT_ZyrSendTableTest)
IMPLEMENT_SERVER_CLASS_RECORD(CZyrSendTableTest, DT_ZyrSendTableTest)

// ---------------------------------------------------------------------------
// Builders

TEST(SendProp, EmptyPropertyHasOneElementAndNoStride)
{
	// The state builders start from. Note the two defaults that are not zero or null: one element,
	// and a stride of -1 for none.
	SendProp prop;
	EXPECT_EQ(prop.m_pMatchingReceiveProp, nullptr);
	EXPECT_EQ(prop.m_Type, SPT_Int);
	EXPECT_EQ(prop.m_nBits, 0);
	EXPECT_EQ(prop.m_flLowValue, 0.0f);
	EXPECT_EQ(prop.m_flHighValue, 0.0f);
	EXPECT_EQ(prop.m_pElementProp, nullptr);
	EXPECT_EQ(prop.m_pfnArrayLengthProxy, nullptr);
	EXPECT_EQ(prop.m_nElements, 1);
	EXPECT_EQ(prop.m_nElementStride, -1);
	EXPECT_EQ(prop.m_pszExcludeOrParentName, nullptr);
	EXPECT_EQ(prop.m_pszName, nullptr);
	EXPECT_EQ(prop.m_flScaleMultiplier, 0.0f);
	EXPECT_EQ(prop.m_nFlags, 0);
	EXPECT_EQ(prop.m_pfnValueProxy, nullptr);
	EXPECT_EQ(prop.m_pfnTableProxy, nullptr);
	EXPECT_EQ(prop.m_pNestedTable, nullptr);
	EXPECT_EQ(prop.m_nOffset, 0);
	EXPECT_EQ(prop.m_pExtraData, nullptr);
}

TEST(SendProp, IntegerBuilderPicksBitsAndProxy)
{
	// A bit count of 0 or less means the full size, so 3 bytes give 24 bits. With no proxy given,
	// sizes 1, 2 and 4 pick the proxy of that width, and other sizes such as 3 and 8 fall back to
	// SendProxyInt8.
	struct Case
	{
		int size, bits, flags;
		SendVarProxyFn given;
		int expectBits;
		SendVarProxyFn expectProxy;
	} cases[] = {
		{2, 0, 0, nullptr, 16, SendProxyInt16},
		{2, -1, 0, nullptr, 16, SendProxyInt16},
		{2, -1, SPROP_UNSIGNED, nullptr, 16, SendProxyUInt16},
		{3, 0, 0, nullptr, 24, SendProxyInt8},
		{1, 8, SPROP_UNSIGNED, nullptr, 8, SendProxyUInt8},
		{4, 6, 0, nullptr, 6, SendProxyInt32},
		{4, 32, SPROP_UNSIGNED, nullptr, 32, SendProxyUInt32},
		{8, -1, 0, nullptr, 64, SendProxyInt8},
		// A given standard proxy is mapped by the unsigned flag whatever the size.
		{4, 11, SPROP_UNSIGNED, SendProxyInt16, 11, SendProxyUInt16},
		// Any other proxy stays.
		{4, 8, SPROP_UNSIGNED, CustomIntProxy, 8, CustomIntProxy},
		{4, 8, SPROP_UNSIGNED | SPROP_CHANGES_OFTEN, SendProxyFloat, 8, SendProxyFloat},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "size " << c.size << " bits " << c.bits << " flags " << c.flags);
		SendProp prop = MakeSendPropInteger("m_iTest", 12, c.size, c.bits, c.flags, c.given);
		EXPECT_EQ(prop.GetType(), SPT_Int);
		EXPECT_STREQ(prop.GetName(), "m_iTest");
		EXPECT_EQ(prop.GetOffset(), 12);
		EXPECT_EQ(prop.GetNumBits(), c.expectBits);
		// The flags come out as they went in: the unsigned flag steers the choice of proxy and the
		// builder adds none.
		EXPECT_EQ(prop.GetFlags(), c.flags);
		EXPECT_EQ(prop.GetProxyFn(), c.expectProxy);
		EXPECT_EQ(prop.GetLowValue(), 0.0f);
		EXPECT_EQ(prop.GetHighValue(), 0.0f);
	}
}

TEST(SendProp, FloatBuilderRangeFlagsAndBits)
{
	// One step is the range divided by 2^bits. For -512 to 512 in 10 bits that is 1024 / 1024 = 1,
	// so rounding up lifts the low bound to -511. With both rounding flags set, rounding down wins
	// and the low bound stays.
	struct Case
	{
		int bits, flags;
		float low, high;
		int expectBits, expectFlags;
		float expectLow, expectHigh;
	} cases[] = {
		// The default high value is 2^bits; rounding flags move one bound one step.
		{8, 0, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 8, 0, 0.0f, 256.0f},
		{8, SPROP_ROUNDDOWN, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 8, SPROP_ROUNDDOWN, 0.0f, 255.0f},
		{8, SPROP_ROUNDUP, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 8, SPROP_ROUNDUP, 1.0f, 256.0f},
		{8, SPROP_ROUNDDOWN | SPROP_ROUNDUP, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 8, SPROP_ROUNDDOWN | SPROP_ROUNDUP,
			0.0f, 255.0f},
		{10, SPROP_ROUNDUP, -512.0f, 512.0f, 10, SPROP_ROUNDUP, -511.0f, 512.0f},
		{12, SPROP_UNSIGNED, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 12, SPROP_UNSIGNED, 0.0f, 4096.0f},
		// 32 bits: no scaling, bit count cleared.
		{32, 0, 0.0f, 100.0f, 0, SPROP_NOSCALE, 0.0f, 100.0f},
		// Coordinate and normal encodings ignore the bit count.
		{0, SPROP_COORD, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 0, SPROP_COORD, 0.0f, 1.0f},
		{10, SPROP_COORD, 0.0f, 50.0f, 0, SPROP_COORD, 0.0f, 50.0f},
		{10, SPROP_NORMAL, -1.0f, 1.0f, 0, SPROP_NORMAL, -1.0f, 1.0f},
		{10, SPROP_NOSCALE, 0.0f, 1.0f, 0, SPROP_NOSCALE, 0.0f, 1.0f},
		// The shift count of the default high value is taken modulo 32.
		{-1, SPROP_NOSCALE, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, 0, SPROP_NOSCALE, 0.0f, 2147483648.0f},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "bits " << c.bits << " flags " << c.flags << " high " << c.high);
		// A count of -1 shifts by 31 when the default high value is worked out, giving 2^31. With
		// 0 bits the same rule gives 2^0 = 1.
		SendProp prop = MakeSendPropFloat("m_flTest", 8, 4, c.bits, c.flags, c.low, c.high);
		EXPECT_EQ(prop.GetType(), SPT_Float);
		EXPECT_EQ(prop.GetNumBits(), c.expectBits);
		EXPECT_EQ(prop.GetFlags(), c.expectFlags);
		EXPECT_EQ(prop.GetLowValue(), c.expectLow);
		EXPECT_EQ(prop.GetHighValue(), c.expectHigh);
		EXPECT_EQ(prop.GetProxyFn(), SendProxyFloat);
	}
	// The multiplier is computed with the bit count before it is cleared.
	SendProp shadow = MakeSendPropFloat("m_flShadowCastDistance", 0, 4, 12, SPROP_UNSIGNED, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyFloat);
	// 12 bits hold at most 4095 and the default high value is 2^12 = 4096, so the full range is
	// scaled by 4095 / 4096.
	EXPECT_EQ(shadow.GetScaleMultiplier(), 4095.0f / 4096.0f);
}

TEST(SendProp, VectorBuilderKeepsHighValueAndSkipsRounding)
{
	SendProp origin = MakeSendPropVector("m_vecOrigin", 0, 12, -1, SPROP_COORD | SPROP_CHANGES_OFTEN, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyVector);
	EXPECT_EQ(origin.GetType(), SPT_Vector);
	// Unlike the float builder, the vector builder leaves the default marker in place instead of
	// turning it into 2^bits.
	EXPECT_EQ(origin.GetHighValue(), SENDPROP_DEFAULT_HIGH_VALUE);
	EXPECT_EQ(origin.GetLowValue(), 0.0f);
	EXPECT_EQ(origin.GetNumBits(), 0);
	EXPECT_EQ(origin.GetFlags(), SPROP_COORD | SPROP_CHANGES_OFTEN);

	// The same flags on a float would pull the high bound down to 255. Here both bounds stay and
	// the multiplier is 255 / 256.
	SendProp rounded = MakeSendPropVector("m_vecRounded", 0, 12, 8, SPROP_ROUNDDOWN | SPROP_ROUNDUP, 0.0f, 256.0f);
	EXPECT_EQ(rounded.GetLowValue(), 0.0f);
	EXPECT_EQ(rounded.GetHighValue(), 256.0f);
	EXPECT_EQ(rounded.GetNumBits(), 8);
	EXPECT_EQ(rounded.GetScaleMultiplier(), 255.0f / 256.0f);

	// 32 bits are handled as for floats: the value goes unscaled and the count is cleared.
	SendProp raw = MakeSendPropVector("m_vecRaw", 0, 12, 32, 0, 0.0f, 1.0f);
	EXPECT_EQ(raw.GetFlags(), SPROP_NOSCALE);
	EXPECT_EQ(raw.GetNumBits(), 0);
}

TEST(SendProp, AngleBuildersKeepTheirBitCount)
{
	// 32 bits add the no-scale flag as for floats, but the count stays 32 instead of being
	// cleared. The range is fixed at 0 to 360.
	SendProp angle = MakeSendPropAngle("m_flYaw", 4, 4, 32, 0, SendProxyAngle16);
	EXPECT_EQ(angle.GetType(), SPT_Float);
	EXPECT_EQ(angle.GetNumBits(), 32);
	EXPECT_EQ(angle.GetFlags(), SPROP_NOSCALE);
	EXPECT_EQ(angle.GetLowValue(), 0.0f);
	EXPECT_EQ(angle.GetHighValue(), 360.0f);

	SendProp rotation = MakeSendPropAngleVector("m_angRotation", 8, 12, 13, SPROP_CHANGES_OFTEN, SendProxyAngles16);
	EXPECT_EQ(rotation.GetType(), SPT_Vector);
	EXPECT_EQ(rotation.GetNumBits(), 13);
	EXPECT_EQ(rotation.GetFlags(), SPROP_CHANGES_OFTEN);
	EXPECT_EQ(rotation.GetLowValue(), 0.0f);
	EXPECT_EQ(rotation.GetHighValue(), 360.0f);
	// The top value for 13 bits is 2^13 - 1 = 8191. The quotient is formed in double and then
	// narrowed, and the comparison is exact, so the expected value is formed the same way.
	EXPECT_EQ(rotation.GetScaleMultiplier(), static_cast<float>(8191.0 / 360.0));
	EXPECT_EQ(rotation.GetProxyFn(), SendProxyAngles16);

	// Flags that clear the bit count of floats and vectors leave angles alone.
	SendProp coordAngle = MakeSendPropAngle("m_flCoordAngle", 0, 4, 10, SPROP_COORD | SPROP_NORMAL);
	EXPECT_EQ(coordAngle.GetNumBits(), 10);
}

TEST(SendProp, ScaleMultiplierBacksOffWhenRoundingOvershootsTheTop)
{
	// Exact fits keep the plain quotient.
	EXPECT_EQ(SendPropScaleMultiplier(8, 255.0f), 1.0f);
	// (2^10 - 1) / 2 = 511.5 is exact as a float, and 511.5 * 2 gives 1023 again, so no backing
	// off is needed.
	EXPECT_EQ(SendPropScaleMultiplier(10, 2.0f), 511.5f);
	// (2^31 - 1) / 1 rounds up to 2^31 as a float, which overshoots the top:
	// the first backed-off candidate is taken.
	EXPECT_EQ(SendPropScaleMultiplier(31, 1.0f), 2147483648.0f * 0.9999f);
	// 32 bits use 0xFFFFFFFE as the top.
	EXPECT_EQ(SendPropScaleMultiplier(32, 1.0f), 4294967296.0f * 0.9999f);
	// A zero range has no valid multiplier.
	EXPECT_EQ(SendPropScaleMultiplier(8, 0.0f), 0.0f);
}

TEST(SendProp, StringArrayAndExclusionBuilders)
{
	SendProp text = MakeSendPropString("m_szText", 24, 64, SPROP_UNSIGNED, SendProxyString);
	EXPECT_EQ(text.GetType(), SPT_String);
	EXPECT_EQ(text.GetOffset(), 24);
	EXPECT_EQ(text.GetFlags(), SPROP_UNSIGNED);
	EXPECT_EQ(text.GetProxyFn(), SendProxyString);

	// A lambda without captures converts to a plain function pointer. The comparison below needs
	// the cast to name that type.
	auto lengthProxy = [](const void *, int) { return 3; };
	SendProp array = MakeSendPropArray(64, 4, "m_flexWeight", lengthProxy);
	EXPECT_EQ(array.GetType(), SPT_Array);
	EXPECT_STREQ(array.GetName(), "m_flexWeight");
	EXPECT_EQ(array.GetNumElements(), 64);
	EXPECT_EQ(array.GetElementStride(), 4);
	EXPECT_EQ(array.GetArrayLengthProxy(), static_cast<ArrayLengthSendProxyFn>(lengthProxy));
	// The array property has a do-nothing value proxy, and this builder links no element property.
	EXPECT_EQ(array.GetProxyFn(), SendProxyNone);
	EXPECT_EQ(array.GetArrayProp(), nullptr);

	// An exclusion carries two names: the table in which to look and the property to leave out of
	// it.
	SendProp exclusion = MakeSendPropExclusion("DT_BaseEntity", "m_vecOrigin");
	EXPECT_EQ(exclusion.GetFlags(), SPROP_EXCLUDE);
	EXPECT_TRUE(exclusion.IsExcludeProp());
	EXPECT_STREQ(exclusion.GetExcludeDTName(), "DT_BaseEntity");
	EXPECT_STREQ(exclusion.GetName(), "m_vecOrigin");
}

TEST(SendProp, ArrayLengthBits)
{
	// The length runs from 0 to the maximum inclusive. Four elements need the values 0 to 4 and so
	// 3 bits; 15 fits in 4 bits, while 16 takes 5.
	const int cases[][2] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {15, 4}, {16, 5}, {64, 7}, {256, 9}};
	for (const auto &c : cases)
		EXPECT_EQ(MakeSendPropArray(c[0], 4, "a").GetNumArrayLengthBits(), c[1]) << c[0];
}

TEST(SendProp, TableBuilderFlagsFollowTheProxyAndOffset)
{
	SendPropTable nested;
	// The pass-through proxy at offset 0 leaves the address as it is and gets the embedded flag;
	// at another offset it gets the always-yields flag. Dereferencing gets that flag at either
	// offset. Proxies that may narrow the recipients or return null get neither.
	struct Case
	{
		int offset;
		SendTableProxyFn proxy;
		int expectFlags;
	} cases[] = {
		{0, SendProxyTablePassThrough, SPROP_EMBEDDED_AT_ZERO},
		{4, SendProxyTablePassThrough, SPROP_PROXY_ALWAYS_YIELDS},
		{0, SendProxyTableDereference, SPROP_PROXY_ALWAYS_YIELDS},
		{8, SendProxyTableDereference, SPROP_PROXY_ALWAYS_YIELDS},
		{0, SendProxyTableOwnerOnly, 0},
		{0, CustomTableProxy, 0},
	};
	for (const Case &c : cases)
	{
		SendProp prop = MakeSendPropTable("m_Local", c.offset, &nested, c.proxy);
		EXPECT_EQ(prop.GetType(), SPT_DataTable);
		EXPECT_EQ(prop.GetFlags(), c.expectFlags) << "offset " << c.offset;
		EXPECT_EQ(prop.GetOffset(), c.offset);
		EXPECT_EQ(prop.GetDataTable(), &nested);
		EXPECT_EQ(prop.GetDataTableProxyFn(), c.proxy);
		// A table property has no value proxy. Its table proxy is kept in a separate field.
		EXPECT_EQ(prop.GetProxyFn(), nullptr);
	}
}

TEST(SendProp, HandleAndBoolBuilders)
{
	SendProp owner = MakeSendPropEntityHandle("m_hOwnerEntity", 40, SPROP_NOSCALE, -1, SendProxyEntityHandleToInt);
	EXPECT_EQ(owner.GetType(), SPT_Int);
	EXPECT_EQ(owner.GetNumBits(), 21);
	EXPECT_EQ(owner.GetFlags(), SPROP_NOSCALE | SPROP_UNSIGNED);
	EXPECT_EQ(owner.GetProxyFn(), SendProxyEntityHandleToInt);

	SendProp flag = MakeSendPropBool("m_bAlternateSorting", 3, 1);
	EXPECT_EQ(flag.GetNumBits(), 1);
	EXPECT_EQ(flag.GetFlags(), SPROP_UNSIGNED);
	EXPECT_EQ(flag.GetProxyFn(), SendProxyUInt8);
}

// ---------------------------------------------------------------------------
// Generated tables (kept in static properties, as a class's table keeps them:
// generated tables live as long as the library)

TEST(SendProp, IndexedTableGeneratesOneNamedElementPerIndex)
{
	SendProp element = MakeSendPropFloat("m_flValues", 0, 4, 10, 0, 0.0f, 1.0f);
	static const SendProp prop = MakeSendPropIndexedTable("m_flValues", 100, 8, 3, element);
	EXPECT_EQ(prop.GetType(), SPT_DataTable);
	EXPECT_STREQ(prop.GetName(), "m_flValues");
	EXPECT_EQ(prop.GetOffset(), 100);
	EXPECT_EQ(prop.GetFlags(), SPROP_PROXY_ALWAYS_YIELDS);
	EXPECT_EQ(prop.GetDataTableProxyFn(), SendProxyTablePassThrough);
	ASSERT_NE(prop.GetArrayProp(), nullptr);
	// The property keeps its own copy of the element, so the caller's local may go out of scope.
	EXPECT_NE(prop.GetArrayProp(), &element);
	EXPECT_EQ(prop.GetArrayProp()->GetNumBits(), 10);

	const SendPropTable *table = prop.GetDataTable();
	ASSERT_NE(table, nullptr);
	EXPECT_STREQ(table->GetName(), "m_flValues");
	ASSERT_EQ(table->GetNumProps(), 3);
	const char *names[] = {"000", "001", "002"};
	// Element offsets count from the array's start, and the 100 stays on the outer property.
	// Element 2 is therefore found at 100 + 2 * 8 = 116.
	for (int i = 0; i < 3; ++i)
	{
		const SendProp *p = table->GetProp(i);
		EXPECT_STREQ(p->GetName(), names[i]);
		EXPECT_EQ(p->GetOffset(), i * 8);
		EXPECT_STREQ(p->GetParentArrayPropName(), "m_flValues");
		EXPECT_EQ(p->GetType(), SPT_Float);
		EXPECT_EQ(p->GetNumBits(), 10);
		EXPECT_EQ(p->GetProxyFn(), SendProxyFloat);
	}
	EXPECT_EQ(table->m_pPrecalc, nullptr);

	// Other table proxies leave the flags clear; the element table may hold 256.
	static const SendProp full = MakeSendPropIndexedTable("m_iFull", 0, 4, 256, MakeSendPropInteger("m_iFull", 0, 4), CustomTableProxy);
	EXPECT_EQ(full.GetFlags(), 0);
	// 256 is the largest count accepted. The last element is 255, at offset 255 * 4 = 1020, and
	// its name still fits three digits.
	ASSERT_EQ(full.GetDataTable()->GetNumProps(), 256);
	EXPECT_STREQ(full.GetDataTable()->GetProp(255)->GetName(), "255");
	EXPECT_EQ(full.GetDataTable()->GetProp(255)->GetOffset(), 1020);
}

TEST(SendProp, IndexedTableAndGrowableVectorRefuseMoreThan256Elements)
{
	// 257 is the first count refused. Both builders name the property in the message, and a
	// negative count is refused like one that is too large.
	SendProp element = MakeSendPropInteger("e", 0, 4);
	EXPECT_FATAL_ERROR(MakeSendPropIndexedTable("m_iTooMany", 0, 4, 257, element),
		"MakeSendPropIndexedTable: m_iTooMany has 257 elements (0 to 256 allowed)\n");
	EXPECT_FATAL_ERROR(MakeSendPropIndexedTable("m_iNegative", 0, 4, -1, element),
		"MakeSendPropIndexedTable: m_iNegative has -1 elements (0 to 256 allowed)\n");
	EXPECT_FATAL_ERROR(MakeSendPropGrowableVector("m_Vec", 0, 4, GrowableVectorEnsureCapacity<int32>, 300, element),
		"MakeSendPropGrowableVector: m_Vec has a maximum of 300 elements (0 to 256 allowed)\n");
}

TEST(SendProp, GrowableVectorGeneratesLengthAndSlotTables)
{
	SendProp element = MakeSendPropInteger("m_Values", 0, 4, 7, SPROP_UNSIGNED);
	static const SendProp prop = MakeSendPropGrowableVector("m_Values", 16, 4, GrowableVectorEnsureCapacity<int32>, 15, element);
	EXPECT_EQ(prop.GetType(), SPT_DataTable);
	EXPECT_STREQ(prop.GetName(), "m_Values");
	// The outer offset is 0 because the vector's own offset, 16, moves into the shared info
	// record. The proxies below it start from the object and need that offset themselves.
	EXPECT_EQ(prop.GetOffset(), 0);
	EXPECT_EQ(prop.GetFlags(), SPROP_PROXY_ALWAYS_YIELDS);

	const SendPropTable *table = prop.GetDataTable();
	ASSERT_NE(table, nullptr);
	EXPECT_STREQ(table->GetName(), "_ST_m_Values_15");
	// One length property followed by 15 slots, so slot i is property i + 1.
	ASSERT_EQ(table->GetNumProps(), 16);

	const SendProp *lengthProxy = table->GetProp(0);
	EXPECT_STREQ(lengthProxy->GetName(), "lengthproxy");
	EXPECT_EQ(lengthProxy->GetType(), SPT_DataTable);
	EXPECT_EQ(lengthProxy->GetOffset(), 0);
	EXPECT_EQ(lengthProxy->GetDataTableProxyFn(), SendProxyGrowableReserve);
	// One info record serves the length property and the slots; the checks below expect the same
	// pointer in each.
	const GrowableVectorInfo *info = static_cast<const GrowableVectorInfo *>(lengthProxy->GetExtraData());
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->m_nMaxElements, 15);
	EXPECT_EQ(info->m_nElementSize, 4);
	EXPECT_EQ(info->m_nVectorOffset, 16);
	EXPECT_EQ(info->m_pfnEnsureCapacity, static_cast<EnsureCapacityFn>(GrowableVectorEnsureCapacity<int32>));
	// The element's own proxy is kept here, because the slots carry a wrapper in its place. It is
	// the unsigned 32-bit one, chosen from size 4 and the unsigned flag.
	EXPECT_EQ(info->m_pfnElementValueProxy, SendProxyUInt32);
	EXPECT_EQ(info->m_pfnElementTableProxy, nullptr);

	const SendPropTable *lengthTable = lengthProxy->GetDataTable();
	ASSERT_NE(lengthTable, nullptr);
	EXPECT_STREQ(lengthTable->GetName(), "_LPT_m_Values_15");
	ASSERT_EQ(lengthTable->GetNumProps(), 1);
	const SendProp *length = lengthTable->GetProp(0);
	EXPECT_STREQ(length->GetName(), "lengthprop15");
	// Lengths 0 to 15 fit in 4 bits. The maximum of 16 at the end of this test needs 5.
	EXPECT_EQ(length->GetNumBits(), 4);
	EXPECT_EQ(length->GetFlags(), SPROP_UNSIGNED);
	EXPECT_EQ(length->GetProxyFn(), SendProxyGrowableLength);
	EXPECT_EQ(length->GetExtraData(), info);

	for (int i = 0; i < 15; ++i)
	{
		const SendProp *slot = table->GetProp(i + 1);
		char name[8];
		V_FormatToBuffer(name, sizeof(name), "%03d", i);
		EXPECT_STREQ(slot->GetName(), name);
		EXPECT_EQ(slot->GetOffset(), 0);
		// The stride field holds the slot's index here, not a distance in bytes. With the offset
		// at 0, this is how the wrapper proxy knows which element to fetch.
		EXPECT_EQ(slot->GetElementStride(), i);
		EXPECT_EQ(slot->GetExtraData(), info);
		EXPECT_EQ(slot->GetProxyFn(), SendProxyGrowableElement);
		EXPECT_EQ(slot->GetNumBits(), 7);
		EXPECT_EQ(slot->GetFlags(), SPROP_UNSIGNED);
	}

	// One more element needs one more length bit.
	static const SendProp sixteen = MakeSendPropGrowableVector("m_Values", 16, 4, GrowableVectorEnsureCapacity<int32>, 16, element);
	EXPECT_STREQ(sixteen.GetDataTable()->GetName(), "_ST_m_Values_16");
	EXPECT_EQ(sixteen.GetDataTable()->GetProp(0)->GetDataTable()->GetProp(0)->GetNumBits(), 5);
}

TEST(SendProp, GrowableVectorOfTablesUsesTheElementTableProxy)
{
	// Static like the property below, whose slots keep a pointer to it.
	static SendPropTable layerTable;
	SendProp element = MakeSendPropTable("m_Layers", 0, &layerTable, CustomTableProxy);
	static const SendProp prop = MakeSendPropGrowableVector("m_Layers", 8, 24, GrowableVectorEnsureCapacity<int32>, 3, element,
		CustomTableProxy);
	// The custom proxy on the outer property leaves its flags clear. The slots inside still get
	// the always-yields flag, whatever the element's proxy is.
	EXPECT_EQ(prop.GetFlags(), 0);
	EXPECT_EQ(prop.GetDataTableProxyFn(), CustomTableProxy);
	const SendPropTable *table = prop.GetDataTable();
	ASSERT_EQ(table->GetNumProps(), 4);
	const GrowableVectorInfo *info = static_cast<const GrowableVectorInfo *>(table->GetProp(0)->GetExtraData());
	// Elements that are tables fill the table proxy and leave the value proxy null; elements that
	// are plain values do the reverse.
	EXPECT_EQ(info->m_pfnElementTableProxy, CustomTableProxy);
	EXPECT_EQ(info->m_pfnElementValueProxy, nullptr);
	for (int i = 1; i <= 3; ++i)
	{
		const SendProp *slot = table->GetProp(i);
		EXPECT_EQ(slot->GetFlags(), SPROP_PROXY_ALWAYS_YIELDS);
		EXPECT_EQ(slot->GetDataTableProxyFn(), SendProxyGrowableElementTable);
		EXPECT_EQ(slot->GetDataTable(), &layerTable);
	}
}

namespace
{
// The leading member moves the vector away from offset 0, so a proxy that ignored the vector's
// offset would read the wrong memory.
struct GrowableOwner
{
	int32 m_iPad;
	CUtlVector<int32> m_Values;
};

// Walks a growable vector's generated tables the way the engine does: the
// outer table proxy, the reserve proxy of the length table, the length, then
// each slot.
struct GrowableSnapshot
{
	int length;
	std::vector<int32> slots;
};

// Takes the owner by reference because sending changes it: the reserve step may enlarge the
// vector's storage. The count stays as it was.
GrowableSnapshot SendGrowable(const SendProp &prop, GrowableOwner &owner)
{
	SendProxyRecipients recipients;
	recipients.SetAllRecipients();
	const void *base = prop.GetDataTableProxyFn()(&prop, &owner, &owner, &recipients, 3);
	const SendPropTable *table = prop.GetDataTable();
	const SendProp *lengthProxy = table->GetProp(0);
	// This must come before the slots are read, as it makes room for the maximum number of
	// elements. It returns the base unchanged.
	const void *lengthBase = lengthProxy->GetDataTableProxyFn()(lengthProxy, base, base, &recipients, 3);
	EXPECT_EQ(lengthBase, base);

	GrowableSnapshot snapshot;
	SendProxyValue value;
	const SendProp *length = lengthProxy->GetDataTable()->GetProp(0);
	length->GetProxyFn()(length, lengthBase, lengthBase, &value, 0, 3);
	snapshot.length = value.m_Int;
	for (int i = 1; i < table->GetNumProps(); ++i)
	{
		const SendProp *slot = table->GetProp(i);
		// Refilled before each slot, so that a zero in the snapshot was written by the proxy and
		// is not left over from the slot before.
		memset(&value, 0xAB, sizeof(value));
		slot->GetProxyFn()(slot, base, base, &value, 0, 3);
		snapshot.slots.push_back(value.m_Int);
	}
	return snapshot;
}
} // namespace

TEST(SendProp, GrowableVectorSendsItsCountAndZerosPastIt)
{
	SendProp element = MakeSendPropInteger("m_Values", 0, 4, 16, 0);
	static const SendProp prop = MakeSendPropGrowableVector("m_Values", offsetof(GrowableOwner, m_Values), sizeof(int32),
		GrowableVectorEnsureCapacity<int32>, 5, element);

	GrowableOwner owner;
	owner.m_iPad = 0;
	owner.m_Values.AddToTail(10);
	owner.m_Values.AddToTail(-20);
	owner.m_Values.AddToTail(30);

	GrowableSnapshot snapshot = SendGrowable(prop, owner);
	EXPECT_EQ(snapshot.length, 3);
	EXPECT_EQ(snapshot.slots, (std::vector<int32>{10, -20, 30, 0, 0}));
	// The reserve made room for every slot and zero-filled it; the count is unchanged.
	EXPECT_EQ(owner.m_Values.Count(), 3);
	// Stops the test if the room is missing, since the next two lines read storage beyond the
	// count of 3.
	ASSERT_GE(owner.m_Values.NumAllocated(), 5);
	EXPECT_EQ(owner.m_Values.Base()[3], 0);
	EXPECT_EQ(owner.m_Values.Base()[4], 0);

	// A slot past the count zero-fills the whole value.
	SendProxyValue value;
	memset(&value, 0xAB, sizeof(value));
	// Property 5 is slot index 4, beyond the three elements. The whole value is compared, not just
	// its integer part, so the proxy has to clear all of it.
	const SendProp *slot = prop.GetDataTable()->GetProp(5);
	slot->GetProxyFn()(slot, &owner, &owner, &value, 0, 3);
	const unsigned char zero[sizeof(value)] = {};
	EXPECT_EQ(memcmp(&value, zero, sizeof(value)), 0);

	// More elements than the maximum: the length is limited to it.
	for (int i = 0; i < 4; ++i)
		owner.m_Values.AddToTail(100 + i);
	// Now 3 + 4 = 7 elements for a maximum of 5: the slots end with 100 and 101, and 102 and 103
	// are not sent.
	snapshot = SendGrowable(prop, owner);
	EXPECT_EQ(snapshot.length, 5);
	EXPECT_EQ(snapshot.slots, (std::vector<int32>{10, -20, 30, 100, 101}));
}

namespace
{
struct TableProxyCall
{
	const void *structBase;
	const void *data;
	SendProxyRecipients *recipients;
	int objectID;
};
std::vector<TableProxyCall> g_TableProxyCalls;

// Notes its arguments and returns the data pointer, so a caller's result shows which element
// address it passed in.
const void *RecordingTableProxy(const SendProp *, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	g_TableProxyCalls.push_back({structBase, data, recipients, objectID});
	return data;
}
} // namespace

TEST(SendProp, GrowableElementTableProxyGetsTheElementWhateverTheCount)
{
	static SendPropTable elementTable;
	SendProp element = MakeSendPropTable("m_Values", 0, &elementTable, RecordingTableProxy);
	static const SendProp prop = MakeSendPropGrowableVector("m_Values", offsetof(GrowableOwner, m_Values), sizeof(int32),
		GrowableVectorEnsureCapacity<int32>, 4, element);

	GrowableOwner owner;
	owner.m_Values.AddToTail(1);
	SendProxyRecipients recipients;
	recipients.SetAllRecipients();
	const SendProp *lengthProxy = prop.GetDataTable()->GetProp(0);
	// Reserves room for 4 elements while the count is 1. The slot proxies below hand out addresses
	// up to the fourth element.
	lengthProxy->GetDataTableProxyFn()(lengthProxy, &owner, &owner, &recipients, 9);

	g_TableProxyCalls.clear();
	for (int i = 1; i <= 4; ++i)
	{
		const SendProp *slot = prop.GetDataTable()->GetProp(i);
		const void *result = slot->GetDataTableProxyFn()(slot, &owner, &owner, &recipients, 9);
		EXPECT_EQ(result, owner.m_Values.Base() + (i - 1));
	}
	ASSERT_EQ(g_TableProxyCalls.size(), 4u);
	for (const TableProxyCall &call : g_TableProxyCalls)
	{
		// The wrapper passes the vector as the structure, not the owner it was given. The
		// recipients and the object's number go through unchanged.
		EXPECT_EQ(call.structBase, &owner.m_Values);
		EXPECT_EQ(call.recipients, &recipients);
		EXPECT_EQ(call.objectID, 9);
	}
}

// ---------------------------------------------------------------------------
// Standard proxies

namespace
{
// Fills the value with 0xCD first, so bytes that a proxy leaves alone can be recognised. The
// property is null, which the standard proxies tested here accept.
SendProxyValue RunSendProxy(SendVarProxyFn proxy, const void *data)
{
	SendProxyValue value;
	memset(&value, 0xCD, sizeof(value));
	proxy(nullptr, data, data, &value, 0, 1);
	return value;
}
} // namespace

TEST(SendProxy, IntegerProxiesExtendBySign)
{
	const int8 i8 = -2;
	const uint8 u8 = 0xFE;
	const int16 i16 = -300;
	const uint16 u16 = 0xFED4;
	const int32 i32 = -70000;
	const uint32 u32 = 0xFFFFFFF0u;
	EXPECT_EQ(RunSendProxy(SendProxyInt8, &i8).m_Int, -2);
	EXPECT_EQ(RunSendProxy(SendProxyUInt8, &u8).m_Int, 254);
	// The same byte read both ways: 0xFE is 254 unsigned and -2 signed. Likewise 0xFED4 is 65236,
	// or 65236 - 65536 = -300.
	EXPECT_EQ(RunSendProxy(SendProxyInt8, &u8).m_Int, -2);
	EXPECT_EQ(RunSendProxy(SendProxyInt16, &i16).m_Int, -300);
	EXPECT_EQ(RunSendProxy(SendProxyUInt16, &u16).m_Int, 0xFED4);
	EXPECT_EQ(RunSendProxy(SendProxyInt16, &u16).m_Int, -300);
	EXPECT_EQ(RunSendProxy(SendProxyInt32, &i32).m_Int, -70000);
	EXPECT_EQ(static_cast<uint32>(RunSendProxy(SendProxyUInt32, &u32).m_Int), 0xFFFFFFF0u);
	EXPECT_EQ(static_cast<uint32>(RunSendProxy(SendProxyInt32, &u32).m_Int), 0xFFFFFFF0u);
	// Same conversion, but distinct functions: the engine tells them apart by address.
	EXPECT_NE(reinterpret_cast<void *>(SendProxyInt32), reinterpret_cast<void *>(SendProxyUInt32));
}

TEST(SendProxy, FloatVectorStringAndNone)
{
	const float f = -1.5f;
	EXPECT_EQ(RunSendProxy(SendProxyFloat, &f).m_Float, -1.5f);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	uint32 nanBits, sentBits;
	SendProxyValue sent = RunSendProxy(SendProxyFloat, &nan);
	// NaN is unequal to itself, so the check compares bit patterns instead of values.
	memcpy(&nanBits, &nan, 4);
	memcpy(&sentBits, &sent.m_Float, 4);
	EXPECT_EQ(sentBits, nanBits);

	const float v[3] = {1.0f, -2.0f, 3.25f};
	SendProxyValue vec = RunSendProxy(SendProxyVector, v);
	EXPECT_EQ(vec.m_Vector[0], 1.0f);
	EXPECT_EQ(vec.m_Vector[1], -2.0f);
	EXPECT_EQ(vec.m_Vector[2], 3.25f);

	const char buffer[8] = "abc";
	// The pointer itself is compared: the proxy sends the address of the buffer, not a copy, so
	// the text has to outlive the value.
	EXPECT_EQ(RunSendProxy(SendProxyString, buffer).m_pString, buffer);

	SendProxyValue untouched = RunSendProxy(SendProxyNone, &f);
	// The fill pattern is still there, which shows that this proxy writes nothing.
	EXPECT_EQ(static_cast<uint32>(untouched.m_Int), 0xCDCDCDCDu);
}

TEST(SendProxy, AnglesAreQuantisedTo16Bits)
{
	// One step is 360 / 65536 = 0.0054931640625 degrees, and fractions of a step are cut off
	// towards zero. 1 degree is 182.04 steps and becomes 182; -0.001 is -0.18 steps and becomes 0.
	// The step number wraps at 65536, so -90 is -16384, then 49152, which is 270 degrees.
	struct Case
	{
		float in, out;
	} cases[] = {
		{90.0f, 90.0f},
		{360.0f, 0.0f},
		{-90.0f, 270.0f},
		{0.0f, 0.0f},
		{720.0f + 45.0f, 45.0f},
		{1.0f, 182.0f * 0.0054931640625f},
		{-0.001f, 0.0f},
		{1.0e20f, 0.0f},
		{std::numeric_limits<float>::quiet_NaN(), 0.0f},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(RunSendProxy(SendProxyAngle16, &c.in).m_Float, c.out) << c.in;
		EXPECT_EQ(SendProxyQuantizeAngle16(c.in), c.out) << c.in;
	}
	const float angles[3] = {90.0f, 360.0f, -90.0f};
	SendProxyValue value = RunSendProxy(SendProxyAngles16, angles);
	EXPECT_EQ(value.m_Vector[0], 90.0f);
	EXPECT_EQ(value.m_Vector[1], 0.0f);
	EXPECT_EQ(value.m_Vector[2], 270.0f);
}

namespace
{
class CFakeHandleEntity : public IHandleEntity
{
public:
	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }

	CBaseHandle m_Handle;
};
} // namespace

TEST(SendProxy, EntityHandlesSendIndexAndTenSerialBits)
{
	auto list = std::make_unique<CBaseEntityList>();
	CFakeHandleEntity entity, other;
	CBaseHandle handle = list->AddNetworkableEntity(&entity, 5, 1027);
	ASSERT_TRUE(handle.IsValid());
	// The index takes the low 11 bits and the serial number the 10 above. 1027 is cut to 1027 -
	// 1024 = 3, hence 5 + 3 * 2048 = 6149.
	EXPECT_EQ(SendPropEntityHandleValue(*list, handle), 5 + 3 * 2048);

	// The highest index that fits in 11 bits, with a serial number that loses its upper bits:
	// 0x7FFF becomes 0x3FF.
	CBaseHandle otherHandle = list->AddNetworkableEntity(&other, 2047, 0x7FFF);
	EXPECT_EQ(SendPropEntityHandleValue(*list, otherHandle), 2047 | (0x3FF << 11));

	// Once the entity is removed its handle is stale.
	list->RemoveEntity(handle);
	EXPECT_EQ(SendPropEntityHandleValue(*list, handle), SENDPROP_INVALID_EHANDLE);
	EXPECT_EQ(SendPropEntityHandleValue(*list, CBaseHandle()), SENDPROP_INVALID_EHANDLE);
	// The entities are declared after the list and so are destroyed before it. Both are taken out
	// first, leaving no entry for a destroyed object.
	list->RemoveEntity(otherHandle);

	// The proxy resolves against the global list; nothing resolves there now.
	const CBaseHandle none;
	EXPECT_EQ(RunSendProxy(SendProxyEntityHandleToInt, &none).m_Int, SENDPROP_INVALID_EHANDLE);
	const CBaseHandle unknown(7, 1);
	EXPECT_EQ(RunSendProxy(SendProxyEntityHandleToInt, &unknown).m_Int, SENDPROP_INVALID_EHANDLE);
	SendProxyValue value;
	// Null data counts as an invalid handle, not as a programming error.
	SendProxyEntityHandleToInt(nullptr, nullptr, nullptr, &value, 0, 1);
	EXPECT_EQ(value.m_Int, SENDPROP_INVALID_EHANDLE);
}

TEST(SendProxy, TableProxies)
{
	SendProxyRecipients recipients;
	recipients.SetAllRecipients();
	int field = 0;
	// Returns the data and leaves the recipients alone, as the loop over the words confirms.
	EXPECT_EQ(SendProxyTablePassThrough(nullptr, &field, &field, &recipients, 4), &field);
	for (uint32 word : recipients.m_Bits)
		EXPECT_EQ(word, 0xFFFFFFFFu);

	int target = 0;
	int *pointer = &target;
	// The data is the address of a pointer, and the result is what that pointer holds.
	EXPECT_EQ(SendProxyTableDereference(nullptr, &pointer, &pointer, &recipients, 4), &target);

	// Only the entity's own client: entity 4 is client bit 3; entity 40 is bit 39.
	EXPECT_EQ(SendProxyTableOwnerOnly(nullptr, &field, &field, &recipients, 4), &field);
	EXPECT_EQ(recipients.m_Bits[0], 1u << 3);
	for (int i = 1; i < 8; ++i)
		EXPECT_EQ(recipients.m_Bits[i], 0u);
	// The call above left one recipient, so the set is filled again. Entity 40 then falls in the
	// second word: 39 = 32 + 7.
	recipients.SetAllRecipients();
	SendProxyTableOwnerOnly(nullptr, &field, &field, &recipients, 40);
	for (int i = 0; i < 256; ++i)
		EXPECT_EQ(recipients.IsRecipient(i), i == 39) << i;
}

// ---------------------------------------------------------------------------
// Lists and declarations

TEST(SendProxyTable, HoldsTheStandardProxiesAndTheRecipientList)
{
	EXPECT_EQ(g_SendProxyTable.m_pfnInt8, SendProxyInt8);
	EXPECT_EQ(g_SendProxyTable.m_pfnInt16, SendProxyInt16);
	EXPECT_EQ(g_SendProxyTable.m_pfnInt32, SendProxyInt32);
	EXPECT_EQ(g_SendProxyTable.m_pfnUInt8, SendProxyUInt8);
	EXPECT_EQ(g_SendProxyTable.m_pfnUInt16, SendProxyUInt16);
	EXPECT_EQ(g_SendProxyTable.m_pfnUInt32, SendProxyUInt32);
	EXPECT_EQ(g_SendProxyTable.m_pfnFloat, SendProxyFloat);
	EXPECT_EQ(g_SendProxyTable.m_pfnVector, SendProxyVector);
	EXPECT_EQ(g_SendProxyTable.m_pfnTablePassThrough, SendProxyTablePassThrough);
	EXPECT_EQ(g_SendProxyTable.m_pfnTableOwnerOnly, SendProxyTableOwnerOnly);
	// The table holds the address of the head pointer, not the first entry, so entries that are
	// prepended later can be reached too.
	ASSERT_EQ(g_SendProxyTable.m_ppRecipientProxies, &g_pRecipientProxyHead);

	// Entries prepend themselves: the later registration comes first.
	std::vector<const RecipientProxyEntry *> order;
	for (const RecipientProxyEntry *entry = *g_SendProxyTable.m_ppRecipientProxies; entry; entry = entry->m_pNext)
	{
		// Other sources may register proxies as well, so only this file's two are picked out and
		// their relative order checked.
		if (entry == &s_FirstRecipientProxy || entry == &s_SecondRecipientProxy)
			order.push_back(entry);
	}
	ASSERT_EQ(order.size(), 2u);
	EXPECT_EQ(order[0], &s_SecondRecipientProxy);
	EXPECT_EQ(order[1], &s_FirstRecipientProxy);
	EXPECT_EQ(s_SecondRecipientProxy.m_pfnProxy, SecondCustomTableProxy);
}

TEST(CServerClassRecord, ListIsSortedIgnoringCaseAndKeepsEqualNamesInOrder)
{
	ASSERT_NE(g_pServerClassHead, nullptr);
	std::vector<const CServerClassRecord *> mine;
	// Counts places over the whole list, including classes from other sources, because a class
	// number is a place in the full list.
	int placeOfB2 = -1;
	int place = 0;
	for (const CServerClassRecord *record = g_pServerClassHead; record; record = record->GetNext(), ++place)
	{
		if (record == &s_SortRecordB2)
			placeOfB2 = place;
		if (record->GetNext())
		{
			// Each neighbouring pair is compared, which proves the order of the whole list. Equal
			// names are allowed, hence less or equal.
			EXPECT_LE(V_CompareNoCase(record->GetName(), record->GetNext()->GetName()), 0)
				<< record->GetName() << " before " << record->GetNext()->GetName();
		}
		if (record == &s_SortRecordA || record == &s_SortRecordB1 || record == &s_SortRecordB2 ||
			record == &s_SortRecordC)
			mine.push_back(record);
	}
	ASSERT_EQ(mine.size(), 4u);
	EXPECT_EQ(mine[0], &s_SortRecordA);
	EXPECT_EQ(mine[1], &s_SortRecordB1);
	EXPECT_EQ(mine[2], &s_SortRecordB2);
	EXPECT_EQ(mine[3], &s_SortRecordC);

	EXPECT_EQ(s_SortRecordB2.GetTable(), &s_SortTableB2);
	EXPECT_EQ(s_SortRecordB2.m_InstanceBaselineIndex, 0xFFFF);
	// Unnumbered until an engine starts a level; from then on a record's
	// number is its place in the sorted list.
	EXPECT_TRUE(s_SortRecordB2.m_ClassID == 0 || s_SortRecordB2.m_ClassID == placeOfB2) << s_SortRecordB2.m_ClassID;
}

TEST(SendPropTable, DeclaredTableSkipsThePlaceholderAndIsBuiltOnce)
{
	EXPECT_STREQ(DT_ZyrSendTableTest.GetName(), "DT_ZyrSendTableTest");
	ASSERT_EQ(DT_ZyrSendTableTest.GetNumProps(), 3);
	// The array starts with a placeholder and the table's pointer begins one entry after it, so
	// index -1 reaches the placeholder and the count of 3 leaves it out.
	EXPECT_STREQ(DT_ZyrSendTableTest.GetProp(-1)->GetName(), "should_never_see_this");
	EXPECT_STREQ(DT_ZyrSendTableTest.GetProp(0)->GetName(), "m_iValue");
	EXPECT_EQ(DT_ZyrSendTableTest.GetProp(0)->GetProxyFn(), SendProxyUInt32);
	EXPECT_STREQ(DT_ZyrSendTableTest.GetProp(2)->GetName(), "m_bFlag");
	EXPECT_EQ(DT_ZyrSendTableTest.GetProp(2)->GetOffset(), static_cast<int>(offsetof(SendTableTestObject, m_bFlag)));

	// A second build request changes nothing; the class record points at the table.
	SendProp *props = DT_ZyrSendTableTest.m_pProps;
	// The address serves as a mark and is not followed. Building again through Define would clear
	// the field, so a mark that survives shows the second request did nothing.
	DT_ZyrSendTableTest.m_pPrecalc = &props;
	DT_ZyrSendTableTest_BuildSendTable();
	EXPECT_EQ(DT_ZyrSendTableTest.m_pProps, props);
	EXPECT_EQ(DT_ZyrSendTableTest.m_pPrecalc, &props);
	// The table is global and outlives the test, so the mark, which points at a local, has to be
	// removed.
	DT_ZyrSendTableTest.m_pPrecalc = nullptr;
	EXPECT_STREQ(g_CZyrSendTableTest_ServerClass.GetName(), "CZyrSendTableTest");
	EXPECT_EQ(g_CZyrSendTableTest_ServerClass.GetTable(), &DT_ZyrSendTableTest);

	// Define fills the first three fields and clears the engine's.
	SendPropTable table;
	// Set to values other than the defaults first; otherwise the checks below would pass even if
	// Define cleared nothing.
	table.m_pPrecalc = &table;
	table.m_EngineFlags[0] = table.m_EngineFlags[1] = 1;
	// The property array is shared with the declared table: Define stores the pointer and the
	// given count, here 2 of the 3, and copies no properties.
	table.Define(props, 2, "DT_Other");
	EXPECT_EQ(table.m_pProps, props);
	EXPECT_EQ(table.m_nProps, 2);
	EXPECT_STREQ(table.GetName(), "DT_Other");
	EXPECT_EQ(table.m_pPrecalc, nullptr);
	EXPECT_EQ(table.m_EngineFlags[0], 0);
	EXPECT_EQ(table.m_EngineFlags[1], 0);
}
