// The three text overlays the engine and the HUD print through, each a
// static owner of one full-screen panel made under the engine's overlay
// parent (CreateGlobalOverlays):
// - the centre print (g_pCenterPrint, also the interface "VCENTERPRINT002"):
//   one centred line in the upper middle of the screen, shown for
//   "scr_centertime" seconds of game time;
// - the message characters (g_pMessageChars): a pool of 1024 short-lived
//   strings drawn at screen positions until their time runs out;
// - the text messages (g_pTextMessage): positioned, coloured characters the
//   HUD's message element lays down each frame, emptied after each paint.
// Every operation does nothing (or answers its neutral value) while the
// owner has no panel.
#pragma once

#include "engine/vgui/vguitypes.h"
#include "tier0/platform.h"

namespace vgui
{
class Panel;
}

#define VCENTERPRINT_INTERFACE_VERSION "VCENTERPRINT002"

// What every overlay owner answers.
class IOverlayPanelOwner
{
public:
	// The panel made, null before it is made and after it is destroyed.
	virtual vgui::Panel *OverlayPanel() = 0;

protected:
	~IOverlayPanelOwner() = default;
};

// An owner whose operations are Create and Destroy.
class IPlainOverlayOwner : public IOverlayPanelOwner
{
public:
	// Makes the overlay's panel under the parent.
	virtual void Create(vgui::EnginePanel parent) = 0;
	// Deletes the panel made, if any.
	virtual void Destroy() = 0;

protected:
	~IPlainOverlayOwner() = default;
};

class ITextMessage : public IPlainOverlayOwner
{
public:
	virtual void SetPosition(int x, int y) = 0;
	virtual void AddCharacter(int r, int g, int b, int a, wchar character) = 0;
	// The text's pixel width and the current font's height (0, 0 without a panel).
	virtual void MeasureText(int &wide, int &tall, const wchar *text) = 0;
	// With a table, its 256 entries of four ints (a, b, c and their sum) from
	// the font's character widths; the font's height (null: the current
	// font; 0 without a font or a panel).
	virtual int FontInfo(int *table, vgui::FontId *font) = 0;
	virtual void SetFont(vgui::FontId font) = 0;
	virtual void SetDefaultFont() = 0;
};

class ICenterPrint : public IOverlayPanelOwner
{
public:
	virtual void SetTextColour(int r, int g, int b, int a) = 0;
	// In white.
	virtual void PrintWide(const wchar *text) = 0;
	virtual void Print(const char *text) = 0;
	virtual void ColourPrintWide(int r, int g, int b, int a, const wchar *text) = 0;
	virtual void ColourPrint(int r, int g, int b, int a, const char *text) = 0;
	virtual void Clear() = 0;
	// Makes the label under the parent, destroying the one there was.
	virtual void CreateLabel(vgui::EnginePanel parent) = 0;
	// Detaches and deletes the label, if any.
	virtual void DestroyLabel() = 0;
};

class IMessageChars : public IPlainOverlayOwner
{
public:
	// Grey text in the default font until the next paint; returns the x
	// after the text (x itself when the text cannot be added).
	virtual int DrawText(int x, int y, const char *format, ...) __attribute__((format(printf, 4, 5))) = 0;
	virtual int DrawColouredTextInFont(vgui::FontId font, int x, int y, int r, int g, int b, int a,
		const char *format, ...) __attribute__((format(printf, 9, 10))) = 0;
	virtual int DrawTextInFont(vgui::FontId font, int x, int y, const char *format, ...)
		__attribute__((format(printf, 5, 6))) = 0;
	// Shown for span seconds of game time (0: one paint); the record carries
	// the message id so RemoveMessagesWithId can end it early. The text is
	// formatted into 1024 bytes, cut and terminated.
	virtual int DrawTextForTime(float span, vgui::FontId font, int x, int y, int r, int g, int b, int a,
		int messageId, const char *format, ...) __attribute__((format(printf, 11, 12))) = 0;
	virtual void RemoveMessagesWithId(int messageId) = 0;
	virtual void MeasureString(vgui::FontId font, int &wide, int &tall, const char *format, ...)
		__attribute__((format(printf, 5, 6))) = 0;
	virtual void RemoveAllMessages() = 0;
};

extern ITextMessage *g_pTextMessage;
extern ICenterPrint *g_pCenterPrint;
extern IMessageChars *g_pMessageChars;
