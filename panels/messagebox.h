// vgui::MessageBox: a small frame with a title, one line of text, an OK
// button ("#MessageBox_OK", command "OnOk") and an optional Cancel button
// ("#MessageBox_Cancel", "OnCancel", hidden at first). It sizes itself to
// its text (the text plus 100 pixels each way, at least room for both
// buttons) and is centred on the screen or over another frame. A button
// sends its configured message (when there is one) to the box's
// action-signal targets and closes the box, which deletes itself (unless
// it is kept open); any other command only closes it. Shown modally it
// holds the application-modal input until it closes.
//
// The frame it is centred over is held by handle: a frame deleted while
// the box is open leaves the box centred on the screen.
#pragma once

#include "panels/frame.h"

namespace vgui
{
class Button;
class Label;

class MessageBox : public Frame
{
public:
	MessageBox(const char *title, const char *text, Panel *parent = nullptr);
	MessageBox(const wchar *title, const wchar *text, Panel *parent = nullptr);
	~MessageBox() override;

	static const char *StaticClassName() { return "MessageBox"; }

	virtual void ShowModalOver(Frame *frameOver = nullptr);
	virtual void ShowOver(Frame *frameOver = nullptr);
	// Takes the record.
	virtual void SetOkMessage(KeyValues *message);
	// OK sends "Command" with this "command".
	virtual void SetOkCommand(const char *command);
	virtual void ShowOkButton(bool state);
	virtual void SetOkTextWide(const wchar *text);
	virtual void SetOkText(const char *text);
	virtual void KeepOpenWithCloseButton(bool state);
	virtual void HandleShutdownRequest();

	void SetCancelMessage(KeyValues *message);
	void ShowCancelButton(bool state);
	void SetCancelText(const char *text);
	void SetCancelTextWide(const wchar *text);
	Button *OkButton() { return m_pOkButton; }
	Button *CancelButton() { return m_pCancelButton; }
	Label *MessageLabel() { return m_pMessageLabel; }

	PanelMessageMap *ClassMessageMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleCommand(const char *command) override;
	void DoLayout() override;

private:
	void InitButtons();
	void RegisterClass();

	Button *m_pOkButton = nullptr;
	Button *m_pCancelButton = nullptr;
	Label *m_pMessageLabel = nullptr;
	KeyValues *m_pOkMessage = nullptr;
	KeyValues *m_pCancelMessage = nullptr;
	PanelHandle m_FrameOver;
	bool m_bKeepOpen = false;
};
} // namespace vgui
