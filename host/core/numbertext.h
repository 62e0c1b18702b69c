// Numbers as the host's records show them: printf's "%g" (six significant
// digits) for floats and "x y z" for three of them. std::to_chars with that
// precision is defined to give printf's text, and writes it without
// printf's machinery (a sound, decal or temp entity of every shot is noted
// with several). Each returns the end of what it wrote; a buffer of 16
// characters holds any one number.
#pragma once

#include <charconv>

inline char *WriteGeneral(char *first, char *last, float value)
{
	return std::to_chars(first, last, static_cast<double>(value), std::chars_format::general, 6).ptr;
}

// "%g %g %g"; 48 characters hold any three.
inline char *WriteGeneralTriple(char *first, char *last, float x, float y, float z)
{
	char *end = WriteGeneral(first, last, x);
	*end++ = ' ';
	end = WriteGeneral(end, last, y);
	*end++ = ' ';
	return WriteGeneral(end, last, z);
}
