// The engine's model renderer ("VEngineModel012"). No operation of it is
// called by the client yet.
#pragma once

#define VENGINE_HUDMODEL_INTERFACE_VERSION "VEngineModel012"

class IVModelRender
{
protected:
	~IVModelRender() = default;
};
