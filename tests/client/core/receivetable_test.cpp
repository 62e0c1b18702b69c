// Receive-table builders, generated tables and proxies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/core/entityparticletrailinfo.h"
#include "client/core/receivetable.h"
#include "spewcapture.h"
#include "tier1/utlvector.h"

namespace
{
// Wraps an integer as the proxies receive it. Only the address of prop is kept, so prop has to
// outlive the returned data.
ReceiveProxyData IntValue(const ReceiveProp &prop, int value)
{
	ReceiveProxyData data = {};
	data.m_pRecvProp = &prop;
	data.m_Value.m_Int = value;
	return data;
}

// An object with a growable vector of ints.
struct CVectorHolder
{
	// Sits ahead of the vector, so the vector's offset is not 0 and a write to the start of the
	// object would show up here.
	int32 m_Before = 0;
	CUtlVector<int32> m_Values;
};
} // namespace

TEST(ReceiveTable, IntegerFieldSizePicksTheProxy)
{
	// Only sizes 2 and 4 have a proxy of their own; every other size tried, even 3 and 8, falls
	// back to the one-byte proxy.
	const struct
	{
		int size;
		ReceiveVarProxyFn proxy;
	} cases[] = {{2, ReceiveProxy_IntToInt16}, {4, ReceiveProxy_IntToInt32}, {1, ReceiveProxy_IntToInt8},
		{3, ReceiveProxy_IntToInt8}, {8, ReceiveProxy_IntToInt8}};
	for (const auto &c : cases)
	{
		ReceiveProp prop;
		MakeReceivePropIntegerDefault(prop, "m_iField", 12, c.size);
		EXPECT_EQ(prop.GetProxyFn(), c.proxy) << c.size;
		EXPECT_EQ(prop.GetType(), RPT_Int);
		EXPECT_EQ(prop.GetOffset(), 12);
		// A stride of -1 with one element is how a plain field, not an array, is described.
		EXPECT_EQ(prop.GetElementStride(), -1);
		EXPECT_EQ(prop.GetNumElements(), 1);
	}

	// A float keeps a missing proxy; the default wrapper gives the float proxy.
	ReceiveProp floatProp;
	EXPECT_EQ(MakeReceivePropFloat(floatProp, "m_flField", 0).GetProxyFn(), nullptr);
	EXPECT_EQ(MakeReceivePropFloatDefault(floatProp, "m_flField", 0, 4).GetProxyFn(), ReceiveProxy_FloatToFloat);

	// The 16-bit proxy writes two bytes and nothing past them.
	uint8 field[4] = {0xAA, 0xAA, 0xAA, 0xAA};
	ReceiveProp prop;
	MakeReceivePropIntegerDefault(prop, "m_iField", 0, 2);
	const ReceiveProxyData data = IntValue(prop, 0x12345678);
	prop.GetProxyFn()(&data, nullptr, field);
	// Only the low 16 bits of 0x12345678 are kept. The bytes are put together with the low one
	// first: 0x78 | (0x56 << 8) is 0x5678.
	EXPECT_EQ(field[0] | (field[1] << 8), 0x5678);
	EXPECT_EQ(field[2], 0xAA);

	// The standard table, in the engine's order.
	const StandardReceiveProxies &standard = g_StandardReceiveProxies;
	EXPECT_EQ(standard.m_Int8ToInt8, ReceiveProxy_IntToInt8);
	EXPECT_EQ(standard.m_Int16ToInt16, ReceiveProxy_IntToInt16);
	EXPECT_EQ(standard.m_Int32ToInt32, ReceiveProxy_IntToInt32);
	EXPECT_EQ(standard.m_FloatToFloat, ReceiveProxy_FloatToFloat);
	EXPECT_EQ(standard.m_VectorToVector, ReceiveProxy_VectorToVector);
}

TEST(ReceiveTable, StringsAreCutToTheirBufferAndAlwaysTerminated)
{
	// bufferSize includes the terminator: size 8 keeps seven characters, so "abcdefgh" is stored
	// as "abcdefg", and size 1 has room for the terminator alone. A null string is stored as an
	// empty one.
	const struct
	{
		int bufferSize;
		const char *sent;
		const char *stored;
	} cases[] = {{8, "abc", "abc"}, {8, "abcdefgh", "abcdefg"}, {8, "abcdefghijk", "abcdefg"}, {1, "abc", ""},
		{4, nullptr, ""}};
	for (const auto &c : cases)
	{
		// Larger than any bufferSize in the cases, so the byte just past the declared buffer can
		// be read and must still be the fill character.
		char buffer[16];
		memset(buffer, 'x', sizeof(buffer));
		ReceiveProp prop;
		MakeReceivePropString(prop, "m_szName", 0, c.bufferSize);
		ReceiveProxyData data = {};
		data.m_pRecvProp = &prop;
		data.m_Value.m_pString = c.sent;
		prop.GetProxyFn()(&data, nullptr, buffer);
		EXPECT_STREQ(buffer, c.stored) << c.bufferSize << " " << (c.sent ? c.sent : "(null)");
		EXPECT_EQ(buffer[c.bufferSize], 'x'); // nothing past the buffer
	}

	// A buffer of size 0 is left alone.
	char untouched[2] = {'y', 'y'};
	ReceiveProp prop;
	MakeReceivePropString(prop, "m_szName", 0, 0);
	ReceiveProxyData data = {};
	data.m_pRecvProp = &prop;
	data.m_Value.m_pString = "abc";
	// With size 0 there is no room even for a terminator, so the proxy must not write at all.
	prop.GetProxyFn()(&data, nullptr, untouched);
	EXPECT_EQ(untouched[0], 'y');
}

