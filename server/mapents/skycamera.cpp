/*
 * Keeps the linked list of sky cameras and fills in the parts of a camera's sky record that depend
 * on its placement. Spawning records the origin and then the map area found from it; level
 * activation can then derive the fog direction from the camera's angles.
 */
#include "server/mapents/skycamera.h"

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(sky_camera, CSkyCamera);

namespace
{
// Only links the cameras and does not own them; the constructor and destructor keep it valid.
CSkyCamera *g_pSkyCameras = nullptr;
} // namespace

BEGIN_DATADESC(CSkyCamera)
	DEFINE_KEYFIELD(m_skyboxData.scale, FIELD_INTEGER, "scale"),
	DEFINE_FIELD(m_skyboxData.origin, FIELD_VECTOR),
	DEFINE_FIELD(m_skyboxData.area, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_bUseAngles, FIELD_BOOLEAN, "use_angles"),
	DEFINE_KEYFIELD(m_skyboxData.fog.enable, FIELD_BOOLEAN, "fogenable"),
	DEFINE_KEYFIELD(m_skyboxData.fog.blend, FIELD_BOOLEAN, "fogblend"),
	DEFINE_KEYFIELD(m_skyboxData.fog.dirPrimary, FIELD_VECTOR, "fogdir"),
	DEFINE_KEYFIELD(m_skyboxData.fog.colorPrimary, FIELD_COLOR32, "fogcolor"),
	DEFINE_KEYFIELD(m_skyboxData.fog.colorSecondary, FIELD_COLOR32, "fogcolor2"),
	DEFINE_KEYFIELD(m_skyboxData.fog.start, FIELD_FLOAT, "fogstart"),
	DEFINE_KEYFIELD(m_skyboxData.fog.end, FIELD_FLOAT, "fogend"),
END_DATADESC()

CSkyCamera *CurrentSkyCamera()
{
	return g_pSkyCameras;
}

CSkyCamera::CSkyCamera()
{
	m_pNext = g_pSkyCameras;
	g_pSkyCameras = this;
}

CSkyCamera::~CSkyCamera()
{
	// Walks the links rather than the cameras, so removing the head needs no special case. With C,
	// B, A linked in that order, destroying C makes B current.
	for (CSkyCamera **link = &g_pSkyCameras; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

void CSkyCamera::SpawnEntity()
{
	const Vector &origin = GetLocalOrigin();
	if (!(m_skyboxData.origin == origin))
	{
		m_skyboxData.NetworkStateChanged(&m_skyboxData.origin);
		m_skyboxData.origin = origin;
	}
	// Must follow the origin update, since the area is looked up from the stored origin. Without
	// an engine interface the area is 0.
	const int area = engine ? engine->GetArea(m_skyboxData.origin) : 0;
	if (m_skyboxData.area != area)
	{
		m_skyboxData.NetworkStateChanged(&m_skyboxData.area);
		m_skyboxData.area = area;
	}
	PrecacheAssets();
}

void CSkyCamera::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Without "use_angles" the "fogdir" value stands; with it, that value is replaced below.
	if (!m_bUseAngles)
		return;
	Vector forward;
	AnglesToForward(CurrentAbsAngles(), forward);
	m_skyboxData.fog.NetworkStateChanged(&m_skyboxData.fog.dirPrimary);
	m_skyboxData.fog.dirPrimary = Vector(-forward.x, -forward.y, -forward.z);
}
