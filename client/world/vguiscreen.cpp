/*
 * Shows a VGUI panel on a rectangle in the world and turns the local player's view and buttons
 * into mouse input for it. A data update creates the panel by its type name and records its pixel
 * size; drawing places it with a matrix at the upper-left corner and then covers the same
 * rectangle with the overlay material. Focusing a screen starts its think, which intersects the
 * eye ray with the rectangle and sends cursor and button events; unfocusing lets one more
 * completed think release the mouse before thinking stops. The lookup at the end picks the nearest
 * usable screen under a view ray.
 */
#include "client/world/vguiscreen.h"

#include <cstddef>

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientmode.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/core/networkedclass.h"
#include "client/player/baseviewmodel.h"
#include "client/core/receivetable.h"
#include "client/effects/effectprecache.h"
#include "client/menus/panelsystem.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "client/world/vguiscreenpanel.h"
#include "engine/ienginetrace.h"
#include "engine/imaterialsystem.h"
#include "engine/imatsystemsurface.h"
#include "engine/inetworkstringtable.h"
#include "engine/vgui/iinput.h"
#include "engine/vgui/vguitypes.h"
#include "game/clientclass.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/physics/collisionutils.h"
#include "game_shared/player/usercmd.h"
#include "panels/panel.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// How far a screen is reached: the sphere around the view, the distance in
// front of the plane, and the look ray.
const float kScreenReach = 80.0f;
const float kLookRayLength = 160.0f;
// The input think's look ray.
const float kInputRayLength = 1000.0f;

ReceiveProp s_ScreenProps[8];
ReceivePropTable s_ScreenTable;

#define SCREEN_OFFSET(field) static_cast<int>(offsetof(C_VGuiScreen, field))

struct ScreenTable
{
	ScreenTable()
	{
		ReceiveProp *p = s_ScreenProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloat(p[n++], "m_flWidth", SCREEN_OFFSET(m_flWidth), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_flHeight", SCREEN_OFFSET(m_flHeight), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[n++], "m_fScreenFlags", SCREEN_OFFSET(m_fScreenFlags), 4);
		MakeReceivePropInteger(p[n++], "m_nPanelName", SCREEN_OFFSET(m_nPanelName), 4);
		MakeReceivePropInteger(p[n++], "m_nAttachmentIndex", SCREEN_OFFSET(m_nAttachmentIndex), 4);
		MakeReceivePropInteger(p[n++], "m_nOverlayMaterial", SCREEN_OFFSET(m_nOverlayMaterial), 4);
		// Entry 0 is a placeholder that the table skips, which leaves 7 of the 8 properties, the
		// base class table first.
		s_ScreenTable.Setup(p + 1, n - 1, "DT_VGuiScreen");
	}
} s_ScreenTableBuilder;

CClientClassRecord s_ScreenClass("CVGuiScreen", CreateNetworkedEntityOf<C_VGuiScreen>, nullptr, &s_ScreenTable);

// The depth-only material kept loaded while a level runs.
const char *const kVGuiScreenMaterials[] = {"engine/writez", nullptr};
CClientEffectMaterials PrecacheEffectVGuiScreen(kVGuiScreenMaterials);

// The name of a precached material by its index in "Materials"; none.
const char *GetPrecachedMaterialName(int index)
{
	return g_pStringTableMaterials ? g_pStringTableMaterials->GetString(index) : nullptr;
}

C_VGuiScreen *AsScreen(C_BaseEntity *entity)
{
	return dynamic_cast<C_VGuiScreen *>(entity);
}
} // namespace

C_VGuiScreen::C_VGuiScreen()
{
	m_DepthOnlyMaterial.Acquire("engine/writez", "VGUI textures");
	// The overlay starts as the depth-only material, so there is something to draw before a named
	// overlay is received.
	m_ScreenOverlayMaterial.Assign(m_DepthOnlyMaterial);
}

C_VGuiScreen::~C_VGuiScreen()
{
	ReleaseScreenPanel();
	m_ScreenOverlayMaterial.Release();
	m_DepthOnlyMaterial.Release();
}

const char *C_VGuiScreen::GetScreenTypeName() const
{
	// A missing table or name yields an empty string, so callers never get null.
	const char *name = g_pStringTableVguiScreen ? g_pStringTableVguiScreen->GetString(m_nPanelName) : nullptr;
	return name ? name : "";
}

