// The input object's mouse and joystick: the cursor's distance from the
// window centre (recentred after every read) and the joystick's six axes
// become view turns and movement of the command being built; mouse buttons
// become engine key events. The system mouse parameters are only touched
// with "-useforcedmparms".
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "client/menus/panelsystem.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/iinputsystem.h"
#include "engine/vgui/isurface.h"
#include "engine/vgui/vguitypes.h"
#include "game_shared/player/usercmd.h"
#include "panels/controls.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier0/sys.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

extern ConVar cl_mouseenable;
extern ConVar cl_yawspeed, cl_pitchspeed, cl_pitchdown, cl_pitchup, cl_sidespeed, cl_forwardspeed;
extern ConVar lookstrafe, joystick;
extern ConVar sensitivity;
extern ConVar cl_mouselook;
extern ConVar joy_autosprint;

// Degrees of pitch for one unit of movement after sensitivity: at 0.022 a scaled movement of 100
// turns the view 2.2 degrees. m_yaw works the same way for yaw.
static ConVar m_pitch("m_pitch", "0.022", FCVAR_ARCHIVE, "Mouse pitch factor.");
static ConVar m_filter("m_filter", "0", FCVAR_ARCHIVE,
	"Mouse filtering (set this to 1 to average the mouse over 2 frames).");
static ConVar m_side("m_side", "0.8", FCVAR_ARCHIVE, "Mouse side factor.");
static ConVar m_yaw("m_yaw", "0.022", FCVAR_ARCHIVE, "Mouse yaw factor.");
static ConVar m_forward("m_forward", "1", FCVAR_ARCHIVE, "Mouse forward factor.");
static ConVar m_customaccel("m_customaccel", "0", FCVAR_ARCHIVE,
	"Custom mouse acceleration (0 disable, 1 to enable, 2 enable with separate yaw/pitch rescale).\n"
	"Formula: mousesensitivity = ( rawmousedelta^m_customaccel_exponent ) * m_customaccel_scale + sensitivity\n"
	"If mode is 2, then x and y sensitivity are scaled by m_pitch and m_yaw respectively.",
	true, 0.0f, false, 0.0f);
static ConVar m_customaccel_scale("m_customaccel_scale", "0.04", FCVAR_ARCHIVE, "Custom mouse acceleration value.",
	true, 0.0f, false, 0.0f);
// Caps the whole factor, sensitivity included, and not just the part acceleration adds. Values up
// to 0.0001 count as no limit.
static ConVar m_customaccel_max("m_customaccel_max", "0", FCVAR_ARCHIVE, "Max mouse move scale factor, 0 for no limit");
static ConVar m_customaccel_exponent("m_customaccel_exponent", "1", FCVAR_ARCHIVE,
	"Mouse move is raised to this power before being scaled by scale factor.");
static ConVar m_mouseaccel1("m_mouseaccel1", "0", FCVAR_ARCHIVE,
	"Windows mouse acceleration initial threshold (2x movement).", true, 0.0f, false, 0.0f);
static ConVar m_mouseaccel2("m_mouseaccel2", "0", FCVAR_ARCHIVE,
	"Windows mouse acceleration secondary threshold (4x movement).", true, 0.0f, false, 0.0f);
static ConVar m_mousespeed("m_mousespeed", "1", FCVAR_ARCHIVE, "Windows mouse speed factor (range 1 to 20).", true,
	1.0f, true, 20.0f);

static ConVar joy_name("joy_name", "joystick", FCVAR_ARCHIVE);
// Off, the mapping is fixed to X for turn and Y for forward, and the joy_advaxis* values are
// ignored.
static ConVar joy_advanced("joy_advanced", "0", 0);
static ConVar joy_advaxisx("joy_advaxisx", "0", 0);
static ConVar joy_advaxisy("joy_advaxisy", "0", 0);
static ConVar joy_advaxisz("joy_advaxisz", "0", 0);
static ConVar joy_advaxisr("joy_advaxisr", "0", 0);
// Kept for the configuration (archived, also on consoles); nothing here
// rumbles.
static ConVar cl_rumblescale("cl_rumblescale", "1.0", FCVAR_ARCHIVE | 0x1000000,
	"Scale sensitivity of rumble effects (0 to 1.0)");
