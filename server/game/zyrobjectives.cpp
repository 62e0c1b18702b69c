/*
 * Turns entities placed in a map into data that the game's rules and the clients can read. Map
 * keys fill the fields first, activation then copies the origin into m_Position, and the send
 * tables carry the result to the clients. Control points and ghost spawn points are lent to the
 * rules object between activation and removal, while capture and escape zones sit in global
 * vectors for as long as the objects exist. Networked fields that change during play are reported
 * before they are written.
 */
#include "server/game/zyrobjectives.h"

#include <cstdlib>

#include "engine/edict.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "server/game/zyrgamerules.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// The first argument is the class name a map uses, so changing it breaks the maps that contain the
// entity.
REGISTER_ENTITY_FACTORY(zyr_game_config, CZyrGameConfig);
REGISTER_ENTITY_FACTORY(zyr_datapoint, CZyrDataAccessPoint);
REGISTER_ENTITY_FACTORY(zyr_controlpoint, CZyrControlPoint);
// The one objective here without a send table or network class: its place matters to the server's
// rules alone.
REGISTER_ENTITY_FACTORY(zyr_ghostspawnpoint, CZyrGhostSpawnPoint);
REGISTER_ENTITY_FACTORY(zyr_ghost_retrieval_point, CZyrGhostRetrievalPoint);
REGISTER_ENTITY_FACTORY(zyr_escape_point, CZyrEscapePoint);

CZyrGameConfig *g_pZyrGameConfig = nullptr;
// Both vectors hold plain pointers and own nothing; the zones' constructors and destructors keep
// them in step with the live objects.
CUtlVector<CZyrGhostRetrievalPoint *> g_GhostRetrievalPoints;
CUtlVector<CZyrEscapePoint *> g_EscapePoints;

namespace
{
// The HUD's marker icons.
const int kMaxIcon = 11;
// A zone's radius bounds, and what a radius outside them becomes.
const int kMinZoneRadius = 48;
const int kMaxZoneRadius = 256;
const int kDefaultZoneRadius = 128;
// A zone's collision box half-size.
const float kZoneHalfSize = 2.0f;

// The markers (data access and control points) copy their position and
// bring the icon into range when they activate.
template <class Marker> void ActivateMarker(Marker *marker, const char *message)
{
	// The two marker classes share field names but no common base that holds them, hence a
	// template. A map may leave the name unset, and a null pointer must not reach %s.
	DevMsg(message, marker->m_Name ? marker->m_Name : "");
	marker->m_Position = marker->CurrentAbsOrigin();
	// 11 is kept, while 12 or -1 becomes 0.
	if (marker->m_Icon < 0 || marker->m_Icon > kMaxIcon)
		marker->m_Icon = 0;
}
} // namespace

// offsetof gives a size_t; the cast turns it into the int passed to the property makers.
#define OBJECTIVE_OFFSET(className, field) static_cast<int>(offsetof(className, field))

// ----------------------------------------------------------------------
// Network tables: no base-class table, so only the objective's own
// properties reach the clients.

BEGIN_SEND_TABLE(DT_ZyrGameConfig)
	MakeSendPropInteger("m_GameType", OBJECTIVE_OFFSET(CZyrGameConfig, m_GameType), 4, 32),
END_SEND_TABLE(DT_ZyrGameConfig)

