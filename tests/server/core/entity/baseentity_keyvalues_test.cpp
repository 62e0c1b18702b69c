// Map key-values applied to entities: the built-in keys, '#' suffixes, bad
// values, the description walk and the "ent_debugkeys" listing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"

namespace
{
// Adds one described field to the base entity, so that a key can be found through the class's
// description instead of among the built-in keys.
class CKeyedEntity : public CBaseEntity
{
public:
	// The description macros use BaseClass to link this class's description to its parent's, which
	// the search for keys then follows.
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC()

	float m_flSpeedKey = 0.0f;
};
} // namespace

BEGIN_DATADESC(CKeyedEntity)
	DEFINE_KEYFIELD(m_flSpeedKey, FIELD_FLOAT, "speedkey"),
END_DATADESC()

namespace
{
class KeyValuesTest : public EntityTest<>
{
protected:
	void SetUp() override { m_pEntity = Make<CKeyedEntity>("keyed_probe"); }

	void TearDown() override
	{
		// ent_debugkeys is global; a class name left in it would make later tests print listings.
		ent_debugkeys.SetStringValue("");
		EntityTest::TearDown();
	}

	CKeyedEntity *m_pEntity = nullptr;
};

// Compares axis by axis with EXPECT_FLOAT_EQ, which allows a rounding difference of 4 units in the
// last place but fails on a value that is not a number.
void ExpectAngles(const QAngle &actual, const QAngle &expected)
{
	EXPECT_FLOAT_EQ(actual.x, expected.x);
	EXPECT_FLOAT_EQ(actual.y, expected.y);
	EXPECT_FLOAT_EQ(actual.z, expected.z);
}
} // namespace

TEST_F(KeyValuesTest, BuiltInKeysIgnoreLetterCase)
{
	// The stored alpha of 77 differs from the 40 in the key's fourth place, so a colour key that
	// wrote alpha would be caught.
	m_pEntity->StoreRenderColor(1, 2, 3, 77);
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("renderColor", "10 20 30 40"));
	EXPECT_EQ(m_pEntity->m_clrRender.r, 10);
	EXPECT_EQ(m_pEntity->m_clrRender.g, 20);
	EXPECT_EQ(m_pEntity->m_clrRender.b, 30);
	EXPECT_EQ(m_pEntity->m_clrRender.a, 77) << "alpha is left alone";
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("RENDERCOLOR32", "5 6 7"));
	EXPECT_EQ(m_pEntity->m_clrRender.b, 7);

	EXPECT_TRUE(m_pEntity->ApplyKeyValue("RenderAmt", "128"));
	EXPECT_EQ(m_pEntity->m_clrRender.a, 128);

	EXPECT_TRUE(m_pEntity->ApplyKeyValue("disableshadows", "0"));
	EXPECT_FALSE(m_pEntity->m_fEffects & EF_NOSHADOW);
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("DisableShadows", "1"));
	EXPECT_TRUE(m_pEntity->m_fEffects & EF_NOSHADOW);
	// A value of 2 shows that the switch keys take non-zero numbers as "on", not just 1.
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("disablereceiveshadows", "2"));
	EXPECT_TRUE(m_pEntity->m_fEffects & EF_NORECEIVESHADOW);
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("nodamageforces", "1"));
	EXPECT_TRUE(m_pEntity->GetEngineFlags() & EFL_NO_DAMAGE_FORCES);

	EXPECT_TRUE(m_pEntity->ApplyKeyValue("mins", "-1 -2 -3"));
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("MAXS", "4 5 6"));
	EXPECT_EQ(m_pEntity->CollisionProp()->BoxMins(), Vector(-1.0f, -2.0f, -3.0f));
	EXPECT_EQ(m_pEntity->CollisionProp()->BoxMaxs(), Vector(4.0f, 5.0f, 6.0f));

	EXPECT_TRUE(m_pEntity->ApplyKeyValue("Origin", "10 -20 30.5"));
	EXPECT_EQ(m_pEntity->CurrentAbsOrigin(), Vector(10.0f, -20.0f, 30.5f));
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("angles", "10 20 30"));
	ExpectAngles(m_pEntity->CurrentAbsAngles(), QAngle(10.0f, 20.0f, 30.0f));
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("TargetName", "door_1"));
	EXPECT_STREQ(m_pEntity->GetEntityName(), "door_1");
}

