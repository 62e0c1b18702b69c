#include "panels/messagebox.h"

#include <algorithm>

#include "panels/button.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
void MessageBox::RegisterClass()
{
	static bool s_bRegistered = [] {
		ChainPanelMessageMap("MessageBox", "Frame", &MessageBox::StaticClassName);
		AddPanelMessageEntry(
			FindOrAddPanelMessageMap("MessageBox"), "ShutdownRequest", &MessageBox::HandleShutdownRequest, 0);
		return true;
	}();
	(void)s_bRegistered;
}

MessageBox::MessageBox(const char *title, const char *text, Panel *parent) : Frame(parent, nullptr, false)
{
	RegisterClass();
	SetTitle(title, true);
	m_pMessageLabel = new Label(this, nullptr, text ? text : "");
	InitButtons();
}

MessageBox::MessageBox(const wchar *title, const wchar *text, Panel *parent) : Frame(parent, nullptr, false)
{
	RegisterClass();
	SetTitleWide(title, true);
	m_pMessageLabel = new Label(this, nullptr, text ? text : u"");
	InitButtons();
}

MessageBox::~MessageBox()
{
	if (m_pOkMessage)
		m_pOkMessage->Destroy();
	if (m_pCancelMessage)
		m_pCancelMessage->Destroy();
}

PanelMessageMap *MessageBox::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("MessageBox");
	return s_pMap;
}

void MessageBox::InitButtons()
{
	SetFrameValueA(true);
	m_FrameOver.Assign(nullptr);
	SetMenuButtonResponsive(false);
	ShowMinimizeButton(false);
	ShowCloseButton(false);
	SetSizable(false);
	m_pOkButton = new Button(this, nullptr, "#MessageBox_OK");
	m_pOkButton->SetActionCommand("OnOk");
	m_pOkButton->AddActionTarget(this);
	m_pCancelButton = new Button(this, nullptr, "#MessageBox_Cancel");
	m_pCancelButton->SetActionCommand("OnCancel");
	m_pCancelButton->AddActionTarget(this);
	m_pCancelButton->SetVisibleState(false);
	m_pOkMessage = m_pCancelMessage = nullptr;
	m_bKeepOpen = false;
}

void MessageBox::ShowOver(Frame *frameOver)
{
	m_FrameOver.Assign(frameOver);
	SetVisibleState(true);
	SetEnabledState(true);
	BringToFront();
	if (m_pOkButton->IsVisibleState())
		m_pOkButton->RequestFocusHere(0);
	else
		RequestFocusHere(0);
	RequestLayout(false, false);
}

void MessageBox::ShowModalOver(Frame *frameOver)
{
	ShowOver(frameOver);
	InputService()->SetAppModalSurface(GetEnginePanel());
}

void MessageBox::SetOkMessage(KeyValues *message)
{
	if (m_pOkMessage)
		m_pOkMessage->Destroy();
	m_pOkMessage = message;
}

void MessageBox::SetOkCommand(const char *command)
{
	SetOkMessage(new KeyValues("Command", "command", command ? command : ""));
}

void MessageBox::SetCancelMessage(KeyValues *message)
{
	if (m_pCancelMessage)
		m_pCancelMessage->Destroy();
	m_pCancelMessage = message;
}

void MessageBox::ShowOkButton(bool state)
{
	m_pOkButton->SetVisibleState(state);
}

void MessageBox::ShowCancelButton(bool state)
{
	m_pCancelButton->SetVisibleState(state);
	RequestLayout(false, false);
}

void MessageBox::SetOkText(const char *text)
{
	m_pOkButton->AssignText(text);
	RequestLayout(false, false);
}

void MessageBox::SetOkTextWide(const wchar *text)
{
	m_pOkButton->AssignWideText(text);
	RequestLayout(false, false);
}

void MessageBox::SetCancelText(const char *text)
{
	m_pCancelButton->AssignText(text);
	RequestLayout(false, false);
}

void MessageBox::SetCancelTextWide(const wchar *text)
{
	m_pCancelButton->AssignWideText(text);
	RequestLayout(false, false);
}

void MessageBox::KeepOpenWithCloseButton(bool state)
{
	ShowCloseButton(state);
	m_bKeepOpen = state;
}

void MessageBox::HandleShutdownRequest()
{
	PostMessageToPanel(this, new KeyValues("Close"));
}

void MessageBox::HandleCommand(const char *command)
{
	const char *text = command ? command : "";
	KeyValues *message = nullptr;
	if (V_CompareNoCase(text, "OnOk") == 0)
		message = m_pOkMessage;
	else if (V_CompareNoCase(text, "OnCancel") == 0)
		message = m_pCancelMessage;
	if (message)
		SignalActionTargets(message->Duplicate());
	if (!m_bKeepOpen)
		HandleShutdownRequest();
}

void MessageBox::ApplyScheme(IScheme *scheme)
{
	Frame::ApplyScheme(scheme);
	int labelWide = 0, labelTall = 0;
	m_pMessageLabel->ContentSize(labelWide, labelTall);
	m_pMessageLabel->Resize(labelWide, labelTall);
	const int wide = labelWide + 100, tall = labelTall + 100;
	Resize(wide, tall);
	// The frame over is held by handle: once it is gone the box centres on
	// the screen.
	if (Panel *over = m_FrameOver.Resolve())
	{
		int x = 0, y = 0, w = 0, h = 0;
		over->GetPlacement(x, y, w, h);
		MoveTo(x + (w - wide) / 2, y + (h - tall) / 2);
	}
	else
	{
		int screenWide = 0, screenTall = 0;
		SurfaceService()->GetScreenSize(screenWide, screenTall);
		MoveTo((screenWide - wide) / 2, (screenTall - tall) / 2);
	}
}

void MessageBox::DoLayout()
{
	int x = 0, y = 0, w = 0, h = 0;
	ClientArea(x, y, w, h);
	const int right = x + w, bottom = y + h;

	int contentWide = 0, contentTall = 0;
	m_pOkButton->ContentSize(contentWide, contentTall);
	const int okWide = std::max(m_pOkButton->Width(), contentWide + 10);
	const int okTall = std::max(m_pOkButton->Height(), contentTall + 10);
	m_pOkButton->Resize(okWide, okTall);
	int cancelWide = 0;
	if (m_pCancelButton->IsVisibleState())
	{
		m_pCancelButton->ContentSize(contentWide, contentTall);
		cancelWide = std::max(m_pCancelButton->Width(), contentWide + 10);
		const int cancelTall = std::max(m_pCancelButton->Height(), contentTall + 10);
		m_pCancelButton->Resize(cancelWide, cancelTall);
	}

	const int labelWide = m_pMessageLabel->Width();
	const int wide = std::max({Width(), labelWide + 100, 2 * (okWide + cancelWide) + 30});
	SetWidth(wide);

	m_pMessageLabel->MoveTo(x + right / 2 - labelWide / 2, y + 15);
	const int buttonY = bottom - okTall - 15;
	if (!m_pCancelButton->IsVisibleState())
		m_pOkButton->MoveTo(x + right / 2 - okWide / 2, buttonY);
	else
	{
		m_pOkButton->MoveTo(x + right / 4 - okWide / 2, buttonY);
		// Cancel is placed with OK's size, as it always has been: the row
		// stays symmetric whatever the Cancel text.
		m_pCancelButton->MoveTo(x + 3 * right / 4 - okWide / 2, buttonY);
	}
	Frame::DoLayout();
}
} // namespace vgui
