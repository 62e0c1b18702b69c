// The client's block of data for each sprite model the engine loads (a
// sprite material, or a video file ending in ".avi"): the material or video
// it draws, its frame size and count, its orientation and the extents of the
// frame around the sprite's origin. The engine allocates the block by the
// size the client entry reports (sizeof(CSpriteModelData)) and hands it to
// CHLClient::InitSpriteModel / ShutdownSpriteModel, which call LoadFromFile
// and Release. The sprite and beam renderers select frames and render modes
// through it.
//
// A plain record: no virtual operations, so the engine's block is the record
// itself. The material reference is held exactly while m_pMaterial is set.
// A material without a variable an operation looks for is left alone.
//
// The 2-D facility below (a screen-space quad of one frame, an optional
// sub-rectangle and one library-wide scissor rectangle) is kept for drawing
// a sprite on the screen.
#pragma once

#include <cstdint>

#include "engine/iavi.h"
#include "tier1/vector.h"

class IMaterial;

// A sub-rectangle of a frame, in texels: valid when left < right and
// top < bottom.
struct SpriteRect
{
	int left, right, top, bottom;
};

class CSpriteModelData
{
public:
	CSpriteModelData();

	// Loads the material (or video) of the sprite; false when it has none.
	bool LoadFromFile(const char *fileName);
	// Drops the material reference and closes the video.
	void Release();
	// The frame's texture coordinates, inset by half a texel.
	void GetTextureBounds(float *minU, float *minV, float *maxU, float *maxV);
	// Shows that frame ("$frame", or the video's frame).
	void ApplyFrame(float frame);
	// Sets "$spriteRenderMode" and rebuilds the material's state when it
	// changes.
	void ApplyRenderMode(int renderMode);
	// "$spriteorientation" now (0 without it).
	int QueryOrientation();

	// 2-D drawing.
	void DrawFrameRect(int frame, int x, int y, int width, int height, const SpriteRect *subRect = nullptr);
	void DrawFrameAtNativeSize(int frame, int x, int y, const SpriteRect *subRect = nullptr);
	void StoreTint(int r, int g, int b);
	void GetTint(Vector &tint) const;
	// Render mode 5 (additive) or 2.
	void ApplyAdditiveMode(bool additive);
	bool HasVideoSource() const { return m_hAVIMaterial != AVIMATERIAL_INVALID; }

	IMaterial *GetMaterial() const { return m_pMaterial; }
	int GetWidth() const { return m_nWidth; }
	int GetHeight() const { return m_nHeight; }
	int GetFrameCount() const { return m_nFrameCount; }
	int GetOrientation() const { return m_nOrientation; }
	float GetUp() const { return m_flUp; }
	float GetDown() const { return m_flDown; }
	float GetLeft() const { return m_flLeft; }
	float GetRight() const { return m_flRight; }

private:
	AVIMaterial_t m_hAVIMaterial;
	int m_nWidth;
	int m_nHeight;
	int m_nFrameCount;
	IMaterial *m_pMaterial;
	int m_nOrientation;
	int m_Tint[3];
	float m_flUp, m_flDown, m_flLeft, m_flRight;
};

// The library's scissor rectangle for 2-D sprites: clamped to the screen
// and enabled; cleared and disabled.
void SetSpriteScissor(int x, int y, int width, int height);
void ClearSpriteScissor();
// The scissor rectangle (x, y, width, height) and whether it is enabled.
bool GetSpriteScissor(int &x, int &y, int &width, int &height);
bool IsSpriteRectValid(const SpriteRect &rect);
// The overlap of a and b into out (or a scratch rectangle); false when empty.
bool IntersectSpriteRects(SpriteRect *out, const SpriteRect &a, const SpriteRect &b);
// The texture coordinates of a sub-rectangle of the sprite's frame, with the
// sub-rectangle's size; false for a missing, invalid or empty one.
bool SpriteSubRectToTexCoords(const SpriteRect *subRect, int &height, const CSpriteModelData &sprite, float &minU,
	float &maxU, float &minV, float &maxV, int &width);
// Cuts a screen quad to the scissor rectangle, moving its texture
// coordinates in proportion; false when nothing is left.
bool ClipQuadToSpriteScissor(int &x, int &y, int &width, int &height, float &minU, float &minV, float &maxU,
	float &maxV);
