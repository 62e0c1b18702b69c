// Saved games read back: the input is a saved buffer (a few symbol-table
// assignments, an entity table, then the data area) read through CRestore
// into an object with a field of every saveable type, first as bare field
// sets, then as the blocks of a block set. Whatever the bytes, the reader
// stays inside the data, writes only the fields it reads, and ends.
//
// With mode bit 0x10 the input damages a real level instead: a few entities
// (references between them, a global one, one never saved, an animated face
// with overlay layers, flex weights and an IK context, breakable brushes, a
// physics box, a converter, a physics prop, a gib manager, a car, a jeep
// mid-exit with its AI driver seated as a passenger too, a hinge, a
// thruster, a ragdoll, a moving track train on a path node, a lift playing
// its move sound, a corner train, a track changer and a tank train's driver;
// fires, a fire source and sensor, a flame, a dissolver on the ragdoll, a
// smoke trail and one entity of each map effect class; two generic actors in
// a squad (holding slots) with look targets and a dynamic interaction, a goal
// entity with them as its actors, a standing-off NPC waiting to rappel with
// a battle line and a standoff goal over it, a rope anchor, a furniture, a
// follower with its follow goal and a lead goal, a reserved "ai_looktarget"
// and script conditions watching the actors) and a
// template are saved through the library's "Entities", "Templates" and "AI"
// blocks; the
// input then overwrites bytes of the saved data (or, with bit 0x20, replaces
// the bodies) and may cut it short, and the level is read back as the host
// does it (headers first, then the bodies), or brought in as a level
// transition (bit 0x40). The first entity carries a box physics object of
// the host's Bullet engine, so the level's "Physics" block (its version, the
// count of records, their kinds and collision indices) is damaged too.
// Whatever the bytes, the restore ends inside the data, and removing
// everything gives every entity's memory back.
//
// The AI's names and default schedules, which a level starts with and no
// restore changes, and the physics engine are made once, for every level
// input (the AI's switches are put back after each, and each input has a
// physics environment of its own). The heap is checked for leaks every thousandth
// input, not by libFuzzer after each one (see leakcheckevery.h): the
// string pool, the physics and the AI keep what an input allocated for
// the next ones, so libFuzzer ran most level inputs twice and scanned the
// heap after them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ailevel.h"
#include "entitytestcontext.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/core/gamestringpool.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "leakcheckevery.h"
#include "memoryfilesystem.h"
#include "savedlevelbuffer.h"
#include "server/animation/activitydataops.h"
#include "server/ai/ai_behaviorhost.h"
#include "server/ai/npc_furniture.h"
#include "server/ai/npc_genericactor.h"
#include "server/ai/npc_vehicledriver.h"
#include "server/ai_behaviors/ai_allyspeechmanager.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_goal_lead.h"
#include "server/ai_behaviors/ai_scriptconditions.h"
#include "server/ai_behaviors/ai_looktarget.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/ai_responsesystem.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/animation/baseflex.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/templates.h"
#include "server/core/save/datadesc.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/effects/entitydissolve.h"
#include "server/effects/entityflame.h"
#include "server/effects/fire.h"
#include "server/effects/smoketrail.h"
#include "game_shared/player/basegrenadeprojectile.h"
#include "game_shared/player/weaponremotedet.h"
#include "server/mapents/breakable.h"
#include "server/mapents/brushes.h"
#include "server/mapents/buttons.h"
#include "server/mapents/doors.h"
#include "server/mapents/envglobal.h"
#include "server/mapents/exampleentities.h"
#include "server/mapents/guntarget.h"
#include "server/mapents/tesla.h"
#include "server/mapents/triggercamera.h"
#include "server/mapents/filters.h"
#include "server/mapents/funcladder.h"
#include "server/mapents/lights.h"
#include "server/mapents/logiccompare.h"
#include "server/mapents/logicmeasure.h"
#include "server/mapents/maprules.h"
#include "server/mapents/mathcounter.h"
#include "server/mapents/movelinear.h"
#include "server/mapents/functracktrain.h"
#include "server/mapents/pathtrack.h"
#include "server/mapents/plats.h"
#include "server/mapents/tanktrain.h"
#include "server/mapents/trackchange.h"
#include "server/mapents/pointtemplate.h"
#include "server/mapents/rotating.h"
#include "server/mapents/sensors.h"
#include "game_shared/physics/breakpieces.h"
#include "server/physics/gamegibmanager.h"
#include "server/physics/physbox.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicsprop.h"
#include "server/physics/physicssolver.h"
#include "server/physics/propjeep.h"
#include "server/physics/propvehicle.h"
#include "server/physics/ragdollprop.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"


