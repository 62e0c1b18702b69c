#include "client/effects/muzzleeffects.h"

#include "client/effects/clienteffects.h"

void FX_MuzzleEffectAttached(float scale, const CBaseHandle &entity, int attachment, const unsigned char *colour,
	bool oneFrame)
{
	CEffectParams params;
	params.m_flScale = scale;
	params.m_hEntity = static_cast<int32>(entity.ToInt());
	params.m_nAttachmentIndex = attachment;
	params.m_fFlags = oneFrame ? 1 : 0;
	RecordClientEffect("FX_MuzzleEffectAttached", nullptr, params);
}
