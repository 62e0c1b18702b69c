#include "client/effects/muzzleeffects.h"

#include "client/effects/clienteffects.h"

namespace
{
CEffectParams PlacedParams(const Vector &origin, const QAngle &angles, float scale)
{
	CEffectParams params;
	params.m_vOrigin = origin;
	params.m_vAngles = angles;
	params.m_flScale = scale;
	return params;
}
} // namespace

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

void FX_MuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int entityHandle,
	const unsigned char *colour)
{
	CEffectParams params = PlacedParams(origin, angles, scale);
	params.m_hEntity = entityHandle;
	RecordClientEffect("FX_MuzzleEffect", nullptr, params);
}

void FX_GunshipMuzzleEffect(const Vector &origin, const QAngle &angles, float scale, int entityHandle,
	const unsigned char *colour)
{
	CEffectParams params = PlacedParams(origin, angles, scale);
	params.m_hEntity = entityHandle;
	RecordClientEffect("FX_GunshipMuzzleEffect", nullptr, params);
}

void FX_BlueSparkMuzzleEffect(const Vector &origin, const QAngle &angles)
{
	RecordClientEffect("FX_BlueSparkMuzzleEffect", nullptr, PlacedParams(origin, angles, 1.0f));
}

void FX_RicochetSound(const Vector &origin)
{
	RecordClientEffect("FX_RicochetSound", nullptr, PlacedParams(origin, QAngle(0, 0, 0), 1.0f));
}

void FX_Smoke(const Vector &origin, const QAngle &angles, float scale, int count, const unsigned char *colour,
	int alpha)
{
	CEffectParams params = PlacedParams(origin, angles, scale);
	params.m_nAttachmentIndex = count;
	params.m_fFlags = alpha;
	RecordClientEffect("FX_Smoke", nullptr, params);
}

void FX_Dust(const Vector &origin, const Vector &direction, float size, float speed)
{
	CEffectParams params = PlacedParams(origin, QAngle(0, 0, 0), size);
	params.m_vNormal = direction;
	params.m_flMagnitude = speed;
	RecordClientEffect("FX_Dust", nullptr, params);
}