namespace
{
class CCounterOps : public CDefSaveRestoreOps
{
public:
	void Restore(const SaveRestoreFieldInfo &info, IRestore *restore) override
	{
		*static_cast<int32 *>(info.pField) = restore->ReadInt();
		char text[16];
		restore->ReadString(text, sizeof(text), 0);
	}
	bool IsEmpty(const SaveRestoreFieldInfo &info) override { return *static_cast<int32 *>(info.pField) == 0; }
	void MakeEmpty(const SaveRestoreFieldInfo &info) override { *static_cast<int32 *>(info.pField) = 0; }
};
CCounterOps s_CounterOps;

struct CFuzzNested
{
	int32 m_iCount;
	float m_flTime;
	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CFuzzNested)
	DEFINE_FIELD(m_iCount, FIELD_INTEGER),
	DEFINE_FIELD(m_flTime, FIELD_TIME),
END_DATADESC()

struct CFuzzBase
{
	int32 m_iBase;
	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CFuzzBase)
	DEFINE_FIELD(m_iBase, FIELD_INTEGER),
END_DATADESC()

struct CFuzzFixture : CFuzzBase
{
	float m_flFloat;
	string_t m_iszString;
	Vector m_vecVector;
	Quaternion m_quatRotation;
	int32 m_iInteger[3];
	bool m_bBoolean[2];
	int16 m_iShort;
	char m_chCharacters[4];
	color32 m_clrColor;
	CFuzzNested m_Nested[2];
	CFuzzNested *m_pNestedRef;
	CFuzzNested *m_pNullRef;
	int32 m_iCustom;
	CBaseEntity *m_pClassPtr[2];
	CBaseHandle m_hHandle;
	ServerEdict *m_pEdict;
	Vector m_vecPosition;
	float m_flTime[2];
	int32 m_nTick;
	string_t m_iszModelName;
	string_t m_iszSoundName;
	BASEPTR m_pfnFunction;
	Matrix4x4 m_VMatrix;
	Matrix4x4 m_VMatrixWorld;
	Matrix3x4 m_Matrix3x4World;
	float m_Interval[2];
	int32 m_nModelIndex;
	int32 m_nMaterialIndex;
	int32 m_iGlobal;
	int32 m_iActivity;
	int32 m_iVoid;
	CUtlVector<ResponseContext_t> m_Contexts;

	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC_WITH_BASE(CFuzzFixture, CFuzzBase)
	DEFINE_FIELD(m_flFloat, FIELD_FLOAT),
	DEFINE_FIELD(m_iszString, FIELD_STRING),
	DEFINE_FIELD(m_vecVector, FIELD_VECTOR),
	DEFINE_FIELD(m_quatRotation, FIELD_QUATERNION),
	DEFINE_ARRAY(m_iInteger, FIELD_INTEGER, 3),
	DEFINE_ARRAY(m_bBoolean, FIELD_BOOLEAN, 2),
	DEFINE_FIELD(m_iShort, FIELD_SHORT),
	DEFINE_ARRAY(m_chCharacters, FIELD_CHARACTER, 4),
	DEFINE_FIELD(m_clrColor, FIELD_COLOR32),
	DEFINE_FIELD_FULL(m_Nested, FIELD_EMBEDDED, 2, FDESC_SAVE, nullptr, nullptr, CFuzzNested::BuildDataDescMap(),
		static_cast<int32>(sizeof(CFuzzNested))),
	DEFINE_FIELD_FULL(m_pNestedRef, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr,
		CFuzzNested::BuildDataDescMap(), DATADESC_SIZE(m_pNestedRef)),
	DEFINE_FIELD_FULL(m_pNullRef, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr,
		CFuzzNested::BuildDataDescMap(), DATADESC_SIZE(m_pNullRef)),
	DEFINE_CUSTOM_FIELD(m_iCustom, &s_CounterOps),
	DEFINE_ARRAY(m_pClassPtr, FIELD_CLASSPTR, 2),
	DEFINE_FIELD(m_hHandle, FIELD_EHANDLE),
	DEFINE_FIELD(m_pEdict, FIELD_EDICT),
	DEFINE_FIELD(m_vecPosition, FIELD_POSITION_VECTOR),
	DEFINE_ARRAY(m_flTime, FIELD_TIME, 2),
	DEFINE_FIELD(m_nTick, FIELD_TICK),
	DEFINE_FIELD(m_iszModelName, FIELD_MODELNAME),
	DEFINE_FIELD(m_iszSoundName, FIELD_SOUNDNAME),
	DEFINE_FIELD(m_pfnFunction, FIELD_FUNCTION),
	DEFINE_FIELD(m_VMatrix, FIELD_VMATRIX),
	DEFINE_FIELD(m_VMatrixWorld, FIELD_VMATRIX_WORLDSPACE),
	DEFINE_FIELD(m_Matrix3x4World, FIELD_MATRIX3X4_WORLDSPACE),
	DEFINE_FIELD(m_Interval, FIELD_INTERVAL),
	DEFINE_FIELD(m_nModelIndex, FIELD_MODELINDEX),
	DEFINE_FIELD(m_nMaterialIndex, FIELD_MATERIALINDEX),
	DEFINE_GLOBAL_FIELD(m_iGlobal, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_iActivity, GetActivityDataOps()),
	DEFINE_FIELD(m_iVoid, FIELD_INPUT),
	DEFINE_CUSTOM_FIELD(m_Contexts, GetResponseContextsSaveDataOps()),
	// A function-table entry, as an entity description holds them.
	{FIELD_VOID, "CFuzzFixtureThink", 0, 0, 1, FDESC_FUNCTIONTABLE, nullptr, nullptr,
		static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), nullptr, 0, nullptr, 0, 0.0f},
END_DATADESC()

// The names a saved game of this fixture holds.
const char *const s_Names[] = {"CFuzzBase", "CFuzzFixture", "CFuzzNested", "m_iBase", "m_flFloat", "m_iszString",
	"m_vecVector", "m_quatRotation", "m_iInteger", "m_bBoolean", "m_iShort", "m_chCharacters", "m_clrColor",
	"m_Nested", "m_pNestedRef", "m_pNullRef", "m_iCustom", "m_pClassPtr", "m_hHandle", "m_pEdict", "m_vecPosition",
	"m_flTime", "m_nTick", "m_iszModelName", "m_iszSoundName", "m_pfnFunction", "m_VMatrix", "m_VMatrixWorld",
	"m_Matrix3x4World", "m_Interval", "m_nModelIndex", "m_nMaterialIndex", "m_iGlobal", "m_iActivity", "m_iVoid",
	"m_Contexts", "m_iCount", "uv", "elems", "ResponseContext_t", "m_iszName", "m_iszValue", "m_fExpirationTime",
	"Fields", "Values", "", "CFuzzFixtureThink", "SaveRestoreBlockHeader_t", "szName", "locHeader", "locBody"};
const int s_NameCount = static_cast<int>(sizeof(s_Names) / sizeof(s_Names[0]));

// Reads fixtures from wherever the reader stands.
void ReadFixtures(IRestore *restore, int rounds)
{
	for (int i = 0; i < rounds; i++)
	{
		CFuzzNested nested = {0, 0.0f};
		CFuzzFixture *fixture = new CFuzzFixture();
		memset(static_cast<void *>(fixture), 0, offsetof(CFuzzFixture, m_Contexts));
		fixture->m_hHandle = CBaseHandle();
		fixture->m_pNestedRef = &nested;
		fixture->m_pNullRef = nullptr;
		int before = restore->GetReadPos();
		bool ok = restore->ReadAll(fixture, CFuzzFixture::BuildDataDescMap());
		if (fixture->m_pNestedRef != &nested || fixture->m_pNullRef != nullptr)
			abort(); // a pointer field that no record may change
		delete fixture;
		if (!ok || restore->GetReadPos() == before)
			break;
	}
}

// Value-level reads that block handlers make.
void ReadValues(IRestore *restore)
{
	char name[32];
	restore->StartBlock(name);
	int16 shorts[3];
	restore->ReadShort(shorts, 3, restore->ReadShort() & 0xFF);
	string_t strings[2] = {nullptr, nullptr};
	SaveRestoreRecordHeader header;
	restore->ReadHeader(&header);
	restore->ReadString(strings, 2, header.size);
	char text[8];
	restore->ReadString(text, sizeof(text), 0);
	Vector vector;
	restore->ReadVector(vector);
	Quaternion quaternion;
	restore->ReadQuaternion(quaternion);
	Vector position;
	restore->ReadPositionVector(position);
	restore->StartBlock();
	float times[4];
	restore->ReadTime(times, 4, restore->SkipHeader());
	int32 ticks[2];
	restore->ReadTick(ticks, 2, 0);
	restore->EndBlock();
	bool flags[3];
	restore->ReadBool(flags, 3, 0);
	restore->EndBlock();
	restore->EndBlock(); // one more than started: ignored
}

class CFieldsBlock : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Fields"; }
	void ReadRestoreHeaders(IRestore *restore) override { m_nRounds = restore->ReadInt() & 3; }
	void Restore(IRestore *restore, bool createPlayers) override { ReadFixtures(restore, m_nRounds + 1); }
	int m_nRounds = 0;
};

