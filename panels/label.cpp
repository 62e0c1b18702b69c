/*
 * Shows a row of images, one of them the label's text, and turns the '&' marker in that text into
 * a hotkey. Text from the constructors, the settings and the "SetText" and "DialogVariables"
 * messages ends in AssignText or AssignWideText, which refresh text image and hotkey together and
 * ask for a layout. DoLayout fits the text image to the width the other images leave, and
 * PaintContents places the row from the origin ComputeAlignment works out. ApplyScheme supplies
 * fonts and colors but also empties the other image slots, so those images have to be set again
 * after it. Clicks, hotkeys and focus requests pass on to the associated control.
 */
#include "panels/label.h"
#include "panels/settingkey.h"

#include <cctype>
#include <cstdint>
#include <cwctype>

#include "panels/buildgroup.h"
#include "panels/controls.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// Indexed by Label::Alignment, so the order must match the enum: "center" is entry 4 and a_center
// is 4. ApplyControlSettings casts a found index to the enum and WriteControlSettings indexes back
// with it.
const char *const kAlignmentNames[] = {
	"north-west", "north", "north-east", "west", "center", "east", "south-west", "south", "south-east"};
// The lower-cased character after the first single '&' that is a letter or
// digit ("&&" is an escaped ampersand); 0 when there is none. hotkeyOf
// answers the lower-cased character, or 0 for one that cannot be a hotkey.
template <class C, class F> wchar FindHotkey(const C *text, F hotkeyOf)
{
	// Null is an expected input: AssignText passes null when there is no localization service.
	if (!text)
		return 0;
	for (; *text; ++text)
	{
		if (*text != '&')
			continue;
		const C next = text[1];
		if (next == '&')
		{
			// Moves onto the second '&' so that the loop's own step passes both. Without it the
			// second '&' of "a&&b" would start a marker and 'b' would become the hotkey.
			++text;
			continue;
		}
		if (next == 0)
			return 0;
		// A character that cannot be a hotkey does not end the search: in "A & &B" the first '&'
		// precedes a space, and the second gives 'b'.
		if (wchar hotkey = hotkeyOf(next))
			return hotkey;
	}
	return 0;
}
} // namespace

Label::Label(Panel *parent, const char *name, const char *text) : Panel(parent, name)
{
	// Has to come first, since it sets m_pTextImage to null and would lose an image created
	// earlier.
	Construct();
	m_pTextImage = new TextImage(text);
	m_pTextImage->SetImageColor(Color(0, 0, 0, 0));
	// While this constructor runs, the virtual call reaches Label's own version, even for a
	// derived class that overrides AssignText.
	AssignText(text);
	// The list is still empty here, so the text takes slot 0, which the single-image case in
	// DoLayout looks for.
	m_TextImageIndex = AddImage(m_pTextImage, 0);
}

Label::Label(Panel *parent, const char *name, const wchar *text) : Panel(parent, name)
{
	Construct();
	m_pTextImage = new TextImage(text);
	m_pTextImage->SetImageColor(Color(0, 0, 0, 0));
	AssignWideText(text);
	m_TextImageIndex = AddImage(m_pTextImage, 0);
}

