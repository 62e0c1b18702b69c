// Texts of the server: copies, printf-style formatting, and formatted output
// to the engine's log and the console.
#pragma once

// A copy of the text in new memory (free it with delete[]); null for a null
// text.
char *DuplicateString(const char *text);
// printf-style formatting into one library-wide buffer of 1024 characters
// (cut to fit), overwritten by the next call.
char *UTIL_FormatTemp(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats at most 1023 characters and hands them to the engine's log.
void UTIL_LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats at most 1023 characters and prints them as a warning.
void UTIL_WarningFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Copies the text for a log line between double quotes: a double quote or a
// backslash is written with a backslash before it, a line feed, carriage
// return or tab as "\n", "\r", "\t" and any other control character as
// "\xNN", so that no text can end its quotes or start a line of its own.
// The copy is cut to fit the buffer (never inside an escape) and ended; a
// null text gives "". Returns the buffer.
const char *UTIL_LogEscapeText(const char *text, char *buffer, int size);
