// The client's input object: it turns the buttons (keybutton.h), the mouse,
// the joystick and the keyboard turning keys into one user command per command
// number the engine asks for, keeps the last COMMAND_RING_SIZE commands in a
// ring indexed by command number (n mod COMMAND_RING_SIZE), and writes them
// into the engine's packets as deltas (game_shared/player/usercmd.h).
//
// A command is built (BuildCommand) in this order: its slot cleared, number
// and tick set; when active (or "sv_noclipduringpause" is set) the keyboard
// turns the engine's view angles and gives side, up and forward move; the
// engine's view angles, the pending impulse, a selected weapon that resolves,
// the button bits (ComputeButtonBits(1), plus forward/back from a joystick
// move) and the client mode's adjustment go in; the angles go back to the
// engine; the seed is MD5_SeedFromInt(n) with bit 31 clear; the broadcast
// camera sees the command.
//
// Command numbers come from the engine and, through DecodeCommand, from a
// packet: a negative number has no slot, so GetCommandBySequence answers
// null, DecodeCommand reads the command and keeps nothing, and
// EncodeCommand/WriteCommandDelta write a cleared command in place of one
// that is not in the ring (never built, or overwritten by the number
// COMMAND_RING_SIZE later).
//
// The mouse and the joystick (inputmouse.cpp) turn the view and move in each
// command after the keyboard; the third-person camera (inputcamera.cpp) is
// moved once a frame.
#pragma once

#include "engine/basehandle.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CBitReader;
class CBitWriter;
class CUserCmd;
class C_BaseEntity;
class ConVar;
struct KeyButton;

// The engine's view of the input object: its forty operations in slot order.
class IInput
{
public:
	virtual void InitInput() = 0;
	virtual void ShutdownInput() = 0;
	virtual int ComputeButtonBits(int reset) = 0;
	virtual void BuildCommand(int sequenceNumber, float inputSampleTime, bool active) = 0;
	virtual void SampleMouseExtra(float inputSampleTime, bool active) = 0;
	virtual bool WriteCommandDelta(CBitWriter *buffer, int from, int to, bool isNewCommand) = 0;
	virtual void EncodeCommand(CBitWriter *buffer, int sequenceNumber) = 0;
	virtual void DecodeCommand(CBitReader *buffer, int sequenceNumber) = 0;
	virtual CUserCmd *GetCommandBySequence(int sequenceNumber) = 0;
	virtual void SelectWeaponForCommand(C_BaseEntity *weapon) = 0;
	virtual float ConsumeKeyState(KeyButton *button) = 0;
	virtual int FilterKeyEvent(int down, int keyNumber, const char *binding) = 0;
	virtual KeyButton *FindButton(const char *name) = 0;
	virtual void ProcessControllerCommands() = 0;
	virtual void ApplyJoystickSettings() = 0;
	virtual void AccumulateMouse() = 0;
	virtual void ReportMouseButtons(int buttonMask, int unused) = 0;
	virtual void ActivateMouse() = 0;
	virtual void DeactivateMouse() = 0;
	virtual void ClearMouseState() = 0;
	virtual float GetLookSpringValue() = 0;
	virtual void GetCursorPosition(int *x, int *y, int *unclampedX, int *unclampedY) = 0;
	virtual void SetCursorPosition(int x, int y) = 0;
	virtual void CenterCursor() = 0;
	virtual float GetPreviousForwardMove() = 0;
	virtual void UpdateThirdPersonCamera() = 0;
	virtual bool IsThirdPerson() = 0;
	virtual void GetCameraOffset(Vector &offset) = 0;
	virtual void SwitchToThirdPerson() = 0;
	virtual void SwitchToFirstPerson() = 0;
	virtual void BeginCameraMouseMove() = 0;
	virtual void EndCameraMouseMove() = 0;
	virtual void BeginCameraDistanceMove() = 0;
	virtual void EndCameraDistanceMove() = 0;
	virtual bool IsCameraUsingMouse() = 0;
	virtual void SwitchToOrthographic(bool orthographic, float width, float height) = 0;
	virtual bool IsOrthographic() = 0;
	virtual void GetOrthographicSize(float &width, float &height) = 0;
	virtual void OnLevelStart() = 0;
	virtual void MarkButtonsForClearing(int bits) = 0;

protected:
	~IInput() = default;
};

