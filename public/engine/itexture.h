// A texture of the engine's material system: an image loaded from the game's
// files, a procedural texture or a render target. Holders keep it alive
// through its reference count. The operations past the counts have bodies
// that answer as an empty texture.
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

	virtual const char *GetName() const { return ""; }
	// The size the texture has (a render target's may differ from the one
	// asked for when it follows the screen).
	virtual int GetActualWidth() { return 0; }
	virtual int GetActualHeight() { return 0; }
	// Its image format (tier1/imageformat.h's numbers).
	virtual int GetImageFormat() const { return 0; }
	virtual bool IsRenderTarget() const { return false; }
	// True for the texture answered in place of one that failed to load.
	virtual bool IsError() const { return false; }
	// Frames of an animated texture; a still image has one.
	virtual int GetNumAnimationFrames() const { return 1; }

protected:
	~ITexture() = default;
};
