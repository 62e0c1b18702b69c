/*
 * Computes the frame's main camera and keeps the shared view state that other client code reads.
 * BuildMainView fills m_MainView in stages, each able to overwrite the one before: defaults,
 * broadcast or player camera, client mode, tools, then the demo camera; its result goes to the
 * sound listener and to SetPrimaryView. The primary view belongs to the whole frame, while the
 * active view and the world-to-screen matrix change with each view drawn. The rest starts and
 * stops the renderer's resources, answers its distance settings and drifts the player's pitch back
 * to the ideal one.
 */
#include "client/view/viewrender.h"

#include <cmath>

#include "client/core/clientmode.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hltvcamera.h"
#include "client/effects/beams.h"
#include "client/effects/particlemgr.h"
#include "client/effects/itempents.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "client/input/prediction.h"
#include "client/core/toolframework.h"
#include "client/player/baseplayer.h"
#include "client/view/screenspaceeffects.h"
#include "client/view/vieweffects.h"
#include "client/view/viewconvars.h"
#include "client/view/viewpostprocess.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/ienginesound.h"
#include "engine/imaterialsystem.h"
#include "engine/imodelinfo.h"
#include "engine/ispatialpartition.h"
#include "engine/ivrenderview.h"
#include "game/icliententity.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/util/gametime.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "tier1/matrix3x4.h"

extern ConVar default_fov;

// When 0 the input gathers no mouse movement.
ConVar cl_mouseenable("cl_mouseenable", "1", 0);
// Read by the view renderer once it draws frames: not 0 switches the
// material system to its stub for a frame. "cl_drawleaf" is read by nothing.
ConVar cl_drawleaf("cl_drawleaf", "-1", FCVAR_CHEAT);

namespace
{
// Constructed during static initialisation, so the constructor only sets plain values; console
// variables, materials and render targets wait for Initialize.
CViewRender s_ViewRender;

// The main view of the frame and of the frame before.
Vector s_PrimaryViewOrigin(0.0f, 0.0f, 0.0f);
QAngle s_PrimaryViewAngles(0.0f, 0.0f, 0.0f);
Vector s_PrimaryViewForward(1.0f, 0.0f, 0.0f);
Vector s_PrimaryViewRight(0.0f, -1.0f, 0.0f);
Vector s_PrimaryViewUp(0.0f, 0.0f, 1.0f);
Matrix4x4 s_PrimaryViewMatrix{};
Vector s_PreviousPrimaryViewOrigin(0.0f, 0.0f, 0.0f);
QAngle s_PreviousPrimaryViewAngles(0.0f, 0.0f, 0.0f);
// A copy of the main view kept for debugging.
Vector s_DebugPrimaryViewOrigin(0.0f, 0.0f, 0.0f);
QAngle s_DebugPrimaryViewAngles(0.0f, 0.0f, 0.0f);

// The view being drawn.
Vector s_ActiveViewOrigin(0.0f, 0.0f, 0.0f);
QAngle s_ActiveViewAngles(0.0f, 0.0f, 0.0f);
Vector s_ActiveViewForward(1.0f, 0.0f, 0.0f);
Vector s_ActiveViewRight(0.0f, -1.0f, 0.0f);
Vector s_ActiveViewUp(0.0f, 0.0f, 1.0f);
Matrix4x4 s_ActiveViewMatrix{};
int s_ActiveViewId = VIEW_ID_NONE;

// The diagonal of a cube of side 1.
constexpr float kCubeDiagonal = 1.7320508f;

void SuppressPartitionLists(bool suppress)
{
	if (partition)
		partition->SuppressLists(PARTITION_CLIENT_UPDATE_LISTS, suppress);
}

// A negative index answers null without a lookup; BuildMainView passes -1 when there is no render
// interface.
C_BaseEntity *ClientEntityAt(int index)
{
	return cl_entitylist && index >= 0 ? cl_entitylist->GetEntityAtIndex(index) : nullptr;
}

// The local player's camera, as the player computes it (its own eyes, its
// observer views, the game's death and armour views).
void ComputeLocalPlayerView(C_BasePlayer *player, Vector &origin, QAngle &angles, float &zNear, float &zFar,
	float &fov)
{
	player->ComputeView(origin, angles, zNear, zFar, fov);
}

// The active weapon's view-model field of view (that of its last placement)
// when it is one of the game's; 54 otherwise.
float LocalPlayerViewModelFov(C_BasePlayer *player)
{
	if (C_WeaponZYRBase *weapon = ToZYRWeapon(player ? player->m_hActiveWeapon.Get() : nullptr))
		return weapon->m_flViewModelFov;
	return 54.0f;
}

float KeyStateOf(KeyButton &button)
{
	return input ? input->ConsumeKeyState(&button) : 0.0f;
}
} // namespace

