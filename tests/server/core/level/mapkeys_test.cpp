/*
 * Checks how the text of a map key becomes the value of a typed field. ParseKeyIntoFields searches
 * a field table for the key and converts the text by the field's type; the fixture struct holds
 * such fields, so a test sets a key through the Parse helper and reads the member back. Bad
 * numbers and refused custom values are followed in the captured console text, because their keys
 * still count as taken. The last test applies keys to a real entity, whose descriptions are
 * searched from the derived class to the base.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapkeys.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier1/vector.h"

namespace
{
// Records what the custom field's Parse was given; answers m_bAnswer.
class CRecordingOps : public CDefSaveRestoreOps
{
public:
	bool Parse(const SaveRestoreFieldInfo &fieldInfo, const char *text) override
	{
		m_Calls.push_back(text);
		// A copy, so that it can be examined after the call. The pointers inside still refer to
		// the test's object, which has to be alive then.
		m_LastInfo = fieldInfo;
		return m_bAnswer;
	}

	bool m_bAnswer = false;
	std::vector<std::string> m_Calls;
	SaveRestoreFieldInfo m_LastInfo = {};
};
// One instance for the whole program, because the static field table below holds its address. Its
// calls and its answer carry over between uses, so a test sets them anew.
CRecordingOps s_RecordingOps;

// Its key "depth" can be reached from a CKeyInner only through the link to the base description.
struct CKeyInnerBase
{
	int32 m_iDepth = 0;
	DECLARE_DATADESC_MAP()
};

struct CKeyInner : CKeyInnerBase
{
	float m_flInner = 0.0f;
	DECLARE_DATADESC_MAP()
};

// One field of every type a map key can set, and the ones it cannot.
struct CKeyFixture
{
	float m_flFloat = 0.0f;
	float m_flTime = 0.0f;
	string_t m_iszString = nullptr;
	string_t m_iszModel = nullptr;
	string_t m_iszSound = nullptr;
	Vector m_vecVector{0.0f, 0.0f, 0.0f};
	Vector m_vecPosition{0.0f, 0.0f, 0.0f};
	int32 m_iInteger = 0;
	int32 m_nTick = 0;
	bool m_bBoolean = false;
	int16 m_sShort = 0;
	uint8 m_cCharacter = 0;
	color32 m_clrColour = {0, 0, 0, 0};
	int32 m_iCustom = 0;
	float m_VMatrix[16] = {};
	float m_VMatrixWorld[16] = {};
	float m_Matrix3x4[12] = {};
	// Described without the map-key flag, so no key may change it, not even its own name.
	int32 m_iNotAKey = 0;
	float m_Quaternion[4] = {};
	int32 m_iBehindBadField = 0;
	CKeyInner m_Inner;
	// Null unless a test sets it. A search that runs to the end of the table passes this field,
	// and null must then simply mean that the key is not found here.
	CKeyInner *m_pInner = nullptr;

	DECLARE_DATADESC_MAP()
};

// Describes a pointer to an embedded object. Despite the macro's name the field has no key of its
// own and lacks the key flag; it is found through the keys of CKeyInner's table.
#define DEFINE_KEYFIELD_PTR_EMBEDDED(name)                                                                         \
	DEFINE_FIELD_FULL(name, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr, CKeyInner::BuildDataDescMap(), \
		DATADESC_SIZE(name))
} // namespace

// In the fixture's table below the order counts: m_Inner comes before m_pInner and so wins the
// keys they share, and m_pInner has to stay last because a test picks it as the final entry.
BEGIN_SIMPLE_DATADESC(CKeyInnerBase)
	DEFINE_KEYFIELD(m_iDepth, FIELD_INTEGER, "depth"),
END_DATADESC()

BEGIN_SIMPLE_DATADESC_WITH_BASE(CKeyInner, CKeyInnerBase)
	DEFINE_KEYFIELD(m_flInner, FIELD_FLOAT, "inner"),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(CKeyFixture)
	DEFINE_KEYFIELD(m_flFloat, FIELD_FLOAT, "float"),
	DEFINE_KEYFIELD(m_flTime, FIELD_TIME, "time"),
	DEFINE_KEYFIELD(m_iszString, FIELD_STRING, "string"),
	DEFINE_KEYFIELD(m_iszModel, FIELD_MODELNAME, "model"),
	DEFINE_KEYFIELD(m_iszSound, FIELD_SOUNDNAME, "sound"),
	DEFINE_KEYFIELD(m_vecVector, FIELD_VECTOR, "vector"),
	DEFINE_KEYFIELD(m_vecPosition, FIELD_POSITION_VECTOR, "position"),
	DEFINE_KEYFIELD(m_iInteger, FIELD_INTEGER, "integer"),
	DEFINE_KEYFIELD(m_nTick, FIELD_TICK, "tick"),
	DEFINE_KEYFIELD(m_bBoolean, FIELD_BOOLEAN, "boolean"),
	DEFINE_KEYFIELD(m_sShort, FIELD_SHORT, "short"),
	DEFINE_KEYFIELD(m_cCharacter, FIELD_CHARACTER, "character"),
	DEFINE_KEYFIELD(m_clrColour, FIELD_COLOR32, "colour"),
	DEFINE_FIELD_FULL(m_iCustom, FIELD_CUSTOM, 1, FDESC_SAVE | FDESC_KEY, "custom", &s_RecordingOps, nullptr, 0),
	DEFINE_FIELD_FULL(m_VMatrix, FIELD_VMATRIX, 1, FDESC_SAVE | FDESC_KEY, "vmatrix", nullptr, nullptr, 64),
	DEFINE_FIELD_FULL(m_VMatrixWorld, FIELD_VMATRIX_WORLDSPACE, 1, FDESC_SAVE | FDESC_KEY, "vmatrixworld", nullptr, nullptr, 64),
	DEFINE_FIELD_FULL(m_Matrix3x4, FIELD_MATRIX3X4_WORLDSPACE, 1, FDESC_SAVE | FDESC_KEY, "matrix3x4", nullptr, nullptr, 48),
	DEFINE_FIELD(m_iNotAKey, FIELD_INTEGER),
	// A key field of a type that map keys cannot set, followed by a field
	// taking the same key.
	DEFINE_FIELD_FULL(m_Quaternion, FIELD_QUATERNION, 1, FDESC_SAVE | FDESC_KEY, "shared", nullptr, nullptr, 16),
	DEFINE_KEYFIELD(m_iBehindBadField, FIELD_INTEGER, "shared"),
	DEFINE_EMBEDDED(m_Inner),
	DEFINE_KEYFIELD_PTR_EMBEDDED(m_pInner),
END_DATADESC()

namespace
{
// Returns whether some field took the key, which says nothing about whether its text was a good
// value.
bool Parse(CKeyFixture &object, const char *key, const char *value)
{
	const DataDescMap *map = CKeyFixture::BuildDataDescMap();
	return ParseKeyIntoFields(&object, map->fields, map->fieldCount, key, value);
}
} // namespace

TEST(MapKeysTest, EveryTypeConvertsItsText)
{
	CKeyFixture object;
	// Leading blanks are skipped, the exponent is read and the letters behind the number are
	// ignored: -2.5 times 10 gives -25.
	EXPECT_TRUE(Parse(object, "float", "  -2.5e1junk"));
	EXPECT_FLOAT_EQ(object.m_flFloat, -25.0f);
	EXPECT_TRUE(Parse(object, "time", ".75"));
	EXPECT_FLOAT_EQ(object.m_flTime, 0.75f);

	EXPECT_TRUE(Parse(object, "string", "Door"));
	// Compares pointers, not text: "Door" and "door" must end up as the same pooled string.
	EXPECT_EQ(object.m_iszString, MakePooledString("door"));
	EXPECT_TRUE(Parse(object, "model", "models/crate.mdl"));
	EXPECT_STREQ(object.m_iszModel, "models/crate.mdl");
	EXPECT_TRUE(Parse(object, "sound", ""));
	// Empty text is stored as a null string.
	EXPECT_EQ(object.m_iszSound, nullptr);

	EXPECT_TRUE(Parse(object, "vector", "1 2"));
	EXPECT_EQ(object.m_vecVector, Vector(1.0f, 2.0f, 0.0f));
	EXPECT_TRUE(Parse(object, "position", "\t3\n\n-4   5.5 6"));
	// Tabs, newlines and repeated blanks all separate numbers. The vector takes the first three,
	// so the 6 is left unread.
	EXPECT_EQ(object.m_vecPosition, Vector(3.0f, -4.0f, 5.5f));

	EXPECT_TRUE(Parse(object, "integer", "-123abc"));
	EXPECT_EQ(object.m_iInteger, -123);
	EXPECT_TRUE(Parse(object, "tick", "+77"));
	EXPECT_EQ(object.m_nTick, 77);
	EXPECT_TRUE(Parse(object, "short", "70000"));
	// The number is read whole and then cut to the field's 16 bits, so 70000 becomes 4464. In the
	// same way 300 becomes 44 in the 8-bit field below.
	EXPECT_EQ(object.m_sShort, static_cast<int16>(70000 - 65536));
	EXPECT_TRUE(Parse(object, "character", "300"));
	EXPECT_EQ(object.m_cCharacter, 44);

	EXPECT_TRUE(Parse(object, "colour", "255 128 0 300"));
	EXPECT_EQ(object.m_clrColour, (color32{255, 128, 0, 44}));
	EXPECT_TRUE(Parse(object, "colour", "10 20"));
	// Parts missing from the text are set to zero and do not keep their old value: the last part
	// was 44 before this call.
	EXPECT_EQ(object.m_clrColour, (color32{10, 20, 0, 0}));

	EXPECT_TRUE(Parse(object, "vmatrix", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"));
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(object.m_VMatrix[i], static_cast<float>(i + 1)) << i;
	EXPECT_TRUE(Parse(object, "vmatrixworld", "9 8"));
	EXPECT_EQ(object.m_VMatrixWorld[0], 9.0f);
	EXPECT_EQ(object.m_VMatrixWorld[1], 8.0f);
	EXPECT_EQ(object.m_VMatrixWorld[15], 0.0f);
	// Twelve numbers only: the thirteenth is not read.
	EXPECT_TRUE(Parse(object, "matrix3x4", "1 1 1 1 1 1 1 1 1 1 1 1 1"));
	for (float value : object.m_Matrix3x4)
		EXPECT_EQ(value, 1.0f);
	EXPECT_EQ(object.m_iNotAKey, 0);
}

TEST(MapKeysTest, BooleansAreIntegersNotZero)
{
	// The text is read as an integer, so "0.9" stops at the point and gives 0, and "yes" has no
	// digits and gives 0 too.
	const struct
	{
		const char *text;
		bool expected;
	} cases[] = {{"2", true}, {"1", true}, {"-1", true}, {"0", false}, {"yes", false}, {"", false}, {"0.9", false}};
	for (const auto &c : cases)
	{
		CKeyFixture object;
		// Starts from the opposite of the expected value, so a parser that wrote nothing would
		// fail the check.
		object.m_bBoolean = !c.expected;
		EXPECT_TRUE(Parse(object, "boolean", c.text));
		EXPECT_EQ(object.m_bBoolean, c.expected) << c.text;
	}
}

TEST(MapKeysTest, KeysIgnoreCaseAndUnknownKeysChangeNothing)
{
	CKeyFixture object;
	EXPECT_TRUE(Parse(object, "INTEGER", "5"));
	EXPECT_EQ(object.m_iInteger, 5);

	// A copy of all the bytes finds a change in any member, including those that no other check
	// reads.
	unsigned char before[sizeof(object)];
	memcpy(before, &object, sizeof(object));
	// Field names are not keys, and a field without the map-key flag is
	// never set.
	EXPECT_FALSE(Parse(object, "m_iInteger", "9"));
	EXPECT_FALSE(Parse(object, "m_iNotAKey", "9"));
	EXPECT_FALSE(Parse(object, "nothing", "9"));
	EXPECT_FALSE(Parse(object, nullptr, "9"));
	EXPECT_EQ(memcmp(before, &object, sizeof(object)), 0);
}

TEST(MapKeysTest, EmbeddedObjectsTakeTheirKeysAlsoThroughBaseDescriptionsAndPointers)
{
	CKeyInner pointed;
	CKeyFixture object;
	object.m_pInner = &pointed;

	// The embedded object comes first in the search; its base description's
	// key is found too.
	EXPECT_TRUE(Parse(object, "Inner", "1.5"));
	EXPECT_TRUE(Parse(object, "depth", "3"));
	EXPECT_EQ(object.m_Inner.m_flInner, 1.5f);
	EXPECT_EQ(object.m_Inner.m_iDepth, 3);
	// The search ended at m_Inner, so the object behind the pointer did not receive the key as
	// well.
	EXPECT_EQ(pointed.m_flInner, 0.0f);

	// Behind a pointer the keys go into the object pointed to, never over
	// the pointer.
	const DataDescMap *map = CKeyFixture::BuildDataDescMap();
	const FieldDesc *pointerField = &map->fields[map->fieldCount - 1];
	// Stops the test if the table's last entry is no longer the pointer field, since the calls
	// below would then check something else.
	ASSERT_EQ(pointerField->flags & FDESC_PTR, FDESC_PTR);
	// Passes the pointer field alone. With the whole table m_Inner would take "depth" first.
	EXPECT_TRUE(ParseKeyIntoFields(&object, pointerField, 1, "depth", "8"));
	EXPECT_EQ(object.m_pInner, &pointed);
	EXPECT_EQ(pointed.m_iDepth, 8);

	object.m_pInner = nullptr;
	// With a null pointer there is no object to fill, so the key is not found and the pointer
	// stays null.
	EXPECT_FALSE(ParseKeyIntoFields(&object, pointerField, 1, "depth", "9"));
	EXPECT_EQ(object.m_pInner, nullptr);
}

TEST(MapKeysTest, UnsupportedTypeIsReportedAndTheSearchGoesOn)
{
	CKeyFixture object;
	CSpewCapture capture;
	// The quaternion field matches first and is warned about, but it does not end the search. The
	// integer field behind it, with the same key, takes the 42.
	EXPECT_TRUE(Parse(object, "SHARED", "42"));
	EXPECT_EQ(capture.Text(SPEW_WARNING), "Bad field in entity!!\n");
	EXPECT_EQ(object.m_iBehindBadField, 42);
	for (float value : object.m_Quaternion)
		EXPECT_EQ(value, 0.0f);
}

TEST(MapKeysTest, CustomFieldsParseThroughTheirOperationsAndTakeTheKeyWhateverTheyAnswer)
{
	CKeyFixture object;
	for (bool answer : {false, true})
	{
		// Empties the record of the previous round, or the count of one call below would fail in
		// the second round.
		s_RecordingOps.m_Calls.clear();
		s_RecordingOps.m_bAnswer = answer;
		CSpewCapture capture;
		EXPECT_TRUE(Parse(object, "custom", "some text"));
		// A refused value is reported, never taken for another field.
		EXPECT_EQ(capture.DevText(), answer ? "" : "Map key \"custom\" has a bad value \"some text\"\n");
		ASSERT_EQ(s_RecordingOps.m_Calls.size(), 1u);
		EXPECT_EQ(s_RecordingOps.m_Calls[0], "some text");
		// The operations get both the address of the member and the start of the object that holds
		// it, as well as the field's description.
		EXPECT_EQ(s_RecordingOps.m_LastInfo.pField, &object.m_iCustom);
		EXPECT_EQ(s_RecordingOps.m_LastInfo.pOwner, &object);
		ASSERT_NE(s_RecordingOps.m_LastInfo.pTypeDesc, nullptr);
		EXPECT_STREQ(s_RecordingOps.m_LastInfo.pTypeDesc->externalName, "custom");
	}
}

TEST(MapKeysTest, BadNumbersAreReportedAndStoredSafely)
{
	// Text without digits and numbers out of range are reported; blank text and the lowest 32-bit
	// integer are not. A float ends near 3.4e38, so -1e39 is too large although a double could
	// hold it. "0x10" reads as 0 with ignored letters behind it, like other trailing text.
	const struct
	{
		const char *key;
		const char *text;
		bool reported;
	} cases[] = {
		{"integer", "abc", true},
		{"integer", "   ", false},
		{"integer", "99999999999999999999", true},
		{"integer", "-2147483648", false},
		{"float", "nan", true},
		{"float", "inf", true},
		{"float", "1e999", true},
		{"float", "-1e39", true},
		{"float", "0x10", false},
		{"vector", "1 x 3", true},
		{"colour", "1 2 three 4", true},
		{"vector", "", false},
	};
	for (const auto &c : cases)
	{
		CKeyFixture object;
		CSpewCapture capture;
		EXPECT_TRUE(Parse(object, c.key, c.text)) << c.text;
		const bool reported = capture.DevText().find("has a bad value") != std::string::npos;
		EXPECT_EQ(reported, c.reported) << c.key << " " << c.text;
	}

	CKeyFixture object;
	Parse(object, "integer", "99999999999999999999");
	// An integer out of range is clamped to the nearer limit and does not wrap round.
	EXPECT_EQ(object.m_iInteger, INT32_MAX);
	Parse(object, "integer", "-99999999999999999999");
	EXPECT_EQ(object.m_iInteger, INT32_MIN);
	Parse(object, "float", "nan");
	EXPECT_EQ(object.m_flFloat, 0.0f);
	Parse(object, "float", "0x10");
	EXPECT_EQ(object.m_flFloat, 0.0f);
	Parse(object, "float", "-1e39");
	// A float that is too large becomes infinity with its sign kept, whereas "nan" above ends as
	// 0.
	EXPECT_TRUE(std::isinf(object.m_flFloat) && object.m_flFloat < 0.0f);
	Parse(object, "vector", "1 x 3");
	// An unreadable item counts as 0 but keeps its place, so the 3 still lands in the third
	// component.
	EXPECT_EQ(object.m_vecVector, Vector(1.0f, 0.0f, 3.0f));
	Parse(object, "colour", "1 2 three 4");
	EXPECT_EQ(object.m_clrColour, (color32{1, 2, 0, 4}));
}

TEST(MapKeysTest, NumberListsReadOnlyTheFirst127Characters)
{
	// 125 blanks, then "17 8": the 17 is characters 126 and 127 of the
	// text, the 8 lies beyond the cut.
	std::string text(125, ' ');
	text += "17 8";
	CKeyFixture object;
	EXPECT_TRUE(Parse(object, "vector", text.c_str()));
	EXPECT_EQ(object.m_vecVector, Vector(17.0f, 0.0f, 0.0f));

	// A very long value never overruns: every number of the matrix is read
	// from the cut text.
	std::string longText;
	// Each item is ten characters with its blank, so the text has 4000 characters, far beyond the
	// limit.
	for (int i = 0; i < 400; ++i)
		longText += "123456789 ";
	EXPECT_TRUE(Parse(object, "vmatrix", longText.c_str()));
	// Twelve whole numbers fit in 127 characters, the thirteenth is cut.
	EXPECT_EQ(object.m_VMatrix[0], 123456789.0f);
	EXPECT_EQ(object.m_VMatrix[11], 123456789.0f);
	// Twelve items use 120 of the 127 characters. The seven left hold "1234567", which is read as
	// a number of its own.
	EXPECT_EQ(object.m_VMatrix[12], 1234567.0f);
	EXPECT_EQ(object.m_VMatrix[13], 0.0f);
}

// ---------------------------------------------------------------------------
// Entities apply keys through their chain of descriptions.

namespace
{
// A real entity class with two keys of its own, one of which, "health", also exists in the base
// description.
class CKeyEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC()

	float m_flRange = 0.0f;
	int32 m_iHealthShadow = 0;
};
} // namespace

BEGIN_DATADESC(CKeyEntity)
	DEFINE_KEYFIELD(m_flRange, FIELD_FLOAT, "range"),
	// Hides the base description's key of the same name.
	DEFINE_KEYFIELD(m_iHealthShadow, FIELD_INTEGER, "health"),
END_DATADESC()

TEST(MapKeysTest, EntityKeysGoThroughTheChainOfDescriptionsMostDerivedFirst)
{
	// Created before the entity, whose memory block it counts, and still alive for the final
	// check.
	CFakeEngine engine;
	CKeyEntity *entity = new CKeyEntity();
	// No factory is registered for this class, so the test finishes the construction and gives the
	// classname itself.
	entity->FinishConstruction("key_probe");

	EXPECT_TRUE(entity->ApplyKeyValue("range", "512"));
	EXPECT_EQ(entity->m_flRange, 512.0f);
	EXPECT_TRUE(entity->ApplyKeyValue("health", "40"));
	EXPECT_EQ(entity->m_iHealthShadow, 40);
	// The derived field took the key and ended the search, so the base class's health was not set
	// as well.
	EXPECT_NE(entity->m_iHealth, 40);
	// The derived table has no such key, so the search moves on to the base description.
	EXPECT_TRUE(entity->ApplyKeyValue("max_health", "90"));
	EXPECT_EQ(entity->m_iMaxHealth, 90);
	EXPECT_FALSE(entity->ApplyKeyValue("no_such_key", "1"));

	UTIL_RemoveEntity(entity);
	// The removal above only queues the entity. This call deletes it, and the block count reaches
	// zero after that.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(engine.LiveEntityBlocks(), 0);
}