int C_VGuiScreen::ChooseRenderGroup()
{
	if (IsOnViewModel())
		return RENDER_GROUP_VIEW_MODEL_TRANSLUCENT;
	return C_BaseEntity::ChooseRenderGroup();
}

void C_VGuiScreen::GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles)
{
	// Attachment indices count from 1 here; zero or less means the plain base placement. This test
	// also keeps a null followed entity away from the attachment lookup below.
	if (!followed || m_nAttachmentIndex <= 0)
	{
		C_BaseEntity::GetFollowedEntityPlacement(followed, origin, angles);
		return;
	}
	// The attachment lookup may need bone matrices, so access is granted just around it. The push
	// and pop must stay paired.
	C_BaseAnimating::PushBoneAccessRights(true, true);
	followed->GetRenderObject()->GetAttachmentPlacement(m_nAttachmentIndex, origin, angles);
	C_BaseAnimating::PopBoneAccessRights();
	if (IsOnViewModel())
	{
		// A view model is drawn with its own field of view, so the attachment point is remapped to
		// keep the screen on the model. Without a main view the point stays as it was.
		ViewModelFOVView view;
		if (MainViewForRemap(view))
			RemapPointForViewModelFOV(origin, true, view);
	}
}

bool C_VGuiScreen::WantsToBeDrawn()
{
	return (m_fEffects & EF_NODRAW) == 0;
}

void C_VGuiScreen::BeforeDataUpdate(int updateType)
{
	C_BaseEntity::BeforeDataUpdate(updateType);
	// Saved before the new values are written, so that OnDataChanged can tell which of the two
	// indices changed.
	m_nPreviousPanelName = m_nPanelName;
	m_nPreviousOverlayMaterial = m_nOverlayMaterial;
}

void C_VGuiScreen::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// The panel is rebuilt only on creation or for another type name, since rebuilding discards
	// the running panel. Clearing the held buttons makes a button that is still down count as
	// newly pressed at the next SetButtons.
	if (updateType == DATA_UPDATE_CREATED || m_nPanelName != m_nPreviousPanelName)
	{
		CreateScreenPanel(GetScreenTypeName());
		m_nHeldButtons = 0;
	}
	if (m_nOverlayMaterial == m_nPreviousOverlayMaterial)
		return;
	// The old reference is released before the handle takes another material. An index without a
	// name falls back to the depth-only material.
	m_ScreenOverlayMaterial.Release();
	if (const char *name = GetPrecachedMaterialName(m_nOverlayMaterial))
		m_ScreenOverlayMaterial.Acquire(name, "VGUI textures");
	else
		m_ScreenOverlayMaterial.Assign(m_DepthOnlyMaterial);
}

// Any earlier panel is dropped first. The new panel's own size becomes the pixel size used for
// drawing and cursor mapping; if none could be made, both sizes are 0.
void C_VGuiScreen::CreateScreenPanel(const char *typeName)
{
	ReleaseScreenPanel();
	VGuiScreenInitData_t init;
	init.m_pScreenEntity = this;
	m_ScreenPanel.Activate(typeName, nullptr, 0, &init);
	if (vgui::Panel *panel = m_ScreenPanel.HeldPanel())
	{
		int x, y;
		panel->GetPlacement(x, y, m_iPixelsWide, m_iPixelsHigh);
	}
	else
		m_iPixelsWide = m_iPixelsHigh = 0;
}

void C_VGuiScreen::ReleaseScreenPanel()
{
	m_ScreenPanel.Deactivate();
}