void Label::Construct()
{
	// The initializer of a local static runs once, so the entries are added with the first label
	// built, not with each one.
	static bool s_Registered = [] {
		ChainPanelMessageMap("Label", "Panel", &Label::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("Label");
		AddPanelMessageEntry(map, "SetText", &Label::HandleSetText, 1, DATATYPE_KEYVALUES, nullptr);
		AddPanelMessageEntry(map, "Hotkey", &Label::HandleHotkey, 0);
		AddPanelMessageEntry(map, "DialogVariables", &Label::HandleDialogVariables, 1, DATATYPE_KEYVALUES, nullptr);
		DeclarePanelAnimClass("Label", "Panel", &Label::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	m_Alignment = a_west;
	m_pTextImage = nullptr;
	m_TextInsetX = m_TextInsetY = 0;
	m_DisabledColor1 = m_DisabledColor2 = m_SelectedTextColor = Color(0, 0, 0, 0);
	m_TextImageIndex = -1;
	m_ColorState = 0;
	m_pAssociateName = nullptr;
	m_pFontName = nullptr;
	m_Hotkey = 0;
	m_bWrap = false;
}

Label::~Label()
{
	delete m_pTextImage;
	// Both names are copies made by V_DuplicateN in ApplyControlSettings. Either may still be
	// null, which delete[] ignores.
	delete[] m_pAssociateName;
	delete[] m_pFontName;
}

PanelMessageMap *Label::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("Label");
	return s_pMap;
}

PanelAnimVarMap *Label::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("Label");
	return s_pMap;
}

void Label::AssignWideText(const wchar *text)
{
	m_pTextImage->AssignWideText(text);
	// The hotkey is recomputed with each text, so one without a marker gives 0 and drops the
	// previous hotkey.
	SetHotkeyChar(ComputeHotkeyWide(text));
	RequestLayout(false, false);
	Repaint();
}

void Label::AssignText(const char *text)
{
	// Null counts as empty text, which also makes the reads of *text below valid.
	if (!text)
		text = "";
	m_pTextImage->AssignText(text);
	wchar hotkey;
	// A leading '#' names a localization token. The marker is in the translated text, not in the
	// token's name, so the hotkey comes from the looked-up string; a null string gives no hotkey.
	if (*text == '#')
	{
		ILocalize *localize = LocalizeService();
		hotkey = ComputeHotkeyWide(localize ? localize->Find(text) : nullptr);
	}
	else
		hotkey = ComputeHotkey(text);
	SetHotkeyChar(hotkey);
	RequestLayout(false, false);
	Repaint();
}

wchar Label::ComputeHotkeyWide(const wchar *text)
{
	return FindHotkey(text, [](wchar c) -> wchar {
		return iswalnum(static_cast<wint_t>(c)) ? static_cast<wchar>(towlower(static_cast<wint_t>(c))) : 0;
	});
}

wchar Label::ComputeHotkey(const char *text)
{
	return FindHotkey(text, [](char c) -> wchar {
		// isalnum and tolower are undefined for negative values other than EOF, and a plain char
		// above 127 can be negative.
		const unsigned char u = static_cast<unsigned char>(c);
		return isalnum(u) ? static_cast<wchar>(tolower(u)) : 0;
	});
}

Panel *Label::FindHotkeyTarget(wchar character)
{
	wchar key = character;
	if (iswalnum(static_cast<wint_t>(key)))
		key = static_cast<wchar>(towlower(static_cast<wint_t>(key)));
	// The key was lower-cased as the stored hotkey is, so "&Open" answers to both 'o' and 'O'. The
	// test against 0 keeps labels without a hotkey from matching character 0.
	return key == m_Hotkey && m_Hotkey != 0 ? this : nullptr;
}

void Label::SetAlignment(Alignment alignment)
{
	m_Alignment = alignment;
	Repaint();
}

void Label::SetTextInset(int x, int y)
{
	m_TextInsetX = x;
	m_TextInsetY = y;
	// With a width of 100 and an x of 8 the draw width is 92. No layout is requested here;
	// Menu::DoLayout, which sets insets on its items, requests theirs afterwards.
	m_pTextImage->SetDrawWidth(Width() - x);
}

// ApplyScheme reads the state to choose the text color: 1 is dull, 2 is bright and other values
// are plain.
void Label::SetColorState(int state)
{
	if (state == m_ColorState)
		return;
	m_ColorState = state;
	RequestLayout(false, false);
}

void Label::SetLabelFont(FontId font)
{
	m_pTextImage->SetFontHandle(font);
	Repaint();
}

void Label::SetAssociatedControl(Panel *control)
{
	// A label cannot be its own associate: HandleRequestFocus forwards to the associate, so the
	// request would come straight back to the label.
	m_AssociatedControl.Assign(control == this ? nullptr : control);
}

void Label::SetWrapEnabled(bool state)
{
	m_bWrap = state;
	m_pTextImage->SetWrapEnabled(state);
}

int Label::AddImage(IImage *image, int preOffset)
{
	// The two -1 values mean "not set": PaintContents uses the fixed x and the width limit only
	// when they are 0 or more.
	int index = m_Images.AddToTail(ImageEntry{image, static_cast<short>(preOffset), -1, -1});
	RequestLayout(false, false);
	return index;
}

// Pads the list with empty slots until the index exists: with one slot, index 3 adds three. A
// negative index adds none.
void Label::EnsureImageSlots(int index)
{
	while (index >= 0 && index >= m_Images.Count())
		AddImage(nullptr, 0);
}

void Label::SetImageAt(int index, IImage *image, int preOffset)
{
	if (index < 0)
		return;
	EnsureImageSlots(index);
	ImageEntry &entry = m_Images[index];
	if (entry.m_pImage != image || entry.m_PreOffset != preOffset)
	{
		entry.m_pImage = image;
		entry.m_PreOffset = static_cast<short>(preOffset);
		RequestLayout(false, false);
	}
}

void Label::SetImageOffset(int index, int preOffset)
{
	if (index < 0 || index >= m_Images.Count() || m_Images[index].m_PreOffset == preOffset)
		return;
	m_Images[index].m_PreOffset = static_cast<short>(preOffset);
	RequestLayout(false, false);
}

IImage *Label::ImageAt(int index)
{
	// Null means either an index out of range or an empty slot.
	return index >= 0 && index < m_Images.Count() ? m_Images[index].m_pImage : nullptr;
}

void Label::ClearImages()
{
	m_Images.RemoveAll();
	// The text image is only taken off the list, not deleted. With -1 the text is neither laid out
	// nor painted until ResetImages or SetTextImageIndex puts it back.
	m_TextImageIndex = -1;
}

void Label::ResetImages()
{
	ClearImages();
	m_TextImageIndex = AddImage(m_pTextImage, 0);
}

// A fixed x and a width limit for one image, applied when painting; a negative value switches
// either off.
void Label::SetImageBounds(int index, int x, int maxWidth)
{
	if (index < 0 || index >= m_Images.Count())
		return;
	m_Images[index].m_XPos = static_cast<short>(x);
	m_Images[index].m_MaxWidth = static_cast<short>(maxWidth);
}

void Label::SetTextImageIndex(int index)
{
	if (index == m_TextImageIndex)
		return;
	// The target slot must exist before it is written below. An image already in it is replaced
	// there, not deleted.
	EnsureImageSlots(index);
	// The old slot is emptied, or the text would be painted twice. A negative index stops here and
	// leaves the text in no slot.
	if (m_TextImageIndex >= 0 && m_TextImageIndex < m_Images.Count())
		m_Images[m_TextImageIndex].m_pImage = nullptr;
	if (index >= 0)
		m_Images[index].m_pImage = m_pTextImage;
	m_TextImageIndex = index;
}

void Label::ComputeAlignment(int &x0, int &y0, int &x1, int &y1)
{
	int wide, tall;
	PaintAreaSize(wide, tall);
	x0 = y0 = x1 = y1 = 0;
	// The enum counts row by row, three to a row: a_east is 5, so its column is 2 and its row 1.
	int column = m_Alignment % 3;
	// Sizes come from layout files: the row is summed in 64 bits and the
	// results held to the int range.
	int64 rowWidth = 0;
	int rowTall = 0;
	for (const ImageEntry &entry : m_Images)
	{
		if (!entry.m_pImage)
			continue;
		int w, h;
		entry.m_pImage->CurrentSize(w, h);
		// An image wider than the area forces the left column, so that its start stays in view: a
		// width of 140 centered in 100 would begin at -20. The test is made per image, not on the
		// sum.
		if (w > wide)
			column = a_west % 3;
		if (h > rowTall)
			rowTall = h;
		rowWidth += entry.m_PreOffset + w;
	}
	auto clamp = [](int64 value) {
		return static_cast<int>(value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value));
	};
	// For images of 30 and 20 with one pre-offset of 4 the row is 54 wide; centered in 100 it runs
	// from 23 to 77.
	if (column == 1)
		x0 = clamp((wide - rowWidth) / 2);
	else if (column == 2)
		x0 = clamp(wide - rowWidth);
	const int row = m_Alignment / 3;
	if (row == 1)
		y0 = clamp((static_cast<int64>(tall) - rowTall) / 2);
	else if (row == 2)
		y0 = clamp(static_cast<int64>(tall) - rowTall);
	x1 = clamp(x0 + rowWidth);
	y1 = clamp(static_cast<int64>(y0) + rowTall);
}

