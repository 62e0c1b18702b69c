// vgui::Frame: the toolkit's top-level window. An editable panel made into
// a popup, with a caption bar (title, caption buttons), eight resize grips
// and a caption grip that moves it. Created hidden; a layout record never
// changes its visibility. It can be shown application-modal (Escape closes
// it when the drawing surface has feature 3), flashes its window, stores
// its place and size in the per-user configuration, and changes its look on
// the second consecutive think that sees a focus change (a change lasting
// one think changes nothing). Alt+F4 posts "CloseFrameButtonPressed",
// which closes it through the "Close" command.
#pragma once

#include "panels/editablepanel.h"
#include "panels/framegrips.h"
#include "panels/textimage.h"

namespace vgui
{
class Frame : public EditablePanel
{
public:
	Frame(Panel *parent, const char *name, bool showTaskbarIcon = true);
	~Frame() override;

	static const char *StaticClassName() { return "Frame"; }

	virtual void SetTitleWide(const wchar *title, bool surfaceTitle);
	virtual void SetTitle(const char *title, bool surfaceTitle);
	virtual void BringUp();
	virtual void BringUpMinimized();
	virtual void Close() { HandleClose(); }
	virtual void CloseModal();
	virtual void SetFrameValueA(bool deleteOnClose) { m_bDeleteOnClose = deleteOnClose; }
	virtual void CentreOnScreen();
	virtual void SetMovable(bool state) { m_bMovable = state; }
	virtual bool IsMovable() { return m_bMovable; }
	virtual void SetSizable(bool state);
	virtual bool IsSizable() { return m_bSizable; }
	virtual void ShowMenuButton(bool state);
	virtual void ShowMinimizeButton(bool state);
	virtual void ShowMaximizeButton(bool state);
	virtual void ShowMinimizeToTrayButton(bool state);
	virtual void ShowCloseButton(bool state);
	virtual bool IsWindowMinimized();
	virtual void StartFlashing();
	virtual void StopFlashing();
	// The system button's menu: Minimize, Maximize and Close, each enabled
	// while its caption button is shown; made on first need.
	virtual Menu *CreateSystemMenu();
	virtual void SetSystemMenu(Menu *menu);
	virtual void ShowCaptionBar(bool state);
	virtual void SetFrameValueB(bool clipToScreen) { m_bClipToScreen = clipToScreen; }
	virtual bool FrameValueB() { return m_bClipToScreen; }
	virtual void UseSmallCaption(bool state);
	virtual bool UsesSmallCaption() { return m_bSmallCaption; }
	virtual int EdgeGripThickness() { return m_bSmallCaption ? 3 : 5; }
	virtual int CornerGripSize() { return m_bSmallCaption ? 6 : 8; }
	virtual int CaptionSizeValueC() { return m_bSmallCaption ? 12 : 18; }
	virtual int CaptionSizeValueD() { return m_bSmallCaption ? 12 : 23; }
	virtual void LoadSettingsAndFocus(const char *fileName, const char *pathId = nullptr);
	virtual void ShowModal();
	virtual void HandleCloseFinished() {}
	virtual void Minimize();
	virtual void HandleMinimizedToTray() {}
	virtual void HandleCloseFrameButtonPressed() { HandleCommand("Close"); }
	// A subclass that places the frame for a configuration without a
	// position answers true.
	virtual bool FrameQueryA(int &x, int &y, int &wide, int &tall) { return false; }
	virtual void ClientArea(int &x, int &y, int &wide, int &tall);
	virtual void HandleSetTitle(const char *text) { SetTitle(text, true); }
	virtual void FlashWindow();
	void HandleDialogVariables(KeyValues *variables);

	// Panel and editable-panel overrides.
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override;
	void ApplyUserConfig(KeyValues *record) override;
	void WriteUserConfig(KeyValues *record) override;
	bool HasUserConfig() override { return true; }
	void HandleCommand(const char *command) override;
	void HandleThink() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void HandleKeyTyped(wchar character) override;
	void HandleKeyCodeReleased(KeyCode code) override {}
	void HandleKeyFocusTicked() override {}
	void PaintBackdrop() override;
	void DoLayout() override;
	void HandleScreenSizeChanged(int oldWide, int oldTall) override;
	void HandleClose() override;

	void UpdateGripCursors();
	void ScaleFrameButton(Button *button);
	void ApplyFocusLook(bool focused);
	void CompleteClose();
	void SetMenuButtonResponsive(bool state);
	void SetPassKeysToParent(bool state) { m_bPassKeysToParent = state; }
	bool PassesKeysToParent() const { return m_bPassKeysToParent; }
	bool HasFocusLook() const { return m_bHasFocus; }
	bool IsFlashing() const { return m_bFlashing; }
	bool IsCaptionVisible() const { return m_bCaptionVisible; }
	TextImage *TitleImage() { return m_pTitle; }

	enum Grip
	{
		GRIP_TOP,
		GRIP_BOTTOM,
		GRIP_LEFT,
		GRIP_RIGHT,
		GRIP_TOP_LEFT,
		GRIP_TOP_RIGHT,
		GRIP_BOTTOM_LEFT,
		GRIP_BOTTOM_RIGHT,
		GRIP_CAPTION,
		GRIP_COUNT
	};
	enum CaptionButton
	{
		BUTTON_MINIMIZE,
		BUTTON_MAXIMIZE,
		BUTTON_MINIMIZE_TO_TRAY,
		BUTTON_CLOSE,
		BUTTON_COUNT
	};
	GripPanel *GripOf(int grip) { return grip >= 0 && grip < GRIP_COUNT ? m_pGrips[grip] : nullptr; }
	FrameButton *CaptionButtonOf(int button) { return button >= 0 && button < BUTTON_COUNT ? m_pButtons[button] : nullptr; }
	FrameSystemButton *SystemButton() { return m_pSystemButton; }

private:
	// Asks this module's topmost panels at or below an engine panel to
	// reapply their schemes.
	void ReapplySchemesBelow(EnginePanel panel);
	// Leaves the application-modal state when the frame holds it, bringing
	// back the panel that held it before.
	void ReleaseModal();
	// The scale of proportional caption buttons.
	float CaptionScale();

	Color m_CaptionColor, m_InactiveCaptionColor, m_TitleColor, m_InactiveTitleColor;
	Color m_FocusedBackground, m_UnfocusedBackground;
	TextImage *m_pTitle = nullptr;
	GripPanel *m_pGrips[GRIP_COUNT] = {};
	FrameButton *m_pButtons[BUTTON_COUNT] = {};
	FrameSystemButton *m_pSystemButton = nullptr;
	Menu *m_pSystemMenu = nullptr;
	bool m_bSizable = true;
	bool m_bMovable = true;
	bool m_bHasFocus = false;
	bool m_bFlashing = false;
	bool m_bCaptionVisible = true;
	bool m_bPreviouslyVisible = false;
	bool m_bFadingOut = false;
	float m_flTransitionEffectTime = 0.0f;       // fades and animated focus colours; 0: none
	float m_flFocusTransitionEffectTime = 0.0f;  // when not 0, focus colour changes are animated
	bool m_bDeleteOnClose = false;
	int m_ClientInsetX = 5, m_ClientInsetY = 5;
	int m_TitleInsetX = 28;
	bool m_bClipToScreen = false;
	bool m_bSmallCaption = false;
	bool m_bPassKeysToParent = false;
	bool m_bFocusChangePending = false;
	PanelHandle m_PreviousModal;
};
} // namespace vgui
