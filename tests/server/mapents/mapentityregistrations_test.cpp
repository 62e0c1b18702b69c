// The load-time registrations of the map entities: every classname builds
// exactly its class (several classnames may share one), every networked map
// entity's network class is linked with its send table, and the developer
// commands are registered with their flags.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <strings.h>

#include "entitytest.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "tier1/convar.h"

namespace
{
// Compares what registered itself at load time with two fixed tables and a short list of commands.
// The first test creates an entity for each classname, the second searches the list that starts at
// g_pServerClassHead, and the third looks up console commands. The first two collect the names
// they cannot find in a set and compare it with an empty one at the end, so a failed run lists the
// missing names together.
struct Row
{
	// The name used in maps, which is handed to CreateEntityByName. It differs from the next field
	// only by the capital N.
	const char *classname;
	// The C++ class the entity must declare, compared exactly, including case.
	const char *className;
};

// The order has no meaning, as each row is checked by itself. Classes may repeat: light,
// light_spot and light_glspot all build CLight, and func_water is built as a CBaseDoor. Not all
// class names begin with C, see FilterTeam and FilterDamageType.
const Row kClassnames[] = {
	{"env_lightglow", "CLightGlow"},
	{"light", "CLight"},
	{"light_spot", "CLight"},
	{"light_glspot", "CLight"},
	{"light_environment", "CEnvLight"},
	{"env_particlelight", "CParticleLight"},
	{"shadow_control", "CShadowControl"},
	{"sky_camera", "CSkyCamera"},
	{"spotlight_end", "CSpotlightEnd"},
	{"env_sprite", "CSprite"},
	{"env_glow", "CSprite"},
	{"waterbullet", "CWaterBullet"},
	{"infodecal", "CDecal"},
	{"info_projecteddecal", "CProjectedDecal"},
	{"worldspawn", "CWorld"},
	{"water_lod_control", "CWaterLODControl"},
	{"func_wall", "CFuncWall"},
	{"func_wall_toggle", "CFuncWallToggle"},
	{"func_vehicleclip", "CFuncVehicleClip"},
	{"func_conveyor", "CFuncConveyor"},
	{"func_illusionary", "CFuncIllusionary"},
	{"func_rotating", "CFuncRotating"},
	{"func_clip_vphysics", "CFuncVPhysicsClip"},
	{"func_areaportal", "CAreaPortal"},
	{"func_areaportalwindow", "CFuncAreaPortalWindow"},
	{"func_dustmotes", "CFunc_DustMotes"},
	{"func_dustcloud", "CFunc_DustCloud"},
	{"env_dustpuff", "CEnvDustPuff"},
	{"func_lod", "CFunc_LOD"},
	{"func_occluder", "CFuncOccluder"},
	{"func_smokevolume", "CFuncSmokeVolume"},
	{"func_guntarget", "CGunTarget"},
	{"func_brush", "CFuncBrush"},
	{"trigger_brush", "CTriggerBrush"},
	{"func_button", "CBaseButton"},
	{"func_rot_button", "CRotButton"},
	{"momentary_rot_button", "CMomentaryRotButton"},
	{"func_door", "CBaseDoor"},
	{"func_water", "CBaseDoor"},
	{"func_movelinear", "CFuncMoveLinear"},
	{"momentary_door", "CFuncMoveLinear"},
	{"func_water_analog", "CFuncMoveLinear"},
	{"func_breakable", "CBreakable"},
	{"func_pushable", "CPushable"},
	{"window_pane", "CWindowPane"},
	{"func_breakable_surf", "CBreakableSurface"},
	{"func_useableladder", "CFuncLadder"},
	{"info_ladder_dismount", "CInfoLadderDismount"},
	{"func_ladderendpoint", "CFuncLadderEndPoint"},
	{"keyframe_track", "CPathKeyFrame"},
	{"move_keyframed", "CBaseMoveBehavior"},
	{"path_corner", "CPathCorner"},
	{"path_corner_crash", "CPathCornerCrash"},
	{"path_track", "CPathTrack"},
	{"func_tanktrain", "CFuncTankTrain"},
	{"tanktrain_aitarget", "CTankTargetChange"},
	{"tanktrain_ai", "CTankTrainAI"},
	{"func_plat", "CFuncPlat"},
	{"func_platrot", "CFuncPlatRot"},
	{"func_train", "CFuncTrain"},
	{"func_tracktrain", "CFuncTrackTrain"},
	{"func_traincontrols", "CFuncTrainControls"},
	{"func_trackchange", "CFuncTrackChange"},
	{"func_trackautochange", "CFuncTrackAuto"},
	{"trigger", "CBaseTrigger"},
	{"trigger_remove", "CTriggerRemove"},
	{"trigger_hurt", "CTriggerHurt"},
	{"trigger_multiple", "CTriggerMultiple"},
	{"trigger_once", "CTriggerOnce"},
	{"trigger_look", "CTriggerLook"},
	{"trigger_transition", "CTriggerVolume"},
	{"trigger_changelevel", "CChangeLevel"},
	{"trigger_push", "CTriggerPush"},
	{"trigger_teleport", "CTriggerTeleport"},
	{"info_teleport_destination", "CPointEntity"},
	{"trigger_togglesave", "CTriggerToggleSave"},
	{"trigger_autosave", "CTriggerSave"},
	{"trigger_gravity", "CTriggerGravity"},
	{"point_viewcontrol", "CTriggerCamera"},
	{"trigger_cdaudio", "CTriggerCDAudio"},
	{"trigger_proximity", "CTriggerProximity"},
	{"logic_proximity", "CPointEntity"},
	{"trigger_wind", "CTriggerWind"},
	{"trigger_impact", "CTriggerImpact"},
	{"trigger_playermovement", "CTriggerPlayerMovement"},
	{"trigger_vphysics_motion", "CTriggerVPhysicsMotion"},
	{"trigger_serverragdoll", "CServerRagdollTrigger"},
	{"filter_base", "CBaseFilter"},
	{"filter_multi", "CFilterMultiple"},
	{"filter_activator_name", "CFilterName"},
	{"filter_activator_class", "CFilterClass"},
	{"filter_activator_team", "FilterTeam"},
	{"filter_damage_type", "FilterDamageType"},
	{"filter_enemy", "CFilterEnemy"},
	{"logic_measure_movement", "CLogicMeasureMovement"},
	{"logic_navigation", "CLogicNavigation"},
	{"logic_auto", "CLogicAuto"},
	{"logic_multicompare", "CLogicCompareInteger"},
	{"logic_timer", "CTimerEntity"},
	{"logic_lineto", "CLogicLineToEntity"},
	{"math_remap", "CMathRemap"},
	{"math_colorblend", "CMathColorBlend"},
	{"env_global", "CEnvGlobal"},
	{"multisource", "CMultiSource"},
	{"math_counter", "CMathCounter"},
	{"logic_case", "CLogicCase"},
	{"logic_compare", "CLogicCompare"},
	{"logic_branch", "CLogicBranch"},
	{"logic_autosave", "CLogicAutosave"},
	{"logic_collision_pair", "CLogicCollisionPair"},
	{"logic_branch_listener", "CLogicBranchList"},
	{"logic_relay", "CLogicRelay"},
	{"game_score", "CGameScore"},
	{"game_end", "CGameEnd"},
	{"game_text", "CGameText"},
	{"game_zone_player", "CGamePlayerZone"},
	{"game_player_equip", "CGamePlayerEquip"},
	{"game_player_team", "CGamePlayerTeam"},
	{"target_cdaudio", "CTargetCDAudioRep"},
	{"target_changegravity", "CTargetChangeGravity"},
	{"entity_blocker", "CEntityBlocker"},
	{"info_camera_link", "CInfoCameraLink"},
	{"info_intermission", "CInfoIntermission"},
	{"world_items", "CWorldItem"},
	{"material_modify_control", "CMaterialModifyControl"},
	{"point_message", "CMessageEntity"},
	{"point_camera", "CPointCamera"},
	{"point_devshot_camera", "CPointDevShotCamera"},
	{"point_playermoveconstraint", "CPointPlayerMoveConstraint"},
	{"point_spotlight", "CPointSpotlight"},
	{"point_template", "CPointTemplate"},
	{"point_anglesensor", "CPointAngleSensor"},
	{"point_proximity_sensor", "CPointProximitySensor"},
	{"point_angularvelocitysensor", "CPointAngularVelocitySensor"},
	{"point_hurt", "CPointHurt"},
	{"point_teleport", "CPointTeleport"},
	{"info_null", "CNullEntity"},
	{"info_player_deathmatch", "CBaseDMStart"},
	{"info_player_start", "CPointEntity"},
	{"info_landmark", "CPointEntity"},
	{"point_tesla", "CTesla"},
	{"point_commentary_node", "CPointCommentaryNode"},
	{"commentary_auto", "CCommentaryAuto"},
	{"vgui_screen", "CVGuiScreen"},
	{"vgui_screen_team", "CVGuiScreen"},
	{"handle_test", "CHandleTest"},
	{"handle_dummy", "CHandleDummy"},
	{"test_proxytoggle", "CTest_ProxyToggle_Networkable"},
	{"test_traceline", "CTestTraceline"},
	{"my_logical_entity", "CMyLogicalEntity"},
	{"my_model_entity", "CMyModelEntity"},
};

struct NetworkRow
{
	// Found without regard to case, then compared exactly.
	const char *networkClass;
	// Written out because it does not always follow from the class name:
	// CTest_ProxyToggle_Networkable goes with DT_ProxyToggle, and CWorld with DT_WORLD.
	const char *table;
};

// Not a subset of the classes above: CSun, CFunc_Dust and CTEDust have a network class here but no
// row in kClassnames. A new networked entity that also has a classname needs a row in both tables.
const NetworkRow kNetworkClasses[] = {
	{"CFuncConveyor", "DT_FuncConveyor"},
	{"CPointCamera", "DT_PointCamera"},
	{"CPointCommentaryNode", "DT_PointCommentaryNode"},
	{"CShadowControl", "DT_ShadowControl"},
	{"CBaseDoor", "DT_BaseDoor"},
	{"CSpotlightEnd", "DT_SpotlightEnd"},
	{"CFuncAreaPortalWindow", "DT_FuncAreaPortalWindow"},
	{"CSprite", "DT_Sprite"},
	{"CBreakableSurface", "DT_BreakableSurface"},
	{"CSun", "DT_Sun"},
	{"CFunc_Dust", "DT_Func_Dust"},
	{"CTesla", "DT_Tesla"},
	{"CTEDust", "DT_TEDust"},
	{"CHandleTest", "DT_HandleTest"},
	{"CFuncLadder", "DT_FuncLadder"},
	{"CTest_ProxyToggle_Networkable", "DT_ProxyToggle"},
	{"CInfoLadderDismount", "DT_InfoLadderDismount"},
	{"CTestTraceline", "DT_TestTraceline"},
	{"CFunc_LOD", "DT_Func_LOD"},
	{"CFuncTrackTrain", "DT_FuncTrackTrain"},
	{"CFuncOccluder", "DT_FuncOccluder"},
	{"CVGuiScreen", "DT_VGuiScreen"},
	{"CFuncSmokeVolume", "DT_FuncSmokeVolume"},
	{"CWaterBullet", "DT_WaterBullet"},
	{"CLightGlow", "DT_LightGlow"},
	{"CWorld", "DT_WORLD"},
	{"CMaterialModifyControl", "DT_MaterialModifyControl"},
	{"CWaterLODControl", "DT_WaterLODControl"},
};

// Walks the linked list of registered network classes and returns the first match, or null when
// there is none. The record belongs to the list, so the caller must not free it.
const CServerClassRecord *FindNetworkClass(const char *name)
{
	for (const CServerClassRecord *record = g_pServerClassHead; record; record = record->GetNext())
	{
		// Ignoring case lets a class that is registered with other capitals be found. The exact
		// comparison in the test then shows both spellings, where a strict search would only call
		// the name missing.
		if (!strcasecmp(record->GetName(), name))
			return record;
	}
	return nullptr;
}

// Exists for its TearDown, which clears out the entities that the classname test creates.
class MapEntityRegistrationsTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		// Entities are removed before the base class takes down the surroundings they were created
		// in.
		m_Context.RemoveListedEntities();
		EntityTest::TearDown();
	}
};

