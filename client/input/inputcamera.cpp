// The input object's third-person camera: a developer camera that looks at
// the local player from behind and around (single player only, and only
// while "sv_cheats" allows it), or an orthographic view. Console commands
// switch it, camera keys and mouse drags move the wanted angles and
// distance, and once a frame the camera's angles close a quarter of the way
// on the wanted ones.
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "client/menus/panelsystem.h"
#include "engine/iengineclient.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

// A one-shot request read by UpdateThirdPersonCamera: 1 asks for third person, 2 for first person.
// The switch that carries it out sets the value back to 0, so the request does not fight a later
// console command.
static ConVar cam_command("cam_command", "0", FCVAR_CHEAT);
static ConVar cam_snapto("cam_snapto", "0", FCVAR_ARCHIVE);
// The wanted yaw and pitch are offsets from the player's view, not absolute angles.
// UpdateThirdPersonCamera reads them, changes them and writes them back each frame, so they are
// the camera's lasting state, while m_vecCameraOffset holds the absolute angles derived from them.
static ConVar cam_idealyaw("cam_idealyaw", "0", FCVAR_ARCHIVE);
static ConVar cam_idealpitch("cam_idealpitch", "0", FCVAR_ARCHIVE);
static ConVar cam_idealdist("cam_idealdist", "64", FCVAR_ARCHIVE);
// The c_max* and c_min* limits bind the mouse drags only; the camera keys change the same wanted
// values without consulting them.
static ConVar c_maxpitch("c_maxpitch", "90", FCVAR_ARCHIVE);
static ConVar c_minpitch("c_minpitch", "0", FCVAR_ARCHIVE);
static ConVar c_maxyaw("c_maxyaw", "135", FCVAR_ARCHIVE);
static ConVar c_minyaw("c_minyaw", "-135", FCVAR_ARCHIVE);
static ConVar c_maxdistance("c_maxdistance", "200", FCVAR_ARCHIVE);
static ConVar c_mindistance("c_mindistance", "30", FCVAR_ARCHIVE);
static ConVar c_orthowidth("c_orthowidth", "100", FCVAR_ARCHIVE);
static ConVar c_orthoheight("c_orthoheight", "100", FCVAR_ARCHIVE);