BEGIN_SEND_TABLE(DT_ZyrDataAccessPoint)
	MakeSendPropPooledString("m_Name", OBJECTIVE_OFFSET(CZyrDataAccessPoint, m_Name)),
	MakeSendPropInteger("m_ID", OBJECTIVE_OFFSET(CZyrDataAccessPoint, m_ID), 4, 32),
	MakeSendPropVector("m_Position", OBJECTIVE_OFFSET(CZyrDataAccessPoint, m_Position), 12, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_Icon", OBJECTIVE_OFFSET(CZyrDataAccessPoint, m_Icon), 4, 32),
	MakeSendPropInteger("m_Status", OBJECTIVE_OFFSET(CZyrDataAccessPoint, m_Status), 4, 32),
	MakeSendPropInteger("m_Radius", OBJECTIVE_OFFSET(CZyrDataAccessPoint, m_Radius), 4, 32),
END_SEND_TABLE(DT_ZyrDataAccessPoint)

BEGIN_SEND_TABLE(DT_ZyrControlPoint)
	MakeSendPropPooledString("m_Name", OBJECTIVE_OFFSET(CZyrControlPoint, m_Name)),
	MakeSendPropInteger("m_ID", OBJECTIVE_OFFSET(CZyrControlPoint, m_ID), 4, 32),
	MakeSendPropVector("m_Position", OBJECTIVE_OFFSET(CZyrControlPoint, m_Position), 12, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_Icon", OBJECTIVE_OFFSET(CZyrControlPoint, m_Icon), 4, 32),
	MakeSendPropInteger("m_Status", OBJECTIVE_OFFSET(CZyrControlPoint, m_Status), 4, 32),
	MakeSendPropInteger("m_Owner", OBJECTIVE_OFFSET(CZyrControlPoint, m_Owner), 4, 32),
	MakeSendPropInteger("m_Radius", OBJECTIVE_OFFSET(CZyrControlPoint, m_Radius), 4, 32),
END_SEND_TABLE(DT_ZyrControlPoint)

BEGIN_SEND_TABLE(DT_ZyrGhostRetrievalPoint)
	MakeSendPropVector("m_Position", OBJECTIVE_OFFSET(CZyrGhostRetrievalPoint, m_Position), 12, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_OwningTeamNumber", OBJECTIVE_OFFSET(CZyrGhostRetrievalPoint, m_OwningTeamNumber), 4, 32),
	MakeSendPropInteger("m_Radius", OBJECTIVE_OFFSET(CZyrGhostRetrievalPoint, m_Radius), 4, 32),
END_SEND_TABLE(DT_ZyrGhostRetrievalPoint)

BEGIN_SEND_TABLE(DT_ZyrEscapePoint)
	MakeSendPropVector("m_Position", OBJECTIVE_OFFSET(CZyrEscapePoint, m_Position), 12, 32, SPROP_NOSCALE),
	MakeSendPropInteger("m_Radius", OBJECTIVE_OFFSET(CZyrEscapePoint, m_Radius), 4, 32),
END_SEND_TABLE(DT_ZyrEscapePoint)

IMPLEMENT_SERVER_CLASS_RECORD(CZyrGameConfig, DT_ZyrGameConfig)
IMPLEMENT_SERVER_CLASS_RECORD(CZyrDataAccessPoint, DT_ZyrDataAccessPoint)
IMPLEMENT_SERVER_CLASS_RECORD(CZyrControlPoint, DT_ZyrControlPoint)
IMPLEMENT_SERVER_CLASS_RECORD(CZyrGhostRetrievalPoint, DT_ZyrGhostRetrievalPoint)
IMPLEMENT_SERVER_CLASS_RECORD(CZyrEscapePoint, DT_ZyrEscapePoint)

BEGIN_DATADESC(CZyrDataAccessPoint)
	DEFINE_KEYFIELD(m_Name, FIELD_STRING, "Name"),
	DEFINE_KEYFIELD(m_ID, FIELD_INTEGER, "ID"),
	DEFINE_KEYFIELD(m_Icon, FIELD_INTEGER, "Icon"),
	DEFINE_KEYFIELD(m_Radius, FIELD_INTEGER, "Radius"),
END_DATADESC()

BEGIN_DATADESC(CZyrControlPoint)
	DEFINE_KEYFIELD(m_Name, FIELD_STRING, "Name"),
	DEFINE_KEYFIELD(m_ID, FIELD_INTEGER, "ID"),
	DEFINE_KEYFIELD(m_Icon, FIELD_INTEGER, "Icon"),
	DEFINE_KEYFIELD(m_Radius, FIELD_INTEGER, "Radius"),
END_DATADESC()

BEGIN_DATADESC(CZyrGhostRetrievalPoint)
	DEFINE_FIELD(m_Radius, FIELD_INTEGER),
END_DATADESC()

BEGIN_DATADESC(CZyrEscapePoint)
	DEFINE_FIELD(m_Radius, FIELD_INTEGER),
END_DATADESC()

// ----------------------------------------------------------------------
// The game configuration.

CZyrGameConfig::CZyrGameConfig()
{
	g_pZyrGameConfig = this;
}

CZyrGameConfig::~CZyrGameConfig()
{
	// With two configurations, destroying the older one must not clear the pointer that already
	// names the newer one.
	if (g_pZyrGameConfig == this)
		g_pZyrGameConfig = nullptr;
}

CServerClassRecord *CZyrGameConfig::GetNetworkClass()
{
	return &g_CZyrGameConfig_ServerClass;
}

int CZyrGameConfig::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

bool CZyrGameConfig::ApplyKeyValue(const char *key, const char *value)
{
	// V_CompareNoCase gives 0 for a match. A value of "3" is stored and then set back to 0 by the
	// range test; text that is no number is 0 from atoi already.
	if (!V_CompareNoCase(key, "gametype"))
		m_GameType = atoi(value);
	if (m_GameType < 0 || m_GameType > ZYR_GAMECONFIG_MAX_TYPE)
		m_GameType = 0;
	return true;
}

// ----------------------------------------------------------------------
// Data access and control points.

CServerClassRecord *CZyrDataAccessPoint::GetNetworkClass()
{
	return &g_CZyrDataAccessPoint_ServerClass;
}

int CZyrDataAccessPoint::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CZyrDataAccessPoint::ActivateOnLevelStart()
{
	ActivateMarker(this, "Server DAP %s Activated\n");
	BaseClass::ActivateOnLevelStart();
}

CServerClassRecord *CZyrControlPoint::GetNetworkClass()
{
	return &g_CZyrControlPoint_ServerClass;
}

int CZyrControlPoint::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CZyrControlPoint::ActivateOnLevelStart()
{
	ActivateMarker(this, "Server CP %s Activated\n");
	// The position and icon are settled before the rules see the point. Without rules it still
	// serves as a marker.
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->RegisterControlPoint(this);
	BaseClass::ActivateOnLevelStart();
}

void CZyrControlPoint::PrepareForRemoval()
{
	// Leaves the list before the base class takes the entity down, so the rules keep no pointer to
	// a removed point.
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->UnregisterControlPoint(this);
	BaseClass::PrepareForRemoval();
}

void CZyrControlPoint::UpdateOwner()
{
	// The order of the query decides when both teams stand inside: nobody is counted and no
	// distances are compared. It can return entities of other kinds, so each one is tested for
	// being a player.
	for (CEntitiesInSphereQuery query(CurrentAbsOrigin(), static_cast<float>(m_Radius), 0); CBaseEntity *entity =
			 query.Current();
		 query.Next())
	{
		if (entity->IsPlayerClass() && entity->m_lifeState == 0)
		{
			if (m_Owner != entity->TeamNumber())
			{
				// Reported only when the team differs, so a team that stays in its own point
				// causes no new update.
				NoteNetworkVarChanged(&m_Owner);
				m_Owner = entity->TeamNumber();
			}
			// Ends the search even when the owner did not change; otherwise a later player of the
			// other team could take the point in the same call.
			return;
		}
	}
}

// ----------------------------------------------------------------------
// Ghost spawn points.

void CZyrGhostSpawnPoint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->RegisterGhostSpawnPoint(this);
}

void CZyrGhostSpawnPoint::PrepareForRemoval()
{
	// Mirrors the registration at activation; the rules may already be gone, and then there is no
	// list to leave.
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->UnregisterGhostSpawnPoint(this);
	BaseClass::PrepareForRemoval();
}

// ----------------------------------------------------------------------
// Zones.

int CZyrObjectiveZone::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

int CZyrObjectiveZone::DecideTransmit(const CCheckTransmitInfo *)
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

bool CZyrObjectiveZone::ApplyKeyValue(const char *key, const char *value)
{
	// A nonzero result means another key, which the base class handles.
	if (V_CompareNoCase(key, "radius"))
		return BaseClass::ApplyKeyValue(key, value);
	const int radius = atoi(value);
	// 48 and 256 are kept; 47, 257 and text that atoi reads as 0 all become 128.
	ZoneRadius() = radius < kMinZoneRadius || radius > kMaxZoneRadius ? kDefaultZoneRadius : radius;
	return true;
}

void CZyrObjectiveZone::SpawnEntity()
{
	SetMoveKind(MOVETYPE_NONE);
	// Nothing collides with the box. Whether a player has arrived is decided by distance in
	// Contains, so the box size has no bearing on it.
	CollisionProp()->SetSolidKind(SOLID_NONE);
	UTIL_SetEntitySize(this, Vector(-kZoneHalfSize, -kZoneHalfSize, -kZoneHalfSize),
		Vector(kZoneHalfSize, kZoneHalfSize, kZoneHalfSize));
	ZonePosition() = CurrentAbsOrigin();
}

void CZyrObjectiveZone::ActivateOnLevelStart()
{
	// The origin may have changed since the spawn; without this second copy the clients and
	// Contains would go on using the old place.
	ZonePosition() = CurrentAbsOrigin();
	BaseClass::ActivateOnLevelStart();
}

bool CZyrObjectiveZone::Contains(const Vector &place)
{
	// Measures from the copied position, not the live origin, and height counts as much as ground
	// distance. With radius 128 a distance of 128.9 is cut to 128 and lies inside, while 129.0
	// lies outside.
	return static_cast<int>((place - ZonePosition()).Length()) <= ZoneRadius();
}

// ----------------------------------------------------------------------
// Retrieval points.

CZyrGhostRetrievalPoint::CZyrGhostRetrievalPoint()
{
	// Runs before the map's keys are applied, so being in the list does not yet mean that the
	// position, radius and team are filled in.
	g_GhostRetrievalPoints.AddToTail(this);
}

CZyrGhostRetrievalPoint::~CZyrGhostRetrievalPoint()
{
	g_GhostRetrievalPoints.FindAndRemove(this);
}

CServerClassRecord *CZyrGhostRetrievalPoint::GetNetworkClass()
{
	return &g_CZyrGhostRetrievalPoint_ServerClass;
}

bool CZyrGhostRetrievalPoint::ApplyKeyValue(const char *key, const char *value)
{
	// "team" ends here, "radius" goes up to CZyrObjectiveZone, and other keys pass on from there
	// to CBaseEntity.
	if (V_CompareNoCase(key, "team"))
		return BaseClass::ApplyKeyValue(key, value);
	// Only the side named by the map. The team number the clients receive is m_OwningTeamNumber,
	// which SetOwningTeamNumber writes separately.
	m_iTeamKey = atoi(value);
	if (m_iTeamKey < 0 || m_iTeamKey > 1)
		m_iTeamKey = 0;
	return true;
}

void CZyrGhostRetrievalPoint::SetOwningTeamNumber(int team)
{
	// Setting the same team again returns before the change is reported, so repeated calls cost
	// the network nothing.
	if (m_OwningTeamNumber == team)
		return;
	NoteNetworkVarChanged(&m_OwningTeamNumber);
	m_OwningTeamNumber = team;
}

// ----------------------------------------------------------------------
// Escape points.

CZyrEscapePoint::CZyrEscapePoint()
{
	// As with the retrieval points, membership follows the object's lifetime and not its
	// activation.
	g_EscapePoints.AddToTail(this);
}

CZyrEscapePoint::~CZyrEscapePoint()
{
	g_EscapePoints.FindAndRemove(this);
}

CServerClassRecord *CZyrEscapePoint::GetNetworkClass()
{
	return &g_CZyrEscapePoint_ServerClass;
}
