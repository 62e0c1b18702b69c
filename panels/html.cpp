/*
 * Shows a web page in a panel by driving a browser window made by the surface, and adds scroll
 * bars, offline pages and protocol handlers around it. Page events and size changes run
 * LayoutScrollBars, which compares the page with the panel and stores the strips reserved for the
 * bars, and then ResizeWindow, which reads those reserves; the order matters. m_bPageChanged marks
 * the page as new, and the next PaintBackdrop renders it again. When the surface draws HTML
 * itself, the panel leaves the page's painting to it. The window can be null, so it is tested
 * before use.
 */
#include "panels/html.h"

#include <cstdlib>
#include <cstring>

#include "engine/vgui/keycode.h"
#include "engine/vgui/vguitypes.h"
#include "panels/controls.h"
#include "panels/scrollbar.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
constexpr CursorCode kCursorDirectHTML = 15;
constexpr CursorCode kCursorHand = 14;
const char kOfflineKey[] = "HKEY_CURRENT_USER\\Software\\Rodiv\\Ziziv\\Offline";
} // namespace

HTML::HTML(Panel *parent, const char *name, bool flag) : Panel(parent, name)
{
	(void)flag;
	static bool s_bRegistered = [] {
		ChainPanelMessageMap("HTML", "Panel", &HTML::StaticClassName);
		// Brings the bars' message to HandleSliderMoved; LayoutScrollBars also posts it to this
		// panel itself.
		AddPanelMessageEntry(FindOrAddPanelMessageMap("HTML"), "ScrollBarSliderMoved", &HTML::HandleSliderMoved, 0);
		return true;
	}();
	(void)s_bRegistered;
	m_pWindow = SurfaceService() ? SurfaceService()->CreateHTMLWindow(this, GetEnginePanel()) : nullptr;
	if (SurfaceDrawsHTML())
		SetCursorShape(kCursorDirectHTML);
	m_pHorizontalBar = new ScrollBar(this, "HorizScrollBar", false);
	m_pHorizontalBar->SetVisibleState(false);
	m_pHorizontalBar->AddActionTarget(this);
	m_pVerticalBar = new ScrollBar(this, "VertScrollBar", true);
	m_pVerticalBar->SetVisibleState(false);
	m_pVerticalBar->AddActionTarget(this);
	SetEnabledState(true);
	// This class's own SetVisibleState would also lay out the bars and show the window; here those
	// steps follow one by one.
	Panel::SetVisibleState(true);
	LayoutScrollBars(Width(), Height());
	ResizeWindow();
	if (m_pWindow)
	{
		// Shown now, the window could appear with bounds the pending layout is about to change, so
		// DoLayout shows it instead.
		if (IsLayoutPending())
			m_bShowAfterLayout = true;
		else
			m_pWindow->SetVisible(true);
	}
}

HTML::~HTML()
{
	// Without a surface (the library is going) the window went with it.
	if (m_pWindow && SurfaceService())
		SurfaceService()->DeleteHTMLWindow(m_pWindow);
	m_pWindow = nullptr;
	m_ProtocolHandlers.Purge();
}

PanelMessageMap *HTML::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("HTML");
	return s_pMap;
}

bool HTML::SurfaceDrawsHTML()
{
	return SurfaceService()->SupportsFeature(ISurface::FEATURE_DIRECT_HTML);
}

void HTML::RepaintUnlessDirect()
{
	if (!SurfaceDrawsHTML())
		Repaint();
}

void HTML::PageChanged()
{
	// Without the flag a repaint would only draw the last page image again.
	m_bPageChanged = true;
	RepaintUnlessDirect();
}

