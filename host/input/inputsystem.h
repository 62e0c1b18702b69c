// The input services the host hands to the client library: the input
// system and the game UI's key queries. The host has no keyboard or mouse
// yet: both are plain objects the client can connect to.
#pragma once

#include "engine/igameuifuncs.h"
#include "engine/iinputsystem.h"
#include "host/core/hostapi.h"

class HOST_API CHostGameUIFuncs final : public IGameUIFuncs
{
};

class HOST_API CHostInputSystem final : public IInputSystem
{
};
