// Snapshot packets into the client's reader, over the server's base-entity
// table, the player's ("DT_BasePlayer": its indexed ammunition table,
// handles and the place name, longer in the recorded packets than the 18
// characters a client keeps), a face's ("DT_BaseFlex": the animating
// entity's, the layers' growable vector and the flex weights), a team's
// ("DT_Team": its name), the world's ("DT_WORLD": bounds, occlusion, fade
// range, the detail material), the water control's ("DT_WaterLODControl"),
// a combat character's ("DT_BaseCombatCharacter": the face's with the
// owner-only inventory table of 48 weapon handles and the active weapon),
// two server ragdolls' ("DT_Ragdoll" with its arrays of 24 element
// placements, "DT_Ragdoll_Attached"), a carried weapon's
// ("DT_BaseCombatWeapon" with its owner-only tables), a view model's
// ("DT_BaseViewModel") and a grenade's ("DT_BaseGrenade" over the combat
// character's), and the game's own: its player ("DT_ZYRPlayer": the base
// player's less the animation state the server leaves out, with its
// owner-only table), the rules proxy ("DT_ZYRGameRulesProxy" with the
// rules' table), a gun of the firearm family ("DT_WeaponMPN"), the ghost
// ("DT_WeaponGhost") and the objectives ("DT_ZyrGhostRetrievalPoint",
// "DT_ZyrControlPoint", "DT_ZyrGameConfig"), and those of the world's
// smaller entities ("DT_VGuiScreen", "DT_Sun", "DT_SceneEntity",
// "DT_ShadowControl", "DT_DetailController", "DT_BreakableSurface" with its
// 256 panel bits, "DT_FuncAreaPortalWindow", "DT_PhysicsProp",
// "DT_FuncLadder", and the effects' "DT_SmokeStack", "DT_EnvWind",
// "DT_ZizivJet", "DT_SmokeTrail", "DT_RocketTrail", "DT_Sparkler",
// "DT_MovieExplosion", "DT_ParticleFire", "DT_Precipitation", "DT_Embers",
// "DT_QuadraticBeam", "DT_SporeExplosion", "DT_SporeTrail", "DT_FireTrail",
// "DT_Func_Dust", "DT_FuncSmokeVolume", "DT_ParticleSmokeGrenade"; the beam's
// "DT_Beam", the lights' "DT_DynamicLight", "DT_LightGlow" and
// "DT_SpotlightEnd", the fire's "DT_FireSmoke", the burning flame's
// "DT_EntityFlame", the dissolve's "DT_EntityDissolve" and the colour
// corrections' "DT_ColorCorrection" and "DT_ColorCorrectionVolume", the
// commentary node's "DT_PointCommentaryNode", the material-modify control's
// "DT_MaterialModifyControl", the point camera's "DT_PointCamera", the
// props' "DT_DynamicProp", "DT_BasePropDoor", "DT_PhysBoxMultiplayer" and
// "DT_PhysicsPropMultiplayer" and the ragdoll manager's "DT_RagdollManager", the
// rope's "DT_RopeKeyframe", the screen's "DT_EnvScreenOverlay" and
// "DT_EnvScreenEffect", the belt's "DT_FuncConveyor", the particle trail's
// "DT_EntityParticleTrail", the particle script's "DT_EnvParticleScript",
// the fish's "DT_CFish", the plasma's "DT_Plasma", the vehicles'
// "DT_PropVehicleDriveable" and "DT_PropJeep")
// and the strider's and the choreographed vehicle's as
// its client reads it ("DT_NPC_Strider": the hit point and six leg targets;
// "DT_PropVehicleChoreoGeneric": the driver, the animation flags, the exit
// point and the server's view limits over the physics prop's; no server
// sends them yet). Every input first gets a valid full update of a
// few entities at tick 100; then the first byte picks the mode: even feeds the rest as a
// packet of its own, odd builds a valid delta from tick 100 (values taken
// from the input) and flips its bits with the rest. The reader must refuse
// or take each packet whole, never read past it, and keep frames it took
// consistent with the class table and its string-table and user-message
// sections within their bounds; the engine's client frame takes the same
// packets into its string-table copies, which stay within their sizes, and
// fires the game events they carry (decoded by a manager of three events)
// to a listener, each number once; the temp entities they carry (two of the
// base-entity class, one of its bits cut short) wait in the client frame,
// never more than its bound, and fire with no client class to take them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/edict.h"
#include "host/core/gameeventmanager.h"
#include "host/net/clientframe.h"
#include "host/net/sendtables.h"
#include "host/net/snapshotreader.h"
#include "host/net/snapshotwriter.h"
#include "server/animation/baseflex.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"
#include "server/physics/propjeep.h"
#include "server/physics/ragdollprop.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/basecombatweapon.h"
#include "server/player/basegrenade.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

