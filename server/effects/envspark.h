// env_spark (CEnvSpark): throws showers of sparks at random intervals (0.1 s
// plus up to "MaxDelay"), or once on demand, with the "DoSpark" crackle
// (unless spawn flag 0x100) and a glow flash (spawn flag 0x80); spawn flag
// 0x200 throws them along the entity's facing, 0x40 starts it on. Each burst
// fires "OnSpark".
//
// MakeSparkBurst is the same burst for other entities (sparking buttons).
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

#define SF_SPARK_START_ON 0x0040
#define SF_SPARK_GLOW 0x0080
#define SF_SPARK_SILENT 0x0100
#define SF_SPARK_DIRECTIONAL 0x0200

class CEnvSpark : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvSpark"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;

	void SparkThink();
	void InputStartSpark(inputdata_t &data);
	void InputStopSpark(inputdata_t &data);
	void InputToggleSpark(inputdata_t &data);
	void InputSparkOnce(inputdata_t &data);

	float m_flDelay = 0.0f;
	int32 m_nGlowSpriteIndex = 0;
	int32 m_nMagnitude = 1;
	int32 m_nTrailLength = 1;
	CBaseEntityOutput m_OnSpark;
};

// Sparks at the position (no direction: none given), and, with playSound,
// the entity's "DoSpark".
void MakeSparkBurst(CBaseEntity *entity, const Vector &position, int magnitude, int trailLength, bool playSound,
	const Vector *direction = nullptr);
