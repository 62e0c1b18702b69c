// CHudChat as the client mode reaches it: chat lines printed to the console
// (until the chat panel is built, nothing draws them), and the say prompt's
// state (the message mode, the prompt text, the input line and whether it
// is shown), which the client mode opens on "messagemode" and "say".
#pragma once

#include <string>

#include "client/hud/hudelement.h"

class CHudChat : public CHudElement
{
public:
	explicit CHudChat(const char *elementName) : CHudElement(elementName) {}
	const char *ElementClassName() override { return "CHudChat"; }

	// printf-style; the line goes to the console as it is.
	void Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// A level starts (its map name) or ends: the chat forgets its prompt.
	void LevelInit(const char *mapName);
	void LevelShutdown();

	// The say prompt: 1 everyone, 2 the team; 0 while it is closed.
	void SetMessageMode(int mode) { m_nMessageMode = mode; }
	int GetMessageMode() const { return m_nMessageMode; }
	void ClearInput() { m_Input.clear(); }
	const std::string &InputText() const { return m_Input; }
	void SetPrompt(const char *prompt) { m_Prompt = prompt ? prompt : ""; }
	const std::string &Prompt() const { return m_Prompt; }
	// Shows the input line with keyboard input and the focus on it.
	void ShowInput() { m_bInputVisible = true; }
	bool IsInputVisible() const { return m_bInputVisible; }

private:
	int m_nMessageMode = 0;
	std::string m_Input;
	std::string m_Prompt;
	bool m_bInputVisible = false;
};
