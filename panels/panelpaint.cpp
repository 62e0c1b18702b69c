// vgui::Panel's painting, scheme and layout.
#include "panels/buildgroup.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "panels/tooltip.h"

using namespace vgui;

// Runs the panel's per-frame work in order: tooltip, pending layout, drag upkeep, then its own
// think. A hidden panel skips the first two, so its layout request stays pending until it is
// shown, while dragging and thinking go on.
void Panel::FrameThink()
{
	if (IsVisibleState())
	{
		if (m_pTooltip)
			m_pTooltip->PerformShow();
		if (m_Flags & NEEDS_LAYOUT)
		{
			// The request is cleared before DoLayout runs, not after, so a layout asked for from
			// inside DoLayout is kept for the next frame.
			m_Flags = static_cast<unsigned short>((m_Flags | IN_PERFORM_LAYOUT) & ~NEEDS_LAYOUT);
			DoLayout();
			m_Flags &= static_cast<unsigned short>(~IN_PERFORM_LAYOUT);
		}
	}
	// The drag maintenance of every frame (Escape, a release missed by the
	// panels, the drop menu after a hover) runs before the panel's own think.
	PanelHandle self;
	// DragThink can run code that destroys this panel. The handle then resolves to null and the
	// think is skipped.
	self.Assign(this);
	DragThink();
	if (self.Resolve())
		HandleThink();
}

// Marks the panel for PaintTree, which reads and clears the flag, and tells the surface that its
// area is stale.
void Panel::Repaint()
{
	m_Flags |= NEEDS_REPAINT;
	SurfaceService()->Invalidate(m_EnginePanel);
}

// Paints the panel, then its children, then what lies over the children. Without repaint it draws
// nothing itself but still walks the children, since one of them may have its own repaint pending.
// allowForce lets a pending NEEDS_REPAINT turn painting on.
void Panel::PaintTree(bool repaint, bool allowForce)
{
	if (!IsVisibleState())
		return;
	ISurface *surface = SurfaceService();
	IPanelService *panels = PanelService();
	const float oldAlpha = surface->GetAlphaMultiplier();
	// Opacity multiplies down the tree: 128 under a multiplier of 1.0 gives about 0.50, and a
	// child of 128 inside that about 0.25.
	const float newAlpha = oldAlpha * m_Opacity * (1.0f / 255.0f);

	if ((m_Flags & NEEDS_REPAINT) && allowForce)
		repaint = true;
	// Cleared after the test above has read it, and kept when forcing is off, so the request
	// survives a walk that was not allowed to honour it.
	if (allowForce)
		m_Flags &= static_cast<unsigned short>(~NEEDS_REPAINT);

	int x0, y0, x1, y1;
	panels->GetClipRect(m_EnginePanel, x0, y0, x1, y1);
	// An empty clip rectangle stops drawing here, but the children are still walked.
	if (x1 <= x0 || y1 <= y0)
		repaint = false;

	surface->SetAlphaMultiplier(newAlpha);

	if (repaint && (m_Flags & (PAINT_BACKGROUND | PAINT_ENABLED)))
	{
		if (m_Flags & PAINT_BACKGROUND)
		{
			surface->BeginPaint(m_EnginePanel, false);
			PaintBackdrop();
			surface->EndPaint(m_EnginePanel);
		}
		if (m_Flags & PAINT_ENABLED)
		{
			surface->BeginPaint(m_EnginePanel, true);
			PaintContents();
			surface->EndPaint(m_EnginePanel);
		}
	}

	const int count = panels->GetChildCount(m_EnginePanel);
	for (int i = 0; i < count; ++i)
	{
		EnginePanel child = panels->GetChild(m_EnginePanel, i);
		if (surface->ShouldPaintChildPanel(child))
			panels->PaintTraverse(child, repaint, allowForce);
		else
		{
			// A child the surface does not want painted now is invalidated and walked with both
			// arguments false, which leaves its own NEEDS_REPAINT in place for a later pass.
			surface->Invalidate(child);
			panels->PaintTraverse(child, false, false);
		}
	}

	// Border, layout-editing frames and overlay come after the children so that they are drawn on
	// top of them.
	if (repaint)
	{
		if ((m_Flags & PAINT_BORDER) && m_pBorder)
		{
			surface->BeginPaint(m_EnginePanel, false);
			PaintBorderEdge();
			surface->EndPaint(m_EnginePanel);
		}
		if (IsLayoutEditing())
		{
			if (BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup))
			{
				CUtlVector<PanelHandle> &selection = group->Selection();
				for (int i = 0; i < selection.Count(); ++i)
				{
					// The selection holds handles, so a control destroyed since it was selected
					// resolves to null and is passed over.
					Panel *control = selection[i].Resolve();
					if (!control)
						continue;
					surface->BeginPaint(control->GetEnginePanel(), false);
					control->PaintBuildModeFrame();
					surface->EndPaint(control->GetEnginePanel());
				}
				group->DrawRulers();
			}
		}
		if (m_Flags & POST_CHILD_PAINT)
		{
			surface->BeginPaint(m_EnginePanel, false);
			PaintOverChildren();
			surface->EndPaint(m_EnginePanel);
		}
	}

	// Puts back the caller's multiplier. Otherwise this panel's opacity would also dim the
	// siblings painted after it.
	surface->SetAlphaMultiplier(oldAlpha);
	surface->FinishPaintTraverse(m_EnginePanel);
}

