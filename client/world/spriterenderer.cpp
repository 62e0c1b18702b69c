#include "client/world/spriterenderer.h"

#include <vector>

#include "client/core/engineinterfaces.h"
#include "engine/imodelinfo.h"

namespace
{
constexpr size_t kMaxRecordedCalls = 256;

std::vector<SpriteDrawCall> &Calls()
{
	static std::vector<SpriteDrawCall> s_Calls;
	return s_Calls;
}
} // namespace

int C_SpriteRenderer::DrawSprite(C_BaseEntity *, const EngineModel *model, const Vector &origin, const QAngle &,
	float frame, C_BaseEntity *attachedTo, int attachment, int renderMode, int, int brightness, int red, int green,
	int blue, float scale, float hdrColourScale)
{
	std::vector<SpriteDrawCall> &calls = Calls();
	if (calls.size() >= kMaxRecordedCalls)
		calls.erase(calls.begin(), calls.begin() + kMaxRecordedCalls / 2);
	calls.push_back({model, origin, frame, attachedTo, attachment, renderMode, brightness, red, green, blue, scale,
		hdrColourScale});
	return modelinfoclient && modelinfoclient->GetModelExtraData(model) ? 1 : 0;
}

int SpriteDrawCallCount()
{
	return static_cast<int>(Calls().size());
}

const SpriteDrawCall &SpriteDrawCallAt(int index)
{
	return Calls()[static_cast<size_t>(index)];
}

void ClearSpriteDrawCalls()
{
	Calls().clear();
}