void Label::UseSchemeFont(const char *name)
{
	IScheme *scheme = SchemeService()->GetIScheme(SchemeHandle());
	// With no scheme the label keeps the font it has.
	if (scheme)
		SetLabelFont(scheme->GetFont(name, IsProportionalLayout()));
}

void Label::ContentSize(int &wide, int &tall)
{
	// The text cannot be measured without a font, and this may be called before ApplyScheme has
	// set one.
	if (!m_pTextImage->FontHandle())
		UseSchemeFont("Default");
	int x0, y0, x1, y1;
	ComputeAlignment(x0, y0, x1, y1);
	int currentWide, currentTall, contentWide, contentTall;
	m_pTextImage->CurrentSize(currentWide, currentTall);
	m_pTextImage->ContentSize(contentWide, contentTall);
	// The pre-offsets are already in the row's width and are added again.
	int preOffsets = 0;
	for (const ImageEntry &entry : m_Images)
		preOffsets += entry.m_PreOffset;
	// The row holds the text at its current, perhaps shortened, size, so that width is exchanged
	// for the full one. A row of 120 with the text at 50, full text of 90 and an inset of 8 gives
	// 8 + 120 - 50 + 90 = 168.
	wide = m_TextInsetX + (x1 - x0) - currentWide + contentWide + preOffsets;
	tall = m_TextInsetY + (y1 - y0);
	if (contentTall > tall)
		tall = contentTall;
}