IViewRender *TheViewRender = &s_ViewRender;

Vector s_DemoViewOrigin(0.0f, 0.0f, 0.0f);
QAngle s_DemoViewAngles(0.0f, 0.0f, 0.0f);

const Vector &PrimaryViewOrigin()
{
	return s_PrimaryViewOrigin;
}

const QAngle &PrimaryViewAngles()
{
	return s_PrimaryViewAngles;
}

const Vector &PrimaryViewForward()
{
	return s_PrimaryViewForward;
}

const Vector &PrimaryViewRight()
{
	return s_PrimaryViewRight;
}

const Vector &PrimaryViewUp()
{
	return s_PrimaryViewUp;
}

const Matrix4x4 &PrimaryViewMatrix()
{
	return s_PrimaryViewMatrix;
}

const Vector &PreviousPrimaryViewOrigin()
{
	return s_PreviousPrimaryViewOrigin;
}

const QAngle &PreviousPrimaryViewAngles()
{
	return s_PreviousPrimaryViewAngles;
}

// The old origin and angles must move to the previous pair before the new ones are stored. Each
// call shifts the history, so a second call within a frame would make "previous" mean that same
// frame. The arguments must not refer to the previous pair itself, which is overwritten before
// they are read.
void SetPrimaryView(const Vector &origin, const QAngle &angles)
{
	ComputeViewBasis(origin, angles, s_PrimaryViewForward, s_PrimaryViewRight, s_PrimaryViewUp, s_PrimaryViewMatrix);
	s_PreviousPrimaryViewOrigin = s_PrimaryViewOrigin;
	s_PreviousPrimaryViewAngles = s_PrimaryViewAngles;
	s_PrimaryViewOrigin = origin;
	s_PrimaryViewAngles = angles;
	s_DebugPrimaryViewOrigin = origin;
	s_DebugPrimaryViewAngles = angles;
}

const Vector &ActiveViewOrigin()
{
	return s_ActiveViewOrigin;
}

const QAngle &ActiveViewAngles()
{
	return s_ActiveViewAngles;
}

const Vector &ActiveViewForward()
{
	return s_ActiveViewForward;
}

const Vector &ActiveViewRight()
{
	return s_ActiveViewRight;
}

const Vector &ActiveViewUp()
{
	return s_ActiveViewUp;
}

const Matrix4x4 &ActiveViewMatrix()
{
	return s_ActiveViewMatrix;
}

int ActiveViewId()
{
	return s_ActiveViewId;
}

// Goes through TheViewRender for the fade distances, so that pointer must be set before any view
// is activated.
void SetActiveView(const Vector &origin, const QAngle &angles, int viewId)
{
	s_ActiveViewOrigin = origin;
	s_ActiveViewAngles = angles;
	ComputeViewBasis(origin, angles, s_ActiveViewForward, s_ActiveViewRight, s_ActiveViewUp, s_ActiveViewMatrix);
	s_ActiveViewId = viewId;
	float minimum = 0.0f, maximum = 0.0f;
	TheViewRender->GetScreenFadeDistances(&minimum, &maximum);
	if (modelinfoclient)
		modelinfoclient->SetViewScreenFadeRange(minimum, maximum);
}

