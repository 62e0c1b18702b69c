// vgui::TextEntry's exchanges with the desktop: the clipboard, text drops
// and the input service's languages, modes and composition text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "panels/controls.h"
#include "panels/menu.h"
#include "panels/textentry.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// A record's "text" as wide characters (8-bit values are UTF-8), whole.
std::u16string RecordText(KeyValues *record)
{
	// A null record and one without "text" both give an empty string, which the callers read as
	// nothing to drop.
	KeyValues *key = record ? record->LookupKey("text") : nullptr;
	if (!key)
		return std::u16string();
	if (key->GetValueType() == KeyValues::TYPE_WSTRING)
		return std::u16string(key->ReadWideString(nullptr, u""));
	const char *text = key->ReadString(nullptr, "");
	// UTF-8 never needs more 16-bit units than it has bytes, so the byte count plus a terminator
	// is enough: "é" has two bytes, gets three slots and uses one. The conversion takes its size
	// in bytes, not characters.
	const int chars = static_cast<int>(strlen(text)) + 1;
	std::vector<wchar> wide(static_cast<size_t>(chars), 0);
	LocalizeService()->ConvertANSIToUnicode(text, wide.data(), chars * static_cast<int>(sizeof(wchar)));
	return std::u16string(wide.data());
}
} // namespace

void TextEntry::CopySelection()
{
	if (m_bHiddenText)
		return;
	int start, end;
	if (SelectedRange(start, end) && end > start)
	{
		std::vector<wchar> copied;
		// Room for the worst case, a selection of line feeds alone, each becoming two characters,
		// plus the terminator.
		copied.reserve(static_cast<size_t>(end - start) * 2 + 1);
		for (int i = start; i < end; ++i)
		{
			// The desktop's line ends are CR LF.
			if (m_Text[i] == u'\n')
				copied.push_back(u'\r');
			copied.push_back(m_Text[i]);
		}
		// Taken before the terminator is added, so it counts text only: "a", line feed, "b" gives
		// 4.
		const int length = static_cast<int>(copied.size());
		copied.push_back(0);
		SystemService()->SetClipboardText(copied.data(), length);
	}
	RequestFocusHere(0);
	if (m_bTextChanged)
		SendTextChanged();
}

void TextEntry::CutSelection()
{
	// Copying comes first because the deletion removes the text it reads.
	CopySelection();
	DeleteSelection();
	RequestFocusHere(0);
	if (m_bTextChanged)
		SendTextChanged();
}

void TextEntry::PasteClipboard()
{
	if (m_bHiddenText || !IsEditable())
		return;
	ISystem *system = SystemService();
	// A limited entry takes at most its maximum; the buffer holds the
	// characters and the terminator.
	const bool limited = !m_bAdvanceAtLimit && m_MaxChars >= 1;
	// An advancing entry fetches the whole clipboard, not just what fits, since the rest is passed
	// on below.
	const int bufferChars = limited ? m_MaxChars + 1 : system->GetClipboardTextCount() + 1;
	std::vector<wchar> fetched(static_cast<size_t>(std::max(bufferChars, 1)), 0);
	const int count = system->GetClipboardText(0, fetched.data(), bufferChars);
	bool handedOn = false;
	if (count > 0)
	{
		// Taken once, before the loop, so that one undo takes back the whole paste and not its
		// last character.
		SaveUndoSnapshot();
		for (int i = 0; i < count && fetched[static_cast<size_t>(i)]; ++i)
		{
			InsertCharacter(fetched[static_cast<size_t>(i)]);
			// Tested after each insertion, so the character that fills the entry stays here. With
			// a maximum of 4, two characters present and "abcdef" fetched, "a" and "b" go in and
			// "cdef" (6 - 1 - 1 = 4 characters) becomes the clipboard text.
			if (m_bAdvanceAtLimit && m_MaxChars >= 0 && m_Text.Count() >= m_MaxChars)
			{
				// The rest is for the next control, which the focus moved to.
				system->SetClipboardText(fetched.data() + i + 1, count - i - 1);
				const EnginePanel focus = InputService()->GetFocus();
				// The message goes only to another panel; sent to this one, it would start the
				// paste again in an entry that is already full.
				if (ParentPanel() && focus && focus != GetEnginePanel())
				{
					KeyValues *paste = new KeyValues("DoPaste");
					PanelService()->SendMessage(focus, paste, GetEnginePanel());
					paste->Destroy();
				}
				handedOn = true;
				break;
			}
		}
		if (m_bAdvanceAtLimit && !handedOn)
			system->SetClipboardText(fetched.data(), count);
	}
	m_bTextChanged = true;
	SendTextChanged();
	// After a hand-over, requesting the focus would pull it back from the control that continues
	// the paste.
	if (!handedOn)
		RequestFocusHere(0);
}

