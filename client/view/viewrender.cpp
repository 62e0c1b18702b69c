#include "client/view/viewrender.h"

#include "game/icliententity.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "tier1/matrix3x4.h"

// When 0 the input gathers no mouse movement.
ConVar cl_mouseenable("cl_mouseenable", "1", 0);
// Read by the view renderer once it draws frames: not 0 switches the
// material system to its stub for a frame. "cl_drawleaf" is read by nothing.
ConVar mat_stub("mat_stub", "0", FCVAR_CHEAT);
ConVar cl_drawleaf("cl_drawleaf", "-1", FCVAR_CHEAT);

CViewRender *view = nullptr;

namespace
{
Vector s_MainViewOrigin(0.0f, 0.0f, 0.0f);
Vector s_MainViewForward(1.0f, 0.0f, 0.0f);
} // namespace

const Vector &MainViewOrigin()
{
	return s_MainViewOrigin;
}

const Vector &MainViewForward()
{
	return s_MainViewForward;
}

void SetMainView(const Vector &origin, const Vector &forward)
{
	s_MainViewOrigin = origin;
	s_MainViewForward = forward;
}

namespace
{
Matrix4x4 s_WorldToScreen{};
} // namespace

void SetWorldToScreenMatrix(const Matrix4x4 &worldToScreen)
{
	s_WorldToScreen = worldToScreen;
}

const Matrix4x4 &WorldToScreenMatrix()
{
	return s_WorldToScreen;
}

bool WorldToScreenNormalized(const Vector &position, Vector &screen)
{
	const Matrix4x4 &m = s_WorldToScreen;
	screen.x = m[0][0] * position.x + m[0][1] * position.y + m[0][2] * position.z + m[0][3];
	screen.y = m[1][0] * position.x + m[1][1] * position.y + m[1][2] * position.z + m[1][3];
	screen.z = 0.0f;
	const float w = m[3][0] * position.x + m[3][1] * position.y + m[3][2] * position.z + m[3][3];
	// At or behind the eye plane (and so close to it that the division
	// would blow up) the point is off the screen.
	if (w < 0.001f)
	{
		screen.x = screen.y = 0.0f;
		return true;
	}
	screen.x /= w;
	screen.y /= w;
	return false;
}

void CViewRender::Initialize()
{
	CallJournal_Record("CViewRender::Initialize");
}

void CViewRender::ShutDownRenderer()
{
	CallJournal_Record("CViewRender::ShutDownRenderer");
}

void CalcRenderableWorldBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs)
{
	Vector localMins, localMaxs;
	renderable->GetDrawBounds(localMins, localMaxs);
	const QAngle &angles = renderable->GetDrawAngles();
	const Vector &origin = renderable->GetDrawOrigin();
	if (angles == QAngle(0, 0, 0))
	{
		mins = localMins + origin;
		maxs = localMaxs + origin;
		return;
	}
	Matrix3x4 renderToWorld;
	AnglesOriginToMatrix3x4(angles, origin, renderToWorld);
	TransformBoxByMatrix3x4(renderToWorld, localMins, localMaxs, mins, maxs);
}

void CViewRender::OnRenderStart()
{
	CallJournal_RecordFrame("CViewRender::OnRenderStart");
}

void CViewRender::OnLevelInit()
{
	CallJournal_Record("CViewRender::OnLevelInit");
}

void CViewRender::OnLevelShutdown()
{
	CallJournal_Record("CViewRender::OnLevelShutdown");
}

void CViewRender::Render(const ClientRect &rect)
{
	CallJournal_RecordFrame("CViewRender::Render");
}

CViewRender *DefaultViewRender()
{
	static CViewRender s_ViewRender;
	return &s_ViewRender;
}

CClientLeafSystem::CClientLeafSystem()
	: CJournaledGameSystem("CClientLeafSystem", "CClientLeafSystem::InitSystem", "CClientLeafSystem::ShutdownSystem")
{
}

CClientLeafSystem *ClientLeafSystem()
{
	static CClientLeafSystem s_System;
	return &s_System;
}

namespace
{
// "ClientLeafSystem002" answers the library's one leaf system.
void *LeafSystemInterface()
{
	return ClientLeafSystem();
}
InterfaceRegistration s_LeafSystemRegistration(LeafSystemInterface, "ClientLeafSystem002");
} // namespace

