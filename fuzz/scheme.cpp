// Our scheme files (host/vgui/vguiservices.h) from bytes: the text is loaded
// as a scheme, looked up, and loaded again under the same name. Whatever the
// bytes: nothing crashes, a text that loads once loads again into the same
// handle, and the colours and setting texts it answers the second time are
// those of the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/vgui/vguiservices.h"
#include "spewcapture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *s_pQuiet = new CSpewCapture(false);
	s_pQuiet->Clear();
	std::string text(reinterpret_cast<const char *>(data), size);
	CHostVGuiServices services;
	vgui::SchemeId first = services.LoadScheme("Fuzz", text.c_str());
	if (!first)
		return 0;
	const char *const names[] = {"Panel.FgColor", "Panel.BgColor", "White", "DragDrop.DragFrame", ""};
	Color before[5];
	for (int i = 0; i < 5; ++i)
		before[i] = services.GetIScheme(first)->GetColor(names[i], Color(1, 2, 3, 4));
	services.GetIScheme(first)->GetFont("DefaultVerySmall", false);
	const char *const settings[] = {"ScrollBar.Wide", "Frame.AutoSnapRange", "Panel.BgColor"};
	std::string settingTexts[3];
	for (int i = 0; i < 3; ++i)
		settingTexts[i] = services.GetIScheme(first)->GetResourceString(settings[i]);
	vgui::SchemeId second = services.LoadScheme("fuzz", text.c_str());
	if (second != first)
	{
		fprintf(stderr, "scheme: reloading gave handle %u, not %u\n", second, first);
		abort();
	}
	for (int i = 0; i < 5; ++i)
	{
		if (!(services.GetIScheme(second)->GetColor(names[i], Color(1, 2, 3, 4)) == before[i]))
		{
			fprintf(stderr, "scheme: colour %s changed on reload\n", names[i]);
			abort();
		}
	}
	for (int i = 0; i < 3; ++i)
	{
		if (settingTexts[i] != services.GetIScheme(second)->GetResourceString(settings[i]))
		{
			fprintf(stderr, "scheme: setting %s changed on reload\n", settings[i]);
			abort();
		}
	}
	return 0;
}
