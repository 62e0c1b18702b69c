// The surface's HTML windows: pages laid out by litehtml (an HTML/CSS
// layout engine) and drawn by our own document container into an RGBA page
// image, with the panel system's fonts (hostfonts.h: FreeType faces, or the
// test face under "-testfont") and integer blending, so the same page gives
// the same pixels everywhere.
//
// Pages load through the host's file system: a game-relative name, or
// "file://" followed by a name inside the search paths (an absolute disk
// path is taken when it lies inside one). There is no network here: any
// other address ("http://" ...) shows a short page saying that it is not
// available here, and is journaled as kind "vgui", op "html", "url" and
// "refused" 1. A page that cannot be read shows a short "not found" page.
// Linked style sheets load the same way; images are not drawn.
//
// Links: a click on a link asks the view whether it may be followed (with
// the link's "target"), then opens it once the click has been handled.
// The four pass-through operations are journaled (op "html", "pass" 1..4,
// "argument") and answer 0. Keys reach the page and change nothing (the
// pages have no fields).
//
// The page image is a texture of the surface named "html/<n>", the part of
// the page at the window's offset and size; it is drawn again only when
// the page, the size, the offset or a hovered link changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/vgui/ihtml.h"
#include "host/core/hostapi.h"

class CHostVGui;

class HOST_API CHostHTMLWindow final : public vgui::IHTMLWindow
{
public:
	// Pages far larger than a screen are laid out no wider than this.
	static constexpr int kMaxWidth = 4096;
	static constexpr int kMaxHeight = 4096;

	CHostHTMLWindow(CHostVGui &system, vgui::IHTMLEvents *events, vgui::EnginePanel panel, int id);
	~CHostHTMLWindow();
	CHostHTMLWindow(const CHostHTMLWindow &) = delete;
	CHostHTMLWindow &operator=(const CHostHTMLWindow &) = delete;

	// Draws the page image again when anything changed.
	void Paint();
	// Shows a page from its text, as if loaded from url (tests, fuzzing).
	void ShowPage(const char *url, const std::string &text);
	const std::string &CurrentURL() const { return m_Url; }
	const std::string &TextureName() const { return m_TextureName; }
	// The window's number, in its texture's name ("html/<number>").
	int Number() const { return m_Number; }
	bool IsVisible() const { return m_bVisible; }
	vgui::EnginePanel Panel() const { return m_Panel; }

	// vgui::IHTMLWindow
	void OpenURL(const char *url) override;
	int PassThroughFirst(const char *argument) override { return PassThrough(1, argument); }
	int PassThroughSecond(const char *argument) override { return PassThrough(2, argument); }
	void Resize(int xOffset, int yOffset, int wide, int tall) override;
	void GetPageSize(int &wide, int &tall) override;
	int PassThroughThird(const char *argument) override { return PassThrough(3, argument); }
	int PassThroughFourth(const char *argument) override { return PassThrough(4, argument); }
	void OnMouse(vgui::MouseCode code, int state, int x, int y) override;
	void OnKeyPressed(vgui::KeyCode code) override {}
	vgui::IImage *GetPageImage() override;
	void SetVisible(bool state) override { m_bVisible = state; }

	// The container litehtml draws through (htmlwindow.cpp).
	class Container;

private:
	friend class Container;
	int PassThrough(int which, const char *argument);
	// Goes to a URL the view has already allowed.
	void Navigate(const std::string &url);
	void LoadDocument(const std::string &url, const std::string &text, const std::string &base);
	void Relayout();
	// A relative link made whole against the page's base.
	std::string Resolve(const std::string &link) const;
	// The file-system name of a page address: a plain name, or "file://"
	// with a name or a disk path inside the search paths; false for any
	// other address.
	bool LocalName(const std::string &url, std::string &name);
	// A file's text through the host's file system (at most 16 MiB).
	bool ReadFile(const std::string &name, std::string &text);

	CHostVGui &m_System;
	vgui::IHTMLEvents *m_pEvents;
	vgui::EnginePanel m_Panel;
	int m_Number;
	std::string m_TextureName;
	std::string m_Url, m_Base;
	std::unique_ptr<Container> m_pContainer;
	std::unique_ptr<vgui::IImage> m_pImage;
	int m_X = 0, m_Y = 0, m_Wide = 0, m_Tall = 0;
	int m_LaidOutWide = -1;
	bool m_bVisible = false;
	bool m_bDirty = true;
	bool m_bFirstLoad = true;
	bool m_bOverLink = false;
	// A link clicked during the mouse handling, opened after it.
	std::string m_PendingLink;
	bool m_bHasPendingLink = false;
};