void HTML::OpenURL(const char *url, bool skipOffline)
{
	if (!m_pWindow || !url)
		return;
	int offline = 0;
	// The offline page is used only when the setting could be read, equals 1 and the caller did
	// not ask to skip it; a failed read counts as online.
	if (!SystemService()->GetRegistryInteger(kOfflineKey, offline) || offline != 1 || skipOffline)
	{
		m_pWindow->OpenURL(url);
		return;
	}
	const char *directory = getenv("HTML_OFFLINE_DIR");
	if (!directory)
	{
		m_pWindow->OpenURL(url);
		return;
	}
	// The offline page's paths have fixed room; a longer one is refused
	// rather than cut into another file's name.
	char path[128];
	if (strlen(directory) >= sizeof(path))
	{
		Warning("HTML: offline page path too long, not opened\n");
		return;
	}
	V_CopyString(path, directory, sizeof(path));
	IFileSystem *files = FileSystemService();
	// The variable's value is taken as the path of the page itself. When no such file exists, the
	// built-in cached English page takes its place.
	if (!files || !files->FileExists(path))
		V_FormatToBuffer(path, sizeof(path), "%senglish.html", "Ziziv\\cached\\offline_");
	char local[260];
	// The browser needs a file on disk, so the local copy is made before its path is asked for. A
	// missing file system also ends here.
	if (!files || !files->GetLocalCopy(path) || !files->GetLocalPath(path, local, sizeof(local)))
	{
		Warning("HTML: offline page %s not available\n", path);
		return;
	}
	char address[260];
	// The prefix has 7 characters, so a local path of up to 252 fits with the terminator.
	if (strlen(local) + strlen("file://") >= sizeof(address))
	{
		Warning("HTML: offline page path too long, not opened\n");
		return;
	}
	V_FormatToBuffer(address, sizeof(address), "file://%s", local);
	m_pWindow->OpenURL(address);
}

// Like the three methods after it, answers 0 when there is no window.
int HTML::PassThroughFirst(const char *argument)
{
	return m_pWindow ? m_pWindow->PassThroughFirst(argument) : 0;
}

int HTML::PassThroughSecond(const char *argument)
{
	return m_pWindow ? m_pWindow->PassThroughSecond(argument) : 0;
}

int HTML::PassThroughThird(const char *argument)
{
	return m_pWindow ? m_pWindow->PassThroughThird(argument) : 0;
}

int HTML::PassThroughFourth(const char *argument)
{
	return m_pWindow ? m_pWindow->PassThroughFourth(argument) : 0;
}

bool HTML::AddProtocolHandler(const char *protocol, Panel *target)
{
	if (!protocol)
		return false;
	// The name lives in 32 bytes with its terminator: a longer one would be
	// cut and then match URLs it was never meant to.
	if (strlen(protocol) >= sizeof(ProtocolHandler::m_Protocol))
	{
		Warning("HTML: protocol name '%.32s...' is too long (31 characters at most), not added\n", protocol);
		return false;
	}
	ProtocolHandler handler;
	handler.m_Target.Assign(target);
	V_CopyString(handler.m_Protocol, protocol, sizeof(handler.m_Protocol));
	// Names are not checked for duplicates: two handlers for one protocol both get the message.
	m_ProtocolHandlers.AddToTail(handler);
	return true;
}

void HTML::SetRefreshInterval(int milliseconds)
{
	m_RefreshInterval = milliseconds;
	if (milliseconds > 0)
		CoreService()->AddTickSignal(GetEnginePanel(), milliseconds);
}

void HTML::StopRefresh()
{
	m_NextRefreshTime = -1;
	// Ticks that still arrive find an interval of 0 and do nothing.
	m_RefreshInterval = 0;
}

