// Panel messages from bytes through vgui::Panel::DispatchMessage on a small
// tree (a plain panel, two recording panels and a child of one of them, the
// second an action target of the first), then a frame of the host's panel
// system. The input is a run of messages, each:
//   byte 0: the target (index into the tree, modulo its size);
//   byte 1: the name (one of vgui::Panel's 27 messages, "RequestFocus",
//           the recording panel's own, or an unknown one), modulo the table;
//   byte 2: the parameter count (modulo 4), then per parameter a name byte
//           (modulo a table of every parameter name used, plus "other"), a
//           type byte (text, integer, float, wide text, 64-bit, colour, a
//           null pointer, a sub-record) and four value bytes.
// Every 8th message a frame runs. Whatever the bytes: nothing crashes, every
// message is freed, and once the tree is deleted and a frame has run no
// panel, posted message or queued deletion is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/panelprogram.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "panels/recordingpanel.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
const char *const kNames[] = {"Repaint", "Command", "MouseCaptureLost", "SetFocus", "KillFocus", "Delete", "Tick",
	"OnCursorMoved", "OnMouseFocusTicked", "OnRequestFocus", "OnScreenSizeChanged", "CursorMoved", "CursorEntered",
	"CursorExited", "MousePressed", "MouseDoublePressed", "MouseTriplePressed", "MouseReleased", "MouseWheeled",
	"KeyCodePressed", "KeyCodeTyped", "KeyTyped", "KeyCodeReleased", "KeyFocusTicked", "MouseFocusTicked",
	"Invalidate", "Move", "RequestFocus", "Activate", "Close", "Foo"};
const char *const kParams[] = {"command", "x", "y", "subFocus", "defaultPanel", "oldwide", "oldtall", "xpos", "ypos",
	"code", "delta", "unichar", "direction", "panel", "other"};

int32 Int32(const uint8_t *p)
{
	uint32 v = static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
			   (static_cast<uint32>(p[3]) << 24);
	int32 out;
	memcpy(&out, &v, sizeof(out));
	return out;
}

void AddParam(KeyValues *message, const char *name, int type, const uint8_t *value)
{
	const int32 v = Int32(value);
	switch (type % 8)
	{
	case 0:
	{
		char text[16];
		snprintf(text, sizeof(text), "%d", v % 1000);
		message->WriteString(name, (v & 1) ? text : "Close");
		break;
	}
	case 1:
		message->WriteInt(name, v);
		break;
	case 2:
	{
		float f;
		memcpy(&f, value, sizeof(f));
		message->WriteFloat(name, f);
		break;
	}
	case 3:
	{
		const wchar text[] = {static_cast<wchar>(value[0] | (value[1] << 8)), u'7', 0};
		message->WriteWideString(name, text);
		break;
	}
	case 4:
		message->WriteUint64(name, static_cast<uint32>(v), ~static_cast<uint32>(v));
		break;
	case 5:
		message->WriteColor(name, Color(value[0], value[1], value[2], value[3]));
		break;
	case 6:
		message->WritePointer(name, nullptr);
		break;
	default:
		message->CreateKey(name)->WriteInt("inner", v);
		break;
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	(void)s_pQuiet;
	static PanelProgramHost &s_Host = ConnectPanelProgram("panelmessages");
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();

	vgui::Panel *top = new vgui::Panel(nullptr, "top");
	top->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	CRecordingPanel *a = new CRecordingPanel(top, "a");
	CRecordingPanel *b = new CRecordingPanel(top, "b");
	new CRecordingPanel(a, "inner");
	a->AddActionTarget(b);
	vgui::PanelHandle handles[4];
	handles[0].Assign(top);
	handles[1].Assign(a);
	handles[2].Assign(b);
	handles[3].Assign(a->FindChildNamed("inner"));

	size_t pos = 0;
	int count = 0;
	while (pos + 3 <= size && count < 256)
	{
		vgui::Panel *target = handles[data[pos] % 4].Resolve();
		const char *name = kNames[data[pos + 1] % (sizeof(kNames) / sizeof(kNames[0]))];
		int params = data[pos + 2] % 4;
		pos += 3;
		KeyValues *message = new KeyValues(name);
		for (int i = 0; i < params && pos + 6 <= size; ++i, pos += 6)
			AddParam(message, kParams[data[pos] % (sizeof(kParams) / sizeof(kParams[0]))], data[pos + 1], data + pos + 2);
		if (target)
			target->DispatchMessage(message, 0);
		message->Destroy();
		if (++count % 8 == 0)
			s_Host.system.RunFrame();
	}
	s_Host.system.RunFrame();

	// Whatever is left of the tree goes; so must everything it queued.
	for (vgui::PanelHandle &handle : handles)
	{
		if (vgui::Panel *panel = handle.Resolve())
			panel->SetDeleteWithParent(true);
	}
	if (vgui::Panel *panel = handles[0].Resolve())
		delete panel;
	for (vgui::PanelHandle &handle : handles)
	{
		if (vgui::Panel *panel = handle.Resolve())
			delete panel;
	}
	CheckNothingLeftBehind(s_Host, baseline, "panelmessages");
	return 0;
}