TEST(ReceiveTable, AnIndexedTableNamesItsElementsAndOffsetsThem)
{
	ReceiveProp element;
	MakeReceivePropIntegerDefault(element, "m_hHandle", 0, 4);
	static ReceiveProp prop; // generated tables live as long as the table that holds them
	// Offset 100 stays on the outer property while the elements count from 0 in steps of 4.
	// Element 47 is therefore at 188 within the table and at 288 within the object.
	MakeReceivePropIndexedTable(prop, "m_hMyWeapons", 100, 4, 48, element);

	EXPECT_EQ(prop.GetType(), RPT_DataTable);
	EXPECT_EQ(prop.GetOffset(), 100);
	EXPECT_EQ(prop.GetDataTableProxyFn(), TableProxy_Static);
	ReceivePropTable *table = prop.GetDataTable();
	ASSERT_NE(table, nullptr);
	EXPECT_STREQ(table->GetName(), "m_hMyWeapons");
	ASSERT_EQ(table->GetNumProps(), 48);
	for (int i = 0; i < 48; ++i)
	{
		// Three digits and the terminator fill this exactly, which is enough for indices up to
		// 999.
		char name[4];
		snprintf(name, sizeof(name), "%03d", i);
		EXPECT_STREQ(table->GetProp(i)->GetName(), name);
		EXPECT_EQ(table->GetProp(i)->GetOffset(), 4 * i);
		EXPECT_STREQ(table->GetProp(i)->GetParentArrayPropName(), "m_hMyWeapons");
		EXPECT_EQ(table->GetProp(i)->GetProxyFn(), ReceiveProxy_IntToInt32);
	}
	EXPECT_EQ(table->GetProp(47)->GetOffset(), 188);
}

TEST(ReceiveTable, AGrowableVectorBuildsItsLengthAndSlotTables)
{
	ReceiveProp element;
	MakeReceivePropIntegerDefault(element, "m_Value", 0, 4);
	static ReceiveProp prop;
	MakeReceivePropGrowableVector(prop, "m_Values", 8, sizeof(int32), GrowableVectorResize<CUtlVector<int32>>,
		GrowableVectorCapacity<CUtlVector<int32>>, 15, element);

	EXPECT_EQ(prop.GetType(), RPT_DataTable);
	// The outer property reports 0, not the 8 passed in, so nested proxies are handed the object
	// itself and have to find the vector inside it.
	EXPECT_EQ(prop.GetOffset(), 0);
	EXPECT_EQ(prop.GetDataTableProxyFn(), TableProxy_Static);
	ReceivePropTable *table = prop.GetDataTable();
	EXPECT_STREQ(table->GetName(), "_ST_m_Values_15");
	// One length entry plus 15 slots. Slot i is therefore property i + 1, and property 15 is slot
	// 14, named "014".
	ASSERT_EQ(table->GetNumProps(), 16);
	const ReceiveProp *length = table->GetProp(0);
	EXPECT_STREQ(length->GetName(), "lengthproxy");
	EXPECT_EQ(length->GetDataTableProxyFn(), GrowableVectorCapacityProxy);
	EXPECT_STREQ(length->GetDataTable()->GetName(), "_LPT_m_Values_15");
	ASSERT_EQ(length->GetDataTable()->GetNumProps(), 1);
	EXPECT_STREQ(length->GetDataTable()->GetProp(0)->GetName(), "lengthprop15");
	EXPECT_STREQ(table->GetProp(1)->GetName(), "000");
	EXPECT_STREQ(table->GetProp(15)->GetName(), "014");
	// For these slots the stride field carries the slot number, not a size in bytes.
	EXPECT_EQ(table->GetProp(15)->GetElementStride(), 14);
	EXPECT_EQ(table->GetProp(15)->GetProxyFn(), GrowableVectorElementProxy);
}

