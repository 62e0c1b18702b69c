// A texture of the engine's material system. Holders keep it alive through
// its reference count.
#pragma once

// Texture flag bits passed to texture creation.
enum TextureFlags
{
	TEXTURE_FLAG_POINT_SAMPLE = 0x1,
	TEXTURE_FLAG_CLAMP_S = 0x4,
	TEXTURE_FLAG_CLAMP_T = 0x8,
};

class ITexture
{
public:
	virtual void IncrementReferenceCount() = 0;
	virtual void DecrementReferenceCount() = 0;

protected:
	~ITexture() = default;
};
