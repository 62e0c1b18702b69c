// vgui::HTML: a panel that shows a web page through an HTML window of the
// drawing surface (engine/vgui/ihtml.h). It passes its size, position,
// visibility, mouse and keys to the window, paints the window's page image,
// keeps its own two scroll bars ("HorizScrollBar", "VertScrollBar") in step
// with the page's size, and answers the window's callbacks.
//
// Navigation: every URL the window would go to is offered to the protocol
// handlers first: a URL that begins with a handler's protocol (case
// ignored) is refused and, while the handler's panel lives, sent to it as
// "CustomURL" with "url" (what follows the protocol and its "://") and
// "protocol". A protocol name of 32 characters or more is refused when it
// is added. With new windows only, a link is followed only into "_blank" or
// "_new".
//
// Offline mode: when the registry integer
// "HKEY_CURRENT_USER\Software\Rodiv\Ziziv\Offline" is 1 and the environment
// names "HTML_OFFLINE_DIR", pages are replaced by the local offline page
// (the named path, or "Ziziv\cached\offline_english.html" when that does not
// exist); a path too long for its 128 or 260 bytes is refused, never cut.
#pragma once

#include "engine/vgui/ihtml.h"
#include "panels/panel.h"

namespace vgui
{
class ScrollBar;

class HTML : public Panel, public IHTMLEvents
{
public:
	// The flag has no effect.
	HTML(Panel *parent, const char *name, bool flag = false);
	~HTML() override;

	static const char *StaticClassName() { return "HTML"; }

	virtual void OpenURL(const char *url, bool skipOffline = false);
	virtual int PassThroughFirst(const char *argument);
	virtual int PassThroughSecond(const char *argument);
	virtual int PassThroughThird(const char *argument);
	virtual int PassThroughFourth(const char *argument);
	virtual void SetScrollBarsEnabled(bool state) { m_bScrollBarsEnabled = state; }
	virtual void SetContextMenuEnabled(bool state) { m_bContextMenuEnabled = state; }
	virtual void SetNewWindowsOnly(bool state) { m_bNewWindowsOnly = state; }
	// False (with a warning) for a protocol name of 32 characters or more.
	virtual bool AddProtocolHandler(const char *protocol, Panel *target);
	virtual void ResizeWindow();
	virtual void LayoutScrollBars(int wide, int tall);
	virtual void HandleSliderMoved();

	// A timed repaint every interval (milliseconds; 0 none).
	void SetRefreshInterval(int milliseconds);
	void StopRefresh();
	ScrollBar *HorizontalScrollBar() { return m_pHorizontalBar; }
	ScrollBar *VerticalScrollBar() { return m_pVerticalBar; }
	int RightReserve() const { return m_RightReserve; }
	int BottomReserve() const { return m_BottomReserve; }
	bool IsPageChanged() const { return m_bPageChanged; }
	IHTMLWindow *Window() { return m_pWindow; }

	// IHTMLEvents
	bool AllowNavigation(const char *url, const char *target, bool first) override;
	void HandleLoadFinished(const char *url) override;
	void HandleNoticeWithTwoValues(const char *first, const char *second) override {}
	void HandleNoticeWithOneValue(const char *value) override {}
	void HandlePageChanged() override;
	void HandleLinkEntered() override;
	void HandleLinkExited() override;

	// Panel overrides.
	PanelMessageMap *ClassMessageMap() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	void SetVisibleState(bool state) override;
	void HandleMoved() override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleTick() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	void HandleMouseReleased(MouseCode code) override;
	void HandleMouseWheeled(int delta) override;
	void HandleKeyCodePressed(KeyCode code) override;
	void HandleKeyTyped(wchar character) override {}
	void PaintBackdrop() override;
	void DoLayout() override;

private:
	struct ProtocolHandler
	{
		PanelHandle m_Target;
		char m_Protocol[32];
	};
	// Whether the surface draws HTML windows itself (feature 7).
	bool SurfaceDrawsHTML();
	void RepaintUnlessDirect();
	void BorderInsets(int &left, int &top, int &right, int &bottom);
	// The page marked changed and repainted (unless the surface draws it).
	void PageChanged();

	IHTMLWindow *m_pWindow = nullptr;
	IImage *m_pPageImage = nullptr;
	ScrollBar *m_pHorizontalBar = nullptr;
	ScrollBar *m_pVerticalBar = nullptr;
	int m_CursorX = 0, m_CursorY = 0;
	int m_NextRefreshTime = 0;
	int m_RefreshInterval = 0;
	int m_HorizontalOffset = 0, m_VerticalOffset = 0;
	int m_RightReserve = 0, m_BottomReserve = 0;
	bool m_bPageChanged = true;
	bool m_bScrollBarsEnabled = true;
	bool m_bContextMenuEnabled = true;
	bool m_bNewWindowsOnly = false;
	bool m_bShowAfterLayout = false;
	CUtlVector<ProtocolHandler> m_ProtocolHandlers;
};
} // namespace vgui
