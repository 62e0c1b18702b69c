// The sprite renderer, the drawing base of sprite entities: draws one frame
// of a sprite model as a camera-facing quad.
//
// This is the least form until sprites build their quads: DrawSprite keeps a
// record of each call (the arguments that decide what would be drawn) in a
// bounded list that tests read (the last 256), and answers 1 when "the
// model is a sprite with its client data".
#pragma once

#include "tier1/vector.h"

class C_BaseEntity;
struct EngineModel;

struct SpriteDrawCall
{
	const EngineModel *m_pModel;
	Vector m_vecOrigin;
	float m_flFrame;
	const C_BaseEntity *m_pAttachedTo;
	int m_nAttachment;
	int m_nRenderMode;
	int m_nBrightness;
	int m_nRed, m_nGreen, m_nBlue;
	float m_flScale;
	float m_flHDRColourScale;
};

class C_SpriteRenderer
{
public:
	int DrawSprite(C_BaseEntity *entity, const EngineModel *model, const Vector &origin, const QAngle &angles,
		float frame, C_BaseEntity *attachedTo, int attachment, int renderMode, int renderEffects, int brightness,
		int red, int green, int blue, float scale, float hdrColourScale);
};

int SpriteDrawCallCount();
const SpriteDrawCall &SpriteDrawCallAt(int index);
void ClearSpriteDrawCalls();
