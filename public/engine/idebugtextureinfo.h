// The material system's debug information about loaded textures.
// No operation of it is called by the libraries yet.
#pragma once

#define DEBUG_TEXTURE_INFO_INTERFACE_VERSION "DebugTextureInfo001"

class IDebugTextureInfo
{
protected:
	~IDebugTextureInfo() = default;
};