class CInput : public IInput
{
public:
	static constexpr int COMMAND_RING_SIZE = 90;

	CInput();
	virtual ~CInput();
	CInput(const CInput &) = delete;
	CInput &operator=(const CInput &) = delete;

	// Allocates the ring (every command cleared), clears the mouse state and
	// builds the named-button list ("in_graph", "in_jlook").
	void InitInput() override;
	// Frees the named-button list and the ring.
	void ShutdownInput() override;
	// The button mask of a user command; reset (non-zero) consumes the
	// pressed bits and forces up the buttons of ButtonClearMask.
	int ComputeButtonBits(int reset) override;
	void BuildCommand(int sequenceNumber, float inputSampleTime, bool active) override;
	// Lets the view follow the keys between commands (a scratch command,
	// dropped afterwards; the keys' edge bits are consumed).
	void SampleMouseExtra(float inputSampleTime, bool active) override;
	// Writes the command to against the command from (-1, or one not in the
	// ring: a cleared command); false, with "WARNING! User command buffer
	// overflow(%i %i), last cmd was %i bits long\n", when the writer
	// overflowed.
	bool WriteCommandDelta(CBitWriter *buffer, int from, int to, bool isNewCommand) override;
	void EncodeCommand(CBitWriter *buffer, int sequenceNumber) override;
	void DecodeCommand(CBitReader *buffer, int sequenceNumber) override;
	CUserCmd *GetCommandBySequence(int sequenceNumber) override;
	// The weapon (its entity handle) the next command switches to; null
	// clears the choice. A choice whose entity is gone stays pending.
	void SelectWeaponForCommand(C_BaseEntity *weapon) override;
	// The fraction of the frame the button was down (0.25, 0.5, 0.75 or 1.0,
	// else 0); the pressed and released bits are consumed.
	float ConsumeKeyState(KeyButton *button) override;
	// The client mode's answer (1 without one: the engine handles the key).
	int FilterKeyEvent(int down, int keyNumber, const char *binding) override;
	// A button of the named list, compared without case; null when absent.
	KeyButton *FindButton(const char *name) override;
	void ProcessControllerCommands() override {}
	// Maps the six joystick axes from "joy_advanced" and "joy_advaxis*" and
	// prints the mapping ("joyadvancedupdate" runs it too).
	void ApplyJoystickSettings() override;
	// Adds the cursor's distance from the window centre and recentres it.
	void AccumulateMouse() override;
	// Mouse button i (0..4) goes down or up as the engine's key 241 + i.
	void ReportMouseButtons(int buttonMask, int unused) override;
	void ActivateMouse() override;
	void DeactivateMouse() override;
	void ClearMouseState() override;
	float GetLookSpringValue() override;
	void GetCursorPosition(int *x, int *y, int *unclampedX, int *unclampedY) override;
	void SetCursorPosition(int x, int y) override;
	void CenterCursor() override;
	float GetPreviousForwardMove() override { return m_flPreviousForwardMove; }
	// Moves the third-person camera for the frame: the wanted angles and
	// distance from "cam_ideal*", the camera keys and the mouse drags, then
	// the camera's angles a quarter of the way toward them.
	void UpdateThirdPersonCamera() override;
	bool IsThirdPerson() override { return m_fCameraInThirdPerson; }
	// Pitch, yaw (absolute degrees) and distance.
	void GetCameraOffset(Vector &offset) override { offset = m_vecCameraOffset; }
	// Single player only; the offset starts at the view's pitch and yaw and
	// distance 30 when not yet in third person.
	void SwitchToThirdPerson() override;
	void SwitchToFirstPerson() override;
	void BeginCameraMouseMove() override;
	void EndCameraMouseMove() override;
	void BeginCameraDistanceMove() override;
	void EndCameraDistanceMove() override;
	bool IsCameraUsingMouse() override { return m_fCameraInterceptingMouse; }
	// The mouse turns the view: it is active and the camera does not take it.
	bool MouseTurnsView() const { return m_fMouseActive && !m_fCameraInterceptingMouse; }
	// Leaves third person; the view becomes orthographic ("c_orthowidth" by
	// "c_orthoheight") until the next input start-up.
	void SwitchToOrthographic(bool orthographic, float width, float height) override;
	bool IsOrthographic() override { return m_bOrthographic; }
	void GetOrthographicSize(float &width, float &height) override;
	// Keeps no per-level state (the call is recorded in the call journal).
	void OnLevelStart() override;
	void MarkButtonsForClearing(int bits) override;

private:
	struct JoystickAxis
	{
		int32 reserved;
		int32 role;
		int32 controlType;
	};
	struct NamedKeyButton
	{
		char name[32];
		KeyButton *button;
		NamedKeyButton *next;
	};

