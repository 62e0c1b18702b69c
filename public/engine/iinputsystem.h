// The engine's input system (keyboard, mouse and joystick devices).
// No operation of it is called by the libraries yet.
#pragma once

#define INPUT_SYSTEM_INTERFACE_VERSION "InputSystemVersion001"

class IInputSystem
{
protected:
	~IInputSystem() = default;
};
