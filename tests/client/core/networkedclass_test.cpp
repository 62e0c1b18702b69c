// The network class records of the client's least entity classes: each in
// the engine's list once, with its table, and each create function making
// a networked entity of its class.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/entity/baseentity.h"
#include "client/core/classmap.h"
#include "game/clientclass.h"
#include "game/receivetable.h"

namespace
{
// One expected row per network class, compared with the live record found by networkName.
struct RecordCase
{
	const char *networkName;
	const char *tableName;
	const char *className; // what the created entity answers; null: not created here
};

// The three names are spelled out because none can be derived safely from another: "CFish" pairs
// with "DT_CFish", "CEnvQuadraticBeam" with "DT_QuadraticBeam", and "CNPC_Strider" creates a
// "C_Strider". A new row needs all three as the code declares them.
const RecordCase kRecords[] = {
	{"CBreakableProp", "DT_BreakableProp", "C_BreakableProp"},
	{"CPhysMagnet", "DT_PhysMagnet", "C_PhysMagnet"},
	{"CPlasma", "DT_Plasma", "C_Plasma"},
	{"CEntityParticleTrail", "DT_EntityParticleTrail", "C_EntityParticleTrail"},
	{"CEnvParticleScript", "DT_EnvParticleScript", "C_EnvParticleScript"},
	{"CFish", "DT_CFish", "C_Fish"},
	{"CPlayerResource", "DT_PlayerResource", "C_PlayerResource"},
	{"CSceneEntity", "DT_SceneEntity", "C_SceneEntity"},
	{"CWaterLODControl", "DT_WaterLODControl", "C_WaterLODControl"},
	{"CWorld", "DT_World", nullptr},
	{"CFuncLadder", "DT_FuncLadder", "CFuncLadder"},
	{"CInfoLadderDismount", "DT_InfoLadderDismount", "CInfoLadderDismount"},
	{"CGameRulesProxy", "DT_GameRulesProxy", "C_GameRulesProxy"},
	{"CBaseGrenadeProjectile", "DT_BaseGrenadeProjectile", "C_BaseGrenadeProjectile"},
	{"CSpriteTrail", "DT_SpriteTrail", "C_SpriteTrail"},
	{"CWaterBullet", "DT_WaterBullet", "C_WaterBullet"},
	{"SmokeTrail", "DT_SmokeTrail", "C_SmokeTrail"},
	{"RocketTrail", "DT_RocketTrail", "C_RocketTrail"},
	{"CEnvWind", "DT_EnvWind", "C_EnvWind"},
	{"CSmokeStack", "DT_SmokeStack", "C_SmokeStack"},
	{"CZizivJet", "DT_ZizivJet", "C_ZizivJet"},
	{"CSparkler", "DT_Sparkler", "C_Sparkler"},
	{"CPrecipitation", "DT_Precipitation", "CClient_Precipitation"},
	{"CEmbers", "DT_Embers", "C_Embers"},
	{"CEnvQuadraticBeam", "DT_QuadraticBeam", "C_QuadraticBeam"},
	{"SporeExplosion", "DT_SporeExplosion", "C_SporeExplosion"},
	{"SporeTrail", "DT_SporeTrail", "C_SporeTrail"},
	{"CFireTrail", "DT_FireTrail", "C_FireTrail"},
	{"CFunc_Dust", "DT_Func_Dust", "C_Func_Dust"},
	{"MovieExplosion", "DT_MovieExplosion", "C_MovieExplosion"},
	{"CFuncSmokeVolume", "DT_FuncSmokeVolume", "C_FuncSmokeVolume"},
	{"ParticleSmokeGrenade", "DT_ParticleSmokeGrenade", "C_ParticleSmokeGrenade"},
	{"CGrenadeHopwire", "DT_GrenadeHopwire", "C_GrenadeHopwire"},
	{"CParticleFire", "DT_ParticleFire", "C_ParticleFire"},
	{"CPropCoreBall", "DT_PropCoreBall", "C_PropCoreBall"},
	{"CTeam", "DT_Team", "C_Team"},
	{"CZYRTeam", "DT_ZYRTeam", "C_ZYRTeam"},
	{"CBaseCombatCharacter", "DT_BaseCombatCharacter", "C_BaseCombatCharacter"},
	{"CAI_BaseNPC", "DT_AI_BaseNPC", "C_AI_BaseNPC"},
	{"CBoneFollower", "DT_BoneFollower", "C_BoneFollower"},
	{"CBaseDoor", "DT_BaseDoor", "C_BaseDoor"},
	{"CInfoLightingRelative", "DT_InfoLightingRelative", "C_InfoLightingRelative"},
	{"CBaseCombatWeapon", "DT_BaseCombatWeapon", "C_BaseCombatWeapon"},
	{"CBaseViewModel", "DT_BaseViewModel", "C_BaseViewModel"},
	{"CPredictedViewModel", "DT_PredictedViewModel", "C_PredictedViewModel"},
	{"CBaseGrenade", "DT_BaseGrenade", "C_BaseGrenade"},
	{"CPhysicsProp", "DT_PhysicsProp", "C_PhysicsProp"},
	{"CPhysBox", "DT_PhysBox", "C_PhysBox"},
	{"CFunc_LOD", "DT_Func_LOD", "C_Func_LOD"},
	{"CFuncOccluder", "DT_FuncOccluder", "C_FuncOccluder"},
	{"CFuncTrackTrain", "DT_FuncTrackTrain", "C_FuncTrackTrain"},
	{"CShadowControl", "DT_ShadowControl", "C_ShadowControl"},
	{"CSun", "DT_Sun", "C_Sun"},
	{"CEnvDetailController", "DT_DetailController", "C_EnvDetailController"},
	{"CTesla", "DT_Tesla", "C_Tesla"},
	{"CTest_ProxyToggle_Networkable", "DT_ProxyToggle", "C_Test_ProxyToggle_Networkable"},
	{"CNPC_Strider", "DT_NPC_Strider", "C_Strider"},
	{"CVGuiScreen", "DT_VGuiScreen", "C_VGuiScreen"},
	{"CFuncAreaPortalWindow", "DT_FuncAreaPortalWindow", "C_FuncAreaPortalWindow"},
	{"CBreakableSurface", "DT_BreakableSurface", "C_BreakableSurface"},
	{"CPropVehicleDriveable", "DT_PropVehicleDriveable", "C_PropVehicleDriveable"},
	{"CPropJeep", "DT_PropJeep", "C_PropJeep"},
	{"CPropVehicleChoreoGeneric", "DT_PropVehicleChoreoGeneric", "C_PropVehicleChoreoGeneric"},
};

TEST(ClientClassRecords, EachLeastClassIsListedOnceWithItsTableAndMakesItsEntity)
{
	for (const RecordCase &c : kRecords)
	{
		SCOPED_TRACE(c.networkName);
		CClientClassRecord *found = nullptr;
		int count = 0;
		// The walk goes on to the end of the list after a match, so a class registered twice gives
		// a count of 2 and fails below.
		for (CClientClassRecord *r = g_pClientClassHead; r; r = r->GetNext())
		{
			// The null check has to come first, because building a std::string from a null pointer
			// is undefined.
			if (r->GetName() && std::string(r->GetName()) == c.networkName)
			{
				found = r;
				++count;
			}
		}
		// An assertion, since found is dereferenced from here on and is null when the count is 0.
		// It ends the whole test, so the rows after a failing one are not run.
		ASSERT_EQ(count, 1);
		EXPECT_EQ(found->m_pCreateEventFn, nullptr);
		ASSERT_NE(found->GetTable(), nullptr);
		EXPECT_STREQ(found->GetTable()->GetName(), c.tableName);
		// The "CWorld" row has a null className: its record and table are still checked, but no
		// entity is made from it.
		if (!c.className)
			continue;
		// 12 is the entity index and 3 the serial number; both are read back from the entity
		// below, so swapped arguments would show.
		IClientNetworkable *networkable = found->m_pCreateFn(12, 3);
		ASSERT_NE(networkable, nullptr);
		// A static_cast does no check at run time. It holds only while the create function of each
		// row with a className makes something derived from C_BaseEntity; a row for any other kind
		// of object needs a null className.
		auto *entity = static_cast<C_BaseEntity *>(networkable);
		EXPECT_STREQ(entity->GetNetworkClassName(), c.className);
		// Compares addresses, not names: the entity must point back to the very record whose
		// create function made it.
		EXPECT_EQ(entity->GetNetworkClass(), found);
		EXPECT_EQ(entity->GetEntityIndex(), 12);
		EXPECT_EQ(entity->GetRefEHandle().GetSerialNumber(), 3);
		// Released before the next row, which creates its own entity at the same index 12.
		networkable->ReleaseObject();
	}
}

TEST(ClientClassRecords, TablesDeclareTheirPropertiesInOrder)
{
	struct TableCase
	{
		const char *networkName;
		// The property names in declaration order, joined by single spaces; an empty string means
		// a table with no properties.
		std::string properties;
	};
	// Order matters as much as the names do. An inherited table shows up as the single entry
	// "baseclass", not as the properties inside it, so a change in a base class does not alter the
	// rows of the classes derived from it.
	const TableCase cases[] = {
		{"CWaterLODControl", "baseclass m_flCheapWaterStartDistance m_flCheapWaterEndDistance"},
		{"CGameRulesProxy", ""},
		{"CSpriteTrail",
			"baseclass m_flLifeTime m_flStartWidth m_flEndWidth m_flStartWidthVariance m_flTextureRes "
			"m_flMinFadeLength m_vecSkyboxOrigin m_flSkyboxScale"},
		{"CPlayerResource",
			"m_iPing m_iScore m_iDeaths m_bConnected m_iTeam m_bAlive m_iHealth m_iClassType m_iStar m_iRank"},
		{"CTeam", "m_iTeamNum m_iScore m_szTeamname player_array_element player_array"},
		{"CZYRTeam", "baseclass"},
		{"CWorld",
			"baseclass m_flWaveHeight m_WorldMins m_WorldMaxs m_bStartDark m_flMaxOccludeeArea m_flMinOccluderArea "
			"m_flMaxPropScreenSpaceWidth m_flMinPropScreenSpaceWidth m_iszDetailSpriteMaterial m_bColdWorld"},
		{"CBaseCombatCharacter", "baseclass bcc_localdata m_hActiveWeapon"},
		{"CAI_BaseNPC",
			"baseclass m_lifeState m_bPerformAvoidance m_bIsMoving m_bFadeCorpse m_iDeathPose m_iDeathFrame "
			"m_iSpeedModRadius m_iSpeedModSpeed m_bSpeedModActive m_bImportanRagdoll"},
		{"CBoneFollower", "baseclass m_modelIndex m_solidIndex"},
		{"CBaseDoor", "baseclass m_flWaveHeight"},
		{"CVGuiScreen",
			"baseclass m_flWidth m_flHeight m_fScreenFlags m_nPanelName m_nAttachmentIndex m_nOverlayMaterial"},
		{"CNPC_Strider",
			"baseclass m_vecHitPos m_vecIKTarget[0] m_vecIKTarget[1] m_vecIKTarget[2] m_vecIKTarget[3] "
			"m_vecIKTarget[4] m_vecIKTarget[5]"},
		{"CFuncLadder", "baseclass m_vecPlayerMountPositionTop m_vecPlayerMountPositionBottom m_vecLadderDir "
						"m_bFakeLadder"},
		{"CInfoLadderDismount", "baseclass"},
		{"CFuncAreaPortalWindow",
			"baseclass m_flFadeStartDist m_flFadeDist m_flTranslucencyLimit m_iBackgroundModelIndex"},
		{"CBreakableSurface",
			"baseclass m_nNumWide m_nNumHigh m_flPanelWidth m_flPanelHeight m_vNormal m_vCorner m_bIsBroken "
			"m_nSurfaceType m_RawPanelBitVec[ 0 ] m_RawPanelBitVec"},
		{"CPropVehicleDriveable",
			"baseclass m_hPlayer m_nSpeed m_nRPM m_flThrottle m_nBoostTimeLeft m_nHasBoost m_nScannerDisabledWeapons "
			"m_nScannerDisabledVehicle m_bEnterAnimOn m_bExitAnimOn m_bUnableToFire m_vecEyeExitEndpoint m_bHasGun "
			"m_vecGunCrosshair"},
		{"CPropJeep", "baseclass m_bHeadlightIsOn"},
		{"CPropVehicleChoreoGeneric",
			"baseclass m_hPlayer m_bEnterAnimOn m_bExitAnimOn m_vecEyeExitEndpoint m_vehicleView.bClampEyeAngles "
			"m_vehicleView.flPitchCurveZero m_vehicleView.flPitchCurveLinear m_vehicleView.flRollCurveZero "
			"m_vehicleView.flRollCurveLinear m_vehicleView.flFOV m_vehicleView.flYawMin m_vehicleView.flYawMax "
			"m_vehicleView.flPitchMin m_vehicleView.flPitchMax"},
	};
	for (const TableCase &c : cases)
	{
		SCOPED_TRACE(c.networkName);
		CClientClassRecord *record = g_pClientClassHead;
		while (record && std::string(record->GetName()) != c.networkName)
			record = record->GetNext();
		ASSERT_NE(record, nullptr);
		// The separator goes before every name but the first, so the two properties of "CPropJeep"
		// give "baseclass m_bHeadlightIsOn" with no space at either end.
		std::string names;
		for (int i = 0; i < record->GetTable()->GetNumProps(); ++i)
			names += (i ? " " : "") + std::string(record->GetTable()->GetProp(i)->GetName());
		// Comparing one joined string catches a missing, an extra, a renamed and a moved property
		// alike, and a failure prints both lists whole.
		EXPECT_EQ(names, c.properties);
	}
}

// The names of the value properties under a table, its nested tables
// included, that have no value proxy: the host hands a received value only
// to the proxy, so such a field keeps what it was constructed with. An
// array has no proxy of its own; its element description is what counts.
void CollectPropsWithoutProxy(const ReceivePropTable *table, const std::string &path, int depth,
	std::vector<std::string> &out)
{
	// The root is depth 0, so tables down to depth 16 are read and anything deeper is dropped
	// without a report. The limit also ends the recursion if a table should contain itself.
	if (!table || depth > 16)
		return;
	for (int i = 0; i < table->GetNumProps(); ++i)
	{
		const ReceiveProp *prop = table->GetProp(i);
		// The path grows with each level, such as "DT_PropJeep.baseclass" and then the inner name,
		// so a reported property can be found even when several tables use the same name for it.
		const std::string name = path + "." + (prop->GetName() ? prop->GetName() : "?");
		// A nested table is not a value, so the property holding it is never reported itself; only
		// what lies inside it is examined.
		if (prop->GetType() == RPT_DataTable)
			CollectPropsWithoutProxy(prop->GetDataTable(), name, depth + 1, out);
		else if (prop->GetType() == RPT_Array)
		{
			// An array with no element description is passed over, and one whose element lacks a
			// proxy is listed once with "[element]" added, however many elements it has.
			if (prop->GetArrayProp() && !prop->GetArrayProp()->GetProxyFn())
				out.push_back(name + "[element]");
		}
		else if (!prop->GetProxyFn())
			out.push_back(name);
	}
}

TEST(ClientClassRecords, EveryReceivedValueReachesItsFieldThroughAProxy)
{
	int tables = 0;
	std::vector<std::string> missing;
	for (CClientClassRecord *r = g_pClientClassHead; r; r = r->GetNext())
	{
		// A record without a table has nothing to check, and is not counted either.
		if (!r->GetTable())
			continue;
		// Counts the records' own tables only; nested tables are walked but not added.
		++tables;
		CollectPropsWithoutProxy(r->GetTable(), r->GetTable()->GetName(), 0, missing);
	}
	// Guards against an empty pass: with no records linked in, the missing list would be empty too
	// and the check below would prove nothing. At least 41 tables must have been walked.
	EXPECT_GT(tables, 40);
	// All the missing names go into one message, one to a line, so a single run shows the full
	// list.
	std::string list;
	for (const std::string &name : missing)
		list += name + "\n";
	EXPECT_TRUE(missing.empty()) << list;
}
} // namespace