void ComputeViewBasis(const Vector &origin, const QAngle &angles, Vector &forward, Vector &right, Vector &up,
	Matrix4x4 &matrix)
{
	AnglesToVectors(angles, &forward, &right, &up);
	const Vector *const rows[3] = {&right, &up, &forward};
	for (int row = 0; row < 3; ++row)
	{
		// The third row looks down -forward.
		const float sign = row == 2 ? -1.0f : 1.0f;
		const Vector &axis = *rows[row];
		matrix[row][0] = sign * axis.x;
		matrix[row][1] = sign * axis.y;
		matrix[row][2] = sign * axis.z;
		// Moves the origin to zero along each axis; the sign flip makes the last entry of the
		// third row +forward.origin. With the eye at (10, 0, 0) looking along +x that row is (-1,
		// 0, 0, 10), so a point at x = 15 gets view depth -5: what lies ahead has negative z.
		matrix[row][3] = -sign * DotProduct(axis, origin);
	}
	matrix[3][0] = matrix[3][1] = matrix[3][2] = 0.0f;
	matrix[3][3] = 1.0f;
}

// Planes are four consecutive floats each, with normals pointing inward. For the plane (1, 0, 0,
// 100) and a centre at x = 80 the distance is -20: radius 15 is outside, radius 20 only touches
// and is kept. With no planes nothing is outside. False does not prove the sphere visible, since
// near a corner it may miss the volume without being wholly behind one plane.
bool SphereOutsidePlanes(const float *planes, int count, const Vector &centre, float radius)
{
	for (int i = 0; i < count; ++i)
	{
		const float *plane = planes + 4 * i;
		const float distance = plane[0] * centre.x + plane[1] * centre.y + plane[2] * centre.z - plane[3];
		if (distance < -radius)
			return true;
	}
	return false;
}

namespace
{
Matrix4x4 s_WorldToScreen{};
} // namespace

void SetWorldToScreenMatrix(const Matrix4x4 &worldToScreen)
{
	s_WorldToScreen = worldToScreen;
}

void RefreshWorldToScreenMatrix()
{
	if (const Matrix4x4 *engineMatrix = engine ? engine->WorldToScreenMatrix() : nullptr)
		s_WorldToScreen = *engineMatrix;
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
	// would blow up) the point is thrown far off the screen.
	if (w < 0.001f)
	{
		screen.x *= 100000.0f;
		screen.y *= 100000.0f;
		return true;
	}
	// A false result means only that the point is in front of the eye. Points beside the view give
	// values beyond -1..1, so a caller that needs an on-screen point must also test the range.
	screen.x /= w;
	screen.y /= w;
	return false;
}

// ---------------------------------------------------------------------------
// The view renderer's life

CViewRender::CViewRender()
{
	for (QAngle &angles : m_RecentAngles)
		angles.Init(0.0f, 0.0f, 0.0f);
	m_MainView.zFar = m_MainView.zFarViewModel = 0.0f;
}

CViewRender::~CViewRender()
{
	m_FadeTranslucentMaterial.Release();
	m_FadeModulateMaterial.Release();
	m_ScreenOverlay.Release();
}

void CViewRender::Initialize()
{
	m_bViewQueued = false;
	// Looked up once and kept; either pointer stays null when the variable or the cvar interface
	// is absent, and ShouldDrawBrushModels takes null as "draw".
	m_pDrawEntitiesVar = g_pCVar ? g_pCVar->FindVar("r_drawentities") : nullptr;
	m_pDrawBrushModelsVar = g_pCVar ? g_pCVar->FindVar("r_drawbrushmodels") : nullptr;
	m_flPitchDriftSpeed = 0.0f;
	m_bPitchDriftStopped = false;
	m_flPitchDriftMoveTime = 0.0f;
	m_flPitchDriftStopTime = 0.0f;
	g_pViewRenderBeams->StartUp();
	if (g_pTempEntityManager)
		g_pTempEntityManager->StartUp();
	m_FadeTranslucentMaterial.Acquire("debug/debugtranslucentsinglecolor", "Other textures");
	m_FadeModulateMaterial.Acquire("engine/modulatesinglecolor", "Other textures");
	CreateSmallHdrRenderTargets();
}