static ConVar joy_advaxisu("joy_advaxisu", "0", 0);
static ConVar joy_advaxisv("joy_advaxisv", "0", 0);
static ConVar joy_forwardthreshold("joy_forwardthreshold", "0.15", FCVAR_ARCHIVE);
static ConVar joy_sidethreshold("joy_sidethreshold", "0.15", FCVAR_ARCHIVE);
static ConVar joy_pitchthreshold("joy_pitchthreshold", "0.15", FCVAR_ARCHIVE);
static ConVar joy_yawthreshold("joy_yawthreshold", "0.15", FCVAR_ARCHIVE);
// The negative default turns a negative axis value into a positive forward move;
// joy_yawsensitivity flips the turn axis in the same way.
static ConVar joy_forwardsensitivity("joy_forwardsensitivity", "-1", FCVAR_ARCHIVE);
static ConVar joy_sidesensitivity("joy_sidesensitivity", "1", FCVAR_ARCHIVE);
static ConVar joy_pitchsensitivity("joy_pitchsensitivity", "1", FCVAR_ARCHIVE);
static ConVar joy_yawsensitivity("joy_yawsensitivity", "-1", FCVAR_ARCHIVE);
static ConVar joy_response_move("joy_response_move", "1", FCVAR_ARCHIVE,
	"'Movement' stick response mode: 0=Linear, 1=quadratic, 2=cubic, 3=quadratic extreme");
static ConVar joy_response_look("joy_response_look", "0", FCVAR_ARCHIVE,
	"DISABLED - 'Look' stick response mode: 0=Linear, 1=quadratic, 2=cubic, 3=quadratic extreme, 4=custom");
static ConVar joy_lowend("joy_lowend", "1", FCVAR_ARCHIVE);
static ConVar joy_lowmap("joy_lowmap", "1", FCVAR_ARCHIVE);
static ConVar joy_accelscale("joy_accelscale", "0.6", FCVAR_ARCHIVE);
static ConVar joy_autoaimdampenrange("joy_autoaimdampenrange", "0", FCVAR_ARCHIVE,
	"The stick range where autoaim dampening is applied. 0 = off");
static ConVar joy_autoaimdampen("joy_autoaimdampen", "0", FCVAR_ARCHIVE,
	"How much to scale user stick input when the gun is pointing at a valid target.");
static ConVar joy_diagonalpov("joy_diagonalpov", "0", FCVAR_ARCHIVE, "POV manipulator operates on diagonal axes, too.");
static ConVar joy_display_input("joy_display_input", "0", FCVAR_ARCHIVE);
static ConVar joy_wingmanwarrior_turnhack("joy_wingmanwarrior_turnhack", "0", FCVAR_ARCHIVE,
	"Wingman warrior hack related to turn axes.");

namespace
{
// Mouse buttons become the engine's keys 241 (first button) and up.
constexpr int MOUSE_FIRST_KEY = 241;
constexpr int MOUSE_BUTTON_COUNT = 5;

// The values are the low four bits of a joy_advaxis* variable and index both kRoleNames and the
// slots in JoystickMove, so order, names and JOY_ROLE_COUNT must change together.
enum JoystickRole
{
	JOY_ROLE_NONE = 0,
	JOY_ROLE_FORWARD,
	JOY_ROLE_LOOK,
	JOY_ROLE_SIDE,
	JOY_ROLE_TURN,
	JOY_ROLE_COUNT,
};
// Added to a role, this bit marks the axis as relative. A setting of 20 is 16 + 4, a relative turn
// axis.
constexpr int JOY_RELATIVE = 0x10;
// A threshold of 1 would leave no range past the dead zone.
constexpr float MAX_JOY_THRESHOLD = 0.999f;

// The order X, Y, Z, R, U, V must match kAxisNames, m_rgAxes and the engine's axis codes counted
// from JOYSTICK_AXIS_X, as one index serves all four.
ConVar *const kAxisVariables[6] = {&joy_advaxisx, &joy_advaxisy, &joy_advaxisz, &joy_advaxisr, &joy_advaxisu,
	&joy_advaxisv};
const char *const kAxisNames[6] = {"JOY_AXIS_X", "JOY_AXIS_Y", "JOY_AXIS_Z", "JOY_AXIS_R", "JOY_AXIS_U",
	"JOY_AXIS_V"};
// In the order of the three integers that SPI_GETMOUSE and SPI_SETMOUSE exchange: two thresholds,
// then the speed.
ConVar *const kMouseParameterVariables[3] = {&m_mouseaccel1, &m_mouseaccel2, &m_mousespeed};

// The look ramps: 0 pitch, 1 yaw.
float s_LookRamp[2] = {0.0f, 0.0f};

bool PanelCursorVisible()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface && surface->IsCursorVisible();
}

