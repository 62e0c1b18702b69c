// One typed character in a multi-line text entry holding 4,096 characters
// of wrapped text (words of 2 to 9 letters, a line feed every 300
// characters), 400 pixels wide: the "KeyTyped" handling (undo snapshot,
// insertion, limits) and the layout that re-wraps the text from the line
// before the cursor's, typed at the end of the text and in its middle.
// Every 256 characters the text goes back to its 4,096 (untimed). The
// answer is checked before timing: a character typed at the end lands
// there, and either way the wrap matches a wrap of the whole text from
// scratch.
// No peer library has a headless text field; the yardstick is the aim of
// 20 us a character, well inside a 60 fps frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "panels/panelprogram.h"
#include "panels/textentry.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr int kTextChars = 4096;

PanelProgramHost &ConnectTextEntry()
{
	static PanelProgramHost &s_Host = [] () -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("textentry");
		host.system.Services().LoadScheme("Default", R"("Scheme"
{
	"Fonts" { "Default" { "1" { "tall" "12" } } }
})");
		return host;
	}();
	return s_Host;
}

std::u16string SampleText()
{
	std::u16string text;
	unsigned seed = 12345;
	while (static_cast<int>(text.size()) < kTextChars)
	{
		seed = seed * 1103515245u + 12345u;
		const int letters = 2 + static_cast<int>((seed >> 16) % 8);
		for (int i = 0; i < letters; ++i)
			text.push_back(static_cast<char16_t>(u'a' + (seed >> (i + 3)) % 26));
		text.push_back(text.size() % 300 < 10 ? u'\n' : u' ');
	}
	text.resize(kTextChars);
	return text;
}

vgui::TextEntry *MakeEntry(PanelProgramHost &host)
{
	auto *entry = new vgui::TextEntry(nullptr, "entry");
	entry->AttachToParentHandle(host.system.GetRootPanel(2));
	entry->PlaceAndResize(0, 0, 400, 300);
	entry->SetMultiline(true);
	entry->SetEntryFont(host.system.Services().GetIScheme(1)->GetFont("Default", false));
	return entry;
}

void Reset(vgui::TextEntry *entry, const std::u16string &text, bool atEnd)
{
	entry->AssignWideText(text.c_str());
	entry->DoLayout();
	if (atEnd)
		entry->MoveTextEnd();
	else
	{
		for (int i = 0; i < kTextChars / 2; ++i)
			entry->MoveCursorRight();
	}
}

// A character typed at the end lands there, and after typing at the end
// or in the middle the rewrapped breaks are those a wrap from scratch gives.
void CheckAnswer(PanelProgramHost &host, const std::u16string &text)
{
	for (bool atEnd : {true, false})
	{
		vgui::TextEntry *entry = MakeEntry(host);
		Reset(entry, text, atEnd);
		entry->HandleKeyTyped(u'x');
		entry->DoLayout();
		std::vector<int> incremental(entry->LineBreaks().begin(), entry->LineBreaks().end());
		std::u16string typed(static_cast<size_t>(entry->TextLength()) + 1, u'\0');
		entry->CopyWideText(typed.data(), static_cast<int>(typed.size() * sizeof(char16_t)));
		typed.resize(typed.size() - 1);
		entry->AssignWideText(typed.c_str());
		entry->DoLayout();
		std::vector<int> scratch(entry->LineBreaks().begin(), entry->LineBreaks().end());
		const bool landed = atEnd ? typed == text + u"x" : typed.size() == text.size() + 1;
		if (!landed || incremental != scratch || scratch.size() < 40)
		{
			fprintf(stderr, "textentry: the typed character or its wrap is wrong\n");
			abort();
		}
		delete entry;
	}
}

void BM_TypeCharacter(benchmark::State &state)
{
	PanelProgramHost &host = ConnectTextEntry();
	const std::u16string text = SampleText();
	CheckAnswer(host, text);
	const bool atEnd = state.range(0) == 0;
	vgui::TextEntry *entry = MakeEntry(host);
	Reset(entry, text, atEnd);
	int typed = 0;
	for (auto _ : state)
	{
		entry->HandleKeyTyped(u'k');
		entry->DoLayout();
		if (++typed == 256)
		{
			state.PauseTiming();
			Reset(entry, text, atEnd);
			typed = 0;
			state.ResumeTiming();
		}
	}
	state.SetLabel(atEnd ? "at the end" : "in the middle");
	delete entry;
	host.system.RunDeletions();
}
BENCHMARK(BM_TypeCharacter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