void CViewRender::OnLevelInit()
{
	g_pViewRenderBeams->RemoveAllBeams();
	if (g_pTempEntityManager)
		g_pTempEntityManager->FreeAll();
	m_nViewsRendered = 0;
	m_nWorldListBuilds = 0;
	m_nRenderableListBuilds = 0;
	// An overlay set during the last level must not carry over into the new one.
	m_ScreenOverlay.Release();
	g_pScreenSpaceEffects->InitEffects();
}

void CViewRender::OnLevelShutdown()
{
	g_pScreenSpaceEffects->ShutdownEffects();
}

void CViewRender::ShutDownRenderer()
{
	m_FadeTranslucentMaterial.Release();
	m_FadeModulateMaterial.Release();
	g_pViewRenderBeams->ShutDown();
	if (g_pTempEntityManager)
		g_pTempEntityManager->ShutDown();
}

bool CViewRender::ShouldDrawBrushModels()
{
	return !m_pDrawBrushModelsVar || m_pDrawBrushModelsVar->GetInt() != 0;
}

void CViewRender::AddVisOrigin(const Vector &origin)
{
	// Set even when the array is full, so the flag records that an origin was asked for, while the
	// count tells how many are stored.
	m_bExtraVisOrigins = true;
	if (m_nExtraVisOrigins < MAX_EXTRA_VIS_ORIGINS)
		m_ExtraVisOrigins[m_nExtraVisOrigins++] = origin;
}

// data must hold four floats; they are copied, so the caller's array need not outlive the call.
void CViewRender::SetVisOverride(const float *data)
{
	for (int i = 0; i < 4; ++i)
		m_VisOverride[i] = data[i];
	m_bVisOverrideSet = true;
}

void CViewRender::GetCheapWaterDistances(float &start, float &end)
{
	start = m_flCheapWaterStart;
	end = m_flCheapWaterEnd;
}

void CViewRender::GetScreenFadeDistances(float *minimum, float *maximum)
{
	if (minimum)
		*minimum = r_screenfademinsize.GetFloat();
	if (maximum)
		*maximum = r_screenfademaxsize.GetFloat();
}

float CViewRender::GetZFar()
{
	// Values below 1 count as "not set" and fall through to the fog distance.
	if (r_farz.GetFloat() >= 1.0f)
		return r_farz.GetFloat();
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (player && player->m_Local.m_fog.farz > 0.0f)
		return player->m_Local.m_fog.farz;
	// The longest straight line inside a cube is its diagonal, so a far plane at that distance
	// reaches across a map of that extent from any corner: an extent of 10000 gives about 17320.5.
	return r_mapextents.GetFloat() * kCubeDiagonal;
}

// ---------------------------------------------------------------------------
// The main view

void CViewRender::OnRenderStart()
{
	BuildMainView();
}

