// Data descriptions: lookups by external and function name, input dispatch
// through a description, the name holder and the field sizes.
#include <gtest/gtest.h>

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "server/core/save/datadesc.h"

namespace
{
// A derived class whose input shares a base input's name.
class CDerivedProbe : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC()

	void InputOwnKill(inputdata_t &data) { m_nOwnKills++; }
	// Never called: the tests need only its address and its name in the function table.
	void OwnThink() {}

	int m_nOwnKills = 0;
	float m_flOwnValue = 0.0f;
};

// The input is spelled in capitals while the tests ask for "Kill" and "kill", so a match also
// proves that case is ignored.
BEGIN_DATADESC(CDerivedProbe)
	DEFINE_KEYFIELD(m_flOwnValue, FIELD_FLOAT, "speed"),
	DEFINE_INPUTFUNC(FIELD_VOID, "KILL", InputOwnKill),
	DEFINE_FUNCTION(OwnThink),
END_DATADESC()
} // namespace

TEST(DataDescLookup, ExternalNamesIgnoreCaseAndDerivedEntriesHideBaseOnes)
{
	const DataDescMap *base = CBaseEntity::BuildDataDescMap();
	const DataDescMap *derived = CDerivedProbe::BuildDataDescMap();
	EXPECT_EQ(derived->baseMap, base);

	for (const char *name : {"TeamNum", "teamnum", "TEAMNUM", "tEaMnUm"})
	{
		const FieldDesc *entry = FindFieldByExternalName(base, name, FDESC_INPUT);
		ASSERT_NE(entry, nullptr) << name;
		// The external name and the member it fills differ, so the result is checked by its field
		// name.
		EXPECT_STREQ(entry->fieldName, "m_iInitialTeamNum");
	}
	// The kind is part of the search: TeamNum exists as an input, so asking for an output finds
	// nothing.
	EXPECT_EQ(FindFieldByExternalName(base, "TeamNum", FDESC_OUTPUT), nullptr);
	EXPECT_EQ(FindFieldByExternalName(base, nullptr, FDESC_INPUT), nullptr);

	// Both maps have this input. The derived map is searched before its baseMap, so the derived
	// handler wins; KillHierarchy below is only in the base and is still found.
	const FieldDesc *kill = FindFieldByExternalName(derived, "Kill", FDESC_INPUT);
	ASSERT_NE(kill, nullptr);
	EXPECT_STREQ(kill->fieldName, "InputOwnKill");
	EXPECT_STREQ(FindFieldByExternalName(derived, "speed", FDESC_KEY)->fieldName, "m_flOwnValue");
	EXPECT_STREQ(FindFieldByExternalName(derived, "KillHierarchy", FDESC_INPUT)->fieldName, "InputKillHierarchy");
	EXPECT_STREQ(FindFieldByExternalName(derived, "onuser2", FDESC_OUTPUT)->fieldName, "m_OnUser2");
}

TEST(DataDescLookup, FunctionTableNamesAreComposedAndFoundBothWays)
{
	const DataDescMap *derived = CDerivedProbe::BuildDataDescMap();
	// Function entries are looked up by class name and function name joined together, again
	// without regard to case.
	const FieldDesc *fade = FindFunctionEntryByName(derived, "cbaseentitysub_fadeout");
	ASSERT_NE(fade, nullptr);
	EXPECT_STREQ(fade->fieldName, "CBaseEntitySUB_FadeOut");
	EXPECT_EQ(fade->function, static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut));

	// C++ does not convert a pointer to a derived class's member function to the base type by
	// itself, hence the cast.
	EXPECT_STREQ(DataDescFunctionName(derived, static_cast<BASEPTR>(&CDerivedProbe::OwnThink)), "CDerivedProbeOwnThink");
	EXPECT_STREQ(DataDescFunctionName(derived, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove)), "CBaseEntitySUB_Remove");
	// RemoveMe is a real method but has no entry in the function table, so it has no name to give.
	EXPECT_EQ(DataDescFunctionName(derived, static_cast<BASEPTR>(&CBaseEntity::RemoveMe)), nullptr);
	EXPECT_EQ(DataDescFunctionName(derived, nullptr), nullptr);
	EXPECT_EQ(FindFunctionEntryByName(derived, "InputKill"), nullptr);
}

TEST(DataDescLookup, InputHandlersDispatchThroughTheDescription)
{
	// Must exist before the entity is made and outlive it, since the entity's memory is counted by
	// the engine.
	CFakeEngine engine;
	CDerivedProbe *entity = new CDerivedProbe();
	entity->FinishConstruction("derived_probe");
	variant_t none;
	EXPECT_TRUE(entity->ReceiveInput("kill", nullptr, nullptr, none, 0));
	EXPECT_EQ(entity->m_nOwnKills, 1);
	// The base kill handler did not run as well; the derived one replaces it.
	EXPECT_FALSE(entity->IsMarkedForDeletion());
	EXPECT_EQ(entity->GetDataDescription(), CDerivedProbe::BuildDataDescMap());
	delete entity;
	EXPECT_EQ(engine.LiveEntityBlocks(), 0);
}

TEST(DataDescNameHolder, MakesExactTextsAndKeepsThem)
{
	DataDescNameHolder holder("CBaseEntity");
	const char *name = holder.MakeName("SUB_Remove");
	EXPECT_STREQ(name, "CBaseEntitySUB_Remove");
	EXPECT_STREQ(holder.MakeName(""), "CBaseEntity");
	ASSERT_EQ(holder.m_Names.Count(), 2);
	// Compares addresses, not text: making a second name must not move the first, whose pointer
	// may already be in use.
	EXPECT_EQ(holder.m_Names[0], name);
}

TEST(DataDescFieldSizes, FixedAndMachineSizes)
{
	// The expected size in bytes beside each type. A matrix3x4 is 12 floats, so 48, and an
	// interval is two floats, so 8. Void, embedded and custom fields give 0, as the type alone
	// tells no size.
	const int fixed[][2] = {{FIELD_VOID, 0}, {FIELD_FLOAT, 4}, {FIELD_VECTOR, 12}, {FIELD_QUATERNION, 16},
		{FIELD_INTEGER, 4}, {FIELD_BOOLEAN, 1}, {FIELD_SHORT, 2}, {FIELD_CHARACTER, 1}, {FIELD_COLOR32, 4},
		{FIELD_EMBEDDED, 0}, {FIELD_CUSTOM, 0}, {FIELD_EHANDLE, 4}, {FIELD_POSITION_VECTOR, 12}, {FIELD_TIME, 4},
		{FIELD_TICK, 4}, {FIELD_INPUT, 4}, {FIELD_VMATRIX, 64}, {FIELD_VMATRIX_WORLDSPACE, 64},
		{FIELD_MATRIX3X4_WORLDSPACE, 48}, {FIELD_INTERVAL, 8}, {FIELD_MODELINDEX, 4}, {FIELD_MATERIALINDEX, 4}};
	for (const auto &entry : fixed)
		EXPECT_EQ(FieldTypeSize(entry[0]), entry[1]) << entry[0];
	// These three depend on the platform and compiler, so they are compared with sizeof and not
	// with a number.
	EXPECT_EQ(FieldTypeSize(FIELD_STRING), static_cast<int>(sizeof(string_t)));
	EXPECT_EQ(FieldTypeSize(FIELD_CLASSPTR), static_cast<int>(sizeof(void *)));
	EXPECT_EQ(FieldTypeSize(FIELD_FUNCTION), static_cast<int>(sizeof(BASEPTR)));
}
