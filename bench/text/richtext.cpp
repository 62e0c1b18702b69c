// Appending one 80-character line (a colour change, the line, a line feed)
// to a rich text of 1K characters and to one of 64K, then its per-frame
// step (wrapping, the scroll bar) and its paint, on the host's panel system
// with the test face (10-pixel font) in a 640 x 110 view that follows the
// bottom: ten lines, so that both texts fill it and paint the same. Wrapping restarts at the last line, so the two should cost about
// the same (aim: 64K within 1.5x of 1K). Every eight appends the view is
// built again outside the timing, so the text stays near its size.
// No peer library has this control; the yardstick is a 60 fps frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/vgui/vguisystem.h"
#include "panels/panelprogram.h"
#include "panels/richtext.h"
#include "panels/scrollbar.h"

namespace
{
PanelProgramHost &ConnectRichText()
{
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("text");
		host.system.Services().LoadScheme(
			"Default", R"("Scheme" { "BaseSettings" { "RichText.TextColor" "200 200 200 255" } "Fonts" { "Default" { "tall" "10" } } })");
		return host;
	}();
	return s_Host;
}

// An 80-character chat-like line; n varies the words.
std::string Line(int n)
{
	std::string line = "player" + std::to_string(n % 97) + ": ";
	const char *const words[] = {"rush", "the", "bridge", "now", "watch", "left", "side", "sniper", "on", "roof"};
	for (int i = 0; line.size() < 80; ++i)
		line += std::string(words[(n + i) % 10]) + " ";
	line.resize(80);
	return line;
}

void AppendLine(vgui::RichText *text, int n)
{
	text->InsertColorChange(n % 2 ? Color(255, 200, 0, 255) : Color(200, 200, 200, 255));
	text->InsertText(Line(n).c_str());
	text->InsertText("\n");
}

vgui::RichText *MakeView(int characters)
{
	PanelProgramHost &host = ConnectRichText();
	vgui::RichText *text = new vgui::RichText(nullptr, "history");
	text->AttachToParentHandle(host.system.GetRootPanel(2));
	text->PlaceAndResize(0, 0, 640, 110);
	text->SetMaxChars(0);
	host.system.RunFrame();
	for (int n = 0; text->TextLength() < characters; ++n)
		AppendLine(text, n);
	host.system.RunFrame();
	return text;
}

void Frame(vgui::RichText *text)
{
	text->HandleThink();
	ConnectRichText().system.Surface().BeginFrame();
	text->PaintTree(true, true);
}

void BM_RichTextAppendLine(benchmark::State &state)
{
	const int characters = static_cast<int>(state.range(0));
	vgui::RichText *text = MakeView(characters);
	// The answer first: the appended line wraps as a whole rewrap would, and
	// the view follows it to the bottom.
	AppendLine(text, 1);
	Frame(text);
	std::vector<int> appended(text->LineBreaks().Base(), text->LineBreaks().Base() + text->LineBreaks().Count());
	vgui::ScrollBar *bar = text->VerticalScrollBar();
	int minimum, maximum;
	bar->GetScrollRange(minimum, maximum);
	const bool atBottom = bar->ScrollValue() + bar->RangeWindow() == maximum;
	text->InvalidateLineBreaks();
	text->LineCount();
	std::vector<int> whole(text->LineBreaks().Base(), text->LineBreaks().Base() + text->LineBreaks().Count());
	if (appended != whole || !atBottom)
	{
		state.SkipWithError("the appended line did not wrap as a whole rewrap, or the view did not follow it");
		delete text;
		return;
	}
	int n = 0;
	for (auto _ : state)
	{
		AppendLine(text, ++n);
		Frame(text);
		if (n % 8 == 0)
		{
			state.PauseTiming();
			delete text;
			text = MakeView(characters);
			state.ResumeTiming();
		}
	}
	state.counters["chars"] = static_cast<double>(characters);
	delete text;
}
BENCHMARK(BM_RichTextAppendLine)->Arg(1 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);
} // namespace
