// The token source the scene text reader takes its tokens from.
//
// Token rules the text format relies on: tokens are separated by blanks and
// line breaks; a double-quoted text is one token, without its quotes; "{"
// and "}" are tokens of their own; "//" begins a comment to the end of the
// line; at the end of the text the current token is empty.
#pragma once

class ISceneTokenProcessor
{
public:
	// The token last read ("" at the end of the text).
	virtual const char *CurrentToken() = 0;
	// Reads the next token, wherever it stands (the reader asks whether an
	// optional value stands on the same line first).
	virtual bool NextToken(bool crossLines) = 0;
	// Whether another token follows on the current line: the rest of the
	// line, after blanks and control characters, is not empty and does not
	// begin with "#", ";" or "//".
	virtual bool TokenAvailable() = 0;
	// Reports a problem of the text; reading goes on.
	virtual void Error(const char *format, ...) __attribute__((format(printf, 2, 3))) = 0;

protected:
	~ISceneTokenProcessor() = default;
};