// Fills the background in one of three styles, leaving a hole where a visible skip panel lies.
// Style 1 stretches one texture, style 2 uses corner textures and bands, and the rest is a flat
// fill.
void Panel::PaintBackdrop()
{
	int wide, tall;
	GetExtent(wide, tall);
	const Color background = m_BgColor;

	PanelHandle skipHandle;
	Panel *skip = nullptr;
	if (m_BackdropSkipPanel != CORE_PANEL_NONE)
	{
		skipHandle.AssignEnginePanel(CoreService()->PanelOfCoreHandle(m_BackdropSkipPanel));
		skip = skipHandle.Resolve();
	}
	if (skip && skip->IsVisibleState())
	{
		if (m_BackdropStyle == 2)
		{
			int cornerWide, cornerTall;
			BoxTextureSize(cornerWide, cornerTall);
			DrawHollowBoxTexture(0, 0, wide, tall, background, 1.0f);
			// The hollow box has drawn the rim, so the fill covers what is inside the corners: 200
			// wide with corners of 8 leaves 184. Without a first corner texture the corner size is
			// 0 and the fill takes the whole panel.
			FillRectExceptPanel(background, cornerWide, cornerTall, wide - 2 * cornerWide, tall - 2 * cornerTall, skip);
		}
		else
			FillRectExceptPanel(background, 0, 0, wide, tall, skip);
		return;
	}
	switch (m_BackdropStyle)
	{
	case 1:
		DrawBoxTexture(0, 0, wide, tall, background, 1.0f);
		break;
	case 2:
		DrawBoxTextureCorners(0, 0, wide, tall, background, 1.0f, false);
		break;
	default:
		SurfaceService()->DrawSetColor(background);
		SurfaceService()->DrawFilledRect(0, 0, wide, tall);
		break;
	}
}

void Panel::PaintBorderEdge()
{
	if (m_pBorder)
		m_pBorder->Paint(m_EnginePanel);
}

void Panel::PaintBuildModeFrame()
{
	int wide, tall;
	GetExtent(wide, tall);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(0, 0, 0, 255);
	// Four bars two pixels thick. The side bars run from 2 to tall - 2, so the corners are not
	// drawn twice.
	surface->DrawFilledRect(0, 0, wide, 2);
	surface->DrawFilledRect(0, tall - 2, wide, tall);
	surface->DrawFilledRect(0, 2, 2, tall - 2);
	surface->DrawFilledRect(wide - 2, 2, wide, tall - 2);
}

namespace
{
Color Scaled(Color color, float alphaScale)
{
	// The scaled alpha is cut, not rounded: 255 at 0.5 gives 127.
	color[3] = static_cast<unsigned char>(static_cast<int>(static_cast<float>(color.a()) * alphaScale));
	return color;
}
} // namespace

void Panel::BoxTextureSize(int &wide, int &tall)
{
	// Stays 0 by 0 when there is no first corner texture, which callers can use as a corner size.
	wide = tall = 0;
	if (m_CornerTextures[0] != -1)
		SurfaceService()->DrawGetTextureSize(m_CornerTextures[0], wide, tall);
}

void Panel::DrawBoxTexture(int x, int y, int wide, int tall, Color color, float alphaScale)
{
	if (m_CornerTextures[0] == -1)
		return;
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(Scaled(color, alphaScale));
	surface->DrawSetTexture(m_CornerTextures[0]);
	surface->DrawTexturedRect(x, y, x + wide, y + tall);
}

