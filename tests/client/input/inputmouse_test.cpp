// The input's mouse and joystick: the filter and the custom acceleration of
// the mouse, the system mouse parameters only with "-useforcedmparms", mouse
// buttons as key events, the joystick's mapping, dead zones and turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "client/hud/hud.h"
#include "game_shared/player/usercmd.h"
#include "host/input/inputsystem.h"
#include "host/vgui/vguisystem.h"
#include "inputfixture.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "spewcapture.h"
#include "tier0/icommandline.h"
#include "tier0/sys.h"
#include "tier1/appsystems.h"

namespace
{
// The input with the host's panel system (its cursor) and input system (the
// joystick), and a command line of the test's own.
class MouseTest : public InputTest
{
protected:
	void SetUp() override
	{
		InputTest::SetUp();
		s_pSystem = &m_System;
		s_pFileSystem = &m_FileSystem;
		InterfaceFactory factories[] = {&Factory};
		ASSERT_TRUE(vgui::ConnectControlsLibrary("CLIENT", factories, 1));
		m_CommandLine = CommandLine_Tier0()->GetCmdLine();
		m_pInputSystemBefore = g_pInputSystem;
		g_pInputSystem = &m_InputSystem;
		Sys_ResetMouseParameters(false);
		// The game holds the cursor at the centre.
		m_System.Surface().SetCursorLocked(true);
	}
	void TearDown() override
	{
		InputTest::TearDown();
		Sys_ResetMouseParameters(false);
		g_pInputSystem = m_pInputSystemBefore;
		CommandLine_Tier0()->CreateCmdLine(m_CommandLine.c_str());
		InterfaceFactory none[] = {&NoService};
		vgui::ConnectControlsLibrary("CLIENT", none, 1);
		s_pSystem = nullptr;
	}
	static void *Factory(const char *name, int32 *status)
	{
		if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
			return static_cast<IFileSystem *>(s_pFileSystem);
		return s_pSystem ? s_pSystem->FindInterface(name) : nullptr;
	}
	// Restarts the input with a command line.
	void Restart(const char *commandLine)
	{
		input->ShutdownInput();
		CommandLine_Tier0()->CreateCmdLine(commandLine);
		input->InitInput();
	}
	// Moves the cursor by (dx, dy) from the centre and builds a command.
	CUserCmd Move(int dx, int dy, int number)
	{
		vgui::InputService()->SetCursorPos(320 + dx, 240 + dy);
		input->BuildCommand(number, 0.015f, true);
		return *input->GetCommandBySequence(number);
	}

