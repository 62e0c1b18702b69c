// A texture for proxy tests and fuzzing: a name, a number of animation
// frames (any, 0 and negative included), an error flag, and a count of the
// references taken on it.
//
//   CFramesTexture iris(10, "eyes/iris");
//   material.AddVar("$iris")->SetTextureValue(&iris);
#pragma once

#include <string>

#include "engine/itexture.h"

// A texture of a given number of animation frames that counts its
// references.
class CFramesTexture final : public ITexture
{
public:
	explicit CFramesTexture(int frames = 1, const char *name = "") : m_nFrames(frames), m_Name(name) {}
	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override { --m_nReferences; }
	const char *GetName() const override { return m_Name.c_str(); }
	bool IsError() const override { return m_bError; }
	int GetNumAnimationFrames() const override { return m_nFrames; }

	int m_nFrames;
	std::string m_Name;
	int m_nReferences = 0;
	bool m_bError = false;
};
