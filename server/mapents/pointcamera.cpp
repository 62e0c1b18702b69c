/*
 * Decides which cameras are sent to clients and runs their gradual FOV changes. Cameras and links
 * enter global lists when constructed and leave them when destroyed. A visibility pass walks both:
 * it makes every camera inactive, then activates those whose link has a target the given player
 * may see. m_bIsOn is the switch that map inputs set, while m_bActive is the result of the latest
 * pass, and SetActive lets the second be true only while the first is.
 */
#include "server/mapents/pointcamera.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/util/entityutils.h"
#include "tier1/utllinkedlist.h"

REGISTER_ENTITY_FACTORY(point_camera, CPointCamera);
REGISTER_ENTITY_FACTORY(info_camera_link, CInfoCameraLink);

namespace
{
// Seconds between two steps of a FOV change. The think uses it both for its schedule and for the
// size of the step, so the two stay in agreement.
constexpr float kFOVStep = 0.05f;
constexpr int kStartOff = 0x1;

CPointCamera *g_pPointCameraHead = nullptr;
CUtlLinkedList<CInfoCameraLink *, unsigned short> g_InfoCameraLinks;

// Empties the camera list when a level's entities are gone.
class CPointCameraClassList final : public CBaseEntityClassList
{
public:
	void LevelShutdown() override { g_pPointCameraHead = nullptr; }
};
CPointCameraClassList g_PointCameraClassList;
} // namespace

#define POINTCAMERA_OFFSET(field) static_cast<int>(offsetof(CPointCamera, field))

BEGIN_SEND_TABLE(DT_PointCamera)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_FOV", POINTCAMERA_OFFSET(m_FOV), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Resolution", POINTCAMERA_OFFSET(m_Resolution), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_bFogEnable", POINTCAMERA_OFFSET(m_bFogEnable), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_FogColor", POINTCAMERA_OFFSET(m_FogColor), 4, 32, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flFogStart", POINTCAMERA_OFFSET(m_flFogStart), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFogEnd", POINTCAMERA_OFFSET(m_flFogEnd), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_bActive", POINTCAMERA_OFFSET(m_bActive), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bUseScreenAspectRatio", POINTCAMERA_OFFSET(m_bUseScreenAspectRatio), 1, 1,
		SPROP_UNSIGNED),
END_SEND_TABLE(DT_PointCamera)

IMPLEMENT_SERVER_CLASS_RECORD(CPointCamera, DT_PointCamera)

CServerClassRecord *CPointCamera::GetNetworkClass()
{
	return &g_CPointCamera_ServerClass;
}

// The target FOV, the rate and the think function are all recorded, so a game saved halfway
// through a FOV change can carry on with it.
BEGIN_DATADESC(CPointCamera)
	DEFINE_KEYFIELD(m_FOV, FIELD_FLOAT, "FOV"),
	DEFINE_KEYFIELD(m_Resolution, FIELD_FLOAT, "resolution"),
	DEFINE_KEYFIELD(m_bFogEnable, FIELD_BOOLEAN, "fogEnable"),
	DEFINE_KEYFIELD(m_FogColor, FIELD_COLOR32, "fogColor"),
	DEFINE_KEYFIELD(m_flFogStart, FIELD_FLOAT, "fogStart"),
	DEFINE_KEYFIELD(m_flFogEnd, FIELD_FLOAT, "fogEnd"),
	DEFINE_KEYFIELD(m_bUseScreenAspectRatio, FIELD_BOOLEAN, "UseScreenAspectRatio"),
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bIsOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_TargetFOV, FIELD_FLOAT),
	DEFINE_FIELD(m_DegreesPerSecond, FIELD_FLOAT),
	DEFINE_FUNCTION(ChangeFOVThink),
	DEFINE_INPUTFUNC(FIELD_STRING, "ChangeFOV", InputChangeFOV),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetOnAndTurnOthersOff", InputSetOnAndTurnOthersOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetOn", InputSetOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "SetOff", InputSetOff),
