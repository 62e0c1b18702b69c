// A title-text entry of the engine's table (game/scripts/titles.txt in the
// host), obtained by name through IEngineClient::TextMessageGet. The engine
// owns the record; the six network channels ("__NETMESSAGE__1" ..) hold a
// 512-byte text buffer the server's HUD text messages fill.
#pragma once

struct TextMessageRecord
{
	// 0 and 1 fade in and out, 2 writes out; a negative effect is minus the
	// message destination the entry overrides.
	int effect;
	unsigned char r1, g1, b1, a1;
	unsigned char r2, g2, b2, a2;
	// Fractions of the screen; -1 centred, other negatives from the right or bottom.
	float x;
	float y;
	float fadein;
	float fadeout;
	float holdtime;
	float fxtime;
	const char *pVGuiSchemeFontName; // empty: the HUD's default message font
	const char *pName;
	const char *pMessage;
};