namespace
{
// The distance "thirdperson" starts at, and the nearest "+camin" goes.
constexpr float CAMERA_MIN_DISTANCE = 30.0f;
// Degrees a camera key turns, units it moves, per frame.
constexpr float CAMERA_KEY_ANGLE = 2.5f;
constexpr float CAMERA_KEY_DISTANCE = 1.0f;

// Each button's state is filled by the commands made below and emptied by ConsumeKeyState once a
// frame while the third-person camera runs.
KeyButton cam_pitchup, cam_pitchdown, cam_yawleft, cam_yawright, cam_in, cam_out;

// One use makes the press and release handlers and registers both console commands. For campitchup
// that gives "+campitchup" and "-campitchup", both acting on cam_pitchup. The ConCommand objects
// stand at namespace scope, so they live as long as the handlers can be called.
#define CAMERA_BUTTON(name, button)                                                                                    \
	void Press_##name() { ButtonPress(&button, false); }                                                           \
	void Release_##name() { ButtonRelease(&button, false); }                                                       \
	ConCommand press_##name##_command("+" #name, Press_##name);                                                    \
	ConCommand release_##name##_command("-" #name, Release_##name);

CAMERA_BUTTON(campitchup, cam_pitchup)
CAMERA_BUTTON(campitchdown, cam_pitchdown)
CAMERA_BUTTON(camyawleft, cam_yawleft)
CAMERA_BUTTON(camyawright, cam_yawright)
CAMERA_BUTTON(camin, cam_in)
CAMERA_BUTTON(camout, cam_out)
#undef CAMERA_BUTTON

// Console commands that run one of the input's camera operations.
#define CAMERA_COMMAND(function, call)                                                                                 \
	void function()                                                                                                    \
	{                                                                                                                  \
		if (input)                                                                                                     \
			input->call;                                                                                               \
	}
CAMERA_COMMAND(ThirdPersonCommand, SwitchToThirdPerson())
CAMERA_COMMAND(FirstPersonCommand, SwitchToFirstPerson())
CAMERA_COMMAND(OrthographicCommand, SwitchToOrthographic(true, c_orthowidth.GetFloat(), c_orthoheight.GetFloat()))
CAMERA_COMMAND(BeginMouseMoveCommand, BeginCameraMouseMove())
CAMERA_COMMAND(EndMouseMoveCommand, EndCameraMouseMove())
CAMERA_COMMAND(BeginDistanceMoveCommand, BeginCameraDistanceMove())
CAMERA_COMMAND(EndDistanceMoveCommand, EndCameraDistanceMove())
#undef CAMERA_COMMAND
void SnapToCommand()
{
	// Any non-zero value counts as on, so a value of 5 goes to 0 and not to 1.
	cam_snapto.SetIntValue(cam_snapto.GetInt() == 0 ? 1 : 0);
}

// Entering the third-person or orthographic view carries the cheat flag, while "firstperson" has
// none, so the way back stays open.
ConCommand thirdperson_command("thirdperson", ThirdPersonCommand, "Switch to thirdperson camera.", FCVAR_CHEAT);
ConCommand firstperson_command("firstperson", FirstPersonCommand, "Switch to firstperson camera.");
ConCommand camortho_command("camortho", OrthographicCommand, "Switch to orthographic camera.", FCVAR_CHEAT);
ConCommand startcammousemove_command("+cammousemove", BeginMouseMoveCommand);
ConCommand endcammousemove_command("-cammousemove", EndMouseMoveCommand);
ConCommand startcamdistance_command("+camdistance", BeginDistanceMoveCommand);
ConCommand endcamdistance_command("-camdistance", EndDistanceMoveCommand);
ConCommand snapto_command("snapto", SnapToCommand);

// A quarter of the way from current to goal (the short way round), snapping
// within a degree; the result in 0..360.
float Approach(float current, float goal)
{
	if (current != goal)
	{
		// Moves current by a full turn so the difference is the short arc. From 350 to 10, current
		// becomes -10, a quarter of the remaining 20 degrees gives -5, and the wrap below returns
		// 355.
		if (std::fabs(current - goal) > 180.0f)
			current += current < goal ? 360.0f : -360.0f;
		// Without the one-degree snap the quarter steps would shrink for ever and the camera would
		// never quite rest on its goal.
		if (current < goal)
			current = current >= goal - 1.0f ? goal : current + (goal - current) * 0.25f;
		else
			current = current <= goal + 1.0f ? goal : current - (current - goal) * 0.25f;
	}
	// A single turn is enough for the values the step above leaves within one turn of the range;
	// this is no general modulo.
	if (current < 0.0f)
		current += 360.0f;
	else if (current >= 360.0f)
		current -= 360.0f;
	return current;
}

// "sv_cheats" through the engine's console, looked up once.
ConVar *CheatsVariable()
{
	static ConVar *s_pCheats = g_pCVar ? g_pCVar->FindVar("sv_cheats") : nullptr;
	return s_pCheats;
}
} // namespace

void CInput::SwitchToThirdPerson()
{
	// With no globals the player count is unknown, so the switch is refused just as it is with
	// more than one client.
	if (!gpGlobals || gpGlobals->m_nMaxClients > 1)
		return;
	QAngle viewangles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewangles);
	// The offset is seeded only on entry. Repeating the command while already in third person
	// keeps the camera where it is.
	if (!m_fCameraInThirdPerson)
	{
		m_fCameraInThirdPerson = 1;
		m_vecCameraOffset = Vector(viewangles.x, viewangles.y, CAMERA_MIN_DISTANCE);
	}
	cam_command.SetIntValue(0);
}

void CInput::SwitchToFirstPerson()
{
	m_fCameraInThirdPerson = 0;
	cam_command.SetIntValue(0);
}

