// Rich text from bytes: the input is a series of operations on one rich
// text, each a head byte (its low 4 bits choose the operation) and then its
// operands:
//   0 InsertTextWithLinks, 1 InsertText, 2 SetTextFromString: 8-bit text up
//     to a 0xFF byte (control characters, "#" tokens, links, bad UTF-8);
//   3 InsertWideText: 16-bit units (little-endian) up to 0xFFFF
//     (surrogates, CR, LF and tabs included);
//   4 InsertColorChange: four bytes; 5 InsertIndentChange: one signed byte
//     times 3; 6 clickable start (with a click action when the head's bit 4
//     is set) or end (bit 5);
//   7 SetMaxChars: one byte (0: none; else that many characters);
//   8 a size: two bytes (width and height / 2); 9 the scroll bar shown or
//     hidden (bit 4) and a wheel step; 10 a select-all or a drag selection,
//     then a copy; 11 a frame (wrap, scroll and paint) and a press on a
//     click piece (the byte after chooses which).
// Between operations the view thinks (wraps) every fourth step and paints
// every sixteenth, so that appends wrap from the last line as they do in a
// running client; the view's own frame (think and paint) runs with step 11
// and at the end, a whole frame of the panel system at the start and after
// the view is deleted.
// Properties, whatever the bytes: no carriage return in the text; with a
// maximum the text holds at most maximum + 1 characters; the format spans
// start at 0 and ascend within the text; the line breaks ascend within the
// text and end with the sentinel; wrapping from the last line gives the
// breaks a whole rewrap gives; a clicked passage opens nothing but web and
// mail addresses; and nothing is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "host/vgui/vguisystem.h"
#include "panels/panelprogram.h"
#include "panels/richtext.h"
#include "panels/scrollbar.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{

const char kRichTextScheme[] = R"("Scheme"
{
	"BaseSettings" { "RichText.TextColor" "200 200 200 255" "RichText.SelectedBgColor" "250 250 0 255" }
	"Fonts" { "Default" { "tall" "10" } }
})";

struct Reader
{
	const uint8_t *data;
	size_t size, at = 0;
	bool More() const { return at < size; }
	uint8_t Byte() { return at < size ? data[at++] : 0; }
	std::string Text()
	{
		std::string text;
		for (; at < size && data[at] != 0xFF; ++at)
			text += data[at] ? static_cast<char>(data[at]) : ' ';
		// Zero bytes would end the text early: they stand for spaces.
		++at;
		return text;
	}
	std::u16string Wide()
	{
		std::u16string text;
		while (at + 1 < size)
		{
			const char16_t unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
			at += 2;
			if (unit == 0xFFFF)
				break;
			text += unit ? unit : u' ';
		}
		return text;
	}
};

void CheckInvariants(vgui::RichText *text, bool wasBounded)
{
	const int length = text->TextLength();
	for (int i = 0; i < length; ++i)
	{
		if (text->Text()[i] == '\r')
			FuzzFail("richtext", "a carriage return entered the text");
	}
	if (wasBounded && text->MaxChars() > 0 && length > text->MaxChars() + 1)
		FuzzFail("richtext", "the text outgrew its maximum");
	const CUtlVector<vgui::RichText::FormatSpan> &spans = text->FormatStream();
	if (spans.Count() < 1 || spans[0].m_TextIndex != 0)
		FuzzFail("richtext", "the first span does not start the text");
	for (int i = 1; i < spans.Count(); ++i)
	{
		if (spans[i].m_TextIndex < spans[i - 1].m_TextIndex || spans[i].m_TextIndex > length)
			FuzzFail("richtext", "the format spans are out of order");
		if (spans[i].m_Indent < 0 || spans[i].m_Indent > 255)
			FuzzFail("richtext", "an indent outside 0..255");
	}
	const CUtlVector<int> &breaks = text->LineBreaks();
	if (breaks.Count() < 1 || breaks.Tail() != vgui::RichText::kBreakSentinel)
		FuzzFail("richtext", "the line breaks lost their sentinel");
	for (int i = 0; i + 1 < breaks.Count(); ++i)
	{
		if (breaks[i] < 0 || breaks[i] > length || (i > 0 && breaks[i] <= breaks[i - 1]))
			FuzzFail("richtext", "the line breaks are out of order");
	}
}

// The view's own frame: its think (wrapping, the scroll bar) and its paint
// into a fresh journal.
void ViewFrame(PanelProgramHost &host, vgui::RichText *text)
{
	text->HandleThink();
	host.system.Surface().BeginFrame();
	text->PaintTree(true, true);
}

