// The input services the host hands to the client library: the input
// system and the game UI's key queries. The host has no keyboard, mouse or
// joystick device: a test (or a console command of a test run) says whether
// a joystick is present and sets its axis values; rumble stops are counted.
#pragma once

#include "engine/igameuifuncs.h"
#include "engine/iinputsystem.h"
#include "host/core/hostapi.h"

class HOST_API CHostGameUIFuncs final : public IGameUIFuncs
{
};

class HOST_API CHostInputSystem final : public IInputSystem
{
public:
	bool IsJoystickPresent() override { return m_bJoystick; }
	int GetAnalogValue(int code) override
	{
		return m_bJoystick && code >= JOYSTICK_AXIS_X && code <= JOYSTICK_AXIS_V ? m_Axes[code - JOYSTICK_AXIS_X] : 0;
	}
	void StopRumble() override { ++m_nRumbleStops; }

	void SetJoystickPresent(bool present) { m_bJoystick = present; }
	// Values are held within -32768 .. 32767; other codes are ignored.
	void SetAnalogValue(int code, int value)
	{
		if (code < JOYSTICK_AXIS_X || code > JOYSTICK_AXIS_V)
			return;
		m_Axes[code - JOYSTICK_AXIS_X] = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
	}
	int RumbleStops() const { return m_nRumbleStops; }

private:
	bool m_bJoystick = false;
	int m_Axes[6] = {};
	int m_nRumbleStops = 0;
};