// Without a surface the answer is false, which makes AccumulateMouse gather nothing.
bool PanelCursorLocked()
{
	vgui::ISurface *surface = vgui::SurfaceService();
	return surface && surface->IsCursorLocked();
}

// The dead zone: 0 within the threshold, the rest scaled to 0..1.
float DeadZone(float value, float threshold)
{
	// Thresholds are fractions of the full axis range of 32768. At 0.15 the zone is 4915.2, so
	// 16384 gives 11468.8 / 27852.8, about 0.41, and -32768 gives -1. Starting from 0 at the
	// zone's edge avoids a jump as the stick leaves it.
	const float zone = std::fmin(threshold, MAX_JOY_THRESHOLD) * 32768.0f;
	if (value < -zone)
		return (value + zone) / (32768.0f - zone);
	if (value > zone)
		return (value - zone) / (32768.0f - zone);
	return 0.0f;
}

float MoveResponse(float x)
{
	switch (joy_response_move.GetInt())
	{
	case 1:
		// The absolute value keeps the sign that squaring would lose: -0.5 gives -0.25. The cube
		// below keeps it by itself.
		return x * std::fabs(x);
	case 2:
		return x * x * x;
	case 3:
	{
		float y = x * x;
		// Near the end of its travel the stick gets more than full speed: 0.9 gives 0.81, while
		// 0.96 gives 0.9216 * 1.5, about 1.38.
		if (std::fabs(x) >= 0.95f)
			y *= 1.5f;
		return x < 0.0f ? -y : y;
	}
	default:
		return x;
	}
}

// The accelerating look curve of ramp index (0 pitch, 1 yaw).
float LookCurve(int index, float x)
{
	const float a = std::fabs(x);
	float y;
	const float lowEnd = joy_lowend.GetFloat();
	const float lowMap = joy_lowmap.GetFloat();
	// Up to joy_lowend the curve is a straight line reaching joy_lowmap; beyond it the rest of the
	// range is reached gradually. With both at their default of 1, stick values within -1..1 stay
	// on the line and come back unchanged.
	if (a > lowEnd)
	{
		y = lowMap + (1.0f - lowMap) * (a - lowEnd) / (1.0f - lowEnd);
		if (s_LookRamp[index] < 1.0f)
		{
			// The ramp blends from joy_lowmap up to the full value. With low end 0.5 and low map
			// 0.25, a stick at 0.75 aims for 0.625 but gives 0.25 on the first call, then climbs
			// as the ramp grows by joy_accelscale times the frame time.
			y = (y - lowMap) * s_LookRamp[index] + lowMap;
			s_LookRamp[index] += joy_accelscale.GetFloat() * (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
			if (s_LookRamp[index] > 1.0f)
				s_LookRamp[index] = 1.0f;
		}
	}
	else
	{
		// Returning to the low range restarts the acceleration, so each new push past joy_lowend
		// builds up from the beginning.
		s_LookRamp[index] = 0.0f;
		y = a / lowEnd * lowMap;
	}
	if (index == 0 && x != 0.0f && joy_display_input.GetInt() != 0)
		Msg("In:%f Out:%f\n", x, y);
	return x < 0.0f ? -y : y;
}

// Pitch grows downward, so cl_pitchdown bounds the positive side and cl_pitchup, given as a
// positive number, the negative one.
void ClampPitch(QAngle &angles)
{
	if (angles.x > cl_pitchdown.GetFloat())
		angles.x = cl_pitchdown.GetFloat();
	if (angles.x < -cl_pitchup.GetFloat())
		angles.x = -cl_pitchup.GetFloat();
}
} // namespace

