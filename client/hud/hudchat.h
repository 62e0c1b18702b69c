// CHudChat: the game's chat window over the chat base. It shows the server's
// "SayText" (a player's chat: the sender's name in the sender's colour, the
// rest in orange) and "TextMsg" (notify, console, chat or centre lines from
// title texts and up to four parameters), fades both colours over a line's
// last second and plays "HudChat.Message" for each line.
#pragma once

#include "client/hud/basehudchat.h"

class CBitReader;

class CHudChatLine : public CBaseHudChatLine
{
public:
	CHudChatLine(vgui::Panel *parent, const char *name) : CBaseHudChatLine(parent, name) {}
	void ApplyScheme(vgui::IScheme *scheme) override;
	// Only the last second fades: the name part in its colour, the rest orange.
	void UpdateFade() override;
	void SetNameColour(Color colour) { m_NameColour = colour; }
	Color NameColour() const { return m_NameColour; }

private:
	Color m_NameColour;
};

class CHudChatInputLine : public CBaseHudChatInputLine
{
public:
	CHudChatInputLine(CBaseHudChat *parent, const char *name) : CBaseHudChatInputLine(parent, name) {}
	void ApplyScheme(vgui::IScheme *scheme) override;
};

class CHudChat : public CBaseHudChat
{
public:
	explicit CHudChat(const char *elementName);
	const char *ElementClassName() override { return "CHudChat"; }
	static const char *StaticClassName() { return "CHudChat"; }
	vgui::PanelMessageMap *ClassMessageMap() override;

	void InitElement() override;
	void ResetElement() override {}
	void CreateChatInputLine() override;
	void CreateChatLines() override;
	void ChatPrintf(int playerIndex, const char *format, ...) override __attribute__((format(printf, 3, 4)));
	int ChatInputOffset() override;
	void ApplyScheme(vgui::IScheme *scheme) override;

	void HandleSayText(CBitReader &message);
	void HandleTextMsg(CBitReader &message);
	// The colour of a sender's name: light green for the console (0), the
	// team's colour for a connected player of team 2 or 3, else orange.
	static Color SenderColour(int playerIndex);

private:
	static void HandleSayTextMessage(CBitReader &message);
	static void HandleTextMsgMessage(CBitReader &message);
};