void Panel::DrawBoxTextureCorners(int x, int y, int w, int h, Color color, float alphaScale, bool hollow)
{
	// One missing corner texture cancels the whole box before anything is drawn, so no partial
	// frame appears.
	for (TextureId texture : m_CornerTextures)
	{
		if (texture == -1)
			return;
	}
	int cw, ch;
	BoxTextureSize(cw, ch);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(Scaled(color, alphaScale));
	// Corners larger than half the box give inverted bands: the surface draws
	// nothing for an inverted rectangle.
	surface->DrawFilledRect(x + cw, y, x + w - cw, y + ch);
	// The middle band spans the full width between the corner rows. For a 100 by 40 box with
	// corners of 8 it covers y 8 to 32, and a hollow box keeps just its left and right 8 pixels.
	if (!hollow)
		surface->DrawFilledRect(x, y + ch, x + w, y + h - ch);
	else
	{
		surface->DrawFilledRect(x, y + ch, x + cw, y + h - ch);
		surface->DrawFilledRect(x + w - cw, y + ch, x + w, y + h - ch);
	}
	surface->DrawFilledRect(x + cw, y + h - ch, x + w - cw, y + h);
	// The corner textures go clockwise from the top left: 0 top left, 1 top right, 2 bottom right,
	// 3 bottom left.
	surface->DrawSetTexture(m_CornerTextures[0]);
	surface->DrawTexturedRect(x, y, x + cw, y + ch);
	surface->DrawSetTexture(m_CornerTextures[1]);
	surface->DrawTexturedRect(x + w - cw, y, x + w, y + ch);
	surface->DrawSetTexture(m_CornerTextures[2]);
	surface->DrawTexturedRect(x + w - cw, y + h - ch, x + w, y + h);
	surface->DrawSetTexture(m_CornerTextures[3]);
	surface->DrawTexturedRect(x, y + h - ch, x + cw, y + h);
}

void Panel::DrawHollowBoxTexture(int x, int y, int wide, int tall, Color color, float alphaScale)
{
	DrawBoxTextureCorners(x, y, wide, tall, color, alphaScale, true);
}

// Fills the rectangle in up to four strips around skip: full-width ones above and below, then left
// and right pieces between them. For 0,0 100x100 and a 40x50 skip at 20,30, the strips are y 0 to
// 30, y 80 to 100, then x 0 to 20 and x 60 to 100 for y 30 to 80.
void Panel::FillRectExceptPanel(Color color, int x, int y, int w, int h, Panel *skip)
{
	if (!skip)
		return;
	int sx, sy, sw, sh, ax, ay;
	PanelService()->GetAbsPos(skip->GetEnginePanel(), sx, sy);
	PanelService()->GetAbsPos(m_EnginePanel, ax, ay);
	// Both positions are absolute, so the difference is skip's place in this panel's own
	// coordinates, which the drawing calls use.
	sx -= ax;
	sy -= ay;
	skip->GetExtent(sw, sh);
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(color);
	int top = y, bottom = y + h;
	if (sy > y)
	{
		surface->DrawFilledRect(x, y, x + w, sy);
		top = sy;
	}
	if (sy + sh < y + h)
	{
		surface->DrawFilledRect(x, sy + sh, x + w, y + h);
		bottom = sy + sh;
	}
	if (sx > x)
		surface->DrawFilledRect(x, top, sx, bottom);
	if (sx + sw < x + w)
		surface->DrawFilledRect(sx + sw, top, x + w, bottom);
}

// Takes the insets and the background style from the border. Null resets the insets but leaves the
// style as it was. The pointer is stored as it is, so the border must outlive its use here.
void Panel::SetBorderObject(IBorder *border)
{
	m_pBorder = border;
	if (border)
	{
		int left, top, right, bottom;
		border->GetInset(left, top, right, bottom);
		PanelService()->SetInset(m_EnginePanel, left, top, right, bottom);
		SetBackgroundStyle(border->GetBackgroundType());
	}
	else
		PanelService()->SetInset(m_EnginePanel, 0, 0, 0, 0);
}

void Panel::SetBackgroundStyle(int style)
{
	// Out-of-range styles are clamped to 0 to 2: -1 becomes 0 and 7 becomes 2.
	m_BackdropStyle = style < 0 ? 0 : (style > 2 ? 2 : style);
}

void Panel::SetBackdropSkipPanel(Panel *panel)
{
	// Stored as a core handle instead of a pointer. PaintBackdrop resolves it again at each paint
	// and copes with a panel that is gone.
	m_BackdropSkipPanel = panel ? CoreService()->CoreHandleOf(panel->GetEnginePanel()) : CORE_PANEL_NONE;
}

void Panel::PaintAreaSize(int &wide, int &tall)
{
	GetExtent(wide, tall);
	if (m_pBorder)
	{
		int left, top, right, bottom;
		m_pBorder->GetInset(left, top, right, bottom);
		wide -= left + right;
		tall -= top + bottom;
	}
}

bool Panel::IsOpaque()
{
	return IsVisibleState() && (m_Flags & PAINT_BACKGROUND) && m_BgColor.a() == 255;
}

// Scheme.