void CInput::SwitchToOrthographic(bool orthographic, float width, float height)
{
	// With third person off, UpdateThirdPersonCamera returns early, so keys and drags leave the
	// wanted angles and distance alone.
	m_fCameraInThirdPerson = 0;
	m_bOrthographic = 1;
	cam_command.SetIntValue(0);
}

// The size is read from the console variables on each call, so a change at the console shows
// without switching the view again.
void CInput::GetOrthographicSize(float &width, float &height)
{
	width = c_orthowidth.GetFloat();
	height = c_orthoheight.GetFloat();
}

void CInput::BeginCameraMouseMove()
{
	// A drag needs the third-person camera. Outside it the flags are dropped, which hands the
	// mouse back to the view even if an earlier drag left them set.
	if (!m_fCameraInThirdPerson)
	{
		m_fCameraMovingWithMouse = 0;
		m_fCameraInterceptingMouse = 0;
		return;
	}
	if (m_fCameraMovingWithMouse)
		return;
	m_fCameraMovingWithMouse = 1;
	// AccumulateMouse and MouseMove test this flag and leave the cursor alone, so the drag is the
	// sole reader of its movement.
	m_fCameraInterceptingMouse = 1;
	GetVguiCursorPos(m_nCameraOldX, m_nCameraOldY);
}

void CInput::EndCameraMouseMove()
{
	m_fCameraMovingWithMouse = 0;
	m_fCameraInterceptingMouse = 0;
}

void CInput::BeginCameraDistanceMove()
{
	if (!m_fCameraInThirdPerson)
	{
		m_fCameraDistanceMove = 0;
		m_fCameraMovingWithMouse = 0;
		m_fCameraInterceptingMouse = 0;
		return;
	}
	if (m_fCameraDistanceMove)
		return;
	m_fCameraDistanceMove = 1;
	// The distance drag sets the moving flag too, because UpdateThirdPersonCamera reads the cursor
	// only under that flag. m_fCameraDistanceMove then decides whether the movement changes
	// distance or angles.
	m_fCameraMovingWithMouse = 1;
	m_fCameraInterceptingMouse = 1;
	GetVguiCursorPos(m_nCameraOldX, m_nCameraOldY);
}

void CInput::EndCameraDistanceMove()
{
	m_fCameraDistanceMove = 0;
	m_fCameraMovingWithMouse = 0;
	m_fCameraInterceptingMouse = 0;
}