// Reading and recentring both take the centre from here, so the two agree even when an odd size is
// rounded down: a width of 1921 gives 960 each time. Without an engine the centre is 0, 0.
void CInput::EngineScreenCentre(int &x, int &y)
{
	int width = 0;
	int height = 0;
	if (engine)
		engine->GetScreenSize(width, height);
	x = width >> 1;
	y = height >> 1;
}

void CInput::InitMouse()
{
	// Under "-nomouse" the count stays 0, so ReportMouseButtons has nothing to loop over, and with
	// m_fMouseInitialized unset ActivateMouse does nothing.
	m_nMouseButtons = 0;
	if (CommandLine_Tier0()->FindParm("-nomouse"))
		return;
	m_flPreviousMouseX = 0.0f;
	m_flPreviousMouseY = 0.0f;
	m_fMouseInitialized = 1;
	m_fMouseParmsValid = 0;
	if (CommandLine_Tier0()->FindParm("-useforcedmparms"))
	{
		// The system's values are saved first, as DeactivateMouse puts them back. If they can't be
		// read the valid flag stays 0 and no forced values are set.
		m_fMouseParmsValid = SystemParametersInfoA(SPI_GETMOUSE, 0, m_rgOrigMouseParms, 0) ? 1 : 0;
		if (m_fMouseParmsValid)
		{
			// A parameter excluded on the command line keeps the system's own value in the new
			// set; the others are flagged so that CheckMouseParameters makes them follow their
			// console variables.
			if (CommandLine_Tier0()->FindParm("-noforcemspd"))
				m_rgNewMouseParms[2] = m_rgOrigMouseParms[2];
			else
				m_rgCheckMouseParam[2] = 1;
			if (CommandLine_Tier0()->FindParm("-noforcemaccel"))
			{
				m_rgNewMouseParms[0] = m_rgOrigMouseParms[0];
				m_rgNewMouseParms[1] = m_rgOrigMouseParms[1];
			}
			else
			{
				m_rgCheckMouseParam[0] = 1;
				m_rgCheckMouseParam[1] = 1;
			}
		}
	}
	m_nMouseButtons = MOUSE_BUTTON_COUNT;
}

void CInput::ActivateMouse()
{
	if (m_fMouseActive || !m_fMouseInitialized)
		return;
	// Remembers whether the forced values took effect; DeactivateMouse restores the saved ones
	// only in that case.
	if (m_fMouseParmsValid)
		m_fRestoreSPI = SystemParametersInfoA(SPI_SETMOUSE, 0, m_rgNewMouseParms, 0) ? 1 : 0;
	m_fMouseActive = 1;
	// Centring before the sums are cleared makes the first reading start from zero, so the
	// cursor's old place does not jerk the view.
	CenterCursor();
	m_flAccumulatedMouseX = 0.0f;
	m_flAccumulatedMouseY = 0.0f;
}

void CInput::DeactivateMouse()
{
	if (!m_fMouseActive || !m_fMouseInitialized)
		return;
	if (m_fRestoreSPI)
		SystemParametersInfoA(SPI_SETMOUSE, 0, m_rgOrigMouseParms, 0);
	m_fMouseActive = 0;
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->SetCursor(vgui::CURSOR_ARROW);
	m_flAccumulatedMouseX = 0.0f;
	m_flAccumulatedMouseY = 0.0f;
}