void Label::SizeToContent()
{
	int wide, tall;
	ContentSize(wide, tall);
	Resize(wide, tall);
}

void Label::DoLayout()
{
	int wide = Width() - m_TextInsetX;
	int contentWide, contentTall;
	// Text alone: wrapped text gets the whole width, unwrapped text at most its own. With 92
	// available, a text of 60 stays 60 and one of 130 is held to 92.
	if (m_Images.Count() == 1 && m_TextImageIndex == 0)
	{
		m_pTextImage->ContentSize(contentWide, contentTall);
		if (m_bWrap)
			m_pTextImage->SetImageSize(wide, contentTall);
		else
			m_pTextImage->SetImageSize(wide < contentWide ? wide : contentWide, contentTall);
		return;
	}
	if (m_TextImageIndex < 0)
		return;
	int others = 0;
	for (int i = 0; i < m_Images.Count(); ++i)
	{
		if (i == m_TextImageIndex || !m_Images[i].m_pImage)
			continue;
		int w, h;
		m_Images[i].m_pImage->CurrentSize(w, h);
		others += w;
	}
	// Images that use up more than the width leave the text image as it is, rather than give it a
	// negative width.
	if (wide - others >= 0)
	{
		int w, h;
		m_pTextImage->CurrentSize(w, h);
		m_pTextImage->SetImageSize(wide - others, h);
	}
}