	// Half the engine's screen size (the window centre the mouse is read
	// from).
	static void EngineScreenCentre(int &x, int &y);
	// The mouse's start at input start-up ("-nomouse", "-useforcedmparms",
	// "-noforcemspd", "-noforcemaccel").
	void InitMouse();
	// Sets the forced system mouse parameters that changed.
	void CheckMouseParameters();
	// The mouse's and the joystick's part of a command.
	void MouseMove(CUserCmd *cmd);
	void JoystickMove(float sampleTime, CUserCmd *cmd);
	void AddNamedButton(const char *name, KeyButton *button);
	void ClearNamedButtons();
	void AdjustAngles(float frameTime);
	void ComputeSideMove(CUserCmd *cmd);
	void ComputeUpwardMove(CUserCmd *cmd);
	void ComputeForwardMove(CUserCmd *cmd);
	// The ring's command of the number, or the cleared command when absent.
	const CUserCmd &CommandOrCleared(int sequenceNumber);

	// The mouse.
	uint8 m_fMouseInitialized = 0;
	uint8 m_fMouseActive = 0;
	uint8 m_fJoystickAdvancedInit = 0;
	int32 m_nMouseButtons = 0;
	int32 m_nPreviousMouseButtons = 0;
	float m_flAccumulatedMouseX = 0.0f;
	float m_flAccumulatedMouseY = 0.0f;
	float m_flPreviousMouseX = 0.0f;
	float m_flPreviousMouseY = 0.0f;
	uint8 m_fRestoreSPI = 0;
	int32 m_rgOrigMouseParms[3] = {};
	int32 m_rgNewMouseParms[3] = {};
	uint8 m_rgCheckMouseParam[3] = {};
	uint8 m_fMouseParmsValid = 0;
	// The joystick's axes, X, Y, Z, R, U, V.
	JoystickAxis m_rgAxes[6] = {};
	NamedKeyButton *m_pNamedButtons = nullptr;
	// The third-person camera.
	uint8 m_fCameraInterceptingMouse = 0;
	uint8 m_fCameraInThirdPerson = 0;
	uint8 m_fCameraMovingWithMouse = 0;
	Vector m_vecCameraOffset{0.0f, 0.0f, 0.0f};
	uint8 m_fCameraDistanceMove = 0;
	int32 m_nCameraOldX = 0;
	int32 m_nCameraOldY = 0;
	uint8 m_bOrthographic = 0;
	float m_flPreviousForwardMove = 0.0f;
	CUserCmd *m_pCommands = nullptr;
	CBaseHandle m_hSelectedWeapon;
};

// The client's input object (the game's CZYRInput).
extern CInput *input;

// Registered here, read by the mouse, the joystick and the local player.
extern ConVar cl_mouselook;
extern ConVar developer;
extern ConVar sensitivity;
extern ConVar joy_autosprint;