Panel *TextEntry::FindDragSource()
{
	// With the button down a drag may start only from inside the selection.
	if (InputService()->IsMouseDown(MOUSE_LEFT))
	{
		int x = 0, y = 0;
		InputService()->GetCursorPos(x, y);
		ScreenToLocal(x, y);
		const int index = PixelToCursor(x, y);
		int start = 0, end = 0;
		// The end is exclusive: with 3 to 7 selected, a press at index 3 to 6 may drag and one at
		// 7 may not.
		if (!SelectedRange(start, end) || index < start || index >= end)
			return nullptr;
	}
	return Panel::FindDragSource();
}

void TextEntry::FillDragData(KeyValues *record)
{
	Panel::FillDragData(record);
	int start = 0, end = 0;
	if (!SelectedRange(start, end))
		return;
	// The 8-bit form is converted into 256 bytes: only its first 255
	// characters take part.
	char text[256];
	CopyText(text, sizeof(text));
	const int length = static_cast<int>(strlen(text));
	if (start >= length || start >= end)
		return;
	// Clamping to the converted length keeps the copy inside both buffers: in a long ASCII text, a
	// selection from 250 to 300 yields the 5 characters from 250 to 254.
	end = end < length ? end : length;
	char selection[256];
	memcpy(selection, text + start, static_cast<size_t>(end - start));
	selection[end - start] = 0;
	record->WriteString("text", selection);
}

bool TextEntry::FillDropMenu(Menu *menu, CUtlVector<KeyValues *> &records)
{
	(void)records;
	// HandleDropped compares these same command strings and ignores a drop with any other except
	// "default", so a rename must be made in both places.
	menu->AddNamedCommandItem("replace", "#TextEntry_ReplaceText", "replace", this);
	menu->AddNamedCommandItem("append", "#TextEntry_AppendText", "append", this);
	menu->AddNamedCommandItem("prepend", "#TextEntry_PrependText", "prepend", this);
	return true;
}

bool TextEntry::AcceptsDrop(CUtlVector<KeyValues *> &records)
{
	return records.Count() == 1 && IsEnabledState() && !RecordText(records[0]).empty();
}

void TextEntry::HandleDropped(CUtlVector<KeyValues *> &records)
{
	if (records.Count() != 1)
		return;
	const std::u16string dropped = RecordText(records[0]);
	if (dropped.empty())
		return;
	// The record can't be null here, because RecordText would have returned an empty string for
	// it.
	const char *command = records[0]->ReadString("command", "");
	// Built from a range because the stored text has no terminator to stop at.
	const std::u16string current(m_Text.begin(), m_Text.end());
	std::u16string result;
	if (strcmp(command, "replace") == 0 || strcmp(command, "default") == 0)
		result = dropped;
	else if (strcmp(command, "append") == 0)
		result = current + dropped;
	else if (strcmp(command, "prepend") == 0)
		result = dropped + current;
	else
		return;
	AssignWideText(result.c_str());
	m_bTextChanged = true;
	SendTextChanged();
}

// Input methods.

void TextEntry::HandleLanguageChanged(int handle)
{
	InputService()->SetInputLanguage(handle);
}

void TextEntry::HandleConversionModeChanged(int handle)
{
	InputService()->SetConversionMode(handle);
}

void TextEntry::HandleSentenceModeChanged(int handle)
{
	InputService()->SetSentenceMode(handle);
}

void TextEntry::HandleCompositionString(const wchar *text)
{
	// A null text clears the composition, and a longer one is cut to 255 characters to leave room
	// for the terminator.
	int length = 0;
	for (; text && text[length] && length < kCompositionChars - 1; ++length)
		m_Composition[length] = text[length];
	m_Composition[length] = 0;
}

void TextEntry::ChangeInputLanguage(bool forward)
{
	if (m_bNonAsciiAllowed)
		InputService()->CycleInputLanguage(forward);
}

void TextEntry::ToggleEnglishInput()
{
	IInput *input = InputService();
	const int english = input->GetEnglishInputLanguage();
	const int current = input->GetCurrentInputLanguage();
	// The language is saved only on the way to English, so a second call returns to the one in use
	// before the first.
	if (current == english)
		input->SetInputLanguage(m_SavedInputLanguage);
	else
	{
		m_SavedInputLanguage = current;
		input->SetInputLanguage(english);
	}
}
} // namespace vgui