void Label::PaintContents()
{
	int x0, y0, x1, y1;
	ComputeAlignment(x0, y0, x1, y1);
	// The name from the settings is looked up at the first paint after them, which lets a sibling
	// created later than this label be found. The name is then dropped whether or not one was
	// found, so the search is not repeated on each paint.
	if (m_pAssociateName)
	{
		Panel *parent = ParentPanel();
		Panel *found = parent ? parent->FindChildNamed(m_pAssociateName, false) : nullptr;
		SetAssociatedControl(found);
		delete[] m_pAssociateName;
		m_pAssociateName = nullptr;
	}
	const int column = m_Alignment % 3;
	const int row = m_Alignment / 3;
	int x = x0;
	const int y = y0 + m_TextInsetY;
	for (int i = 0; i < m_Images.Count(); ++i)
	{
		ImageEntry &entry = m_Images[i];
		IImage *image = entry.m_pImage;
		if (!image)
			continue;
		x += entry.m_PreOffset;
		if (i == m_TextImageIndex)
		{
			// The inset moves the text away from the edge it is aligned to, and the images after
			// it move along. Centered text ignores it.
			if (column == 0)
				x += m_TextInsetX;
			else if (column == 2)
				x -= m_TextInsetX;
		}
		// A fixed position overrides the running one, and the following images continue from it.
		if (entry.m_XPos >= 0)
			x = entry.m_XPos;
		int w, h;
		image->CurrentSize(w, h);
		int imageY = y;
		// Images lower than the row are centered in it: one of 12 in a row of 20 sits 4 lower.
		if (row == 1 && h < y1 - y0)
			imageY = y + (y1 - y0 - h) / 2;
		image->SetPosition(x, imageY);
		if (entry.m_MaxWidth >= 0 && entry.m_MaxWidth < w)
			image->SetImageSize(entry.m_MaxWidth, h);
		if (i == m_TextImageIndex)
		{
			if (IsEnabledState())
			{
				Panel *associate = m_AssociatedControl.Resolve();
				EnginePanel focus = InputService()->GetFocus();
				// Focus on a child of the associate counts too, as with a control built from
				// several panels.
				bool selected = associate && focus &&
								(focus == associate->GetEnginePanel() ||
									PanelService()->HasParent(focus, associate->GetEnginePanel()));
				m_pTextImage->SetImageColor(selected ? m_SelectedTextColor : ForegroundColor());
				m_pTextImage->PaintImage();
			}
			else
			{
				m_pTextImage->SetPosition(x + 1, imageY + 1);
				m_pTextImage->SetImageColor(m_DisabledColor1);
				m_pTextImage->PaintImage();
				// The first pass must be drawn before the image is moved and recolored, so that
				// the second lies on top of it.
				SurfaceService()->DrawFlushText();
				m_pTextImage->SetPosition(x, imageY);
				m_pTextImage->SetImageColor(m_DisabledColor2);
				m_pTextImage->PaintImage();
			}
		}
		else
			image->PaintImage();
		// Read again because the width limit may have narrowed the image; the next one starts
		// after the width really used.
		image->CurrentSize(w, h);
		x += w;
	}
}

void Label::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	if (m_pFontName)
		UseSchemeFont(m_pFontName);
	if (!m_pTextImage->FontHandle() && scheme)
		SetLabelFont(scheme->GetFont("Default", IsProportionalLayout()));
	// The font has to be settled before this point, because line breaks and content size depend on
	// it.
	if (m_bWrap)
	{
		m_pTextImage->SetImageSize(Width() - m_TextInsetX, Height());
		m_pTextImage->RecalculateLineBreaks();
	}
	else
		m_pTextImage->SizeToContent();
	// Other images are dropped but their slots stay, so indexes held by their setters remain
	// valid.
	for (int i = 0; i < m_Images.Count(); ++i)
	{
		if (i != m_TextImageIndex)
			m_Images[i].m_pImage = nullptr;
	}
	m_DisabledColor1 = SchemeColorOrWhite("Label.DisabledFgColor1", scheme);
	m_DisabledColor2 = SchemeColorOrWhite("Label.DisabledFgColor2", scheme);
	SetBackgroundColor(SchemeColorOrWhite("Label.BgColor", scheme));
	const char *foreground =
		m_ColorState == 1 ? "Label.TextDullColor" : (m_ColorState == 2 ? "Label.TextBrightColor" : "Label.TextColor");
	SetForegroundColor(SchemeColorOrWhite(foreground, scheme));
	m_SelectedTextColor = SchemeColorOrWhite("Label.SelectedTextColor", scheme);
	// The text image now has its content size; the layout fits it to the
	// label again (and so ends a text that does not fit with "..."), also
	// when the label's own layout ran before it had a font.
	RequestLayout(false, false);
}