END_DATADESC()

BEGIN_DATADESC(CInfoCameraLink)
	DEFINE_KEYFIELD(m_strPointCamera, FIELD_STRING, "PointCamera"),
	DEFINE_FIELD(m_hCamera, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTargetEntity, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetCamera", InputSetCamera),
END_DATADESC()

CPointCamera *GetPointCameraList()
{
	return g_pPointCameraHead;
}

// ---------------------------------------------------------------------------
// point_camera

CPointCamera::CPointCamera()
{
	m_pNext = g_pPointCameraHead;
	g_pPointCameraHead = this;
}

CPointCamera::~CPointCamera()
{
	// Walking the links rather than the cameras lets the head and a middle entry be unhooked the
	// same way. After LevelShutdown has cleared the head, the loop ends at once.
	for (CPointCamera **link = &g_pPointCameraHead; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

void CPointCamera::SpawnEntity()
{
	BaseClass::SpawnEntity();
	m_bIsOn = !(m_spawnflags & kStartOff);
}

int CPointCamera::RecomputeTransmitState()
{
	// The answer depends only on m_bActive, so each change of that flag must be followed by
	// RefreshTransmitState, as SetActive does.
	return SetEdictTransmitFlags(m_bActive ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND);
}

void CPointCamera::SetActive(bool active)
{
	// A camera that is switched off turns a request to activate into one to deactivate, so callers
	// need not check the switch themselves.
	if (!m_bIsOn)
		active = false;
	// Every visibility pass calls this for every camera; leaving early avoids marking an unchanged
	// flag as a network change.
	if (active == m_bActive)
		return;
	NoteNetworkVarChanged(&m_bActive);
	m_bActive = active;
	RefreshTransmitState();
}

void CPointCamera::InputChangeFOV(inputdata_t &data)
{
	char text[255];
	// strtok_r writes terminators into its text, so it works on a local copy, cut to 254
	// characters.
	snprintf(text, sizeof(text), "%s", data.value.ToText());
	const char *separators = " \t";
	char *rest = nullptr;
	const char *first = strtok_r(text, separators, &rest);
	const char *second = first ? strtok_r(nullptr, separators, &rest) : nullptr;
	// The text is a target and an optional duration in seconds. From a FOV of 90, "30 2" gives (30
	// - 90) / 2 = -30 degrees per second. Without a duration the change takes 1 second, and empty
	// text keeps the current FOV as the target.
	m_TargetFOV = first ? static_cast<float>(atof(first)) : m_FOV;
	const float duration = second ? static_cast<float>(atof(second)) : 1.0f;
	m_DegreesPerSecond = (m_TargetFOV - m_FOV) / duration;
	SetThinkContext(static_cast<BASEPTR>(&CPointCamera::ChangeFOVThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CPointCamera::ChangeFOVThink()
{
	// The next step is scheduled first so that the finishing branch below can override it.
	ScheduleThink(gpGlobals->m_flCurTime + kFOVStep);
	// At -30 degrees per second a step is -1.5, so 90 becomes 88.5 and reaches 30 after about 40
	// steps.
	float value = m_FOV + m_DegreesPerSecond * kFOVStep;
	// A change that gets no nearer (a duration of 0 or one that is not a
	// number) ends on the target at once.
	const bool reached = !(m_DegreesPerSecond < 0.0f) ? !(value < m_TargetFOV) : !(value > m_TargetFOV);
	if (reached)
	{
		value = m_TargetFOV;
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
	}
	if (value != m_FOV)
		NoteNetworkVarChanged(&m_FOV);
	m_FOV = value;
}

void CPointCamera::InputSetOnAndTurnOthersOff(inputdata_t &)
{
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "point_camera"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "point_camera"))
	{
		auto *camera = dynamic_cast<CPointCamera *>(entity);
		if (!camera)
			continue;
		// The switch is cleared before SetActive, and this camera goes through the loop like the
		// others, which is why its own switch is set only afterwards.
		camera->m_bIsOn = false;
		camera->SetActive(false);
	}
	m_bIsOn = true;
}

void CPointCamera::InputSetOn(inputdata_t &)
{
	// This only permits activation; the camera becomes active when a visibility pass finds a link
	// that shows it.
	m_bIsOn = true;
}

void CPointCamera::InputSetOff(inputdata_t &)
{
	m_bIsOn = false;
	// Turning off takes effect at once instead of waiting for the next visibility pass.
	SetActive(false);
}

// ---------------------------------------------------------------------------
// info_camera_link

CInfoCameraLink::CInfoCameraLink()
{
	g_InfoCameraLinks.AddToTail(this);
}

CInfoCameraLink::~CInfoCameraLink()
{
	const unsigned short index = g_InfoCameraLinks.Find(this);
	if (index != g_InfoCameraLinks.InvalidIndex())
		g_InfoCameraLinks.Remove(index);
}

void CInfoCameraLink::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Handles that still resolve, such as saved ones, are kept; names are looked up only to fill
	// empty ones.
	if (!m_hCamera.Get())
		SetCameraByName(m_strPointCamera ? m_strPointCamera : "");
	if (!m_hTargetEntity.Get())
		m_hTargetEntity = m_target && m_target[0] ? gEntList.FindEntityNamed(nullptr, m_target) : nullptr;
}

void CInfoCameraLink::SetCameraByName(const char *name)
{
	CBaseEntity *entity = name && name[0] ? gEntList.FindEntityNamed(nullptr, name) : nullptr;
	CPointCamera *camera = dynamic_cast<CPointCamera *>(entity);
	m_hCamera = camera;
	// The name is pooled because the member outlives the input's text. A name that finds no camera
	// clears the handle but leaves the stored name as it was.
	if (camera)
		m_strPointCamera = MakePooledString(name);
}

void CInfoCameraLink::InputSetCamera(inputdata_t &data)
{
	SetCameraByName(data.value.ToText());
}

// ---------------------------------------------------------------------------
// Per-client visibility

void PointCameraSetupVisibility(CBaseEntity *player, int area, const uint8 *visibleSet, int size)
{
	// The flags still hold the result of the previous call, perhaps for another player, so each
	// pass starts from inactive.
	for (CPointCamera *camera = g_pPointCameraHead; camera; camera = camera->m_pNext)
		camera->SetActive(false);
	ServerEdict *recipient = player ? player->GetEdict() : nullptr;
	for (unsigned short i = g_InfoCameraLinks.Head(); i != g_InfoCameraLinks.InvalidIndex();)
	{
		CInfoCameraLink *link = g_InfoCameraLinks[i];
		// The next index is read before the link can be removed, since removal may take the
		// current entry out of the list.
		i = g_InfoCameraLinks.Next(i);
		CBaseEntity *target = link->m_hTargetEntity.Get();
		if (!target)
		{
			UTIL_RemoveEntity(link);
			continue;
		}
		// The target must pass three tests: it is drawn, it lies in the player's visible set, and
		// its area connects to the player's.
		if (target->m_fEffects & EF_NODRAW)
			continue;
		if (!target->NetworkProp()->IsInVisibleSet(recipient, visibleSet, size))
			continue;
		if (!engine->CheckAreasConnected(area, target->NetworkProp()->GetAreaNumber()))
			continue;
		CPointCamera *camera = link->m_hCamera.Get();
		if (!camera)
			continue;
		// The player may stand far from the camera, so the camera's position is added to the
		// visible set to let what surrounds it be sent too. Nothing later in the loop deactivates
		// a camera, so one visible link is enough when several share it.
		engine->AddOriginToPVS(camera->CurrentAbsOrigin());
		camera->SetActive(true);
	}
}