void CInput::CheckMouseParameters()
{
	// Runs with each command's mouse move, but only matters while forced parameters are in effect.
	if (!m_fMouseActive || !m_fMouseInitialized || !m_fMouseParmsValid || !m_fRestoreSPI)
		return;
	bool changed = false;
	for (int i = 0; i < 3; ++i)
	{
		const int value = kMouseParameterVariables[i]->GetInt();
		if (m_rgCheckMouseParam[i] && value != m_rgNewMouseParms[i])
		{
			m_rgNewMouseParms[i] = value;
			char text[256];
			snprintf(text, sizeof(text), "Mouse parameter '%s' set to %i\n", kMouseParameterVariables[i]->GetCommandName(),
				value);
			DevMsg("%s", text);
			changed = true;
		}
	}
	// The system call is made once for all three values, and only when one differs, which keeps it
	// out of ordinary commands.
	if (changed)
		m_fRestoreSPI = SystemParametersInfoA(SPI_SETMOUSE, 0, m_rgNewMouseParms, 0) ? 1 : 0;
}

void CInput::AccumulateMouse()
{
	if (cl_mouseenable.GetInt() == 0 || cl_mouselook.GetInt() == 0)
		return;
	// During a camera drag UpdateThirdPersonCamera reads the cursor; recentring it here would take
	// that movement away.
	if (m_fCameraInterceptingMouse || !PanelCursorLocked())
		return;
	int cx = 0;
	int cy = 0;
	EngineScreenCentre(cx, cy);
	int x = 0;
	int y = 0;
	GetVguiCursorPos(x, y);
	// Added and not assigned, so several calls between two commands sum up. With the centre at
	// 960, readings of 972 and then 955 leave 12 - 5 = 7.
	m_flAccumulatedMouseX += static_cast<float>(x - cx);
	m_flAccumulatedMouseY += static_cast<float>(y - cy);
	// Needed after each read, or the same distance would be counted again by the next call.
	CenterCursor();
}

void CInput::CenterCursor()
{
	int cx = 0;
	int cy = 0;
	EngineScreenCentre(cx, cy);
	SetVguiCursorPos(cx, cy);
}

void CInput::SetCursorPosition(int x, int y)
{
	SetVguiCursorPos(x, y);
}

void CInput::ClearMouseState()
{
	if (!m_fMouseActive)
		return;
	m_flAccumulatedMouseX = 0.0f;
	m_flAccumulatedMouseY = 0.0f;
	// Forgetting the old mask means a button still held in the next report counts as newly pressed
	// and sends its key again.
	m_nPreviousMouseButtons = 0;
}

void CInput::ReportMouseButtons(int buttonMask, int unused)
{
	// The first two buttons belong to the panels while their cursor shows, or to the camera while
	// it drags. The remaining buttons still reach the engine.
	const bool buttonsTaken = m_fCameraInterceptingMouse || PanelCursorVisible();
	for (int i = 0; i < m_nMouseButtons; ++i)
	{
		if (i < 2 && buttonsTaken)
			continue;
		const int bit = 1 << i;
		// Only changes are sent. Going from mask 1 to mask 5, button 0 is unchanged and sends
		// nothing, while button 2 sends key 243 down.
		if ((buttonMask & bit) && !(m_nPreviousMouseButtons & bit) && engine)
			engine->Key_Event(MOUSE_FIRST_KEY + i, 1);
		if (!(buttonMask & bit) && (m_nPreviousMouseButtons & bit) && engine)
			engine->Key_Event(MOUSE_FIRST_KEY + i, 0);
	}
	// The whole mask is kept, skipped buttons included, so a press made over a panel is not sent
	// late if the button is still held when the panel closes.
	m_nPreviousMouseButtons = buttonMask;
}

void CInput::GetCursorPosition(int *x, int *y, int *unclampedX, int *unclampedY)
{
	// The outputs are left untouched when no panel cursor shows, so a caller must give them
	// starting values.
	if (!PanelCursorVisible())
		return;
	int px = 0;
	int py = 0;
	GetVguiCursorPos(px, py);
	int cx = 0;
	int cy = 0;
	EngineScreenCentre(cx, cy);
	int surfaceWidth = 0;
	int surfaceHeight = 0;
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(surfaceWidth, surfaceHeight);
	// Moves the position from the engine's screen to the surface's by matching their centres. With
	// widths of 1920 and 1280, a cursor at 1000 becomes 1000 - 960 + 640 = 680.
	px = px - cx + surfaceWidth / 2;
	py = py - cy + surfaceHeight / 2;
	if (unclampedX)
		*unclampedX = px;
	if (unclampedY)
		*unclampedY = py;
	const int width = QueryScreenWidth();
	const int height = QueryScreenHeight();
	// The clamp includes both ends, so x can equal the width itself. Each of the four pointers may
	// be null, which skips that result.
	if (x)
		*x = px < 0 ? 0 : (px > width ? width : px);
	if (y)
		*y = py < 0 ? 0 : (py > height ? height : py);
}

