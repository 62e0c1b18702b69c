#include "client/core/entity/receiveproxies.h"
#include "client/world/worldentities.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "client/core/calljournal.h"
#include "client/core/networkedclass.h"
#include "client/world/clientworld.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
C_World *s_pClientWorld = nullptr;

// The receive tables. Each starts with the placeholder property that the
// table's Setup leaves out.
ReceiveProp s_WorldProps[12];
ReceivePropTable s_WorldTable;
ReceiveProp s_WaterLODProps[4];
ReceivePropTable s_WaterLODTable;
ReceiveProp s_BreakablePropProps[2];
ReceivePropTable s_BreakablePropTable;
ReceiveProp s_PhysMagnetProps[2];
ReceivePropTable s_PhysMagnetTable;
ReceiveProp s_PlasmaProps[9];
ReceivePropTable s_PlasmaTable;
ReceiveProp s_PlayerResourceProps[11];
ReceivePropTable s_PlayerResourceTable;
ReceiveProp s_SceneEntityProps[7];
ReceivePropTable s_SceneEntityTable;
ReceiveProp s_FuncLadderProps[6];
ReceivePropTable s_FuncLadderTable;

#define WORLD_OFFSET(field) static_cast<int>(offsetof(C_World, field))
#define PLASMA_OFFSET(field) static_cast<int>(offsetof(C_Plasma, field))
#define RESOURCE_OFFSET(field) static_cast<int>(offsetof(C_PlayerResource, field))
#define SCENE_OFFSET(field) static_cast<int>(offsetof(C_SceneEntity, field))
#define LADDER_OFFSET(field) static_cast<int>(offsetof(C_FuncLadder, field))

void ResizeActorList(void *object, int fieldOffset, int length)
{
	// New slots are default handles: no entity.
	static_cast<C_SceneEntity *>(object)->m_hActorList.SetCount(length);
}

void ActorListCapacity(void *object, int fieldOffset, int maxCount)
{
	static_cast<C_SceneEntity *>(object)->m_hActorList.EnsureCapacity(maxCount);
}

// One indexed array of the player manager: "name[0]" elements, one per
// slot, integers of the element's size.
void MakeResourceArray(ReceiveProp &prop, const char *name, const char *elementName, int offset, int elementSize)
{
	ReceiveProp element;
	MakeReceivePropInteger(element, elementName, 0, elementSize);
	MakeReceivePropIndexedTable(prop, name, offset, elementSize, PLAYER_RESOURCE_SLOTS, element);
}

