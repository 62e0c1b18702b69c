// The engine's input system (keyboard, mouse and joystick devices): what the
// client asks of the joystick and the controllers' rumble.
#pragma once

#define INPUT_SYSTEM_INTERFACE_VERSION "InputSystemVersion001"

// Joystick axis codes, X to V.
enum
{
	JOYSTICK_AXIS_X = 3,
	JOYSTICK_AXIS_Y,
	JOYSTICK_AXIS_Z,
	JOYSTICK_AXIS_R,
	JOYSTICK_AXIS_U,
	JOYSTICK_AXIS_V,
};

class IInputSystem
{
public:
	// Whether a joystick is connected.
	virtual bool IsJoystickPresent() = 0;
	// The analog value of an axis code (-32768 .. 32767); 0 for other codes
	// or without a joystick.
	virtual int GetAnalogValue(int code) = 0;
	// Stops every controller motor.
	virtual void StopRumble() = 0;

protected:
	~IInputSystem() = default;
};
