/*
 * Decides whether the view may pass through each area portal of the map. Every portal enters
 * itself in g_AreaPortals while it exists, and UpdateVisibility answers for one viewer at a time.
 * The derived classes apply their own test first, open state or distance, and leave the plane test
 * to the base. A plain portal also passes its state to the engine, while a window is opened there
 * once at spawn and closes only through its answer.
 */
#include "server/mapents/areaportal.h"

#include <cstddef>
#include <cstdlib>

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "tier1/plane.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_areaportal, CAreaPortal);
REGISTER_ENTITY_FACTORY(func_areaportalwindow, CFuncAreaPortalWindow);

// Filled and emptied by the portals' constructor and destructor alone, so it holds each living
// portal once and owns none of them.
AreaPortalList g_AreaPortals;

namespace
{
// How far behind its plane a viewer still sees through an open portal.
constexpr float kBehindPlaneTolerance = 80.0f;
// How far beyond its fade distance a window still counts as in range.
constexpr float kWindowFadeTolerance = 10.0f;

// The plane's normal, each component read on its own. The engine has just
// written the plane field by field; a wider read that spans two of those
// writes (the compiler would pair y and z) cannot be served from them and
// waits until they reach the cache, which costs more than the whole test.
// The volatile reads keep each component a read of its own.
Vector ReadFieldByField(const Plane &plane)
{
	const volatile Vector &normal = plane.normal;
	return Vector(normal.x, normal.y, normal.z);
}
} // namespace

// ---------------------------------------------------------------------------
// CFuncAreaPortalBase

BEGIN_DATADESC(CFuncAreaPortalBase)
	DEFINE_FIELD(m_portalNumber, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_iPortalVersion, FIELD_INTEGER, "PortalVersion"),
END_DATADESC()

CFuncAreaPortalBase::CFuncAreaPortalBase() : m_portalNumber(-1), m_iPortalVersion(0)
{
	// The index is kept for the removal, so it must stay valid while other portals come and go.
	m_listIndex = g_AreaPortals.AddToTail(this);
}

CFuncAreaPortalBase::~CFuncAreaPortalBase()
{
	g_AreaPortals.Remove(m_listIndex);
}

int CFuncAreaPortalBase::GetCapabilityFlags()
{
	// A portal number belongs to one map's areas, so a portal must not be carried into the next
	// level.
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

// Leaves openOnClient as the caller set it; only the derived classes ever change it, and only to
// false.
bool CFuncAreaPortalBase::UpdateVisibility(const Vector &viewOrigin, float distanceFactor, bool &openOnClient)
{
	(void)distanceFactor;
	(void)openOnClient;
	// The constructor's -1 means that the map gave no number, and such a portal never opens.
	if (m_portalNumber == -1)
		return false;
	Plane plane{};
	// Without a plane there is nothing to test against, so the portal counts as visible.
	if (!engine->GetAreaPortalPlane(viewOrigin, m_portalNumber, &plane))
		return true;
	// Normal times origin minus dist is the viewer's signed distance from the plane. At 50 units
	// behind it, -50 + 80 = 30 and the portal is open; at 80 behind, the sum is 0 and it is
	// closed.
	return DotProduct(ReadFieldByField(plane), viewOrigin) - plane.dist + kBehindPlaneTolerance > 0.0f;
}

// ---------------------------------------------------------------------------
// func_areaportal

BEGIN_DATADESC(CAreaPortal)
	DEFINE_KEYFIELD(m_portalNumber, FIELD_INTEGER, "portalnumber"),
	DEFINE_FIELD(m_state, FIELD_INTEGER),
	DEFINE_INPUTFUNC(FIELD_VOID, "Open", InputOpen),
	DEFINE_INPUTFUNC(FIELD_VOID, "Close", InputClose),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	// A portal "turned on" blocks sight.
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputClose),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputOpen),
END_DATADESC()

CAreaPortal::CAreaPortal() : m_state(1) {}

int CAreaPortal::RecomputeTransmitState()
{
	// Clients never get this entity; its effect reaches them through the engine's portal state.
	return SetEdictTransmitFlags(FL_EDICT_DONTSEND);
}

void CAreaPortal::SpawnEntity()
{
	AddEffectFlags(EF_NOSHADOW | EF_NORECEIVESHADOW);
	PrecacheAssets();
}

void CAreaPortal::PrecacheAssets()
{
	// The first time the engine hears of the state: the key values only stored the number and the
	// StartOpen choice.
	engine->SetAreaPortalState(m_portalNumber, m_state);
}