void C_VGuiScreen::BeginFocus()
{
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

void C_VGuiScreen::EndFocus()
{
	// Thinking is not stopped here: the flag lets the next think that meets the screen's plane
	// send the left button's release first, and that think then ends the schedule.
	m_bReleaseFocusPending = true;
	m_nPreviousButtons = 0;
}

// Splits the new state into edges against the last one. With held bits 1 and new bits 3, pressed
// is 3 & ~1 = 2 and released is 0; a following call with 2 gives pressed 0 and released 1. The
// edges stand until the next call, as the think does not clear them.
void C_VGuiScreen::SetButtons(int buttons)
{
	m_nPreviousButtons = m_nHeldButtons;
	m_nHeldButtons = buttons;
	m_nNewlyPressedButtons = buttons & ~m_nPreviousButtons;
	m_nNewlyReleasedButtons = m_nPreviousButtons & ~buttons;
}

const C_VGuiScreen::Axes &C_VGuiScreen::ScreenAxes()
{
	const QAngle &angles = GetAbsoluteAngles();
	// The axes are recomputed only when the angles differ bytewise from those they were built
	// from. The returned reference is to the cached member, so a later call after a turn changes
	// what it shows.
	if (!m_bAxesKnown || memcmp(&angles, &m_AxesAngles, sizeof(angles)) != 0)
	{
		AnglesToVectors(angles, &m_Axes.m_Forward, &m_Axes.m_Right, &m_Axes.m_Normal);
		m_AxesAngles = angles;
		m_bAxesKnown = true;
	}
	return m_Axes;
}

// The entity's origin is the lower-left corner; width runs along the forward axis and height
// against the right axis. With width 10 and height 5, the upper left is origin - 5 * right and the
// upper right adds 10 * forward.
void C_VGuiScreen::ComputeScreenCorners(Vector &upperLeft, Vector &upperRight, Vector &lowerLeft)
{
	const Axes &axes = ScreenAxes();
	const Vector up = -axes.m_Right;
	lowerLeft = GetAbsoluteOrigin();
	upperLeft = lowerLeft + up * m_flHeight;
	upperRight = upperLeft + axes.m_Forward * m_flWidth;
}

bool C_VGuiScreen::IntersectLookRay(const CTraceRay &ray, float &u, float &v, float &t)
{
	Vector upperLeft, upperRight, lowerLeft;
	ComputeScreenCorners(upperLeft, upperRight, lowerLeft);
	// With the upper-left corner first, u runs from left to right and v from top to bottom, as
	// pixels do. Hits outside the rectangle also return true, so callers must check that u and v
	// lie within 0 to 1.
	return RayTriangleBarycentric(ray, upperLeft, upperRight, lowerLeft, u, v, &t);
}

bool C_VGuiScreen::IsFacingAway(const Vector &viewOrigin)
{
	// Positive when the direction from the viewer to the screen agrees with the normal, so the
	// viewer is behind it. With normal (0, 0, 1) and the screen at height 10, a viewer at 0 gives
	// 10, facing away, and one at 20 gives -10, facing the viewer. Exactly edge-on does not count
	// as facing away.
	return DotProduct(ScreenAxes().m_Normal, GetAbsoluteOrigin() - viewOrigin) > 0.0f;
}

void C_VGuiScreen::UpdatePanelTransform()
{
	Vector upperLeft, upperRight, lowerLeft;
	ComputeScreenCorners(upperLeft, upperRight, lowerLeft);
	// The matrix starts at the upper-left corner, with local y pointing up the screen. Anything
	// drawn below the top edge therefore has negative y.
	AnglesOriginToMatrix4x4(m_PanelTransform, upperLeft, GetAbsoluteAngles());
}

bool C_VGuiScreen::IsShownToTeam(int team)
{
	// Viewers without a real team pass, and so does a team-only screen that has no owner to
	// compare with.
	if (!IsTeamOnly() || team <= TEAM_UNASSIGNED)
		return true;
	C_BaseEntity *owner = OwnerEntity();
	return !owner || owner->GetTeamNumberValue() == team;
}

int C_VGuiScreen::DrawModelNow(int)
{
	vgui::Panel *panel = m_ScreenPanel.HeldPanel();
	C_BaseEntity *localPlayer = C_BasePlayer::LocalPlayer();
	// A return of 0 tells the caller nothing was drawn. The facing test uses the view being drawn,
	// not the player's eye, so other views get their own answer.
	if (!panel || !IsScreenActive() || !localPlayer || !IsShownToTeam(localPlayer->GetTeamNumberValue()) ||
		IsFacingAway(ActiveViewOrigin()))
		return 0;
	// Must precede both draws below, since the panel and the overlay share this matrix and have to
	// cover the same rectangle.
	UpdatePanelTransform();
	if (g_pMatSystemSurface)
	{
		g_pMatSystemSurface->DrawPanelIn3DSpace(panel->GetEnginePanel(), m_PanelTransform.Base(), m_iPixelsWide,
			m_iPixelsHigh, m_flWidth, m_flHeight);
	}
	DrawDepthOverlay();
	return 1;
}

void C_VGuiScreen::DrawDepthOverlay()
{
	// Both early returns come before the matrix push, which keeps the matrix stack balanced.
	if (!g_pActiveMaterialSystem)
		return;
	IMaterial *material = m_ScreenOverlayMaterial;
	if (!material)
		return;
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_MODEL);
	g_pActiveMaterialSystem->PushMatrix();
	g_pActiveMaterialSystem->LoadMatrix(m_PanelTransform.Base());
	g_pActiveMaterialSystem->Bind(material);
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material);
	MeshBuilder builder;
	builder.BeginMesh(mesh, 7, 1);
	const struct
	{
		// Corners go from the upper left to the upper right, lower right and lower left, with
		// texture (0, 0) at the upper left. A screen 10 wide and 5 high ends at (10, -5).
		float x, y, s, t;
	} corners[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {m_flWidth, 0.0f, 1.0f, 0.0f}, {m_flWidth, -m_flHeight, 1.0f, 1.0f},
		{0.0f, -m_flHeight, 0.0f, 1.0f}};
	for (const auto &corner : corners)
	{
		builder.SetPosition3f(corner.x, corner.y, 0.0f);
		builder.SetTexCoord2f(0, corner.s, corner.t);
		builder.SetColor4ub(255, 255, 255, 255);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
	// The pop acts on the current matrix mode, so the model mode is selected again first.
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_MODEL);
	g_pActiveMaterialSystem->PopMatrix();
}