class CValuesBlock : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Values"; }
	void Restore(IRestore *restore, bool createPlayers) override { ReadValues(restore); }
};

struct Input
{
	const uint8_t *data;
	size_t size;

	uint8_t Byte()
	{
		if (!size)
			return 0;
		size--;
		return *data++;
	}
	uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
};

// A saved entity with fields of the kinds entities hold.
class CFuzzSavedEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	int32 m_nValue = 0;
	float m_flWhen = 0.0f;
	Vector m_vecSpot;
	string_t m_iszLabel = nullptr;
	CHandle<CBaseEntity> m_hFriend;
	CBaseEntity *m_pOther = nullptr;
	int GetCapabilityFlags() override { return m_nValue & 1 ? FCAP_MUST_SPAWN : 0; }
};

class CFuzzUnsavedEntity : public CBaseEntity
{
public:
	int GetCapabilityFlags() override { return FCAP_DONT_SAVE; }
};
} // namespace

BEGIN_DATADESC(CFuzzSavedEntity)
	DEFINE_FIELD(m_nValue, FIELD_INTEGER),
	DEFINE_FIELD(m_flWhen, FIELD_TIME),
	DEFINE_FIELD(m_vecSpot, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_iszLabel, FIELD_STRING),
	DEFINE_FIELD(m_hFriend, FIELD_EHANDLE),
	DEFINE_FIELD(m_pOther, FIELD_CLASSPTR),
END_DATADESC()

namespace
{
REGISTER_ENTITY_FACTORY(fuzz_saved, CFuzzSavedEntity);
REGISTER_ENTITY_FACTORY(fuzz_unsaved, CFuzzUnsavedEntity);
REGISTER_ENTITY_FACTORY(fuzz_ally, CAI_PlayerAlly);

// An NPC that carries a standoff and a rappel behaviour (its "AI_Behaviors"
// block holds both records).
class CFuzzStandoffNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Standoff);
		AddBehavior(&m_Rappel);
		return true;
	}
	CAI_StandoffBehavior m_Standoff;
	CAI_RappelBehavior m_Rappel;
};
REGISTER_ENTITY_FACTORY(fuzz_standoff_npc, CFuzzStandoffNpc);

// An NPC hosting a follow and a lead behaviour (its "AI_Behaviors" block with
// both records), taking goals from goal entities.
class CFuzzFollower : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Follow);
		AddBehavior(&m_Lead);
		return true;
	}
	bool AcceptsBehaviorGoal(CBaseEntity *goal) override { return true; }
	CAI_FollowBehavior m_Follow;
	CAI_LeadBehavior m_Lead;
};
REGISTER_ENTITY_FACTORY(fuzz_follower, CFuzzFollower);

