// Surface properties in which every surface is of one game material: the
// letter a test sets (what the impact and penetration rules read), or one
// letter per surface index. Point the library's surface-properties pointer
// at it for the test's length:
//
//   CLetterSurfaceProps surfaces;
//   surfaces.m_chLetter = 'M';        // every hit is metal
//   surfaces.m_pLetters = "CDM";      // 0 concrete, 1 dirt, 2 metal
#pragma once

#include <cstring>

#include "engine/iphysicssurfaceprops.h"

class CLetterSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 1; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *, float *, float *, float *) const override {}
	int GetGameMaterial(int index) const override
	{
		if (m_pLetters && index >= 0 && index < static_cast<int>(std::strlen(m_pLetters)))
			return m_pLetters[index];
		return m_chLetter;
	}
	char m_chLetter = 0;
	const char *m_pLetters = nullptr;
};
