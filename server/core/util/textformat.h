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