extern SendPropTable DT_Team;
extern SendPropTable DT_WORLD;
extern SendPropTable DT_WaterLODControl;
extern SendPropTable DT_ZYRPlayer;
extern SendPropTable DT_ZYRGameRulesProxy;
extern SendPropTable DT_WeaponMPN;
extern SendPropTable DT_WeaponGhost;
extern SendPropTable DT_ZyrGhostRetrievalPoint;
extern SendPropTable DT_ZyrControlPoint;
extern SendPropTable DT_ZyrGameConfig;
extern SendPropTable DT_VGuiScreen;
extern SendPropTable DT_Sun;
extern SendPropTable DT_SceneEntity;
extern SendPropTable DT_ShadowControl;
extern SendPropTable DT_DetailController;
extern SendPropTable DT_BreakableSurface;
extern SendPropTable DT_FuncAreaPortalWindow;
extern SendPropTable DT_PhysicsProp;
extern SendPropTable DT_FuncLadder;
extern SendPropTable DT_SmokeStack;
extern SendPropTable DT_EnvWind;
extern SendPropTable DT_ZizivJet;
extern SendPropTable DT_SmokeTrail;
extern SendPropTable DT_RocketTrail;
extern SendPropTable DT_Sparkler;
extern SendPropTable DT_MovieExplosion;
extern SendPropTable DT_ParticleFire;
extern SendPropTable DT_Precipitation;
extern SendPropTable DT_Embers;
extern SendPropTable DT_QuadraticBeam;
extern SendPropTable DT_SporeExplosion;
extern SendPropTable DT_SporeTrail;
extern SendPropTable DT_FireTrail;
extern SendPropTable DT_Func_Dust;
extern SendPropTable DT_Beam;
extern SendPropTable DT_DynamicLight;
extern SendPropTable DT_LightGlow;
extern SendPropTable DT_SpotlightEnd;
extern SendPropTable DT_FuncSmokeVolume;
extern SendPropTable DT_ParticleSmokeGrenade;
extern SendPropTable DT_FireSmoke;
extern SendPropTable DT_EntityFlame;
extern SendPropTable DT_EntityDissolve;
extern SendPropTable DT_ColorCorrection;
extern SendPropTable DT_ColorCorrectionVolume;
extern SendPropTable DT_PointCommentaryNode;
extern SendPropTable DT_MaterialModifyControl;
extern SendPropTable DT_PointCamera;
extern SendPropTable DT_DynamicProp;
extern SendPropTable DT_BasePropDoor;
extern SendPropTable DT_PhysBoxMultiplayer;
extern SendPropTable DT_PhysicsPropMultiplayer;
extern SendPropTable DT_RagdollManager;
extern SendPropTable DT_RopeKeyframe;
extern SendPropTable DT_EnvScreenOverlay;
extern SendPropTable DT_EnvScreenEffect;
extern SendPropTable DT_FuncConveyor;
extern SendPropTable DT_EntityParticleTrail;
extern SendPropTable DT_EnvParticleScript;
extern SendPropTable DT_CFish;
extern SendPropTable DT_Plasma;