void Label::SetForegroundColor(Color color)
{
	if (color == ForegroundColor())
		return;
	Panel::SetForegroundColor(color);
	m_pTextImage->SetImageColor(color);
	Repaint();
}

void Label::HandleSizeChanged(int newWide, int newTall)
{
	RequestLayout(false, false);
	Panel::HandleSizeChanged(newWide, newTall);
}

namespace
{
// The label's settings keys, their symbols found once.
const SettingKey kLabelText("labelText"), kTextAlignment("textAlignment"), kAssociate("associate"),
	kDullText("dulltext"), kBrightText("brighttext"), kFont("font"), kWrap("wrap");
} // namespace

void Label::ApplyControlSettings(KeyValues *record)
{
	Panel::ApplyControlSettings(record);
	if (!record)
		return;
	// A missing "labelText" keeps the current text, whereas a missing "wrap", "dulltext" or
	// "brighttext" below counts as 0.
	if (KeyValues *labelText = kLabelText.In(record))
	{
		const char *text = labelText->ReadString(nullptr, "");
		const int length = V_StrLen(text);
		// The length test keeps a lone "%" from serving as both the opening and the closing sign.
		if (length >= 2 && text[0] == '%' && text[length - 1] == '%')
		{
			// A dialog variable: a token of its own whose text is the
			// variable, filled in by "DialogVariables".
			char token[256];
			// For "%score%" the token is "var_%score%" and its first value is "%score%" itself. It
			// is added before AssignText below, which looks the token up at once for the hotkey.
			V_FormatToBuffer(token, sizeof(token), "var_%s", text);
			wchar value[256];
			if (ILocalize *localize = LocalizeService())
			{
				localize->ConvertANSIToUnicode(text, value, sizeof(value));
				localize->AddString(token, value, "");
			}
			char variable[256];
			V_FormatToBuffer(variable, sizeof(variable), "#var_%s", text);
			AssignText(variable);
		}
		else
			AssignText(text);
	}
	const char *alignment = kTextAlignment.ReadString(record, "");
	// A missing or unknown name matches no entry and leaves the alignment unchanged.
	for (int i = 0; i < 9; ++i)
	{
		if (V_CompareNoCase(alignment, kAlignmentNames[i]) == 0)
		{
			SetAlignment(static_cast<Alignment>(i));
			break;
		}
	}
	const char *associate = kAssociate.ReadString(record, "");
	if (*associate)
	{
		delete[] m_pAssociateName;
		m_pAssociateName = V_DuplicateN(associate, -1);
	}
	// If both keys are 1, dull wins.
	if (kDullText.ReadInt(record, 0) == 1)
		SetColorState(1);
	else if (kBrightText.ReadInt(record, 0) == 1)
		SetColorState(2);
	else
		SetColorState(0);
	// No key keeps the font and a name replaces it. An empty name returns to "Default", but only
	// when the label had a font name of its own.
	if (KeyValues *font = kFont.In(record))
	{
		const char *name = font->ReadString(nullptr, "");
		if (*name)
		{
			char *copy = V_DuplicateN(name, -1);
			delete[] m_pFontName;
			m_pFontName = copy;
			UseSchemeFont(m_pFontName);
		}
		else if (m_pFontName)
		{
			delete[] m_pFontName;
			m_pFontName = nullptr;
			UseSchemeFont("Default");
		}
	}
	SetWrapEnabled(kWrap.ReadInt(record, 0) > 0);
	RequestLayout(true, false);
}

