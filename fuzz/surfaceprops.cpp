// Surface-property text through the host's parser: blocks of keys with
// numbers, game materials, hardness values and sound names. Nothing may
// crash, hang or overrun; every property read back must have sound values
// in range and names of bounded length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/physics/physicssurfaceprops.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	CPhysicsSurfaceProps props;
	props.ParseSurfaceData("fuzz.txt", text.c_str());
	for (int i = 0; i < props.SurfacePropCount(); ++i)
	{
		float density, thickness, friction, elasticity;
		props.GetPhysicsProperties(i, &density, &thickness, &friction, &elasticity);
		if (!(density > 0.0f) || !std::isfinite(friction) || friction < 0.0f || elasticity < 0.0f)
			abort();
		const SurfaceSoundData *sounds = props.GetSurfaceSounds(i);
		if (!sounds || sounds->hardness < 0.0f || !std::isfinite(sounds->hardVelocityThreshold))
			abort();
		for (const char *name : sounds->names)
		{
			if (!name || strlen(name) > 127)
				abort();
		}
		if (props.GetSurfaceIndex(props.GetPropName(i)) != i)
			abort();
	}
	return 0;
}
