/*
 * Swaps "#name" references in HUD texts for entries of the engine's title table. ReadTitleName
 * cuts out the name and TextMessageGet fetches the entry. LocaliseText then builds a new text in
 * the caller's buffer, while LookupTitleText hands back an existing pointer and copies nothing.
 */
#include "client/hud/hudtextmessage.h"

#include <cstring>

#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "engine/textmessage.h"
#include "panels/controls.h"
#include "engine/vgui/ilocalize.h"

namespace
{
constexpr int kMaxTitleName = 255;
constexpr int kSharedBufferSize = 1024;

bool IsTitleNameChar(char c)
{
	return c >= 'A' && c <= 'z';
}

// The title name starting at text (just after the "#"): at most 255
// characters kept in name; answers the end of the whole run.
const char *ReadTitleName(const char *text, char (&name)[kMaxTitleName + 1])
{
	// Stays empty when no name character follows, as in "#42".
	int length = 0;
	while (IsTitleNameChar(*text))
	{
		if (length < kMaxTitleName)
			name[length++] = *text;
		++text;
	}
	name[length] = 0;
	return text;
}

class CHudTextMessage final : public IHudTextMessage
{
public:
	char *LocaliseText(const char *text, char *destination, int size) override;
	char *LocaliseTextBuffered(const char *text) override;
	const char *LookupTitleText(const char *text, int *destination) override;
};

char *CHudTextMessage::LocaliseText(const char *text, char *destination, int size)
{
	if (!destination || size <= 0)
		return destination;
	char *out = destination;
	char *const last = destination + size - 1; // the terminator's place
	// Drops whatever does not fit, always leaving room for the terminator.
	auto append = [&](const char *piece) {
		while (*piece && out < last)
			*out++ = *piece++;
	};

	const char *in = text ? text : "";
	for (int step = 0; step < size && *in; ++step)
	{
		if (*in == '#')
		{
			char name[kMaxTitleName + 1];
			const char *after = ReadTitleName(in + 1, name);
			// An empty name is not looked up, so a lone "#" is copied as it stands.
			const TextMessageRecord *entry = name[0] ? TextMessageGet(name) : nullptr;
			if (entry && entry->pMessage)
			{
				const char *replacement = entry->pMessage;
				char localised[kSharedBufferSize];
				vgui::ILocalize *localize = vgui::LocalizeService();
				const wchar *token = replacement[0] == '#' && localize ? localize->Find(replacement) : nullptr;
				if (token)
				{
					localize->ConvertUnicodeToANSI(token, localised, sizeof(localised));
					replacement = localised;
				}
				append(replacement);
				in = after;
				// The walk resumes after the name, so a "#" inside the replacement is not expanded
				// in turn.
				continue;
			}
		}
		// Also takes the "#" of an unknown name; its letters follow in later steps, so "#Foo"
		// comes out unchanged.
		if (out < last)
			*out++ = *in;
		++in;
	}
	*out = 0;
	return destination;
}

char *CHudTextMessage::LocaliseTextBuffered(const char *text)
{
	static char s_Buffer[kSharedBufferSize];
	return LocaliseText(text, s_Buffer, sizeof(s_Buffer));
}

const char *CHudTextMessage::LookupTitleText(const char *text, int *destination)
{
	if (!text)
		return "";
	if (text[0] != '#')
		return text;
	// Only the leading name counts: "#Title 5" looks up "Title".
	char name[kMaxTitleName + 1];
	ReadTitleName(text + 1, name);
	const TextMessageRecord *entry = TextMessageGet(name);
	if (!entry || !entry->pMessage)
		return text;
	// An effect of -3 stores 3; zero or a positive effect leaves the caller's value alone.
	if (destination && entry->effect < 0)
		*destination = -entry->effect;
	return entry->pMessage;
}

CHudTextMessage s_HudTextMessage;
} // namespace

IHudTextMessage *g_pHudTextMessage = &s_HudTextMessage;

const TextMessageRecord *TextMessageGet(const char *name)
{
	return engine && name ? engine->TextMessageGet(name) : nullptr;
}