// The map names the client makes its weapon-side entities by.
TEST(ClientClassRecords, TheWeaponSideMapNamesMakeTheirClasses)
{
	const struct
	{
		const char *mapName, *declaredClass;
	} cases[] = {{"viewmodel", "CBaseViewModel"}, {"predicted_viewmodel", "CPredictedViewModel"},
		{"grenade", "CBaseGrenade"}, {"game_weapon_manager", "CGameWeaponManager"}};
	for (const auto &c : cases)
	{
		// No index or serial number is given here, unlike the create functions of the records; the
		// map name alone picks the class.
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(c.mapName);
		// An assertion, because the entity is used on the next line; the map name is printed since
		// this loop sets no trace.
		ASSERT_NE(entity, nullptr) << c.mapName;
		EXPECT_STREQ(entity->GetDeclaredClassName(), c.declaredClass);
		entity->ReleaseObject();
	}
}

namespace
{
// Searches depth first and returns the first match in declaration order. A property is compared by
// its own name before its nested table is entered, so an array kept as a table is returned as the
// outer property, and one inherited through a nested table is found as well. Gives null when no
// level has the name; the table itself must not be null.
const ReceiveProp *FindReceivedProp(ReceivePropTable *table, const char *name)
{
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		const ReceiveProp *prop = table->GetProp(i);
		if (strcmp(prop->GetName(), name) == 0)
			return prop;
		// Properties without a nested table end here, which is what stops the recursion.
		if (prop->GetDataTable())
		{
			if (const ReceiveProp *inner = FindReceivedProp(prop->GetDataTable(), name))
				return inner;
		}
	}
	return nullptr;
}
} // namespace