void C_VGuiScreen::RunClientThink()
{
	C_BaseEntity::RunClientThink();
	vgui::Panel *panel = m_ScreenPanel.HeldPanel();
	C_BaseEntity *localPlayer = C_BasePlayer::LocalPlayer();
	if (!panel || !localPlayer)
		return;
	Vector forward;
	AnglesToVectors(localPlayer->GetEyeOrientation(), &forward, nullptr, nullptr);
	const Vector eye = localPlayer->GetEyePoint();
	CTraceRay ray;
	ray.InitLine(eye, eye + forward * kInputRayLength);
	float u, v, t;
	if (!IntersectLookRay(ray, u, v, t))
		return;
	// Looking off the screen normally sends nothing, but a pending release is let through, or the
	// panel would keep its left button pressed after losing focus.
	if ((u < 0.0f || v < 0.0f || u > 1.0f || v > 1.0f) && !m_bReleaseFocusPending)
		return;

	// Entering and leaving the panel's input context must stay paired, so no return may be added
	// between here and the end.
	if (ActiveClientMode)
		ActiveClientMode->EnterInGameVGuiContext(panel->GetEnginePanel());
	// Adding 0.5 before the cast rounds to the nearest pixel: u = 0.25 on a width of 401 gives
	// 100.75, hence 100.
	const int px = static_cast<int>(u * static_cast<float>(m_iPixelsWide) + 0.5f);
	const int py = static_cast<int>(v * static_cast<float>(m_iPixelsHigh) + 0.5f);
	// The cursor is sent only when its pixel changed, and ahead of the buttons so that a click
	// lands where the player is looking now.
	if (g_pInputInternal && (px != m_iLastCursorX || py != m_iLastCursorY))
	{
		g_pInputInternal->InternalCursorMoved(px, py);
		m_iLastCursorX = px;
		m_iLastCursorY = py;
	}
	if (g_pInputInternal)
	{
		if (m_nNewlyPressedButtons & IN_ATTACK)
			g_pInputInternal->InternalMousePressed(vgui::MOUSE_LEFT);
		if (m_nNewlyPressedButtons & IN_ATTACK2)
			g_pInputInternal->InternalMousePressed(vgui::MOUSE_RIGHT);
		// Losing focus releases the left button even when no release edge was seen.
		if ((m_nNewlyReleasedButtons & IN_ATTACK) || m_bReleaseFocusPending)
			g_pInputInternal->InternalMouseReleased(vgui::MOUSE_LEFT);
		if (m_nNewlyReleasedButtons & IN_ATTACK2)
			g_pInputInternal->InternalMouseReleased(vgui::MOUSE_RIGHT);
	}
	if (m_bReleaseFocusPending)
	{
		// Cleared only after the release was sent; the screen then stays idle until it is focused
		// again.
		m_bReleaseFocusPending = false;
		ScheduleClientThink(CLIENT_THINK_NEVER);
	}
	if (ActiveClientMode)
		ActiveClientMode->LeaveInGameVGuiContext();
}