SchemeId Panel::SchemeHandle()
{
	// The panel's own scheme wins, then the parent's, then the default one.
	if (m_Scheme)
		return m_Scheme;
	EnginePanel parent = ParentHandle();
	if (parent)
		return PanelService()->GetScheme(parent);
	return SchemeService()->GetDefaultScheme();
}

void Panel::SetSchemeByName(const char *name)
{
	if (!name || !*name)
		return;
	// An unknown name gives no scheme id and keeps the current scheme.
	if (SchemeId scheme = SchemeService()->GetScheme(name))
		SetSchemeHandle(scheme);
}

Color Panel::SchemeColor(const char *name, Color defaultColor, IScheme *scheme)
{
	return scheme ? scheme->GetColor(name, defaultColor) : defaultColor;
}

Color Panel::SchemeColorOrWhite(const char *name, IScheme *scheme)
{
	return SchemeColor(name, Color(255, 255, 255, 255), scheme);
}

void Panel::ApplySchemeIfPending()
{
	// Defaults are loaded before the scheme so that ApplyScheme can override them. If no scheme
	// object is found, the update flag stays set and a later call tries again.
	if (m_Flags & NEEDS_DEFAULT_SETTINGS)
		ResetAnimVarsToDefaults(ClassAnimationMap());
	if (m_Flags & NEEDS_SCHEME_UPDATE)
	{
		if (IScheme *scheme = SchemeService()->GetIScheme(SchemeHandle()))
			ApplyScheme(scheme);
	}
}

void Panel::ApplyScheme(IScheme *scheme)
{
	m_FgColor = SchemeColorOrWhite("Panel.FgColor", scheme);
	m_BgColor = SchemeColorOrWhite("Panel.BgColor", scheme);
	m_DragFrameColor = SchemeColor("DragDrop.DragFrame", Color(255, 255, 255, 192), scheme);
	m_DropFrameColor = SchemeColor("DragDrop.DropFrame", Color(150, 255, 150, 255), scheme);
	m_DragFont = scheme ? scheme->GetFont("DefaultVerySmall", false) : 0;
	// Clears the pending flag, so an override has to call this method, as RichText's does, or the
	// scheme is applied again on the next check.
	m_Flags &= static_cast<unsigned short>(~NEEDS_SCHEME_UPDATE);
	if (IsLayoutEditing())
	{
		if (BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup))
			group->HandleSchemeApplied(scheme);
	}
}

// Layout.

void Panel::RequestLayout(bool layoutNow, bool reapplyScheme)
{
	// Marks the panel for layout, which FrameThink does later unless layoutNow asks for it here.
	// With reapplyScheme the children are handled first, recursively, so their schemes, and with
	// layoutNow their layouts, are done before this panel's.
	m_Flags |= NEEDS_LAYOUT;
	if (reapplyScheme)
	{
		m_Flags |= NEEDS_SCHEME_UPDATE;
		int count = ChildCount();
		for (int i = 0; i < count; ++i)
		{
			if (Panel *child = ChildAt(i))
				child->RequestLayout(layoutNow, true);
		}
		ApplySchemeIfPending();
	}
	if (layoutNow)
	{
		m_Flags = static_cast<unsigned short>((m_Flags | IN_PERFORM_LAYOUT) & ~NEEDS_LAYOUT);
		DoLayout();
		m_Flags &= static_cast<unsigned short>(~IN_PERFORM_LAYOUT);
		Repaint();
	}
}

void Panel::HandleSizeChanged(int newWide, int newTall)
{
	RequestLayout(false, false);
}

// The cursor over the panel (run on "MouseFocusTicked").
void Panel::UpdateCursor()
{
	if (!IsVisibleState() || m_pDragDrop->m_bTracking || DragTrackingPanel())
		return;
	IPanelService *panels = PanelService();
	EnginePanel up = ParentHandle();
	// The step limit ends the walk even if the parent chain loops. One hidden ancestor is enough
	// to leave the cursor alone.
	for (int steps = 0; up && steps < 4096; ++steps, up = panels->GetParent(up))
	{
		if (!panels->IsVisible(up))
			return;
	}
	EnginePanel root = SurfaceService()->GetEmbeddedPanel();
	if (m_EnginePanel != root && !panels->HasParent(m_EnginePanel, root))
		return;
	// Later sources override earlier ones: the panel's own cursor, then the build group's while
	// the layout is edited, then a nonzero input override.
	CursorCode cursor = m_Cursor;
	if (IsLayoutEditing())
	{
		if (BuildGroup *group = BuildGroup::FromHandle(m_BuildGroup))
			cursor = group->CursorFor(this);
	}
	if (CursorCode forced = InputService()->GetCursorOveride())
		cursor = forced;
	SurfaceService()->SetCursor(cursor);
}
