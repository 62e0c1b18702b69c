// A panel that writes down what reaches its handlers ("MousePressed 0",
// "CursorMoved 5 0", "KeyCodeTyped 67", "Command Close", ..., and "Layout" when asked), for
// the panel tests and the fuzz target. Its class map "RecordingPanel"
// chains to "Panel" and adds "Activate" (an integer "code") and "Close".
#pragma once

#include <string>
#include <vector>

#include "panels/panel.h"

// Turns handler calls into strings appended in arrival order to one public log, which a test reads
// back or clears itself. Input handlers log first and then, for some of them, run the base
// handler, so the entry stands ahead of whatever the base causes. Two messages, "Activate" and
// "Close", reach their handlers through a message map that the first constructed panel fills for
// the whole class.
class CRecordingPanel : public vgui::Panel
{
public:
	CRecordingPanel(vgui::Panel *parent, const char *name) : vgui::Panel(parent, name) { Register(); }

	static const char *StaticClassName() { return "RecordingPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override { return vgui::FindOrAddPanelMessageMap("RecordingPanel"); }

	void HandleCursorMoved(int x, int y) override { Log("CursorMoved " + std::to_string(x) + " " + std::to_string(y)); }
	void HandleCursorEntered() override { Log("CursorEntered"); }
	void HandleCursorExited() override { Log("CursorExited"); }
	void HandleMousePressed(vgui::MouseCode code) override { Log("MousePressed " + std::to_string(code)); }
	void HandleMouseDoublePressed(vgui::MouseCode code) override { Log("MouseDoublePressed " + std::to_string(code)); }
	void HandleMouseTriplePressed(vgui::MouseCode code) override { Log("MouseTriplePressed " + std::to_string(code)); }
	void HandleMouseReleased(vgui::MouseCode code) override { Log("MouseReleased " + std::to_string(code)); }
	void HandleMouseWheeled(int delta) override
	{
		Log("MouseWheeled " + std::to_string(delta));
		// A wheel step of -1 logs "MouseWheeled -1" before the base sees it.
		if (m_bPassInput)
			vgui::Panel::HandleMouseWheeled(delta);
	}
	void HandleKeyCodeTyped(vgui::KeyCode code) override
	{
		Log("KeyCodeTyped " + std::to_string(code));
		if (m_bPassInput)
			vgui::Panel::HandleKeyCodeTyped(code);
	}
	bool FocusPreviousSibling(vgui::EnginePanel panel) override
	{
		Log("FocusPrevious");
		// With passing off, true is returned without the base being asked, so the caller is told
		// that the focus move succeeded.
		return m_bPassInput ? vgui::Panel::FocusPreviousSibling(panel) : true;
	}
	bool FocusNextSibling(vgui::EnginePanel panel) override
	{
		Log("FocusNext");
		return m_bPassInput ? vgui::Panel::FocusNextSibling(panel) : true;
	}
	void HandleRequestFocus(vgui::EnginePanel subFocus, vgui::EnginePanel defaultPanel) override
	{
		Log("RequestFocus");
		if (m_bPassInput)
			vgui::Panel::HandleRequestFocus(subFocus, defaultPanel);
	}
	void HandleCommand(const char *command) override
	{
		Log(std::string("Command ") + command);
		// Runs whatever m_bPassInput says.
		vgui::Panel::HandleCommand(command);
	}
	// The base layout is not run, logged or not.
	void DoLayout() override
	{
		if (m_bLogLayout)
			Log("Layout");
	}
	void HandleActivate(int code) { Log("Activate " + std::to_string(code)); }
	void HandleClose() { Log("Close"); }

	// The log, and whether the base handlers (which pass input up) run too.
	std::vector<std::string> m_Log;
	// Governs the wheel, typed keys and focus calls only; cursor and mouse button handlers stop at
	// the log either way.
	bool m_bPassInput = true;
	bool m_bLogLayout = false;

private:
	void Log(const std::string &entry) { m_Log.push_back(entry); }
	static void Register()
	{
		// One flag for all instances: a second pass would add the map's entries again.
		static bool s_bDone = false;
		if (s_bDone)
			return;
		s_bDone = true;
		vgui::ChainPanelMessageMap("RecordingPanel", "Panel", &StaticClassName);
		vgui::PanelMessageMap *map = vgui::FindOrAddPanelMessageMap("RecordingPanel");
		// The message's integer "code" becomes the argument, so a code of 7 logs "Activate 7".
		vgui::AddPanelMessageEntry(map, "Activate", &CRecordingPanel::HandleActivate, 1, vgui::DATATYPE_INT, "code");
		vgui::AddPanelMessageEntry(map, "Close", &CRecordingPanel::HandleClose, 0);
	}
};