void CInput::MouseMove(CUserCmd *cmd)
{
	QAngle viewangles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewangles);
	CheckMouseParameters();
	if (TheViewRender)
		TheViewRender->EndPitchRecenter();

	// Skipped while a panel or the camera has the cursor; the angles read above then go back to
	// the engine unchanged.
	if (!m_fCameraInterceptingMouse && !PanelCursorVisible())
	{
		// Takes in the movement since the last read, then empties the sums so that each movement
		// enters one command only.
		AccumulateMouse();
		const float rawX = m_flAccumulatedMouseX;
		const float rawY = m_flAccumulatedMouseY;
		m_flAccumulatedMouseX = 0.0f;
		m_flAccumulatedMouseY = 0.0f;

		float mx = rawX;
		float my = rawY;
		// Averages with the previous raw movement, not the previous average, so the filter reaches
		// back one command: 10 followed by 20 gives 15.
		if (m_filter.GetInt() != 0)
		{
			mx = (rawX + m_flPreviousMouseX) * 0.5f;
			my = (rawY + m_flPreviousMouseY) * 0.5f;
		}
		m_flPreviousMouseX = rawX;
		m_flPreviousMouseY = rawY;

		// A non-zero HUD sensitivity replaces the player's setting.
		const float sens = gHUD.m_flMouseSensitivity != 0.0f ? gHUD.m_flMouseSensitivity : sensitivity.GetFloat();
		if (m_customaccel.GetInt() != 0)
		{
			// The factor comes from the length of the whole movement, so both axes scale alike and
			// the direction holds. A movement of 3, 4 has length 5; with scale 0.04, exponent 1
			// and sensitivity 3 the factor is 3.2, giving 9.6 and 12.8.
			const float raw = std::sqrt(mx * mx + my * my);
			float accel = std::pow(raw, m_customaccel_exponent.GetFloat()) * m_customaccel_scale.GetFloat() + sens;
			if (m_customaccel_max.GetFloat() > 0.0001f && accel > m_customaccel_max.GetFloat())
				accel = m_customaccel_max.GetFloat();
			mx *= accel;
			my *= accel;
			if (m_customaccel.GetInt() == 2)
			{
				mx *= m_yaw.GetFloat();
				my *= m_pitch.GetFloat();
			}
		}
		else
		{
			mx *= sens;
			my *= sens;
		}

		// The client mode sees the movement after sensitivity and before it becomes a turn, so its
		// change affects both the view and the recorded mousedx and mousedy.
		if (ActiveClientMode)
			ActiveClientMode->AdjustMouseInput(mx, my);

		// With the strafe key, both axes move the player. With only "lookstrafe" set, sideways
		// movement strafes while up and down still pitch the view.
		const bool strafe = (in_strafe.state & KEY_HELD) != 0;
		if (!strafe && lookstrafe.GetInt() == 0)
			viewangles.y -= m_yaw.GetFloat() * mx;
		else
			cmd->sidemove += m_side.GetFloat() * mx;
		if (!strafe)
		{
			viewangles.x += m_pitch.GetFloat() * my;
			ClampPitch(viewangles);
		}
		else
		{
			// Cursor movement downward is positive, hence the minus sign: pulling the mouse back
			// moves the player back.
			cmd->forwardmove -= m_forward.GetFloat() * my;
		}
		// The fraction is cut toward zero, so 9.6 is recorded as 9. The turn above used the full
		// value.
		cmd->mousedx = static_cast<int16>(static_cast<int>(mx));
		cmd->mousedy = static_cast<int16>(static_cast<int>(my));
		// AccumulateMouse returns before centring when mouse look is off or the cursor is not
		// locked; this call centres it in those cases too.
		CenterCursor();
	}

	if (engine)
		engine->SetViewAngles(viewangles);
}

