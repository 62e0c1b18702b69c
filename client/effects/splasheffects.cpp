#include "client/effects/splasheffects.h"

namespace
{
constexpr size_t kMaxRecorded = 256;

std::vector<RecordedSplashEffect> &Recorded()
{
	static std::vector<RecordedSplashEffect> s_Recorded;
	return s_Recorded;
}

void Record(const RecordedSplashEffect &call)
{
	std::vector<RecordedSplashEffect> &recorded = Recorded();
	if (recorded.size() >= kMaxRecorded)
		recorded.erase(recorded.begin());
	recorded.push_back(call);
}
} // namespace

void FX_GunshotSplash(const Vector &origin, const Vector &normal, float scale)
{
	Record({"FX_GunshotSplash", origin, normal, scale, Vector(0, 0, 0), 0.0f, 0.0f});
}

void FX_GunshotSlimeSplash(const Vector &origin, const Vector &normal, float scale)
{
	Record({"FX_GunshotSlimeSplash", origin, normal, scale, Vector(0, 0, 0), 0.0f, 0.0f});
}

void FX_WaterRipple(const Vector &origin, float scale, const Vector *colour, float luminosity, float alpha)
{
	Record({"FX_WaterRipple", origin, Vector(0, 0, 1), scale, colour ? *colour : Vector(0.8f, 0.8f, 0.75f),
		luminosity, alpha});
}

void SampleSplashLighting(const Vector &, Vector &colour, float &luminosity)
{
	colour.Init(1.0f, 1.0f, 1.0f);
	luminosity = 1.0f;
}

void ScrapeImpactEffect(const Vector &point, const Vector &velocity, float energy, int, int)
{
	Record({"ScrapeImpactEffect", point, velocity, energy, Vector(0, 0, 0), 0.0f, 0.0f});
}

const std::vector<RecordedSplashEffect> &RecordedSplashEffects()
{
	return Recorded();
}

void ClearRecordedSplashEffects()
{
	Recorded().clear();
}
