// The property codec is the one encoding of property values: a field sent in
// a snapshot and the same field sent in a temp entity are the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "game/sendtable.h"
#include "host/net/propertycodec.h"
#include "host/net/sendtables.h"
#include "host/net/tempentcodec.h"
#include "server/core/net/sendtable.h"
#include "tier1/bitbuf.h"

namespace
{
struct CodecFields
{
	int32 m_nSmall;
	uint32 m_nFlags;
	float m_flScaled;
	float m_flRaw;
	Vector m_vecOrigin;
	char m_szName[32];
};

// One table holding each kind of value once.
struct CodecTable
{
	SendProp m_Props[6] = {
		MakeSendPropInteger("m_nSmall", offsetof(CodecFields, m_nSmall), 4, 5),
		MakeSendPropInteger("m_nFlags", offsetof(CodecFields, m_nFlags), 4, 8, SPROP_UNSIGNED),
		MakeSendPropFloat("m_flScaled", offsetof(CodecFields, m_flScaled), 4, 10, 0, 0.0f, 100.0f),
		MakeSendPropFloat("m_flRaw", offsetof(CodecFields, m_flRaw), 4, 32, SPROP_NOSCALE),
		MakeSendPropVector("m_vecOrigin", offsetof(CodecFields, m_vecOrigin), 12, 0, SPROP_COORD),
		MakeSendPropString("m_szName", offsetof(CodecFields, m_szName), 32),
	};
	SendPropTable m_Table{m_Props, 6, "DT_CodecTest"};
};

CodecFields Sample()
{
	CodecFields fields = {};
	fields.m_nSmall = -7;
	fields.m_nFlags = 0xA5;
	fields.m_flScaled = 33.3f;
	fields.m_flRaw = -1.5e-3f;
	fields.m_vecOrigin = Vector(12.5f, -640.0f, 3.0f);
	strcpy(fields.m_szName, "ghost");
	return fields;
}

std::vector<uint8> Bits(const CBitWriter &writer, const uint8 *bytes)
{
	std::vector<uint8> bits;
	for (int i = 0; i < writer.m_iCurBit; i++)
		bits.push_back((bytes[i / 8] >> (i % 8)) & 1);
	return bits;
}

TEST(PropertyCodec, ATempEntityAndASnapshotSendAFieldAsTheSameBits)
{
	CodecTable table;
	const CodecFields fields = Sample();
	for (int i = 0; i < table.m_Table.m_nProps; i++)
	{
		SCOPED_TRACE(table.m_Props[i].m_pszName);
		// The temp entity: a table of that one property.
		SendPropTable single(&table.m_Props[i], 1, "DT_CodecSingle");
		uint8 tempBytes[128] = {};
		CBitWriter tempWriter(tempBytes, sizeof(tempBytes));
		ASSERT_TRUE(TempEntityCodec::Encode(&single, &fields, -1, tempWriter));

		// The snapshot: the property packed from the object, then written.
		std::vector<FlatSendProp> flat;
		SendTables::FlattenSendTable(&single, flat);
		ASSERT_EQ(flat.size(), 1u);
		NetPropValue value;
		ASSERT_TRUE(SendTables::PackValue(flat[0], &fields, -1, value));
		uint8 snapBytes[128] = {};
		CBitWriter snapWriter(snapBytes, sizeof(snapBytes));
		PropertyCodec::WriteValue(table.m_Props[i], value, snapWriter);

		EXPECT_GT(snapWriter.m_iCurBit, 0);
		EXPECT_EQ(Bits(tempWriter, tempBytes), Bits(snapWriter, snapBytes));
	}
}

TEST(PropertyCodec, ValuesReadBackAsTheirEncodingKeepsThem)
{
	CodecTable table;
	const CodecFields fields = Sample();
	std::vector<FlatSendProp> flat;
	SendTables::FlattenSendTable(&table.m_Table, flat);
	ASSERT_EQ(flat.size(), 6u);
	uint8 bytes[256] = {};
	CBitWriter writer(bytes, sizeof(bytes));
	std::vector<NetPropValue> sent(flat.size());
	for (size_t i = 0; i < flat.size(); i++)
	{
		ASSERT_TRUE(SendTables::PackValue(flat[i], &fields, -1, sent[i]));
		PropertyCodec::WriteValue(*flat[i].m_pProp, sent[i], writer);
	}
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	std::vector<NetPropValue> read(flat.size());
	for (size_t i = 0; i < flat.size(); i++)
	{
		const char *error = nullptr;
		ASSERT_TRUE(PropertyCodec::ReadValue(*flat[i].m_pProp, reader, read[i], &error)) << error;
	}
	EXPECT_EQ(read[0].m_Int, -7);                    // sign-extended from 5 bits
	EXPECT_EQ(static_cast<uint32>(read[1].m_Int), 0xA5u);
	EXPECT_NEAR(read[2].m_Float[0], 33.3f, 100.0f / 1023);
	EXPECT_EQ(read[3].m_Float[0], -1.5e-3f);          // raw
	EXPECT_EQ(read[4].m_Float[1], -640.0f);
	EXPECT_EQ(read[5].m_String, "ghost");
	EXPECT_EQ(reader.m_iCurBit, writer.m_iCurBit);
}

TEST(PropertyCodec, BadValuesFailWithTheirReason)
{
	CodecTable table;
	const SendProp &raw = table.m_Props[3];
	const SendProp &name = table.m_Props[5];
	NetPropValue value;
	const char *error = nullptr;

	// A raw NaN: kept by a plain read, refused where floats must be finite.
	uint8 bytes[8] = {};
	CBitWriter writer(bytes, sizeof(bytes));
	PropertyCodec::WriteFloat(raw, std::numeric_limits<float>::quiet_NaN(), writer);
	CBitReader plain(bytes, sizeof(bytes), writer.m_iCurBit);
	EXPECT_TRUE(PropertyCodec::ReadValue(raw, plain, value, &error));
	EXPECT_TRUE(std::isnan(value.m_Float[0]));
	CBitReader finite(bytes, sizeof(bytes), writer.m_iCurBit);
	EXPECT_FALSE(PropertyCodec::ReadValue(raw, finite, value, &error, PropertyCodec::FloatCheck::Finite));
	EXPECT_STREQ(error, "float not finite");

	// A string whose bytes run past the packet.
	uint8 cut[2] = {};
	CBitWriter cutWriter(cut, sizeof(cut));
	cutWriter.WriteUBits(100, 9);
	CBitReader cutReader(cut, sizeof(cut), 16);
	EXPECT_FALSE(PropertyCodec::ReadValue(name, cutReader, value, &error));
	EXPECT_STREQ(error, "packet ends inside a value");
}
// A tree of tables for walking paths: the root holds a value and three
// tables; "inner" (its proxy counted, sending to client 3 only) holds two
// values and "deep", and is embedded a second time as "again"; "closed"
// (its proxy sends nothing) holds one.
struct Leaf
{
	int32 m_nDeep;
};
struct Inner
{
	int32 m_nFirst;
	int32 m_nSecond;
	Leaf m_Deep;
};
struct Tree
{
	int32 m_nRoot;
	Inner m_Inner;
	Inner m_Again;
	Inner m_Closed;
};

int g_nInnerProxyCalls = 0;

const void *InnerOnlyToThree(const SendProp *, const void *, const void *data, SendProxyRecipients *recipients, int)
{
	++g_nInnerProxyCalls;
	recipients->ClearAllRecipients();
	recipients->SetRecipient(3);
	return data;
}

const void *SendsNothing(const SendProp *, const void *, const void *, SendProxyRecipients *, int)
{
	return nullptr;
}

struct TreeTables
{
	SendProp m_LeafProps[1] = {MakeSendPropInteger("m_nDeep", offsetof(Leaf, m_nDeep))};
	SendPropTable m_Leaf{m_LeafProps, 1, "DT_Leaf"};
	SendProp m_InnerProps[3] = {
		MakeSendPropInteger("m_nFirst", offsetof(Inner, m_nFirst)),
		MakeSendPropInteger("m_nSecond", offsetof(Inner, m_nSecond)),
		MakeSendPropTable("deep", offsetof(Inner, m_Deep), &m_Leaf),
	};
	SendPropTable m_Inner{m_InnerProps, 3, "DT_Inner"};
	SendProp m_RootProps[4] = {
		MakeSendPropInteger("m_nRoot", offsetof(Tree, m_nRoot)),
		MakeSendPropTable("inner", offsetof(Tree, m_Inner), &m_Inner, InnerOnlyToThree),
		MakeSendPropTable("again", offsetof(Tree, m_Again), &m_Inner),
		MakeSendPropTable("closed", offsetof(Tree, m_Closed), &m_Inner, SendsNothing),
	};
	SendPropTable m_Root{m_RootProps, 4, "DT_Tree"};
};

TEST(SendPathResolver, WalksEachTableOnceAndAnswersAsTheWalkOfEachProperty)
{
	TreeTables tables;
	Tree tree = {};
	tree.m_nRoot = 1;
	tree.m_Inner = {2, 3, {4}};
	tree.m_Again = {5, 6, {7}};
	tree.m_Closed = {8, 9, {10}};
	std::vector<FlatSendProp> flat;
	SendTables::FlattenSendTable(&tables.m_Root, flat);
	ASSERT_EQ(flat.size(), 10u);

	// Each property walked alone: the reference.
	std::vector<NetPropValue> alone(flat.size());
	std::vector<bool> sent(flat.size());
	std::vector<SendProxyRecipients> aloneRecipients(flat.size());
	g_nInnerProxyCalls = 0;
	for (size_t i = 0; i < flat.size(); i++)
	{
		aloneRecipients[i].SetAllRecipients();
		sent[i] = SendTables::PackValue(flat[i], &tree, 5, alone[i], &aloneRecipients[i]);
	}
	EXPECT_EQ(g_nInnerProxyCalls, 3);
	// Everything but the closed table's three values is sent.
	int sentSum = 0, sentCount = 0;
	for (size_t i = 0; i < flat.size(); i++)
	{
		sentSum += sent[i] ? alone[i].m_Int : 0;
		sentCount += sent[i] ? 1 : 0;
	}
	EXPECT_EQ(sentCount, 7);
	EXPECT_EQ(sentSum, 1 + 2 + 3 + 4 + 5 + 6 + 7);

	// Through the resolver, twice over (a second object starts afresh).
	for (int pass = 0; pass < 2; pass++)
	{
		SendTables::SendPathResolver resolver;
		resolver.Begin(&tree, 5);
		g_nInnerProxyCalls = 0;
		int closed = 0, toThree = 0;
		for (size_t i = 0; i < flat.size(); i++)
		{
			SCOPED_TRACE(i);
			const SendProxyRecipients *recipients = nullptr;
			const void *base = resolver.Resolve(flat[i], recipients);
			ASSERT_NE(recipients, nullptr);
			EXPECT_EQ(base != nullptr, sent[i]);
			if (!base)
			{
				++closed;
				continue;
			}
			NetPropValue value;
			SendTables::PackValueAt(flat[i], base, 5, value);
			EXPECT_EQ(value.m_Int, alone[i].m_Int);
			EXPECT_EQ(memcmp(recipients->m_Bits, aloneRecipients[i].m_Bits, sizeof(recipients->m_Bits)), 0);
			toThree += recipients->IsRecipient(3) && !recipients->IsRecipient(2) ? 1 : 0;
		}
		EXPECT_EQ(g_nInnerProxyCalls, 1);
		EXPECT_EQ(closed, 3);
		EXPECT_EQ(toThree, 3);
	}

	// The runs of properties on one path, which packing resolves once: a
	// table's second value follows its first; a nested table starts a run,
	// and so does the same table embedded again.
	const std::vector<uint8> shares = SendTables::SharesPreviousPath(flat);
	EXPECT_EQ(shares, (std::vector<uint8>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
	SendTables::SendPathResolver resolver;
	resolver.Begin(&tree, 5);
	const void *previous = nullptr;
	for (size_t i = 0; i < flat.size(); i++)
	{
		const SendProxyRecipients *recipients = nullptr;
		const void *base = resolver.Resolve(flat[i], recipients);
		if (shares[i])
		{
			EXPECT_EQ(base, previous) << i;
		}
		previous = base;
	}
}
} // namespace

namespace
{
struct ArrayFields
{
	int32 m_nCount;
	int32 m_Values[5];
};

int ArrayFieldsCount(const void *object, int)
{
	return static_cast<const ArrayFields *>(object)->m_nCount;
}

// An array in the builders' form: its element description just before it,
// under the same name, and a length proxy.
struct ArrayTable
{
	SendProp m_Props[3] = {
		MakeSendPropInteger("m_nBefore", offsetof(ArrayFields, m_nCount), 4, 4),
		MakeSendPropInteger("m_Values", offsetof(ArrayFields, m_Values), 4, 6),
		MakeSendPropArray(5, 4, "m_Values", ArrayFieldsCount),
	};
	SendPropTable m_Table{m_Props, 3, "DT_ArrayTest"};
};
} // namespace

TEST(PropertyCodec, AnArrayTravelsAsItsCountAndElementsTheSameBitsAsInATempEntity)
{
	ArrayTable table;
	ArrayFields fields = {3, {7, 9, -30, 1, 2}};
	std::vector<FlatSendProp> flat;
	SendTables::FlattenSendTable(&table.m_Table, flat);
	// The element description is no property of its own.
	ASSERT_EQ(flat.size(), 2u);
	EXPECT_STREQ(flat[1].m_pProp->m_pszName, "m_Values");
	ASSERT_EQ(flat[1].m_pElement, &table.m_Props[1]);

	NetPropValue value;
	ASSERT_TRUE(SendTables::PackValue(flat[1], &fields, -1, value));
	ASSERT_EQ(value.m_Elements.size(), 3u); // the length proxy's count
	EXPECT_EQ(value.m_Elements[2].m_Int, -30);

	uint8 snapBytes[64] = {}, tempBytes[64] = {};
	CBitWriter snapWriter(snapBytes, sizeof(snapBytes)), tempWriter(tempBytes, sizeof(tempBytes));
	PropertyCodec::WriteValue(*flat[1].m_pProp, value, snapWriter, flat[1].m_pElement);
	EXPECT_EQ(snapWriter.m_iCurBit, 3 + 3 * 6);
	SendPropTable arrayOnly(&table.m_Props[1], 2, "DT_ArrayOnly");
	ASSERT_TRUE(TempEntityCodec::Encode(&arrayOnly, &fields, -1, tempWriter));
	EXPECT_EQ(Bits(tempWriter, tempBytes), Bits(snapWriter, snapBytes));

	CBitReader reader(snapBytes, sizeof(snapBytes), snapWriter.m_iCurBit);
	NetPropValue read;
	const char *error = nullptr;
	ASSERT_TRUE(PropertyCodec::ReadValue(*flat[1].m_pProp, reader, read, &error, PropertyCodec::FloatCheck::None,
		flat[1].m_pElement))
		<< error;
	EXPECT_EQ(read, value);

	// A changed element is a changed value.
	fields.m_Values[1] = 10;
	NetPropValue changed;
	ASSERT_TRUE(SendTables::PackValue(flat[1], &fields, -1, changed));
	EXPECT_FALSE(changed == value);
}

TEST(PropertyCodec, AnArrayCountAboveItsSizeOrWithoutItsElementFails)
{
	ArrayTable table;
	uint8 bytes[8] = {};
	CBitWriter writer(bytes, sizeof(bytes));
	writer.WriteUBits(7, 3); // 7 elements of an array of 5
	writer.WriteUBits(0, 32);
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	NetPropValue value;
	const char *error = nullptr;
	EXPECT_FALSE(PropertyCodec::ReadValue(table.m_Props[2], reader, value, &error, PropertyCodec::FloatCheck::None,
		&table.m_Props[1]));
	EXPECT_STREQ(error, "array count above its size");
	CBitReader again(bytes, sizeof(bytes), writer.m_iCurBit);
	EXPECT_FALSE(PropertyCodec::ReadValue(table.m_Props[2], again, value, &error));
	EXPECT_STREQ(error, "array without its element");
}

namespace
{
struct NestedFields
{
	int32 m_nA;
	int32 m_nC;
	int32 m_nD;
	int32 m_nB;
	bool m_bSendInner;
};

const void *InnerWhenAsked(const SendProp *, const void *base, const void *data, SendProxyRecipients *, int)
{
	return static_cast<const NestedFields *>(base)->m_bSendInner ? data : nullptr;
}

struct NestedTables
{
	SendProp m_InnerProps[2] = {MakeSendPropInteger("m_nC", offsetof(NestedFields, m_nC), 4, 8),
		MakeSendPropInteger("m_nD", offsetof(NestedFields, m_nD), 4, 8)};
	SendPropTable m_Inner{m_InnerProps, 2, "DT_Inner"};
	SendProp m_Props[4] = {MakeSendPropInteger("m_nA", offsetof(NestedFields, m_nA), 4, 8),
		MakeSendPropTable("inner", 0, &m_Inner, InnerWhenAsked),
		MakeSendPropInteger("m_nB", offsetof(NestedFields, m_nB), 4, 8),
		MakeSendPropExclusion("DT_Inner", "m_nD")};
	SendPropTable m_Table{m_Props, 4, "DT_Outer"};
};

// Each decoded value, by its flattened property's name ("-" for none).
void TakeNamed(void *context, int flatIndex, const NetPropValue &value)
{
	auto &taken = *static_cast<std::vector<std::pair<int, int32>> *>(context);
	taken.emplace_back(flatIndex, value.m_Int);
}
} // namespace

// A client takes a temp entity's values through the class's flattened
// properties: each value of the bits finds its property whether or not a
// table before it was sent; an excluded property's value is read and handed
// over with none; bits that run out fail with the reason.
TEST(TempEntityCodec, ValuesFindTheirFlattenedPropertiesWhateverTablesWereSent)
{
	NestedTables tables;
	std::vector<FlatSendProp> flat;
	SendTables::FlattenSendTable(&tables.m_Table, flat);
	auto flatIndex = [&flat](const char *name) {
		for (size_t i = 0; i < flat.size(); i++)
		{
			if (!strcmp(flat[i].m_pProp->m_pszName, name))
				return static_cast<int>(i);
		}
		return -1;
	};
	ASSERT_EQ(flatIndex("m_nD"), -1) << "excluded";
	std::vector<int> order;
	TempEntityCodec::MapValues(&tables.m_Table, flat, order);
	ASSERT_EQ(order, (std::vector<int>{flatIndex("m_nA"), flatIndex("m_nC"), -1, flatIndex("m_nB")}));

	for (const bool sendInner : {true, false})
	{
		NestedFields fields{11, 22, 33, 44, sendInner};
		uint8 bytes[64];
		CBitWriter writer(bytes, sizeof(bytes));
		ASSERT_TRUE(TempEntityCodec::Encode(&tables.m_Table, &fields, -1, writer));
		std::vector<std::pair<int, int32>> taken;
		NetPropValue scratch;
		const char *error = nullptr;
		CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
		ASSERT_TRUE(
			TempEntityCodec::DecodeValues(&tables.m_Table, reader, order, scratch, TakeNamed, &taken, &error));
		const std::vector<std::pair<int, int32>> expected =
			sendInner ? std::vector<std::pair<int, int32>>{{flatIndex("m_nA"), 11}, {flatIndex("m_nC"), 22},
							{-1, 33}, {flatIndex("m_nB"), 44}}
					  : std::vector<std::pair<int, int32>>{{flatIndex("m_nA"), 11}, {flatIndex("m_nB"), 44}};
		EXPECT_EQ(taken, expected) << sendInner;

		// Cut short: what was read stays taken, the rest fails.
		taken.clear();
		CBitReader shortReader(bytes, sizeof(bytes), writer.m_iCurBit - 4);
		EXPECT_FALSE(TempEntityCodec::DecodeValues(&tables.m_Table, shortReader, order, scratch, TakeNamed, &taken,
			&error));
		EXPECT_STREQ(error, "packet ends inside a value");
		EXPECT_EQ(taken.size(), expected.size() - 1);
	}
	// An order that does not fit the table.
	NestedFields fields{1, 2, 3, 4, true};
	uint8 bytes[64];
	CBitWriter writer(bytes, sizeof(bytes));
	ASSERT_TRUE(TempEntityCodec::Encode(&tables.m_Table, &fields, -1, writer));
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	std::vector<std::pair<int, int32>> taken;
	NetPropValue scratch;
	const char *error = nullptr;
	const std::vector<int> shortOrder = {0};
	EXPECT_FALSE(TempEntityCodec::DecodeValues(&tables.m_Table, reader, shortOrder, scratch, TakeNamed, &taken, &error));
	EXPECT_STREQ(error, "temp entity fields do not fit its table");
}