void Label::WriteControlSettings(KeyValues *record)
{
	Panel::WriteControlSettings(record);
	if (!record)
		return;
	char text[256];
	m_pTextImage->CopyUnlocalizedText(text, sizeof(text));
	// Undoes the prefix ApplyControlSettings added: "#var_%score%" is written as "%score%", which
	// it recognizes when read back.
	record->WriteString("labelText", V_CompareNoCaseN(text, "#var_", 5) == 0 ? text + 5 : text);
	const bool known = m_Alignment >= 0 && m_Alignment < 9;
	record->WriteString("textAlignment", kAlignmentNames[known ? m_Alignment : a_west]);
	if (Panel *associate = m_AssociatedControl.Resolve())
		record->WriteString("associate", associate->PanelName());
	record->WriteInt("dulltext", m_ColorState == 1 ? 1 : 0);
	record->WriteInt("brighttext", m_ColorState == 2 ? 1 : 0);
	if (m_pFontName)
		record->WriteString("font", m_pFontName);
	record->WriteInt("wrap", m_bWrap ? 1 : 0);
}

const char *Label::SettingsDescription()
{
	// One buffer serves all labels, and each call rewrites it.
	static char s_Description[1024];
	V_FormatToBuffer(s_Description, sizeof(s_Description),
		"%s, string labelText, string associate, alignment textAlignment, int wrap, int dulltext, int brighttext, "
		"string font",
		Panel::SettingsDescription());
	return s_Description;
}

void Label::HandleSetText(KeyValues *message)
{
	KeyValues *text = message ? message->LookupKey("text") : nullptr;
	if (!text)
		return;
	// The stored type decides between narrow and wide text; a value of another type, such as a
	// number, is ignored.
	if (text->GetValueType() == KeyValues::TYPE_STRING)
		AssignText(text->ReadString(nullptr, ""));
	else if (text->GetValueType() == KeyValues::TYPE_WSTRING)
		AssignWideText(text->ReadWideString(nullptr, u""));
}

void Label::HandleDialogVariables(KeyValues *variables)
{
	const int token = m_pTextImage->UnlocalizedTextIndex();
	ILocalize *localize = LocalizeService();
	// Without a token there is no template to fill in, so the text stays as it is.
	if (token < 0 || !localize)
		return;
	wchar text[1024];
	localize->ConstructString(text, sizeof(text), token, variables);
	AssignWideText(text);
}

bool Label::AnswerInfoRequest(KeyValues *request)
{
	if (request && V_CompareNoCase(request->GetKeyNameText(), "GetText") == 0)
	{
		wchar text[128];
		m_pTextImage->CopyWideText(text, sizeof(text));
		request->WriteWideString("text", text);
		return true;
	}
	return Panel::AnswerInfoRequest(request);
}

void Label::FocusAssociatedControl()
{
	Panel *associate = m_AssociatedControl.Resolve();
	// While the layout is being edited, a click or hotkey leaves the focus alone.
	if (associate && !IsLayoutEditing())
		associate->RequestFocusHere(0);
}

void Label::HandleMousePressed(MouseCode code)
{
	FocusAssociatedControl();
}

void Label::HandleHotkey()
{
	FocusAssociatedControl();
}

void Label::HandleRequestFocus(EnginePanel subFocus, EnginePanel defaultPanel)
{
	// Only a request for the label itself is redirected. Other requests, and labels without an
	// associate, take the panel's usual path.
	if (subFocus == GetEnginePanel() && m_AssociatedControl.Resolve())
	{
		FocusAssociatedControl();
		return;
	}
	Panel::HandleRequestFocus(subFocus, defaultPanel);
}

void Label::PaintDashedLine(int x0, int y0, int x1, int y1, int dash, int gap)
{
	// A step of 0 or less would never reach the end of the line.
	if (dash <= 0 || dash + gap <= 0)
		return;
	ISurface *surface = SurfaceService();
	// The longer side sets the direction, and the last dash is cut at the end: from 0 to 20 with
	// dash 6 and gap 3 the dashes are 0-6, 9-15 and 18-20.
	if (x1 - x0 > y1 - y0)
	{
		for (int x = x0; x < x1; x += dash + gap)
			surface->DrawFilledRect(x, y0, x + dash < x1 ? x + dash : x1, y1);
	}
	else
	{
		for (int y = y0; y < y1; y += dash + gap)
			surface->DrawFilledRect(x0, y, x1, y + dash < y1 ? y + dash : y1);
	}
}
} // namespace vgui