// The received length and elements are the sender's words: the length is
// clamped to the declared maximum, and an element past the vector's count
// is not written.
TEST(ReceiveTable, AGrowableVectorTrustsNoReceivedLengthPastItsMaximum)
{
	ReceiveProp element;
	MakeReceivePropIntegerDefault(element, "m_Value", 0, 4);
	static ReceiveProp prop;
	// The real offset is needed here, unlike in the test above, because the proxies are run on a
	// live object.
	const int offset = static_cast<int>(offsetof(CVectorHolder, m_Values));
	MakeReceivePropGrowableVector(prop, "m_Values", offset, sizeof(int32), GrowableVectorResize<CUtlVector<int32>>,
		GrowableVectorCapacity<CUtlVector<int32>>, 4, element);
	ReceivePropTable *table = prop.GetDataTable();
	const ReceiveProp *lengthProp = table->GetProp(0)->GetDataTable()->GetProp(0);

	CVectorHolder holder;
	void *nested = nullptr;
	// Hands the object through unchanged as the nested target and makes room for the maximum of 4
	// elements, before any length or element is received.
	table->GetProp(0)->GetDataTableProxyFn()(table->GetProp(0), &nested, &holder, 1);
	EXPECT_EQ(nested, &holder);
	EXPECT_GE(holder.m_Values.NumAllocated(), 4);

	// The rows run in order on the same vector, so it both grows and shrinks: 5 is cut to 4 and -3
	// is raised to 0. The last row must stay {3, 3}, since the slot checks below rely on a count
	// of three.
	const struct
	{
		int received;
		int count;
	} lengths[] = {{2, 2}, {4, 4}, {5, 4}, {1000000, 4}, {-3, 0}, {0x7fffffff, 4}, {3, 3}};
	for (const auto &c : lengths)
	{
		const ReceiveProxyData data = IntValue(*lengthProp, c.received);
		// The field pointer is null: the length and slot proxies reach the vector through the
		// object pointer.
		lengthProp->GetProxyFn()(&data, &holder, nullptr);
		EXPECT_EQ(holder.m_Values.Count(), c.count) << c.received;
	}

	// Three elements now: slot 2 is written, slot 3 (past the count) is not.
	for (int slot : {2, 3})
	{
		// Slot 2 is property 3 and is sent 42; slot 3 is property 4 and is sent 43, which must be
		// dropped without making the vector longer.
		const ReceiveProxyData data = IntValue(*table->GetProp(1 + slot), 40 + slot);
		table->GetProp(1 + slot)->GetProxyFn()(&data, &holder, nullptr);
	}
	EXPECT_EQ(holder.m_Values[2], 42);
	EXPECT_EQ(holder.m_Values.Count(), 3);
	EXPECT_EQ(holder.m_Before, 0);
}

TEST(ReceiveTable, GeneratedTablesAbove256ElementsStopTheLibraryAtLoad)
{
	ReceiveProp element;
	MakeReceivePropIntegerDefault(element, "m_Value", 0, 4);
	static ReceiveProp prop;
	// 257 is the first count refused, as the allowed range includes 256; the message names the
	// property so the faulty declaration can be found.
	EXPECT_FATAL_ERROR(MakeReceivePropIndexedTable(prop, "m_Big", 0, 4, 257, element),
		"MakeReceivePropIndexedTable: m_Big has 257 elements (0 to 256 allowed)\n");
	EXPECT_FATAL_ERROR(MakeReceivePropGrowableVector(prop, "m_Big", 0, 4, GrowableVectorResize<CUtlVector<int32>>,
						   GrowableVectorCapacity<CUtlVector<int32>>, 300, element),
		"MakeReceivePropGrowableVector: m_Big has 300 elements (0 to 256 allowed)\n");
	// 256 is the most that can be named.
	MakeReceivePropIndexedTable(prop, "m_Full", 0, 4, 256, element);
	EXPECT_STREQ(prop.GetDataTable()->GetProp(255)->GetName(), "255");
}

TEST(ReceiveTable, TheParticleTrailRecordReceivesItsThreeFloats)
{
	ReceivePropTable *table = EntityParticleTrailInfo_t::ReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_EntityParticleTrailInfo");
	ASSERT_EQ(table->GetNumProps(), 3);
	// A placeholder property lies one place before the first real one. It can be reached at index
	// -1 and is not part of the count of 3.
	EXPECT_STREQ((table->GetProp(-1))->GetName(), "should_never_see_this");

	EntityParticleTrailInfo_t info;
	// The constructor's defaults all differ from the values sent below, so a field whose proxy
	// never ran would still show its default.
	EXPECT_EQ(info.GetLifetime(), 4.0f);
	EXPECT_EQ(info.GetStartSize(), 2.0f);
	EXPECT_EQ(info.GetEndSize(), 3.0f);
	const char *names[] = {"m_flLifetime", "m_flStartSize", "m_flEndSize"};
	const float values[] = {1.5f, 6.0f, 9.0f};
	for (int i = 0; i < 3; ++i)
	{
		const ReceiveProp *prop = table->GetProp(i);
		EXPECT_STREQ(prop->GetName(), names[i]);
		ReceiveProxyData data = {};
		data.m_pRecvProp = prop;
		data.m_Value.m_Float = values[i];
		// The field's address is the object's address plus the property's offset, so a wrong
		// offset would put the value into another member and fail the checks below.
		prop->GetProxyFn()(&data, &info, reinterpret_cast<char *>(&info) + prop->GetOffset());
	}
	EXPECT_EQ(info.GetLifetime(), 1.5f);
	EXPECT_EQ(info.GetStartSize(), 6.0f);
	EXPECT_EQ(info.GetEndSize(), 9.0f);
	EXPECT_EQ(info.m_nReserved, 0);
}