void CInput::ApplyJoystickSettings()
{
	// Clearing first keeps roles of an earlier mapping from surviving, which matters for the four
	// axes the basic mapping leaves alone.
	for (JoystickAxis &axis : m_rgAxes)
	{
		axis.role = JOY_ROLE_NONE;
		axis.controlType = 0;
	}
	if (joy_advanced.GetInt() == 0)
	{
		m_rgAxes[0].role = JOY_ROLE_TURN;
		m_rgAxes[1].role = JOY_ROLE_FORWARD;
		return;
	}
	if (strcasecmp(joy_name.GetString(), "joystick") != 0)
		Msg("Using joystick '%s' configuration\n", joy_name.GetString());
	static const char *const kRoleNames[JOY_ROLE_COUNT] = {"", "Forward", "Look", "Side", "Turn"};
	for (int i = 0; i < 6; ++i)
	{
		const int value = kAxisVariables[i]->GetInt();
		// Splits the variable in two: 17 becomes role 1 (forward) with the relative bit, 3 becomes
		// an absolute side axis.
		m_rgAxes[i].role = value & 0xF;
		m_rgAxes[i].controlType = value & JOY_RELATIVE;
		const int role = m_rgAxes[i].role;
		if (role == JOY_ROLE_NONE)
		{
			Msg("%s:  unmapped\n", kAxisNames[i]);
			continue;
		}
		// Roles 5 to 15 fit the four bits but have no name; they print as "Unknown", and the bound
		// keeps the name table from being read past its end.
		Msg("%s:  mapped to %s (%s)\n", kAxisNames[i], role < JOY_ROLE_COUNT ? kRoleNames[role] : "Unknown",
			m_rgAxes[i].controlType ? "relative" : "absolute");
	}
	Msg("Advanced Joystick settings initialized\n");
}