void CViewRender::BuildMainView()
{
	CViewSetupRecord &view = m_MainView;
	// Set before any camera runs, because the broadcast camera supplies only origin, angles and
	// field of view. The player's camera may replace zNear and zFar, but it is not handed
	// zFarViewModel.
	view.zFar = view.zFarViewModel = GetZFar();
	view.zNear = GetZNear();
	view.zNearViewModel = 1.0f;
	view.fov = default_fov.GetFloat();
	view.context = 0;
	view.ortho = false;

	// The client lists stay open until the matching call below, while the cameras run. A return
	// added between the two would leave them open for the rest of the frame.
	SuppressPartitionLists(false);
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (engine && engine->IsHLTV())
	{
		GetBroadcastCamera()->ComputeView(view.origin, view.angles, view.fov);
	}
	else
	{
		if (player)
		{
			ComputeLocalPlayerView(player, view.origin, view.angles, view.zNear, view.zFar, view.fov);
			const int viewEntity = render ? render->GetViewEntity() : -1;
			// When the engine views through another entity, only origin and angles are taken from
			// it; the field of view and clip planes remain the player's. If the entity cannot be
			// found, the player's own view stands.
			if (viewEntity != player->EntityIndex())
			{
				if (C_BaseEntity *entity = ClientEntityAt(viewEntity))
				{
					view.origin = entity->GetAbsoluteOrigin();
					view.angles = entity->GetAbsoluteAngles();
				}
			}
			// The view models stand where this frame's view looks from.
			player->PlaceViewModels(view.origin, view.angles);
		}
		if (ActiveClientMode && !(engine && engine->IsPaused()))
			ActiveClientMode->AdjustView(view);
	}
	ToolOverrideView(view.origin, view.angles, view.fov);

	if (engine && engine->IsPlayingDemo())
	{
		if (cl_demoviewoverride.GetFloat() > 0.0f)
		{
			RunDemoFreeCamera();
			view.origin = s_DemoViewOrigin;
			view.angles = s_DemoViewAngles;
		}
		else
		{
			// While the free camera is off it follows the ordinary view, so switching it on starts
			// from where the demo was last looking.
			s_DemoViewOrigin = view.origin;
			s_DemoViewAngles = view.angles;
		}
	}

	view.fovViewModel = LocalPlayerViewModelFov(player);

	SuppressPartitionLists(true);
	C_BaseAnimating::SetBoneAccessRights(true, true);

	// Copied after every override, so the view models share the final eye position.
	view.viewModelOrigin = view.origin;
	// The listener hears from the view, unless a tool places it.
	Vector listenerOrigin = view.origin;
	QAngle listenerAngles = view.angles;
	ToolOverrideMicrophone(listenerOrigin, listenerAngles);
	if (enginesound)
		enginesound->SetListener(listenerOrigin, listenerAngles);
	// Comes last, so that the stored primary view includes the tool and demo overrides.
	SetPrimaryView(view.origin, view.angles);
}

void CViewRender::RunDemoFreeCamera()
{
	if (!engine)
		return;
	// The angles make a round trip through the engine: the camera's own are written there, the
	// mouse sample acts on the engine's view angles, and the outcome is read back below.
	engine->SetViewAngles(s_DemoViewAngles);
	const float frameTime = gpGlobals ? gpGlobals->m_flAbsoluteFrameTime : 0.0f;
	if (input)
		input->SampleMouseExtra(frameTime, true);
	engine->GetViewAngles(s_DemoViewAngles);

	Vector forward, right;
	AnglesToVectors(s_DemoViewAngles, &forward, &right, nullptr);
	// cl_demoviewoverride is a multiplier of 320 units per second: at 1, a frame of 0.01 s moves
	// 3.2 units for a fully held key. Opposite keys cancel out. Without gpGlobals the frame time
	// is 0 and the camera stays put.
	const float speed = cl_demoviewoverride.GetFloat() * frameTime * 320.0f;
	s_DemoViewOrigin += forward * (speed * KeyStateOf(in_forward)) - forward * (speed * KeyStateOf(in_back)) +
		right * (speed * KeyStateOf(in_moveright)) - right * (speed * KeyStateOf(in_moveleft));
}

// Shifts the origin of the view it is given, so it must run once on a freshly built view; a second
// run would shift it again.
void CViewRender::SetUpLevelOverview(CViewSetupRecord &view)
{
	static int s_nLastOverviewKey = 0;
	view.ortho = true;
	const int b = static_cast<int>(cl_leveloverview.GetFloat() * 1024.0f);
	// The width in world units: the integer part of the rectangle's aspect
	// ratio times b, computed as one product (640 x 480 at scale 1: 1365).
	const int c = view.height ? static_cast<int>(static_cast<float>(view.width) / static_cast<float>(view.height) *
		static_cast<float>(b)) : 0;
	// The orthographic rectangle starts at the origin and extends right and down, so the origin
	// moves to the top left corner to keep the camera's position in the middle. At 640 x 480 and
	// scale 1 that is 682 left and 512 up.
	view.origin.x -= static_cast<float>(c / 2);
	view.origin.y += static_cast<float>(b / 2);
	view.orthoLeft = 0.0f;
	view.orthoTop = static_cast<float>(-b);
	view.orthoRight = static_cast<float>(c);
	view.orthoBottom = 0.0f;
	// Looks straight down with world +x to the right and +y up the screen, which the shift of the
	// origin above relies on.
	view.angles.Init(90.0f, 90.0f, 0.0f);
	// The position is reported only when this sum changes, so a resting camera does not print
	// every frame.
	const int key = static_cast<int>(view.origin.z + view.origin.y + view.origin.x);
	if (key != s_nLastOverviewKey)
	{
		Msg("Overview: scale %.2f, pos_x %.0f, pos_y %.0f\n", cl_leveloverview.GetFloat(), view.origin.x,
			view.origin.y);
		s_nLastOverviewKey = key;
	}
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->ClearColor4ub(0, 255, 0, 255);
}

