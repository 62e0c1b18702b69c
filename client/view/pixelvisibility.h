// Pixel visibility: how much of a small light source (a glow, a sprite, a
// beam end) the view being rendered sees, 0 to 1.
//
// This is the least form, until occlusion queries are built: every query is
// answered as for a null handle, by a trace through the world's solid
// brushes from the active view's origin to the source's position: 1 when it
// reaches it, 0 when a brush is in the way. Handles are left untouched.
#pragma once

#include <cstdint>

#include "tier1/vector.h"

// The caller's description of one light source, filled before each query.
struct PixelVisQueryParams
{
	Vector m_vecPosition;         // world position of the source
	float m_flProxySize = 0.0f;   // radius of the proxy, world units
	float m_flProxyAspect = 1.0f; // width over height of the proxy
	float m_flFadeTime = 0.0f;    // seconds of a full fade (0 or less: 0.125)
	bool m_bSizeInScreenspace = false; // the proxy size is a screen-space size
};

// Kept by the caller per light source; 0 until a set is made for it.
typedef uint32_t PixelVisHandle;

float QueryPixelVisibility(const PixelVisQueryParams &params, PixelVisHandle *handle);
