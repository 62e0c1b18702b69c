// Text entries driven by bytes: keys with modifiers, typed UTF-16 units
// (surrogates, CR, LF and tab included), pastes, drops, mouse input, input
// method composition text, resizes and frames, into an entry whose kind the
// first byte chooses. (The menus are left to the tests: building them costs
// more than the rest of an input together, and their contents come from the
// entry's state, not from the input.) Layout of the input:
//   byte 0: bit 0 multi-line, 1 numeric-only, 2 limited (byte 1 % 40 is the
//           maximum), 3 rolling mode, 4 hidden text, 5 non-ASCII allowed,
//           6 advance at limit, 7 no horizontal scrolling;
//   byte 1: the maximum; byte 2: bit 0 a vertical scroll bar, bit 1 catch
//           Enter, bit 2 send new lines;
//   then at most 64 operations, each an opcode byte and its operands
//   (below).
// Whatever the bytes: nothing crashes; after every operation the cursor
// lies within the text, no carriage return is stored, the line breaks
// ascend and end with the sentinel, a limited entry outside rolling mode
// holds no more than its maximum unless a whole text was set (assignment
// and drops set text whole), and a rolling one no more than maximum + 1;
// after a frame a multi-line entry's line breaks are those a wrap from
// scratch gives; once the entries are deleted nothing is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vgui/keycode.h"
#include "fuzzcheck.h"
#include "panels/editablepanel.h"
#include "panels/panelprogram.h"
#include "panels/textentry.h"
#include "spewcapture.h"
#include "tier0/sys.h"
#include "tier1/keyvalues.h"

namespace
{
struct TextEntryReader
{
	const uint8_t *data;
	size_t size, pos;
	bool More() const { return pos < size; }
	uint8_t Byte() { return pos < size ? data[pos++] : 0; }
	char16_t Unit()
	{
		const uint8_t lo = Byte();
		return static_cast<char16_t>(lo | (Byte() << 8));
	}
	// A short run of units (at most 48), terminated.
	std::u16string Units()
	{
		std::u16string out;
		const int count = Byte() % 49;
		for (int i = 0; i < count && More(); ++i)
		{
			// Mostly printable text, sometimes any unit at all.
			const uint8_t kind = Byte();
			if (kind < 160)
				out.push_back(static_cast<char16_t>(u' ' + kind % 95));
			else if (kind < 176)
				out.push_back(kind & 1 ? u'\n' : u'\r');
			else
				out.push_back(Unit());
		}
		// A zero unit ends the text early, as it would a C string.
		return std::u16string(out.c_str());
	}
};

void Check(vgui::TextEntry *entry, int maxChars, bool rolling, bool setWhole)
{
	const int length = entry->TextLength();
	if (entry->CursorPosition() < 0 || entry->CursorPosition() > length)
		FuzzFail("textentry", "cursor outside the text");
	std::u16string text(static_cast<size_t>(length) + 1, u'\0');
	entry->CopyWideText(text.data(), static_cast<int>(text.size() * sizeof(char16_t)));
	if (text.find(u'\r') != std::u16string::npos)
		FuzzFail("textentry", "a carriage return was stored");
	const CUtlVector<int> &breaks = entry->LineBreaks();
	if (breaks.Count() < 1 || breaks.Tail() != vgui::TextEntry::kLineBreakSentinel)
		FuzzFail("textentry", "line breaks without the sentinel");
	for (int i = 1; i < breaks.Count(); ++i)
	{
		if (breaks[i] < breaks[i - 1])
			FuzzFail("textentry", "line breaks out of order");
	}
	if (maxChars >= 0 && !setWhole && length > maxChars + (rolling ? 1 : 0))
		FuzzFail("textentry", "more characters than the maximum");
}

const vgui::KeyCode kModifierKeys[] = {vgui::KEY_LSHIFT, vgui::KEY_LCONTROL, vgui::KEY_LALT};
const char *const kDropCommands[] = {"replace", "append", "prepend", "default", "delete", ""};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = ConnectPanelProgram("textentry");
	static const bool s_bScheme = s_Host.system.Services().LoadScheme("Default", R"("Scheme"
{
	"Fonts" { "Default" { "1" { "tall" "10" } } "DefaultVerySmall" { "1" { "tall" "6" } } }
})") == 1;
	(void)s_bScheme;
	s_pQuiet->Clear();
	if (size < 3)
		return 0;
	CHostVGui &system = s_Host.system;
	CHostVGuiServices &services = system.Services();
	const int baseline = system.LivePanelCount();
	TextEntryReader in{data, size, 0};
	const uint8_t kind = in.Byte();
	const bool limited = (kind & 4) != 0;
	const int maxChars = limited ? in.Byte() % 40 : (in.Byte(), -1);
	const uint8_t extra = in.Byte();
	const bool rolling = (kind & 8) != 0;