namespace
{
// The strider's fields as the client receives them.
struct StriderFields
{
	Vector m_vecHitPos;
	Vector m_vecIKTarget[6];
};
#define STRIDER_OFFSET(field) static_cast<int>(offsetof(StriderFields, field))

// The choreographed vehicle's fields as the client receives them.
struct ChoreoVehicleFields
{
	CBaseHandle m_hPlayer;
	bool m_bEnterAnimOn;
	bool m_bExitAnimOn;
	Vector m_vecEyeExitEndpoint;
	bool m_bClampEyeAngles;
	float m_flViewLimits[9];
};
#define CHOREO_OFFSET(field) static_cast<int>(offsetof(ChoreoVehicleFields, field))
} // namespace

BEGIN_SEND_TABLE(DT_NPC_Strider)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropVector("m_vecHitPos", STRIDER_OFFSET(m_vecHitPos), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vecIKTarget[0]", STRIDER_OFFSET(m_vecIKTarget[0]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vecIKTarget[1]", STRIDER_OFFSET(m_vecIKTarget[1]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vecIKTarget[2]", STRIDER_OFFSET(m_vecIKTarget[2]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vecIKTarget[3]", STRIDER_OFFSET(m_vecIKTarget[3]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vecIKTarget[4]", STRIDER_OFFSET(m_vecIKTarget[4]), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vecIKTarget[5]", STRIDER_OFFSET(m_vecIKTarget[5]), 12, -1, SPROP_COORD),
END_SEND_TABLE(DT_NPC_Strider)

BEGIN_SEND_TABLE(DT_PropVehicleChoreoGeneric)
	MakeSendPropTable("baseclass", 0, &DT_PhysicsProp),
	MakeSendPropEntityHandle("m_hPlayer", CHOREO_OFFSET(m_hPlayer)),
	MakeSendPropBool("m_bEnterAnimOn", CHOREO_OFFSET(m_bEnterAnimOn), 1),
	MakeSendPropBool("m_bExitAnimOn", CHOREO_OFFSET(m_bExitAnimOn), 1),
	MakeSendPropVector("m_vecEyeExitEndpoint", CHOREO_OFFSET(m_vecEyeExitEndpoint), 12, 0, SPROP_COORD),
	MakeSendPropBool("m_vehicleView.bClampEyeAngles", CHOREO_OFFSET(m_bClampEyeAngles), 1),
	MakeSendPropFloat("m_vehicleView.flPitchCurveZero", CHOREO_OFFSET(m_flViewLimits[0]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flPitchCurveLinear", CHOREO_OFFSET(m_flViewLimits[1]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flRollCurveZero", CHOREO_OFFSET(m_flViewLimits[2]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flRollCurveLinear", CHOREO_OFFSET(m_flViewLimits[3]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flFOV", CHOREO_OFFSET(m_flViewLimits[4]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flYawMin", CHOREO_OFFSET(m_flViewLimits[5]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flYawMax", CHOREO_OFFSET(m_flViewLimits[6]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flPitchMin", CHOREO_OFFSET(m_flViewLimits[7]), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_vehicleView.flPitchMax", CHOREO_OFFSET(m_flViewLimits[8]), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_PropVehicleChoreoGeneric)

namespace
{
CGameEventManager &Events()
{
	static CGameEventManager *events = [] {
		auto *manager = new CGameEventManager(nullptr);
		manager->LoadEventsFromBuffer("fuzz.res", R"("e" {
			"player_connect" { "name" "string" "index" "byte" "userid" "short" "networkid" "string" }
			"hltv_chase" { "target1" "short" "distance" "float" "ineye" "bool" "theta" "long" }
			"game_newmap" { "mapname" "string" } })");
		return manager;
	}();
	return *events;
}

std::vector<SnapshotClass> MakeClasses()
{
	std::vector<SnapshotClass> classes(7);
	classes[0].m_Name = "CBaseEntity";
	SendTables::FlattenSendTable(&DT_BaseEntity, classes[0].m_Props);
	classes[0].m_Baseline.resize(classes[0].m_Props.size());
	classes[1].m_Name = "CAnimTimeOnly";
	SendTables::FlattenSendTable(&DT_AnimTimeMustBeFirst, classes[1].m_Props);
	classes[1].m_Baseline.resize(classes[1].m_Props.size());
	classes[2].m_Name = "CBasePlayer";
	SendTables::FlattenSendTable(&DT_BasePlayer, classes[2].m_Props);
	classes[2].m_Baseline.resize(classes[2].m_Props.size());
	// A face: the animating, layer and flex tables in one.
	classes[3].m_Name = "CBaseFlex";
	SendTables::FlattenSendTable(&DT_BaseFlex, classes[3].m_Props);
	classes[3].m_Baseline.resize(classes[3].m_Props.size());
	const struct
	{
		const char *m_pName;
		SendPropTable *m_pTable;
	} mapWide[] = {{"CTeam", &DT_Team}, {"CWorld", &DT_WORLD}, {"CWaterLODControl", &DT_WaterLODControl}};
	for (size_t i = 0; i < 3; i++)
	{
		SnapshotClass &cls = classes[4 + i];
		cls.m_Name = mapWide[i].m_pName;
		SendTables::FlattenSendTable(mapWide[i].m_pTable, cls.m_Props);
		cls.m_Baseline.resize(cls.m_Props.size());
	}
	SnapshotClass character;
	character.m_Name = "CBaseCombatCharacter";
	SendTables::FlattenSendTable(&DT_BaseCombatCharacter, character.m_Props);
	character.m_Baseline.resize(character.m_Props.size());
	classes.push_back(character);
	// Server ragdolls: element placements in arrays, a handle, an attachment.
	SnapshotClass ragdoll;
	ragdoll.m_Name = "CRagdollProp";
	SendTables::FlattenSendTable(&DT_Ragdoll, ragdoll.m_Props);
	ragdoll.m_Baseline.resize(ragdoll.m_Props.size());
	classes.push_back(ragdoll);
	SnapshotClass attached;
	attached.m_Name = "CRagdollPropAttached";
	SendTables::FlattenSendTable(&DT_Ragdoll_Attached, attached.m_Props);
	attached.m_Baseline.resize(attached.m_Props.size());
	classes.push_back(attached);
	// A carried weapon, a view model and a grenade, each with its own table.
	const std::pair<const char *, SendPropTable *> held[] = {{"CBaseCombatWeapon", &DT_BaseCombatWeapon},
		{"CBaseViewModel", &DT_BaseViewModel}, {"CBaseGrenade", &DT_BaseGrenade}};
	// The game's player, rules proxy, gun, ghost and objectives.
	const std::pair<const char *, SendPropTable *> game[] = {{"CZYRPlayer", &DT_ZYRPlayer},
		{"CZYRGameRulesProxy", &DT_ZYRGameRulesProxy}, {"CWeaponMPN", &DT_WeaponMPN},
		{"CWeaponGhost", &DT_WeaponGhost}, {"CZyrGhostRetrievalPoint", &DT_ZyrGhostRetrievalPoint},
		{"CZyrControlPoint", &DT_ZyrControlPoint}, {"CZyrGameConfig", &DT_ZyrGameConfig}};
	// The world's smaller entities and the strider.
	const std::pair<const char *, SendPropTable *> world[] = {{"CVGuiScreen", &DT_VGuiScreen}, {"CSun", &DT_Sun},
		{"CSceneEntity", &DT_SceneEntity}, {"CShadowControl", &DT_ShadowControl},
		{"CEnvDetailController", &DT_DetailController}, {"CBreakableSurface", &DT_BreakableSurface},
		{"CFuncAreaPortalWindow", &DT_FuncAreaPortalWindow}, {"CPhysicsProp", &DT_PhysicsProp},
		{"CFuncLadder", &DT_FuncLadder}, {"CNPC_Strider", &DT_NPC_Strider}, {"CSmokeStack", &DT_SmokeStack},
		{"CEnvWind", &DT_EnvWind}, {"CZizivJet", &DT_ZizivJet}, {"SmokeTrail", &DT_SmokeTrail},
		{"RocketTrail", &DT_RocketTrail}, {"CSparkler", &DT_Sparkler}, {"MovieExplosion", &DT_MovieExplosion},
		{"CParticleFire", &DT_ParticleFire}, {"CPrecipitation", &DT_Precipitation}, {"CEmbers", &DT_Embers},
		{"CEnvQuadraticBeam", &DT_QuadraticBeam}, {"SporeExplosion", &DT_SporeExplosion},
		{"SporeTrail", &DT_SporeTrail}, {"CFireTrail", &DT_FireTrail}, {"CFunc_Dust", &DT_Func_Dust},
		{"CBeam", &DT_Beam}, {"CDynamicLight", &DT_DynamicLight}, {"CLightGlow", &DT_LightGlow},
		{"CSpotlightEnd", &DT_SpotlightEnd}, {"CFuncSmokeVolume", &DT_FuncSmokeVolume},
		{"ParticleSmokeGrenade", &DT_ParticleSmokeGrenade}, {"CFireSmoke", &DT_FireSmoke},
		{"CEntityFlame", &DT_EntityFlame}, {"CEntityDissolve", &DT_EntityDissolve},
		{"CColorCorrection", &DT_ColorCorrection}, {"CColorCorrectionVolume", &DT_ColorCorrectionVolume},
		{"CPointCommentaryNode", &DT_PointCommentaryNode}, {"CMaterialModifyControl", &DT_MaterialModifyControl},
		{"CPointCamera", &DT_PointCamera}, {"CDynamicProp", &DT_DynamicProp}, {"CBasePropDoor", &DT_BasePropDoor},
		{"CPhysBoxMultiplayer", &DT_PhysBoxMultiplayer}, {"CPhysicsPropMultiplayer", &DT_PhysicsPropMultiplayer},
		{"CRagdollManager", &DT_RagdollManager},
		{"CRopeKeyframe", &DT_RopeKeyframe}, {"CEnvScreenOverlay", &DT_EnvScreenOverlay},
		{"CEnvScreenEffect", &DT_EnvScreenEffect}, {"CFuncConveyor", &DT_FuncConveyor},
		{"CPropVehicleDriveable", &DT_PropVehicleDriveable}, {"CPropJeep", &DT_PropJeep},
		{"CPropVehicleChoreoGeneric", &DT_PropVehicleChoreoGeneric},
		{"CEntityParticleTrail", &DT_EntityParticleTrail}, {"CEnvParticleScript", &DT_EnvParticleScript},
		{"CFish", &DT_CFish}, {"CPlasma", &DT_Plasma}};
	typedef std::span<const std::pair<const char *, SendPropTable *>> TableList;
	for (TableList list : {TableList(held), TableList(game), TableList(world)})
	{
		for (const auto &[name, table] : list)
		{
			SnapshotClass &cls = classes.emplace_back();
			cls.m_Name = name;
			SendTables::FlattenSendTable(table, cls.m_Props);
			cls.m_Baseline.resize(cls.m_Props.size());
		}
	}
	return classes;
}

SnapshotFrame BaseFrame(const std::vector<SnapshotClass> &classes)
{
	SnapshotFrame frame;
	frame.m_nTick = 100;
	// The world at 0, two teams and the water control after the players, a
	// combat character at 7, server ragdolls at 6 and 8, a weapon, a view
	// model and a grenade at 50 to 52, the game's player, rules proxy, gun,
	// ghost and objectives at 60 to 66, the world's smaller entities and the
	// strider at 70 to 79, and the last four classes of the list (the
	// particle trail, the particle script, the fish, the plasma) at 80 to 83.
	const int lastFour = static_cast<int>(classes.size()) - 4;
	for (int index : {0, 1, 2, 5, 6, 7, 8, 40, 41, 42, 50, 51, 52, 60, 61, 62, 63, 64, 65, 66, 70, 71, 72, 73, 74, 75,
			 76, 77, 78, 79, 80, 81, 82, 83, 300, 2047})
	{
		SnapshotEntity &entity = frame.m_Entities[index];
		entity.m_nSerial = index & 0x3FF;
		entity.m_nClass = index == 300 ? 1 : index == 2 ? 2 : index == 5 ? 3 : index == 40 || index == 41 ? 4
			: index == 0 ? 5 : index == 42 ? 6 : index == 7 ? 7 : index == 6 ? 8 : index == 8 ? 9
			: index >= 50 && index <= 52 ? 10 + (index - 50) : index >= 60 && index <= 66 ? 13 + (index - 60)
			: index >= 70 && index <= 79 ? 20 + (index - 70) : index >= 80 && index <= 83 ? lastFour + (index - 80)
			: 0;
		const SnapshotClass &cls = classes[static_cast<size_t>(entity.m_nClass)];
		entity.m_Values = cls.m_Baseline;
		for (size_t i = 0; i < entity.m_Values.size(); i++)
		{
			entity.m_Values[i].m_Int = static_cast<int32>(index + i);
			if (cls.m_Props[i].m_pProp->m_Type == SPT_String)
				entity.m_Values[i].m_String = "a place name longer than eighteen";
			// Arrays carry their first two elements.
			if (cls.m_Props[i].m_pProp->m_Type == SPT_Array)
			{
				entity.m_Values[i].m_Elements.resize(std::min<size_t>(2, cls.m_Props[i].m_pProp->m_nElements));
				for (NetPropValue &element : entity.m_Values[i].m_Elements)
					element.m_Int = static_cast<int32>(index);
			}
		}
	}
	return frame;
}

// String tables (a baseline of class 1 among them) and user messages, for
// the delta's sections.
SnapshotSections MakeSections(const std::vector<SnapshotClass> &classes)
{
	SnapshotSections sections;
	SnapshotTableUpdate baselines;
	baselines.m_nTable = 0;
	baselines.m_Name = SNAPSHOT_BASELINE_TABLE;
	baselines.m_nMaxEntries = 64;
	std::vector<uint8_t> bytes(1024);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	for (size_t i = 0; i < classes[1].m_Props.size(); i++)
		PropertyCodec::WriteValue(*classes[1].m_Props[i].m_pProp, classes[1].m_Baseline[i], writer,
			classes[1].m_Props[i].m_pElement);
	bytes.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	baselines.m_Entries.push_back(SnapshotTableEntry{0, "1", bytes});
	sections.m_Tables.push_back(baselines);
	SnapshotTableUpdate other;
	other.m_nTable = 4;
	other.m_Name = "Materials";
	other.m_nMaxEntries = 16;
	other.m_Entries.push_back(SnapshotTableEntry{0, "decals/a.vmt", {1, 2}});
	other.m_Entries.push_back(SnapshotTableEntry{1, "decals/b.vmt", {}});
	sections.m_Tables.push_back(other);
	sections.m_Messages.push_back(SnapshotUserMessage{true, 3, 12, 13, {0xAB, 0x1F}});
	sections.m_Messages.push_back(SnapshotUserMessage{false, 0, 200, 0, {}});
	sections.m_Messages.push_back(SnapshotUserMessage{false, 0, 0, 8, {0x01}, true, 1, 0});
	for (const char *name : {"player_connect", "hltv_chase"})
	{
		CGameEventManager::CGameEvent event(name);
		event.SetString("name", "alice");
		event.SetInt("userid", 2);
		event.SetFloat("distance", 96.0f);
		uint8_t bytes[CGameEventManager::MAX_EVENT_BYTES];
		CBitWriter writer(bytes, sizeof(bytes));
		if (!Events().WriteEvent(event, writer))
			abort();
		sections.m_Events.push_back(SnapshotGameEvent{static_cast<int>(sections.m_Events.size()) + 1, writer.m_iCurBit,
			std::vector<uint8_t>(bytes, bytes + (writer.m_iCurBit + 7) / 8)});
	}
	// Temp entities: fields of the base entity's table, and one cut short.
	{
		uint8_t bits[64] = {};
		CBitWriter writer(bits, sizeof(bits));
		for (int i = 0; i < 3; i++)
			writer.WriteUBits(static_cast<uint32>(0x5A5A + i), 16);
		const std::vector<uint8_t> data(bits, bits + (writer.m_iCurBit + 7) / 8);
		sections.m_TempEntities.push_back(SnapshotTempEntity{0, 0, writer.m_iCurBit, data});
		sections.m_TempEntities.push_back(SnapshotTempEntity{1, 25, 5, {data[0]}});
	}
	return sections;
}

// Hears every event the client frame fires: a text within its bound.
class CEventCheck final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent *event) override
	{
		if (strlen(event->GetString("name")) > static_cast<size_t>(CGameEventManager::MAX_EVENT_STRING_LENGTH))
			abort();
		++m_nHeard;
	}
	int m_nHeard = 0;
};

std::vector<uint8_t> Write(const std::vector<SnapshotClass> &classes, const SnapshotFrame *from,
	const SnapshotFrame &to, const SnapshotSections *sections = nullptr)
{
	std::vector<uint8_t> bytes(64 * 1024);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	if (!WriteSnapshot(classes, from, to, 1, writer, sections))
		abort();
	bytes.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	return bytes;
}

void CheckSections(const SnapshotChanges &changes)
{
	if (changes.m_Tables.size() > static_cast<size_t>(SNAPSHOT_MAX_TABLES) ||
		changes.m_Messages.size() > static_cast<size_t>(SNAPSHOT_MAX_MESSAGES) ||
		changes.m_Events.size() > static_cast<size_t>(SNAPSHOT_MAX_EVENTS))
		abort();
	if (changes.m_TempEntities.size() > static_cast<size_t>(SNAPSHOT_MAX_TEMP_ENTITIES))
		abort();
	for (const SnapshotTempEntity &event : changes.m_TempEntities)
	{
		if (event.m_nBits > SNAPSHOT_MAX_TEMP_ENTITY_BITS || event.m_nDelay < 0 ||
			event.m_nDelay > SNAPSHOT_MAX_TEMP_ENTITY_DELAY || event.m_nClassID < 0 ||
			event.m_Data.size() * 8 < static_cast<size_t>(event.m_nBits))
			abort();
	}
	for (const SnapshotGameEvent &event : changes.m_Events)
	{
		if (event.m_nBits > SNAPSHOT_MAX_EVENT_BITS || event.m_Data.size() * 8 < static_cast<size_t>(event.m_nBits))
			abort();
	}
	for (const SnapshotTableUpdate &table : changes.m_Tables)
	{
		for (const SnapshotTableEntry &entry : table.m_Entries)
		{
			if (entry.m_nIndex < 0 || entry.m_nIndex >= table.m_nMaxEntries ||
				entry.m_Text.size() > static_cast<size_t>(SNAPSHOT_MAX_TABLE_TEXT) ||
				entry.m_UserData.size() > static_cast<size_t>(SNAPSHOT_MAX_USER_DATA))
				abort();
		}
	}
	for (const SnapshotUserMessage &message : changes.m_Messages)
	{
		if (message.m_nType < 0 || message.m_nType > SNAPSHOT_MAX_MESSAGE_TYPE ||
			message.m_Data.size() * 8 < static_cast<size_t>(message.m_nBits))
			abort();
	}
}

void CheckFrame(const std::vector<SnapshotClass> &classes, const SnapshotFrame *frame)
{
	if (!frame)
		abort();
	for (const auto &[index, entity] : frame->m_Entities)
	{
		if (index < 0 || index >= SNAPSHOT_MAX_ENTITIES || entity.m_nClass < 0 ||
			entity.m_nClass >= static_cast<int>(classes.size()) ||
			entity.m_Values.size() != classes[static_cast<size_t>(entity.m_nClass)].m_Props.size())
			abort();
		for (const NetPropValue &value : entity.m_Values)
		{
			if (value.m_String.size() > 511)
				abort();
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const std::vector<SnapshotClass> classes = MakeClasses();
	static const SnapshotFrame base = BaseFrame(classes);
	static const std::vector<uint8_t> full = Write(classes, nullptr, base);
	static const SnapshotSections sections = MakeSections(classes);
	if (size < 1 || size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	CSnapshotReader reader(&classes);
	SnapshotChanges changes;
	std::string error;
	if (!reader.Read(full.data(), static_cast<int>(full.size()), changes, error))
		abort();

	std::vector<uint8_t> packet;
	if (data[0] % 2 == 0)
		packet.assign(data + 1, data + size);
	else
	{
		SnapshotFrame next = base;
		next.m_nTick = 101;
		size_t at = 1;
		for (auto &[index, entity] : next.m_Entities)
		{
			for (NetPropValue &value : entity.m_Values.Mutable())
			{
				if (at < size)
					value.m_Int ^= data[at++];
			}
		}
		next.m_Entities.erase(5);
		next.m_FreedIndices.push_back(5);
		packet = Write(classes, &base, next, &sections);
		for (size_t i = at; i < size; i++)
			packet[(i - at) % packet.size()] ^= data[i];
	}
	// An exact-size copy, so reading past the packet is caught.
	std::vector<uint8_t> exact(packet);
	// The engine's client side too: its string-table copies take the sections.
	{
		CNetworkStringTableContainer tables;
		CEngineGlobals globals{};
		globals.m_flIntervalPerTick = 0.015f;
		CClientFrame client(nullptr, nullptr, &globals, &tables);
		CEventCheck listener;
		for (const char *name : {"player_connect", "hltv_chase", "game_newmap"})
			Events().AddListener(&listener, name, false);
		client.SetGameEvents(&Events());
		client.BeginLevel(classes, "fuzz");
		// The host's frame runs before its packets: they arrive at its time.
		client.BeginFrame(100);
		if (!client.ProcessPacket(full.data(), static_cast<int>(full.size())))
			abort();
		client.ProcessPacket(exact.data(), static_cast<int>(exact.size()));
		// The temp entities wait within their bound and fire (nothing takes
		// them without a client library) once their delay has passed.
		if (client.GetPendingTempEntityCount() > CClientFrame::MAX_PENDING_TEMP_ENTITIES)
			abort();
		client.BeginFrame(1000);
		client.FireTempEntities();
		if (client.GetPendingTempEntityCount() != 0 || client.GetFiredTempEntityCount() != 0)
			abort();
		Events().RemoveListener(&listener);
		// Each event number is fired at most once.
		if (listener.m_nHeard > client.GetLastGameEvent())
			abort();
		for (int t = 0; t < tables.GetNumTables(); t++)
		{
			CNetworkStringTable *table = tables.GetTable(t);
			if (table->GetNumStrings() > table->GetMaxStrings())
				abort();
		}
	}
	if (reader.Read(exact.data(), static_cast<int>(exact.size()), changes, error))
	{
		CheckFrame(classes, reader.GetNewestFrame());
		CheckSections(changes);
		if (reader.GetAcknowledgedTick() != changes.m_nTick)
			abort();
	}
	else if (reader.GetAcknowledgedTick() != 100)
		abort();
	SpewOutputFunc(nullptr);
	return 0;
}
