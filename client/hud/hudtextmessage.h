// Text-message localisation: server texts (text messages, menus, centre
// prints) may name an entry of the engine's title-text table instead of
// carrying the text, as "#" followed by the title name. IHudTextMessage
// resolves such names for the HUD; the library's one instance is reached
// through g_pHudTextMessage.
//
// A title name is the run of characters after "#" whose codes lie between
// 'A' and 'z' (letters and "[\]^_`"): digits and spaces end it. A name
// longer than 255 characters keeps its first 255 for the lookup; the walk
// still skips the whole run.
#pragma once

struct TextMessageRecord;

class IHudTextMessage
{
public:
	// Copies text into destination (size bytes, always terminated, cut to
	// fit), each "#name" with a title entry replaced by the entry's text (or
	// by the localised text of the token that text names). The walk takes at
	// most size steps, a step being one character or one "#name".
	virtual char *LocaliseText(const char *text, char *destination, int size) = 0;
	// LocaliseText into one shared 1024-byte buffer, overwritten by each call.
	virtual char *LocaliseTextBuffered(const char *text) = 0;
	// Null: ""; without a leading "#": the text; "#name" with an entry that
	// has text: the entry's text, and when the entry's effect is negative,
	// *destination (when given) becomes minus the effect; else the text as
	// it came.
	virtual const char *LookupTitleText(const char *text, int *destination = nullptr) = 0;

protected:
	~IHudTextMessage() = default;
};

extern IHudTextMessage *g_pHudTextMessage;

// The engine's title-text entry of a name, null for none (or no engine).
const TextMessageRecord *TextMessageGet(const char *name);