	auto *form = new vgui::EditablePanel(nullptr, "form");
	form->AttachToParentHandle(system.GetRootPanel(2));
	form->PlaceAndResize(0, 0, 400, 300);
	auto *entry = new vgui::TextEntry(form, "entry");
	auto *next = new vgui::TextEntry(form, "next");
	entry->PlaceAndResize(10, 10, 120, 40);
	next->PlaceAndResize(10, 100, 120, 20);
	entry->AddActionTarget(form);
	entry->SetMultiline((kind & 1) != 0);
	entry->SetNumericOnly((kind & 2) != 0);
	entry->SetMaxChars(maxChars);
	entry->SetRollingMode(rolling);
	entry->SetTextHidden((kind & 16) != 0);
	entry->SetNonAsciiAllowed((kind & 32) != 0);
	entry->SetAdvanceAtLimit((kind & 64) != 0);
	entry->SetHorizontalScrolling((kind & 128) == 0);
	entry->SetVerticalScrollBar((extra & 1) != 0);
	entry->SetCatchEnterKey((extra & 2) != 0);
	entry->SetSendNewLine((extra & 4) != 0);
	vgui::PanelHandle entryHandle;
	entryHandle.Assign(entry);
	services.SetFocus(entry->GetEnginePanel());
	system.RunFrame();

	bool setWhole = false;
	int operations = 0;
	while (in.More() && operations++ < 64 && entryHandle.Resolve())
	{
		const uint8_t op = in.Byte() % 16;
		switch (op)
		{
		case 0:
		case 1:
		case 2:
		case 3:
		{
			const vgui::KeyCode code = in.Byte() % vgui::KEY_COUNT;
			const uint8_t modifiers = in.Byte();
			for (int m = 0; m < 3; ++m)
				services.SetKeyDown(kModifierKeys[m], (modifiers >> m) & 1);
			KeyValues *message = new KeyValues("KeyCodeTyped", "code", code);
			entry->DispatchMessage(message, 0);
			message->Destroy();
			for (vgui::KeyCode key : kModifierKeys)
				services.SetKeyDown(key, false);
			break;
		}
		case 4:
		case 5:
		case 6:
		case 7:
		{
			KeyValues *message = new KeyValues("KeyTyped", "unichar", static_cast<int>(in.Unit()));
			entry->DispatchMessage(message, 0);
			message->Destroy();
			break;
		}
		case 8:
		{
			const std::u16string text = in.Units();
			services.SetClipboardText(text.c_str(), static_cast<int>(text.size()));
			KeyValues *message = new KeyValues("DoPaste");
			entry->DispatchMessage(message, 0);
			message->Destroy();
			break;
		}
		case 9:
		{
			const std::u16string text = in.Units();
			char utf8[256];
			Sys_WideToUtf8(text.c_str(), -1, utf8, sizeof(utf8));
			CUtlVector<KeyValues *> records;
			records.AddToTail(new KeyValues("drop", "text", utf8));
			records[0]->WriteString("command", kDropCommands[in.Byte() % 6]);
			if (entry->AcceptsDrop(records))
			{
				entry->HandleDropped(records);
				setWhole = true;
			}
			records[0]->Destroy();
			break;
		}
		case 10:
		{
			const int x = in.Byte() % 160 - 10, y = in.Byte() % 80 - 10;
			const uint8_t action = in.Byte() % 5;
			services.SetCursorPos(10 + x, 10 + y);
			if (action == 0)
				entry->HandleMousePressed(vgui::MOUSE_LEFT);
			else if (action == 1)
				entry->HandleCursorMoved(x, y);
			else if (action == 2)
				entry->HandleMouseReleased(vgui::MOUSE_LEFT);
			else if (action == 3)
				entry->HandleMouseDoublePressed(vgui::MOUSE_LEFT);
			else
				entry->HandleMouseTriplePressed(vgui::MOUSE_LEFT);
			break;
		}
		case 11:
		{
			system.SetTimeMillis(system.GetTimeMillis() + 100);
			system.RunFrame();
			// The wrap the frame left must be the wrap from scratch.
			if (!entryHandle.Resolve() || !entry->IsMultiline() || entry->IsTextHidden() || entry->TextLength() == 0)
				break;
			const CUtlVector<int> kept = entry->LineBreaks();
			entry->SetEntryFont(entry->EntryFont());
			entry->RecalculateLineBreaks();
			if (kept.Count() != entry->LineBreaks().Count())
				FuzzFail("textentry", "a rewrap differs from a wrap from scratch");
			for (int i = 0; i < kept.Count(); ++i)
			{
				if (kept[i] != entry->LineBreaks()[i])
					FuzzFail("textentry", "a rewrap differs from a wrap from scratch");
			}
			break;
		}
		case 12:
		{
			const std::u16string text = in.Units();
			entry->AssignWideText(text.c_str());
			setWhole = true;
			break;
		}
		case 13:
		{
			const std::u16string text = in.Units();
			KeyValues *message = new KeyValues("DoCompositionString", "string", text.c_str());
			entry->DispatchMessage(message, 0);
			message->Destroy();
			break;
		}
		case 14:
			entry->PlaceAndResize(10, 10, in.Byte() % 200, in.Byte() % 100);
			break;
		default:
			// A key again.
			entry->HandleKeyCodeTyped(in.Byte() % vgui::KEY_COUNT);
			break;
		}
		if (entryHandle.Resolve())
			Check(entry, maxChars, rolling, setWhole);
	}
	system.RunFrame();

	delete form;
	CheckNothingLeftBehind(s_Host, baseline, "textentry");
	// The recorded sounds go with the input that made them.
	services.ClearRequests();
	return 0;
}