// A boolean field holds 0 or 1 whatever integer a snapshot carries: a flag
// sent in more than one bit (or a damaged stream) must not leave 3 in a bool.
TEST(ClientClassRecords, ReceivedFlagsHoldZeroOrOne)
{
	const struct
	{
		const char *networkName;
		const char *prop;
	} cases[] = {
		{"CBasePlayer", "m_fOnTarget"},
		{"CZYRPlayer", "m_bIsVIP"},
		{"CPlayerResource", "m_bAlive"},
		{"CPlayerResource", "m_bConnected"},
		{"CAI_BaseNPC", "m_bIsMoving"},
		{"CSceneEntity", "m_bPaused"},
		{"CSun", "m_bOn"},
		{"CPropJeep", "m_bHeadlightIsOn"},
		{"CPropVehicleDriveable", "m_bHasGun"},
		{"RocketTrail", "m_bDamaged"},
		{"CBreakableSurface", "m_bIsBroken"},
		{"CWorld", "m_bColdWorld"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.networkName) + "." + c.prop);
		CClientClassRecord *found = nullptr;
		// Stops at the first record of that name; that names are not listed twice is checked by
		// the record test above, for the classes it lists.
		for (CClientClassRecord *r = g_pClientClassHead; r && !found; r = r->GetNext())
		{
			if (r->GetName() && std::string(r->GetName()) == c.networkName)
				found = r;
		}
		ASSERT_NE(found, nullptr);
		const ReceiveProp *prop = FindReceivedProp(found->GetTable(), c.prop);
		ASSERT_NE(prop, nullptr);
		// Where the found property holds a table, the flag's proxy belongs to the elements, so
		// property 0 stands in for the whole array.
		if (prop->GetDataTable()) // an array: its first element
			prop = prop->GetDataTable()->GetProp(0);
		// 3 has more than one bit set. 0x100 has a low byte of 0, so a proxy that merely cut the
		// integer to a byte would store 0 where 1 is expected. The final 0 shows that a flag can
		// also be cleared.
		for (const int received : {3, 0x100, 1, 0})
		{
			// Four different fill bytes, set afresh for each value: 0xAA is neither 0 nor 1, so a
			// proxy that wrote nothing fails, and a store wider than one byte would change 0xBB.
			unsigned char field[4] = {0xAA, 0xBB, 0xCC, 0xDD};
			ReceiveProxyData data{};
			data.m_pRecvProp = prop;
			data.m_Value.m_Int = received;
			// The object pointer is null, so a proxy used for a flag has to work from the field
			// pointer and the data alone.
			prop->GetProxyFn()(&data, nullptr, field);
			EXPECT_EQ(field[0], received != 0 ? 1 : 0) << received;
			EXPECT_EQ(field[1], 0xBB) << "only the flag's byte is written";
		}
	}
}
