// Map keys of client-only entities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/entity/entitymapdata.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
// Notes each key and value it is handed, then applies them.
class CKeyNotingEntity : public C_BaseEntity
{
public:
	// The pair is noted before the base class runs, so a key that the base applies through this
	// same virtual call lands behind the one that caused it. Key and value are joined as strings
	// and must not be null here.
	bool ApplyKeyValue(const char *key, const char *value) override
	{
		m_Applied.push_back(std::string(key) + "=" + value);
		return C_BaseEntity::ApplyKeyValue(key, value);
	}
	std::vector<std::string> m_Applied;
};

struct ClientKeyValues : testing::Test
{
	// The switch is static and shared by all entities, so it is set before each test whatever ran
	// earlier.
	void SetUp() override { C_BaseEntity::SetAbsoluteRecomputeAllowed(true); }
	CScopedTestGlobals m_Globals{gpGlobals};
};
} // namespace

// A yaw alone keeps the pitch and roll; -1 looks straight up, any other
// negative value straight down; each is applied as "angles".
TEST_F(ClientKeyValues, AngleAppliesItsAnglesText)
{
	// "-1.5" goes with "-1" and not with "-2": the fraction does not turn it to straight down.
	const struct
	{
		const char *value;
		const char *angles;
		QAngle result;
	} cases[] = {
		{"90", "10.000000 90.000000 5.000000", QAngle(10, 90, 5)},
		{"-1", "-90 0 0", QAngle(-90, 0, 0)},
		{"-1.5", "-90 0 0", QAngle(-90, 0, 0)},
		{"-2", "90 0 0", QAngle(90, 0, 0)},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.value);
		CKeyNotingEntity entity;
		// Pitch 10 and roll 5 are there to be kept: "90" becomes 10 90 5, while the negative
		// values replace all three angles.
		entity.SetAbsoluteAngles(QAngle(10, 0, 5));
		EXPECT_TRUE(entity.ApplyKeyValue("ANGLE", c.value));
		// Two entries are expected, the outer key as written and then the nested "angles". The
		// capital spelling shows that the key is matched without regard to case.
		EXPECT_EQ(entity.m_Applied, (std::vector<std::string>{std::string("ANGLE=") + c.value,
										std::string("angles=") + c.angles}));
		EXPECT_EQ(entity.GetLocalOrientation(), c.result);
	}
}

TEST_F(ClientKeyValues, KeysSetColourBitsBoxAndPlacement)
{
	C_BaseEntity entity;
	entity.SetRenderColour(1, 2, 3, 40);
	EXPECT_TRUE(entity.ApplyKeyValue("rendercolor", "255 0 0"));
	// Red sits in the lowest byte and alpha in the highest: 40 is 0x28, so 255 0 0 gives
	// 0x280000FF.
	EXPECT_EQ(entity.m_clrRender, 0x280000FFu) << "the alpha is kept";
	EXPECT_TRUE(entity.ApplyKeyValue("rendercolor32", "0 255 0 7"));
	// The fourth number, 7, is dropped; alpha changes through "renderamt" below.
	EXPECT_EQ(entity.m_clrRender, 0x2800FF00u);
	EXPECT_TRUE(entity.ApplyKeyValue("renderamt", "128"));
	EXPECT_EQ(entity.m_clrRender >> 24, 128u);

	EXPECT_TRUE(entity.ApplyKeyValue("disableshadows", "0"));
	EXPECT_EQ(entity.GetEffectFlags() & EF_NOSHADOW, 0) << "handled, nothing set";
	EXPECT_TRUE(entity.ApplyKeyValue("disableshadows", "1"));
	EXPECT_TRUE(entity.ApplyKeyValue("disablereceiveshadows", "2"));
	EXPECT_EQ(entity.GetEffectFlags() & (EF_NOSHADOW | EF_NORECEIVESHADOW), EF_NOSHADOW | EF_NORECEIVESHADOW);
	EXPECT_TRUE(entity.ApplyKeyValue("nodamageforces", "1"));
	EXPECT_NE(static_cast<unsigned>(entity.GetEngineFlags()) & EFL_NO_DAMAGE_FORCES, 0u);

	EXPECT_TRUE(entity.ApplyKeyValue("maxs", "4 5 6"));
	// The "#2" suffix is ignored when the key is matched, and setting one corner leaves the other
	// as it was.
	EXPECT_TRUE(entity.ApplyKeyValue("mins#2", "-1 -2 -3"));
	EXPECT_EQ(entity.GetBoxMins(), Vector(-1, -2, -3));
	EXPECT_EQ(entity.GetBoxMaxs(), Vector(4, 5, 6));
	EXPECT_TRUE(entity.ApplyKeyVector("origin", Vector(1, 2, 3)));
	EXPECT_EQ(entity.GetAbsoluteOrigin(), Vector(1, 2, 3));
	EXPECT_TRUE(entity.ApplyKeyFloat("angle", 45.0f));
	EXPECT_EQ(entity.GetLocalOrientation(), QAngle(0, 45, 0));

	EXPECT_FALSE(entity.ApplyKeyValue("targetname", "door"));
	EXPECT_FALSE(entity.ApplyKeyValue(nullptr, "1"));
}

// An entity's map text: every pair goes to ApplyKeyValue in order (a quoted
// brace is a value); broken text keeps the pairs read before the fault, with
// the reader's message.
TEST_F(ClientKeyValues, ParseEntityKeysAppliesEachPairOfTheText)
{
	const struct
	{
		// Each text begins after the opening brace, so the first token is already a key or the
		// closing brace.
		const char *text;
		std::vector<std::string> applied;
		const char *message;
	} cases[] = {
		{"\"origin\" \"1 2 3\" \"mins#1\" \"-1 -1 -1\" \"message\" \"}\" }",
			{"origin=1 2 3", "mins#1=-1 -1 -1", "message=}"}, ""},
		{"\"origin\" \"1 2 3\" \"angles\"", {"origin=1 2 3"},
			"CEntityMapData::GetNextKey: EOF without closing brace\n"},
		{"\"origin\" \"1 2 3\" \"angles\" }", {"origin=1 2 3"},
			"CEntityMapData::GetNextKey: closing brace without data\n"},
		{"}", {}, ""},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		CKeyNotingEntity entity;
		CEntityMapData mapData(c.text);
		CSpewCapture spew;
		// The result is false for whole and broken texts alike; only the message tells them apart.
		EXPECT_FALSE(entity.ParseEntityKeys(&mapData));
		EXPECT_EQ(entity.m_Applied, c.applied);
		EXPECT_EQ(spew.Text(SPEW_MESSAGE), c.message);
		// The origin precedes the fault in both broken texts, so it has taken effect even there.
		EXPECT_EQ(entity.GetAbsoluteOrigin(), c.applied.empty() ? Vector(0, 0, 0) : Vector(1, 2, 3));
	}
}
