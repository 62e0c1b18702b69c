// Surface properties in which every surface is of one game material: the
// letter a test sets (what the impact and penetration rules read). Point the
// library's surface-properties pointer at it for the test's length:
//
//   CLetterSurfaceProps surfaces;
//   surfaces.m_chLetter = 'M'; // every hit is metal
#pragma once

#include "engine/iphysicssurfaceprops.h"

class CLetterSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 1; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *, float *, float *, float *) const override {}
	int GetGameMaterial(int) const override { return m_chLetter; }
	char m_chLetter = 0;
};