bool CAreaPortal::ApplyKeyValue(const char *key, const char *value)
{
	if (key && !V_CompareNoCase(key, "StartOpen"))
	{
		// Any number but 0 becomes 1, because the toggle compares with exactly 1. A missing value
		// or text that is no number means closed.
		m_state = atoi(value ? value : "") != 0 ? 1 : 0;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CAreaPortal::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	(void)activator;
	(void)caller;
	(void)value;
	// Here "on" opens the portal, the reverse of the "TurnOn" input, which closes it. Other use
	// types change nothing.
	if (useType == USE_ON)
		SetPortalState(1);
	else if (useType == USE_OFF)
		SetPortalState(0);
}

bool CAreaPortal::UpdateVisibility(const Vector &viewOrigin, float distanceFactor, bool &openOnClient)
{
	// A closed portal answers without asking the engine for its plane.
	if (m_state == 0)
	{
		openOnClient = false;
		return false;
	}
	return BaseClass::UpdateVisibility(viewOrigin, distanceFactor, openOnClient);
}

void CAreaPortal::InputOpen(inputdata_t &)
{
	SetPortalState(1);
}

void CAreaPortal::InputClose(inputdata_t &)
{
	SetPortalState(0);
}

void CAreaPortal::InputToggle(inputdata_t &)
{
	SetPortalState(m_state == 1 ? 0 : 1);
}

// Changes after spawning go through here, so that m_state, which the visibility test and the
// toggle read, agrees with the engine.
void CAreaPortal::SetPortalState(int state)
{
	m_state = state;
	engine->SetAreaPortalState(m_portalNumber, m_state);
}

// ---------------------------------------------------------------------------
// func_areaportalwindow

#define WINDOW_OFFSET(field) static_cast<int>(offsetof(CFuncAreaPortalWindow, field))

// The background model index is sent signed, so that -1 for "no background" survives; 11 bits hold
// -1024 to 1023.
BEGIN_SEND_TABLE(DT_FuncAreaPortalWindow)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flFadeDist", WINDOW_OFFSET(m_flFadeDist), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeStartDist", WINDOW_OFFSET(m_flFadeStartDist), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flTranslucencyLimit", WINDOW_OFFSET(m_flTranslucencyLimit), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_iBackgroundModelIndex", WINDOW_OFFSET(m_iBackgroundModelIndex), 4, 11, 0),
END_SEND_TABLE(DT_FuncAreaPortalWindow)

IMPLEMENT_SERVER_CLASS_RECORD(CFuncAreaPortalWindow, DT_FuncAreaPortalWindow)

BEGIN_DATADESC(CFuncAreaPortalWindow)
	DEFINE_KEYFIELD(m_portalNumber, FIELD_INTEGER, "portalnumber"),
	DEFINE_KEYFIELD(m_flFadeStartDist, FIELD_FLOAT, "FadeStartDist"),
	DEFINE_KEYFIELD(m_flFadeDist, FIELD_FLOAT, "FadeDist"),
	DEFINE_KEYFIELD(m_flTranslucencyLimit, FIELD_FLOAT, "TranslucencyLimit"),
	DEFINE_KEYFIELD(m_iBackgroundBModelName, FIELD_STRING, "BackgroundBModel"),
	DEFINE_FIELD(m_iBackgroundModelIndex, FIELD_INTEGER),
END_DATADESC()

CFuncAreaPortalWindow::CFuncAreaPortalWindow()
	: m_flFadeStartDist(0.0f), m_flFadeDist(0.0f), m_flTranslucencyLimit(0.0f), m_iBackgroundBModelName(nullptr),
	  m_iBackgroundModelIndex(-1)
{
}

CServerClassRecord *CFuncAreaPortalWindow::GetNetworkClass()
{
	return &g_CFuncAreaPortalWindow_ServerClass;
}

void CFuncAreaPortalWindow::SpawnEntity()
{
	PrecacheAssets();
	engine->SetAreaPortalState(m_portalNumber, 1);
}

void CFuncAreaPortalWindow::ActivateOnLevelStart()
{
	// The names are looked up now rather than at spawn, when the entities they mean may not exist
	// yet.
	BaseClass::ActivateOnLevelStart();

	if (m_iBackgroundBModelName && *m_iBackgroundBModelName)
	{
		if (CBaseEntity *background = gEntList.FindEntityNamed(nullptr, m_iBackgroundBModelName))
		{
			// Clients get only the model's index, so the background entity itself is hidden.
			m_iBackgroundModelIndex = modelinfo ? modelinfo->GetModelIndex(background->GetModelPath()) : -1;
			background->AddEffectFlags(EF_NODRAW);
		}
	}

	if (m_target && *m_target)
	{
		if (CBaseEntity *target = gEntList.FindEntityNamed(nullptr, m_target))
		{
			// The window takes over the target's model and place, and the target is then hidden so
			// that it is not drawn as well. A target without a model path still moves the window.
			if (const char *model = target->GetModelPath())
				AssignModel(model);
			SetAbsoluteOrigin(target->CurrentAbsOrigin());
			target->AddEffectFlags(EF_NODRAW);
		}
	}
}

bool CFuncAreaPortalWindow::UpdateVisibility(const Vector &viewOrigin, float distanceFactor, bool &openOnClient)
{
	// Measured to the collision bounds, not the centre, so a large window fades by its nearest
	// point. A factor of 0.5 makes 1000 units count as 500.
	const float distance = CollisionProp()->DistanceToPoint(viewOrigin) * distanceFactor;
	// With a fade distance of 500, a scaled distance of 510 still gets the plane test and 511
	// closes the window.
	if (distance <= m_flFadeDist + kWindowFadeTolerance)
		return BaseClass::UpdateVisibility(viewOrigin, distanceFactor, openOnClient);
	openOnClient = false;
	return false;
}
