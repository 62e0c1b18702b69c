// The flag bits of an in-world panel screen (m_fScreenFlags of
// "DT_VGuiScreen"): the server's vgui_screen keeps and sends them, the
// client's screen draws and takes input by them.
#pragma once

#define VGUI_SCREEN_ACTIVE 0x1                  // drawn and clickable
#define VGUI_SCREEN_VISIBLE_TO_TEAMMATES 0x2    // only for the owner's teammates
#define VGUI_SCREEN_ATTACHED_TO_VIEWMODEL 0x4   // placed on the view model
