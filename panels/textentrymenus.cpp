// vgui::TextEntry's menus: the edit menu a right click opens (Cut, Copy,
// Paste and, with non-ASCII input, the input-language, conversion-mode and
// sentence-mode sub-menus) and the input method's candidate list.
#include <algorithm>
#include <cstdio>

#include "panels/controls.h"
#include "panels/menu.h"
#include "panels/textentry.h"
#include "tier1/keyvalues.h"

namespace vgui
{
namespace
{
constexpr int kMaxInputMethodItems = 64;
constexpr int kCandidateChars = 64;
// Counts the terminator, as kCandidateChars does.
constexpr int kCandidateRowChars = 64;

// A record's display name; a name beginning with "#" is a token, looked up
// through its 8-bit form (at most 511 bytes).
const wchar *DisplayName(const InputMethodItem &item)
{
	// The result may point into the item itself, so the item must outlive its use. A token without
	// a translation is shown as it stands, "#" included.
	if (item.m_Name[0] != u'#')
		return item.m_Name;
	char token[512];
	LocalizeService()->ConvertUnicodeToANSI(item.m_Name, token, static_cast<int>(sizeof(token)));
	const wchar *found = LocalizeService()->Find(token);
	return found ? found : item.m_Name;
}

// "%i %s" into a row of at most 63 characters.
void FormatCandidateRow(int number, const wchar *candidate, wchar *row)
{
	char digits[16];
	snprintf(digits, sizeof(digits), "%i ", number);
	int length = 0;
	// The number goes in first and the candidate takes what is left: after "1 ", at most 61 of its
	// characters fit. Both loops stop one short of the row's size for the terminator.
	for (const char *at = digits; *at && length < kCandidateRowChars - 1; ++at)
		row[length++] = static_cast<wchar>(*at);
	for (const wchar *at = candidate; *at && length < kCandidateRowChars - 1; ++at)
		row[length++] = *at;
	row[length] = 0;
}
} // namespace

void TextEntry::BuildEditMenu()
{
	// A rebuild replaces the earlier menu, so pointers to it or to its sub-menus don't survive
	// this call. On the first build the pointer must already be null.
	delete m_pEditMenu;
	m_pEditMenu = new Menu(this, "EditMenu");
	if (IsEditable() && !m_bHiddenText)
		m_pEditMenu->AddTextMessageItem("#TextEntry_Cut", new KeyValues("DoCutSelected"), this);
	if (!m_bHiddenText)
		m_pEditMenu->AddTextMessageItem("#TextEntry_Copy", new KeyValues("DoCopySelected"), this);
	if (IsEditable())
		m_pEditMenu->AddTextMessageItem("#TextEntry_Paste", new KeyValues("DoPaste"), this);
	if (m_bNonAsciiAllowed)
	{
		// Each number is a row of the table in AddInputMethodMenu, which adds nothing for a kind
		// the input service has no entries for.
		AddInputMethodMenu(0);
		AddInputMethodMenu(1);
		AddInputMethodMenu(2);
	}
	// Stays hidden until OpenEditMenu places it.
	m_pEditMenu->SetVisibleState(false);
	m_pEditMenu->AttachToParent(this);
	m_pEditMenu->AddActionTarget(this);
}

// The kind selects both the table row and the query below, so the two must keep the same order. It
// isn't range-checked: only 0, 1 and 2 are valid.
void TextEntry::AddInputMethodMenu(int kind)
{
	static const struct
	{
		const char *m_pMenuName, *m_pItemName, *m_pMessage, *m_pText;
	} kKinds[] = {
		{"LanguageMenu", "Language", "DoLanguageChanged", "#TextEntry_Language"},
		{"ConversionModeMenu", "ConversionMode", "DoConversionModeChanged", "#TextEntry_ConversionMode"},
		{"SentenceModeMenu", "SentenceMode", "DoSentenceModeChanged", "#TextEntry_SentenceMode"},
	};
	InputMethodItem items[kMaxInputMethodItems];
	IInput *input = InputService();
	int count = kind == 0   ? input->GetInputLanguages(items, kMaxInputMethodItems)
				: kind == 1 ? input->GetConversionModes(items, kMaxInputMethodItems)
							: input->GetSentenceModes(items, kMaxInputMethodItems);
	// Keeps the loop inside the array should the service report more entries than it was given
	// room for.
	count = std::min(count, kMaxInputMethodItems);
	if (count <= 0)
		return;
	// The sub-menu goes with the edit menu.
	Menu *subMenu = new Menu(m_pEditMenu, kKinds[kind].m_pMenuName);
	for (int i = 0; i < count; ++i)
	{
		// Ends the name before DisplayName reads it as a terminated string.
		items[i].m_Name[127] = 0;
		// The handle travels in the item's message and comes back to this entry, where the
		// matching handler passes it unchanged to the input service.
		const int id = subMenu->AddCheckableNamedWideMessageItem(kKinds[kind].m_pItemName, DisplayName(items[i]),
			new KeyValues(kKinds[kind].m_pMessage, "handle", items[i].m_Handle), this);
		if (items[i].m_bActive)
			subMenu->SetItemChecked(id, true);
	}
	m_pEditMenu->AddCascadingNamedCommandItem(
		kKinds[kind].m_pItemName, kKinds[kind].m_pText, "", this, subMenu);
}

void TextEntry::OpenEditMenu()
{
	// Nothing is built on demand here: without an earlier BuildEditMenu the call does nothing.
	if (!m_pEditMenu)
		return;
	int start, end;
	const bool selected = SelectedRange(start, end);
	m_pEditMenu->EnableItemsNamed("&Cut", selected);
	m_pEditMenu->EnableItemsNamed("C&opy", selected);
	// Shown, focused and laid out at the mouse: right of and below it when
	// it fits on the screen, else left of it and, near the bottom, above.
	Menu::PlaceAtCursor(this, m_pEditMenu);
}

void TextEntry::ShowCandidateMenu()
{
	// Removing the old menu first means there is never more than one, and that an empty candidate
	// list leaves none.
	HideCandidateMenu();
	IInput *input = InputService();
	if (input->GetCandidateListCount() <= 0)
		return;
	m_pCandidateMenu = new Menu(this, "IMECandidatesMenu");
	const int pageSize = std::max(0, input->GetCandidateListPageSize());
	// The rows start empty and their number is fixed here; RefreshCandidateRows only fills, shows
	// or hides them.
	for (int row = 0; row < pageSize; ++row)
		m_pCandidateMenu->AddNamedWideCommandItem("Candidate", u"", "", this);
	RefreshCandidateRows();
	m_pCandidateMenu->SetVisibleState(true);
	m_pCandidateMenu->AttachToParent(this);
	m_pCandidateMenu->AddActionTarget(this);
	// Keeps the list from taking the keys, which the entry needs while text is being composed.
	m_pCandidateMenu->SetKeyboardInputAllowed(false);
	m_pCandidateMenu->RequestLayout(true, false);
	// Below the entry at the cursor's x; above it when the screen ends, and
	// left of that x when the right edge does.
	int x, y;
	CursorToPixel(m_Cursor, x, y);
	// Only the cursor's x is kept; the y becomes the entry's bottom edge, still in local
	// coordinates until the conversion below.
	y = Height();
	LocalToScreen(x, y);
	int screenWide, screenTall;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	int menuWide, menuTall;
	m_pCandidateMenu->GetExtent(menuWide, menuTall);
	// At this point y is the entry's bottom, so both heights come off to end the menu at the
	// entry's top: bottom 700, entry 24 and menu 100 give 576, and 576 + 100 is 676, the top edge.
	if (y + menuTall > screenTall)
		y -= menuTall + Height();
	if (x + menuWide > screenWide)
		x -= menuWide;
	m_pCandidateMenu->MoveTo(x, y);
}

void TextEntry::RefreshCandidateRows()
{
	IInput *input = InputService();
	const int count = input->GetCandidateListCount();
	// At least 1, because it is a divisor below.
	const int pageSize = std::max(1, input->GetCandidateListPageSize());
	const int selected = input->GetCandidateListSelectedItem();
	int pageStart = input->GetCandidateListPageStart();
	if (selected < pageStart || selected >= pageStart + pageSize)
	{
		// Integer division finds the start of the page holding the selection: with 9 rows and item
		// 20 selected, 20 / 9 * 9 is 18. A negative selection gives page 0. The service is told,
		// so that both agree on the page.
		pageStart = std::max(0, selected) / pageSize * pageSize;
		input->SetCandidateListPageStart(pageStart);
	}
	const int first = input->CandidateListStartsAtOne() ? 1 : 0;
	for (int row = 0; row < m_pCandidateMenu->DisplayCount(); ++row)
	{
		const int id = m_pCandidateMenu->ItemIdAtRow(row);
		const int index = pageStart + row;
		// The last page may be short: with 20 candidates and a page starting at 18, rows 0 and 1
		// are filled and the others hidden.
		if (index >= count)
		{
			m_pCandidateMenu->ShowItem(id, false);
			continue;
		}
		wchar candidate[kCandidateChars];
		input->GetCandidate(index, candidate, kCandidateChars);
		candidate[kCandidateChars - 1] = 0;
		wchar text[kCandidateRowChars];
		// Rows are numbered within the page, from 0 or 1 as the input method counts, not by their
		// index in the whole list.
		FormatCandidateRow(row + first, candidate, text);
		m_pCandidateMenu->UpdateItemWide(id, text, new KeyValues("Command", "command", ""));
		m_pCandidateMenu->ShowItem(id, true);
		if (index == selected)
			m_pCandidateMenu->SetHighlightedItem(id);
	}
}

void TextEntry::HideCandidateMenu()
{
	if (!m_pCandidateMenu)
		return;
	m_pCandidateMenu->SetVisibleState(false);
	delete m_pCandidateMenu;
	// The other candidate methods take a null pointer to mean that no list is open.
	m_pCandidateMenu = nullptr;
}

void TextEntry::UpdateCandidateMenu()
{
	if (!m_pCandidateMenu)
		return;
	IInput *input = InputService();
	if (input->GetCandidateListCount() <= 0)
	{
		HideCandidateMenu();
		return;
	}
	// A refresh can't add or remove rows, so a changed page size needs a new menu, which
	// ShowCandidateMenu also places afresh.
	if (m_pCandidateMenu->ItemCount() != input->GetCandidateListPageSize())
	{
		ShowCandidateMenu();
		return;
	}
	RefreshCandidateRows();
	m_pCandidateMenu->RequestLayout(false, false);
}
} // namespace vgui
