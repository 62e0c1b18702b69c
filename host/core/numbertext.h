// Numbers as the host's records show them: printf's "%g" (six significant
// digits) for floats and "x y z" for three of them, written without
// printf's machinery (a sound, decal or temp entity of every shot is noted
// with several). Each returns the end of what it wrote; a buffer of 16
// characters holds any one number.
#pragma once

#include <cfloat>
#include <charconv>
#include <cmath>

// A float's shortest round-trip digits (std::to_chars), when they are six
// or fewer, are the digits "%g" rounds the float to: a normal float lies
// within half a unit of its last bit of them, less than half a unit of a
// sixth digit. Those are laid out as "%g" does (fixed for exponents -4 to
// 5, else as to_chars writes the exponent form). Other values (more digits,
// subnormal, infinite, not a number) take std::to_chars at precision 6,
// which is defined to give printf's text.
inline char *WriteGeneral(char *first, char *last, float value)
{
	const float size = std::fabs(value);
	if (size >= FLT_MIN && size <= FLT_MAX)
	{
		char shortest[32];
		char *const end = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific).ptr;
		// [-]d[.ddddd]e(+|-)xx
		const char *at = shortest;
		const bool negative = *at == '-';
		at += negative ? 1 : 0;
		char digits[9];
		int count = 0;
		for (; at < end && *at != 'e'; ++at)
		{
			if (*at == '.')
				continue;
			if (count == 6)
				break;
			digits[count++] = *at;
		}
		if (at < end && *at == 'e' && last - first >= 16)
		{
			const char *exponentText = at + 1;
			int exponent = 0;
			std::from_chars(exponentText + (*exponentText == '+' ? 1 : 0), end, exponent);
			if (exponent < -4 || exponent >= 6)
			{
				char *out = first;
				for (const char *c = shortest; c < end; ++c)
					*out++ = *c;
				return out;
			}
			char *out = first;
			if (negative)
				*out++ = '-';
			if (exponent < 0)
			{
				*out++ = '0';
				*out++ = '.';
				for (int i = -1; i > exponent; --i)
					*out++ = '0';
				for (int i = 0; i < count; ++i)
					*out++ = digits[i];
				return out;
			}
			for (int i = 0; i <= exponent; ++i)
				*out++ = i < count ? digits[i] : '0';
			if (count > exponent + 1)
			{
				*out++ = '.';
				for (int i = exponent + 1; i < count; ++i)
					*out++ = digits[i];
			}
			return out;
		}
	}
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