bool HTML::AllowNavigation(const char *url, const char *target, bool first)
{
	(void)first;
	if (IsVisibleState() && !SurfaceDrawsHTML())
		SetCursorShape(CURSOR_ARROW);
	const char *address = url ? url : "";
	bool handled = false;
	for (ProtocolHandler &handler : m_ProtocolHandlers)
	{
		const size_t length = strlen(handler.m_Protocol);
		if (V_CompareNoCaseN(address, handler.m_Protocol, static_cast<int>(length)) != 0)
			continue;
		// Set before the target is resolved, so a URL whose panel is gone is still kept from the
		// browser. The loop goes on, and each matching handler with a living panel gets its
		// message.
		handled = true;
		if (Panel *panel = handler.m_Target.Resolve())
		{
			// What follows the protocol and its "://"; a URL that ends
			// before that gives an empty text.
			const char *rest = strlen(address) >= length + 3 ? address + length + 3 : "";
			KeyValues *message = new KeyValues("CustomURL", "url", rest);
			message->WriteString("protocol", handler.m_Protocol);
			PostMessageToPanel(panel, message);
		}
	}
	if (handled)
		return false;
	// With this flag only links aimed at a new window pass, in either spelling and any letter
	// case; a link without a target is refused.
	if (m_bNewWindowsOnly)
	{
		if (!target)
			return false;
		return V_CompareNoCase(target, "_blank") == 0 || V_CompareNoCase(target, "_new") == 0;
	}
	return true;
}

void HTML::HandleLoadFinished(const char *url)
{
	(void)url;
	m_pHorizontalBar->SetScrollValue(0);
	m_pVerticalBar->SetScrollValue(0);
	// Zeroed here directly, so the new page starts at its top left without waiting for a message
	// from the bars.
	m_HorizontalOffset = m_VerticalOffset = 0;
	LayoutScrollBars(Width(), Height());
	ResizeWindow();
	PageChanged();
}

void HTML::HandlePageChanged()
{
	const uint32 now = SystemService()->GetTimeMillis();
	// A 32-bit millisecond count wraps after about 49.7 days, so the due time goes through the
	// clock helpers and not a plain comparison. The next one is counted from now, so a late
	// refresh is not followed by a burst.
	if (m_RefreshInterval > 0 && ClockMillisPast(now, m_NextRefreshTime) >= 0)
	{
		m_NextRefreshTime = ClockMillisAfter(now, m_RefreshInterval);
		PageChanged();
	}
	LayoutScrollBars(Width(), Height());
	ResizeWindow();
}

void HTML::HandleTick()
{
	// The due time stands still while the panel is hidden, so if it has passed, the first tick
	// after showing refreshes at once.
	if (!IsVisibleState())
		return;
	const uint32 now = SystemService()->GetTimeMillis();
	if (m_RefreshInterval > 0 && ClockMillisPast(now, m_NextRefreshTime) >= 0)
	{
		m_NextRefreshTime = ClockMillisAfter(now, m_RefreshInterval);
		PageChanged();
	}
}

void HTML::HandleLinkEntered()
{
	// A surface that draws HTML itself got its own cursor shape in the constructor, which must
	// stay.
	if (IsVisibleState() && !SurfaceDrawsHTML())
		SetCursorShape(kCursorHand);
}

void HTML::HandleLinkExited()
{
	if (IsVisibleState() && !SurfaceDrawsHTML())
		SetCursorShape(CURSOR_ARROW);
}

void HTML::BorderInsets(int &left, int &top, int &right, int &bottom)
{
	left = top = right = bottom = 0;
	if (IBorder *border = BorderObject())
		border->GetInset(left, top, right, bottom);
}

void HTML::ResizeWindow()
{
	if (!m_pWindow)
		return;
	int left, top, right, bottom;
	BorderInsets(left, top, right, bottom);
	// A 400 by 300 panel with a border of 1, reserves of 16 and 0 and offsets of 0 and 50 passes
	// 1, 51, 383 and 299.
	m_pWindow->Resize(m_HorizontalOffset + left, m_VerticalOffset + top, Width() - m_RightReserve - right,
		Height() - m_BottomReserve - bottom);
}