void CInput::UpdateThirdPersonCamera()
{
	// Handled before the third-person test, as a request of 1 may be what turns the camera on for
	// this frame.
	if (cam_command.GetInt() == 1)
		SwitchToThirdPerson();
	else if (cam_command.GetInt() == 2)
		SwitchToFirstPerson();
	if (!m_fCameraInThirdPerson)
		return;
	// Tested each frame and not just on entry, so setting "sv_cheats" to 0 ends a camera that is
	// already out.
	if (ConVar *cheats = CheatsVariable(); cheats && cheats->GetInt() == 0)
	{
		SwitchToFirstPerson();
		return;
	}

	float idealPitch = cam_idealpitch.GetFloat();
	float idealYaw = cam_idealyaw.GetFloat();
	float distance = cam_idealdist.GetFloat();
	int cx = 0;
	int cy = 0;
	EngineScreenCentre(cx, cy);

	if (m_fCameraMovingWithMouse)
	{
		GetVguiCursorPos(m_nCameraOldX, m_nCameraOldY);
		if (!m_fCameraDistanceMove)
		{
			// Half the distance from the centre, in whole pixels, times 0.5 gives the degrees. A
			// cursor 40 pixels to the right adds 20 * 0.5 = 10 degrees, held at c_maxyaw; a single
			// pixel adds nothing. A yaw already at or past the limit is left as it stands.
			if (m_nCameraOldX > cx && idealYaw < c_maxyaw.GetFloat())
				idealYaw = std::fmin(idealYaw + 0.5f * static_cast<float>((m_nCameraOldX - cx) / 2), c_maxyaw.GetFloat());
			else if (m_nCameraOldX < cx && idealYaw > c_minyaw.GetFloat())
				idealYaw = std::fmax(idealYaw - 0.5f * static_cast<float>((cx - m_nCameraOldX) / 2), c_minyaw.GetFloat());
			if (m_nCameraOldY > cy && idealPitch < c_maxpitch.GetFloat())
				idealPitch =
					std::fmin(idealPitch + 0.5f * static_cast<float>((m_nCameraOldY - cy) / 2), c_maxpitch.GetFloat());
			else if (m_nCameraOldY < cy && idealPitch > c_minpitch.GetFloat())
				idealPitch =
					std::fmax(idealPitch - 0.5f * static_cast<float>((cy - m_nCameraOldY) / 2), c_minpitch.GetFloat());
			// Recentred so the next frame measures new movement only; otherwise a cursor at rest
			// off centre would keep turning the camera.
			CenterCursor();
		}
	}

	// In each pair the first key wins. The second is then not consumed, so its press and release
	// bits wait for a later frame.
	if (ConsumeKeyState(&cam_pitchup) != 0.0f)
		idealPitch += CAMERA_KEY_ANGLE;
	else if (ConsumeKeyState(&cam_pitchdown) != 0.0f)
		idealPitch -= CAMERA_KEY_ANGLE;
	if (ConsumeKeyState(&cam_yawleft) != 0.0f)
		idealYaw -= CAMERA_KEY_ANGLE;
	else if (ConsumeKeyState(&cam_yawright) != 0.0f)
		idealYaw += CAMERA_KEY_ANGLE;
	if (ConsumeKeyState(&cam_in) != 0.0f)
	{
		distance -= CAMERA_KEY_DISTANCE;
		// Going closer than the minimum also swings the wanted angles to 0, which puts the camera
		// straight in line with the view.
		if (distance < CAMERA_MIN_DISTANCE)
		{
			idealPitch = 0.0f;
			idealYaw = 0.0f;
			distance = CAMERA_MIN_DISTANCE;
		}
	}
	else if (ConsumeKeyState(&cam_out) != 0.0f)
	{
		distance += CAMERA_KEY_DISTANCE;
	}

	if (m_fCameraDistanceMove)
	{
		// One unit for two pixels: 50 pixels below the centre adds 25 units, up to c_maxdistance.
		// m_nCameraOldY was read this frame in the moving branch above, which leaves the centring
		// to this block.
		if (m_nCameraOldY > cy && distance < c_maxdistance.GetFloat())
			distance = std::fmin(distance + static_cast<float>((m_nCameraOldY - cy) / 2), c_maxdistance.GetFloat());
		else if (m_nCameraOldY < cy && distance > c_mindistance.GetFloat())
			distance = std::fmax(distance - static_cast<float>((cy - m_nCameraOldY) / 2), c_mindistance.GetFloat());
		CenterCursor();
	}

	// Stored before the offset is worked out, since the code below reads the angles back from the
	// variables.
	cam_idealpitch.SetFloatValue(idealPitch);
	cam_idealyaw.SetFloatValue(idealYaw);
	cam_idealdist.SetFloatValue(distance);

	QAngle viewangles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewangles);
	Vector &offset = m_vecCameraOffset;
	// Snapping sets the absolute angles at once; otherwise Approach closes a quarter of the gap
	// per frame, so the speed of the swing follows the frame rate.
	if (cam_snapto.GetInt() != 0)
	{
		offset[1] = cam_idealyaw.GetFloat() + viewangles.y;
		offset[0] = cam_idealpitch.GetFloat() + viewangles.x;
	}
	else
	{
		if (offset[1] - viewangles.y != cam_idealyaw.GetFloat())
			offset[1] = Approach(offset[1], viewangles.y + cam_idealyaw.GetFloat());
		if (offset[0] - viewangles.x != cam_idealpitch.GetFloat())
			offset[0] = Approach(offset[0], viewangles.x + cam_idealpitch.GetFloat());
	}
	// The distance is applied directly; only pitch and yaw are eased.
	offset[2] = distance;
}
