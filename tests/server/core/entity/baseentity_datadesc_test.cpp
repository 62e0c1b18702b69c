// CBaseEntity's data description and network tables: entries, offsets and
// nested descriptions, the properties in order and the table proxies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/save/datadesc.h"

namespace
{
// The aliases are ORed together in the tables below. Flags are compared with exact equality, so an
// extra or a dropped bit in a description fails the entry.
const int D_G = FDESC_GLOBAL;
const int D_S = FDESC_SAVE;
const int D_K = FDESC_KEY;
const int D_I = FDESC_INPUT;
const int D_O = FDESC_OUTPUT;
const int D_F = FDESC_FUNCTIONTABLE;

// One expected row of a data description. The rows carry no offsets, since those depend on the
// compiled layout; a separate test takes a few of them from offsetof.
struct ExpectedField
{
	const char *name;
	int type;
	// Number of array elements, 1 for a plain member; m_rgflCoordinateFrame is the one row with
	// more, 12 floats.
	int count;
	int flags;
	// The name a map key, input or output goes by. Null where the entry has none, which the
	// comparison checks as a null pointer and not as an empty string.
	const char *externalName;
};

// Rows are matched to the description by index. A field added to CBaseEntity's description needs
// its row at the same position here, and both counts of 118 below change with it; a row in the
// wrong place makes the rows after it fail too.
const ExpectedField kBaseEntityFields[] = {
	{"m_iClassname", FIELD_STRING, 1, D_S | D_K, "classname"},
	{"m_iGlobalname", FIELD_STRING, 1, D_G | D_S | D_K, "globalname"},
	{"m_iParent", FIELD_STRING, 1, D_S | D_K, "parentname"},
	{"m_flSpeed", FIELD_FLOAT, 1, D_S | D_K, "speed"},
	{"m_nRenderFX", FIELD_CHARACTER, 1, D_S | D_K, "renderfx"},
	{"m_nRenderMode", FIELD_CHARACTER, 1, D_S | D_K, "rendermode"},
	{"m_flPrevAnimTime", FIELD_TIME, 1, D_S, nullptr},
	{"m_flAnimTime", FIELD_TIME, 1, D_S, nullptr},
	{"m_flSimulationTime", FIELD_TIME, 1, D_S, nullptr},
	{"m_nLastThinkTick", FIELD_TICK, 1, D_S, nullptr},
	{"m_nNextThinkTick", FIELD_TICK, 1, D_S | D_K, "nextthink"},
	{"m_fEffects", FIELD_INTEGER, 1, D_S | D_K, "effects"},
	{"m_clrRender", FIELD_COLOR32, 1, D_S | D_K, "rendercolor"},
	{"m_nModelIndex", FIELD_SHORT, 1, D_G | D_S | D_K, "modelindex"},
	{"touchStamp", FIELD_INTEGER, 1, D_S, nullptr},
	{"m_aThinkFunctions", FIELD_CUSTOM, 1, D_S, nullptr},
	{"m_ResponseContexts", FIELD_CUSTOM, 1, D_S, nullptr},
	{"m_iszResponseContext", FIELD_STRING, 1, D_S | D_K, "ResponseContext"},
	{"m_pfnThink", FIELD_FUNCTION, 1, D_S, nullptr},
	{"m_pfnTouch", FIELD_FUNCTION, 1, D_S, nullptr},
	{"m_pfnUse", FIELD_FUNCTION, 1, D_S, nullptr},
	{"m_pfnBlocked", FIELD_FUNCTION, 1, D_S, nullptr},
	{"m_pfnMoveDone", FIELD_FUNCTION, 1, D_S, nullptr},
	{"m_lifeState", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_takedamage", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_iMaxHealth", FIELD_INTEGER, 1, D_S | D_K, "max_health"},
	{"m_iHealth", FIELD_INTEGER, 1, D_S | D_K, "health"},
	{"m_target", FIELD_STRING, 1, D_S | D_K, "target"},
	{"m_iszDamageFilterName", FIELD_STRING, 1, D_S | D_K, "damagefilter"},
	{"m_hDamageFilter", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_debugOverlays", FIELD_INTEGER, 1, D_S, nullptr},
	{"m_pParent", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_iParentAttachment", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_hMoveParent", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_hMoveChild", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_hMovePeer", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_iEFlags", FIELD_INTEGER, 1, D_S, nullptr},
	{"m_iName", FIELD_STRING, 1, D_S, nullptr},
	{"m_Collision", FIELD_EMBEDDED, 1, D_S, nullptr},
	{"m_MoveType", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_MoveCollide", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_hOwnerEntity", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_CollisionGroup", FIELD_INTEGER, 1, D_S, nullptr},
	{"m_pPhysicsObject", FIELD_CUSTOM, 1, D_S, nullptr},
	{"m_flElasticity", FIELD_FLOAT, 1, D_S, nullptr},
	{"m_flShadowCastDistance", FIELD_FLOAT, 1, D_S | D_K, "shadowcastdist"},
	{"m_flDesiredShadowCastDistance", FIELD_FLOAT, 1, D_S, nullptr},
	{"m_iInitialTeamNum", FIELD_INTEGER, 1, D_S | D_K | D_I, "TeamNum"},
	{"m_iTeamNum", FIELD_INTEGER, 1, D_S, nullptr},
	{"m_hGroundEntity", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_flGroundChangeTime", FIELD_TIME, 1, D_S, nullptr},
	{"m_ModelName", FIELD_MODELNAME, 1, D_G | D_S | D_K, "model"},
	{"m_vecBaseVelocity", FIELD_VECTOR, 1, D_S | D_K, "basevelocity"},
	{"m_vecAbsVelocity", FIELD_VECTOR, 1, D_S, nullptr},
	{"m_vecAngVelocity", FIELD_VECTOR, 1, D_S | D_K, "avelocity"},
	{"m_rgflCoordinateFrame", FIELD_FLOAT, 12, D_S, nullptr},
	{"m_nWaterLevel", FIELD_CHARACTER, 1, D_S | D_K, "waterlevel"},
	{"m_nWaterType", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_pBlocker", FIELD_EHANDLE, 1, D_S, nullptr},
	{"m_flGravity", FIELD_FLOAT, 1, D_S | D_K, "gravity"},
	{"m_flFriction", FIELD_FLOAT, 1, D_S | D_K, "friction"},
	{"m_flLocalTime", FIELD_FLOAT, 1, D_S | D_K, "ltime"},
	{"m_flVPhysicsUpdateLocalTime", FIELD_FLOAT, 1, D_S, nullptr},
	{"m_flMoveDoneTime", FIELD_FLOAT, 1, D_S, nullptr},
	{"m_vecAbsOrigin", FIELD_POSITION_VECTOR, 1, D_S, nullptr},
	{"m_vecVelocity", FIELD_VECTOR, 1, D_S | D_K, "velocity"},
	{"m_iTextureFrameIndex", FIELD_CHARACTER, 1, D_S | D_K, "texframeindex"},
	{"m_bSimulatedEveryTick", FIELD_BOOLEAN, 1, D_S, nullptr},
	{"m_bAnimatedEveryTick", FIELD_BOOLEAN, 1, D_S, nullptr},
	{"m_bAlternateSorting", FIELD_BOOLEAN, 1, D_S, nullptr},
	{"m_spawnflags", FIELD_INTEGER, 1, D_S | D_K, "spawnflags"},
	{"m_nTransmitStateOwnedCounter", FIELD_CHARACTER, 1, D_S, nullptr},
	{"m_angAbsRotation", FIELD_VECTOR, 1, D_S, nullptr},
	{"m_vecOrigin", FIELD_VECTOR, 1, D_S, nullptr},
	{"m_angRotation", FIELD_VECTOR, 1, D_S, nullptr},
	{"m_vecViewOffset", FIELD_VECTOR, 1, D_S | D_K, "view_ofs"},
	{"m_fFlags", FIELD_INTEGER, 1, D_S, nullptr},
	{"m_nSimulationTick", FIELD_TICK, 1, D_S, nullptr},
	{"m_flNavIgnoreUntilTime", FIELD_TIME, 1, D_S, nullptr},
	{"InputSetTeam", FIELD_INTEGER, 1, D_I, "SetTeam"},
	{"InputKill", FIELD_VOID, 1, D_I, "Kill"},
	{"InputKillHierarchy", FIELD_VOID, 1, D_I, "KillHierarchy"},
	{"InputUse", FIELD_VOID, 1, D_I, "Use"},
	{"InputAlpha", FIELD_INTEGER, 1, D_I, "Alpha"},
	{"InputAlternativeSorting", FIELD_BOOLEAN, 1, D_I, "AlternativeSorting"},
	{"InputColor", FIELD_COLOR32, 1, D_I, "Color"},
	{"InputSetParent", FIELD_STRING, 1, D_I, "SetParent"},
	{"InputSetParentAttachment", FIELD_STRING, 1, D_I, "SetParentAttachment"},
	{"InputSetParentAttachmentMaintainOffset", FIELD_STRING, 1, D_I, "SetParentAttachmentMaintainOffset"},
	{"InputClearParent", FIELD_VOID, 1, D_I, "ClearParent"},
	{"InputSetDamageFilter", FIELD_STRING, 1, D_I, "SetDamageFilter"},
	{"InputEnableDamageForces", FIELD_VOID, 1, D_I, "EnableDamageForces"},
	{"InputDisableDamageForces", FIELD_VOID, 1, D_I, "DisableDamageForces"},
	{"InputDispatchEffect", FIELD_STRING, 1, D_I, "DispatchEffect"},
	{"InputDispatchResponse", FIELD_STRING, 1, D_I, "DispatchResponse"},
	{"InputAddContext", FIELD_STRING, 1, D_I, "AddContext"},
	{"InputRemoveContext", FIELD_STRING, 1, D_I, "RemoveContext"},
	{"InputClearContext", FIELD_STRING, 1, D_I, "ClearContext"},
	{"InputDisableShadow", FIELD_VOID, 1, D_I, "DisableShadow"},
	{"InputEnableShadow", FIELD_VOID, 1, D_I, "EnableShadow"},
	{"InputAddOutput", FIELD_STRING, 1, D_I, "AddOutput"},
	{"InputFireUser1", FIELD_STRING, 1, D_I, "FireUser1"},
	{"InputFireUser2", FIELD_STRING, 1, D_I, "FireUser2"},
	{"InputFireUser3", FIELD_STRING, 1, D_I, "FireUser3"},
	{"InputFireUser4", FIELD_STRING, 1, D_I, "FireUser4"},
	{"m_OnUser1", FIELD_CUSTOM, 1, D_S | D_K | D_O, "OnUser1"},
	{"m_OnUser2", FIELD_CUSTOM, 1, D_S | D_K | D_O, "OnUser2"},
	{"m_OnUser3", FIELD_CUSTOM, 1, D_S | D_K | D_O, "OnUser3"},
	{"m_OnUser4", FIELD_CUSTOM, 1, D_S | D_K | D_O, "OnUser4"},
	{"CBaseEntitySUB_Remove", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntitySUB_DoNothing", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntitySUB_StartFadeOut", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntitySUB_StartFadeOutInstant", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntitySUB_FadeOut", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntitySUB_Vanish", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntitySUB_CallUseToggle", FIELD_VOID, 1, D_F, nullptr},
	{"CBaseEntityShadowCastDistThink", FIELD_VOID, 1, D_F, nullptr},
	{"m_hEffectEntity", FIELD_EHANDLE, 1, D_S, nullptr},
};
} // namespace

// ---------------------------------------------------------------------------
// The entity root's description

TEST(BaseEntityDescription, HasItsEntriesInOrder)
{
	const DataDescMap *map = CBaseEntity::BuildDataDescMap();
	EXPECT_STREQ(map->className, "CBaseEntity");
	// CBaseEntity is the root of the chain of descriptions, so a search that climbs from a derived
	// class ends here on the null base.
	EXPECT_EQ(map->baseMap, nullptr);
	// Fatal checks, because the loop below indexes both arrays up to fieldCount; with unequal
	// lengths it would read past the shorter one.
	ASSERT_EQ(map->fieldCount, 118);
	ASSERT_EQ(static_cast<int>(ARRAYSIZE(kBaseEntityFields)), 118);
	for (int i = 0; i < map->fieldCount; i++)
	{
		const FieldDesc &field = map->fields[i];
		const ExpectedField &expected = kBaseEntityFields[i];
		// Names the index and the expected field in each failure, as the expectations in the loop
		// share the same source lines for 118 entries.
		SCOPED_TRACE(std::string("entry ") + std::to_string(i) + " " + expected.name);
		EXPECT_STREQ(field.fieldName, expected.name);
		EXPECT_EQ(field.fieldType, expected.type);
		EXPECT_EQ(field.elementCount, expected.count);
		EXPECT_EQ(field.flags, expected.flags);
		if (expected.externalName)
			EXPECT_STREQ(field.externalName, expected.externalName);
		else
			EXPECT_EQ(field.externalName, nullptr);
		// No entry of the root uses the second offset, an override or a tolerance, so these three
		// hold for each row without a column in the table.
		EXPECT_EQ(field.secondOffset, 0);
		EXPECT_EQ(field.overrideEntry, nullptr);
		EXPECT_EQ(field.tolerance, 0.0f);
		// Tells entries with storage from those that name a method. An input or function-table
		// entry is a method unless it is also a key: InputKill (D_I) is not a member, while
		// m_iInitialTeamNum (D_S | D_K | D_I) is both a member and an input.
		bool isMember = !(field.flags & (D_I | D_F)) || (field.flags & D_K);
		// Custom fields are saved through their own operations, so these must be present for the
		// think functions, response contexts, physics object and the four outputs. An ordinary
		// type must leave the pointer null.
		if (field.fieldType == FIELD_CUSTOM)
			EXPECT_NE(field.saveRestoreOps, nullptr);
		else
			EXPECT_EQ(field.saveRestoreOps, nullptr);
		// Method entries take no space in the entity: offset and size stay 0 and the function
		// pointer is what counts. Members are not checked for a null function here.
		if (!isMember)
		{
			EXPECT_EQ(field.fieldOffset, 0);
			EXPECT_EQ(field.sizeInBytes, 0);
			EXPECT_NE(field.function, nullptr);
		}
	}
}

// Checks the parts of the description that depend on layout, using one scalar, one array and one
// embedded object, and then the embedded object's own description.
TEST(BaseEntityDescription, OffsetsSizesAndNestedDescriptions)
{
	const DataDescMap *map = CBaseEntity::BuildDataDescMap();
	// Looked up by its key name "health", not by the member name m_iHealth, so this also exercises
	// the search restricted to key entries.
	const FieldDesc *health = FindFieldByExternalName(map, "health", FDESC_KEY);
	ASSERT_NE(health, nullptr);
	// The offset must match the compiler's own, because a wrong one would read or write a
	// neighbouring member through the description.
	EXPECT_EQ(health->fieldOffset, static_cast<int>(offsetof(CBaseEntity, m_iHealth)));
	EXPECT_EQ(health->sizeInBytes, 4);

	// Neither of these two has an external name, so they can't be found with
	// FindFieldByExternalName and are picked out by member name in a scan.
	const FieldDesc *frame = nullptr;
	const FieldDesc *collision = nullptr;
	for (int i = 0; i < map->fieldCount; i++)
	{
		if (!strcmp(map->fields[i].fieldName, "m_rgflCoordinateFrame"))
			frame = &map->fields[i];
		if (!strcmp(map->fields[i].fieldName, "m_Collision"))
			collision = &map->fields[i];
	}
	ASSERT_NE(frame, nullptr);
	// The size covers the whole array and not one element: 12 floats of 4 bytes are 48.
	EXPECT_EQ(frame->sizeInBytes, 48);
	ASSERT_NE(collision, nullptr);
	// Compares addresses, so CCollisionProperty::BuildDataDescMap must hand out the same map on
	// each call, and the embedded field must point to that map instead of a copy.
	EXPECT_EQ(collision->nestedMap, CCollisionProperty::BuildDataDescMap());
	EXPECT_EQ(collision->fieldOffset, static_cast<int>(offsetof(CBaseEntity, m_Collision)));
	// An embedded field spans the whole object. Its nested entries are placed within it, so both
	// its offset and its size matter.
	EXPECT_EQ(collision->sizeInBytes, static_cast<int>(sizeof(CCollisionProperty)));

	const DataDescMap *collisionMap = CCollisionProperty::BuildDataDescMap();
	EXPECT_STREQ(collisionMap->className, "CCollisionProperty");
	const char *names[] = {"m_vecMins", "m_vecMaxs", "m_nSolidType", "m_usSolidFlags", "m_nSurroundType", "m_flRadius",
		"m_triggerBloat", "m_vecSpecifiedSurroundingMins", "m_vecSpecifiedSurroundingMaxs", "m_vecSurroundingMins",
		"m_vecSurroundingMaxs"};
	// Fatal, because the loop reads 11 entries by index.
	ASSERT_EQ(collisionMap->fieldCount, 11);
	for (int i = 0; i < 11; i++)
		EXPECT_STREQ(collisionMap->fields[i].fieldName, names[i]);
	// Entry 2 is m_nSolidType; its key is "solid", so member name and key name differ here.
	EXPECT_STREQ(collisionMap->fields[2].externalName, "solid");
}

// Covers the two small structures held in lists by an entity. Both have three entries, which lets
// one table and one loop serve them.
TEST(BaseEntityDescription, SmallDescriptionsOfThinkAndResponseContexts)
{
	// The arrays have room for exactly three entries, the count asserted before the inner loop.
	struct Expected
	{
		const DataDescMap *map;
		const char *className;
		const char *names[3];
		int types[3];
	};
	const Expected cases[] = {
		{thinkfunc_t::BuildDataDescMap(), "thinkfunc_t", {"m_iszContext", "m_nNextThinkTick", "m_nLastThinkTick"},
			{FIELD_STRING, FIELD_TICK, FIELD_TICK}},
		{ResponseContext_t::BuildDataDescMap(), "ResponseContext_t", {"m_iszName", "m_iszValue", "m_fExpirationTime"},
			{FIELD_STRING, FIELD_STRING, FIELD_TIME}},
	};
	for (const Expected &c : cases)
	{
		EXPECT_STREQ(c.map->className, c.className);
		ASSERT_EQ(c.map->fieldCount, 3);
		for (int i = 0; i < 3; i++)
		{
			EXPECT_STREQ(c.map->fields[i].fieldName, c.names[i]);
			EXPECT_EQ(c.map->fields[i].fieldType, c.types[i]);
			// Exactly the save flag: these entries can't be set by a map key or reached as an
			// input.
			EXPECT_EQ(c.map->fields[i].flags, FDESC_SAVE);
		}
	}
}

// ---------------------------------------------------------------------------
// Network tables

namespace
{
// One expected row of the network table. Proxies and nested tables are not in the row; they are
// checked afterwards by property index.
struct ExpectedProp
{
	const char *name;
	int type;
	// Width on the wire. The rows with 0 are nested tables and coordinate-coded values, which have
	// no fixed width of their own here.
	int bits;
	int flags;
	// Offset in the entity. AnimTimeMustBeFirst and predictable_id have 0 because their data is
	// the entity itself, not one of its members.
	int offset;
};
} // namespace

TEST(BaseEntityNetworkTable, HasItsPropertiesInOrder)
{
	// Comes before the first look at DT_BaseEntity, whose properties are read by index from here
	// on.
	BuildBaseEntitySendTable();
	const int changesOften = SPROP_CHANGES_OFTEN;
	// Shared by the three entity handles (owner, effect entity, move parent), each of them sent as
	// a 21-bit unsigned integer.
	const int handleFlags = SPROP_UNSIGNED | SPROP_NOSCALE;
	// The order is part of what is tested, and the proxy checks further down use the same indices.
	// Inserting a property means renumbering those checks as well.
	const ExpectedProp props[] = {
		{"AnimTimeMustBeFirst", SPT_DataTable, 0, 0, 0},
		{"m_flSimulationTime", SPT_Int, 8, SPROP_UNSIGNED | changesOften, offsetof(CBaseEntity, m_flSimulationTime)},
		{"m_vecOrigin", SPT_Vector, 0, SPROP_COORD | changesOften, offsetof(CBaseEntity, m_vecOrigin)},
		{"m_nModelIndex", SPT_Int, 11, 0, offsetof(CBaseEntity, m_nModelIndex)},
		{"m_Collision", SPT_DataTable, 0, SPROP_PROXY_ALWAYS_YIELDS, offsetof(CBaseEntity, m_Collision)},
		{"m_nRenderFX", SPT_Int, 8, SPROP_UNSIGNED, offsetof(CBaseEntity, m_nRenderFX)},
		{"m_nRenderMode", SPT_Int, 8, SPROP_UNSIGNED, offsetof(CBaseEntity, m_nRenderMode)},
		{"m_fEffects", SPT_Int, 10, SPROP_UNSIGNED, offsetof(CBaseEntity, m_fEffects)},
		{"m_clrRender", SPT_Int, 32, SPROP_UNSIGNED, offsetof(CBaseEntity, m_clrRender)},
		{"m_iTeamNum", SPT_Int, 6, 0, offsetof(CBaseEntity, m_iTeamNum)},
		{"m_CollisionGroup", SPT_Int, 5, SPROP_UNSIGNED, offsetof(CBaseEntity, m_CollisionGroup)},
		{"m_flElasticity", SPT_Float, 0, SPROP_COORD, offsetof(CBaseEntity, m_flElasticity)},
		{"m_flShadowCastDistance", SPT_Float, 12, SPROP_UNSIGNED, offsetof(CBaseEntity, m_flShadowCastDistance)},
		{"m_hOwnerEntity", SPT_Int, 21, handleFlags, offsetof(CBaseEntity, m_hOwnerEntity)},
		{"m_hEffectEntity", SPT_Int, 21, handleFlags, offsetof(CBaseEntity, m_hEffectEntity)},
		{"moveparent", SPT_Int, 21, handleFlags, offsetof(CBaseEntity, m_hMoveParent)},
		{"m_iParentAttachment", SPT_Int, 6, SPROP_UNSIGNED, offsetof(CBaseEntity, m_iParentAttachment)},
		{"movetype", SPT_Int, 4, SPROP_UNSIGNED, offsetof(CBaseEntity, m_MoveType)},
		{"movecollide", SPT_Int, 3, SPROP_UNSIGNED, offsetof(CBaseEntity, m_MoveCollide)},
		{"m_angRotation", SPT_Vector, 13, changesOften, offsetof(CBaseEntity, m_angRotation)},
		{"m_iTextureFrameIndex", SPT_Int, 8, SPROP_UNSIGNED, offsetof(CBaseEntity, m_iTextureFrameIndex)},
		{"predictable_id", SPT_DataTable, 0, 0, 0},
		{"m_bSimulatedEveryTick", SPT_Int, 1, SPROP_UNSIGNED, offsetof(CBaseEntity, m_bSimulatedEveryTick)},
		{"m_bAnimatedEveryTick", SPT_Int, 1, SPROP_UNSIGNED, offsetof(CBaseEntity, m_bAnimatedEveryTick)},
		{"m_bAlternateSorting", SPT_Int, 1, SPROP_UNSIGNED, offsetof(CBaseEntity, m_bAlternateSorting)},
	};
	EXPECT_STREQ(DT_BaseEntity.GetName(), "DT_BaseEntity");
	// Fatal, since both the loop and the checks by index below reach up to property 24.
	ASSERT_EQ(DT_BaseEntity.GetNumProps(), 25);
	for (int i = 0; i < 25; i++)
	{
		const SendProp *prop = DT_BaseEntity.GetProp(i);
		SCOPED_TRACE(props[i].name);
		EXPECT_STREQ(prop->GetName(), props[i].name);
		EXPECT_EQ(prop->GetType(), props[i].type);
		EXPECT_EQ(prop->GetNumBits(), props[i].bits);
		EXPECT_EQ(prop->GetFlags(), props[i].flags);
		// Some properties go by a name other than the member's: "moveparent" is m_hMoveParent,
		// "movetype" is m_MoveType and "movecollide" is m_MoveCollide. The offset shows which
		// member is really sent.
		EXPECT_EQ(prop->GetOffset(), props[i].offset);
	}

	// Proxies and nested tables.
	EXPECT_EQ(DT_BaseEntity.GetProp(0)->GetDataTable(), &DT_AnimTimeMustBeFirst);
	// A nested table has a table proxy, which decides whether and to whom the table goes, where an
	// ordinary property has a proxy for its value.
	EXPECT_EQ(DT_BaseEntity.GetProp(0)->GetDataTableProxyFn(), &SendProxyAnimTimeTable);
	EXPECT_EQ(DT_BaseEntity.GetProp(1)->GetProxyFn(), &SendProxySimulationTime);
	EXPECT_EQ(DT_BaseEntity.GetProp(2)->GetProxyFn(), &SendProxyStepOrigin);
	EXPECT_EQ(DT_BaseEntity.GetProp(2)->GetHighValue(), SENDPROP_DEFAULT_HIGH_VALUE);
	// Property 3 is m_nModelIndex, a short, so its proxy must read 16 bits; a 32-bit one would
	// take in the neighbouring bytes.
	EXPECT_EQ(DT_BaseEntity.GetProp(3)->GetProxyFn(), &SendProxyInt16);
	EXPECT_EQ(DT_BaseEntity.GetProp(4)->GetDataTable(), &DT_CollisionProperty);
	// Property 5 is m_nRenderFX, a single byte, and property 9 below is m_iTeamNum, a full
	// integer; each needs the proxy that reads its own width.
	EXPECT_EQ(DT_BaseEntity.GetProp(5)->GetProxyFn(), &SendProxyUInt8);
	EXPECT_EQ(DT_BaseEntity.GetProp(9)->GetProxyFn(), &SendProxyInt32);
	// Property 12 is m_flShadowCastDistance, 12 bits wide with 4096 as the upper end of its range.
	EXPECT_EQ(DT_BaseEntity.GetProp(12)->GetHighValue(), 4096.0f);
	// Property 13 is m_hOwnerEntity: the handle is turned into an integer instead of being sent as
	// raw memory.
	EXPECT_EQ(DT_BaseEntity.GetProp(13)->GetProxyFn(), &SendProxyEntityHandleToInt);
	// Property 19 is m_angRotation. Its proxy is called directly in the last test of these tables.
	EXPECT_EQ(DT_BaseEntity.GetProp(19)->GetProxyFn(), &SendProxyStepAngles);
	EXPECT_EQ(DT_BaseEntity.GetProp(21)->GetDataTable(), &DT_PredictableId);
	// Property 21 is predictable_id. Its table proxy narrows the recipients to one client, as a
	// later test shows.
	EXPECT_EQ(DT_BaseEntity.GetProp(21)->GetDataTableProxyFn(), &SendProxyPredictableIdTable);

	ASSERT_EQ(DT_AnimTimeMustBeFirst.GetNumProps(), 1);
	EXPECT_STREQ(DT_AnimTimeMustBeFirst.GetProp(0)->GetName(), "m_flAnimTime");
	EXPECT_EQ(DT_AnimTimeMustBeFirst.GetProp(0)->GetFlags(), SPROP_UNSIGNED | changesOften);
	EXPECT_EQ(DT_AnimTimeMustBeFirst.GetProp(0)->GetProxyFn(), &SendProxyAnimTime);
	ASSERT_EQ(DT_PredictableId.GetNumProps(), 2);
	EXPECT_STREQ(DT_PredictableId.GetProp(0)->GetName(), "m_PredictableID");
	EXPECT_EQ(DT_PredictableId.GetProp(0)->GetNumBits(), 31);
	EXPECT_STREQ(DT_PredictableId.GetProp(1)->GetName(), "m_bIsPlayerSimulated");
	EXPECT_STREQ(DT_CollisionProperty.GetName(), "DT_CollisionProperty");
	// Fewer than the 11 entries of the same class's save description: part of the collision state
	// is saved but not networked.
	EXPECT_EQ(DT_CollisionProperty.GetNumProps(), 8);

	// Declared before the entity is made and destroyed after the delete at the end, so the entity
	// has an engine for its whole life.
	CFakeEngine engine;
	CBaseEntity *entity = new CBaseEntity();
	EXPECT_STREQ(entity->GetNetworkClass()->GetName(), "CBaseEntity");
	EXPECT_EQ(entity->GetNetworkClass()->GetTable(), &DT_BaseEntity);
	EXPECT_STREQ(entity->GetNetworkClassName(), "CBaseEntity");
	EXPECT_EQ(entity->NetworkClassDeclared(), 0);
	delete entity;
}

namespace
{
// Runs a value proxy on a single time and returns the integer it wrote. The property and the
// structure are passed as null, so it suits proxies that look at nothing but the data pointer.
int SendTime(SendVarProxyFn proxy, float time)
{
	// Zeroed first, so the result never depends on what was on the stack.
	SendProxyValue out = {};
	proxy(nullptr, nullptr, &time, &out, 0, 0);
	return out.m_Int;
}
} // namespace

// Pins down how times are packed into 8 bits: as a tick count measured from tick 200, with
// different lower limits for simulation time and animation time.
TEST(BaseEntityNetworkTable, TimesAreSentAsTickOffsets)
{
	CFakeEngine engine;
	// Half a second is exact in binary, so tick * 0.5 and the division back give whole ticks with
	// no rounding: tick 203 is 101.5 seconds.
	engine.Globals().m_flIntervalPerTick = 0.5f;  // exact tick times
	engine.Globals().m_nTickCount = 250;           // base 200
	auto tick = [](int n) { return static_cast<float>(n) * 0.5f; };

	EXPECT_EQ(SendTime(SendProxySimulationTime, tick(203)), 3);
	// 460 - 200 = 260 doesn't fit in 8 bits, so the low byte is left: 260 - 256 = 4.
	EXPECT_EQ(SendTime(SendProxySimulationTime, tick(460)), 4);  // 260 AND 255
	EXPECT_EQ(SendTime(SendProxySimulationTime, tick(200)), 0);
	EXPECT_EQ(SendTime(SendProxySimulationTime, tick(199)), 0);  // below the base
	// Animation time may lie up to 100 ticks before the base: 100 - 200 = -100, which wraps to 156
	// in 8 bits. One tick earlier, at 99, the result is 0. Simulation time gives 0 as soon as it
	// is below the base.
	EXPECT_EQ(SendTime(SendProxyAnimTime, tick(100)), (100 - 200) & 255);
	EXPECT_EQ(SendTime(SendProxyAnimTime, tick(99)), 0);
	EXPECT_EQ(SendTime(SendProxyAnimTime, tick(210)), 10);
}

// Calls the table proxies directly. A null return means that the table isn't sent, while a
// non-null one is the data pointer for its properties; the recipients object is changed in place.
TEST(BaseEntityNetworkTable, TableProxiesChooseWhatIsSent)
{
	CFakeEngine engine;
	CBaseEntity *entity = new CBaseEntity();
	SendProxyRecipients recipients;
	// Starts with everyone, because the predictable id proxy is expected to cut the set down.
	recipients.SetAllRecipients();

	// Not animating: no animation time.
	EXPECT_EQ(SendProxyAnimTimeTable(nullptr, entity, entity, &recipients, 1), nullptr);
	// With no entity the proxy returns null as well instead of reading through the pointer.
	EXPECT_EQ(SendProxyAnimTimeTable(nullptr, nullptr, nullptr, &recipients, 1), nullptr);

	// The predictable id goes only to its player's client, and only while active.
	EXPECT_EQ(SendProxyPredictableIdTable(nullptr, entity, entity, &recipients, 1), nullptr);
	// An inactive id leaves the recipients as they were; client 0 is still among them.
	EXPECT_TRUE(recipients.IsRecipient(0));
	// Player index and command number together make the id active, and the player index 4 is also
	// the client expected below.
	entity->m_PredictableID.SetPlayerIndex(4);
	entity->m_PredictableID.SetCommandNumber(77);
	EXPECT_EQ(SendProxyPredictableIdTable(nullptr, entity, entity, &recipients, 1), entity);
	// Goes over 256 clients to show that the others were removed, not just that client 4 was kept.
	for (int client = 0; client < 256; client++)
		EXPECT_EQ(recipients.IsRecipient(client), client == 4) << client;
	SendProxyValue value = {};
	// Uses the proxy stored in the property itself, with the address of the id as its data.
	DT_PredictableId.GetProp(0)->GetProxyFn()(nullptr, entity, &entity->m_PredictableID, &value, 0, 1);
	// The value travels in a signed integer, so it is cast back before the comparison with the
	// unsigned raw id.
	EXPECT_EQ(static_cast<uint32>(value.m_Int), entity->m_PredictableID.GetRaw());

	// Angles are sent quantised to 16 bits.
	QAngle angles(90.0f, 360.0f, -90.0f);
	// A full turn is 65536 steps: 90 degrees is step 16384 and comes back exactly, 360 wraps to
	// step 0, and -90 wraps to step 49152, which is 270.
	SendProxyStepAngles(nullptr, entity, &angles, &value, 0, 1);
	EXPECT_FLOAT_EQ(value.m_Vector[0], 90.0f);
	EXPECT_FLOAT_EQ(value.m_Vector[1], 0.0f);
	EXPECT_FLOAT_EQ(value.m_Vector[2], 270.0f);
	// Deleted while the fake engine is still in scope.
	delete entity;
}
