// CViewVectors: a player's hull and eye positions relative to its origin,
// as the game's rules set them (the server's game rules hand them out; the
// movement and the shared player code of both libraries read them).
#pragma once

#include "tier1/vector.h"

// A player's hull and eye positions, relative to the player's origin.
class CViewVectors
{
public:
	CViewVectors(const Vector &view, const Vector &hullMin, const Vector &hullMax, const Vector &duckHullMin,
		const Vector &duckHullMax, const Vector &duckView, const Vector &observerHullMin,
		const Vector &observerHullMax, const Vector &deadViewHeight)
		: m_vView(view), m_vHullMin(hullMin), m_vHullMax(hullMax), m_vDuckHullMin(duckHullMin),
		  m_vDuckHullMax(duckHullMax), m_vDuckView(duckView), m_vObsHullMin(observerHullMin),
		  m_vObsHullMax(observerHullMax), m_vDeadViewHeight(deadViewHeight)
	{
	}

	Vector m_vView;           // eye position standing
	Vector m_vHullMin;        // standing hull
	Vector m_vHullMax;
	Vector m_vDuckHullMin;    // ducked hull
	Vector m_vDuckHullMax;
	Vector m_vDuckView;       // eye position ducked
	Vector m_vObsHullMin;     // observer hull
	Vector m_vObsHullMax;
	Vector m_vDeadViewHeight; // eye position when dead
};

// The game's hulls and eyes: eyes at 60 (50 ducked), a 70-unit standing and
// 59-unit ducked hull.
extern const CViewVectors g_ZYRViewVectors;
