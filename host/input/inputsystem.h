// The input services the host hands to the client library: the input
// system and the game UI's key queries. The host has no keyboard, mouse or
// joystick device: a test (or a console command of a test run) says whether
// a joystick is present and sets its axis values; rumble stops are counted.
//
// The bind table: one command text per key code ("bind <KEY_name>
// <command>"; defaults in cfg/config_default.cfg). A key that no panel
// takes goes through the client library's key filter and, unless the filter
// swallows it, its binding runs (CEngineHost::RunKeyBinding, keybindings.cpp).
#pragma once

#include <string>

#include "engine/igameuifuncs.h"
#include "engine/iinputsystem.h"
#include "engine/vgui/keycode.h"
#include "host/core/hostapi.h"

class HOST_API CHostGameUIFuncs final : public IGameUIFuncs
{
public:
	int KeyCodeForBinding(const char *binding) override;

	// An empty text unbinds; codes outside 1 .. KEY_LAST are ignored.
	void SetBinding(int code, const char *command);
	// The key's command, "" when none (or for a code outside the table).
	const char *BindingOf(int code) const;

private:
	std::string m_Bindings[vgui::KEY_COUNT];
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
