// Color: red, green, blue and alpha, one byte each, in that memory order.
#pragma once

#include "tier0/platform.h"

// Four colour bytes in memory order r, g, b, a.
struct color32
{
	uint8 r, g, b, a;

	bool operator==(const color32 &other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
	bool operator!=(const color32 &other) const { return !(*this == other); }
};

class Color
{
public:
	Color() { SetColor(0, 0, 0, 0); }
	Color(int r, int g, int b, int a) { SetColor(r, g, b, a); }

	// Each component is stored as its low byte.
	void SetColor(int r, int g, int b, int a)
	{
		m_Color[0] = static_cast<unsigned char>(r);
		m_Color[1] = static_cast<unsigned char>(g);
		m_Color[2] = static_cast<unsigned char>(b);
		m_Color[3] = static_cast<unsigned char>(a);
	}
	void GetColor(int &r, int &g, int &b, int &a) const
	{
		r = m_Color[0];
		g = m_Color[1];
		b = m_Color[2];
		a = m_Color[3];
	}

	int r() const { return m_Color[0]; }
	int g() const { return m_Color[1]; }
	int b() const { return m_Color[2]; }
	int a() const { return m_Color[3]; }

	unsigned char &operator[](int index) { return m_Color[index]; }
	const unsigned char &operator[](int index) const { return m_Color[index]; }

	bool operator==(const Color &other) const
	{
		return m_Color[0] == other.m_Color[0] && m_Color[1] == other.m_Color[1] && m_Color[2] == other.m_Color[2] &&
			   m_Color[3] == other.m_Color[3];
	}
	bool operator!=(const Color &other) const { return !(*this == other); }

private:
	unsigned char m_Color[4];
};
