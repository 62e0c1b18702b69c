// vgui::Button: a label the mouse or the keyboard activates, which then
// posts its action message to its action-signal targets. It keeps the
// armed (mouse over, or Enter/Space held), selected (between press and
// release, or switched on) and depressed (drawn pushed in) states that pick
// its colours and border, takes part in a dialog's default-button protocol
// ("DefaultButtonSet", "CurrentDefaultButtonSet"), and reads and writes
// "command", "default" and "selected" in layout records.
//
// Activation modes: 0 fires on a press followed by a release over the
// button, 1 on the press, 2 on the release. A command "url <address>" whose
// address holds "://" also asks the system service to "open" the address.
// Sounds are file names kept in one symbol pool shared by every button.
#pragma once

#include "panels/label.h"

namespace vgui
{
class Button : public Label
{
public:
	// State flags.
	enum
	{
		ARMED = 0x001,
		DEPRESSED = 0x002,
		FORCE_DEPRESSED = 0x004,
		FOCUS_BORDER_SWITCHING = 0x008,
		CAPTURE_ON_PRESS = 0x010,
		KEY_HELD = 0x020,
		DEFAULT_BUTTON = 0x040,
		SELECTED = 0x080,
		FOCUS_BOX = 0x100,
	};
	enum ActivationMode
	{
		ACTIVATE_ONPRESSEDANDRELEASED = 0,
		ACTIVATE_ONPRESSED = 1,
		ACTIVATE_ONRELEASED = 2,
	};

	Button(Panel *parent, const char *name, const char *text, Panel *target = nullptr, const char *command = nullptr);
	Button(Panel *parent, const char *name, const wchar *text, Panel *target = nullptr, const char *command = nullptr);
	~Button() override;

	static const char *StaticClassName() { return "Button"; }

	virtual void SetArmedState(bool state);
	virtual bool IsArmedState() { return (m_StateFlags & ARMED) != 0; }
	virtual bool IsDepressedState() { return (m_StateFlags & DEPRESSED) != 0; }
	virtual void SetForcedDepressed(bool state);
	virtual void UpdateDepressedState();
	virtual void SetSelectedState(bool state);
	virtual bool IsSelectedState() { return (m_StateFlags & SELECTED) != 0; }
	virtual void SetCaptureMouseOnPress(bool state) { SetStateFlag(CAPTURE_ON_PRESS, state); }
	virtual bool CapturesMouseOnPress() { return (m_StateFlags & CAPTURE_ON_PRESS) != 0; }
	virtual void PressButton();
	virtual void Hotkey() { PressButton(); }
	virtual void SetMouseButtonClickable(MouseCode code, bool state);
	virtual bool IsMouseButtonClickable(MouseCode code);
	virtual void SetActivationMode(int mode) { m_ActivationMode = mode; }
	virtual void SendActionMessage();
	virtual bool CanBeDefaultButton() { return true; }
	virtual void SetAsDefaultButton(int state);
	virtual void SetAsCurrentDefaultButton(int state);
	virtual void SetFocusBordersEnabled(bool state);
	virtual void SetNormalColors(Color text, Color background);
	virtual void SetArmedColors(Color text, Color background);
	virtual void SetDepressedColors(Color text, Color background);
	virtual Color CurrentTextColor();
	virtual Color CurrentBackgroundColor();
	virtual void SetNormalBorder(IBorder *border);
	virtual void SetDepressedBorder(IBorder *border);
	virtual void SetKeyFocusBorder(IBorder *border);
	virtual void SetActionMessage(KeyValues *message);
	virtual void SetActionCommand(const char *command);
	virtual KeyValues *ActionMessage() { return m_pActionMessage; }
	virtual void PaintFocusRectangle(int x0, int y0, int x1, int y1);
	virtual IBorder *ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus);
	// "SetState": selected when state is not 0.
	virtual void SetState(int state);

	void SetArmedSound(const char *file) { m_ArmedSound = PoolSound(file); }
	void SetDepressedSound(const char *file) { m_DepressedSound = PoolSound(file); }
	void SetReleasedSound(const char *file) { m_ReleasedSound = PoolSound(file); }
	bool IsFocusBoxShown() { return (m_StateFlags & FOCUS_BOX) != 0; }
	void ShowFocusBox(bool state) { SetStateFlag(FOCUS_BOX, state); }
	bool IsDefaultButtonState() const { return (m_StateFlags & DEFAULT_BUTTON) != 0; }
	int ActivationModeOf() const { return m_ActivationMode; }

	// Panel and label overrides.
	bool AnswerInfoRequest(KeyValues *request) override;
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void ApplyControlSettings(KeyValues *record) override;
	void WriteControlSettings(KeyValues *record) override;
	const char *SettingsDescription() override;
	void HandleSetFocus() override;
	void HandleKillFocus() override;
	void HandleCursorEntered() override;
	void HandleCursorExited() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override { HandleMousePressed(code); }
	void HandleMouseReleased(MouseCode code) override;
	void HandleKeyCodePressed(KeyCode code) override;
	void HandleKeyCodeReleased(KeyCode code) override;
	void PaintContents() override;
	void DoLayout() override;
	void SizeToContent() override;

private:
	void Construct(Panel *target, const char *command);
	void SetStateFlag(int flag, bool state)
	{
		m_StateFlags = static_cast<unsigned short>(state ? (m_StateFlags | flag) : (m_StateFlags & ~flag));
	}
	void PlayPooledSound(short sound);
	// Sets the shared default-button flag; when it is set, posts message to
	// the parent with "button" = this button.
	void ChangeDefaultState(int state, const char *message);
	static short PoolSound(const char *file);

	unsigned short m_StateFlags;
	uint32 m_ClickableMask;
	KeyValues *m_pActionMessage;
	int m_ActivationMode;
	IBorder *m_pNormalBorder, *m_pDepressedBorder, *m_pKeyFocusBorder;
	Color m_NormalText, m_NormalBackground;
	Color m_ArmedText, m_ArmedBackground;
	Color m_DepressedText, m_DepressedBackground;
	Color m_FocusRectColor;
	short m_ArmedSound, m_DepressedSound, m_ReleasedSound;
	bool m_bSelectionSaved;
};
} // namespace vgui
