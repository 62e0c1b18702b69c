// HTML windows: a browser the drawing surface ("VGUI_Surface030") creates,
// paints and deletes for an HTML view panel. The window loads pages, lays
// them out at its size, keeps the page image the view paints, and calls the
// view back through vgui::IHTMLEvents (navigation checks, load finished,
// page changed, links under the cursor).
#pragma once

#include "engine/vgui/iimage.h"
#include "engine/vgui/vguitypes.h"

namespace vgui
{
// What a window tells its view. Texts are UTF-8; a navigation without a
// target frame passes null.
class IHTMLEvents
{
public:
	// Whether the window may go to the URL (first: the first load of the window).
	virtual bool AllowNavigation(const char *url, const char *target, bool first) = 0;
	virtual void HandleLoadFinished(const char *url) = 0;
	virtual void HandleNoticeWithTwoValues(const char *first, const char *second) = 0;
	virtual void HandleNoticeWithOneValue(const char *value) = 0;
	virtual void HandlePageChanged() = 0;
	virtual void HandleLinkEntered() = 0;
	virtual void HandleLinkExited() = 0;

protected:
	~IHTMLEvents() = default;
};

class IHTMLWindow
{
public:
	virtual void OpenURL(const char *url) = 0;
	// Four operations the view passes its callers' arguments to unchanged.
	virtual int PassThroughFirst(const char *argument) = 0;
	virtual int PassThroughSecond(const char *argument) = 0;
	// The part of the page shown: from (xOffset, yOffset) of the page, wide
	// by tall pixels.
	virtual void Resize(int xOffset, int yOffset, int wide, int tall) = 0;
	// The laid-out page's size; negative while no page is loaded.
	virtual void GetPageSize(int &wide, int &tall) = 0;
	virtual int PassThroughThird(const char *argument) = 0;
	virtual int PassThroughFourth(const char *argument) = 0;
	// state: 0 released, 1 pressed, 2 moved; (x, y) in the window.
	virtual void OnMouse(MouseCode code, int state, int x, int y) = 0;
	virtual void OnKeyPressed(KeyCode code) = 0;
	// The page as an image to place and paint; null before a page shows.
	virtual IImage *GetPageImage() = 0;
	virtual void SetVisible(bool state) = 0;

protected:
	~IHTMLWindow() = default;
};
} // namespace vgui