TEST_F(KeyValuesTest, AngleKeySetsTheYawOrLooksStraightUpOrDown)
{
	// Zero and above is a yaw. A negative value is truncated towards zero first: -1 means up
	// (pitch -90), and the other results mean down (pitch 90). So -1.5 looks up, while -0.5
	// becomes 0 and looks down, since its sign is tested before truncation.
	const struct
	{
		const char *value;
		QAngle expected;
	} cases[] = {
		{"45", QAngle(10.0f, 45.0f, 30.0f)},  // current pitch and roll kept
		{"0", QAngle(10.0f, 0.0f, 30.0f)},
		{"-1", QAngle(-90.0f, 0.0f, 0.0f)},
		{"-1.5", QAngle(-90.0f, 0.0f, 0.0f)},  // truncates to -1
		{"-0.5", QAngle(90.0f, 0.0f, 0.0f)},   // truncates to 0
		{"-2", QAngle(90.0f, 0.0f, 0.0f)},
		{"-1e30", QAngle(90.0f, 0.0f, 0.0f)},
	};
	for (const auto &test : cases)
	{
		// Set again for each row: the yaw of 123 matches no expected result, and the non-zero
		// pitch and roll show whether they were kept or cleared.
		m_pEntity->AssignLocalAngles(QAngle(10.0f, 123.0f, 30.0f));
		EXPECT_TRUE(m_pEntity->ApplyKeyValue("Angle", test.value)) << test.value;
		ExpectAngles(m_pEntity->GetLocalAngles(), test.expected);
	}
}

TEST_F(KeyValuesTest, KeyIsCutAtItsHashWithoutWritingIntoTheCallersText)
{
	// A literal: writing into it would fault.
	static const char key[] = "origin#2";
	EXPECT_TRUE(m_pEntity->ApplyKeyValue(key, "1 2 3"));
	EXPECT_EQ(m_pEntity->CurrentAbsOrigin(), Vector(1.0f, 2.0f, 3.0f));
	EXPECT_STREQ(key, "origin#2");

	// With two hashes the cut is at the first one, which leaves "speedkey".
	EXPECT_TRUE(m_pEntity->ApplyKeyValue("speedkey#suffix#more", "12.5"));
	EXPECT_FLOAT_EQ(m_pEntity->m_flSpeedKey, 12.5f);
	// A hash at the start leaves an empty key, which nothing handles, so the origin keeps its
	// earlier value.
	EXPECT_FALSE(m_pEntity->ApplyKeyValue("#origin", "9 9 9"));
	EXPECT_EQ(m_pEntity->CurrentAbsOrigin(), Vector(1.0f, 2.0f, 3.0f));
}

TEST_F(KeyValuesTest, BadValuesAreReportedAndNeverBecomeNonFinite)
{
	// The bad column says whether a report is expected. 99999999999 is a well-formed number but
	// too large for a 32-bit integer, so it is reported like plain text.
	const struct
	{
		const char *key;
		const char *value;
		bool bad;
	} cases[] = {
		{"origin", "1 2 3", false},
		{"origin", "1 2", false},       // a missing number is 0
		{"origin", "nan 2 3", true},
		{"origin", "inf -inf 0", true},
		{"origin", "1e99 0 0", true},   // beyond the float range
		{"angles", "0x10 0 0", false},  // read as 0 followed by text
		{"angle", "yaw", true},
		{"renderamt", "99999999999", true},
		{"renderamt", "half", true},
		{"rendercolor", "1 2 3 x", true},
		{"mins", "-1 -1 -1", false},
	};
	for (const auto &test : cases)
	{
		CSpewCapture spew;
		// The result says that the key is known, not that its value was good: it is true for the
		// bad rows too.
		EXPECT_TRUE(m_pEntity->ApplyKeyValue(test.key, test.value));
		const std::string report =
			std::string("Map key \"") + test.key + "\" has a bad value \"" + test.value + "\"\n";
		EXPECT_EQ(spew.Contains(report), test.bad) << test.key << " " << test.value << ": " << spew.Text();
		// The same entity goes through all the rows, so both origin and angles are checked after
		// each one, whichever key was applied.
		const Vector &origin = m_pEntity->CurrentAbsOrigin();
		const QAngle &angles = m_pEntity->CurrentAbsAngles();
		for (int axis = 0; axis < 3; ++axis)
		{
			EXPECT_TRUE(std::isfinite(origin[axis])) << test.value;
			EXPECT_TRUE(std::isfinite(angles[axis])) << test.value;
		}
	}
}

