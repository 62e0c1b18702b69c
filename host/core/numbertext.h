// Numbers as the host's records show them: printf's "%g" (six significant
// digits) for floats and "x y z" for three of them, written without
// printf's machinery (a sound, decal or temp entity of every shot is noted
// with several). Each returns the end of what it wrote; a buffer of 16
// characters holds any one number.
#pragma once

#include <cfloat>
#include <charconv>
#include <cmath>

// "%g" rounds the float's exact value to six significant digits. A normal
// float's shortest round-trip digits (std::to_chars) lie within half a unit
// of its last bit of that value, and no shorter or closer decimal does, so
// no point where six digits round the other way lies between the two:
// rounding the shortest digits to six gives the same digits, unless they
// are seven ending in 5, a tie the exact value alone settles. Those (and
// subnormal, infinite and not-a-number values) take std::to_chars at
// precision 6, which is defined to give printf's text. The digits are laid
// out as "%g" does: trailing zeros dropped, fixed for exponents -4 to 5,
// else d.ddddde+xx.
inline char *WriteGeneral(char *first, char *last, float value)
{
	const float size = std::fabs(value);
	if (size >= FLT_MIN && size <= FLT_MAX && last - first >= 16)
	{
		char shortest[32];
		const char *const end =
			std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific).ptr;
		// [-]d[.dddddddd]e(+|-)xx
		const char *at = shortest + (value < 0.0f ? 1 : 0);
		char digits[10];
		int count = 0;
		for (; at < end && *at != 'e'; ++at)
		{
			if (*at != '.' && count < 10)
				digits[count++] = *at;
		}
		int exponent = 0;
		if (at < end && count <= 9)
			std::from_chars(at + 1 + (at[1] == '+' ? 1 : 0), end, exponent);
		const bool tie = count == 7 && digits[6] == '5';
		if (at < end && count <= 9 && !tie)
		{
			if (count > 6)
			{
				const bool up = digits[6] >= '5';
				count = 6;
				for (int i = 5; up && i >= 0; --i)
				{
					if (digits[i] != '9')
					{
						++digits[i];
						break;
					}
					digits[i] = '0';
					if (i == 0)
					{
						digits[0] = '1';
						++exponent;
					}
				}
			}
			while (count > 1 && digits[count - 1] == '0')
				--count;
			char *out = first;
			if (value < 0.0f)
				*out++ = '-';
			if (exponent < -4 || exponent >= 6)
			{
				*out++ = digits[0];
				if (count > 1)
				{
					*out++ = '.';
					for (int i = 1; i < count; ++i)
						*out++ = digits[i];
				}
				*out++ = 'e';
				*out++ = exponent < 0 ? '-' : '+';
				const int magnitude = exponent < 0 ? -exponent : exponent;
				if (magnitude < 10)
					*out++ = '0';
				return std::to_chars(out, last, magnitude).ptr;
			}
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