void HTML::LayoutScrollBars(int wide, int tall)
{
	// The -1 stands for no known page size: without a window, or before it reports a size, both
	// bars are hidden and the reserves are 0.
	int pageWide = -1, pageTall = -1;
	if (m_pWindow)
		m_pWindow->GetPageSize(pageWide, pageTall);
	if (!m_bScrollBarsEnabled || pageWide < 0 || pageTall < 0)
	{
		m_RightReserve = m_BottomReserve = 0;
		m_pHorizontalBar->SetVisibleState(false);
		m_pVerticalBar->SetVisibleState(false);
		ResizeWindow();
		return;
	}
	const int barWide = m_pVerticalBar->Width();
	if (pageTall > tall)
	{
		// The message is posted only when the bar goes from hidden to shown. HandleSliderMoved
		// marks the page as changed, and painting a changed page comes back here, so posting at
		// each layout would keep the cycle running for good.
		if (!m_pVerticalBar->IsVisibleState())
		{
			m_pVerticalBar->SetVisibleState(true);
			PostMessageToPanel(this, new KeyValues("ScrollBarSliderMoved"), 0.02f);
		}
		m_pVerticalBar->SetEnabledState(false);
		m_pVerticalBar->SetRangeWindow(tall / 2 - 5);
		m_pVerticalBar->SetScrollRange(0, pageTall);
		m_pVerticalBar->SetArrowStep(5);
		// In a 400 by 300 panel with a bar 15 wide, the bar stands at x = 384 and is 298 tall, or
		// 283 when the horizontal bar also needs the corner. The reserve is then 16.
		m_pVerticalBar->PlaceAndResize(wide - barWide - 1, 1, barWide, pageWide > wide ? tall - barWide - 2 : tall - 2);
		m_RightReserve = barWide + 1;
	}
	else
	{
		// The reserve must fall before ResizeWindow reads it, so that the window takes the strip
		// back.
		m_RightReserve = 0;
		m_pVerticalBar->SetVisibleState(false);
		ResizeWindow();
	}
	if (pageWide > wide)
	{
		m_pHorizontalBar->SetVisibleState(true);
		m_pHorizontalBar->SetEnabledState(false);
		m_pHorizontalBar->SetRangeWindow(wide / 2 - 5);
		m_pHorizontalBar->SetScrollRange(0, pageWide);
		m_pHorizontalBar->SetArrowStep(5);
		// The vertical bar's width serves as this bar's height. In the same panel it lies at y =
		// 284, 384 wide beside a vertical bar and 399 without one, and the reserve is 17.
		m_pHorizontalBar->PlaceAndResize(1, tall - barWide - 1, pageTall > tall ? wide - barWide - 1 : wide - 1, barWide);
		m_BottomReserve = barWide + 2;
	}
	else
	{
		m_BottomReserve = 0;
		m_pHorizontalBar->SetVisibleState(false);
		ResizeWindow();
	}
}

void HTML::HandleSliderMoved()
{
	// A hidden bar may still hold an old value, so it counts as 0.
	m_HorizontalOffset = m_pHorizontalBar->IsVisibleState() ? m_pHorizontalBar->ScrollValue() : 0;
	m_VerticalOffset = m_pVerticalBar->IsVisibleState() ? m_pVerticalBar->ScrollValue() : 0;
	ResizeWindow();
	PageChanged();
}

void HTML::HandleSizeChanged(int newWide, int newTall)
{
	Panel::HandleSizeChanged(newWide, newTall);
	RequestLayout(false, false);
	LayoutScrollBars(newWide, newTall);
	ResizeWindow();
	PageChanged();
}

void HTML::HandleMoved()
{
	ResizeWindow();
}

void HTML::SetVisibleState(bool state)
{
	Panel::SetVisibleState(state);
	LayoutScrollBars(Width(), Height());
	ResizeWindow();
	if (!m_pWindow)
		return;
	if (!state)
	{
		// Cancels a show still waiting for a layout; otherwise DoLayout would bring up the window
		// of a hidden panel.
		m_bShowAfterLayout = false;
		m_pWindow->SetVisible(false);
	}
	else if (IsLayoutPending())
		m_bShowAfterLayout = true;
	else
		m_pWindow->SetVisible(true);
}

void HTML::DoLayout()
{
	Panel::DoLayout();
	if (m_bShowAfterLayout && m_pWindow)
	{
		m_pWindow->SetVisible(true);
		m_bShowAfterLayout = false;
	}
	Repaint();
}