// The entities are created but not spawned, so the test covers the link from name to class and not
// what a spawn needs, such as key values or a model.
TEST_F(MapEntityRegistrationsTest, EveryClassnameBuildsItsClass)
{
	// The row count is fixed on purpose: a row lost or added by accident fails here, and a
	// deliberate change must update this number too.
	ASSERT_EQ(sizeof(kClassnames) / sizeof(kClassnames[0]), 151u);
	std::set<std::string> missing;
	for (const Row &row : kClassnames)
	{
		CBaseEntity *entity = CreateEntityByName(row.classname);
		if (!entity)
		{
			// The name is noted and the loop goes on, since the checks below would read through a
			// null pointer.
			missing.insert(row.classname);
			continue;
		}
		// For a shared class, this and the next check say different things: "light_spot" must be a
		// CLight and still report "light_spot" as its own classname.
		EXPECT_STREQ(entity->GetDeclaredClassName(), row.className) << row.classname;
		EXPECT_STREQ(entity->GetClassname(), row.classname);
		// Hands the entity to the context for the clean-up after the test.
		m_Context.Track(entity);
	}
	// Comparing sets, and not just testing for empty, makes a failure print the names.
	EXPECT_EQ(missing, std::set<std::string>());
}

TEST_F(MapEntityRegistrationsTest, NetworkClassesCarryTheirSendTables)
{
	// As with the classnames, a change to the table must change this number.
	ASSERT_EQ(sizeof(kNetworkClasses) / sizeof(kNetworkClasses[0]), 28u);
	std::set<std::string> missing;
	for (const NetworkRow &row : kNetworkClasses)
	{
		const CServerClassRecord *record = FindNetworkClass(row.networkClass);
		if (!record)
		{
			// An unlinked class is noted here and reported after the loop.
			missing.insert(row.networkClass);
			continue;
		}
		EXPECT_STREQ(record->GetName(), row.networkClass);
		// The next line reads through the table, so the test must stop if there is none. It then
		// ends before the list of missing classes is compared.
		ASSERT_NE(record->GetTable(), nullptr) << row.networkClass;
		EXPECT_STREQ(record->GetTable()->GetName(), row.table) << row.networkClass;
	}
	EXPECT_EQ(missing, std::set<std::string>());
}