// ---------------------------------------------------------------------------
// Finding and focusing

IterationRetval_t CVGuiScreenEnumerator::EnumerateElement(IHandleEntity *entity)
{
	// Every path continues the enumeration, so one unusable entity does not hide the screens after
	// it.
	if (!entity || !cl_entitylist)
		return ITERATION_CONTINUE;
	IClientUnknown *unknown = cl_entitylist->GetUnknownByHandle(entity->GetEntityHandle());
	C_BaseEntity *client = unknown ? unknown->GetEntityObject() : nullptr;
	if (AsScreen(client))
		m_Screens.AddToTail(client->GetRefEHandle());
	return ITERATION_CONTINUE;
}

C_VGuiScreen *CVGuiScreenEnumerator::ScreenAt(int index) const
{
	// Only screens were kept, and a handle resolves to the entity it was
	// taken from or to none.
	return static_cast<C_VGuiScreen *>(ResolveClientHandle(m_Screens[index]));
}

C_VGuiScreen *FindLookedAtVGuiScreen(const Vector &viewPosition, const QAngle &viewAngles, int team)
{
	if (!partition)
		return nullptr;
	Vector forward;
	// Roll is dropped because it does not change the forward direction.
	AnglesToVectors(QAngle(viewAngles.x, viewAngles.y, 0.0f), &forward, nullptr, nullptr);
	CTraceRay ray;
	ray.InitLine(viewPosition, viewPosition + forward * kLookRayLength);

	CVGuiScreenEnumerator enumerator;
	partition->EnumerateElementsInSphere(PARTITION_CLIENT_NON_STATIC_EDICTS, viewPosition, kScreenReach, false,
		&enumerator);
	// Starts above 1, the ray's end, so the first fitting screen can win. The comparison below is
	// strict, so between equal hits the one visited first stays, which is the one later in the
	// list.
	float bestFraction = 2.0f;
	C_VGuiScreen *best = nullptr;
	for (int i = enumerator.ScreenCount() - 1; i >= 0; --i)
	{
		C_VGuiScreen *screen = enumerator.ScreenAt(i);
		// The cheap tests run before the ray intersection. The null check comes first because a
		// handle may resolve to no entity.
		if (!screen || screen->IsFacingAway(viewPosition) || !screen->IsScreenActive() ||
			!screen->IsShownToTeam(team) || !screen->TakesInput())
			continue;
		// Distance to the screen's plane along its normal, not to its origin. A viewer 30 in front
		// and 60 to the side measures 30.
		const float distance = DotProduct(viewPosition - screen->GetAbsoluteOrigin(), screen->ScreenAxes().m_Normal);
		if (distance < 0.0f || distance > kScreenReach)
			continue;
		float u, v, t;
		if (!screen->IntersectLookRay(ray, u, v, t))
			continue;
		if (u < 0.0f || v < 0.0f || u > 1.0f || v > 1.0f)
			continue;
		if (t < bestFraction)
		{
			bestFraction = t;
			best = screen;
		}
	}
	return best;
}

void FocusVGuiScreen(C_BaseEntity *entity)
{
	// The cast gives null for a null entity or another class, so this call and the two below do
	// nothing for anything but a screen.
	if (C_VGuiScreen *screen = AsScreen(entity))
		screen->BeginFocus();
}

void UnfocusVGuiScreen(C_BaseEntity *entity)
{
	if (C_VGuiScreen *screen = AsScreen(entity))
		screen->EndFocus();
}

void SetVGuiScreenButtons(C_BaseEntity *entity, int buttons)
{
	if (C_VGuiScreen *screen = AsScreen(entity))
		screen->SetButtons(buttons);
}

DEFINE_CLASS_RECORD_ACCESSORS(C_VGuiScreen, s_ScreenClass, s_ScreenTable)
