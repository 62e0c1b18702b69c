// C_Sparkler ("CSparkler", table "DT_Sparkler"): a point that, while
// m_bEmit is set, showers yellow flare sparks in every direction, 128 a
// second whatever the frame rate, each m_flScale in size (whole part) and
// 4..8 x m_flScale fast, living a quarter to half a second. Its emitter's
// debug name is "env_sparkler". The named effect "Sparkle" throws the same
// sparks once, up to 64, from the effect's origin; they brighten as they
// die. A rate too high for the emitter stops at the first refused spark.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/simpleemitter.h"

class CEffectParams;

class C_Sparkler : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	static constexpr float kSparkInterval = 1.0f / 128.0f;

	C_Sparkler() = default;
	~C_Sparkler() override;

	const char *GetDeclaredClassName() override { return "C_Sparkler"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_Sparkler"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void OnDataChanged(int updateType) override;
	// The frame's sparks.
	void RunClientThink() override;

	bool m_bEmit = false;
	float m_flScale = 0.0f;

	EffectRefPtr<CSimpleEmitter> m_pSparkEmitter;
	ParticleMaterialHandle m_hSparkMaterial = nullptr;
	// The spark timer: seconds between sparks (-1 until created) and to the
	// next one.
	struct
	{
		float m_flInterval = -1.0f;
		float m_flTimeToNext = 0.0f;
	} m_tSparkTimer;
};

void SparkleCallback(const CEffectParams &params);
