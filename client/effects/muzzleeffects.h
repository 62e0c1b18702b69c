// The attached muzzle-flash particle effect of a third-person shot: at an
// entity's attachment, scaled, optionally tinted, for one frame or its own
// life. The particle system that draws it does not exist yet: each call is
// recorded among the client's effects ("FX_MuzzleEffectAttached": scale in
// m_flScale, the entity's handle in m_hEntity, the attachment in
// m_nAttachmentIndex, the one-frame flag in m_fFlags bit 0; the tint is
// not kept), and not while prediction runs a command again. Engine thread
// only.
#pragma once

#include "engine/basehandle.h"

void FX_MuzzleEffectAttached(float scale, const CBaseHandle &entity, int attachment, const unsigned char *colour,
	bool oneFrame);