void HTML::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetBackgroundColor(SchemeColor("HTML.BgColor", BackgroundColor(), scheme));
	SetBorderObject(scheme ? scheme->GetBorder("BrowserBorder") : nullptr);
	// The new border may have other insets, and the window's bounds depend on them.
	ResizeWindow();
}

void HTML::HandleCursorMoved(int x, int y)
{
	// Kept because the press and release handlers get no position of their own.
	m_CursorX = x;
	m_CursorY = y;
	if (m_pWindow)
		m_pWindow->OnMouse(MOUSE_LEFT, 2, x, y);
}

void HTML::HandleMousePressed(MouseCode code)
{
	RequestFocusHere(0);
	// The panel has already taken the focus when a right press is dropped here.
	if (code == MOUSE_RIGHT && !m_bContextMenuEnabled)
		return;
	if (m_pWindow)
		m_pWindow->OnMouse(code, 1, m_CursorX, m_CursorY);
	PageChanged();
}

void HTML::HandleMouseDoublePressed(MouseCode code)
{
	if (m_pWindow)
		m_pWindow->OnMouse(code, 1, m_CursorX, m_CursorY);
	PageChanged();
}

void HTML::HandleMouseReleased(MouseCode code)
{
	if (m_pWindow)
		m_pWindow->OnMouse(code, 0, m_CursorX, m_CursorY);
	PageChanged();
}

void HTML::HandleMouseWheeled(int delta)
{
	// A delta of 2 takes a value of 100 to 50, so a positive delta scrolls up.
	m_pVerticalBar->SetScrollValue(m_pVerticalBar->ScrollValue() - 25 * delta);
}

void HTML::HandleKeyCodePressed(KeyCode code)
{
	RequestFocusHere(0);
	if (code == KEY_SPACE || code == KEY_PAGEDOWN)
		m_pVerticalBar->SetScrollValue(m_pVerticalBar->ScrollValue() + 200);
	else if (code == KEY_PAGEUP)
		m_pVerticalBar->SetScrollValue(m_pVerticalBar->ScrollValue() - 200);
	// Keys that moved the bar go on to the browser as well.
	if (m_pWindow)
		m_pWindow->OnKeyPressed(code);
	// Unlike PageChanged, this repaints even when the surface draws HTML itself.
	m_bPageChanged = true;
	Repaint();
}

void HTML::PaintBackdrop()
{
	Panel::PaintBackdrop();
	int wide = 0, tall = 0;
	GetExtent(wide, tall);
	if (m_bPageChanged)
	{
		// The page must be rendered before its image is fetched below.
		if (!SurfaceDrawsHTML() && m_pWindow)
			SurfaceService()->PaintHTMLWindow(m_pWindow);
		m_bPageChanged = false;
		// New content may have another size, so the bars are measured again before the reserves
		// are used for filling.
		LayoutScrollBars(wide, tall);
	}
	if (SurfaceDrawsHTML())
		return;
	ISurface *surface = SurfaceService();
	m_pPageImage = m_pWindow ? m_pWindow->GetPageImage() : nullptr;
	if (m_pPageImage)
	{
		surface->DrawSetColor(BackgroundColor());
		m_pPageImage->SetPosition(0, 0);
		m_pPageImage->PaintImage();
	}
	if (m_RightReserve > 0 || m_BottomReserve > 0)
	{
		int left, top, right, bottom;
		BorderInsets(left, top, right, bottom);
		surface->DrawSetColor(BackgroundColor());
		// Covers the strips the page must not show in. At 400 by 300 with reserves of 16 and 17
		// and no border, the right strip spans x 384 to 400 at full height and the bottom one x 0
		// to 384 from y = 283, so they do not overlap.
		surface->DrawFilledRect(wide - m_RightReserve - right, top, wide - right, tall - bottom);
		surface->DrawFilledRect(left, tall - m_BottomReserve - bottom, wide - m_RightReserve - right, tall - bottom);
	}
}
} // namespace vgui
