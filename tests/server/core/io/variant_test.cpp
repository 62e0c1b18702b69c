/*
 * Exercises variant_t, the typed value that an entity input receives: filling it from raw memory,
 * copying it into a field, converting it between field types, printing it and sending it through a
 * save buffer. Variants are built inside the tests and checked through their accessors and their
 * reported field type. Tests that need entities get them from Make in the fixture, whose TearDown
 * removes them and checks that no entity block or pooled record remains. The save tests write with
 * CSave and read with CRestore over one buffer, which has to be rewound between the two.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "iotest.h"
#include "server/core/io/variant.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// Inherits a fake engine, a clock at 10 seconds and the clean-up of entities from IoTest, so a
// test here need not delete what it makes through Make.
class VariantTest : public IoTest
{
};

// Pools the text first, as Make does for entity names, so AssignString gets the same kind of
// string that an entity's name field holds.
variant_t StringValue(const char *text)
{
	variant_t value;
	value.AssignString(MakePooledString(text));
	return value;
}
} // namespace

TEST_F(VariantTest, EmptyVariantHoldsNothing)
{
	variant_t value;
	EXPECT_EQ(value.FieldType(), FIELD_VOID);
	// Reading an empty variant as some other type gives a neutral value instead of stray data.
	// Later tests rely on this to show that an old value is really gone.
	EXPECT_EQ(value.Int(), 0);
	EXPECT_FALSE(value.EntityHandle().IsValid());
	EXPECT_EQ(value.VectorValue(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_STREQ(value.ToText(), "");
}

TEST_F(VariantTest, AssignTypedReadsEachFieldTypeItsWay)
{
	CIoTestEntity *entity = Make("io_test", "target");

	variant_t value;
	// The negative values check sign extension: -5 in an int8 is the byte 0xFB, and Int() must
	// give -5, not 251.
	const int8 character = -5;
	value.AssignTyped(FIELD_CHARACTER, &character);
	EXPECT_EQ(value.FieldType(), FIELD_CHARACTER);
	EXPECT_EQ(value.Int(), -5);

	const int16 shortValue = -300;
	value.AssignTyped(FIELD_SHORT, &shortValue);
	EXPECT_EQ(value.Int(), -300);

	// The source is a single byte, so a boolean read wider than that would run past the variable.
	const uint8 trueByte = 1;
	value.AssignTyped(FIELD_BOOLEAN, &trueByte);
	EXPECT_EQ(value.FieldType(), FIELD_BOOLEAN);
	EXPECT_TRUE(value.Bool());

	// Three consecutive floats act as the field. The variant keeps the position type and does not
	// turn into a plain FIELD_VECTOR.
	const float vector[3] = {1.0f, 2.0f, 3.0f};
	value.AssignTyped(FIELD_POSITION_VECTOR, vector);
	EXPECT_EQ(value.FieldType(), FIELD_POSITION_VECTOR);
	EXPECT_EQ(value.VectorValue(), Vector(1.0f, 2.0f, 3.0f));

	const color32 colour = {1, 2, 3, 4};
	value.AssignTyped(FIELD_COLOR32, &colour);
	EXPECT_EQ(value.Color32(), colour);

	// AssignTyped takes the address of the field, so the pointer itself is the source. CopyToField
	// below writes the same kind of pointer into out.
	CBaseEntity *pointer = entity;
	value.AssignTyped(FIELD_CLASSPTR, &pointer);
	EXPECT_EQ(value.FieldType(), FIELD_CLASSPTR);
	EXPECT_FALSE(value.EntityHandle().IsValid());   // only FIELD_EHANDLE answers its handle
	CBaseEntity *out = nullptr;
	value.CopyToField(&out);
	EXPECT_EQ(out, entity);

	const CBaseHandle handle = entity->GetEntityHandle();
	value.AssignTyped(FIELD_EHANDLE, &handle);
	EXPECT_EQ(value.EntityHandle(), handle);

	// FIELD_TICK is not taken over: the variant becomes empty, and neither 77 nor the handle
	// assigned before it shows through.
	const int32 ticks = 77;
	value.AssignTyped(FIELD_TICK, &ticks);
	EXPECT_EQ(value.FieldType(), FIELD_VOID);
	EXPECT_EQ(value.Int(), 0);
}

// Copies each variant over a buffer filled with 0xEE and checks that the bytes behind the value
// keep that pattern. In an entity those bytes would belong to the next member.
TEST_F(VariantTest, CopyToFieldWritesOnlyTheFieldsBytes)
{
	struct Case
	{
		variant_t value;
		// How many leading bytes CopyToField may change: 2 for an int16, 12 for three floats, 0
		// for an empty variant.
		int bytes;
	};
	variant_t shortValue;
	const int16 s = 0x1234;
	shortValue.AssignTyped(FIELD_SHORT, &s);
	variant_t characterValue;
	const int8 c = 0x56;
	characterValue.AssignTyped(FIELD_CHARACTER, &c);
	variant_t boolValue;
	boolValue.AssignBool(true);
	variant_t intValue;
	intValue.AssignInt(0x01020304);
	variant_t vectorValue;
	vectorValue.AssignVector(Vector(1.0f, 2.0f, 3.0f));
	variant_t none;
	const Case cases[] = {{shortValue, 2}, {characterValue, 1}, {boolValue, 1}, {intValue, 4}, {vectorValue, 12},
		{none, 0}};
	for (const Case &test : cases)
	{
		uint8 field[16];
		memset(field, 0xEE, sizeof(field));
		test.value.CopyToField(field);
		for (int i = test.bytes; i < 16; i++)
			EXPECT_EQ(field[i], 0xEE) << "type " << test.value.FieldType() << " byte " << i;
	}
	// The loop looks only at the bytes that must stay untouched, so the written value is checked
	// here. memcpy is used because a uint8 array need not be aligned for an int16.
	uint8 field[2];
	shortValue.CopyToField(field);
	int16 back;
	memcpy(&back, field, 2);
	EXPECT_EQ(back, 0x1234);
}

TEST_F(VariantTest, StringsConvertToOtherTypes)
{
	variant_t value = StringValue("[1 2 3]");
	ASSERT_TRUE(value.ConvertTo(FIELD_VECTOR));
	EXPECT_EQ(value.VectorValue(), Vector(1.0f, 2.0f, 3.0f));

	struct VectorCase
	{
		const char *text;
		Vector expected;
	};
	// Missing components become 0, and brackets may be absent or left open. Text without a number
	// converts as well, to the zero vector, so a true result does not prove that the text held a
	// vector.
	const VectorCase vectors[] = {
		{"1 2 3", Vector(1.0f, 2.0f, 3.0f)},
		{"7.5", Vector(7.5f, 0.0f, 0.0f)},
		{"[4 5", Vector(4.0f, 5.0f, 0.0f)},
		{"junk", Vector(0.0f, 0.0f, 0.0f)},
	};
	for (const VectorCase &test : vectors)
	{
		variant_t converted = StringValue(test.text);
		ASSERT_TRUE(converted.ConvertTo(FIELD_VECTOR)) << test.text;
		EXPECT_EQ(converted.FieldType(), FIELD_VECTOR);
		EXPECT_EQ(converted.VectorValue(), test.expected) << test.text;
	}

	variant_t empty;
	empty.AssignString(nullptr);
	ASSERT_TRUE(empty.ConvertTo(FIELD_VECTOR));
	EXPECT_EQ(empty.VectorValue(), Vector(0.0f, 0.0f, 0.0f));

	// With three numbers given, the fourth component is filled in as 255.
	value = StringValue("10 20 30");
	ASSERT_TRUE(value.ConvertTo(FIELD_COLOR32));
	EXPECT_EQ(value.Color32(), (color32{10, 20, 30, 255}));
	// Components wrap instead of clamping: 300 is 256 + 44, which leaves 44, and -1 has all bits
	// set, which leaves 255.
	value = StringValue("300 -1 0 7");
	ASSERT_TRUE(value.ConvertTo(FIELD_COLOR32));
	EXPECT_EQ(value.Color32(), (color32{44, 255, 0, 7}));   // low 8 bits

	// Parsing stops at the first character that does not belong to the number, so trailing letters
	// are dropped and the conversion still succeeds.
	value = StringValue("2.5xyz");
	ASSERT_TRUE(value.ConvertTo(FIELD_FLOAT));
	EXPECT_EQ(value.Float(), 2.5f);
	value = StringValue("42abc");
	ASSERT_TRUE(value.ConvertTo(FIELD_INTEGER));
	EXPECT_EQ(value.Int(), 42);
	value = StringValue("0");
	ASSERT_TRUE(value.ConvertTo(FIELD_BOOLEAN));
	EXPECT_FALSE(value.Bool());
	value = StringValue("3");
	ASSERT_TRUE(value.ConvertTo(FIELD_BOOLEAN));
	EXPECT_TRUE(value.Bool());

	// ConvertTo works in place and has turned this variant into a vector, so the null string must
	// be assigned again.
	empty.AssignString(nullptr);
	ASSERT_TRUE(empty.ConvertTo(FIELD_INTEGER));
	EXPECT_EQ(empty.Int(), 0);
}

TEST_F(VariantTest, StringsAndHandlesConvertThroughTargetNames)
{
	CIoTestEntity *door = Make("io_test", "variant_door");
	variant_t value = StringValue("variant_door");
	ASSERT_TRUE(value.ConvertTo(FIELD_EHANDLE));
	EXPECT_EQ(value.EntityHandle(), door->GetEntityHandle());
	EXPECT_EQ(value.String(), nullptr);   // the string's words were overwritten

	ASSERT_TRUE(value.ConvertTo(FIELD_STRING));
	EXPECT_EQ(value.FieldType(), FIELD_STRING);
	EXPECT_STREQ(value.String(), door->m_iName);

	// An unknown name still converts with a true result. Whoever needs the entity has to test the
	// handle, not the return value.
	value = StringValue("nobody");
	ASSERT_TRUE(value.ConvertTo(FIELD_EHANDLE));
	EXPECT_FALSE(value.EntityHandle().IsValid());

	// A handle whose entity is gone converts "successfully" and stays a handle.
	value.AssignEntity(door);
	// Removal is deferred, so the delete list has to be cleaned up before the handle goes dead.
	// From then on door must not be used; TearDown skips it because its handle no longer resolves.
	UTIL_RemoveEntity(door);
	gEntList.CleanupDeleteList();
	EXPECT_TRUE(value.ConvertTo(FIELD_STRING));
	EXPECT_EQ(value.FieldType(), FIELD_EHANDLE);
	EXPECT_STREQ(value.ToText(), "<<null entity>>");
}

TEST_F(VariantTest, NumbersConvertAndOtherPairsRefuse)
{
	variant_t value;
	// The conversion cuts towards zero; rounding down would give -3.
	value.AssignFloat(-2.7f);
	ASSERT_TRUE(value.ConvertTo(FIELD_INTEGER));
	EXPECT_EQ(value.Int(), -2);

	value.AssignFloat(1e20f);   // beyond int32: saturates
	ASSERT_TRUE(value.ConvertTo(FIELD_INTEGER));
	EXPECT_EQ(value.Int(), 2147483647);

	value.AssignInt(3);
	ASSERT_TRUE(value.ConvertTo(FIELD_FLOAT));
	EXPECT_EQ(value.Float(), 3.0f);
	ASSERT_TRUE(value.ConvertTo(FIELD_BOOLEAN));
	EXPECT_TRUE(value.Bool());

	// FIELD_INPUT is accepted as a target but changes nothing, and so is the type already held.
	value.AssignInt(5);
	EXPECT_TRUE(value.ConvertTo(FIELD_INPUT));
	EXPECT_EQ(value.FieldType(), FIELD_INTEGER);
	EXPECT_TRUE(value.ConvertTo(FIELD_INTEGER));
	EXPECT_EQ(value.Int(), 5);

	// A refused conversion must leave type and value alone, which is why one variant can serve all
	// the rounds.
	const fieldtype_t refused[] = {FIELD_STRING, FIELD_VECTOR, FIELD_COLOR32, FIELD_EHANDLE};
	for (fieldtype_t type : refused)
	{
		EXPECT_FALSE(value.ConvertTo(type)) << type;
		EXPECT_EQ(value.FieldType(), FIELD_INTEGER);
		EXPECT_EQ(value.Int(), 5);
	}
	value.AssignVector(Vector(1.0f, 2.0f, 3.0f));
	EXPECT_FALSE(value.ConvertTo(FIELD_FLOAT));

	// Emptying works even for the vector that has just refused to become a float.
	EXPECT_TRUE(value.ConvertTo(FIELD_VOID));
	EXPECT_EQ(value.FieldType(), FIELD_VOID);
	EXPECT_EQ(value.VectorValue(), Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(VariantTest, ToTextByType)
{
	CIoTestEntity *named = Make("io_test", "lamp");
	CIoTestEntity *unnamed = Make("io_test");
	struct Case
	{
		variant_t value;
		const char *text;
	};
	variant_t f, s, v, i, b, c, e, e2, p, none;
	f.AssignFloat(0.25f);
	s = StringValue("hello");
	v.AssignVector(Vector(1.0f, -2.5f, 3.0f));
	i.AssignInt(-17);
	b.AssignBool(false);
	c.AssignColor(1, 2, 3, 4);
	e.AssignEntity(named);
	e2.AssignEntity(unnamed);
	// A position holds a vector as v does, but has no text form and prints a fixed notice instead.
	p.AssignPosition(Vector(1.0f, 2.0f, 3.0f));
	variant_t nullString;
	nullString.AssignString(nullptr);
	const Case cases[] = {{f, "0.25"}, {s, "hello"}, {v, "[1 -2.5 3]"}, {i, "-17"}, {b, "false"}, {c, "1 2 3 4"},
		{e, "lamp"}, {e2, ""}, {p, "No conversion to string"}, {none, ""}, {nullString, ""}};
	for (const Case &test : cases)
		EXPECT_STREQ(test.value.ToText(), test.text) << test.value.FieldType();
}

TEST_F(VariantTest, VariantsRoundTripThroughASave)
{
	CIoTestEntity *target = Make("io_test", "saved");
	struct Holder
	{
		variant_t values[9];
	};
	// One FIELD_CUSTOM entry covers all nine variants, which the ops from GetVariantSaveDataOps
	// write and read. values is the sole member of Holder, so it begins at the struct's own
	// address.
	static FieldDesc s_Field = {FIELD_CUSTOM, "values", 0, 0, 9, FDESC_SAVE, nullptr, GetVariantSaveDataOps(), nullptr,
		nullptr, 0, nullptr, 0, 0.0f};

	Holder saved;
	saved.values[0].AssignFloat(1.5f);
	saved.values[1] = StringValue("text");
	saved.values[2].AssignInt(-9);
	saved.values[3].AssignBool(true);
	saved.values[4].AssignColor(9, 8, 7, 6);
	saved.values[5].AssignEntity(target);
	saved.values[6].AssignVector(Vector(1.0f, 2.0f, 3.0f));
	saved.values[7].AssignPosition(Vector(4.0f, 5.0f, 6.0f));
	// values[8] stays empty

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	ASSERT_NE(buffer, nullptr);
	// Lists target in the buffer's entity table, so that the handle in values[5] can be saved and
	// found again. The table is a local array and has to outlive both the write and the read.
	entitytable_t table[1];
	table[0].Clear();
	table[0].id = 0;
	table[0].hEnt = target->GetEntityHandle();
	buffer->m_GameInfo.pTable = table;
	buffer->m_GameInfo.tableCount = 1;
	{
		CSave save(buffer);
		ASSERT_TRUE(save.WriteFields("Holder", &saved, nullptr, &s_Field, 1));
	}
	buffer->SetPosition(0);
	Holder restored;
	restored.values[8].AssignInt(1);   // emptied by the read
	{
		CRestore restore(buffer);
		ASSERT_TRUE(restore.ReadFields("Holder", &restored, nullptr, &s_Field, 1));
	}
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(restored.values[i].FieldType(), saved.values[i].FieldType()) << i;
	EXPECT_EQ(restored.values[0].Float(), 1.5f);
	EXPECT_STREQ(restored.values[1].String(), "text");
	EXPECT_EQ(restored.values[2].Int(), -9);
	EXPECT_TRUE(restored.values[3].Bool());
	EXPECT_EQ(restored.values[4].Color32(), (color32{9, 8, 7, 6}));
	EXPECT_EQ(restored.values[5].EntityHandle(), target->GetEntityHandle());
	EXPECT_EQ(restored.values[6].VectorValue(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(restored.values[7].VectorValue(), Vector(4.0f, 5.0f, 6.0f));
	EXPECT_EQ(restored.values[8].FieldType(), FIELD_VOID);
	FreeSaveRestoreBuffer(buffer);
}

// A variant can hold a FIELD_SHORT that the save code cannot store. Writing and reading each
// report it, yet ReadFields returns true and the result keeps the type with the value 0 instead of
// 3.
TEST_F(VariantTest, TypesTheSaveDoesNotKnowAreReportedBothWays)
{
	static FieldDesc s_Field = {FIELD_CUSTOM, "value", 0, 0, 1, FDESC_SAVE, nullptr, GetVariantSaveDataOps(), nullptr,
		nullptr, 0, nullptr, 0, 0.0f};
	variant_t value;
	const int16 s = 3;
	value.AssignTyped(FIELD_SHORT, &s);

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(1024);
	ASSERT_NE(buffer, nullptr);
	CSpewCapture spew;
	{
		CSave save(buffer);
		save.WriteFields("Holder", &value, nullptr, &s_Field, 1);
	}
	EXPECT_EQ(spew.Text(), "Bad type 7 in saved variant_t\n");
	// Without this the second comparison would see the message of the write as well as that of the
	// read.
	spew.Clear();

	buffer->SetPosition(0);
	variant_t restored;
	{
		CRestore restore(buffer);
		EXPECT_TRUE(restore.ReadFields("Holder", &restored, nullptr, &s_Field, 1));
	}
	EXPECT_EQ(spew.Text(), "Bad type 7 in saved variant_t\n");
	EXPECT_EQ(restored.FieldType(), FIELD_SHORT);
	EXPECT_EQ(restored.Int(), 0);
	FreeSaveRestoreBuffer(buffer);
}