	CHostVGui m_System;
	CMemoryFileSystem m_FileSystem;
	CHostInputSystem m_InputSystem;
	IInputSystem *m_pInputSystemBefore = nullptr;
	std::string m_CommandLine;
	static inline CHostVGui *s_pSystem = nullptr;
	static inline CMemoryFileSystem *s_pFileSystem = nullptr;
};

TEST_F(MouseTest, TheFilterSplitsAMoveOverTwoCommands)
{
	Set("m_filter", "1");
	Set("sensitivity", "1");
	input->ActivateMouse();
	EXPECT_EQ(Move(10, 0, 1).mousedx, 5);
	EXPECT_EQ(Move(0, 0, 2).mousedx, 5);
	EXPECT_EQ(Move(0, 0, 3).mousedx, 0);
	// The cursor went back to the centre after each read.
	int x = 0, y = 0;
	vgui::InputService()->GetCursorPos(x, y);
	EXPECT_EQ(x, 320);
	EXPECT_EQ(y, 240);
}

// A command built while input is off drops the mouse's movement and
// recentres the cursor: the next command does not turn the view by it.
TEST_F(MouseTest, MouseMovementWhileInputIsOffIsDropped)
{
	Set("sensitivity", "1");
	input->ActivateMouse();
	vgui::InputService()->SetCursorPos(350, 240);
	input->BuildCommand(1, 0.015f, false);
	EXPECT_EQ(input->GetCommandBySequence(1)->mousedx, 0);
	int x = 0, y = 0;
	vgui::InputService()->GetCursorPos(x, y);
	EXPECT_EQ(x, 320);
	input->BuildCommand(2, 0.015f, true);
	EXPECT_EQ(input->GetCommandBySequence(2)->mousedx, 0);
	EXPECT_EQ(m_Engine.m_ViewAngles.y, 0.0f);
}

// Until the engine activates the mouse, and again once it deactivates it,
// moving the mouse turns nothing.
TEST_F(MouseTest, OnlyAnActivatedMouseTurnsTheView)
{
	Set("sensitivity", "1");
	EXPECT_EQ(Move(10, 0, 1).mousedx, 0);
	EXPECT_EQ(m_Engine.m_ViewAngles.y, 0.0f);
	input->ActivateMouse();
	EXPECT_EQ(Move(10, 0, 2).mousedx, 10);
	EXPECT_NE(m_Engine.m_ViewAngles.y, 0.0f);
	const float turned = m_Engine.m_ViewAngles.y;
	input->DeactivateMouse();
	EXPECT_EQ(Move(10, 0, 3).mousedx, 0);
	EXPECT_EQ(m_Engine.m_ViewAngles.y, turned);
}

TEST_F(MouseTest, CustomAccelerationScalesByTheMoveAndItsLimit)
{
	Set("m_customaccel", "1");
	input->ActivateMouse();
	m_Engine.m_ViewAngles = QAngle(0, 0, 0);
	// |(3, 4)| = 5: 5 x 0.04 + 3 = 3.2.
	CUserCmd cmd = Move(3, 4, 1);
	EXPECT_EQ(cmd.mousedx, 9);   // 3 x 3.2 = 9.6, cut toward zero
	EXPECT_EQ(cmd.mousedy, 12);  // 4 x 3.2 = 12.8
	EXPECT_NEAR(m_Engine.m_ViewAngles.y, -0.022f * 3.0f * 3.2f, 1e-5f);
	EXPECT_NEAR(m_Engine.m_ViewAngles.x, 0.022f * 4.0f * 3.2f, 1e-5f);

	Set("m_customaccel_max", "2");
	cmd = Move(3, 4, 2);
	EXPECT_EQ(cmd.mousedx, 6);
	EXPECT_EQ(cmd.mousedy, 8);

	// Mode 2 scales by m_yaw and m_pitch in the scaling too.
	Set("m_customaccel", "2");
	Set("m_customaccel_max", "0");
	m_Engine.m_ViewAngles = QAngle(0, 0, 0);
	Move(3, 4, 3);
	EXPECT_NEAR(m_Engine.m_ViewAngles.y, -0.022f * 3.0f * 3.2f * 0.022f, 1e-6f);
}

TEST_F(MouseTest, MouseLookOffOrTheConsoleVariableOffGathersNothing)
{
	input->ActivateMouse();
	Set("cl_mouselook", "0");
	EXPECT_EQ(Move(10, 10, 1).mousedx, 0);
	Var("cl_mouselook")->Revert();
	Set("cl_mouseenable", "0");
	EXPECT_EQ(Move(10, 10, 2).mousedx, 0);
}

TEST_F(MouseTest, SystemMouseParametersAreTouchedOnlyWithForcedParameters)
{
	input->ActivateMouse();
	input->DeactivateMouse();
	EXPECT_EQ(Sys_MouseParameterCallCount(), 0);

	Restart("zyrhost -useforcedmparms");
	EXPECT_EQ(Sys_MouseParameterCallCount(), 1);
	EXPECT_EQ(Sys_MouseParameterCallAction(0), static_cast<unsigned>(SPI_GETMOUSE));
	input->ActivateMouse();
	int parameters[3];
	Sys_GetMouseParameters(parameters);
	EXPECT_EQ(parameters[0], 0);  // the game's: 0, 0, 1
	EXPECT_EQ(parameters[2], 1);
	Set("m_mousespeed", "5");
	{
		CSpewCapture spew;
		Move(0, 0, 1);
		EXPECT_EQ(spew.Text(), "Mouse parameter 'm_mousespeed' set to 5\n");
	}
	Sys_GetMouseParameters(parameters);
	EXPECT_EQ(parameters[2], 5);
	input->DeactivateMouse();
	Sys_GetMouseParameters(parameters);
	EXPECT_EQ(parameters[0], 6);  // the system's again
	EXPECT_EQ(parameters[2], 1);

	// A failed read leaves the parameters alone for good.
	Sys_ResetMouseParameters(true);
	Restart("zyrhost -useforcedmparms");
	input->ActivateMouse();
	input->DeactivateMouse();
	EXPECT_EQ(Sys_MouseParameterCallCount(), 1);
}

TEST_F(MouseTest, MouseButtonsBecomeKeyEventsOnTheirEdges)
{
	input->ReportMouseButtons(0x1 | 0x4, 0);
	input->ReportMouseButtons(0x4, 0);
	input->ReportMouseButtons(0x10, 0);
	const std::vector<std::pair<int, int>> expected = {{241, 1}, {243, 1}, {241, 0}, {243, 0}, {245, 1}};
	EXPECT_EQ(m_Engine.m_KeyEvents, expected);

	// While the camera takes the mouse, buttons 0 and 1 are not keys.
	m_Engine.m_KeyEvents.clear();
	m_Globals.m_nMaxClients = 1;
	input->SwitchToThirdPerson();
	input->BeginCameraMouseMove();
	input->ReportMouseButtons(0x1 | 0x2 | 0x4, 0);
	EXPECT_EQ(m_Engine.m_KeyEvents, (std::vector<std::pair<int, int>>{{243, 1}, {245, 0}}));
	// So while a panel shows the cursor.
	m_Engine.m_KeyEvents.clear();
	input->EndCameraMouseMove();
	m_System.Surface().SetCursorVisible(true);
	input->ReportMouseButtons(0x0, 0);
	EXPECT_EQ(m_Engine.m_KeyEvents, (std::vector<std::pair<int, int>>{{243, 0}}));
	m_System.Surface().SetCursorVisible(false);
	input->EndCameraMouseMove();
	input->SwitchToFirstPerson();
}

TEST_F(MouseTest, JoystickSettingsMapTheAxesAndPrintTheMapping)
{
	Set("joy_advanced", "1");
	Set("joy_advaxisx", "20");
	Set("joy_advaxisy", "17");
	Set("joy_advaxisz", "2");
	Set("joy_advaxisr", "5");
	Set("joy_name", "Pad");
	CSpewCapture spew;
	Command("joyadvancedupdate");
	EXPECT_EQ(spew.Text(), "Using joystick 'Pad' configuration\n"
						   "JOY_AXIS_X:  mapped to Turn (relative)\n"
						   "JOY_AXIS_Y:  mapped to Forward (relative)\n"
						   "JOY_AXIS_Z:  mapped to Look (absolute)\n"
						   "JOY_AXIS_R:  mapped to Unknown (absolute)\n"
						   "JOY_AXIS_U:  unmapped\n"
						   "JOY_AXIS_V:  unmapped\n"
						   "Advanced Joystick settings initialized\n");
}

TEST_F(MouseTest, JoystickDefaultsTurnWithXAndMoveWithYPastTheDeadZone)
{
	Set("joystick", "1");
	Set("joy_response_move", "0");
	m_InputSystem.SetJoystickPresent(true);
	struct Case
	{
		int y;
		float forward;
	} cases[] = {
		{4915, 0.0f},       // 32768 x 0.15 = 4915.2: inside the dead zone
		{-4915, 0.0f},
		{32767, -399.98f},  // full speed, inverted by "joy_forwardsensitivity" -1
		{-32768, 400.0f},
	};
	for (const Case &c : cases)
	{
		m_InputSystem.SetAnalogValue(JOYSTICK_AXIS_Y, c.y);
		input->BuildCommand(1, 0.015f, true);
		EXPECT_NEAR(input->GetCommandBySequence(1)->forwardmove, c.forward, 0.02f) << c.y;
	}

	// X turns: yaw += L(1, turn) x 210 x -1 x t.
	m_InputSystem.SetAnalogValue(JOYSTICK_AXIS_Y, 0);
	m_InputSystem.SetAnalogValue(JOYSTICK_AXIS_X, -32768);
	m_Engine.m_ViewAngles = QAngle(0, 0, 0);
	input->BuildCommand(2, 0.1f, true);
	EXPECT_NEAR(m_Engine.m_ViewAngles.y, 21.0f, 1e-3f);
	// Between commands the joystick turns the view too.
	m_Engine.m_ViewAngles = QAngle(0, 0, 0);
	input->SampleMouseExtra(0.1f, true);
	EXPECT_NEAR(m_Engine.m_ViewAngles.y, 21.0f, 1e-3f);

	// Without a joystick nothing moves.
	m_InputSystem.SetJoystickPresent(false);
	m_Engine.m_ViewAngles = QAngle(0, 0, 0);
	input->BuildCommand(3, 0.1f, true);
	EXPECT_EQ(m_Engine.m_ViewAngles.y, 0.0f);
}

TEST_F(MouseTest, UnknownRolesMoveNothingAndAThresholdOfOneDividesByNothing)
{
	Set("joystick", "1");
	Set("joy_advanced", "1");
	Set("joy_advaxisx", "15");  // role 15: no slot
	Set("joy_advaxisy", "1");
	Set("joy_forwardthreshold", "1");
	Set("joy_response_move", "0");
	m_InputSystem.SetJoystickPresent(true);
	m_InputSystem.SetAnalogValue(JOYSTICK_AXIS_X, 32767);
	m_InputSystem.SetAnalogValue(JOYSTICK_AXIS_Y, 32767);
	input->CenterCursor();
	{
		CSpewCapture quiet;
		Command("joyadvancedupdate");
	}
	m_Engine.m_ViewAngles = QAngle(0, 0, 0);
	input->BuildCommand(1, 0.1f, true);
	const CUserCmd *cmd = input->GetCommandBySequence(1);
	EXPECT_EQ(m_Engine.m_ViewAngles, QAngle(0, 0, 0));
	EXPECT_TRUE(std::isfinite(cmd->forwardmove));
	EXPECT_LE(std::fabs(cmd->forwardmove), 400.0f);
}
} // namespace