struct WorldEntityTables
{
	WorldEntityTables()
	{
		ReceiveProp *p = s_WorldProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flWaveHeight", WORLD_OFFSET(m_flWaveHeight), 4);
		MakeReceivePropVector(p[n++], "m_WorldMins", WORLD_OFFSET(m_WorldMins), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_WorldMaxs", WORLD_OFFSET(m_WorldMaxs), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_bStartDark", WORLD_OFFSET(m_bStartDark), 1);
		MakeReceivePropFloatDefault(p[n++], "m_flMaxOccludeeArea", WORLD_OFFSET(m_flMaxOccludeeArea), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMinOccluderArea", WORLD_OFFSET(m_flMinOccluderArea), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMaxPropScreenSpaceWidth", WORLD_OFFSET(m_flMaxPropScreenSpaceWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMinPropScreenSpaceWidth", WORLD_OFFSET(m_flMinPropScreenSpaceWidth), 4);
		MakeReceivePropString(p[n++], "m_iszDetailSpriteMaterial", WORLD_OFFSET(m_iszDetailSpriteMaterial),
			static_cast<int>(sizeof(C_World::m_iszDetailSpriteMaterial)));
		MakeReceivePropInteger(p[n++], "m_bColdWorld", WORLD_OFFSET(m_bColdWorld), 1);
		s_WorldTable.Setup(p + 1, n - 1, "DT_World");

		p = s_WaterLODProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flCheapWaterStartDistance", static_cast<int>(offsetof(C_WaterLODControl, m_flCheapWaterStartDistance)), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flCheapWaterEndDistance", static_cast<int>(offsetof(C_WaterLODControl, m_flCheapWaterEndDistance)), 4);
		s_WaterLODTable.Setup(p + 1, n - 1, "DT_WaterLODControl");

		MakeReceivePropInteger(s_BreakablePropProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_BreakablePropProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		s_BreakablePropTable.Setup(s_BreakablePropProps + 1, 1, "DT_BreakableProp");

		MakeReceivePropInteger(s_PhysMagnetProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_PhysMagnetProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		s_PhysMagnetTable.Setup(s_PhysMagnetProps + 1, 1, "DT_PhysMagnet");

		p = s_PlasmaProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flStartScale", PLASMA_OFFSET(m_flStartScale), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flScale", PLASMA_OFFSET(m_flScale), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flScaleTime", PLASMA_OFFSET(m_flScaleTime), 4);
		MakeReceivePropInteger(p[n++], "m_nFlags", PLASMA_OFFSET(m_nFlags), 4);
		MakeReceivePropInteger(p[n++], "m_nPlasmaModelIndex", PLASMA_OFFSET(m_nPlasmaModelIndex), 4);
		MakeReceivePropInteger(p[n++], "m_nPlasmaModelIndex2", PLASMA_OFFSET(m_nPlasmaModelIndex2), 4);
		MakeReceivePropInteger(p[n++], "m_nGlowModelIndex", PLASMA_OFFSET(m_nGlowModelIndex), 4);
		s_PlasmaTable.Setup(p + 1, n - 1, "DT_Plasma");

		p = s_PlayerResourceProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeResourceArray(p[n++], "m_iPing", "m_iPing[0]", RESOURCE_OFFSET(m_iPing), 4);
		MakeResourceArray(p[n++], "m_iScore", "m_iScore[0]", RESOURCE_OFFSET(m_iScore), 4);
		MakeResourceArray(p[n++], "m_iDeaths", "m_iDeaths[0]", RESOURCE_OFFSET(m_iDeaths), 4);
		MakeResourceArray(p[n++], "m_bConnected", "m_bConnected[0]", RESOURCE_OFFSET(m_bConnected), 1);
		MakeResourceArray(p[n++], "m_iTeam", "m_iTeam[0]", RESOURCE_OFFSET(m_iTeam), 4);
		MakeResourceArray(p[n++], "m_bAlive", "m_bAlive[0]", RESOURCE_OFFSET(m_bAlive), 1);
		MakeResourceArray(p[n++], "m_iHealth", "m_iHealth[0]", RESOURCE_OFFSET(m_iHealth), 4);
		MakeResourceArray(p[n++], "m_iClassType", "m_iClassType[0]", RESOURCE_OFFSET(m_iClassType), 4);
		MakeResourceArray(p[n++], "m_iStar", "m_iStar[0]", RESOURCE_OFFSET(m_iStar), 4);
		MakeResourceArray(p[n++], "m_iRank", "m_iRank[0]", RESOURCE_OFFSET(m_iRank), 4);
		s_PlayerResourceTable.Setup(p + 1, n - 1, "DT_PlayerResource");

		p = s_SceneEntityProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_nSceneStringIndex", SCENE_OFFSET(m_nSceneStringIndex), 4);
		MakeReceivePropInteger(p[n++], "m_bIsPlayingBack", SCENE_OFFSET(m_bIsPlayingBack), 1);
		MakeReceivePropInteger(p[n++], "m_bPaused", SCENE_OFFSET(m_bPaused), 1);
		MakeReceivePropFloatDefault(p[n++], "m_flForceClientTime", SCENE_OFFSET(m_flForceClientTime), 4);
		ReceiveProp actor;
		MakeReceivePropIntegerWithProxy(actor, "m_hActorList", 0, 4, ReceiveProxyEntityHandle);
		MakeReceivePropGrowableVector(p[n++], "m_hActorList", SCENE_OFFSET(m_hActorList),
			static_cast<int>(sizeof(CBaseHandle)), ResizeActorList, ActorListCapacity, SCENE_ENTITY_MAX_ACTORS, actor);
		s_SceneEntityTable.Setup(p + 1, n - 1, "DT_SceneEntity");

		p = s_FuncLadderProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropVector(p[n++], "m_vecPlayerMountPositionTop", LADDER_OFFSET(m_vecPlayerMountPositionTop), 12,
			0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vecPlayerMountPositionBottom",
			LADDER_OFFSET(m_vecPlayerMountPositionBottom), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vecLadderDir", LADDER_OFFSET(m_vecLadderDir), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_bFakeLadder", LADDER_OFFSET(m_bFakeLadder), 1);
		s_FuncLadderTable.Setup(p + 1, n - 1, "DT_FuncLadder");
	}
} s_WorldEntityTables;

CClientClassRecord s_WorldClass("CWorld", ClientWorldNetworkFactory, nullptr, &s_WorldTable);
CClientClassRecord s_WaterLODClass("CWaterLODControl", CreateNetworkedEntityOf<C_WaterLODControl>, nullptr,
	&s_WaterLODTable);
CClientClassRecord s_BreakablePropClass("CBreakableProp", CreateNetworkedEntityOf<C_BreakableProp>, nullptr,
	&s_BreakablePropTable);
CClientClassRecord s_PhysMagnetClass("CPhysMagnet", CreateNetworkedEntityOf<C_PhysMagnet>, nullptr,
	&s_PhysMagnetTable);
CClientClassRecord s_PlasmaClass("CPlasma", CreateNetworkedEntityOf<C_Plasma>, nullptr, &s_PlasmaTable);
CClientClassRecord s_PlayerResourceClass("CPlayerResource", CreateNetworkedEntityOf<C_PlayerResource>, nullptr,
	&s_PlayerResourceTable);
CClientClassRecord s_SceneEntityClass("CSceneEntity", CreateNetworkedEntityOf<C_SceneEntity>, nullptr,
	&s_SceneEntityTable);
CClientClassRecord s_FuncLadderClass("CFuncLadder", CreateNetworkedEntityOf<C_FuncLadder>, nullptr,
	&s_FuncLadderTable);
} // namespace

// ---------------------------------------------------------------------------
// The world.

bool C_World::InitNetworkedEntity(int entityIndex, int serialNumber)
{
	m_flWaveHeight = 0.0f;
	return C_BaseEntity::InitNetworkedEntity(entityIndex, serialNumber);
}

void C_World::ReleaseObject()
{
	// The base's release without the free: leave the hierarchy, run the
	// destructor (it leaves the entity list and every other registry), and
	// construct a fresh world in the same storage.
	C_BaseAnimating::PushBoneAccessRights(true, true);
	UnlinkFromHierarchy();
	C_BaseAnimating::PopBoneAccessRights();
	this->~C_World();
	new (this) C_World;
}

C_World *GetClientWorldEntity()
{
	return s_pClientWorld;
}

void CreateClientWorldEntity()
{
	CallJournal_Record("CreateClientWorldEntity");
	if (!s_pClientWorld)
		s_pClientWorld = new (std::nothrow) C_World;
}

void DeleteClientWorldEntity()
{
	CallJournal_Record("DeleteClientWorldEntity");
	delete s_pClientWorld;
	s_pClientWorld = nullptr;
}

IClientNetworkable *ClientWorldNetworkFactory(int entityIndex, int serialNumber)
{
	if (!s_pClientWorld)
		return nullptr;
	s_pClientWorld->InitNetworkedEntity(entityIndex, serialNumber);
	return s_pClientWorld;
}


DEFINE_CLASS_RECORD_ACCESSORS(C_World, s_WorldClass, s_WorldTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_WaterLODControl, s_WaterLODClass, s_WaterLODTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_BreakableProp, s_BreakablePropClass, s_BreakablePropTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PhysMagnet, s_PhysMagnetClass, s_PhysMagnetTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_Plasma, s_PlasmaClass, s_PlasmaTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PlayerResource, s_PlayerResourceClass, s_PlayerResourceTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_SceneEntity, s_SceneEntityClass, s_SceneEntityTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_FuncLadder, s_FuncLadderClass, s_FuncLadderTable)
