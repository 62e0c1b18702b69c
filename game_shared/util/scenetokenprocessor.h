// The token source the scene text reader uses in both libraries: the engine's
// script tokenizer (the ParseFile of the library's engine interface) over one
// zero-terminated text, tokens of at most 1023 characters. One library-wide
// instance, g_SceneTokenProcessor, serves every scene text load; its text
// must outlive the load.
//
//	g_SceneTokenProcessor.SetBuffer(text);
//	CChoreoScene *scene = LoadChoreoSceneText(name, nullptr, &g_SceneTokenProcessor, LogSceneText);
#pragma once

#include "game_shared/choreography/iscenetokenprocessor.h"

class CSceneTokenProcessor final : public ISceneTokenProcessor
{
public:
	static constexpr int TOKEN_SIZE = 1024;

	const char *CurrentToken() override { return m_szToken; }
	// Always true: the reader knows the end of the text by an empty token.
	bool NextToken(bool crossLines) override;
	// Whether a token follows on the current line. Skips every byte that is
	// at most 32 as a signed 8-bit number (blanks, controls, bytes from 128
	// up); a line feed or the end gives false, and so does a token that
	// begins with ';', '#' or "//".
	bool TokenAvailable() override;
	// Prints the message as a warning (cut to 2047 characters).
	void Error(const char *format, ...) override __attribute__((format(printf, 2, 3)));

	// Reads from the start of the text (none: nothing to read).
	void SetBuffer(const char *text);

private:
	const char *m_pBuffer = nullptr;
	char m_szToken[TOKEN_SIZE] = {};
};

extern CSceneTokenProcessor g_SceneTokenProcessor;
