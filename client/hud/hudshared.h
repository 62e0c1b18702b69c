// Small helpers the HUD's message elements share: the panel they hang
// under, the game time they run on, and wide-text conversions through the
// localisation service.
#pragma once

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/menus/baseviewport.h"
#include "engine/edict.h"
#include "engine/vgui/ilocalize.h"
#include "panels/controls.h"

// The active client mode's viewport (null without a client mode or before
// it made its viewport).
inline CBaseViewport *HudViewportPanel()
{
	return ActiveClientMode ? ActiveClientMode->GetViewportPanel() : nullptr;
}

// The engine's current game time (0 without the globals).
inline float HudCurTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

inline int WideTextLength(const wchar *text)
{
	int length = 0;
	while (text[length])
		++length;
	return length;
}

// 8-bit text to wide text and back, cut to the buffer's bytes (empty
// without the localisation service).
inline void WidenText(const char *text, wchar *out, int bytes)
{
	out[0] = 0;
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertANSIToUnicode(text, out, bytes);
}

inline void NarrowText(const wchar *text, char *out, int bytes)
{
	out[0] = '\0';
	if (vgui::ILocalize *localize = vgui::LocalizeService())
		localize->ConvertUnicodeToANSI(text, out, bytes);
}
