/*
 * Ties four server-sent entity classes to the client: static tables map received properties to
 * fields, and class records pair those tables with create functions. The world differs from the
 * other three in that its create function hands back one long-lived object, held in
 * s_pClientWorld, instead of making an entity. That object goes through network set-up, spawning
 * with its precaching, the creation update that applies the level's settings, and ReleaseObject,
 * which resets it in place for the next level. CreateClientWorldEntity must therefore run before
 * the first level's world arrives.
 */
#include "client/world/worldentities.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/game/zyrmodemanager.h"
#include "client/view/vieweffects.h"
#include "client/view/viewrender.h"
#include "client/world/clientworld.h"
#include "client/core/receivetable.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/animeventregistry.h"
#include "game_shared/util/screenfademessage.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/util/worldsprites.h"
#include "client/core/precacheregistry.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Owned here: CreateClientWorldEntity makes the object and DestroyClientWorldEntity deletes it.
// ReleaseObject rebuilds it at the same address, so this pointer stays good from level to level.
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

#define WORLD_OFFSET(field) static_cast<int>(offsetof(C_World, field))

// The constructor fills the tables during static initialisation. Its object has to stay below the
// arrays and tables it writes, since objects in one source file are constructed in the order of
// their definitions.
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
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bStartDark", WORLD_OFFSET(m_bStartDark));
		MakeReceivePropFloatDefault(p[n++], "m_flMaxOccludeeArea", WORLD_OFFSET(m_flMaxOccludeeArea), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMinOccluderArea", WORLD_OFFSET(m_flMinOccluderArea), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMaxPropScreenSpaceWidth", WORLD_OFFSET(m_flMaxPropScreenSpaceWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flMinPropScreenSpaceWidth", WORLD_OFFSET(m_flMinPropScreenSpaceWidth), 4);
		MakeReceivePropString(p[n++], "m_iszDetailSpriteMaterial", WORLD_OFFSET(m_iszDetailSpriteMaterial),
			static_cast<int>(sizeof(C_World::m_iszDetailSpriteMaterial)));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bColdWorld", WORLD_OFFSET(m_bColdWorld));
		// n is 12 here, so the table gets 11 properties, starting at "baseclass". Each property
		// made above takes one slot of s_WorldProps, so a new one needs the array enlarged with
		// it.
		s_WorldTable.Setup(p + 1, n - 1, "DT_World");

		p = s_WaterLODProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flCheapWaterStartDistance", static_cast<int>(offsetof(C_WaterLODControl, m_flCheapWaterStartDistance)), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flCheapWaterEndDistance", static_cast<int>(offsetof(C_WaterLODControl, m_flCheapWaterEndDistance)), 4);
		s_WaterLODTable.Setup(p + 1, n - 1, "DT_WaterLODControl");

		// Breakable props and magnets add no properties of their own: the single entry left after
		// the placeholder is the base animating table, so they receive just what their base does.
		MakeReceivePropInteger(s_BreakablePropProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_BreakablePropProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		s_BreakablePropTable.Setup(s_BreakablePropProps + 1, 1, "DT_BreakableProp");

		MakeReceivePropInteger(s_PhysMagnetProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_PhysMagnetProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		s_PhysMagnetTable.Setup(s_PhysMagnetProps + 1, 1, "DT_PhysMagnet");
	}
} s_WorldEntityTables;

CClientClassRecord s_WorldClass("CWorld", ClientWorldNetworkFactory, nullptr, &s_WorldTable);
CClientClassRecord s_WaterLODClass("CWaterLODControl", CreateNetworkedEntityOf<C_WaterLODControl>, nullptr,
	&s_WaterLODTable);
CClientClassRecord s_BreakablePropClass("CBreakableProp", CreateNetworkedEntityOf<C_BreakableProp>, nullptr,
	&s_BreakablePropTable);
CClientClassRecord s_PhysMagnetClass("CPhysMagnet", CreateNetworkedEntityOf<C_PhysMagnet>, nullptr,
	&s_PhysMagnetTable);
} // namespace

// ---------------------------------------------------------------------------
// The world.


void PrecacheWorldSprites()
{
	// The client's rules give no key: only the plain scripts are read.
	PrecacheAllWeaponScripts(g_pFullFileSystem, nullptr);
	for (const WorldSprite &sprite : WorldSprites)
		*sprite.m_pIndex = static_cast<int16>(modelinfoclient ? modelinfoclient->GetModelIndex(sprite.m_pPath) : -1);
}