unsigned short CClientLeafSystem::AddRenderable(IClientRenderable *renderable, int renderGroup)
{
	return m_Renderables.AddToTail(Entry{renderable, renderGroup});
}

void CClientLeafSystem::RemoveRenderable(unsigned short handle)
{
	if (m_Renderables.IsValidIndex(handle))
		m_Renderables.Remove(handle);
}

void CClientLeafSystem::SetRenderGroup(unsigned short handle, int renderGroup)
{
	if (m_Renderables.IsValidIndex(handle))
		m_Renderables[handle].m_RenderGroup = renderGroup;
}

void CClientLeafSystem::SetAlternateSorting(unsigned short handle, bool alternate)
{
}

void CClientLeafSystem::RenderableChanged(unsigned short handle)
{
	if (m_Renderables.IsValidIndex(handle))
		++m_nChangeReports;
}

int CClientLeafSystem::RenderGroupOf(unsigned short handle) const
{
	return m_Renderables.IsValidIndex(handle) ? m_Renderables[handle].m_RenderGroup : -1;
}

int CClientLeafSystem::RenderableCount() const
{
	return m_Renderables.Count();
}

CDetailObjectSystem::CDetailObjectSystem()
	: CJournaledGameSystem("CDetailObjectSystem", "CDetailObjectSystem::InitSystem",
		  "CDetailObjectSystem::ShutdownSystem")
{
}

CDetailObjectSystem *DetailObjectSystem()
{
	static CDetailObjectSystem s_System;
	return &s_System;
}

CClientShadowMgr::CClientShadowMgr()
	: CJournaledGameSystem("CClientShadowMgr", "CClientShadowMgr::InitSystem", "CClientShadowMgr::ShutdownSystem")
{
}

CClientShadowMgr *ClientShadowMgr()
{
	static CClientShadowMgr s_System;
	return &s_System;
}

unsigned short CClientShadowMgr::CreateShadow(const CBaseHandle &entity, int flags)
{
	return m_Shadows.AddToTail(Shadow{entity, flags, 0});
}

void CClientShadowMgr::DestroyShadow(unsigned short handle)
{
	if (m_Shadows.IsValidIndex(handle))
		m_Shadows.Remove(handle);
}

void CClientShadowMgr::MarkTextureShadowDirty(unsigned short handle)
{
	if (m_Shadows.IsValidIndex(handle))
		++m_nTextureDirtyReports;
}

void CClientShadowMgr::UpdateShadow(unsigned short handle, bool force)
{
	if (m_Shadows.IsValidIndex(handle))
		++m_nShadowUpdates;
}

void CClientShadowMgr::QueueShadowUpdate(IClientRenderable *renderable, float delay)
{
	if (renderable)
		++m_nQueuedUpdates;
}

void CClientShadowMgr::SetShadowAlpha(unsigned short handle, int alpha)
{
	if (m_Shadows.IsValidIndex(handle))
		m_Shadows[handle].m_Alpha = alpha;
}

int CClientShadowMgr::FlagsOf(unsigned short handle) const
{
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_Flags : -1;
}

int CClientShadowMgr::AlphaOf(unsigned short handle) const
{
	return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_Alpha : -1;
}

void CViewRender::EndPitchRecenter()
{
	CallJournal_RecordFrame("CViewRender::EndPitchRecenter");
}

CFlashlightEffect::CFlashlightEffect(int entityIndex) : m_nEntityIndex(entityIndex)
{
	CallJournal_Record("CFlashlightEffect::CFlashlightEffect");
}

CFlashlightEffect::~CFlashlightEffect()
{
	CallJournal_Record("CFlashlightEffect::~CFlashlightEffect");
}

void CFlashlightEffect::TurnOn()
{
	m_bIsOn = true;
	CallJournal_Record("CFlashlightEffect::TurnOn");
}

void CFlashlightEffect::UpdateLight(const Vector &position, const Vector &forward, const Vector &right,
	const Vector &up, int distance)
{
	m_vecPosition = position;
	m_vecForward = forward;
	m_vecRight = right;
	m_vecUp = up;
	m_nDistance = distance;
	++m_nUpdates;
}