void CheckRewrap(vgui::RichText *text)
{
	text->LineCount();
	std::vector<int> kept(text->LineBreaks().Base(), text->LineBreaks().Base() + text->LineBreaks().Count());
	text->InvalidateLineBreaks();
	text->LineCount();
	std::vector<int> whole(text->LineBreaks().Base(), text->LineBreaks().Base() + text->LineBreaks().Count());
	if (kept != whole && text->TextLength() > 0)
	{
		fprintf(stderr, "width %d bar %d text:", text->Width(), text->IsScrollBarVisible() ? 1 : 0);
		for (int i = 0; i < text->TextLength(); ++i)
			fprintf(stderr, " %x", text->Text()[i]);
		fprintf(stderr, "\nkept:");
		for (int b : kept)
			fprintf(stderr, " %d", b);
		fprintf(stderr, "\nwhole:");
		for (int b : whole)
			fprintf(stderr, " %d", b);
		fprintf(stderr, "\nspans:");
		for (int i = 0; i < text->FormatStream().Count(); ++i)
			fprintf(stderr, " %d/%d/%d", text->FormatStream()[i].m_TextIndex, text->FormatStream()[i].m_Indent, text->FormatStream()[i].m_bClickable);
		fprintf(stderr, "\n");
		FuzzFail("richtext", "wrapping from the last line differs from a whole rewrap");
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("richtext");
		host.system.Services().LoadScheme("Default", kRichTextScheme);
		host.system.Services().AddToken("Fuzz_Token", u"a token's text www.token.example");
		// Every character's glyph is made now: a glyph cache growing with
		// the input would look like a leak to every run.
		const vgui::FontId font = host.system.Services().GetIScheme(1)->GetFont("Default", false);
		for (int c = 0; c <= 0xFFFF; ++c)
			host.system.Surface().GetCharacterWidth(font, c);
		return host;
	}();
	s_pQuiet->Clear();
	const int baseline = s_Host.system.LivePanelCount();
	const size_t requests = s_Host.system.Services().Requests().size();

	vgui::RichText *text = new vgui::RichText(nullptr, "rich");
	text->AttachToParentHandle(s_Host.system.GetRootPanel(2));
	text->PlaceAndResize(0, 0, 160, 120);
	s_Host.system.RunFrame();

	Reader in{data, size};
	int steps = 0;
	// Whether the text was within its maximum before the step: appends keep
	// it there (a new text or a lowered maximum may leave it above for a
	// while; appends then shrink it).
	bool bounded = true;
	while (in.More() && steps < 128)
	{
		const uint8_t head = in.Byte();
		switch (head & 0x0F)
		{
		case 0:
			text->InsertTextWithLinks(in.Text().c_str(), Color(0, 0, 255, 255), Color(head, 200, 200, 255));
			break;
		case 1:
			text->InsertText(in.Text().c_str());
			break;
		case 2:
			text->SetTextFromString(in.Text().c_str());
			bounded = false;
			break;
		case 3:
			text->InsertWideText(in.Wide().c_str());
			break;
		case 4:
		{
			const uint8_t r = in.Byte(), g = in.Byte(), b = in.Byte(), a = in.Byte();
			text->InsertColorChange(Color(r, g, b, a));
			break;
		}
		case 5:
			text->InsertIndentChange(static_cast<int8_t>(in.Byte()) * 3);
			break;
		case 6:
			if (head & 0x20)
				text->InsertClickableTextEnd();
			else
				text->InsertClickableTextStart((head & 0x10) ? "fuzz action" : nullptr);
			break;
		case 7:
			text->SetMaxChars(in.Byte());
			bounded = false;
			break;
		case 8:
		{
			const int wide = in.Byte(), tall = in.Byte() * 2;
			text->Resize(wide, tall);
			break;
		}
		case 9:
			text->SetVerticalScrollBar((head & 0x10) != 0);
			text->HandleMouseWheeled(static_cast<int8_t>(in.Byte()) / 16);
			break;
		case 10:
			if (head & 0x10)
				text->SelectAllText();
			else
			{
				int x0 = in.Byte(), y0 = in.Byte();
				const int x1 = in.Byte(), y1 = in.Byte();
				text->LocalToScreen(x0, y0);
				s_Host.system.Services().SetCursorPos(x0, y0);
				text->HandleMousePressed(vgui::MOUSE_LEFT);
				text->HandleCursorMoved(x1, y1);
				text->HandleMouseReleased(vgui::MOUSE_LEFT);
			}
			text->CopySelection();
			break;
		case 11:
		{
			ViewFrame(s_Host, text);
			const int count = text->ClickPanelCount();
			const int pick = in.Byte();
			if (count > 0)
				text->HandleClickPanel(text->ClickPanelAt(pick % count)->TextIndex());
			break;
		}
		default:
			text->InsertCharacter(static_cast<wchar>(head | (in.Byte() << 8)));
			break;
		}
		CheckInvariants(text, bounded);
		bounded = text->MaxChars() <= 0 || text->TextLength() <= text->MaxChars() + 1;
		// The view's think (wrapping, the scroll bar) every fourth step and
		// its paint every sixteenth.
		if (++steps % 4 == 0)
			text->HandleThink();
		if (steps % 16 == 0)
			ViewFrame(s_Host, text);
	}
	CheckRewrap(text);
	ViewFrame(s_Host, text);
	CheckInvariants(text, bounded);

	const std::vector<std::string> &opened = s_Host.system.Services().Requests();
	for (size_t i = requests; i < opened.size(); ++i)
	{
		const std::string &request = opened[i];
		const bool web = request.rfind("open ", 0) == 0 &&
						 (V_CompareNoCaseN(request.c_str() + 5, "http://", 7) == 0 ||
							 V_CompareNoCaseN(request.c_str() + 5, "ftp://", 6) == 0 ||
							 V_CompareNoCaseN(request.c_str() + 5, "mailto:", 7) == 0 ||
							 V_CompareNoCaseN(request.c_str() + 5, "www.", 4) == 0);
		if (!web)
			FuzzFail("richtext", "a clicked passage opened something other than a web or mail address");
	}
	delete text;
	CheckNothingLeftBehind(s_Host, baseline, "richtext");
	return 0;
}