// ---------------------------------------------------------------------------
// Pitch re-centring

void CViewRender::BeginPitchRecenter()
{
	// A stop made at this same time wins over a start.
	if (m_flPitchDriftStopTime == Now())
		return;
	// A drift under way keeps the speed it has built up instead of falling back to the starting
	// speed.
	if (!m_bPitchDriftStopped && m_flPitchDriftSpeed != 0.0f)
		return;
	m_flPitchDriftSpeed = v_centerspeed.GetFloat();
	m_bPitchDriftStopped = false;
	m_flPitchDriftMoveTime = 0.0f;
}

void CViewRender::EndPitchRecenter()
{
	m_flPitchDriftStopTime = Now();
	m_bPitchDriftStopped = true;
	m_flPitchDriftSpeed = 0.0f;
}

void CViewRender::UpdatePitchRecenter()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	// In the air or during demo playback the drift halts, but m_bPitchDriftStopped is kept, so a
	// stopped drift still needs the forward movement below to resume.
	if (!ResolveClientHandle(player->m_hGroundEntity) || (engine && engine->IsPlayingDemo()))
	{
		m_flPitchDriftMoveTime = 0.0f;
		m_flPitchDriftSpeed = 0.0f;
		return;
	}
	const float frameTime = FrameTime();
	if (m_bPitchDriftStopped)
	{
		const ConVar *forwardSpeed = g_pCVar ? g_pCVar->FindVar("cl_forwardspeed") : nullptr;
		const float lastForward = input ? input->GetPreviousForwardMove() : 0.0f;
		// The time must build up without a break: one frame with less than full forward (or
		// backward) speed starts it again from zero. Without the variable the threshold is 0 and
		// the time always grows.
		if (fabsf(lastForward) < (forwardSpeed ? forwardSpeed->GetFloat() : 0.0f))
			m_flPitchDriftMoveTime = 0.0f;
		else
			m_flPitchDriftMoveTime += frameTime;
		// Clears the stopped flag, so the pitch itself first moves on the next update.
		if (m_flPitchDriftMoveTime > v_centermove.GetFloat())
			BeginPitchRecenter();
		return;
	}
	const float idealPitch = prediction ? prediction->IdealPitch() : 0.0f;
	const float delta = idealPitch - player->GetAbsoluteAngles().x;
	if (delta == 0.0f)
	{
		m_flPitchDriftSpeed = 0.0f;
		return;
	}
	// The step uses the speed from before this frame's increase, so the drift accelerates. With
	// v_centerspeed at 500 and 0.01 s frames, the first step is 5 degrees and the next 5.05.
	float move = frameTime * m_flPitchDriftSpeed;
	m_flPitchDriftSpeed += frameTime * v_centerspeed.GetFloat();
	QAngle angles = player->GetLocalOrientation();
	if (delta > 0.0f)
	{
		// Cutting the step to the remaining distance prevents swinging past the ideal pitch: with
		// 3 degrees left, a step of 5 becomes 3 and the speed returns to 0.
		if (move > delta)
		{
			m_flPitchDriftSpeed = 0.0f;
			move = delta;
		}
		angles.x += move;
	}
	else
	{
		// delta is negative here while move is a positive amount, hence the comparison with -delta
		// and the subtraction.
		if (move > -delta)
		{
			m_flPitchDriftSpeed = 0.0f;
			move = -delta;
		}
		angles.x -= move;
	}
	player->SetLocalOrientation(angles);
}
