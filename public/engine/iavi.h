// The engine's video playback ("VAvi001"); the client requires it at
// start-up. A video is opened as a material whose base texture shows one
// frame of it; the material is the video's own (it holds it while the video
// is open). Handles are 16-bit, 0xFFFF for none.
#pragma once

#define AVI_INTERFACE_VERSION "VAvi001"

class IMaterial;

typedef unsigned short AVIMaterial_t;
#define AVIMATERIAL_INVALID static_cast<AVIMaterial_t>(0xFFFF)

class IAvi
{
public:
	// Opens the video file (under the path id's search paths) as a material
	// of that name; AVIMATERIAL_INVALID when it cannot be opened.
	virtual AVIMaterial_t CreateAVIMaterial(const char *materialName, const char *fileName, const char *pathId)
	{
		return AVIMATERIAL_INVALID;
	}
	virtual void DestroyAVIMaterial(AVIMaterial_t handle) {}
	// The frame the material shows.
	virtual void SetFrame(AVIMaterial_t handle, float frame) {}
	virtual IMaterial *GetMaterial(AVIMaterial_t handle) { return nullptr; }
	// The part of the material's texture a frame fills (0..1 each way).
	virtual void GetTexCoordRange(AVIMaterial_t handle, float *maxU, float *maxV)
	{
		*maxU = 1.0f;
		*maxV = 1.0f;
	}
	virtual void GetFrameSize(AVIMaterial_t handle, int *width, int *height)
	{
		*width = 0;
		*height = 0;
	}
	virtual int GetFrameCount(AVIMaterial_t handle) { return 0; }

protected:
	~IAvi() = default;
};