bool C_World::InitNetworkedEntity(int entityIndex, int serialNumber)
{
	m_flWaveHeight = 0.0f;
	ResetActivityNumbering();
	ResetAnimEventNumbering();
	return C_BaseEntity::InitNetworkedEntity(entityIndex, serialNumber);
}

void C_World::SpawnEntity()
{
	PrecacheAssets();
}

void C_World::PrecacheAssets()
{
	// Both registries are emptied before the shared entries are registered, so that nothing from
	// the previous level remains beside them. The precache registrations run last, once
	// activities, events, weapon scripts and sprite indices have been dealt with.
	FreeActivityRegistry();
	FreeAnimEventRegistry();
	RegisterSharedActivities();
	RegisterSharedAnimEvents();
	PrecacheWorldSprites();
	PrecacheRegistry_RunAll();
}

void C_World::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// A later change to these fields is still received, but is not passed on from here.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	if (ActiveModeManager)
		ActiveModeManager->SwitchMode(false, true);
	if (m_bStartDark && vieweffects)
	{
		// Held black for 1 s, then cleared over 5 s (units of 1/512 s);
		// running fades are dropped first.
		ScreenFadeRecord fade = {};
		// The two times add up: 512 / 512 = 1 s of hold and 2560 / 512 = 5 s of clearing leave the
		// picture fully visible after 6 s.
		fade.duration = 2560;
		fade.holdTime = 512;
		fade.fadeFlags = FFADE_PURGE | FFADE_IN;
		fade.r = fade.g = fade.b = 0;
		fade.a = 255;
		vieweffects->HandleFade(fade);
	}
	if (engine)
		engine->SetOcclusionParameters(m_flMaxOccludeeArea, m_flMinOccluderArea);
	if (modelinfoclient)
		modelinfoclient->SetLevelScreenFadeRange(m_flMinPropScreenSpaceWidth, m_flMaxPropScreenSpaceWidth);
}

void C_World::ReleaseObject()
{
	FreeActivityRegistry();
	// The base's release without the free: leave the hierarchy, run the
	// destructor (it leaves the entity list and every other registry), and
	// construct a fresh world in the same storage.
	C_BaseAnimating::PushBoneAccessRights(true, true);
	UnlinkFromHierarchy();
	C_BaseAnimating::PopBoneAccessRights();
	this->~C_World();
	// The members return to their initialisers, such as a wave height of 0 and an empty sprite
	// material name, so values received in one level do not carry into the next. Nothing read from
	// the object before this point may be relied on afterwards.
	new (this) C_World;
}

C_World *GetClientWorldEntity()
{
	return s_pClientWorld;
}

void CreateClientWorldEntity()
{
	CallJournal_Record("CreateClientWorldEntity");
	// A second call keeps the existing world. If the allocation fails the pointer stays null,
	// which shows up later as the warning in ClientWorldNetworkFactory.
	if (!s_pClientWorld)
		s_pClientWorld = new (std::nothrow) C_World;
}

void DestroyClientWorldEntity()
{
	CallJournal_Record("DestroyClientWorldEntity");
	delete s_pClientWorld;
	// Cleared so that GetClientWorldEntity answers null and a later CreateClientWorldEntity makes
	// a new world.
	s_pClientWorld = nullptr;
}

IClientNetworkable *ClientWorldNetworkFactory(int entityIndex, int serialNumber)
{
	if (!s_pClientWorld)
	{
		Warning("CWorld: no client world entity to set up (entity %d)\n", entityIndex);
		return nullptr;
	}
	s_pClientWorld->InitNetworkedEntity(entityIndex, serialNumber);
	return s_pClientWorld;
}

// ---------------------------------------------------------------------------
// The water level-of-detail control.

void C_WaterLODControl::OnDataChanged(int updateType)
{
	// Every update, changed or not, and without the base's work.
	if (!TheViewRender)
		return;
	TheViewRender->SetCheapWaterStartDistance(m_flCheapWaterStartDistance);
	TheViewRender->SetCheapWaterEndDistance(m_flCheapWaterEndDistance);
}

// These supply the GetNetworkClass and GetReceiveTable that the classes declare. They have to
// stand in this source file, because the records and tables they name are in its unnamed
// namespace.
DEFINE_CLASS_RECORD_ACCESSORS(C_World, s_WorldClass, s_WorldTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_WaterLODControl, s_WaterLODClass, s_WaterLODTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_BreakableProp, s_BreakablePropClass, s_BreakablePropTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PhysMagnet, s_PhysMagnetClass, s_PhysMagnetTable)