void CInput::JoystickMove(float sampleTime, CUserCmd *cmd)
{
	// The mapping is made on the first call, before the joystick is known to be present, and is
	// not repeated here. Later changes to the axis variables need another ApplyJoystickSettings.
	if (!m_fJoystickAdvancedInit)
	{
		ApplyJoystickSettings();
		m_fJoystickAdvancedInit = 1;
	}
	if (joystick.GetInt() == 0 || !g_pInputSystem || !g_pInputSystem->IsJoystickPresent())
		return;

	// Read from the engine again, so a turn MouseMove has already handed over is kept and the
	// stick's turn adds to it.
	QAngle viewangles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewangles);

	// Gathers the axes by role, so the steps below need not know which axis drives what. A role
	// without an axis stays at 0, and when two axes share a role the later one wins.
	struct Slot
	{
		float value;
		int controlType;
	} slots[JOY_ROLE_COUNT] = {};
	for (int i = 0; i < 6; ++i)
	{
		const int role = m_rgAxes[i].role;
		// Roles above the four known ones have no slot: such an axis moves
		// nothing.
		if (role == JOY_ROLE_NONE || role >= JOY_ROLE_COUNT)
			continue;
		const int raw = g_pInputSystem->GetAnalogValue(JOYSTICK_AXIS_X + i);
		float value = static_cast<float>(raw);
		if (joy_wingmanwarrior_turnhack.GetInt() != 0)
		{
			// Replaces the raw value by a power curve capped at 14000: a raw value of 800 gives
			// 300 and 8000 gives about 5986. The power needs a positive base, so the sign is put
			// back afterwards.
			value = std::fmin(300.0f * std::pow(std::fabs(static_cast<float>(raw)) * 0.00125f, 1.3f), 14000.0f);
			if (raw <= 0)
				value = -value;
		}
		slots[role].value = value;
		slots[role].controlType = m_rgAxes[i].controlType;
	}

	const bool lookHeld = (in_jlook.state & KEY_HELD) != 0;
	// The basic mapping has no look axis, so the look key borrows the forward one. Forward is
	// zeroed, or the player would walk while looking, and a negative m_pitch inverts the stick as
	// it does the mouse.
	if (joy_advanced.GetInt() == 0 && lookHeld)
	{
		slots[JOY_ROLE_LOOK] = slots[JOY_ROLE_FORWARD];
		slots[JOY_ROLE_FORWARD].value = 0.0f;
		if (m_pitch.GetFloat() < 0.0f)
			slots[JOY_ROLE_LOOK].value = -slots[JOY_ROLE_LOOK].value;
	}
	// Strafing redirects the turn axis to the side role, in place of any side axis, and zeroes the
	// turn so that one push does not do both.
	if ((in_strafe.state & KEY_HELD) || (lookstrafe.GetInt() != 0 && lookHeld))
	{
		slots[JOY_ROLE_SIDE] = slots[JOY_ROLE_TURN];
		slots[JOY_ROLE_TURN].value = 0.0f;
	}

	const float look = DeadZone(slots[JOY_ROLE_LOOK].value, joy_pitchthreshold.GetFloat());
	const float turn = DeadZone(slots[JOY_ROLE_TURN].value, joy_yawthreshold.GetFloat());
	// The sample time makes the turn depend on how long the command covers, and the HUD's factor
	// adjusts it for the field of view. Forward and side moves are speeds and don't take this
	// scale.
	const float scale = sampleTime * gHUD.m_flFOVSensitivityAdjust;
	const float forward = MoveResponse(DeadZone(slots[JOY_ROLE_FORWARD].value, joy_forwardthreshold.GetFloat())) *
		cl_forwardspeed.GetFloat() * joy_forwardsensitivity.GetFloat();
	const float side = MoveResponse(DeadZone(slots[JOY_ROLE_SIDE].value, joy_sidethreshold.GetFloat())) *
		cl_sidespeed.GetFloat() * joy_sidesensitivity.GetFloat();

	// A relative axis turns in proportion to the stick, 180 degrees per unit of scale at full
	// push: half a push with sensitivity -1 and scale 0.01 gives -0.9 degrees. An absolute axis
	// goes through LookCurve and cl_yawspeed instead.
	const float yaw = slots[JOY_ROLE_TURN].controlType & JOY_RELATIVE
		? scale * joy_yawsensitivity.GetFloat() * turn * 180.0f
		: LookCurve(1, turn) * cl_yawspeed.GetFloat() * joy_yawsensitivity.GetFloat() * scale;
	viewangles.y += yaw;
	cmd->mousedx = static_cast<int16>(static_cast<int>(yaw));

	// Pitch needs the look key even when an advanced mapping gives look its own axis.
	if (lookHeld)
	{
		const float pitch = slots[JOY_ROLE_LOOK].controlType & JOY_RELATIVE
			? scale * joy_pitchsensitivity.GetFloat() * look * 180.0f
			: LookCurve(0, look) * cl_pitchspeed.GetFloat() * joy_pitchsensitivity.GetFloat() * scale;
		viewangles.x += pitch;
		cmd->mousedy = static_cast<int16>(static_cast<int>(pitch));
		if (TheViewRender)
			TheViewRender->EndPitchRecenter();
	}

	// Added to what the keyboard and the mouse already put in the command.
	cmd->forwardmove += forward;
	cmd->sidemove += side;

	// Compared after the speed and sensitivity factors, so joy_autosprint is in move units and not
	// a fraction of the stick. A value of 0 holds the button down even with the stick at rest.
	if (std::fabs(forward) >= joy_autosprint.GetFloat() || std::fabs(side) >= joy_autosprint.GetFloat())
		ButtonPress(&JoystickSpeedButton, true);
	else
		ButtonRelease(&JoystickSpeedButton, true);

	// Clamped before the engine gets the angles, since the next command starts from what is stored
	// there.
	ClampPitch(viewangles);
	if (engine)
		engine->SetViewAngles(viewangles);
}