TEST_F(MapEntityRegistrationsTest, DeveloperCommandsAreCheatsWithTheirHelp)
{
	// One expected command. The test reads all three fields, so a new command needs only a new
	// row.
	struct Command
	{
		const char *name;
		// Compared as a value, so a row with false would demand that the flag is absent.
		bool cheat;
		// An empty text here stands for no help at all, whether the command holds a null pointer
		// or an empty string.
		const char *help;
	};
	// There is no row count to keep in step here, unlike the two tables above.
	const Command commands[] = {
		{"Test_EHandle", true, ""},
		{"Test_ProxyToggle_EnableProxy", true, ""},
		{"Test_ProxyToggle_SetValue", true, ""},
		{"Test_InitRandomEntitySpawner", true, ""},
		{"Test_SpawnRandomEntities", true, ""},
		{"Test_RandomizeInPVS", true, ""},
		{"Test_RemoveAllRandomEntities", true, ""},
		{"Test_CreateEntity", true, ""},
		{"Test_RandomPlayerPosition", true, ""},
	};
	for (const Command &command : commands)
	{
		ConCommandBase *found = ConVar_FindCommandBase(command.name);
		// Stops at the first unknown command, because the checks below use the pointer. Commands
		// after it in the list are then not looked at.
		ASSERT_NE(found, nullptr) << command.name;
		// Being registered under the name is not enough; the entry must be one that can be
		// executed.
		EXPECT_TRUE(found->IsExecutable()) << command.name;
		EXPECT_EQ(found->HasFlags(FCVAR_CHEAT), command.cheat) << command.name;
		// EXPECT_STREQ treats null and "" as different, so a null help text is turned into ""
		// before the comparison.
		EXPECT_STREQ(found->GetHelpText() ? found->GetHelpText() : "", command.help) << command.name;
	}
}
} // namespace