// Saves a small level through the entity and template blocks, damages the
// saved bytes with the input and reads the level back.
void RunEntityBlocks(Input &in, uint8_t mode)
{
	// Never destroyed: the level's AI names outlive every input.
	static CAILevel *s_pAILevel = new CAILevel;
	(void)s_pAILevel;
	CAI_NetworkManager::SetNetworksLoaded(true);
	CEntityTestContext context;
	context.Globals().m_pszMapName = "fuzz_map";
	GlobalState_Reset();
	// One physics engine for every input (its collision configuration, the
	// pools Bullet sizes, is made once); each input steps an environment of
	// its own.
	static CPhysics *s_pPhysics = new CPhysics;
	static CPhysicsCollision *s_pCollision = new CPhysicsCollision;
	CPhysics &physics = *s_pPhysics;
	IPhysicsCollision *savedCollision = g_pCollisionModels;
	g_pPhysicsEngine = &physics;
	g_pCollisionModels = s_pCollision;
	g_pPhysicsEnvironment = physics.CreateEnvironment();

	CFuzzSavedEntity *first = context.Make<CFuzzSavedEntity>("fuzz_saved", "first");
	CFuzzSavedEntity *second = context.Make<CFuzzSavedEntity>("fuzz_saved", "second");
	CFuzzSavedEntity *global = context.Make<CFuzzSavedEntity>("fuzz_saved", "global");
	context.Make<CFuzzUnsavedEntity>("fuzz_unsaved", "ghost");
	first->m_nValue = 3;
	first->m_hFriend = second;
	first->m_pOther = global;
	first->m_iszLabel = MakePooledString("label");
	first->m_vecSpot = Vector(10.0f, 20.0f, 30.0f);
	second->m_hFriend = first;
	global->m_iGlobalname = MakePooledString("fuzz_global");
	// An animated face with layers, flex weights and an IK context: its
	// layer vector's count comes from the saved bytes.
	CTestModels models(context.Engine());
	models.Add("models/face.mdl", testmodels::FaceModel());
	CBaseFlex *face = context.Make<CBaseFlex>("funCBaseFlex", "face");
	face->AssignModel("models/face.mdl");
	face->StartLayerSequence(4, 0);
	face->StartLayerSequence(1, 1);
	face->SetFlexWeight(6, 0.5f);
	face->CreateIKContext();
	// A car driven by its script: the body, four wheel objects and the
	// engine's vehicle record (kind 9) go through the "Physics" block.
	CMemoryFileSystem files;
	files.AddFile("scripts/vehicles/fuzz_car.txt",
		"vehicle { engine { horsepower 90 boost { force 2 duration 1 delay 3 } } "
		"axle { wheel { radius 12 } } axle { wheel { radius 12 } torquefactor 1 } } "
		"vehicle_sounds { gear { max_speed 0.5 } gear { max_speed 1 } state { name SS_IDLE sound Fuzz.Idle min_time 1 } "
		"crashsound { min_speed 100 sound Fuzz.Crash gear_limit 1 } skid_lowfriction Fuzz.Skid }",
		"GAME");
	// The game-wide rules, one sequential group of them: its position goes
	// through the "ResponseSystem" block.
	files.AddFile("scripts/talker/response_rules.txt",
		"criterion IsIdle concept TLK_IDLE required\n"
		"response Idle\n{\n sequential\n print \"one\"\n print \"two\"\n print \"three\"\n}\n"
		"rule Idle\n{\n criteria IsIdle\n response Idle\n}\n",
		"GAME");
	IFileSystem *savedFiles = g_pFullFileSystem;
	g_pFullFileSystem = &files;
	if (g_pResponseSystem)
		g_pResponseSystem->InitSystem();
	const int carModel = models.Add("models/fuzz_car.mdl", testmodels::OneBoneModel("fuzz_car"));
	const CPhysCollide carBody(Vector(-36.0f, -64.0f, 10.0f), Vector(36.0f, 64.0f, 40.0f));
	const CPhysCollide *carParts = &carBody;
	const PhysCollideSet carSet{1, &carParts, "solid { \"index\" \"0\" \"mass\" \"800\" }"};
	context.Engine().SetCollisionModelSet(carModel, &carSet);
	CPropVehicle *car = context.Make<CPropVehicle>("prop_vehicle", "car");
	car->ApplyKeyValue("model", "models/fuzz_car.mdl");
	car->ApplyKeyValue("VehicleScript", "scripts/vehicles/fuzz_car.txt");
	car->SpawnEntity();
	car->m_VehiclePhysics.SetThrottle(1.0f);
	car->m_VehiclePhysics.UpdateFrame();
	g_pPhysicsEnvironment->Simulate(0.03f);
	// A jeep in the middle of an exit: its seat (gears, crash sounds, the
	// exit's end point) is saved inside the jeep through a pointer.
	CPropJeep *jeep = context.Make<CPropJeep>("prop_vehicle_jeep", "jeep");
	jeep->ApplyKeyValue("model", "models/fuzz_car.mdl");
	jeep->ApplyKeyValue("VehicleScript", "scripts/vehicles/fuzz_car.txt");
	jeep->SpawnEntity();
	jeep->m_bExitAnimOn = true;
	jeep->m_vecEyeExitEndpoint = Vector(100.0f, 20.0f, 64.0f);
	jeep->m_flOverturnedTime = 1.5f;
	if (jeep->m_pServerVehicle)
	{
		jeep->m_pServerVehicle->m_vecCurrentExitEndPoint = Vector(100.0f, 20.0f, 0.0f);
		jeep->m_pServerVehicle->m_iCurrentExitAnim = 1;
		jeep->m_pServerVehicle->m_soundState = SS_GEAR_1;
	}
	// Its AI driver, also the passenger of a seat the car's model
	// does not have (found by name after the restore, or left unseated).
	CNPC_VehicleDriver *vehicleDriver = context.Make<CNPC_VehicleDriver>("npc_vehicledriver", "jeepdriver");
	vehicleDriver->m_iszVehicleName = MakePooledString("jeep");
	vehicleDriver->m_hVehicleEntity = jeep;
	vehicleDriver->m_vecDesiredPosition = Vector(300.0f, 0.0f, 0.0f);
	vehicleDriver->m_flDriversMaxSpeed = 0.5f;
	vehicleDriver->m_flMaxSpeed = 20.0f;
	jeep->m_hNPCDriver = vehicleDriver;
	if (jeep->m_pServerVehicle)
	{
		CPassengerInfo passenger;
		passenger.m_strRoleName = MakePooledString("passenger");
		passenger.m_strSeatName = MakePooledString("vehicle_passenger0");
		passenger.m_hPassenger = vehicleDriver;
		jeep->m_pServerVehicle->m_PassengerInfo.push_back(passenger);
		jeep->m_pServerVehicle->m_nNPCButtons = 0x809;
	}
	// Breakable brushes and physics boxes with their prop-data fields, and a
	// converter.
	CBreakable *pane = context.Make<CBreakable>("func_breakable", "pane");
	pane->SetPhysicsDamageTable(MakePooledString("glass"));
	pane->SetExplodeRadius(64.0f);
	context.Make<CPushable>("func_pushable", "pushable");
	context.Make<CPhysBox>("func_physbox", "box")->SetBasePropData(MakePooledString("Wooden.Small"));
	context.Make<CPhysConvert>("phys_convert", "convert");
	// A physics prop with its prop-data and pickup fields, and a gib manager.
	CPhysicsProp *prop = context.Make<CPhysicsProp>("prop_physics", "crate");
	prop->SetBreakableModel(MakePooledString("WoodChunks"));
	prop->m_preferredCarryAngles = QAngle(-5.0f, 0.0f, 0.0f);
	prop->m_damageToEnableMotion = 30;
	context.Make<CGameGibManager>("game_gib_manager", "gibs")->m_iMaxPieces = 4;
	// Doors with their lock record, outputs and turning angles, and a solver.
	CBaseDoor *door = context.Make<CBaseDoor>("func_door", "door1");
	door->m_ls.sLockedSound = MakePooledString("DoorSound.DefaultLocked");
	door->m_vecMoveDir = Vector(0.0f, 0.0f, 1.0f);
	door->ApplyKeyValue("OnFullyOpen", "door1,Close,,3,-1");
	CRotDoor *rotating = context.Make<CRotDoor>("func_door_rotating", "rot");
	rotating->m_vecAngle2 = QAngle(0.0f, 90.0f, 0.0f);
	rotating->m_bSolidBsp = true;
	CPhysicsEntitySolver *solver = context.Make<CPhysicsEntitySolver>("physics_entity_solver");
	solver->m_hMovingEntity = door;
	solver->m_hPhysicsBlocker = prop;
	solver->m_separationDuration = 4.0f;
	// Buttons (a momentary one with its float output), filters, brushes,
	// rotators, linear movers and path nodes.
	CMomentaryRotButton *wheel = context.Make<CMomentaryRotButton>("momentary_rot_button", "wheel");
	wheel->m_Position.Set(0.25f, nullptr, wheel);
	wheel->m_start = QAngle(0.0f, -45.0f, 0.0f);
	context.Make<CBaseButton>("func_button", "button")->ApplyKeyValue("OnIn", "door1,Open,,0,-1");
	CFilterMultiple *filters = context.Make<CFilterMultiple>("filter_multi", "filters");
	filters->m_iFilterName[0] = MakePooledString("filters");
	filters->m_hFilter[1] = filters;
	context.Make<CFuncBrush>("func_brush", "brush")->m_iSolidity = 2;
	context.Make<CFuncRotating>("func_rotating", "fan")->m_NoiseRunning = MakePooledString("DoorSound.Null");
	context.Make<CFuncConveyor>("func_conveyor", "belt")->m_flConveyorSpeed = 40.0f;
	context.Make<CFuncMoveLinear>("func_movelinear", "mover")->m_soundStart = MakePooledString("Mover.Start");
	CPathTrack *node = context.Make<CPathTrack>("path_track", "node");
	node->m_pnext = node;
	node->m_altName = MakePooledString("node");
	// Trains and lifts: a moving track train on the node, a lift going down
	// with its move sound, a corner train between corners, a changer holding
	// the train, and a driver with its engine sounds.
	CFuncTrackTrain *train = context.Make<CFuncTrackTrain>("func_tracktrain", "train");
	train->SetCurrentPath(node);
	train->m_flSpeed = 50.0f;
	train->m_maxSpeed = 100.0f;
	train->m_bSoundPlaying = true;
	train->SetThinkContext(static_cast<BASEPTR>(&CFuncTrackTrain::Next), 0.0f, nullptr);
	CFuncPlat *lift = context.Make<CFuncPlat>("func_plat", "lift");
	lift->m_NoiseMoving = MakePooledString("DoorSound.Null");
	lift->m_toggle_state = TS_GOING_DOWN;
	lift->SetMoveDone(static_cast<BASEPTR>(&CFuncPlat::CallHitBottom));
	lift->PlayMovingSound();
	CFuncTrain *cornerTrain = context.Make<CFuncTrain>("func_train", "cornertrain");
	cornerTrain->m_hCurrentTarget = node;
	cornerTrain->m_hEnemy = node;
	cornerTrain->m_iszLastTarget = MakePooledString("node");
	cornerTrain->SetMoveDone(static_cast<BASEPTR>(&CFuncTrain::Wait));
	CFuncTrackChange *changer = context.Make<CFuncTrackChange>("func_trackchange", "changer");
	changer->m_trackTop = node;
	changer->m_train = train;
	changer->m_code = TRAIN_FOLLOWING;
	CTankTrainAI *driver = context.Make<CTankTrainAI>("tanktrain_ai", "driver");
	driver->m_hTrain = train;
	driver->m_hTargetEntity = first;
	driver->m_soundPlaying = 1;
	const char templateText[] = "\"classname\" \"fuzz_saved\" \"targetname\" \"first\" \"target\" \"first,Use,,0,-1\" }";
	RegisterTemplateEntity(first, templateText, static_cast<int>(strlen(templateText)));
	// Map logic: a case in the middle of a shuffle, collected values, a
	// branch with its listener, a counter, a master with members, templates
	// with one instance made, a light, a glow, a sensor, a ladder, a text.
	CLogicCase *logicCase = context.Make<CLogicCase>("logic_case", "case");
	logicCase->ApplyKeyValue("OnCase03", "first,Use,,0,-1");
	logicCase->m_nShuffleCases = 2;
	logicCase->m_uchShuffleCaseMap[0] = 2;
	logicCase->m_uchShuffleCaseMap[1] = 9;
	CLogicCompareInteger *multi = context.Make<CLogicCompareInteger>("logic_multicompare", "multi");
	variant_t collected;
	collected.AssignInt(3);
	multi->m_AllIntCompares.m_Values.AddValue(collected, 7);
	collected.AssignString(MakePooledString("text"));
	multi->m_AllIntCompares.m_Values.AddValue(collected, 8);
	multi->m_AllIntCompares.m_bCompareQueued = true;
	CLogicBranch *branch = context.Make<CLogicBranch>("logic_branch", "branch");
	CLogicBranchList *listener = context.Make<CLogicBranchList>("logic_branch_listener", "listener");
	branch->AddLogicBranchListener(listener);
	listener->m_LogicBranchList.AddToTail(CHandle<CBaseEntity>(branch));
	context.Make<CMathCounter>("math_counter", "counter")->ApplyKeyValue("startvalue", "4");
	// Developer tools: a camera flying its path, a running tesla, a gun target
	// on its route, a counting example entity.
	CTriggerCamera *camera = context.Make<CTriggerCamera>("point_viewcontrol", "cam");
	camera->m_pPath = node;
	camera->m_sPath = MakePooledString("node");
	camera->m_state = 1;
	camera->m_flWait = 3.0f;
	CTesla *tesla = context.Make<CTesla>("point_tesla", "tesla");
	tesla->m_bOn = true;
	tesla->m_SoundName = MakePooledString("DoorSound.Null");
	CGunTarget *gunTarget = context.Make<CGunTarget>("func_guntarget", "gun");
	gunTarget->m_hTargetEnt = node;
	gunTarget->m_on = true;
	context.Make<CMyLogicalEntity>("my_logical_entity", "counter2")->m_nCounter = 2;
	CMultiSource *master = context.Make<CMultiSource>("multisource", "master");
	master->m_rgEntities[0] = first;
	master->m_iTotal = 1;
	CPointTemplate *pointTemplate = context.Make<CPointTemplate>("point_template", "tmpl");
	pointTemplate->RecordTemplate(first, templateText, static_cast<int>(strlen(templateText)));
	std::vector<CBaseEntity *> instance;
	pointTemplate->CreateInstance(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), instance);
	for (CBaseEntity *made : instance)
		context.Track(made);
	CLight *light = context.Make<CLight>("light", "lamp");
	light->ApplyKeyValue("pattern", "abc");
	light->m_iCurrentFade = 'b';
	context.Make<CLightGlow>("env_lightglow", "glow")->ApplyKeyValue("MaxDist", "100");
	context.Make<CPointAngularVelocitySensor>("point_angularvelocitysensor", "spin")->m_hTargetEntity = first;
	context.Make<CFuncLadder>("func_useableladder", "ladder")->m_vecPlayerMountPositionTop = Vector(0.0f, 0.0f, 64.0f);
	context.Make<CGameText>("game_text", "text")->ApplyKeyValue("color", "1 2 3 4");
	context.Make<CLogicMeasureMovement>("logic_measure_movement", "measure")->m_hTarget = second;
	// A grenade in flight with its thrower, and a placed detpack.
	CGrenadeProjectile *frag = context.Make<CGrenadeProjectile>("grenade_projectile", "frag");
	frag->SetDetonateDelay(2.0f);
	frag->SetAbsoluteVelocity(Vector(300.0f, 0.0f, 100.0f));
	frag->SetInitialVelocity(Vector(300.0f, 0.0f, 100.0f));
	frag->SetThrower(second);
	frag->SetThinkContext(static_cast<BASEPTR>(&CBaseGrenadeProjectile::DangerSoundThink), 0.0f, nullptr);
	context.Make<CDetPack>("grenade_detapack", "charge")->SetThrower(first);
	first->AssignPhysicsObject(PhysCreateBoxObject(first, Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f),
		first->m_vecSpot, QAngle(0.0f, 30.0f, 0.0f), false));
	// The second box hinged to the first and pushed by a thruster: a
	// constraint (kind 5) and a motion controller (kind 8) in the block.
	second->AssignPhysicsObject(PhysCreateBoxObject(second, Vector(-8.0f, -8.0f, -8.0f), Vector(8.0f, 8.0f, 8.0f),
		Vector(10.0f, 40.0f, 30.0f), QAngle(0.0f, 0.0f, 0.0f), false));
	for (const char *classname : {"phys_hinge", "phys_thruster"})
	{
		CBaseEntity *constraint = CreateEntityByName(classname);
		context.Track(constraint);
		constraint->ApplyKeyValue("attach1", "second");
		constraint->ApplyKeyValue("attach2", classname[6] == 'h' ? "first" : "");
		constraint->ApplyKeyValue("force", "500");
		constraint->ApplyKeyValue("spawnflags", "1");
		constraint->SetAbsoluteOrigin(Vector(10.0f, 32.0f, 30.0f));
		constraint->SpawnEntity();
		constraint->ActivateOnLevelStart();
	}
	// A ragdoll of two jointed boxes: its elements, its joint and its
	// constraint group.
	MdlModel ragdollModel = testmodels::AnimModel();
	ragdollModel.bones[1].physicsBone = 1;
	const int ragdollIndex = models.Add("models/fuzz_ragdoll.mdl", ragdollModel);
	const CPhysCollide boneBox(Vector(-2.0f, -2.0f, -2.0f), Vector(2.0f, 2.0f, 2.0f));
	const CPhysCollide *boneParts[2] = {&boneBox, &boneBox};
	const PhysCollideSet ragdollSet{2, boneParts,
		"solid { \"index\" \"0\" \"name\" \"root\" \"mass\" \"5\" }\n"
		"solid { \"index\" \"1\" \"name\" \"hand\" \"mass\" \"5\" }\n"
		"ragdollconstraint { \"parent\" \"0\" \"child\" \"1\" }\n"};
	context.Engine().SetCollisionModelSet(ragdollIndex, &ragdollSet);
	CRagdollProp *ragdoll = context.Make<CRagdollProp>("prop_ragdoll", "rag");
	ragdoll->ApplyKeyValue("model", "models/fuzz_ragdoll.mdl");
	ragdoll->ApplyKeyValue("origin", "100 0 50");
	ragdoll->SpawnEntity();
	// Fire: a burning fire with its flame effect beside a cold one, a fire
	// source and a sensor; a flame on the crate; the ragdoll dissolving
	// electrically; a smoke trail.
	for (const char *name : {"fire1", "fire2"})
	{
		CBaseEntity *fire = context.Make<CFire>("env_fire", name);
		fire->ApplyKeyValue("firesize", "128");
		fire->ApplyKeyValue("ignitionpoint", "40");
		fire->ApplyKeyValue("spawnflags", "16");
		fire->SpawnEntity();
	}
	if (CFire *burning = dynamic_cast<CFire *>(gEntList.FindEntityNamed(nullptr, "fire1")))
	{
		burning->m_flHeatLevel = 10.0f;
		burning->Ignite();
	}
	context.Make<CEnvFireSource>("env_firesource", "source")->ApplyKeyValue("fireradius", "64");
	CEnvFireSensor *sensor = context.Make<CEnvFireSensor>("env_firesensor", "sensor");
	sensor->ApplyKeyValue("OnHeatLevelStart", "first,Use,,0,-1");
	sensor->TurnOn();
	if (CEntityFlame *flame = CEntityFlame::CreateOnEntity(prop))
		context.Track(flame);
	if (CEntityDissolve *dissolver = CEntityDissolve::DissolveEntity(ragdoll, nullptr, 1.0f, 1))
		context.Track(dissolver);
	context.Make<SmokeTrail>("env_smoketrail", "smoke")->ApplyKeyValue("startcolor", "255 128 0");
	// NPCs: two generic actors in a squad (look targets in their three
	// queues, a dynamic interaction playing, a schedule) and a furniture;
	// their extended headers, condition sets, routes and queues go through
	// the entity block, the squad and the enemy memories through "AI".
	CGenericActor *actor = context.Make<CGenericActor>("generic_actor", "actor1");
	actor->AssignModel("models/face.mdl");
	actor->AddLookTargetPos(Vector(1.0f, 2.0f, 3.0f), 0.5f, 2.0f, 0.3f);
	actor->AddLookTargetEntity(first, 0.5f, 2.0f, 0.0f);
	actor->m_randomLookQueue.AddPosition(Vector(4.0f, 5.0f, 6.0f), 0.4f, 1.0f, 0.2f);
	actor->m_syntheticLookQueue.AddEntity(second, 0.1f, 1.0f, 0.0f);
	ScriptedNPCInteraction_t interaction;
	interaction.iszInteractionName = MakePooledString("greet");
	interaction.sPhases[SNPCINT_ACTIVITY].iszSequence = MakePooledString("shoot");
	actor->AddScriptedNPCInteraction(interaction);
	actor->m_iInteractionPlaying = 0;
	actor->SetScheduleById(SCHED_IDLE_STAND);
	CGenericActor *partner = context.Make<CGenericActor>("generic_actor", "actor2");
	partner->m_hInteractionPartner = actor;
	CAI_Squad *squad = g_AI_SquadManager.CreateSquad("fuzz_squad");
	for (CGenericActor *member : {actor, partner})
	{
		member->m_SquadName = MakePooledString("fuzz_squad");
		squad->AddMember(member);
	}
	// Squad slots held against two enemies (the per-enemy records and their
	// bit sets), and a goal whose actors are the two (its actor list).
	squad->OccupySlot(first, 0);
	squad->OccupySlot(first, 31);
	squad->OccupySlot(second, 2);
	CAI_GoalEntity *goal = context.Make<CAI_GoalEntity>("fuzz_goal", "goal");
	goal->ApplyKeyValue("Actor", "generic_actor");
	goal->ApplyKeyValue("SearchType", "1");
	goal->ApplyKeyValue("Goal", "first");
	goal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	context.Make<CNPC_Furniture>("npc_furniture", "chair");
	// A follower following the first entity through a follow goal (its
	// behaviour record with the follow goal, the timers and the mark), and a
	// reserved look target.
	CFuzzFollower *follower = context.Make<CFuzzFollower>("fuzz_follower", "follower");
	follower->StoreHealth(8);
	follower->m_lifeState = LIFE_ALIVE;
	CAI_FollowGoal *followGoal = context.Make<CAI_FollowGoal>("ai_goal_follow", "followgoal");
	followGoal->ApplyKeyValue("Actor", "follower");
	followGoal->ApplyKeyValue("Goal", "first");
	followGoal->ApplyKeyValue("Formation", "3");
	followGoal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	follower->m_Follow.m_TargetMonitor.SetMark(first, 6.0f);
	follower->m_Follow.m_FollowDelay.Start(context.Globals().m_flCurTime);
	follower->m_Follow.NoteFailedFollow();
	CAI_LookTarget *lookTarget = context.Make<CAI_LookTarget>("ai_looktarget", "look");
	lookTarget->ApplyKeyValue("maxdist", "128");
	lookTarget->Reserve(3.0f);
	// A lead goal leading from the follower (the lead record with its
	// handler's handle), and script conditions watching the second generic actor
	// (their element list and timers).
	CAI_LeadGoal *leadGoal = context.Make<CAI_LeadGoal>("ai_goal_lead", "leadgoal");
	leadGoal->ApplyKeyValue("Actor", "follower");
	leadGoal->ApplyKeyValue("Goal", "second");
	leadGoal->ApplyKeyValue("LeadDistance", "96");
	leadGoal->ApplyKeyValue("RetrieveDistance", "200");
	leadGoal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	leadGoal->OnEvent(LBE_ARRIVAL);
	CAI_ScriptConditions *conditions = context.Make<CAI_ScriptConditions>("ai_script_conditions", "conditions");
	conditions->ApplyKeyValue("Actor", "actor2");
	conditions->ApplyKeyValue("RequiredTime", "2");
	conditions->ApplyKeyValue("MinTimeout", "1");
	conditions->ApplyKeyValue("MaxTimeout", "4");
	conditions->ApplyKeyValue("PlayerActorProximity", "-64");
	conditions->SpawnEntity();
	conditions->ReceiveInput("Enable", nullptr, nullptr, variant_t(), 0);
	// A talking ally with a pending remark and a concept history (one entry
	// with its response, one without), and the level's speech manager with
	// category and concept timers running.
	CAI_PlayerAlly *ally = context.Make<CAI_PlayerAlly>("fuzz_ally", "ally");
	ally->m_PendingConcept = "TLK_IDLE";
	ally->m_iQARandomNumber = 7;
	ally->m_hSpeechFilter = first;
	if (CAI_Expresser *expresser = ally->GetExpresser())
	{
		expresser->MarkConceptSpoken("TLK_HELLO", new AI_Response(ally->m_PendingResponse), false);
		expresser->MarkConceptSpoken("TLK_STARE", nullptr, false);
	}
	CAI_AllySpeechManager *speechManager = context.Make<CAI_AllySpeechManager>("ai_ally_speech_manager", "talk");
	speechManager->SpawnEntity();
	speechManager->OnSpokeConcept(ally, "TLK_STARTCOMBAT", nullptr);
	speechManager->OnSpokeConcept(ally, "TLK_IDLE", nullptr);
	for (int i = 0; i < 2; ++i)
		delete ally->FindConceptResponse("TLK_IDLE");
	// A standing-off NPC waiting to rappel (its behaviours' records, timers
	// and move monitor), a battle line watching itself, a standoff goal with
	// a custom record over it, and a rope anchor.
	CFuzzStandoffNpc *standoffNpc = context.Make<CFuzzStandoffNpc>("fuzz_standoff_npc", "standoff_npc");
	standoffNpc->BuildBehaviors();
	standoffNpc->ApplyKeyValue("waitingtorappel", "1");
	standoffNpc->m_Rappel.BeginRappel();
	CAI_BattleLine *battleLine = context.Make<CAI_BattleLine>("ai_battle_line", "battle_line");
	battleLine->ApplyKeyValue("Actor", "standoff_npc");
	battleLine->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	CAI_StandoffGoal *standoffGoal = context.Make<CAI_StandoffGoal>("ai_goal_standoff", "standoff_goal");
	standoffGoal->ApplyKeyValue("Actor", "standoff_npc");
	standoffGoal->ApplyKeyValue("Aggressiveness", "5");
	standoffGoal->ApplyKeyValue("CustomMaxShots", "9");
	standoffGoal->ReceiveInput("Activate", nullptr, nullptr, variant_t(), 0);
	standoffNpc->m_Standoff.SetStandoffGoalPosition(Vector(10.0f, 20.0f, 0.0f));
	context.Make<CRopeAnchor>("rope_anchor", "anchor");
	// The map effect entities, each with a key or two.
	const struct
	{
		const char *classname, *key, *value;
	} effects[] = {{"env_wind", "gustduration", "1"}, {"env_beam", "texture", "sprites/laserbeam"},
		{"env_laser", "LaserTarget", "first"}, {"gibshooter", "m_iGibs", "3"}, {"env_shooter", "shootsounds", "4"},
		{"env_rotorshooter", "rotortime", "2"}, {"env_blood", "amount", "20"}, {"env_bubbles", "frequency", "10"},
		{"env_splash", "scale", "2"}, {"env_funnel", "spawnflags", "1"}, {"env_beverage", "beveragetype", "6"},
		{"func_precipitation", "preciptype", "2"}, {"env_embers", "density", "10"},
		{"env_quadraticbeam", "spawnflags", "0"}, {"env_physwire", "Density", "3"}, {"env_gunfire", "spread", "5"},
		{"env_tracer", "delay", "2"}, {"env_muzzleflash", "scale", "2"}, {"env_viewpunch", "radius", "100"},
		{"env_smokestack", "WindSpeed", "10"}, {"env_spritetrail", "lifetime", "2"},
		{"env_effectscript", "scriptfile", "none.txt"}, {"env_particlescript", "spawnflags", "0"},
		{"env_zoom", "FOV", "30"}, {"env_screenoverlay", "OverlayName1", "effects/overlay"},
		{"env_screeneffect", "type", "1"}, {"env_texturetoggle", "target", "first"},
		{"env_player_surface_trigger", "gamematerial", "67"}, {"env_entity_maker", "EntityTemplate", "tmpl"},
		{"func_fish_pool", "max_range", "100"}, {"phys_ragdollmagnet", "radius", "200"},
		{"env_terrainmorph", "duration", "2"}};
	for (const auto &effect : effects)
	{
		CBaseEntity *entity = CreateEntityByName(effect.classname);
		if (!entity)
			abort();
		context.Track(entity);
		entity->ApplyKeyValue(effect.key, effect.value);
	}

	CSaveRestoreBlockSet set("FuzzLevel");
	set.AddBlockHandler(GetEntitySaveRestoreBlockHandler());
	set.AddBlockHandler(GetPhysSaveRestoreBlockHandler());
	set.AddBlockHandler(GetTemplateSaveRestoreBlockHandler());
	set.AddBlockHandler(GetAISaveRestoreBlockHandler());
	set.AddBlockHandler(ResponseSystemSaveRestoreHandler());

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(65536);
	V_CopyString(buffer->m_GameInfo.szCurrentMapName, "fuzz_map", sizeof(buffer->m_GameInfo.szCurrentMapName));
	// The marks of the level connections each entity travels with.
	set.PreSave(buffer);
	int bodies = 0;
	{
		CSave save(buffer);
		for (int i = 0; i < buffer->m_GameInfo.tableCount; ++i)
			save.EntityFlagsSet(i, in.Byte() & 0x0F);
		set.Save(&save);
		bodies = save.GetWritePos();
		set.WriteSaveHeaders(&save);
	}
	set.PostSave();
	const int end = buffer->GetPosition();

	// Kept as the host keeps a level: the header area first, then the bodies.
	std::vector<char> saved(buffer->m_pBaseData + bodies, buffer->m_pBaseData + end);
	saved.insert(saved.end(), buffer->m_pBaseData, buffer->m_pBaseData + bodies);
	const int headerArea = end - bodies;
	engine->SaveFreeMemory(buffer->m_GameInfo.pTable);
	buffer->m_GameInfo.pTable = nullptr;
	buffer->m_GameInfo.tableCount = 0;
	context.RemoveListedEntities();
	RemoveAllTemplates();

	// The damage.
	const uint8_t edits = in.Byte() & 31;
	for (int i = 0; i < edits && !saved.empty(); ++i)
	{
		const uint16_t at = in.Word();
		saved[at % saved.size()] = static_cast<char>(in.Byte());
	}
	if (mode & 0x20)
	{
		saved.resize(static_cast<size_t>(headerArea));
		saved.insert(saved.end(), reinterpret_cast<const char *>(in.data), reinterpret_cast<const char *>(in.data) + in.size);
	}
	if (mode & 0x80)
		saved.resize(saved.size() - saved.size() * (in.Byte() & 0x3F) / 64);

	// Read back from a data area of exactly the saved size.
	{
		CSavedLevelBuffer level(saved.data(), saved.size(), headerArea);
		level.CopySymbolsFrom(buffer);
		level.Get()->m_GameInfo = buffer->m_GameInfo;
		level.ReadHeaders(set);
		level.RebaseAtBodies();
		if (mode & 0x40)
		{
			level.Get()->m_GameInfo.fUseLandmark = 1;
			level.Get()->m_GameInfo.vecLandmarkOffset = Vector(64.0f, 0.0f, -16.0f);
			MoveTransitionEntities(level.Get(), in.Byte() & 0x0F);
		}
		else
		{
			CRestore restore(level.Get());
			set.Restore(&restore, (mode & 2) != 0);
			if (restore.GetReadPos() < 0 || restore.GetReadPos() > level.Get()->m_nBufferSize)
				abort();
		}
		set.PostRestore();
	}
	FreeSaveRestoreBuffer(buffer);
	for (int i = 0; i < TemplateCount(); ++i)
	{
		const char *text = TemplateFixedMapData(i);
		if (text && static_cast<int>(strlen(text)) >= TemplateMapDataLength(i))
			abort();
	}

	context.RemoveListedEntities();
	g_AI_SquadManager.DeleteAllSquads();
	RemoveAllTemplates();
	GlobalState_Reset();
	if (g_pResponseSystem)
		g_pResponseSystem->ShutdownSystem();
	g_pFullFileSystem = savedFiles;
	physics.DestroyEnvironment(g_pPhysicsEnvironment);
	physics.DestroyAllCollisionSets();
	g_pPhysicsEnvironment = nullptr;
	g_pPhysicsEngine = nullptr;
	g_pCollisionModels = savedCollision;
	// The next input starts without this one's boxes.
	if (s_pCollision->GetBoxCount() != 0)
		abort();
	CAI_BaseNPC::m_nDebugBits = 0;
	CAI_BaseNPC::m_bAIDisabledByUser = false;
	CAI_BaseNPC::m_flNextDisabledNoticeTime = 0.0f;
	CAI_BaseNPC::m_nNextRebalanceTick = 0;
	if (!context.Leftovers().empty())
		abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
	TurnOffPerInputChecks(argc, argv);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	// A level's activities: the shared list and one private name.
	static bool s_bRegistered = false;
	if (!s_bRegistered)
	{
		s_bRegistered = true;
		ResetActivityNumbering();
		RegisterSharedActivities();
		RegisterPrivateActivity("ACT_FUZZ");
	}

	Input in = {data, size};
	const uint8_t mode = in.Byte();
	if (mode & 0x10)
	{
		RunEntityBlocks(in, mode);
		GetGameStringPool()->FreeAll();
		CheckLeaksEvery("fuzz_saverestore");
		return 0;
	}

	// The buffer: header and game information, then exactly the data area,
	// so that any read outside the data meets the allocation's end.
	CSaveRestoreBuffer *buffer = static_cast<CSaveRestoreBuffer *>(calloc(1, sizeof(CSaveRestoreBuffer)));
	const char **symbols = static_cast<const char **>(calloc(SAVERESTORE_SYMBOL_COUNT, sizeof(const char *)));
	buffer->m_pSymbols = symbols;
	buffer->m_nSymbolCount = SAVERESTORE_SYMBOL_COUNT;
	buffer->m_GameInfo.time = 50.0f;
	buffer->m_GameInfo.fUseLandmark = mode & 1;
	buffer->m_GameInfo.vecLandmarkOffset = Vector(1.0f, 2.0f, 3.0f);

	// The symbol table as the saving build left it, with a few names moved to
	// other slots.
	for (int i = 0; i < s_NameCount; i++)
		buffer->TokenHash(s_Names[i]);
	int moves = in.Byte() & 7;
	for (int i = 0; i < moves; i++)
	{
		uint16_t slot = in.Word();
		uint8_t name = in.Byte();
		symbols[slot % SAVERESTORE_SYMBOL_COUNT] = s_Names[name % s_NameCount];
	}

	// An entity table of up to three records with any handles and numbers.
	entitytable_t table[3];
	int records = in.Byte() % 4;
	for (int i = 0; i < records; i++)
	{
		table[i].Clear();
		table[i].id = static_cast<int8_t>(in.Byte());
		table[i].hEnt = CBaseHandle(static_cast<uint32>(in.Word()) | (static_cast<uint32>(in.Word()) << 16));
	}
	buffer->m_GameInfo.pTable = records ? table : nullptr;
	buffer->m_GameInfo.tableCount = records;

	char *area = static_cast<char *>(malloc(in.size ? in.size : 1));
	if (in.size)
		memcpy(area, in.data, in.size);
	buffer->m_pBaseData = area;
	buffer->m_pCurrentData = area;
	buffer->m_nUsedSize = 0;
	buffer->m_nBufferSize = static_cast<int32>(in.size);

	{
		CRestore restore(buffer);
		restore.SetGlobalMode((mode & 2) != 0);
		restore.PrecacheOnRestore(false);
		if (mode & 4)
		{
			CSaveRestoreBlockSet set("Fuzz");
			CFieldsBlock fields;
			CValuesBlock values;
			set.AddBlockHandler(&fields);
			set.AddBlockHandler(&values);
			set.PreRestore();
			set.ReadRestoreHeaders(&restore);
			set.Restore(&restore, false);
			set.PostRestore();
		}
		else if (mode & 8)
		{
			ReadValues(&restore);
		}
		else
		{
			ReadFixtures(&restore, 4);
		}
		if (restore.GetReadPos() < 0 || restore.GetReadPos() > buffer->m_nBufferSize)
			abort();
	}

	free(area);
	free(symbols);
	free(buffer);
	GetGameStringPool()->OnLevelUnloadAfterEntities();
	CheckLeaksEvery("fuzz_saverestore");
	return 0;
}