TEST_F(KeyValuesTest, FloatsAndVectorsAreAppliedAsText)
{
	// These numbers are short in decimal and exact in binary, so the trip through text must give
	// them back unchanged; that allows the exact comparison of the origin below.
	EXPECT_TRUE(m_pEntity->ApplyKeyFloat("speedkey", 2.25f));
	EXPECT_FLOAT_EQ(m_pEntity->m_flSpeedKey, 2.25f);
	EXPECT_TRUE(m_pEntity->ApplyKeyVector("origin", Vector(-1.5f, 2.0f, 1e6f)));
	EXPECT_EQ(m_pEntity->CurrentAbsOrigin(), Vector(-1.5f, 2.0f, 1e6f));
	EXPECT_FALSE(m_pEntity->ApplyKeyFloat("no_such_key", 1.0f));
}

TEST_F(KeyValuesTest, DebugKeysListTheKeysOfTheNamedClass)
{
	// A name matches the entity's class name in any letter case, or the name of a description in
	// its chain. The line for a taken key shows the name that matched, (keyed_probe) or
	// (CKeyedEntity), while the line for a refused key shows the entity's class name whichever way
	// it matched. An empty or foreign name lists nothing.
	const struct
	{
		const char *debugName;
		const char *taken;     // the listing of "speedkey" "3"
		const char *refused;   // the listing of "unknown" "4"
	} cases[] = {
		{"", "", ""},
		{"other_class", "", ""},
		{"KEYED_PROBE", "(keyed_probe) key: speedkey         value: 3\n",
			"!! (keyed_probe) key not handled: \"unknown\" \"4\"\n"},
		// From the description of that class onwards: the base class's
		// description does not hold "speedkey".
		{"CBaseEntity", "", "!! (keyed_probe) key not handled: \"unknown\" \"4\"\n"},
		{"CKeyedEntity", "(CKeyedEntity) key: speedkey         value: 3\n",
			"!! (keyed_probe) key not handled: \"unknown\" \"4\"\n"},
	};
	for (const auto &test : cases)
	{
		ent_debugkeys.SetStringValue(test.debugName);
		CSpewCapture spew;
		EXPECT_TRUE(m_pEntity->ApplyKeyValue("speedkey", "3"));
		EXPECT_EQ(spew.Text(), test.taken) << test.debugName;
		// The capture keeps collecting, so it is emptied before each further key is applied.
		spew.Clear();
		EXPECT_FALSE(m_pEntity->ApplyKeyValue("unknown", "4"));
		EXPECT_EQ(spew.Text(), test.refused) << test.debugName;
		spew.Clear();
		EXPECT_TRUE(m_pEntity->ApplyKeyValue("origin", "0 0 0"));
		EXPECT_EQ(spew.Text(), "") << "built-in keys are not listed";
	}
}

TEST_F(KeyValuesTest, ParseEntityKeysAppliesEveryPairOfTheEntityText)
{
	// The entity's text after its opening brace.
	const char *text = "\"classname\" \"keyed_probe\" \"speedkey#1\" \"7\" \"origin\" \"4 5 6\" \"junk\" \"x\" }";
	CEntityMapData mapData(text);
	// The result is false here although "speedkey#1" and "origin" were applied, so a caller can't
	// take it to mean that the entity was left unchanged.
	EXPECT_FALSE(m_pEntity->ParseEntityKeys(&mapData));
	EXPECT_FLOAT_EQ(m_pEntity->m_flSpeedKey, 7.0f);
	EXPECT_EQ(m_pEntity->CurrentAbsOrigin(), Vector(4.0f, 5.0f, 6.0f));
}
